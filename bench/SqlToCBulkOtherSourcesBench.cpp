// Bulk conversion of 1,000,000 approximate-number and timestamp rows against the plainest
// code that delivers comparable bytes, in the same run: DOUBLE text against a
// std::to_chars(general, 15) loop, DOUBLE and TIMESTAMP structures against a memcpy of the
// values plus the filling of the indicators, TIMESTAMP text against a std::to_chars
// formatter of the fields.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "BulkBenchListener.h"
#include "Support/TypedDataWrapper/BulkSourceBlock.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSettings.h"
#include "Support/TypedDataWrapper/IBulkWarningListener.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

namespace
{
    using namespace Kelvo::Support;

    // Sizes the vectors of a column and the item count of each run. At 32 bytes per text element
    // the target alone takes 32,000,000 bytes.
    constexpr std::uint32_t OTHER_BENCH_ROWS = 1000000;
    // Room for the longest text written here: a double at 15 significant digits takes at most 22
    // characters (sign, 15 digits, point, e-308), a timestamp with milliseconds 23, each plus a
    // terminator.
    constexpr std::int32_t OTHER_BENCH_TEXT = 32;

    using OtherBenchListener = KelvoBench::BulkBenchListener;

    /// A strided column of values, a target of in_element bytes per row and its slots.
    template <typename T>
    struct OtherBenchColumn
    {
        // The members below are initialised before this body runs, so the block receives addresses
        // of vectors that already have their final size. Moving a column keeps those addresses
        // valid, because a moved std::vector hands over its storage; a copied column's block would
        // still point into the original.
        explicit OtherBenchColumn(std::int32_t in_element) : m_element(in_element)
        {
            m_block.m_rowCount = OTHER_BENCH_ROWS;
            m_block.m_data = m_values.data();
            m_block.m_dataStride = sizeof(T);
            m_block.m_lengths = m_lengths.data();
        }

        std::vector<T> m_values = std::vector<T>(OTHER_BENCH_ROWS);
        std::vector<std::int32_t> m_lengths = std::vector<std::int32_t>(OTHER_BENCH_ROWS, sizeof(T));
        std::int32_t m_element;
        // Depends on m_element, so it must stay declared after it. The cast makes the product a
        // std::size_t instead of a 32-bit one.
        std::vector<unsigned char> m_target = std::vector<unsigned char>(static_cast<std::size_t>(OTHER_BENCH_ROWS) * m_element);
        std::vector<SQLLEN> m_slots = std::vector<SQLLEN>(OTHER_BENCH_ROWS);
        BulkSourceBlock m_block;
    };

    OtherBenchColumn<double> MakeDoubleColumn(std::int32_t in_element)
    {
        OtherBenchColumn<double> column(in_element);
        // Every fourth row is scaled down to below 1e-4, where the general format switches to an
        // exponent: row 0 gives -5e-09, row 1 gives -4998.63. The sign changes between rows 3649
        // and 3650, so both signs occur.
        for (std::uint32_t row = 0; row < OTHER_BENCH_ROWS; ++row)
        {
            // Mixed magnitudes: fixed and exponent texts.
            column.m_values[row] = (static_cast<double>(row) * 1.37 - 5000.0) * ((row % 4 == 0) ? 1e-12 : 1.0);
        }
        return column;
    }

    OtherBenchColumn<TDWTimestamp> MakeTimestampColumn(std::int32_t in_element)
    {
        OtherBenchColumn<TDWTimestamp> column(in_element);
        // The fields cycle at different periods but stay in range: the day stops at 28, valid in
        // every month, and the fraction is whole milliseconds in nanosecond units, at most
        // 999,000,000. Row 61 becomes 1961-02-06 13:01:01.061.
        for (std::uint32_t row = 0; row < OTHER_BENCH_ROWS; ++row)
        {
            TDWTimestamp& value = column.m_values[row];
            value.Year = static_cast<std::int16_t>(1900 + row % 200);
            value.Month = static_cast<std::uint16_t>(1 + row % 12);
            value.Day = static_cast<std::uint16_t>(1 + row % 28);
            value.Hour = static_cast<std::uint16_t>(row % 24);
            value.Minute = static_cast<std::uint16_t>(row % 60);
            value.Second = static_cast<std::uint16_t>((row / 60) % 60);
            value.Fraction = (row % 1000) * 1000000u;
        }
        return column;
    }

