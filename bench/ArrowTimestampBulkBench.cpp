// Arrow timestamp columns (64-bit counts of microseconds) through the bulk fetch's column
// buffer and converter, rowset by rowset, three ways in the same run:
//   - in place: the block refers to the counts where the Arrow array holds them and the
//     converter makes each timestamp as it writes it (the fetch road);
//   - values: each count is first made into the buffer's timestamp value, then converted
//     (the road the fetch took before, and still takes for a block it cannot refer to);
//   - reference: a plain Arrow loop turning each count into the bound structure or text.
// 1,000,000 rows, a NULL in every 97th, rowsets of 1,000; bound as SQL_C_TYPE_TIMESTAMP
// (precision 9, and 6 where fractions are cut to the column's digits) and as SQL_C_CHAR.
// Items per second are cells; compare a way's rate with the reference's in the same run.

#include <benchmark/benchmark.h>

#include <arrow/array.h>
#include <arrow/builder.h>
#include <arrow/type.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "BenchCivil.h"
#include "BulkBenchListener.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSettings.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TimestampTimeCount.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"

namespace
{
    using namespace Kelvo::Support;
    using Kelvo::DriverSupport::DSFixedLengthBulkColumnBuffer;
    using KelvoBench::CivilFromDays;

    // The row count must stay a whole multiple of STAMP_ROWSET, because both loops below take full
    // rowsets and never a shorter last one. With 1,000,500 rows the last rowset would read 500
    // rows past the end of the array.
    constexpr std::int64_t STAMP_ROWS = 1000000;
    constexpr std::uint32_t STAMP_ROWSET = 1000;
    // 97 does not divide the rowset size, so the NULLs fall at other positions from one rowset to
    // the next: 0, 97, ... 970 in the first, then 67, 164, ... in the second. Row 0 is a NULL.
    constexpr std::int64_t STAMP_NULL_EVERY = 97;
    // Bytes for one text cell. A timestamp with six fraction digits takes 26 characters and with
    // nine 29, so either fits along with its terminator.
    constexpr std::int32_t STAMP_CHAR_ELEMENT = 32;

    // What the cells are bound as. The choice sets the element size and the converter's source
    // precision; the C type is a separate template argument of the driver benchmark and has to be
    // paired with it by hand.
    enum class StampTarget
    {
        Timestamp,
        // Same structure and element size as Timestamp; only the precision in StampRoad::Settings
        // differs.
        TimestampCut,
        Char
    };

    // Bytes from one cell to the next in the bound array. The driver's road and the reference both
    // size their targets with it, so they write to equal strides.
    std::int32_t ElementOf(StampTarget in_target)
    {
        return (StampTarget::Char == in_target) ? STAMP_CHAR_ELEMENT : static_cast<std::int32_t>(sizeof(SQL_TIMESTAMP_STRUCT));
    }

    /// The Arrow column: microseconds from 1990 on, about 17 minutes and some microseconds apart.
    const arrow::TimestampArray& StampArray()
    {
        // Built on the first call and never freed, so pointers into its values stay good for the
        // whole run. Both benchmarks ask for the array ahead of their timed loop, which keeps the
        // building out of the measurement.
        static const std::shared_ptr<arrow::Array>* const s_array = [] {
            arrow::TimestampBuilder builder(arrow::timestamp(arrow::TimeUnit::MICRO, "UTC"), arrow::default_memory_pool());
            for (std::int64_t row = 0; row < STAMP_ROWS; ++row)
            {
                // Row 1 holds 631153000003123, which is 1990-01-01 00:16:40.003123, and the last
                // row falls in September 2021, so no count is negative. The odd step leaves a
                // non-zero microsecond part in every row that is not NULL.
                const arrow::Status status =
                    (0 == row % STAMP_NULL_EVERY) ? builder.AppendNull() : builder.Append(631152000000000LL + row * 1000003123LL);
                if (!status.ok())
                {
                    std::abort();
                }
            }
            return new std::shared_ptr<arrow::Array>(builder.Finish().ValueOrDie());
        }();
        return static_cast<const arrow::TimestampArray&>(**s_array);
    }

