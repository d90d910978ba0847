// SQL-to-SQL conversions next to the plainest code producing the same value: DOUBLE into
// VARCHAR against std::to_chars (general, 15 digits), VARCHAR into BIGINT against
// std::from_chars with a range check, 1 MiB of BINARY into hexadecimal text against a
// table-lookup loop, 1 MiB of UTF-8 into UTF-16 against one direct ucnv_convert, TIMESTAMP
// into VARCHAR against std::to_chars of its fields, and a 1 MiB binary copy against memcpy.
// Each pair's ratio is what the converter contract costs per value.

#include <charconv>
#include <cstring>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>
#include <sql.h>
#include <sqlext.h>

#include "Support/IWarningListener.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCopyConverters.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlDateTimeConverters.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace
{
    using namespace Kelvo::Support;

    // Size of each list of small values. The loops index with i++ % COUNT, so it must equal the
    // lists' length; as a power of two the remainder costs only a mask.
    constexpr std::size_t COUNT = 1024;

    // Owns a value together with the metadata it was created from. m_meta is declared first and
    // therefore destroyed last, so the data never outlives the metadata.
    struct BenchHolder
    {
        std::unique_ptr<SqlTypeMetadata> m_meta;
        std::unique_ptr<SqlData> m_data;
    };

    // Each call gives a separate value of the SQL type, while the utilities and the factory are
    // made once and shared by all benchmarks. Those two are never freed, so anything that refers
    // to them stays valid until exit.
    BenchHolder MakeHolder(std::int16_t in_sqlType)
    {
        static SqlDataTypeUtilities* const utilities = new SqlDataTypeUtilities();
        static SqlTypeMetadataFactory* const factory = new SqlTypeMetadataFactory(utilities, ENC_UTF8, ENC_UTF16_LE);
        BenchHolder holder;
        holder.m_meta = factory->CreateNewSqlTypeMetadata(in_sqlType);
        // The data is built from the metadata's address. Returning the holder moves only the
        // unique_ptr members, so that address does not change.
        holder.m_data = SqlDataFactory().CreateNewSqlData(holder.m_meta.get());
        return holder;
    }

    const std::vector<double>& Doubles()
    {
        static const std::vector<double>* const s_values = [] {
            auto* values = new std::vector<double>();
            std::mt19937_64 engine(11);
            std::uniform_real_distribution<double> spread(-1e6, 1e6);
            for (std::size_t i = 0; i < COUNT; ++i)
            {
                values->push_back(spread(engine));
            }
            return values;
        }();
        return *s_values;
    }

    const std::vector<std::string>& IntegerTexts()
    {
        static const std::vector<std::string>* const s_texts = [] {
            auto* texts = new std::vector<std::string>();
            std::mt19937_64 engine(13);
            for (std::size_t i = 0; i < COUNT; ++i)
            {
                // Shifting a full 64-bit draw right by 0 to 59 varies the magnitude, from 20
                // characters with sign down to one or two digits: after a shift by 59 the value
                // lies between -16 and 15.
                texts->push_back(std::to_string(static_cast<std::int64_t>(engine()) >> (engine() % 60)));
            }
            return texts;
        }();
        return *s_texts;
    }

    void BM_DoubleToVarchar_Converter(benchmark::State& io_state)
    {
        BenchHolder source = MakeHolder(SQL_DOUBLE);
        BenchHolder target = MakeHolder(SQL_VARCHAR);
        ApproxNumToCharCvt<double> converter;
        const std::vector<double>& values = Doubles();
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            // One value per iteration, so the time per iteration is the time per value, this copy
            // included.
            std::memcpy(source.m_data->GetBuffer(), &values[i++ % COUNT], sizeof(double));
            // The returned ConversionResult is owned here and destroyed at the end of each
            // iteration, so its release is part of the measured cost.
            std::unique_ptr<ConversionResult> result = converter.Convert(*source.m_data, *target.m_data);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(target.m_data->GetBuffer());
        }
    }
    BENCHMARK(BM_DoubleToVarchar_Converter);

    void BM_DoubleToVarchar_ToChars(benchmark::State& io_state)
    {
        const std::vector<double>& values = Doubles();
        char text[64];
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            const std::to_chars_result written =
                std::to_chars(text, text + sizeof(text), values[i++ % COUNT], std::chars_format::general, 15);
            // Lets the address of the text buffer escape from the optimiser's view, so that
            // ClobberMemory then makes the written characters count as read.
            benchmark::DoNotOptimize(written.ptr);
            benchmark::ClobberMemory();
        }
    }
    BENCHMARK(BM_DoubleToVarchar_ToChars);

    void BM_VarcharToBigint_Converter(benchmark::State& io_state)
    {
        BenchHolder source = MakeHolder(SQL_VARCHAR);
        BenchHolder target = MakeHolder(SQL_BIGINT);
        CharToNumCvt<std::int64_t> converter;
        const std::vector<std::string>& texts = IntegerTexts();
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            const std::string& text = texts[i++ % COUNT];
            // The length changes from text to text and has to be set for each. GetBuffer is called
            // afterwards, so the pointer is taken from the buffer as SetLength left it.
            source.m_data->SetLength(static_cast<std::uint32_t>(text.size()));
            std::memcpy(source.m_data->GetBuffer(), text.data(), text.size());
            std::unique_ptr<ConversionResult> result = converter.Convert(*source.m_data, *target.m_data);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(target.m_data->GetBuffer());
        }
    }
    BENCHMARK(BM_VarcharToBigint_Converter);

    void BM_VarcharToBigint_FromChars(benchmark::State& io_state)
    {
        const std::vector<std::string>& texts = IntegerTexts();
        std::vector<char> buffer(64);
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            // The same copy into the source buffer as the converter's caller makes.
            const std::string& text = texts[i++ % COUNT];
            std::memcpy(buffer.data(), text.data(), text.size());
            std::int64_t value = 0;
            const std::from_chars_result read = std::from_chars(buffer.data(), buffer.data() + text.size(), value);
            // from_chars reports overflow in ec, which is the range check. The texts all come from
            // 64-bit integers, so it holds on every pass and is computed only to be counted in the
            // time.
            const bool inRange = (std::errc() == read.ec);
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(inRange);
        }
    }
    BENCHMARK(BM_VarcharToBigint_FromChars);

    // 1,048,576 bytes, the source size of the block benchmarks below. Twice this plus 2 still fits
    // a std::int32_t, which the ucnv_convert calls need.
    constexpr std::uint32_t MEBIBYTE = 1u << 20;

    void BM_BinaryToHex_Converter(benchmark::State& io_state)
    {
        BenchHolder source = MakeHolder(SQL_VARBINARY);
        BenchHolder target = MakeHolder(SQL_VARCHAR);
        // Set once outside the loop, since the converter is run again and again on the same
        // source. The rate counts these source bytes, not the two characters written for each.
        source.m_data->SetLength(MEBIBYTE);
        std::memset(source.m_data->GetBuffer(), 0xA5, MEBIBYTE);
        BinaryCvt<NarrowText> converter;
        for (auto _ : io_state)
        {
            std::unique_ptr<ConversionResult> result = converter.Convert(*source.m_data, *target.m_data);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(target.m_data->GetBuffer());
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations()) * MEBIBYTE);
    }
    BENCHMARK(BM_BinaryToHex_Converter);

    void BM_BinaryToHex_TableLoop(benchmark::State& io_state)
    {
        std::vector<std::uint8_t> bytes(MEBIBYTE, 0xA5);
        std::vector<char> text(2 * MEBIBYTE);
        static constexpr char DIGITS[] = "0123456789ABCDEF";
        for (auto _ : io_state)
        {
            for (std::size_t i = 0; i < bytes.size(); ++i)
            {
                // The high half of the byte goes first: 0xA5 gives index 10, the letter A, then
                // index 5, the digit 5. Both indexes stay within 0 to 15, so the terminator of
                // DIGITS is never read.
                text[2 * i] = DIGITS[bytes[i] >> 4];
                text[2 * i + 1] = DIGITS[bytes[i] & 0xF];
            }
            benchmark::DoNotOptimize(text.data());
            benchmark::ClobberMemory();
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations()) * MEBIBYTE);
    }
    BENCHMARK(BM_BinaryToHex_TableLoop);

    /// 1 MiB of UTF-8: ASCII words with two- and three-byte characters among them.
    const std::string& Utf8Text()
    {
        static const std::string* const s_text = [] {
            auto* text = new std::string();
            static const char* const PIECES[] = {"plain ascii words ", "caf\xC3\xA9 ", "\xE2\x82\xAC 12,50 ", "\xE6\x97\xA5\xE6\x9C\xAC "};
            std::mt19937 engine(17);
            // Stops within 32 bytes of the goal and only adds whole pieces, so no character is
            // cut. The longest piece has 18 bytes, so the size ends at least 15 bytes below 1 MiB.
            // A piece over 33 bytes could pass 1 MiB, and the unsigned count in the append below
            // would wrap round.
            while (text->size() < MEBIBYTE - 32)
            {
                text->append(PIECES[engine() % 4]);
            }
            // Fills up with 15 to 32 one-byte letters to exactly 1 MiB, the figure the benchmarks
            // use as the byte count.
            text->append(MEBIBYTE - text->size(), 'x');
            return text;
        }();
        return *s_text;
    }

    void BM_Utf8ToUtf16_Converter(benchmark::State& io_state)
    {
        BenchHolder source = MakeHolder(SQL_VARCHAR);
        BenchHolder target = MakeHolder(SQL_WVARCHAR);
        const std::string& text = Utf8Text();
        source.m_data->SetLength(static_cast<std::uint32_t>(text.size()));
        std::memcpy(source.m_data->GetBuffer(), text.data(), text.size());
        CharToCharCvt<NarrowText> converter;
        // Both sides write the same UTF-16.
        converter.Convert(*source.m_data, *target.m_data);
        // UTF-16 needs at most two bytes for each byte of UTF-8, reached by ASCII, so this holds
        // any result with two bytes to spare.
        std::vector<char> expected(2 * MEBIBYTE + 2);
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t expectedLength = ucnv_convert("UTF-16LE", "UTF-8", expected.data(), static_cast<std::int32_t>(expected.size()),
            text.data(), static_cast<std::int32_t>(text.size()), &status);
        // The order matters: after a failure expectedLength says nothing about the buffer, and
        // equal lengths must be known before memcmp reads that many bytes from both sides.
        // GetLength is compared as a byte count.
        if (U_FAILURE(status) || (static_cast<std::uint32_t>(expectedLength) != target.m_data->GetLength()) ||
            (0 != std::memcmp(expected.data(), target.m_data->GetBuffer(), static_cast<std::size_t>(expectedLength))))
        {
            // Returning before the loop leaves the benchmark marked as failed instead of timing
            // two conversions that do different work.
            io_state.SkipWithError("the converter writes other UTF-16 than ucnv_convert");
            return;
        }
        for (auto _ : io_state)
        {
            std::unique_ptr<ConversionResult> result = converter.Convert(*source.m_data, *target.m_data);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(target.m_data->GetBuffer());
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations()) * MEBIBYTE);
    }
    BENCHMARK(BM_Utf8ToUtf16_Converter);

    void BM_Utf8ToUtf16_UcnvConvert(benchmark::State& io_state)
    {
        const std::string& text = Utf8Text();
        std::vector<char> target(2 * MEBIBYTE + 2);
        for (auto _ : io_state)
        {
            // A fresh status each time, since ICU does nothing when handed one that already holds
            // a failure. The call also opens both converters by name, so that setup is timed too.
            UErrorCode status = U_ZERO_ERROR;
            const std::int32_t written = ucnv_convert("UTF-16LE", "UTF-8", target.data(), static_cast<std::int32_t>(target.size()),
                text.data(), static_cast<std::int32_t>(text.size()), &status);
            benchmark::DoNotOptimize(written);
            benchmark::ClobberMemory();
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations()) * MEBIBYTE);
    }
    BENCHMARK(BM_Utf8ToUtf16_UcnvConvert);

    // Number of fraction digits on both sides of the comparison. The factor 1000 in Timestamps and
    // the divisor 1000 in FormatTimestamp belong to it, as nanoseconds over 1000 are microseconds
    // with six digits; changing one means changing all three.
    constexpr std::int16_t TIMESTAMP_BENCH_PRECISION = 6;

    const std::vector<TDWTimestamp>& Timestamps()
    {
        static const std::vector<TDWTimestamp>* const s_values = [] {
            auto* values = new std::vector<TDWTimestamp>();
            std::mt19937 engine(19);
            for (std::size_t i = 0; i < COUNT; ++i)
            {
                TDWTimestamp value;
                // Years 1 to 9999 keep the text at four digits once padded, and days stop at 28 so
                // that every month accepts them.
                value.Year = static_cast<std::int16_t>(1 + engine() % 9999);
                value.Month = static_cast<std::uint16_t>(1 + engine() % 12);
                value.Day = static_cast<std::uint16_t>(1 + engine() % 28);
                value.Hour = static_cast<std::uint16_t>(engine() % 24);
                value.Minute = static_cast<std::uint16_t>(engine() % 60);
                value.Second = static_cast<std::uint16_t>(engine() % 60);
                value.Fraction = static_cast<std::uint32_t>(engine() % 1000000) * 1000;
                values->push_back(value);
            }
            return values;
        }();
        return *s_values;
    }

    /// The plain formatter: each field through std::to_chars, zero-padded in place.
    char* PutField(char* out_text, std::uint32_t in_value, int in_width)
    {
        char digits[16];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), in_value);
        const int length = static_cast<int>(written.ptr - digits);
        // Writes the missing zeros first: 42 with width 6 has two digits, so four zeros precede it
        // and 000042 results. A longer value keeps all its digits and moves the rest of the text
        // along.
        for (int i = length; i < in_width; ++i)
        {
            *out_text++ = '0';
        }
        std::memcpy(out_text, digits, static_cast<std::size_t>(length));
        return out_text + length;
    }

    // Writes 26 characters for the generated values and returns that count; no terminator is
    // added, so callers must use the length. out_text needs room for all of them, and both callers
    // provide 64 bytes.
    std::size_t FormatTimestamp(const TDWTimestamp& in_value, char* out_text)
    {
        char* out = PutField(out_text, static_cast<std::uint32_t>(in_value.Year), 4);
        *out++ = '-';
        out = PutField(out, in_value.Month, 2);
        *out++ = '-';
        out = PutField(out, in_value.Day, 2);
        *out++ = ' ';
        out = PutField(out, in_value.Hour, 2);
        *out++ = ':';
        out = PutField(out, in_value.Minute, 2);
        *out++ = ':';
        out = PutField(out, in_value.Second, 2);
        *out++ = '.';
        out = PutField(out, in_value.Fraction / 1000, TIMESTAMP_BENCH_PRECISION);
        return static_cast<std::size_t>(out - out_text);
    }

    void BM_TimestampToVarchar_Converter(benchmark::State& io_state)
    {
        BenchHolder source = MakeHolder(SQL_TYPE_TIMESTAMP);
        BenchHolder target = MakeHolder(SQL_VARCHAR);
        // Has to come before the converter is built, because the converter is given this metadata
        // in its constructor.
        source.m_meta->SetPrecision(TIMESTAMP_BENCH_PRECISION);
        TimestampCvt<NarrowText> converter(*source.m_meta, *target.m_meta, nullptr);
        const std::vector<TDWTimestamp>& values = Timestamps();
        // Both sides write the same text.
        std::memcpy(source.m_data->GetBuffer(), &values[0], sizeof(TDWTimestamp));
        converter.Convert(*source.m_data, *target.m_data);
        char expected[64];
        const std::size_t length = FormatTimestamp(values[0], expected);
        // Compares the first value only, before timing starts. Both strings are built with
        // explicit lengths because FormatTimestamp's text has no terminator.
        if (std::string(expected, length) != std::string(static_cast<const char*>(target.m_data->GetBuffer()), target.m_data->GetLength()))
        {
            io_state.SkipWithError("the baseline writes other text than the converter");
            return;
        }
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            std::memcpy(source.m_data->GetBuffer(), &values[i++ % COUNT], sizeof(TDWTimestamp));
            std::unique_ptr<ConversionResult> result = converter.Convert(*source.m_data, *target.m_data);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(target.m_data->GetBuffer());
        }
    }
    BENCHMARK(BM_TimestampToVarchar_Converter);

    void BM_TimestampToVarchar_ToChars(benchmark::State& io_state)
    {
        const std::vector<TDWTimestamp>& values = Timestamps();
        TDWTimestamp value;
        char text[64];
        std::size_t i = 0;
        for (auto _ : io_state)
        {
            // The same copy of the value as the converter's caller makes.
            std::memcpy(&value, &values[i++ % COUNT], sizeof(TDWTimestamp));
            benchmark::DoNotOptimize(FormatTimestamp(value, text));
            benchmark::ClobberMemory();
        }
    }
    BENCHMARK(BM_TimestampToVarchar_ToChars);

    void BM_BinaryCopy_Converter(benchmark::State& io_state)
    {
        BenchHolder source = MakeHolder(SQL_VARBINARY);
        BenchHolder target = MakeHolder(SQL_VARBINARY);
        source.m_data->SetLength(MEBIBYTE);
        std::memset(source.m_data->GetBuffer(), 0x5C, MEBIBYTE);
        BinaryCopyCvt converter;
        for (auto _ : io_state)
        {
            std::unique_ptr<ConversionResult> result = converter.Convert(*source.m_data, *target.m_data);
            benchmark::DoNotOptimize(result);
            benchmark::DoNotOptimize(target.m_data->GetBuffer());
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations()) * MEBIBYTE);
    }
    BENCHMARK(BM_BinaryCopy_Converter);

    void BM_BinaryCopy_Memcpy(benchmark::State& io_state)
    {
        std::vector<char> source(MEBIBYTE, 0x5C);
        std::vector<char> target(MEBIBYTE);
        for (auto _ : io_state)
        {
            std::memcpy(target.data(), source.data(), MEBIBYTE);
            // Without these two lines the copies would have no observable effect, and the compiler
            // could drop them or keep only one.
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations()) * MEBIBYTE);
    }
    BENCHMARK(BM_BinaryCopy_Memcpy);
}