    // S and C pick the functor, and T must be the type it reads from the column. The converter and
    // the listener are built once, so the timed part is the Convert call over all rows.
    template <TDWType S, TDWType C, typename T>
    void RunOtherBulk(benchmark::State& io_state, OtherBenchColumn<T>& io_column, const SqlToCFunctorSettings& in_settings)
    {
        SqlToCBulkConverter<SqlToCFunctor<S, C>, 0> converter(in_settings);
        OtherBenchListener listener;
        for (auto _ : io_state)
        {
            // Put back before each pass, because the listener outlives the iterations and every
            // pass starts again at the first row.
            listener.m_row = 1;
            benchmark::DoNotOptimize(converter.Convert(io_column.m_block, io_column.m_target.data(), io_column.m_element, io_column.m_element,
                                                       io_column.m_slots.data(), sizeof(SQLLEN), listener));
            benchmark::ClobberMemory();
        }
        io_state.SetItemsProcessed(static_cast<std::int64_t>(io_state.iterations()) * OTHER_BENCH_ROWS);
    }

    void BulkDoubleToChar(benchmark::State& io_state)
    {
        OtherBenchColumn<double> column = MakeDoubleColumn(OTHER_BENCH_TEXT);
        SqlToCFunctorSettings settings;
        settings.m_bufferLength = OTHER_BENCH_TEXT;
        RunOtherBulk<TDW_SQL_DOUBLE, TDW_C_CHAR>(io_state, column, settings);
    }

    void BaselineDoubleToChars(benchmark::State& io_state)
    {
        OtherBenchColumn<double> column = MakeDoubleColumn(OTHER_BENCH_TEXT);
        for (auto _ : io_state)
        {
            for (std::uint32_t row = 0; row < OTHER_BENCH_ROWS; ++row)
            {
                char* element = reinterpret_cast<char*>(column.m_target.data()) + static_cast<std::size_t>(row) * OTHER_BENCH_TEXT;
                // The end passed is one byte short of the element, which leaves room for the
                // terminator even if the text filled the rest.
                const std::to_chars_result result =
                    std::to_chars(element, element + OTHER_BENCH_TEXT - 1, column.m_values[row], std::chars_format::general, 15);
                *result.ptr = '\0';
                column.m_slots[row] = result.ptr - element;
            }
            benchmark::ClobberMemory();
        }
        io_state.SetItemsProcessed(static_cast<std::int64_t>(io_state.iterations()) * OTHER_BENCH_ROWS);
    }

    void BulkDoubleToDouble(benchmark::State& io_state)
    {
        OtherBenchColumn<double> column = MakeDoubleColumn(sizeof(double));
        RunOtherBulk<TDW_SQL_DOUBLE, TDW_C_DOUBLE>(io_state, column, SqlToCFunctorSettings());
    }

    void BulkTimestampToTimestamp(benchmark::State& io_state)
    {
        OtherBenchColumn<TDWTimestamp> column = MakeTimestampColumn(sizeof(SQL_TIMESTAMP_STRUCT));
        SqlToCFunctorSettings settings;
        settings.m_sourcePrecision = 9;
        RunOtherBulk<TDW_SQL_TYPE_TIMESTAMP, TDW_C_TYPE_TIMESTAMP>(io_state, column, settings);
    }

    /// memcpy of the values plus the indicators: the floor of a fixed-size conversion.
    template <typename T, std::size_t SIZE>
    void BaselineMemcpyAndIndicators(benchmark::State& io_state)
    {
        // The values stay as the vector constructed them: copying takes the same work whatever the
        // bytes hold.
        OtherBenchColumn<T> column(SIZE);
        for (auto _ : io_state)
        {
            // When source and target have the same size, one memcpy moves the whole array,
            // 8,000,000 bytes for double. Otherwise rows are copied one at a time, and SIZE must
            // not exceed sizeof(T) or the read would pass the end of the value.
            if constexpr (sizeof(T) == SIZE)
            {
                std::memcpy(column.m_target.data(), column.m_values.data(), static_cast<std::size_t>(OTHER_BENCH_ROWS) * SIZE);
            }
            else
            {
                for (std::uint32_t row = 0; row < OTHER_BENCH_ROWS; ++row)
                {
                    std::memcpy(column.m_target.data() + static_cast<std::size_t>(row) * SIZE, &column.m_values[row], SIZE);
                }
            }
            for (std::uint32_t row = 0; row < OTHER_BENCH_ROWS; ++row)
            {
                // The test reads each row's length, so the floor includes a null check and not
                // just a constant fill.
                column.m_slots[row] = (BULK_NULL_LENGTH == column.m_lengths[row]) ? SQL_NULL_DATA : static_cast<SQLLEN>(SIZE);
            }
            benchmark::ClobberMemory();
        }
        io_state.SetItemsProcessed(static_cast<std::int64_t>(io_state.iterations()) * OTHER_BENCH_ROWS);
    }