    // What one driver run keeps across its rowsets: the column block, the converter and the bound
    // arrays. The caller fills m_buffer with a full rowset and then calls Convert, which reads the
    // block and writes m_target and m_slots. C must suit the target given to the constructor,
    // TDW_C_CHAR for Char and TDW_C_TYPE_TIMESTAMP for the other two, since the element size
    // follows the target and the converter follows C.
    template <TDWType C>
    struct StampRoad
    {
        explicit StampRoad(StampTarget in_target) :
            m_metadata(SqlTypeMetadataFactory(ENC_UTF8, ENC_UTF16_LE).CreateNewSqlTypeMetadata(SQL_TYPE_TIMESTAMP)),
            m_buffer(m_metadata.get(), STAMP_ROWSET),
            m_converter(Settings(in_target)),
            m_element(ElementOf(in_target)),
            m_target(static_cast<std::size_t>(m_element) * STAMP_ROWSET),
            m_slots(STAMP_ROWSET)
        {
            // Set for both ways of filling the block, as the constructor is not told which one the
            // run takes.
            m_buffer.SetTimestampCountReadable(true);
        }

        // Static because it is called while the members are still being initialized.
        static SqlToCFunctorSettings Settings(StampTarget in_target)
        {
            SqlToCFunctorSettings settings;
            // Char converts with precision 9 as well. The counts are microseconds, so a cut to six
            // digits loses nothing: 3123 microseconds are 003123000 as nine digits and 003123 as
            // six.
            settings.m_sourcePrecision = (StampTarget::TimestampCut == in_target) ? 6 : 9;
            return settings;
        }

        void Convert()
        {
            // The listener lives as long as the road, so its row is put back to the first one
            // before each rowset is converted.
            m_listener.m_row = 1;
            m_converter.Convert(m_buffer.GetBulkData(), m_target.data(), m_element, m_element, m_slots.data(), sizeof(SQLLEN), m_listener);
            benchmark::DoNotOptimize(m_target.data());
            benchmark::DoNotOptimize(m_slots.data());
        }

        // Declared ahead of m_buffer, whose constructor takes the pointer to this metadata.
        // Members are initialized in the order of declaration, so moving it below would hand over
        // a pointer that is not yet set.
        std::unique_ptr<SqlTypeMetadata> m_metadata;
        DSFixedLengthBulkColumnBuffer m_buffer;
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_TYPE_TIMESTAMP, C>, 0> m_converter;
        KelvoBench::BulkBenchListener m_listener;
        // Has to stay above m_target, whose size is computed from it.
        std::int32_t m_element;
        std::vector<unsigned char> m_target;
        // One entry per row for the length or NULL indicator, packed, hence the stride of
        // sizeof(SQLLEN) in Convert.
        std::vector<SQLLEN> m_slots;
    };

