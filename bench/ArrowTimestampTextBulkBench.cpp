// Timestamp columns sent as text ("YYYY-MM-DD HH:MM:SS.ffffff" in an Arrow string array)
// through the bulk fetch's column buffer and converter, rowset by rowset, against a plain
// Arrow loop in the same run:
//   - driver: each rowset's block taken in place through the array's offsets (every text
//     checked to have the fixed form) and converted into the bound array;
//   - reference: the loop copies each text as it stands (SQL_C_CHAR), widens it
//     (SQL_C_WCHAR) or reads its fields with from_chars (SQL_C_TYPE_TIMESTAMP).
// 1,000,000 rows, a NULL in every 97th, rowsets of 1,000, the column's precision 6.
// Items per second are cells; compare the driver's rate with the reference's.

#include <benchmark/benchmark.h>

#include <arrow/array.h>
#include <arrow/builder.h>
#include <arrow/type.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "BenchCivil.h"
#include "BulkBenchListener.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSettings.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"

namespace
{
    using namespace Kelvo::Support;
    using KelvoBench::TimestampFromFixedText;
    using Kelvo::DriverSupport::DSBulkNullBitmap;
    using Kelvo::DriverSupport::DSFixedLengthBulkColumnBuffer;

    // Must stay a multiple of TEXT_ROWSET: both loops always handle a whole rowset, so a remainder
    // would be read past the end of the array. Here 1,000,000 / 1,000 gives 1,000 full rowsets.
    constexpr std::int64_t TEXT_ROWS = 1000000;
    constexpr std::uint32_t TEXT_ROWSET = 1000;
    constexpr std::int64_t TEXT_NULL_EVERY = 97;
    // Characters per text element, the terminator included. A text has 26 characters, so 27 of 32
    // are used; the reference loop copies without a length check and relies on this room.
    constexpr std::int32_t TEXT_CHAR_ELEMENT = 32;

