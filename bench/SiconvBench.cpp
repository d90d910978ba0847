// Fast transcoders against ICU's ucnv_convert on the same texts: ASCII, accented
// Latin text, Cyrillic (two-byte UTF-8), CJK (three-byte UTF-8). Each benchmark
// first checks that both produce the same bytes; compare the bytes per second of
// the "siconv" rows with the "icu" rows of the same text and direction.

#include "tools/siconv.h"

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Kelvo;

namespace
{
    using Bytes = std::vector<uint8_t>;

    // The values index TEXT_NAMES and the samples in MakeUtf8, and the registration loop runs from
    // ASCII to CJK. A new text needs an entry at the same position in each, and its place relative
    // to LATIN decides whether single-byte encodings get it.
    enum Text
    {
        ASCII,
        LATIN,
        CYRILLIC,
        CJK
    };

    const char* const TEXT_NAMES[] = {"ascii", "latin", "cyrillic", "cjk"};

    // About 64 KiB of UTF-8 built from a sample sentence of the script.
    Bytes MakeUtf8(Text in_text)
    {
        // In the order of Text. The non-ASCII characters are written as UTF-8 byte escapes, so
        // they do not depend on the encoding of the source file.
        static const char* const samples[] = {
            "The quick brown fox jumps over the lazy dog; 0123456789. ",
            "D\xC3\xA9j\xC3\xA0 vu: le c\xC5\x93ur a ses raisons que la raison ne conna\xC3\xAEt point. ",
            "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91 \xD1\x8D\xD1\x82\xD0\xB8\xD1\x85 "
            "\xD0\xBC\xD1\x8F\xD0\xB3\xD0\xBA\xD0\xB8\xD1\x85 \xD0\xB1\xD1\x83\xD0\xBB\xD0\xBE\xD0\xBA. ",
            "\xE8\xA9\xA6\xE9\xA8\x93\xE6\x96\x87\xE5\xAD\x97\xE5\x88\x97\xE3\x81\xAE\xE5\xA4\x89\xE6\x8F\x9B\xE3\x80\x82"};
        const std::string sample = samples[in_text];
        Bytes out;
        // Whole samples are appended, so no character is cut at the end and the size may pass
        // 65,536 a little: the 57-byte ASCII sample is added 1,150 times, giving 65,550 bytes.
        while (out.size() < 64 * 1024)
            out.insert(out.end(), sample.begin(), sample.end());
        return out;
    }

    const char* IcuName(int in_encoding)
    {
        switch (in_encoding)
        {
        case SICONV_UTF8:
            return "UTF-8";
        case SICONV_UTF16LE:
            return "UTF-16LE";
        case SICONV_UTF16BE:
            return "UTF-16BE";
        case SICONV_UTF32LE:
            return "UTF-32LE";
        case SICONV_LATIN1:
            return "ISO-8859-1";
        default:
            return "windows-1252";
        }
    }

    Bytes IcuConvert(int in_source, int in_destination, const Bytes& in_input)
    {
        // Four output bytes per input byte cover the widest growth here, ASCII from UTF-8 to
        // UTF-32. 65,550 bytes get room for 262,216.
        Bytes out(in_input.size() * 4 + 16);
        UErrorCode status = U_ZERO_ERROR;
        // ucnv_convert takes the destination name before the source name, the reverse of this
        // function's parameters.
        const int32_t n = ucnv_convert(IcuName(in_destination), IcuName(in_source), reinterpret_cast<char*>(out.data()),
            static_cast<int32_t>(out.size()), reinterpret_cast<const char*>(in_input.data()), static_cast<int32_t>(in_input.size()), &status);
        // On an ICU error the result is empty, so it cannot match a non-empty siconv result in
        // Run().
        out.resize(U_SUCCESS(status) ? static_cast<size_t>(n) : 0);
        return out;
    }

    Bytes SiconvConvert(int in_source, int in_destination, const Bytes& in_input, SiconvPath in_path)
    {
        Bytes out(in_input.size() * 4 + 16);
        size_t consumed = 0;
        size_t produced = 0;
        // The final flag is passed because the input is a complete text with no further block to
        // come. Only the produced bytes are kept, so a conversion that stopped early differs from
        // ICU's in length.
        siconv_convert(in_source, in_destination, in_input.data(), in_input.size(), out.data(), out.size(),
            SICONV_FINAL | SICONV_STRICT_UTF8, consumed, produced, in_path);
        out.resize(produced);
        return out;
    }

