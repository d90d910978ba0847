// Parameter conversions from text against their baselines: the same-encoding copy against
// memcpy, UTF-16LE into UTF-8 against ICU's ucnv_convert, and integer text into INTEGER
// against std::from_chars with a range check; DOUBLE into VARCHAR against std::to_chars
// (general form, 15 digits).

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sqlext.h>
#include <unicode/ucnv.h>

#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlApproxFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCharFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlEncodingFunctor.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ICToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace
{
    using namespace Kelvo::Support;

    // Every benchmark prepares its input before the loop, so the timed part is the conversion
    // alone. On the converter side, BenchParameter joins the input bytes, the source descriptor,
    // the target and the converter, and its Convert runs on those same objects at each iteration.
    // The baselines do the equivalent work on plain buffers. MixedUtf8 feeds the copy pair, and
    // ToUtf16 re-encodes that text for the UTF-16 pair, so both sides of a comparison read
    // identical bytes.
    constexpr std::size_t MEBIBYTE = 1024 * 1024;

    /// One parameter: the application's value, the SQL target and its converter.
    class BenchParameter
    {
    public:
        // The value arrives as raw bytes whatever its C type, so UTF-16 text and a binary double
        // pass through the same string parameter. The source is given the address of m_value's
        // buffer and of m_cFactory, both inside this object, so an instance has to stay where it
        // was built.
        BenchParameter(
            SqlConverterFactory::CToSqlConverterMaker in_maker,
            std::int16_t in_cType,
            EncodingType in_cEncoding,
            std::int16_t in_sqlType,
            std::string in_value,
            std::int64_t in_columnSize = 0) :
            m_value(std::move(in_value)),
            m_source(&m_cFactory, in_cType)
        {
            m_source.GetMetadata()->SetEncoding(in_cEncoding);
            m_source.SetDataPointer(m_value.data());
            m_source.SetLength(static_cast<std::int64_t>(m_value.size()));
            m_metadata = m_sqlFactory.CreateNewSqlTypeMetadata(in_sqlType);
            // The column size is set before the target and the converter are created, because both
            // are handed this metadata.
            m_metadata->SetLength(in_columnSize);
            m_target = m_dataFactory.CreateNewSqlData(m_metadata.get());
            m_converter = in_maker(*m_source.GetMetadata(), *m_metadata, nullptr);
        }

        // A null result from the converter counts as success. Returning a bool gives the
        // benchmarks a value for DoNotOptimize, which keeps the call from being dropped.
        bool Convert()
        {
            return nullptr == m_converter->Convert(m_source, *m_target);
        }

        const SqlData& GetTarget() const
        {
            return *m_target;
        }

    private:
        std::string m_value;
        // Members are initialized in declaration order, so the factory has to stay above m_source,
        // whose constructor takes its address.
        SqlCTypeMetadataFactory m_cFactory{nullptr, ENC_UTF8};
        SqlTypeMetadataFactory m_sqlFactory{ENC_UTF8, ENC_UTF16_LE};
        SqlDataFactory m_dataFactory;
        SqlCData m_source;
        std::unique_ptr<SqlTypeMetadata> m_metadata;
        std::unique_ptr<SqlData> m_target;
        std::unique_ptr<ICToSqlConverter> m_converter;
    };

    /// 1 MiB of mixed text: mostly ASCII with two- and three-byte characters.
    std::string MixedUtf8()
    {
        std::string text;
        // The appended piece is 29 bytes long, so the text always ends on a whole character. The
        // loop stops at the first multiple of 29 that reaches 1048568: 36157 pieces give 1048553,
        // so one more is added and the result has 1048582 bytes.
        while (text.size() < MEBIBYTE - 8)
        {
            text += "Parameter text \xc3\xa9t\xc3\xa9 \xe2\x82\xac 42; ";
        }
        return text;
    }

    std::string ToUtf16(const std::string& in_utf8)
    {
        // A UTF-8 byte yields at most one two-byte UTF-16 unit, so twice the input is enough, and
        // the extra two bytes leave room for a terminator. One 29-byte piece of MixedUtf8 holds 25
        // characters and becomes 50 bytes.
        std::string out(in_utf8.size() * 2 + 2, '\0');
        UErrorCode error = U_ZERO_ERROR;
        const std::int32_t n = ucnv_convert("UTF-16LE", "UTF-8", out.data(), static_cast<std::int32_t>(out.size()), in_utf8.data(),
            static_cast<std::int32_t>(in_utf8.size()), &error);
        // The returned count is in bytes, not UTF-16 units, which is also what BenchParameter
        // expects as the value's size.
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

    void BM_Utf8CopyConverter(benchmark::State& io_state)
    {
        BenchParameter parameter(&CreateVekCToSqlEncodingConverter, SQL_C_CHAR, ENC_UTF8, SQL_VARCHAR, MixedUtf8());
        for (auto _ : io_state)
        {
            benchmark::DoNotOptimize(parameter.Convert());
        }
        // Both copy benchmarks report the same nominal byte count per iteration, so their rates
        // can be compared directly.
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations()) * MEBIBYTE);
    }
    BENCHMARK(BM_Utf8CopyConverter);

    void BM_Utf8CopyMemcpy(benchmark::State& io_state)
    {
        const std::string text = MixedUtf8();
        std::vector<char> target(text.size());
        for (auto _ : io_state)
        {
            std::memcpy(target.data(), text.data(), text.size());
            benchmark::ClobberMemory();
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations()) * MEBIBYTE);
    }
    BENCHMARK(BM_Utf8CopyMemcpy);

    void BM_Utf16ToUtf8Converter(benchmark::State& io_state)
    {
        BenchParameter parameter(&CreateVekCToSqlEncodingConverter, SQL_C_WCHAR, ENC_UTF16_LE, SQL_VARCHAR, ToUtf16(MixedUtf8()));
        for (auto _ : io_state)
        {
            benchmark::DoNotOptimize(parameter.Convert());
        }
    }
    BENCHMARK(BM_Utf16ToUtf8Converter);

    void BM_Utf16ToUtf8Icu(benchmark::State& io_state)
    {
        const std::string source = ToUtf16(MixedUtf8());
        // A two-byte UTF-16 unit becomes at most three UTF-8 bytes, so a target of twice the
        // source size cannot run out of room.
        std::vector<char> target(source.size() * 2);
        for (auto _ : io_state)
        {
            // ICU functions return at once when the code passed in already holds a failure, so it
            // is reset for each call.
            UErrorCode error = U_ZERO_ERROR;
            benchmark::DoNotOptimize(ucnv_convert("UTF-8", "UTF-16LE", target.data(), static_cast<std::int32_t>(target.size()),
                source.data(), static_cast<std::int32_t>(source.size()), &error));
        }
    }
    BENCHMARK(BM_Utf16ToUtf8Icu);

    void BM_IntegerTextConverter(benchmark::State& io_state)
    {
        BenchParameter parameter(&CreateVekCToSqlConverter<TDW_C_CHAR, TDW_SQL_SINTEGER>, SQL_C_CHAR, ENC_UTF8, SQL_INTEGER, "-123456");
        for (auto _ : io_state)
        {
            benchmark::DoNotOptimize(parameter.Convert());
        }
    }
    BENCHMARK(BM_IntegerTextConverter);

    void BM_IntegerTextFromChars(benchmark::State& io_state)
    {
        const std::string text = "-123456";
        for (auto _ : io_state)
        {
            // Parsing into 64 bits lets the range check decide what fits an INTEGER: 3000000000
            // parses without an error but exceeds INT32_MAX, so 0 is stored, while -123456 passes
            // both tests.
            std::int64_t value = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
            const bool inRange = (std::errc() == result.ec) && (value >= INT32_MIN) && (value <= INT32_MAX);
            std::int32_t stored = inRange ? static_cast<std::int32_t>(value) : 0;
            benchmark::DoNotOptimize(stored);
        }
    }
    BENCHMARK(BM_IntegerTextFromChars);

    void BM_DoubleVarcharConverter(benchmark::State& io_state)
    {
        const double value = -12345.678901234;
        // The double's eight bytes are copied into a string because BenchParameter takes its value
        // in that form; no text is involved on the source side.
        std::string bytes(sizeof(value), '\0');
        std::memcpy(bytes.data(), &value, sizeof(value));
        BenchParameter parameter(&CreateVekCToSqlConverter<TDW_C_DOUBLE, TDW_SQL_VARCHAR>, SQL_C_DOUBLE, ENC_UTF8, SQL_VARCHAR, bytes, 64);
        for (auto _ : io_state)
        {
            benchmark::DoNotOptimize(parameter.Convert());
        }
    }
    BENCHMARK(BM_DoubleVarcharConverter);

    void BM_DoubleVarcharToChars(benchmark::State& io_state)
    {
        double value = -12345.678901234;
        // Fifteen significant digits with a sign, a point and an exponent such as e-308 take 22
        // characters, so 32 are enough. The value used here gives -12345.678901234, which is 16
        // characters, as the general form drops trailing zeros.
        char text[32];
        for (auto _ : io_state)
        {
            // The compiler has to assume that value may have changed here, so it cannot format the
            // constant once and reuse the text.
            benchmark::DoNotOptimize(value);
            const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 15);
            benchmark::DoNotOptimize(result.ptr);
            benchmark::ClobberMemory();
        }
    }
    BENCHMARK(BM_DoubleVarcharToChars);
}
