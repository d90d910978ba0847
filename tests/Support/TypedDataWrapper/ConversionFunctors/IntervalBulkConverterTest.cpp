/*
 * Converts SQL interval values to C targets in whole blocks and checks what each row leaves
 * behind: its element bytes, its SQLLEN slot and the results posted for it. Most tests build rows
 * with IntervalValue and pass them through ConvertWith to ConvertBlock, which lays them out in
 * poisoned memory, runs the converter once and splits the outcome into BulkRow entries. Expected
 * values come from literals, from a fixture table or from the single-value functor run on the same
 * rows. The allocation test drives converters directly and relies on the global operator new
 * replaced here, which counts only while a thread-local flag is raised.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"

// Counts the allocations of the thread that asks for it, so that a test can show that a
// whole block converts without one.
namespace
{
    // Raised only around the call being measured, since the assertion macros and containers of a
    // test allocate too. Being thread-local, it leaves allocations of other threads out of the
    // count.
    thread_local bool g_intervalBulkCounting = false;
    // Raising the flag does not reset this count, so a test sets it to zero first.
    thread_local std::size_t g_intervalBulkAllocations = 0;
}

namespace
{
    // Serves the throwing and the nothrow forms alike: it reports failure as null and leaves it to
    // the caller to throw or to pass the null on. The count goes up before malloc runs, so a
    // failed request is counted too.
    void* IntervalBulkAllocate(std::size_t in_size) noexcept
    {
        if (g_intervalBulkCounting)
        {
            ++g_intervalBulkAllocations;
        }
        // malloc(0) may return null, which the throwing form would take for exhausted memory, so a
        // request for zero bytes asks for one.
        return std::malloc((0 == in_size) ? 1 : in_size);
    }
}

// Every unaligned form is replaced, so that each allocation meets its own release.
[[gnu::noinline]] void* operator new(std::size_t in_size)
{
    if (void* memory = IntervalBulkAllocate(in_size))
    {
        return memory;
    }
    // The throwing form may not return null, so a null from the helper becomes an exception here.
    throw std::bad_alloc();
}

[[gnu::noinline]] void* operator new[](std::size_t in_size)
{
    // Forwards to the scalar form, which does the counting, so an array allocation is counted
    // once.
    return ::operator new(in_size);
}

[[gnu::noinline]] void* operator new(std::size_t in_size, const std::nothrow_t&) noexcept
{
    return IntervalBulkAllocate(in_size);
}

[[gnu::noinline]] void* operator new[](std::size_t in_size, const std::nothrow_t&) noexcept
{
    return IntervalBulkAllocate(in_size);
}

[[gnu::noinline]] void operator delete(void* in_memory) noexcept
{
    // Every replaced operator new takes its memory from malloc, so every replaced delete must hand
    // it back with free.
    std::free(in_memory);
}

[[gnu::noinline]] void operator delete[](void* in_memory) noexcept
{
    std::free(in_memory);
}

[[gnu::noinline]] void operator delete(void* in_memory, std::size_t) noexcept
{
    // free needs no size, so the sized forms ignore theirs.
    std::free(in_memory);
}

[[gnu::noinline]] void operator delete[](void* in_memory, std::size_t) noexcept
{
    std::free(in_memory);
}

// The language calls this form when a constructor throws inside a nothrow new expression.
[[gnu::noinline]] void operator delete(void* in_memory, const std::nothrow_t&) noexcept
{
    std::free(in_memory);
}

[[gnu::noinline]] void operator delete[](void* in_memory, const std::nothrow_t&) noexcept
{
    std::free(in_memory);
}

namespace Kelvo::Support
{
    using namespace FunctorTest;

    namespace
    {
        /// The 32-bit words of an SQL interval value in its class's order (fields, then the
        /// fraction), its sign byte and the filler, as a column holds it.
        template <TDWType S>
        std::vector<unsigned char> IntervalValue(const std::vector<std::uint32_t>& in_words, bool in_isNegative)
        {
            // The binary cell is named only to obtain the size of a value of S. The filler is
            // nonzero, so a conversion that took filler bytes for a field or the sign would show
            // up in the result.
            std::vector<unsigned char> bytes(SqlToCBulk::SOURCE_VALUE_SIZE<SqlToCFunctor<S, TDW_C_BINARY>>, 0x5C);
            // The words and the one sign byte after them must fit in the value: five words, as for
            // day to second, need 21 bytes.
            EXPECT_LE(in_words.size() * 4 + 1, bytes.size());
            std::memcpy(bytes.data(), in_words.data(), in_words.size() * 4);
            bytes[in_words.size() * 4] = in_isNegative ? 1 : 0;
            return bytes;
        }

        /// What one row of a block left: its element, its SQLLEN slot and what it posted.
        struct BulkRow
        {
            std::vector<unsigned char> m_element;
            // A length in bytes, also for wide text, or SQL_NULL_DATA for a NULL row.
            SQLLEN m_slot;
            // Several results are joined by commas as in RecordingListener; empty when the row
            // posted nothing.
            std::string m_results;

            std::string Text() const
            {
                // c_str() ends the text at the first zero byte, so poison behind the terminator is
                // not compared. If the element holds no zero byte, the whole element is returned.
                return std::string(m_element.begin(), m_element.end()).c_str();
            }
        };

        /// The rows (std::nullopt: NULL) converted in one block, strided or as cells; each
        /// row's element and slot at odd strides in 0xAA-poisoned memory, the slots after
        /// the element when in_rowWise (bound row-wise), in a separate array otherwise.
        std::vector<BulkRow> ConvertBlock(
            ISqlToCBulkConverter& io_converter,
            const std::vector<std::optional<std::vector<unsigned char>>>& in_rows,
            std::int32_t in_elementLength,
            bool in_cells = false,
            bool in_rowWise = false)
        {
            // The first row that is not NULL sets the value size for the whole block, so all rows
            // must hold values of one size. The 32 applies only when every row is NULL.
            std::size_t valueSize = 32;
            for (const std::optional<std::vector<unsigned char>>& row : in_rows)
            {
                if (row)
                {
                    valueSize = row->size();
                    break;
                }
            }
            // The data starts one byte into the buffer, and an even value size gives an odd
            // stride, so the alignment of the values changes from row to row.
            const std::int32_t valueStride = static_cast<std::int32_t>(valueSize) + 3;
            std::vector<unsigned char> values(1 + in_rows.size() * valueStride, 0);
            std::vector<std::int32_t> lengths;
            std::vector<BulkSourceCell> cells;
            for (std::size_t row = 0; row < in_rows.size(); ++row)
            {
                unsigned char* value = values.data() + 1 + row * valueStride;
                if (in_rows[row])
                {
                    std::memcpy(value, in_rows[row]->data(), in_rows[row]->size());
                }
                // NULL is signalled by the length alone: the row still gets a valid address, with
                // zero bytes behind it.
                const std::int32_t length = in_rows[row] ? static_cast<std::int32_t>(valueSize) : BULK_NULL_LENGTH;
                lengths.push_back(length);
                // The cell keeps a pointer into values, which therefore must not be resized after
                // this point.
                cells.push_back(BulkSourceCell{value, length});
            }
            BulkSourceBlock block;
            // Both descriptions of the same rows are filled in below, strided and as cells; the
            // layout names the one that applies.
            block.m_layout = in_cells ? BULK_LAYOUT_CELLS : BULK_LAYOUT_STRIDED;
            block.m_rowCount = static_cast<std::uint32_t>(in_rows.size());
            block.m_data = values.data() + 1;
            block.m_dataStride = valueStride;
            block.m_lengths = lengths.data();
            block.m_lengthStride = sizeof(std::int32_t);
            block.m_cells = cells.data();

            // With a 28-byte element and an 8-byte SQLLEN, row-wise binding puts each slot at
            // offset 28 of a 37-byte row. Column-wise, the elements lie 29 bytes apart and the
            // slots 11 bytes apart in their own array.
            const std::int32_t targetStride = in_rowWise ? in_elementLength + static_cast<std::int32_t>(sizeof(SQLLEN)) + 1 : in_elementLength + 1;
            const std::int32_t slotStride = in_rowWise ? targetStride : static_cast<std::int32_t>(sizeof(SQLLEN)) + 3;
            // Poison makes an untouched element recognisable, which the tests of NULL and
            // overflowing rows depend on.
            std::vector<unsigned char> target(1 + in_rows.size() * targetStride + sizeof(SQLLEN), POISON);
            std::vector<unsigned char> slots(1 + in_rows.size() * slotStride + sizeof(SQLLEN), POISON);
            unsigned char* const elements = target.data() + 1;
            unsigned char* const slotBase = in_rowWise ? elements + in_elementLength : slots.data() + 1;

            BulkRowListener listener;
            // The converter must report every row as converted, including NULL rows and rows that
            // posted a result.
            EXPECT_EQ(in_rows.size(), io_converter.Convert(
                block, elements, in_elementLength, targetStride, reinterpret_cast<SQLLEN*>(slotBase), slotStride, listener));
            std::vector<BulkRow> out(in_rows.size());
            for (std::size_t row = 0; row < in_rows.size(); ++row)
            {
                const unsigned char* element = elements + row * targetStride;
                out[row].m_element.assign(element, element + in_elementLength);
                // Copied bytewise because the slot may lie at any address, aligned or not.
                std::memcpy(&out[row].m_slot, slotBase + row * slotStride, sizeof(SQLLEN));
            }
            for (const std::string& posted : listener.m_posted)
            {
                const std::size_t colon = posted.find(':');
                // An entry such as "8:01004" carries a row number counted from 1, so it belongs to
                // out[7]. The results of one row are joined with commas, which gives the same text
                // that a RecordingListener collects from a single-value call.
                std::string& results = out[std::stoul(posted.substr(0, colon)) - 1].m_results;
                results += (results.empty() ? "" : ",") + posted.substr(colon + 1);
            }
            // The converter must move the row number past every row, NULL rows included: a block
            // of 4 rows that starts at 1 ends at 5.
            EXPECT_EQ(in_rows.size() + 1, listener.m_row);
            return out;
        }

        /// Both sides of the cell at the same leading and seconds precisions.
        SqlToCFunctorSettings BulkIntervalSettings(std::int32_t in_bufferLength, std::int32_t in_leading, std::int16_t in_precision, bool in_pad = false)
        {
            // This sets the source side and the next two lines the target side. Tests that need
            // the sides to differ overwrite single members afterwards.
            SqlToCFunctorSettings settings = IntervalSettings(in_leading, in_precision, in_pad, in_bufferLength);
            settings.m_leadingPrecision = in_leading;
            settings.m_secondsPrecision = in_precision;
            return settings;
        }

        /// The text a wide element holds (UTF-16LE, ASCII only), up to its zero unit.
        std::string Narrowed(const std::vector<unsigned char>& in_element)
        {
            std::string text;
            // Walks whole two-byte units, so an odd last byte is ignored. An element without a
            // zero unit is returned in full.
            for (std::size_t i = 0; i + 1 < in_element.size(); i += 2)
            {
                if ((0 == in_element[i]) && (0 == in_element[i + 1]))
                {
                    break;
                }
                // Only the low byte is kept, which is lossless for the ASCII characters of
                // interval texts.
                text += static_cast<char>(in_element[i]);
            }
            return text;
        }

        // Builds a converter for the cell of S and C and runs the rows through it as one block.
        // The element length is passed apart from the settings' buffer length; the callers here
        // give both the same value.
        template <TDWType S, TDWType C>
        std::vector<BulkRow> ConvertWith(
            const SqlToCFunctorSettings& in_settings,
            const std::vector<std::optional<std::vector<unsigned char>>>& in_rows,
            std::int32_t in_elementLength,
            bool in_cells = false,
            bool in_rowWise = false)
        {
            SqlToCBulkConverter<SqlToCFunctor<S, C>, 0> converter(in_settings);
            return ConvertBlock(converter, in_rows, in_elementLength, in_cells, in_rowWise);
        }

        /// The single-field texts at leading precision 2, one block per source and target.
        template <TDWType S>
        void CheckSingleFieldTexts()
        {
            struct Case
            {
                std::uint32_t m_count;
                bool m_isNegative;
                const char* m_plain;
                const char* m_padded;
            };
            // Padding fills up to two digits and never shortens: 5 becomes "05", while 123 stays
            // whole although it exceeds the leading precision of 2. A negative zero loses its sign
            // and reads "0" or "00".
            const Case cases[] = {{5, false, "5", "05"},           {123, false, "123", "123"}, {1234, false, "1234", "1234"},
                                  {123, true, "-123", "-123"},     {100, true, "-100", "-100"}, {0, true, "0", "00"},
                                  {5, true, "-5", "-05"},          {999999999, false, "999999999", "999999999"}};
            std::vector<std::optional<std::vector<unsigned char>>> rows;
            for (const Case& c : cases)
            {
                rows.push_back(IntervalValue<S>({c.m_count}, c.m_isNegative));
            }
            for (const bool pad : {false, true})
            {
                SCOPED_TRACE(std::string("source ") + std::to_string(S) + (pad ? " padded" : " plain"));
                const std::vector<BulkRow> narrow = ConvertWith<S, TDW_C_CHAR>(BulkIntervalSettings(16, 2, 0, pad), rows, 16);
                // 32 bytes hold the same 16 characters as the narrow target, so both share one
                // list of expected texts.
                const std::vector<BulkRow> wide = ConvertWith<S, TDW_C_WCHAR>(BulkIntervalSettings(32, 2, 0, pad), rows, 32);
                for (std::size_t i = 0; i < rows.size(); ++i)
                {
                    const std::string expected = pad ? cases[i].m_padded : cases[i].m_plain;
                    EXPECT_EQ(expected, narrow[i].Text());
                    EXPECT_EQ(static_cast<SQLLEN>(expected.size()), narrow[i].m_slot);
                    EXPECT_EQ("", narrow[i].m_results);
                    EXPECT_EQ(expected, Narrowed(wide[i].m_element));
                    // The slot counts bytes, not characters: "-100" gives 4 in the narrow slot and
                    // 8 in the wide one.
                    EXPECT_EQ(static_cast<SQLLEN>(2 * expected.size()), wide[i].m_slot);
                    EXPECT_EQ("", wide[i].m_results);
                }
            }
        }
    }

    TEST(IntervalBulkConverterTest, SingleFieldTextsAreWholeAtLeadingPrecisionTwo)
    {
        CheckSingleFieldTexts<TDW_SQL_INTERVAL_DAY>();
        CheckSingleFieldTexts<TDW_SQL_INTERVAL_HOUR>();
        CheckSingleFieldTexts<TDW_SQL_INTERVAL_MINUTE>();
    }

    namespace
    {
        /// Every capacity from 1 to the text's length + 1, narrow and wide: the whole text, a
        /// text cut inside its fraction (01S07), or nothing written (22003 kind 2).
        template <TDWType S>
        void CheckCutRule(const std::vector<std::uint32_t>& in_words, bool in_isNegative, std::int32_t in_leading, std::int16_t in_precision, const std::string& in_text)
        {
            const std::vector<std::optional<std::vector<unsigned char>>> rows = {IntervalValue<S>(in_words, in_isNegative)};
            const std::size_t point = in_text.find('.');
            const std::int32_t length = static_cast<std::int32_t>(in_text.size());
            // The room counts characters including the terminator. For "1:00:00", of length 7,
            // rooms 1 to 7 are too small and room 8 takes the whole text.
            for (std::int32_t room = 1; room <= length + 1; ++room)
            {
                SCOPED_TRACE(in_text + " in " + std::to_string(room) + " characters");
                std::string expected = in_text;
                std::string results;
                if (room < length + 1)
                {
                    // One character goes to the terminator, and the rest must reach at least
                    // through the decimal point. "-1:00.5" has its point at index 5: room 7 keeps
                    // "-1:00.", with no digit after the point, and counts as cut, while room 6
                    // would lose the point and is refused. A text without a point can't be cut at
                    // all.
                    const bool keepsPoint = (std::string::npos != point) && (room - 1 >= static_cast<std::int32_t>(point) + 1);
                    expected = keepsPoint ? in_text.substr(0, static_cast<std::size_t>(room - 1)) : "";
                    // Dropping digits raises a negative value (kind 0) and lowers a positive one
                    // (kind 1). The sign is taken from the text, so a negative zero, printed
                    // without a minus, is expected as kind 1. Cutting zeros off the fraction is
                    // reported as well.
                    results = keepsPoint ? (('-' == in_text[0]) ? "01S07/0" : "01S07/1") : "22003/2";
                }
                const BulkRow narrow = ConvertWith<S, TDW_C_CHAR>(BulkIntervalSettings(room, in_leading, in_precision), rows, room)[0];
                EXPECT_EQ(results, narrow.m_results);
                if ("22003/2" == results)
                {
                    // A refused text must leave every byte of the element as it was, without even
                    // a terminator.
                    EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(room), POISON), narrow.m_element);
                }
                else
                {
                    EXPECT_EQ(expected, narrow.Text());
                    // The slot gives the length of the full text even when it was cut, so a caller
                    // can tell how much room was needed.
                    EXPECT_EQ(length, narrow.m_slot);
                }
                // Twice the bytes give the same room in characters, so the expectations of the
                // narrow target hold unchanged.
                const BulkRow wide = ConvertWith<S, TDW_C_WCHAR>(BulkIntervalSettings(2 * room, in_leading, in_precision), rows, 2 * room)[0];
                EXPECT_EQ(results, wide.m_results);
                if ("22003/2" == results)
                {
                    EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(2 * room), POISON), wide.m_element);
                }
                else
                {
                    EXPECT_EQ(expected, Narrowed(wide.m_element));
                    EXPECT_EQ(2 * length, wide.m_slot);
                }
            }
        }
    }

    TEST(IntervalBulkConverterTest, SecondsTextsAreCutOnlyInsideTheFraction)
    {
        // At seconds precision 0 there is no point, so each room below the full length must be
        // refused.
        CheckCutRule<TDW_SQL_INTERVAL_DAY_TO_SECOND>({3, 0, 0, 0, 0}, false, 2, 0, "3 00:00:00");
        CheckCutRule<TDW_SQL_INTERVAL_DAY_TO_SECOND>({3, 4, 5, 6, 70}, true, 2, 3, "-3 04:05:06.070");
        CheckCutRule<TDW_SQL_INTERVAL_DAY_TO_SECOND>({999999999, 23, 59, 59, 999999999}, true, 9, 9, "-999999999 23:59:59.999999999");
        CheckCutRule<TDW_SQL_INTERVAL_HOUR_TO_SECOND>({1234, 5, 6, 7}, false, 2, 2, "1234:05:06.07");
        CheckCutRule<TDW_SQL_INTERVAL_HOUR_TO_SECOND>({1, 0, 0, 0}, false, 2, 0, "1:00:00");
        CheckCutRule<TDW_SQL_INTERVAL_MINUTE_TO_SECOND>({1, 0, 5}, true, 2, 1, "-1:00.5");
        // The value is negative but all its fields are zero, so the text carries no minus sign.
        CheckCutRule<TDW_SQL_INTERVAL_MINUTE_TO_SECOND>({0, 0, 0}, true, 2, 6, "0:00.000000");
    }

    TEST(IntervalBulkConverterTest, FractionsAreRescaledBetweenPrecisions)
    {
        struct Case
        {
            std::int16_t m_source;
            std::int16_t m_target;
            std::uint32_t m_fraction;
            bool m_isNegative;
            std::uint32_t m_expected;
            const char* m_results;
        };
        // Scaling up multiplies: 5 at precision 1 is 500000000 at precision 9. Scaling down
        // divides and reports only a nonzero remainder: from precision 6 to 3, 125000 becomes 125
        // silently, while 125456 becomes 125 and posts 01S07, with kind 1 when positive and kind 0
        // when negative.
        const Case cases[] = {
            {3, 6, 125, false, 125000, ""},     {6, 3, 125000, false, 125, ""},      {6, 3, 125456, false, 125, "01S07/1"},
            {6, 3, 125456, true, 125, "01S07/0"}, {9, 0, 1, false, 0, "01S07/1"},   {0, 9, 0, false, 0, ""},
            {1, 9, 5, true, 500000000, ""},     {9, 9, 999999999, false, 999999999, ""},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.m_fraction) + " p" + std::to_string(c.m_source) + " to p" + std::to_string(c.m_target));
            SqlToCFunctorSettings settings = BulkIntervalSettings(28, 9, c.m_source);
            // Only the target side changes; the source keeps the precision set above, which makes
            // the converter rescale.
            settings.m_secondsPrecision = c.m_target;
            const std::vector<std::optional<std::vector<unsigned char>>> daySecond = {
                IntervalValue<TDW_SQL_INTERVAL_DAY_TO_SECOND>({2, 3, 4, 5, c.m_fraction}, c.m_isNegative)};
            const std::vector<std::optional<std::vector<unsigned char>>> second = {
                IntervalValue<TDW_SQL_INTERVAL_SECOND>({7, c.m_fraction}, c.m_isNegative)};
            const BulkRow toDaySecond = ConvertWith<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_INTERVAL_DAY_TO_SECOND>(settings, daySecond, 28)[0];
            // The same fraction goes through a one-field source and a different target structure,
            // where it must be rescaled in the same way.
            const BulkRow toMinuteSecond = ConvertWith<TDW_SQL_INTERVAL_SECOND, TDW_C_INTERVAL_MINUTE_TO_SECOND>(settings, second, 28)[0];
            for (const BulkRow* row : {&toDaySecond, &toMinuteSecond})
            {
                EXPECT_EQ(28, row->m_slot);
                EXPECT_EQ(c.m_results, row->m_results);
                SQL_INTERVAL_STRUCT image;
                std::memcpy(&image, row->m_element.data(), sizeof(image));
                // All day-time interval types store their fields in the day_second member of the
                // union, so this read suits both targets.
                EXPECT_EQ(c.m_expected, image.intval.day_second.fraction);
                EXPECT_EQ(c.m_isNegative ? SQL_TRUE : SQL_FALSE, image.interval_sign);
            }
            SQL_INTERVAL_STRUCT image;
            std::memcpy(&image, toDaySecond.m_element.data(), sizeof(image));
            EXPECT_EQ(SQL_IS_DAY_TO_SECOND, image.interval_type);
            // Rescaling the fraction must leave the four whole fields unchanged.
            EXPECT_EQ((std::vector<std::uint32_t>{2, 3, 4, 5}),
                      (std::vector<std::uint32_t>{image.intval.day_second.day, image.intval.day_second.hour, image.intval.day_second.minute,
                                                  image.intval.day_second.second}));
        }
    }

    TEST(IntervalBulkConverterTest, FoldsBeyondThirtyTwoBitsOverflowTheField)
    {
        // 49710 days are 4294944000 seconds and still fit below 2^32 (4294967296); 49711 days are
        // 4295030400 and do not.
        const std::vector<std::optional<std::vector<unsigned char>>> rows = {
            IntervalValue<TDW_SQL_INTERVAL_DAY>({49710}, false), IntervalValue<TDW_SQL_INTERVAL_DAY>({49711}, false),
            IntervalValue<TDW_SQL_INTERVAL_DAY>({49711}, true), std::nullopt};
        // A leading precision of 10 digits: only the 32 bits of the field bound the fold.
        SqlToCFunctorSettings settings = BulkIntervalSettings(28, 9, 0);
        settings.m_leadingPrecision = 10;
        const std::vector<BulkRow> out = ConvertWith<TDW_SQL_INTERVAL_DAY, TDW_C_INTERVAL_SECOND>(settings, rows, 28);
        EXPECT_EQ("", out[0].m_results);
        SQL_INTERVAL_STRUCT image;
        std::memcpy(&image, out[0].m_element.data(), sizeof(image));
        EXPECT_EQ(49710u * 86400u, image.intval.day_second.second);
        // For an overflow the kind tells the side: 0 above the range, 1 below it. That is the
        // reverse of the kinds for a truncated fraction.
        EXPECT_EQ("22015/0", out[1].m_results);
        EXPECT_EQ("22015/1", out[2].m_results);
        EXPECT_EQ(SQL_NULL_DATA, out[3].m_slot);
        // A NULL row sets only its slot; the element keeps its old bytes.
        EXPECT_EQ(std::vector<unsigned char>(28, POISON), out[3].m_element);

        // Hours, minutes and multi-field sources fold the same way.
        const std::vector<BulkRow> hours = ConvertWith<TDW_SQL_INTERVAL_HOUR, TDW_C_INTERVAL_SECOND>(
            settings, {IntervalValue<TDW_SQL_INTERVAL_HOUR>({1193046}, false), IntervalValue<TDW_SQL_INTERVAL_HOUR>({1193047}, false)}, 28);
        // 1193046 hours are 4294965600 seconds, the last whole hour that fits in 32 bits; one more
        // gives 4294969200.
        EXPECT_EQ("", hours[0].m_results);
        EXPECT_EQ("22015/0", hours[1].m_results);
        const std::vector<BulkRow> daySecond = ConvertWith<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_INTERVAL_MINUTE>(
            settings, {IntervalValue<TDW_SQL_INTERVAL_DAY_TO_SECOND>({2982616, 23, 59, 0, 0}, true)}, 28);
        // The days alone fit, at 4294967040 minutes. Adding 23 hours and 59 minutes gives
        // 4294968479, so the overflow must be noticed when the lower fields are added, not only at
        // the multiplication.
        EXPECT_EQ("22015/1", daySecond[0].m_results);
    }

    TEST(IntervalBulkConverterTest, IntegerBoundsAndNegativeZero)
    {
        const std::vector<std::optional<std::vector<unsigned char>>> rows = {
            IntervalValue<TDW_SQL_INTERVAL_MINUTE>({0}, true),   IntervalValue<TDW_SQL_INTERVAL_MINUTE>({255}, false),
            IntervalValue<TDW_SQL_INTERVAL_MINUTE>({256}, false), IntervalValue<TDW_SQL_INTERVAL_MINUTE>({1}, true),
        };
        const std::vector<BulkRow> unsignedByte = ConvertWith<TDW_SQL_INTERVAL_MINUTE, TDW_C_UTINYINT>(BulkIntervalSettings(1, 2, 0), rows, 1);
        // A negative zero counts as plain 0 and fits an unsigned target, and 255 is the last value
        // that fits. 256 overflows upwards (kind 0) and -1 downwards (kind 1).
        EXPECT_EQ((std::vector<std::string>{"", "", "22003/0", "22003/1"}),
                  (std::vector<std::string>{unsignedByte[0].m_results, unsignedByte[1].m_results, unsignedByte[2].m_results, unsignedByte[3].m_results}));
        EXPECT_EQ(0, unsignedByte[0].m_element[0]);
        EXPECT_EQ(255, unsignedByte[1].m_element[0]);
        // A value out of range must not be written in part: the low byte of 256 would have left 0
        // here.
        EXPECT_EQ(POISON, unsignedByte[2].m_element[0]);

        const std::vector<std::optional<std::vector<unsigned char>>> bounds = {
            IntervalValue<TDW_SQL_INTERVAL_DAY>({32767}, false), IntervalValue<TDW_SQL_INTERVAL_DAY>({32768}, false),
            IntervalValue<TDW_SQL_INTERVAL_DAY>({32768}, true),  IntervalValue<TDW_SQL_INTERVAL_DAY>({32769}, true),
            IntervalValue<TDW_SQL_INTERVAL_DAY>({0}, true)};
        const std::vector<BulkRow> shorts = ConvertWith<TDW_SQL_INTERVAL_DAY, TDW_C_SSHORT>(BulkIntervalSettings(2, 2, 0), bounds, 2);
        // The signed range is not symmetric: a magnitude of 32768 overflows when positive but fits
        // when negative.
        const std::vector<std::string> expected = {"", "22003/0", "", "22003/1", ""};
        const std::vector<std::int16_t> values = {32767, 0, -32768, 0, 0};
        for (std::size_t i = 0; i < bounds.size(); ++i)
        {
            EXPECT_EQ(expected[i], shorts[i].m_results) << i;
            // The slot holds the size of the target type even for the rows that overflowed.
            EXPECT_EQ(2, shorts[i].m_slot);
            // The value is compared only for rows that posted nothing; for the others the entry in
            // values is not used.
            if (expected[i].empty())
            {
                std::int16_t value = 0;
                std::memcpy(&value, shorts[i].m_element.data(), 2);
                EXPECT_EQ(values[i], value) << i;
            }
        }

        // A whole second with a fraction drops the fraction; a negative zero second is zero.
        const std::vector<BulkRow> seconds = ConvertWith<TDW_SQL_INTERVAL_SECOND, TDW_C_ULONG>(
            BulkIntervalSettings(4, 2, 3),
            {IntervalValue<TDW_SQL_INTERVAL_SECOND>({7, 5}, false), IntervalValue<TDW_SQL_INTERVAL_SECOND>({0, 0}, true),
             IntervalValue<TDW_SQL_INTERVAL_SECOND>({0, 5}, true)},
            4);
        EXPECT_EQ("01S07/1", seconds[0].m_results);
        EXPECT_EQ("", seconds[1].m_results);
        // -0.005 seconds is refused although its whole part is 0: a nonzero fraction still makes
        // the value negative, and the unsigned target then overflows instead of reporting a
        // dropped fraction.
        EXPECT_EQ("22003/1", seconds[2].m_results);
    }

    namespace
    {
        namespace IntervalBulkModel
        {
#include "IntervalNumericFixtures.inc"
        }
    }

    TEST(IntervalBulkConverterTest, SecondsIntoNumericAtEveryScaleMatchTheModel)
    {
        // One block per scale: every fixture of that scale, each charged to its own row.
        for (std::int16_t scale = 0; scale <= 38; ++scale)
        {
            std::vector<const IntervalBulkModel::IntervalNumericFixture*> fixtures;
            std::vector<std::optional<std::vector<unsigned char>>> rows;
            // -1 means that no fixture has set the precision yet.
            std::int16_t precision = -1;
            for (const IntervalBulkModel::IntervalNumericFixture& f : IntervalBulkModel::INTERVAL_NUMERIC_FIXTURES)
            {
                if (f.m_scale != scale)
                {
                    continue;
                }
                // A converter has a single source seconds precision, so the first fixture of the
                // scale decides it and fixtures of the same scale with another precision are
                // passed over.
                if ((precision >= 0) && (precision != f.m_secondsPrecision))
                {
                    continue;
                }
                precision = f.m_secondsPrecision;
                fixtures.push_back(&f);
                rows.push_back(IntervalValue<TDW_SQL_INTERVAL_SECOND>({f.m_seconds, f.m_fraction}, false));
                // A NULL follows every fixture, which puts fixture i at row 2 * i and its NULL at
                // 2 * i + 1. A result charged to a neighbouring row would therefore be noticed.
                rows.push_back(std::nullopt);
            }
            // Without this check a scale with no fixtures would pass unnoticed.
            ASSERT_FALSE(fixtures.empty()) << scale;
            // 19 bytes is the size of the numeric structure: one byte each for precision, scale
            // and sign, then 16 bytes of magnitude.
            SqlToCFunctorSettings settings = BulkIntervalSettings(19, 10, precision);
            settings.m_targetPrecision = 38;
            settings.m_targetScale = scale;
            const std::vector<BulkRow> out = ConvertWith<TDW_SQL_INTERVAL_SECOND, TDW_C_NUMERIC>(settings, rows, 19, true);
            for (std::size_t i = 0; i < fixtures.size(); ++i)
            {
                const IntervalBulkModel::IntervalNumericFixture& f = *fixtures[i];
                const BulkRow& row = out[2 * i];
                SCOPED_TRACE(std::to_string(f.m_seconds) + "." + std::to_string(f.m_fraction) + " s" + std::to_string(scale));
                EXPECT_EQ(f.m_results, row.m_results);
                EXPECT_EQ(SQL_NULL_DATA, out[2 * i + 1].m_slot);
                // rfind with position 0 tests for a prefix. An overflowing fixture has no number
                // to compare, so its check ends with the posted result.
                if (0 == std::string(f.m_results).rfind("22003", 0))
                {
                    continue;
                }
                EXPECT_EQ(19, row.m_slot);
                EXPECT_EQ(38, row.m_element[0]);
                EXPECT_EQ(scale, row.m_element[1]);
                unsigned __int128 magnitude = 0;
                // The magnitude starts at offset 3 with its least significant byte first, so it is
                // rebuilt from the last byte down.
                for (int b = 15; b >= 0; --b)
                {
                    magnitude = (magnitude << 8) | row.m_element[3 + static_cast<std::size_t>(b)];
                }
                std::string digits;
                // std::to_string has no overload for 128 bits, so the digits are taken off one at
                // a time: 125 yields "5", "25", "125". The loop runs at least once, which gives
                // "0" for zero.
                do
                {
                    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
                    magnitude /= 10;
                } while (0 != magnitude);
                EXPECT_EQ(f.m_magnitude, digits);
            }
        }
    }

    TEST(IntervalBulkConverterTest, BlocksConvertWithoutAllocating)
    {
        constexpr std::size_t ROWS = 10000;
        // Serves as both value size and stride, so the values lie back to back and each one built
        // below must have exactly this size.
        constexpr std::int32_t SIZE = static_cast<std::int32_t>(CToSqlCells::FixedTargetSize(TDW_SQL_INTERVAL_DAY_TO_SECOND));
        std::vector<unsigned char> values(ROWS * SIZE);
        std::vector<std::int32_t> lengths(ROWS, SIZE);
        for (std::size_t row = 0; row < ROWS; ++row)
        {
            // The rows stay within the settings used below: the largest day count is 9999 * 7919 =
            // 79182081, inside nine digits, and the fraction stays below 1000, inside precision 3.
            // Every third row is negative.
            const std::vector<unsigned char> value = IntervalValue<TDW_SQL_INTERVAL_DAY_TO_SECOND>(
                {static_cast<std::uint32_t>(row * 7919u), static_cast<std::uint32_t>(row % 24), 5, 6, static_cast<std::uint32_t>(row % 1000)},
                0 == row % 3);
            std::memcpy(values.data() + row * SIZE, value.data(), value.size());
            // Every eleventh row, starting with the first, is NULL, so the counted block goes
            // through the NULL path as well.
            lengths[row] = (0 == row % 11) ? BULK_NULL_LENGTH : SIZE;
        }
        BulkSourceBlock block;
        block.m_layout = BULK_LAYOUT_STRIDED;
        block.m_rowCount = ROWS;
        block.m_data = values.data();
        block.m_dataStride = SIZE;
        block.m_lengths = lengths.data();
        block.m_lengthStride = sizeof(std::int32_t);
        std::vector<unsigned char> target(ROWS * 64);
        std::vector<SQLLEN> slots(ROWS);

        SqlToCFunctorSettings settings = BulkIntervalSettings(64, 9, 3);
        settings.m_targetPrecision = 20;
        settings.m_targetScale = 2;
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_CHAR>, 0> narrow(settings);
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_WCHAR>, 0> wide(settings);
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_INTERVAL_HOUR_TO_SECOND>, 0> regrouped(settings);
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_BINARY>, 0> image(settings);
        // A copy with only 12 bytes of room makes this converter post results during the counted
        // block. Even the shortest text, "7919 01:05:06.001" of row 1, needs 17 characters and a
        // terminator.
        SqlToCFunctorSettings narrowRoom = settings;
        narrowRoom.m_bufferLength = 12;
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_CHAR>, 0> cut(narrowRoom);
        const std::vector<ISqlToCBulkConverter*> converters{&narrow, &wide, &regrouped, &image, &cut};
        for (std::size_t index = 0; index < converters.size(); ++index)
        {
            ISqlToCBulkConverter* const converter = converters[index];
            SCOPED_TRACE(index);
            // A first block pays for one-time set-up (function-local statics of the warning
            // texts); the counted block must then allocate nothing per row.
            CountingBulkListener warmUp;
            converter->Convert(block, target.data(), 64, 64, slots.data(), sizeof(SQLLEN), warmUp);
            CountingBulkListener listener;
            g_intervalBulkAllocations = 0;
            // The flag encloses nothing but the conversion; the listener already exists and does
            // not allocate when posted to, so each allocation counted is the converter's own.
            g_intervalBulkCounting = true;
            const std::uint32_t converted = converter->Convert(block, target.data(), 64, 64, slots.data(), sizeof(SQLLEN), listener);
            // Lowered before the assertions, which may allocate themselves.
            g_intervalBulkCounting = false;
            EXPECT_EQ(ROWS, converted);
            EXPECT_EQ(0u, g_intervalBulkAllocations);
            EXPECT_EQ(ROWS + 1, listener.m_row);
        }
        // The cut texts were charged one fractional truncation each.
        CountingBulkListener listener;
        cut.Convert(block, target.data(), 64, 64, slots.data(), sizeof(SQLLEN), listener);
        // The listener keeps no states, so this shows only that the short buffer led to posted
        // results.
        EXPECT_LT(0u, listener.m_posted);
    }

    namespace
    {
        /// A random value of source S: small and large leading fields, the other fields in
        /// range, fractions below 10^precision, every sign.
        template <TDWType S>
        std::vector<unsigned char> RandomIntervalValue(std::mt19937& io_random, std::int16_t in_precision)
        {
            // Reads a value of zeros just to learn which units S has and whether it carries a
            // fraction; its field values are not used.
            const IntervalToOtherTypesConversion::Value shape =
                IntervalToOtherTypesConversion::Read(S, std::vector<unsigned char>(32, 0).data());
            std::vector<std::uint32_t> words;
            // The ceilings mix leading fields of at most one, two, three and nine digits, so some
            // fit a short target and others do not.
            const std::uint32_t leadingCeilings[] = {10, 100, 1000, 1000000000};
            words.push_back(static_cast<std::uint32_t>(io_random() % leadingCeilings[io_random() % 4]));
            // Indexed by unit: the loop draws hours below 24 and minutes and seconds below 60. It
            // starts after the leading unit, which was drawn above.
            const std::uint32_t ranges[] = {1, 24, 60, 60};
            for (std::int32_t unit = shape.m_leadingUnit + 1; unit <= shape.m_finestUnit; ++unit)
            {
                words.push_back(static_cast<std::uint32_t>(io_random() % ranges[unit]));
            }
            if (shape.m_hasFraction)
            {
                std::uint32_t ceiling = 1;
                // Precision 3 gives a ceiling of 1000 and fractions from 0 to 999; precision 0
                // leaves it at 1, so the fraction is 0. Nine digits are the most that 32 bits can
                // take here.
                for (std::int16_t i = 0; i < in_precision; ++i)
                {
                    ceiling *= 10;
                }
                words.push_back(static_cast<std::uint32_t>(io_random() % ceiling));
            }
            return IntervalValue<S>(words, 0 == io_random() % 2);
        }

        /// 1000 random rows with NULLs through the bulk converter of the cell, column-wise
        /// and row-wise, strided and as cells, against the single-value functor of the
        /// cell called row by row.
        template <TDWType S, TDWType C>
        void CheckBulkEqualsSingle(std::int32_t in_elementLength, std::int32_t in_leading, std::int16_t in_sourcePrecision, std::int16_t in_targetPrecision = 3)
        {
            SCOPED_TRACE("cell " + std::to_string(S) + "," + std::to_string(C));
            // The seed depends only on the cell, so a failing row comes up again at the same index
            // in the next run.
            std::mt19937 random(static_cast<std::uint32_t>(S * 81 + C));
            // The pad flag follows the parity of C, and both converters receive the same settings.
            SqlToCFunctorSettings settings = BulkIntervalSettings(in_elementLength, in_leading, in_sourcePrecision, 0 == C % 2);
            settings.m_leadingPrecision = 9;
            settings.m_secondsPrecision = in_targetPrecision;
            settings.m_targetPrecision = 12;
            settings.m_targetScale = 3;
            std::vector<std::optional<std::vector<unsigned char>>> rows;
            for (int i = 0; i < 1000; ++i)
            {
                if (0 == random() % 9)
                {
                    rows.push_back(std::nullopt);
                }
                else
                {
                    rows.push_back(RandomIntervalValue<S>(random, in_sourcePrecision));
                }
            }
            const SqlToCFunctor<S, C> single(settings);
            std::vector<BulkRow> expected(rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i)
            {
                // Starts from the same poison as the target in ConvertBlock, so bytes that neither
                // converter writes compare equal and a stray write by either one shows.
                expected[i].m_element.assign(static_cast<std::size_t>(in_elementLength), POISON);
                if (!rows[i])
                {
                    // The single-value functor is not called for NULL; its expected outcome is a
                    // marked slot, an untouched element and no result.
                    expected[i].m_slot = SQL_NULL_DATA;
                    continue;
                }
                RecordingListener listener;
                std::int32_t length = in_elementLength;
                single(rows[i]->data(), static_cast<std::int32_t>(rows[i]->size()), expected[i].m_element.data(), length, listener);
                // A negative length from the functor is expected as SQL_NO_TOTAL in the slot; any
                // other length is only widened.
                expected[i].m_slot = (length < 0) ? SQLLEN{SQL_NO_TOTAL} : SQLLEN{length};
                expected[i].m_results = listener.m_text;
            }
            // The expected rows are computed once and must hold for all four combinations of
            // source layout and target binding.
            for (const bool cells : {false, true})
            {
                for (const bool rowWise : {false, true})
                {
                    SCOPED_TRACE(std::string(cells ? "cells" : "strided") + (rowWise ? ", row-wise" : ", column-wise"));
                    const std::vector<BulkRow> out = ConvertWith<S, C>(settings, rows, in_elementLength, cells, rowWise);
                    for (std::size_t i = 0; i < rows.size(); ++i)
                    {
                        // ASSERT leaves the helper at the first row that differs, so one defect
                        // does not print up to a thousand rows.
                        ASSERT_EQ(expected[i].m_element, out[i].m_element) << "row " << i;
                        ASSERT_EQ(expected[i].m_slot, out[i].m_slot) << "row " << i;
                        ASSERT_EQ(expected[i].m_results, out[i].m_results) << "row " << i;
                    }
                }
            }
        }
    }

    TEST(IntervalBulkConverterTest, BulkEqualsTheSingleValueConverter)
    {
        // The room is tight on purpose: 8 bytes leave 7 characters beside the terminator, while a
        // day count can have nine digits and a sign. Rows that do not fit are thus compared as
        // well as rows that do.
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_DAY, TDW_C_CHAR>(8, 2, 0);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_HOUR, TDW_C_WCHAR>(14, 2, 0);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_MINUTE, TDW_C_SLONG>(4, 2, 0);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_HOUR, TDW_C_INTERVAL_DAY_TO_HOUR>(28, 2, 0);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_SECOND, TDW_C_NUMERIC>(19, 9, 6);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_SECOND, TDW_C_CHAR>(9, 2, 4);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_SECOND, TDW_C_USHORT>(2, 2, 4);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_DAY_TO_HOUR, TDW_C_INTERVAL_MINUTE>(28, 9, 0);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_DAY_TO_MINUTE, TDW_C_CHAR>(12, 2, 0);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_CHAR>(17, 2, 6);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_WCHAR>(40, 9, 6);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_INTERVAL_DAY_TO_SECOND>(28, 9, 6, 3);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_C_BINARY>(24, 9, 6);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_HOUR_TO_MINUTE, TDW_C_INTERVAL_HOUR>(28, 9, 0);
        // The last argument is the target's seconds precision, 3 by default. Here fractions are
        // scaled up from 3 to 9 digits, and in the last call down from 6 to 2.
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_HOUR_TO_SECOND, TDW_C_INTERVAL_SECOND>(28, 9, 3, 9);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_MINUTE_TO_SECOND, TDW_C_WCHAR>(12, 2, 2);
        CheckBulkEqualsSingle<TDW_SQL_INTERVAL_MINUTE_TO_SECOND, TDW_C_INTERVAL_MINUTE_TO_SECOND>(28, 9, 6, 2);
    }

    TEST(IntervalBulkConverterTest, IntervalStructureLayout)
    {
        // Other tests use 28 as the element length and slot value of interval targets, and the
        // sign is read at offset 4 below, so these sizes and offsets must hold.
        static_assert(28 == sizeof(SQL_INTERVAL_STRUCT));
        static_assert(4 == offsetof(SQL_INTERVAL_STRUCT, interval_sign));
        static_assert(8 == offsetof(SQL_INTERVAL_STRUCT, intval));
        // An odd target stride: every structure but the first lies unaligned.
        const std::vector<BulkRow> out = ConvertWith<TDW_SQL_INTERVAL_DAY_TO_MINUTE, TDW_C_INTERVAL_DAY_TO_MINUTE>(
            BulkIntervalSettings(28, 9, 0),
            {IntervalValue<TDW_SQL_INTERVAL_DAY_TO_MINUTE>({1, 2, 3}, true), IntervalValue<TDW_SQL_INTERVAL_DAY_TO_MINUTE>({4, 5, 6}, false)}, 28);
        // The target has no use for seconds or a fraction, but the last eight bytes must still be
        // written as zeros, not left as poison.
        const std::vector<unsigned char> expected = {9, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(expected, out[1].m_element);
        EXPECT_EQ(28, out[0].m_slot);
        // Byte 4 is the low byte of the sign field, and 1 marks the first row's value as negative.
        EXPECT_EQ(1, out[0].m_element[4]);
    }
}
