// The pooled string converter against the per-call converter that opens an ICU converter
// for every call: decoding and encoding short values, as the ODBC layer and the typed-data
// conversions do, through the fast transcoders (UTF-8, Windows-1252) and the pools
// (Shift-JIS).

#include <string>

#include <benchmark/benchmark.h>

#include "Support/PlatformAbstraction/ICU/ICUStringConverter.h"
#include "Support/PlatformAbstraction/ICU/WideStringConverter.h"
#include "Support/kelvo_wstring.h"

namespace
{
    using namespace Kelvo::Support;

    const EncodingType SJIS = EncodingType(18);

    // The pooled converter is created on the first call and never deleted, so all benchmarks and
    // threads share one instance and its pools stay warm between runs. Initialization of a
    // function's static variable is thread-safe, which the runs with eight threads rely on.
    IWStringConverter& Pick(bool in_pooled)
    {
        static WideStringConverter* s_pooled = new WideStringConverter();
        return in_pooled ? static_cast<IWStringConverter&>(*s_pooled) : ICUStringConverter::GetInstance();
    }

    // Each text must be representable in the encoding under test: the accented letter and the euro
    // sign exist in Windows-1252, while the Japanese characters need the other string. Both are
    // far shorter than the 256-byte buffers of the callers.
    const kelvo_wstring& Value(EncodingType in_encoding)
    {
        static const kelvo_wstring* s_latin = new kelvo_wstring(u"A customer name, caf\u00E9 \u20AC 42");
        static const kelvo_wstring* s_japanese = new kelvo_wstring(u"\u6771\u4EAC\u90FD \u6E0B\u8C37\u533A 42");
        return (SJIS == in_encoding) ? *s_japanese : *s_latin;
    }

    void Decode(benchmark::State& io_state, bool in_pooled, EncodingType in_encoding)
    {
        IWStringConverter& converter = Pick(in_pooled);
        char bytes[256];
        bool truncated = false;
        // The input bytes are made once before timing, by the same converter that then decodes
        // them.
        const std::int32_t length = converter.ConvertFromWString(Value(in_encoding), bytes, sizeof(bytes), in_encoding, &truncated);
        // Reused by all iterations, so the loop does not construct a new string object for each
        // call.
        kelvo_wstring decoded;
        for (auto _ : io_state)
        {
            converter.ConvertToWString(bytes, length, in_encoding, decoded);
            benchmark::DoNotOptimize(decoded.GetConstBuffer());
        }
    }

    void Encode(benchmark::State& io_state, bool in_pooled, EncodingType in_encoding)
    {
        IWStringConverter& converter = Pick(in_pooled);
        char bytes[256];
        bool truncated = false;
        for (auto _ : io_state)
        {
            // The lookup of the text is inside the timed loop, but it costs the same for both
            // converters.
            benchmark::DoNotOptimize(converter.ConvertFromWString(Value(in_encoding), bytes, sizeof(bytes), in_encoding, &truncated));
        }
    }

    BENCHMARK_CAPTURE(Decode, utf8_per_call, false, ENC_UTF8);
    BENCHMARK_CAPTURE(Decode, utf8_pooled, true, ENC_UTF8);
    BENCHMARK_CAPTURE(Decode, cp1252_per_call, false, ENC_CP1252);
    BENCHMARK_CAPTURE(Decode, cp1252_pooled, true, ENC_CP1252);
    BENCHMARK_CAPTURE(Decode, sjis_per_call, false, SJIS);
    BENCHMARK_CAPTURE(Decode, sjis_pooled, true, SJIS);
    BENCHMARK_CAPTURE(Encode, utf8_per_call, false, ENC_UTF8);
    BENCHMARK_CAPTURE(Encode, utf8_pooled, true, ENC_UTF8);
    BENCHMARK_CAPTURE(Encode, sjis_per_call, false, SJIS);
    BENCHMARK_CAPTURE(Encode, sjis_pooled, true, SJIS);
    // Each of the eight threads runs Decode with its own buffer and output string. Only the
    // converter is shared, so this pair shows how the two behave under concurrent calls.
    BENCHMARK_CAPTURE(Decode, sjis_pooled_8_threads, true, SJIS)->Threads(8);
    BENCHMARK_CAPTURE(Decode, sjis_per_call_8_threads, false, SJIS)->Threads(8);
}