    /// The Arrow column: texts of six fraction digits, as the servers send them.
    const arrow::StringArray& TextArray()
    {
        // Built on the first call and then shared by all the benchmarks, which call this before
        // their timed loops, so the building is not timed. The pointer is never deleted, so
        // nothing is destroyed at exit.
        static const std::shared_ptr<arrow::Array>* const s_array = [] {
            arrow::StringBuilder builder(arrow::utf8(), arrow::default_memory_pool());
            for (std::int64_t row = 0; row < TEXT_ROWS; ++row)
            {
                char text[40];
                const int r = static_cast<int>(row);
                // Row 100 gives "2010-05-17 04:40:14.000700". Days stop at 28, so the date exists
                // in any month, and zero padding keeps every text at 26 characters, the fixed form
                // that both sides depend on.
                std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%06d", 2000 + r % 30, 1 + r % 12, 1 + r % 28, r % 24, r % 60,
                              (r / 7) % 60, (r * 7) % 1000000);
                // Row 0 is the first NULL. As 97 does not divide the rowset size, the NULLs fall
                // at different places from one rowset to the next.
                const arrow::Status status = (0 == row % TEXT_NULL_EVERY) ? builder.AppendNull() : builder.Append(text);
                if (!status.ok())
                {
                    std::abort();
                }
            }
            return new std::shared_ptr<arrow::Array>(builder.Finish().ValueOrDie());
        }();
        return static_cast<const arrow::StringArray&>(**s_array);
    }

    /// The NULL rows of the array from in_first, as the retriever hands them over.
    DSBulkNullBitmap NullsFrom(const arrow::StringArray& in_array, std::int64_t in_first)
    {
        DSBulkNullBitmap nulls;
        // Arrow's bitmap pointer ignores the array's own offset, so the offset is added to both
        // the size and the first bit below.
        nulls.m_bytes = in_array.null_bitmap_data();
        // Bits rounded up to whole bytes: 1,000,000 rows at offset 0 take 125,000 bytes.
        nulls.m_size = static_cast<std::size_t>((in_array.length() + in_array.offset() + 7) / 8);
        nulls.m_firstBit = static_cast<std::uint64_t>(in_array.offset() + in_first);
        // In Arrow a set bit marks a value that is present, not a NULL.
        nulls.m_isValidity = true;
        return nulls;
    }

    // Bytes of one bound element for C type C: 32 for char, 64 for wchar (two bytes a unit),
    // otherwise the size of the timestamp struct. Both benchmarks size and step through their
    // target with it, so they write the same layout.
    template <TDWType C>
    std::int32_t ElementOf()
    {
        return (TDW_C_CHAR == C) ? TEXT_CHAR_ELEMENT
                                 : ((TDW_C_WCHAR == C) ? 2 * TEXT_CHAR_ELEMENT : static_cast<std::int32_t>(sizeof(SQL_TIMESTAMP_STRUCT)));
    }

    // Times taking the block and converting it; the buffer, converter and target are made once
    // before the loop and reused for each rowset. The metadata is declared before the buffer that
    // receives its raw pointer, so it is destroyed after it.
    template <TDWType C>
    void BM_TextDriver(benchmark::State& io_state)
    {
        const arrow::StringArray& array = TextArray();
        const std::unique_ptr<SqlTypeMetadata> metadata = SqlTypeMetadataFactory(ENC_UTF8, ENC_UTF16_LE).CreateNewSqlTypeMetadata(SQL_TYPE_TIMESTAMP);
        DSFixedLengthBulkColumnBuffer buffer(metadata.get(), TEXT_ROWSET);
        buffer.SetTimestampTextReadable(true);
        SqlToCFunctorSettings settings;
        // Matches the six fraction digits written by TextArray.
        settings.m_sourcePrecision = 6;
        settings.m_targetEncoding = ENC_UTF16_LE;
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_TYPE_TIMESTAMP, C>, 0> converter(settings);
        KelvoBench::BulkBenchListener listener;
        const std::int32_t element = ElementOf<C>();
        std::vector<unsigned char> target(static_cast<std::size_t>(element) * TEXT_ROWSET);
        std::vector<SQLLEN> slots(TEXT_ROWSET);
        // The base stays the same for all rowsets, because Arrow's offsets count from the start of
        // the value data; only the offsets pointer moves.
        const auto* texts = reinterpret_cast<const char*>(array.value_data()->data());
        for (auto _ : io_state)
        {
            for (std::int64_t first = 0; first < TEXT_ROWS; first += TEXT_ROWSET)
            {
                buffer.Reset(TEXT_ROWSET);
                // Row i's text lies between offsets i and i + 1, so a rowset of 1,000 rows spans
                // 1,001 offsets. A refused block ends the benchmark with an error, since the
                // figure would no longer measure the in-place road.
                if (!buffer.ReferTimestampTextRows(texts, array.raw_value_offsets() + first, TEXT_ROWSET, NullsFrom(array, first)))
                {
                    io_state.SkipWithError("the block was not taken in place");
                    return;
                }
                // Row numbers start again at 1 for each rowset.
                listener.m_row = 1;
                converter.Convert(buffer.GetBulkData(), target.data(), element, element, slots.data(), sizeof(SQLLEN), listener);
                benchmark::DoNotOptimize(target.data());
                benchmark::DoNotOptimize(slots.data());
            }
        }
        // NULL rows count as items here and in the reference, which keeps the two rates
        // comparable.
        io_state.SetItemsProcessed(io_state.iterations() * TEXT_ROWS);
    }

    // Does the same work cell by cell, with the C type chosen at compile time so that no branch on
    // it remains in the loop.
    template <TDWType C>
    void BM_TextReference(benchmark::State& io_state)
    {
        const arrow::StringArray& array = TextArray();
        const std::int32_t element = ElementOf<C>();
        std::vector<unsigned char> target(static_cast<std::size_t>(element) * TEXT_ROWSET);
        std::vector<SQLLEN> slots(TEXT_ROWSET);
        for (auto _ : io_state)
        {
            for (std::int64_t first = 0; first < TEXT_ROWS; first += TEXT_ROWSET)
            {
                for (std::uint32_t i = 0; i < TEXT_ROWSET; ++i)
                {
                    const std::int64_t row = first + i;
                    if (array.IsNull(row))
                    {
                        // Only the indicator is written; the element keeps whatever an earlier
                        // rowset left there.
                        slots[i] = SQL_NULL_DATA;
                        continue;
                    }
                    const std::string_view text = array.GetView(row);
                    unsigned char* out = target.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(element);
                    if constexpr (TDW_C_CHAR == C)
                    {
                        std::memcpy(out, text.data(), text.size());
                        out[text.size()] = 0;
                        // The length leaves out the terminator: 26 here, and 52 bytes in the wide
                        // branch.
                        slots[i] = static_cast<SQLLEN>(text.size());
                    }
                    else if constexpr (TDW_C_WCHAR == C)
                    {
                        for (std::size_t k = 0; k < text.size(); ++k)
                        {
                            // Going through unsigned char prevents sign extension. One unit per
                            // byte is right only because the texts are ASCII.
                            const auto unit = static_cast<std::uint16_t>(static_cast<unsigned char>(text[k]));
                            std::memcpy(out + 2 * k, &unit, 2);
                        }
                        std::memset(out + 2 * text.size(), 0, 2);
                        slots[i] = static_cast<SQLLEN>(2 * text.size());
                    }
                    else
                    {
                        // The fraction is scaled to nanoseconds: ".000700" is read as 700 and
                        // becomes 700,000.
                        const SQL_TIMESTAMP_STRUCT value = TimestampFromFixedText(text);
                        std::memcpy(out, &value, sizeof(value));
                        slots[i] = sizeof(value);
                    }
                }
                benchmark::DoNotOptimize(target.data());
                benchmark::DoNotOptimize(slots.data());
            }
        }
        io_state.SetItemsProcessed(io_state.iterations() * TEXT_ROWS);
    }

    // The constructor of this namespace-scope object registers the benchmarks during static
    // initialization, before main runs them. Each driver entry is followed by its reference, so
    // the pairs to compare stand next to each other in the output.
    const struct TextRegistration
    {
        TextRegistration()
        {
            const auto add = [](const char* in_name, auto* in_function) {
                benchmark::RegisterBenchmark(in_name, in_function)->Unit(benchmark::kMillisecond);
            };
            add("BM_TimestampText/char/driver", &BM_TextDriver<TDW_C_CHAR>);
            add("BM_TimestampText/char/reference", &BM_TextReference<TDW_C_CHAR>);
            add("BM_TimestampText/wchar/driver", &BM_TextDriver<TDW_C_WCHAR>);
            add("BM_TimestampText/wchar/reference", &BM_TextReference<TDW_C_WCHAR>);
            add("BM_TimestampText/timestamp/driver", &BM_TextDriver<TDW_C_TYPE_TIMESTAMP>);
            add("BM_TimestampText/timestamp/reference", &BM_TextReference<TDW_C_TYPE_TIMESTAMP>);
        }
    } s_textRegistration;
}
