// Bulk conversion of 1,000,000 rows of integer, exact and binary columns against the
// plainest code that delivers the same bytes, in the same run: SMALLINT and INTEGER into
// SQL_C_SLONG against a widening loop that fills the indicators, BIGINT text against a
// std::to_chars loop, DECIMAL(38,10) text against the exact value's own text, BINARY(16)
// against memcpy.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/BulkSourceBlock.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSettings.h"
#include "Support/TypedDataWrapper/IBulkWarningListener.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"

namespace
{
    using namespace Kelvo::Support;

    constexpr std::uint32_t EXACT_BENCH_ROWS = 1000000;

    /// Posts never happen here; the row number is all the converters use of it.
    using ExactBenchListener = FunctorTest::BulkRowListener;

    /// A strided source column of fixed-size values, one length per row, and a target of
    /// in_element bytes per row.
    template <typename T>
    struct ExactColumn
    {
        ExactColumn(std::int32_t in_element, std::int32_t in_valueLength = sizeof(T)) :
            m_element(in_element),
            m_lengths(EXACT_BENCH_ROWS, in_valueLength),
            m_target(static_cast<std::size_t>(EXACT_BENCH_ROWS) * static_cast<std::size_t>(in_element))
        {
            m_block.m_rowCount = EXACT_BENCH_ROWS;
            m_block.m_dataStride = sizeof(T);
            m_block.m_lengths = m_lengths.data();
        }

        void Bind()
        {
            m_block.m_data = m_values.data();
        }

        template <typename TConverter>
        void Convert(TConverter& io_converter, ExactBenchListener& io_listener)
        {
            io_listener.m_row = 1;
            io_converter.Convert(m_block, m_target.data(), m_element, m_element, m_slots.data(), sizeof(SQLLEN), io_listener);
            benchmark::DoNotOptimize(m_target.data());
            benchmark::DoNotOptimize(m_slots.data());
        }

        std::int32_t m_element;
        std::vector<T> m_values = std::vector<T>(EXACT_BENCH_ROWS);
        std::vector<std::int32_t> m_lengths;
        std::vector<unsigned char> m_target;
        std::vector<SQLLEN> m_slots = std::vector<SQLLEN>(EXACT_BENCH_ROWS);
        BulkSourceBlock m_block;
    };

    /// Times the converter over the column.
    template <typename T, typename TConverter>
    void TimeBulk(benchmark::State& io_state, ExactColumn<T>& io_column, TConverter& io_converter)
    {
        ExactBenchListener listener;
        for (auto _ : io_state)
        {
            io_column.Convert(io_converter, listener);
        }
        io_state.SetItemsProcessed(io_state.iterations() * EXACT_BENCH_ROWS);
    }

    /// Times a baseline that handles each row with in_row(row).
    template <typename T, typename TRow>
    void TimeBaseline(benchmark::State& io_state, ExactColumn<T>& io_column, TRow in_row)
    {
        for (auto _ : io_state)
        {
            for (std::uint32_t row = 0; row < EXACT_BENCH_ROWS; ++row)
            {
                in_row(row);
            }
            benchmark::DoNotOptimize(io_column.m_target.data());
            benchmark::DoNotOptimize(io_column.m_slots.data());
        }
        io_state.SetItemsProcessed(io_state.iterations() * EXACT_BENCH_ROWS);
    }

    template <typename T>
    ExactColumn<T> IntegerColumn()
    {
        ExactColumn<T> column(sizeof(std::int32_t));
        for (std::uint32_t row = 0; row < EXACT_BENCH_ROWS; ++row)
        {
            column.m_values[row] = static_cast<T>(row * 7919u - 3000u);
        }
        column.Bind();
        return column;
    }

    template <TDWType S, typename T>
    void BulkToSLong(benchmark::State& io_state)
    {
        ExactColumn<T> column = IntegerColumn<T>();
        SqlToCBulkConverter<SqlToCFunctor<S, TDW_C_SLONG>, 0> converter{SqlToCFunctorSettings()};
        TimeBulk(io_state, column, converter);
    }