    void BulkTimestampToChar(benchmark::State& io_state)
    {
        OtherBenchColumn<TDWTimestamp> column = MakeTimestampColumn(OTHER_BENCH_TEXT);
        SqlToCFunctorSettings settings;
        // Three digits are enough for the generated fractions, which are whole milliseconds, and
        // match the width the formatter below writes.
        settings.m_sourcePrecision = 3;
        RunOtherBulk<TDW_SQL_TYPE_TIMESTAMP, TDW_C_CHAR>(io_state, column, settings);
    }

    /// Writes in_value with in_width digits, zero-padded, and returns the end.
    char* PutPaddedField(char* in_at, std::uint32_t in_value, int in_width)
    {
        // Ten digits hold the largest 32-bit value, 4294967295, so to_chars cannot run out of
        // room.
        char digits[10];
        const std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), in_value);
        const int length = static_cast<int>(result.ptr - digits);
        // Pads only when the value is short: 7 with width 2 has length 1, so one zero goes first
        // and the text is 07. A value wider than in_width is written whole, never cut.
        for (int i = length; i < in_width; ++i)
        {
            *in_at++ = '0';
        }
        std::memcpy(in_at, digits, static_cast<std::size_t>(length));
        return in_at + length;
    }

    void BaselineTimestampFormatter(benchmark::State& io_state)
    {
        OtherBenchColumn<TDWTimestamp> column = MakeTimestampColumn(OTHER_BENCH_TEXT);
        for (auto _ : io_state)
        {
            for (std::uint32_t row = 0; row < OTHER_BENCH_ROWS; ++row)
            {
                const TDWTimestamp& value = column.m_values[row];
                char* const element = reinterpret_cast<char*>(column.m_target.data()) + static_cast<std::size_t>(row) * OTHER_BENCH_TEXT;
                // The generated years run from 1900 to 2099; a negative year would turn into a
                // huge unsigned number in this cast and break the four-digit layout.
                char* at = PutPaddedField(element, static_cast<std::uint32_t>(value.Year), 4);
                *at++ = '-';
                at = PutPaddedField(at, value.Month, 2);
                *at++ = '-';
                at = PutPaddedField(at, value.Day, 2);
                *at++ = ' ';
                at = PutPaddedField(at, value.Hour, 2);
                *at++ = ':';
                at = PutPaddedField(at, value.Minute, 2);
                *at++ = ':';
                at = PutPaddedField(at, value.Second, 2);
                *at++ = '.';
                // Nanoseconds to milliseconds: 61,000,000 becomes 61 and is written as 061. With
                // this field the text is 23 characters, and its terminator is the 24th of the 32
                // bytes.
                at = PutPaddedField(at, value.Fraction / 1000000u, 3);
                *at = '\0';
                column.m_slots[row] = at - element;
            }
            benchmark::ClobberMemory();
        }
        io_state.SetItemsProcessed(static_cast<std::int64_t>(io_state.iterations()) * OTHER_BENCH_ROWS);
    }

    BENCHMARK(BulkDoubleToChar)->Name("Bulk/DoubleToChar")->Unit(benchmark::kMillisecond);
    BENCHMARK(BaselineDoubleToChars)->Name("Baseline/ToCharsGeneral15")->Unit(benchmark::kMillisecond);
    BENCHMARK(BulkDoubleToDouble)->Name("Bulk/DoubleToDouble")->Unit(benchmark::kMillisecond);
    BENCHMARK(BaselineMemcpyAndIndicators<double, sizeof(double)>)->Name("Baseline/DoubleMemcpyAndIndicators")->Unit(benchmark::kMillisecond);
    BENCHMARK(BulkTimestampToTimestamp)->Name("Bulk/TimestampToTimestamp")->Unit(benchmark::kMillisecond);
    // T is the stored source type and SIZE the size of the ODBC target, so this instance takes
    // whichever copy path their sizes select.
    BENCHMARK(BaselineMemcpyAndIndicators<TDWTimestamp, sizeof(SQL_TIMESTAMP_STRUCT)>)
        ->Name("Baseline/TimestampMemcpyAndIndicators")
        ->Unit(benchmark::kMillisecond);
    BENCHMARK(BulkTimestampToChar)->Name("Bulk/TimestampToChar")->Unit(benchmark::kMillisecond);
    BENCHMARK(BaselineTimestampFormatter)->Name("Baseline/TimestampToCharsFormatter")->Unit(benchmark::kMillisecond);
}
