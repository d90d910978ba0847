// SQL-to-SQL conversions next to the plainest code producing the same value: DOUBLE into
// VARCHAR against std::to_chars (general, 15 digits), VARCHAR into BIGINT against
// std::from_chars with a range check, and 1 MiB of BINARY into hexadecimal text against a
// table-lookup loop. Each pair's ratio is what the converter contract costs per value.

#include <charconv>
#include <cstring>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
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

namespace
{
    using namespace Kelvo::Support;

    constexpr std::size_t COUNT = 1024;

    struct BenchHolder
    {
        std::unique_ptr<SqlTypeMetadata> m_meta;
        std::unique_ptr<SqlData> m_data;
    };

    BenchHolder MakeHolder(std::int16_t in_sqlType)
    {
        static SqlDataTypeUtilities* const utilities = new SqlDataTypeUtilities();
        static SqlTypeMetadataFactory* const factory = new SqlTypeMetadataFactory(utilities, ENC_UTF8, ENC_UTF16_LE);
        BenchHolder holder;
        holder.m_meta = factory->CreateNewSqlTypeMetadata(in_sqlType);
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
            std::memcpy(source.m_data->GetBuffer(), &values[i++ % COUNT], sizeof(double));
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
            const bool inRange = (std::errc() == read.ec);
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(inRange);
        }
    }
    BENCHMARK(BM_VarcharToBigint_FromChars);

    constexpr std::uint32_t MEBIBYTE = 1u << 20;

    void BM_BinaryToHex_Converter(benchmark::State& io_state)
    {
        BenchHolder source = MakeHolder(SQL_VARBINARY);
        BenchHolder target = MakeHolder(SQL_VARCHAR);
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
                text[2 * i] = DIGITS[bytes[i] >> 4];
                text[2 * i + 1] = DIGITS[bytes[i] & 0xF];
            }
            benchmark::DoNotOptimize(text.data());
            benchmark::ClobberMemory();
        }
        io_state.SetBytesProcessed(static_cast<std::int64_t>(io_state.iterations()) * MEBIBYTE);
    }
    BENCHMARK(BM_BinaryToHex_TableLoop);
}