    /// The baseline: each value widened into its element, each indicator set from its length
    /// (NULL checked as the converter does).
    template <typename T>
    void BaselineWidening(benchmark::State& io_state)
    {
        ExactColumn<T> column = IntegerColumn<T>();
        auto* target = reinterpret_cast<std::int32_t*>(column.m_target.data());
        TimeBaseline(io_state, column, [&column, target](std::uint32_t in_row) {
            target[in_row] = column.m_values[in_row];
            column.m_slots[in_row] = (BULK_NULL_LENGTH == column.m_lengths[in_row]) ? SQL_NULL_DATA : SQLLEN{sizeof(std::int32_t)};
        });
    }

    constexpr std::int32_t BIGINT_TEXT_ELEMENT = 21;

    ExactColumn<std::int64_t> BigIntColumn()
    {
        ExactColumn<std::int64_t> column(BIGINT_TEXT_ELEMENT);
        std::uint64_t state = 88172645463325252ULL;
        for (std::uint32_t row = 0; row < EXACT_BENCH_ROWS; ++row)
        {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            // Every width from 1 to 19 digits, with both signs.
            column.m_values[row] = static_cast<std::int64_t>(state) >> (row % 60);
        }
        column.Bind();
        return column;
    }

    void BulkBigIntToChar(benchmark::State& io_state)
    {
        ExactColumn<std::int64_t> column = BigIntColumn();
        SqlToCFunctorSettings settings;
        settings.m_bufferLength = BIGINT_TEXT_ELEMENT;
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_SBIGINT, TDW_C_CHAR>, 0> converter{settings};
        TimeBulk(io_state, column, converter);
    }

    /// The baseline: std::to_chars into each element, a NUL and the length.
    void BaselineToChars(benchmark::State& io_state)
    {
        ExactColumn<std::int64_t> column = BigIntColumn();
        TimeBaseline(io_state, column, [&column](std::uint32_t in_row) {
            char* element = reinterpret_cast<char*>(column.m_target.data()) + static_cast<std::size_t>(in_row) * BIGINT_TEXT_ELEMENT;
            char* end = std::to_chars(element, element + BIGINT_TEXT_ELEMENT - 1, column.m_values[in_row]).ptr;
            *end = '\0';
            column.m_slots[in_row] = end - element;
        });
    }

    // The exact value's own text asks for its digits, its scale and four more bytes.
    constexpr std::int32_t DECIMAL_TEXT_ELEMENT = 56;

    /// DECIMAL(38,10) values of 1 to 38 digits, both signs.
    ExactColumn<TDWExactNumericType> DecimalColumn()
    {
        ExactColumn<TDWExactNumericType> column(DECIMAL_TEXT_ELEMENT);
        std::uint64_t state = 2463534242ULL;
        std::vector<TDWExactNumericType> samples;
        for (int sample = 0; sample < 1024; ++sample)
        {
            std::string digits = (0 != (sample & 1)) ? "-" : "";
            const int count = 1 + sample % 38;
            for (int digit = 0; digit < count; ++digit)
            {
                state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                digits += static_cast<char>('0' + (state >> 60) % 10);
            }
            // Scale 10: the point before the last ten digits (or leading zeros fill in).
            const std::string text = digits + "E-10";
            samples.emplace_back(text.c_str(), text.size(), true);
        }
        for (std::uint32_t row = 0; row < EXACT_BENCH_ROWS; ++row)
        {
            column.m_values[row] = samples[row % samples.size()];
        }
        column.Bind();
        return column;
    }

    void BulkDecimalToChar(benchmark::State& io_state)
    {
        ExactColumn<TDWExactNumericType> column = DecimalColumn();
        SqlToCFunctorSettings settings;
        settings.m_truncateZero = true;
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_DECIMAL, TDW_C_CHAR>, 0> converter{settings};
        TimeBulk(io_state, column, converter);
    }

    /// The baseline: the exact value's own text into each element, and its length.
    void BaselineDecimalText(benchmark::State& io_state)
    {
        ExactColumn<TDWExactNumericType> column = DecimalColumn();
        TimeBaseline(io_state, column, [&column](std::uint32_t in_row) {
            char* element = reinterpret_cast<char*>(column.m_target.data()) + static_cast<std::size_t>(in_row) * DECIMAL_TEXT_ELEMENT;
            column.m_slots[in_row] = static_cast<SQLLEN>(column.m_values[in_row].ToCharArray(element, DECIMAL_TEXT_ELEMENT, false));
        });
    }