    /// The driver's road: each rowset's block taken in place (in_isInPlace) or written as
    /// values row by row, as the retriever writes a block it cannot refer to; then converted.
    template <TDWType C>
    void BM_StampDriver(benchmark::State& io_state, StampTarget in_target, bool in_isInPlace)
    {
        const arrow::TimestampArray& array = StampArray();
        StampRoad<C> road(in_target);
        for (auto _ : io_state)
        {
            for (std::int64_t first = 0; first < STAMP_ROWS; first += STAMP_ROWSET)
            {
                road.m_buffer.Reset(STAMP_ROWSET);
                // The index counts from the start of the rowset, while the array is asked by
                // absolute row. The lambda is made anew in each pass and sees that pass's first.
                const auto isNull = [&](std::uint32_t in_index) { return array.IsNull(first + in_index); };
                if (in_isInPlace)
                {
                    // Nothing is copied ahead of the conversion here: the block gets the address
                    // of the rowset's first count, and 1000000 is the number of counts in a
                    // second.
                    if (!road.m_buffer.ReferTimestampCountRows(array.raw_values() + first, 1000000, STAMP_ROWSET, isNull))
                    {
                        // The run ends here rather than falling back to values, which would report
                        // the other way's speed under the in-place name.
                        io_state.SkipWithError("the block was not taken in place");
                        return;
                    }
                }
                else
                {
                    for (std::uint32_t i = 0; i < STAMP_ROWSET; ++i)
                    {
                        // Told for every row, NULL or not, so that the check below reads this
                        // row's state.
                        road.m_buffer.SetNull(isNull(i));
                        if (!road.m_buffer.IsNull())
                        {
                            // The placement new starts a timestamp object in the block's own
                            // bytes, and the count is then split into its fields there, without a
                            // temporary to copy.
                            TimestampFromTimeCount(array.Value(first + i), 1000000, *new (road.m_buffer.GetBuffer()) TDWTimestamp());
                        }
                        // Also needed after a NULL, or the following values would land one row too
                        // early.
                        road.m_buffer.NextRow();
                    }
                }
                road.Convert();
            }
        }
        // NULL cells count as items too, here and in the reference, so the two rates compare
        // directly.
        io_state.SetItemsProcessed(io_state.iterations() * STAMP_ROWS);
    }

    /// in_count digits of in_value at in_out; the end.
    inline char* StampDigits(char* in_out, unsigned in_value, int in_count)
    {
        // Fills from the last digit back, which pads with zeros on the left: 3123 in six places
        // gives 003123. Digits beyond in_count are dropped from the front.
        for (int i = in_count - 1; i >= 0; --i)
        {
            in_out[i] = static_cast<char>('0' + in_value % 10);
            in_value /= 10;
        }
        return in_out + in_count;
    }