    // The input of a direction: the UTF-8 text converted into the source encoding.
    Bytes Input(int in_source, Text in_text)
    {
        const Bytes utf8 = MakeUtf8(in_text);
        return in_source == SICONV_UTF8 ? utf8 : IcuConvert(SICONV_UTF8, in_source, utf8);
    }

    // Indexes the engines array in the registration below, so both must keep the same order.
    enum Engine
    {
        SICONV_VECTOR,
        SICONV_SCALAR,
        ICU
    };

    void Run(benchmark::State& io_state, int in_source, int in_destination, Text in_text, Engine in_engine)
    {
        const Bytes input = Input(in_source, in_text);
        const Bytes expected = IcuConvert(in_source, in_destination, input);
        // For the ICU rows this is the vector path, so they too run only if the vector transcoder
        // agrees with ICU.
        const SiconvPath path = in_engine == SICONV_SCALAR ? SiconvPath::Scalar : SiconvPath::Vector;
        if (SiconvConvert(in_source, in_destination, input, path) != expected)
        {
            io_state.SkipWithError("siconv and ICU disagree on this text");
            return;
        }
        // Allocated once, outside the loop, so the timing holds conversion but no allocation of
        // the output.
        Bytes out(input.size() * 4 + 16);
        for (auto _ : io_state)
        {
            if (in_engine == ICU)
            {
                UErrorCode status = U_ZERO_ERROR;
                // Each call opens both converters by name, so that cost is part of the icu rows.
                benchmark::DoNotOptimize(ucnv_convert(IcuName(in_destination), IcuName(in_source), reinterpret_cast<char*>(out.data()),
                    static_cast<int32_t>(out.size()), reinterpret_cast<const char*>(input.data()), static_cast<int32_t>(input.size()), &status));
            }
            else
            {
                size_t consumed = 0;
                size_t produced = 0;
                benchmark::DoNotOptimize(siconv_convert(in_source, in_destination, input.data(), input.size(), out.data(), out.size(),
                    SICONV_FINAL | SICONV_STRICT_UTF8, consumed, produced, path));
            }
            // Makes the compiler treat the bytes written to out as used, so that the writes are
            // not dropped.
            benchmark::ClobberMemory();
        }
        // Counts input bytes. The ASCII text is 65,550 bytes as UTF-8 but 131,100 as UTF-16, so
        // rates compare fairly only within one direction and text.
        io_state.SetBytesProcessed(static_cast<int64_t>(io_state.iterations()) * static_cast<int64_t>(input.size()));
    }

    struct Direction
    {
        int source;
        int destination;
        const char* name;
    };

    const Direction DIRECTIONS[] = {
        {SICONV_UTF8, SICONV_UTF16LE, "utf8_to_utf16le"},
        {SICONV_UTF16LE, SICONV_UTF8, "utf16le_to_utf8"},
        {SICONV_UTF8, SICONV_UTF32LE, "utf8_to_utf32le"},
        {SICONV_UTF16BE, SICONV_UTF8, "utf16be_to_utf8"},
        {SICONV_LATIN1, SICONV_UTF8, "latin1_to_utf8"},
        {SICONV_CP1252, SICONV_UTF16LE, "cp1252_to_utf16le"},
        {SICONV_UTF8, SICONV_CP1252, "utf8_to_cp1252"},
    };

    // Its initialiser runs before main and registers the benchmarks as a side effect; the value 0
    // is not used. Four directions with 4 texts and three with 2 texts, times 3 engines, give 66
    // benchmarks.
    const int REGISTERED = []
    {
        const char* const engines[] = {"siconv", "siconv_scalar", "icu"};
        for (const Direction& d : DIRECTIONS)
        {
            for (int text = ASCII; text <= CJK; ++text)
            {
                // The single-byte encodings hold only the first two texts.
                const bool singleByte = d.source >= SICONV_LATIN1 || d.destination >= SICONV_LATIN1;
                if (singleByte && text > LATIN)
                    continue;
                for (int engine = SICONV_VECTOR; engine <= ICU; ++engine)
                {
                    const std::string name = std::string(d.name) + "/" + TEXT_NAMES[text] + "/" + engines[engine];
                    // Captured by value because the loop variables are gone when the benchmarks
                    // run.
                    benchmark::RegisterBenchmark(name.c_str(), [d, text, engine](benchmark::State& io_state) {
                        Run(io_state, d.source, d.destination, static_cast<Text>(text), static_cast<Engine>(engine));
                    });
                }
            }
        }
        return 0;
    }();
}