    struct Binary16
    {
        unsigned char m_bytes[16];
    };

    ExactColumn<Binary16> BinaryColumn()
    {
        ExactColumn<Binary16> column(16);
        for (std::uint32_t row = 0; row < EXACT_BENCH_ROWS; ++row)
        {
            for (int i = 0; i < 16; ++i)
            {
                column.m_values[row].m_bytes[i] = static_cast<unsigned char>(row * 31 + static_cast<std::uint32_t>(i));
            }
        }
        column.Bind();
        return column;
    }

    void BulkBinaryToBinary(benchmark::State& io_state)
    {
        ExactColumn<Binary16> column = BinaryColumn();
        SqlToCFunctorSettings settings;
        settings.m_bufferLength = 16;
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_BINARY, TDW_C_BINARY>, 0> converter{settings};
        TimeBulk(io_state, column, converter);
    }

    /// The baseline: one memcpy of the whole column and the indicators from the lengths.
    void BaselineBinaryMemcpy(benchmark::State& io_state)
    {
        ExactColumn<Binary16> column = BinaryColumn();
        for (auto _ : io_state)
        {
            std::memcpy(column.m_target.data(), column.m_values.data(), column.m_target.size());
            for (std::uint32_t row = 0; row < EXACT_BENCH_ROWS; ++row)
            {
                column.m_slots[row] = (BULK_NULL_LENGTH == column.m_lengths[row]) ? SQL_NULL_DATA : SQLLEN{column.m_lengths[row]};
            }
            benchmark::DoNotOptimize(column.m_target.data());
            benchmark::DoNotOptimize(column.m_slots.data());
        }
        io_state.SetItemsProcessed(io_state.iterations() * EXACT_BENCH_ROWS);
    }

    /// The same with a memcpy per row of the length the row brings (what a per-row copy
    /// cannot avoid).
    void BaselineBinaryMemcpyPerRow(benchmark::State& io_state)
    {
        ExactColumn<Binary16> column = BinaryColumn();
        TimeBaseline(io_state, column, [&column](std::uint32_t in_row) {
            const std::int32_t length = column.m_lengths[in_row];
            if (BULK_NULL_LENGTH == length)
            {
                column.m_slots[in_row] = SQL_NULL_DATA;
                return;
            }
            std::memcpy(column.m_target.data() + static_cast<std::size_t>(in_row) * 16, column.m_values[in_row].m_bytes, static_cast<std::size_t>(length));
            column.m_slots[in_row] = length;
        });
    }

    BENCHMARK(BulkToSLong<TDW_SQL_SSMALLINT, std::int16_t>)->Name("Bulk/SmallIntToSLong")->Unit(benchmark::kMillisecond);
    BENCHMARK(BaselineWidening<std::int16_t>)->Name("Baseline/SmallIntWideningLoop")->Unit(benchmark::kMillisecond);
    BENCHMARK(BulkToSLong<TDW_SQL_SINTEGER, std::int32_t>)->Name("Bulk/IntegerToSLong")->Unit(benchmark::kMillisecond);
    BENCHMARK(BaselineWidening<std::int32_t>)->Name("Baseline/IntegerWideningLoop")->Unit(benchmark::kMillisecond);
    BENCHMARK(BulkBigIntToChar)->Name("Bulk/BigIntToChar")->Unit(benchmark::kMillisecond);
    BENCHMARK(BaselineToChars)->Name("Baseline/ToCharsLoop")->Unit(benchmark::kMillisecond);
    BENCHMARK(BulkDecimalToChar)->Name("Bulk/Decimal38x10ToChar")->Unit(benchmark::kMillisecond);
    BENCHMARK(BaselineDecimalText)->Name("Baseline/ExactNumericText")->Unit(benchmark::kMillisecond);
    BENCHMARK(BulkBinaryToBinary)->Name("Bulk/Binary16ToBinary")->Unit(benchmark::kMillisecond);
    BENCHMARK(BaselineBinaryMemcpy)->Name("Baseline/Binary16Memcpy")->Unit(benchmark::kMillisecond);
    BENCHMARK(BaselineBinaryMemcpyPerRow)->Name("Baseline/Binary16MemcpyPerRow")->Unit(benchmark::kMillisecond);
}