    // The yardstick: plain arithmetic per cell with none of the driver's buffer, converter or
    // listener. Only Char is told apart, so Timestamp and TimestampCut would do the same work.
    void BM_StampReference(benchmark::State& io_state, StampTarget in_target)
    {
        const arrow::TimestampArray& array = StampArray();
        const std::int32_t element = ElementOf(in_target);
        std::vector<unsigned char> target(static_cast<std::size_t>(element) * STAMP_ROWSET);
        std::vector<SQLLEN> slots(STAMP_ROWSET);
        for (auto _ : io_state)
        {
            for (std::int64_t first = 0; first < STAMP_ROWS; first += STAMP_ROWSET)
            {
                for (std::uint32_t i = 0; i < STAMP_ROWSET; ++i)
                {
                    const std::int64_t row = first + i;
                    if (array.IsNull(row))
                    {
                        // Only the indicator is written for a NULL; the cell's bytes keep what an
                        // earlier rowset left there.
                        slots[i] = SQL_NULL_DATA;
                        continue;
                    }
                    const std::int64_t count = array.Value(row);
                    std::int64_t seconds = count / 1000000;
                    std::int64_t micro = count % 1000000;
                    // Division truncates toward zero, so a count before 1970 needs a borrow: -1
                    // gives 0 seconds and -1 microsecond, which becomes -1 second and 999999
                    // microseconds.
                    if (micro < 0)
                    {
                        --seconds;
                        micro += 1000000;
                    }
                    std::int64_t days = seconds / 86400;
                    std::int64_t second = seconds % 86400;
                    // The same borrow for days: second -1 becomes day -1, second 86399, that is
                    // 23:59:59 on 1969-12-31.
                    if (second < 0)
                    {
                        --days;
                        second += 86400;
                    }
                    int year = 0;
                    unsigned month = 0;
                    unsigned day = 0;
                    CivilFromDays(days, year, month, day);
                    // The structure's fraction is in nanoseconds, hence micro * 1000: 3123 becomes
                    // 3123000.
                    SQL_TIMESTAMP_STRUCT value{static_cast<SQLSMALLINT>(year),
                                               static_cast<SQLUSMALLINT>(month),
                                               static_cast<SQLUSMALLINT>(day),
                                               static_cast<SQLUSMALLINT>(second / 3600),
                                               static_cast<SQLUSMALLINT>(second % 3600 / 60),
                                               static_cast<SQLUSMALLINT>(second % 60),
                                               static_cast<SQLUINTEGER>(micro * 1000)};
                    unsigned char* element0 = target.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(element);
                    if (StampTarget::Char != in_target)
                    {
                        std::memcpy(element0, &value, sizeof(value));
                        slots[i] = sizeof(value);
                        continue;
                    }
                    // "YYYY-MM-DD HH:MM:SS.ffffff" (the fraction's nine digits cut to six).
                    char* out = reinterpret_cast<char*>(element0);
                    char* p = StampDigits(out, static_cast<unsigned>(year), 4);
                    *p++ = '-';
                    p = StampDigits(p, month, 2);
                    *p++ = '-';
                    p = StampDigits(p, day, 2);
                    *p++ = ' ';
                    p = StampDigits(p, value.hour, 2);
                    *p++ = ':';
                    p = StampDigits(p, value.minute, 2);
                    *p++ = ':';
                    p = StampDigits(p, value.second, 2);
                    // A whole second is written without a point or fraction. In this column each
                    // value has a fraction, so the texts are all 26 characters long.
                    if (0 != micro)
                    {
                        *p++ = '.';
                        p = StampDigits(p, static_cast<unsigned>(micro), 6);
                    }
                    *p = 0;
                    // p stands on the terminator, so the length leaves it out, as an ODBC
                    // indicator for character data does.
                    slots[i] = p - out;
                }
                benchmark::DoNotOptimize(target.data());
                benchmark::DoNotOptimize(slots.data());
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * STAMP_ROWS);
    }

    // The constructor of the static object below registers the runs during static initialization,
    // before main starts the benchmarks.
    const struct StampRegistration
    {
        StampRegistration()
        {
            // The trailing arguments are stored with the benchmark and passed to the function
            // after its state, which lets one function serve several named runs.
            const auto add = [](const char* in_name, auto* in_function, auto... in_args) {
                benchmark::RegisterBenchmark(in_name, in_function, in_args...)->Unit(benchmark::kMillisecond);
            };
            add("BM_ArrowTimestamp/timestamp/in_place", &BM_StampDriver<TDW_C_TYPE_TIMESTAMP>, StampTarget::Timestamp, true);
            add("BM_ArrowTimestamp/timestamp/values", &BM_StampDriver<TDW_C_TYPE_TIMESTAMP>, StampTarget::Timestamp, false);
            add("BM_ArrowTimestamp/timestamp/reference", &BM_StampReference, StampTarget::Timestamp);
            // This pair has no reference run of its own; timestamp/reference fills the same
            // structure with the same values.
            add("BM_ArrowTimestamp/timestamp_cut6/in_place", &BM_StampDriver<TDW_C_TYPE_TIMESTAMP>, StampTarget::TimestampCut, true);
            add("BM_ArrowTimestamp/timestamp_cut6/values", &BM_StampDriver<TDW_C_TYPE_TIMESTAMP>, StampTarget::TimestampCut, false);
            // The template argument changes together with the target here, to keep converter and
            // element size in step.
            add("BM_ArrowTimestamp/char/in_place", &BM_StampDriver<TDW_C_CHAR>, StampTarget::Char, true);
            add("BM_ArrowTimestamp/char/values", &BM_StampDriver<TDW_C_CHAR>, StampTarget::Char, false);
            add("BM_ArrowTimestamp/char/reference", &BM_StampReference, StampTarget::Char);
        }
    } s_stampRegistration;
}
