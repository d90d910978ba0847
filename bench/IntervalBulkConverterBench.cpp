// Bulk conversion of 1,000,000 INTERVAL DAY TO SECOND rows against the plainest code that
// delivers the same bytes, in the same run: the text against a formatter of the same fields
// with std::to_chars, the interval structures against a loop that fills them and the
// indicators.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/BulkSourceBlock.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSettings.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"

namespace
{
    using namespace Kelvo::Support;

    constexpr std::uint32_t INTERVAL_BENCH_ROWS = 1000000;
    constexpr std::int32_t INTERVAL_TEXT_ELEMENT = 32;
    constexpr std::int32_t INTERVAL_LEADING = 9;
    constexpr std::int16_t INTERVAL_FRACTION_DIGITS = 6;

    /// A strided column of day-to-second values, every tenth one negative.
    struct DaySecondColumn
    {
        DaySecondColumn()
        {
            for (std::uint32_t row = 0; row < INTERVAL_BENCH_ROWS; ++row)
            {
                TDWDaySecondInterval& value = m_values[row];
                value.Day = (row * 7919u) % 100000u;
                value.Hour = row % 24u;
                value.Minute = (row / 24u) % 60u;
                value.Second = (row / 7u) % 60u;
                value.Fraction = (row * 131u) % 1000000u;
                value.IsNegative = 0 == row % 10u;
            }
            m_block.m_rowCount = INTERVAL_BENCH_ROWS;
            m_block.m_data = m_values.data();
            m_block.m_dataStride = sizeof(TDWDaySecondInterval);
            m_block.m_lengths = m_lengths.data();
            m_block.m_lengthStride = sizeof(std::int32_t);
        }

        std::vector<TDWDaySecondInterval> m_values = std::vector<TDWDaySecondInterval>(INTERVAL_BENCH_ROWS);
        std::vector<std::int32_t> m_lengths = std::vector<std::int32_t>(INTERVAL_BENCH_ROWS, sizeof(TDWDaySecondInterval));
        std::vector<SQLLEN> m_slots = std::vector<SQLLEN>(INTERVAL_BENCH_ROWS);
        BulkSourceBlock m_block;
    };

    /// The bulk converter of the cell over the column, into elements of TElement.
    template <TDWType C, typename TElement>
    void BulkDaySecond(benchmark::State& io_state)
    {
        constexpr std::int32_t element = static_cast<std::int32_t>(sizeof(TElement));
        DaySecondColumn column;
        std::vector<TElement> target(INTERVAL_BENCH_ROWS);
        SqlToCFunctorSettings settings = FunctorTest::IntervalSettings(INTERVAL_LEADING, INTERVAL_FRACTION_DIGITS, false, element);
        settings.m_leadingPrecision = INTERVAL_LEADING;
        settings.m_secondsPrecision = INTERVAL_FRACTION_DIGITS;
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_INTERVAL_DAY_TO_SECOND, C>, 0> converter{settings};
        FunctorTest::CountingBulkListener listener;
        for (auto _ : io_state)
        {
            listener.m_row = 1;
            converter.Convert(column.m_block, target.data(), element, element, column.m_slots.data(), sizeof(SQLLEN), listener);
            benchmark::DoNotOptimize(target.data());
            benchmark::DoNotOptimize(column.m_slots.data());
        }
        io_state.SetItemsProcessed(io_state.iterations() * INTERVAL_BENCH_ROWS);
    }

    /// One text element.
    struct IntervalText
    {
        char m_bytes[INTERVAL_TEXT_ELEMENT];
    };

    char* TwoDigits(char* out_text, std::uint32_t in_value)
    {
        out_text[0] = static_cast<char>('0' + in_value / 10);
        out_text[1] = static_cast<char>('0' + in_value % 10);
        return out_text + 2;
    }

    /// A baseline's loop: NULL rows checked as the converter does, every other row's
    /// element and indicator written by in_write (which returns the indicator).
    template <typename TElement, typename TWrite>
    void BaselineDaySecond(benchmark::State& io_state, TWrite in_write)
    {
        DaySecondColumn column;
        std::vector<TElement> target(INTERVAL_BENCH_ROWS);
        for (auto _ : io_state)
        {
            for (std::uint32_t row = 0; row < INTERVAL_BENCH_ROWS; ++row)
            {
                column.m_slots[row] = (BULK_NULL_LENGTH == column.m_lengths[row])
                                          ? SQLLEN{SQL_NULL_DATA}
                                          : in_write(column.m_values[row], target[row]);
            }
            benchmark::DoNotOptimize(target.data());
            benchmark::DoNotOptimize(column.m_slots.data());
        }
        io_state.SetItemsProcessed(io_state.iterations() * INTERVAL_BENCH_ROWS);
    }

    /// The baseline: the same text ("-d hh:mm:ss.ffffff") with std::to_chars for the day
    /// and the fraction, the indicator from the text's length.
    void BaselineDaySecondToChar(benchmark::State& io_state)
    {
        BaselineDaySecond<IntervalText>(
            io_state,
            [](const TDWDaySecondInterval& in_value, IntervalText& out_text) -> SQLLEN
            {
                char* const start = out_text.m_bytes;
                char* position = start;
                if (in_value.IsNegative)
                {
                    *position++ = '-';
                }
                position = std::to_chars(position, start + INTERVAL_TEXT_ELEMENT, in_value.Day).ptr;
                *position++ = ' ';
                position = TwoDigits(position, in_value.Hour);
                *position++ = ':';
                position = TwoDigits(position, in_value.Minute);
                *position++ = ':';
                position = TwoDigits(position, in_value.Second);
                *position++ = '.';
                // The fraction with its leading zeros: written after a 1 that is then dropped.
                char fraction[8];
                std::to_chars(fraction, fraction + sizeof(fraction), in_value.Fraction + 1000000u);
                std::memcpy(position, fraction + 1, INTERVAL_FRACTION_DIGITS);
                position += INTERVAL_FRACTION_DIGITS;
                *position = '\0';
                return position - start;
            });
    }

    /// The baseline: each structure filled field by field, its indicator set.
    void BaselineDaySecondToStruct(benchmark::State& io_state)
    {
        BaselineDaySecond<SQL_INTERVAL_STRUCT>(
            io_state,
            [](const TDWDaySecondInterval& in_value, SQL_INTERVAL_STRUCT& out_value) -> SQLLEN
            {
                out_value.interval_type = SQL_IS_DAY_TO_SECOND;
                out_value.interval_sign = in_value.IsNegative ? SQL_TRUE : SQL_FALSE;
                out_value.intval.day_second.day = in_value.Day;
                out_value.intval.day_second.hour = in_value.Hour;
                out_value.intval.day_second.minute = in_value.Minute;
                out_value.intval.day_second.second = in_value.Second;
                out_value.intval.day_second.fraction = in_value.Fraction;
                return sizeof(SQL_INTERVAL_STRUCT);
            });
    }
}

BENCHMARK(BulkDaySecond<TDW_C_CHAR, IntervalText>)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineDaySecondToChar)->Unit(benchmark::kMillisecond);
BENCHMARK(BulkDaySecond<TDW_C_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL_STRUCT>)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineDaySecondToStruct)->Unit(benchmark::kMillisecond);
