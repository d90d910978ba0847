/*
 * Checks the converters that turn a whole block of source rows into C elements and SQLLEN slots in
 * one Convert call. The first tests drive the row loop with a functor scripted by its own source
 * value, so lengths, warnings, exceptions and row numbers can be set row by row. The later ones
 * convert the same rows in two ways, such as counts against values, offsets against cells or a
 * block against single functor calls, and compare bytes, lengths, posted results and the final row
 * number. Buffers are filled with a poison byte first, which makes an unwanted write visible. The
 * blocks hold plain pointers into vectors, so those vectors must outlive the conversion and must
 * not grow once a block is set up.
 */
#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/CivilDays.h"

#include <climits>
#include <limits>
#include <memory>
#include <utility>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <sqlext.h>

#include "../TDWTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToCharSqlToCConverters.h"
#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TimestampTimeCount.h"

namespace Kelvo::Support
{
    namespace
    {
        using FunctorTest::BulkRowListener;

        /// What a scripted row asks of its functor.
        struct BulkScript
        {
            // A marker rather than a length: a script holding INT32_MAX leaves io_length as it
            // came in, so INT32_MAX itself cannot be scripted as a result.
            static constexpr std::int32_t KEEP = INT32_MAX;

            std::int32_t m_leave;           ///< the length to leave (KEEP: leave the capacity)
            bool m_warn = false;            ///< post a string right truncation
            bool m_throw = false;           ///< throw after leaving m_leave
        };

        /// A functor run by its source value: writes its row's mark into the element, posts
        /// and leaves what the script says, and records the capacity it was given.
        class ScriptedBulkFunctor
        {
        public:
            // The order of steps matters to the tests. The incoming capacity is recorded before
            // io_length is overwritten, and the length is left before the throw, so a failing row
            // still has a length that can be looked for in its slot.
            void operator()(const void* in_source, std::int32_t, void* in_target, std::int32_t& io_length, IConversionListener& in_listener) const
            {
                BulkScript script{};
                // The source values lie at odd addresses, so the script is copied out instead of
                // being read through a cast pointer. BulkScript must stay trivially copyable for
                // this.
                std::memcpy(&script, in_source, sizeof(script));
                m_capacities.push_back(io_length);
                // One entry per call, in step with m_capacities. NULL rows add no entry to either,
                // which is how the tests see that the functor was not run for them.
                m_targets.push_back(nullptr != in_target);
                if (nullptr != in_target)
                {
                    // One byte is all that may be written. Elements are 8 bytes long but 5 apart,
                    // so a full write for row 0 (offsets 1 to 8) would cover the mark of row 1 at
                    // offset 6 and make a skipped row look converted.
                    std::memset(in_target, 'v', 1);
                }
                if (script.m_warn)
                {
                    in_listener.PostWarning(ConversionResult::MAKE_STRING_RIGHT_TRUNCATION());
                }
                if (BulkScript::KEEP != script.m_leave)
                {
                    io_length = script.m_leave;
                }
                if (script.m_throw)
                {
                    throw std::runtime_error("functor failed");
                }
            }

            // Mutable because the call operator is const. The tests read both vectors back through
            // the converter's GetFunctor().
            mutable std::vector<std::int32_t> m_capacities;
            mutable std::vector<bool> m_targets;
        };

        using ScriptedBulkConverter = SqlToCBulkConverter<ScriptedBulkFunctor, 0>;

        // The capacity handed to the functor on each call; a row scripted with KEEP therefore ends
        // with the length 8.
        constexpr std::int32_t BULK_ELEMENT = 8;
        constexpr std::int32_t BULK_TARGET_STRIDE = 5;  // odd, below the element length: marks only
        constexpr std::int32_t BULK_SLOT_STRIDE = 9;    // odd: every slot but the first is unaligned
        // Must stay at least sizeof(BulkScript), or the constructor of ScriptedBlock would
        // overwrite the end of one row's script with the next.
        constexpr std::int32_t BULK_VALUE_STRIDE = 13;
        // Leaves three unused bytes after each 32-bit length, so a loop that took the lengths as a
        // packed array would read wrong values from the second row on.
        constexpr std::int32_t BULK_LENGTH_STRIDE = 7;

        /// A block of scripted rows in either layout, with its target and SQLLEN slots
        /// poisoned, at odd offsets and strides.
        struct ScriptedBlock
        {
            // Skips the first byte of each byte buffer to put the rows at odd addresses. The slot
            // buffer has room for one slot more than there are rows, so a test can read the slot
            // after the last row and find it still poisoned. in_null needs an entry for each row
            // of in_rows.
            ScriptedBlock(std::uint32_t in_layout, const std::vector<BulkScript>& in_rows, const std::vector<bool>& in_null) :
                m_values(1 + in_rows.size() * BULK_VALUE_STRIDE, 0),
                m_lengths(1 + in_rows.size() * BULK_LENGTH_STRIDE, 0),
                m_target(1 + in_rows.size() * BULK_TARGET_STRIDE + BULK_ELEMENT, FunctorTest::POISON),
                m_slots(1 + in_rows.size() * BULK_SLOT_STRIDE + sizeof(SQLLEN), FunctorTest::POISON)
            {
                for (std::size_t row = 0; row < in_rows.size(); ++row)
                {
                    unsigned char* value = m_values.data() + 1 + row * BULK_VALUE_STRIDE;
                    // A NULL row gets its script as well. If the loop ran the functor for it by
                    // mistake, the script would be carried out and show up in the marks, slots and
                    // capacities.
                    std::memcpy(value, &in_rows[row], sizeof(BulkScript));
                    const std::int32_t length = in_null[row] ? BULK_NULL_LENGTH : static_cast<std::int32_t>(sizeof(BulkScript));
                    std::memcpy(m_lengths.data() + 1 + row * BULK_LENGTH_STRIDE, &length, sizeof(length));
                    // The cell points at the same bytes as the strided value and carries the same
                    // length, so both layouts describe identical rows.
                    m_cells.push_back(BulkSourceCell{value, length});
                }
                // The fields of both layouts are filled in whatever in_layout says; the layout
                // number alone decides which of them the converter goes by. The refusal tests also
                // pass numbers here that are neither.
                m_block.m_layout = in_layout;
                m_block.m_rowCount = static_cast<std::uint32_t>(in_rows.size());
                m_block.m_data = m_values.data() + 1;
                m_block.m_dataStride = BULK_VALUE_STRIDE;
                m_block.m_lengths = reinterpret_cast<const std::int32_t*>(m_lengths.data() + 1);
                m_block.m_lengthStride = BULK_LENGTH_STRIDE;
                // Taken after the loop because push_back may move the cells while the vector
                // grows. The block points into this object's own vectors, so a copy of a
                // ScriptedBlock would still refer to the buffers of the original.
                m_block.m_cells = m_cells.data();
            }

            // Without a target the slots are still passed, since lengths and indicators are
            // expected even when no element can be written.
            std::uint32_t Convert(ISqlToCBulkConverter& io_converter, BulkRowListener& io_listener, bool in_withTarget = true)
            {
                return io_converter.Convert(
                    m_block,
                    in_withTarget ? m_target.data() + 1 : nullptr,
                    BULK_ELEMENT,
                    BULK_TARGET_STRIDE,
                    reinterpret_cast<SQLLEN*>(m_slots.data() + 1),
                    BULK_SLOT_STRIDE,
                    io_listener);
            }

            /// All eight bytes of row in_row's slot; "poison" while never written.
            std::string Slot(std::size_t in_row) const
            {
                // Row numbers here count from 0 within the block, unlike the listener's row
                // numbers. Passing the number of rows reads the spare slot behind the last one.
                const unsigned char* slot = m_slots.data() + 1 + in_row * BULK_SLOT_STRIDE;
                SQLLEN value = 0;
                // The copy avoids an unaligned read and takes the full width of SQLLEN. A loop
                // that stored only 32 bits would leave poison in the upper half, and the number
                // printed would not match.
                std::memcpy(&value, slot, sizeof(value));
                SQLLEN poison = 0;
                std::memset(&poison, FunctorTest::POISON, sizeof(poison));
                // A written value equal to the poison pattern would be reported as never written,
                // so scripts must not leave that number.
                return (poison == value) ? "poison" : std::to_string(value);
            }

            char Mark(std::size_t in_row) const
            {
                // Gives the poison byte when the functor never ran for the row or had no target,
                // so callers compare with 'v' and treat the rest as untouched.
                return static_cast<char>(m_target[1 + in_row * BULK_TARGET_STRIDE]);
            }

            std::vector<unsigned char> m_values;
            std::vector<unsigned char> m_lengths;
            std::vector<BulkSourceCell> m_cells;
            std::vector<unsigned char> m_target;
            std::vector<unsigned char> m_slots;
            BulkSourceBlock m_block;
        };

        /// A converter of a custom layout that leaves the given raw lengths in the first
        /// m_handled slots.
        class RawLengthsConverter : public ScriptedBulkConverter
        {
        public:
            // Stands in for a layout of the converter's own: it ignores the block, the target and
            // the listener and only stores lengths. What Convert does with the slots afterwards is
            // the thing under test.
            std::uint32_t ConvertCustom(
                const BulkSourceBlock&,
                void*,
                std::int32_t,
                std::int32_t,
                SQLLEN* in_lengths,
                std::int32_t in_lengthStride,
                IBulkWarningListener&) override
            {
                auto* slots = reinterpret_cast<unsigned char*>(in_lengths);
                // Runs over all of m_raw, which may be longer than m_handled. That lets a test
                // place a raw length behind the reported rows and see that it is not touched.
                for (std::size_t row = 0; row < m_raw.size(); ++row)
                {
                    // Copied bytewise because in_lengthStride counts bytes and the slots may be
                    // unaligned.
                    std::memcpy(slots + row * in_lengthStride, &m_raw[row], sizeof(SQLLEN));
                }
                // The number of rows reported as converted, which is also how far the caller may
                // go in making the lengths final.
                return m_handled;
            }

            std::vector<SQLLEN> m_raw;
            std::uint32_t m_handled = 0;
        };

        // Indexed by the layout constant. 0 is refused as a layout, so its entry only fills the
        // place.
        const char* const BULK_LAYOUT_NAMES[] = {"", "strided", "cells"};
    }

    // The row loop as one table, in both layouts: lengths and indicators in their final
    // form in all eight bytes of unaligned SQLLEN slots, NULL rows, a missing target, the
    // row numbers warnings are charged to, an empty block.
    TEST(SqlToCBulkConverterTest, RowLoopInBothLayouts)
    {
        struct Case
        {
            const char* m_name;
            // The rows, m_null and m_slots run in parallel and need the same number of entries;
            // m_marks has one character per row.
            std::vector<BulkScript> m_rows;
            std::vector<bool> m_null;
            bool m_withTarget;
            // The number the listener is set to before the block, so the first row is charged to
            // it and the row after the block is m_firstRow plus the row count.
            std::uint32_t m_firstRow;
            std::vector<std::string> m_slots;
            std::string m_marks;  // '-' for an element left untouched
            // Row number and SQLSTATE, as in "7:01004" for a right truncation on row 7.
            std::vector<std::string> m_posted;
            // One entry per functor call, so shorter than m_rows by the number of NULL rows.
            std::vector<std::int32_t> m_capacities;
        };
        // In the first case the functor runs for six of seven rows. The lengths 5 and 0 pass
        // through, KEEP gives the capacity 8, and -1, -7 and INT32_MIN + 5 each become -4
        // (SQL_NO_TOTAL). A -1 from a functor is thus not taken for NULL; the -1 in the second
        // slot comes from the source length alone. In "rows 7 to 9" the NULL row 8 posts nothing
        // but is counted, so the second warning belongs to row 9.
        const Case cases[] = {
            {"lengths and NULL",
             {{5}, {9}, {-1}, {-7}, {BulkScript::KEEP}, {0}, {INT32_MIN + 5}},
             {false, true, false, false, false, false, false},
             true,
             1,
             {"5", "-1", "-4", "-4", "8", "0", "-4"},
             "v-vvvvv",
             {},
             {8, 8, 8, 8, 8, 8}},
            {"no target",
             {{3}, {3}, {4}},
             {false, true, false},
             false,
             1,
             {"3", "-1", "4"},
             "---",
             {},
             {8, 8}},
            {"rows 7 to 9",
             {{1, true}, {2}, {3, true}},
             {false, true, false},
             true,
             7,
             {"1", "-1", "3"},
             "v-v",
             {"7:01004", "9:01004"},
             {8, 8}},
            {"no rows", {}, {}, true, 4, {}, "", {}, {}}};
        for (const std::uint32_t layout : {BULK_LAYOUT_STRIDED, BULK_LAYOUT_CELLS})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(BULK_LAYOUT_NAMES[layout]) + ": " + c.m_name);
            ScriptedBlock block(layout, c.m_rows, c.m_null);
            ScriptedBulkConverter converter;
            BulkRowListener listener;
            listener.SetRowNumber(c.m_firstRow);
            EXPECT_EQ(c.m_rows.size(), block.Convert(converter, listener, c.m_withTarget));
            // One for each case, the empty block included, so it does not grow with the rows. A
            // block of a custom layout leaves the count at 0, as CustomLayoutLengthsAreMadeFinal
            // checks.
            EXPECT_EQ(1, listener.m_asked);
            // NULL rows advance the row number too. For rows 7 to 9 the listener ends on 10, ready
            // for a block that follows.
            EXPECT_EQ(c.m_firstRow + c.m_rows.size(), listener.m_row);
            std::vector<std::string> slots;
            std::string marks;
            for (std::size_t row = 0; row < c.m_rows.size(); ++row)
            {
                slots.push_back(block.Slot(row));
                marks += ('v' == block.Mark(row)) ? 'v' : '-';
            }
            EXPECT_EQ(c.m_slots, slots);
            EXPECT_EQ(c.m_marks, marks);
            EXPECT_EQ(c.m_posted, listener.m_posted);
            EXPECT_EQ(c.m_capacities, converter.GetFunctor().m_capacities);
            // Each call must have seen a target exactly when the case has one; the functor is
            // still run without a target because its length is wanted.
            EXPECT_EQ(std::vector<bool>(c.m_capacities.size(), c.m_withTarget), converter.GetFunctor().m_targets);
            // The slot behind the last row must stay poisoned. For the empty block this is the
            // very first slot.
            EXPECT_EQ("poison", block.Slot(c.m_rows.size()));
        }
    }

    // A functor that throws ends the block: the rows before keep their results, the failing
    // row's slot holds what the functor had left, the rest is untouched, and the row number
    // names the failing row.
    TEST(SqlToCBulkConverterTest, AThrowingFunctorEndsTheBlock)
    {
        for (const std::uint32_t layout : {BULK_LAYOUT_STRIDED, BULK_LAYOUT_CELLS})
        {
            SCOPED_TRACE(BULK_LAYOUT_NAMES[layout]);
            // Row 1 leaves the capacity 8 and throws. Row 2 is scripted to throw as well and to
            // leave 6, so a loop that went on after the first failure would be noticed by its slot
            // and by the number of calls.
            ScriptedBlock block(layout, {{2}, {BulkScript::KEEP, false, true}, {6, false, true}, {1}}, {false, false, false, false});
            ScriptedBulkConverter converter;
            BulkRowListener listener;
            listener.SetRowNumber(3);
            EXPECT_THROW(block.Convert(converter, listener), std::runtime_error);
            EXPECT_EQ("2", block.Slot(0));
            // The length the functor left reaches the slot although the call ended in an
            // exception, so a caller cannot take a written slot as proof that the row succeeded.
            EXPECT_EQ("8", block.Slot(1));
            EXPECT_EQ("poison", block.Slot(2));
            // Row numbers start at 3 here, so the second row is row 4. The number is not advanced
            // past the failing row, which lets the caller charge the error to it.
            EXPECT_EQ(4u, listener.m_row);
            // Two calls, for the first row and the failing one.
            EXPECT_EQ(2u, converter.GetFunctor().m_capacities.size());
            EXPECT_EQ('-', ('v' == block.Mark(2)) ? 'v' : '-');
        }
    }

    // Layouts other than strided and cells: nothing read, written or counted; the errors name
    // the header and their sites.
    TEST(SqlToCBulkConverterTest, OtherLayoutsAreRefused)
    {
        const std::string header = SqlToCBulk::HEADER_PATH;
        struct Case
        {
            // The three fields are the layout to try, the error key expected for it and the
            // error's parameters, compared as text and in order.
            std::uint32_t m_layout;
            std::string m_key;
            std::vector<std::string> m_parameters;
        };
        // The values sit on both sides of a boundary. Up to 32767 an unknown layout is an
        // InvalidArgument, while 32768 and above is passed to ConvertCustom, which raises
        // InvalidOperation unless a converter overrides it. 0 and 3 lie directly beside the two
        // layouts in use here.
        const Case cases[] = {
            {0, "InvalidArgument", {header, "114"}},
            {3, "InvalidArgument", {header, "114"}},
            {32767, "InvalidArgument", {header, "114"}},
            {32768, "InvalidOperation", {"SqlToCBulkConverter::ConvertCustom", header, "369"}},
            {0xFFFFFFFFu, "InvalidOperation", {"SqlToCBulkConverter::ConvertCustom", header, "369"}}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_layout);
            ScriptedBlock block(c.m_layout, {{1}, {2}}, {false, true});
            ScriptedBulkConverter converter;
            BulkRowListener listener;
            const Testing::RaisedError error = Testing::CatchError([&] { block.Convert(converter, listener); });
            EXPECT_EQ(c.m_key, error.m_key);
            EXPECT_EQ(c.m_parameters, error.m_parameters);
            EXPECT_EQ("poison", block.Slot(0));
            EXPECT_EQ("poison", block.Slot(1));
            // A new listener starts at row 1, so 1 means that no row was counted before the
            // refusal.
            EXPECT_EQ(1u, listener.m_row);
            EXPECT_TRUE(converter.GetFunctor().m_capacities.empty());
        }
    }

    // A converter with a custom layout of its own: only the rows it reports are visited, and
    // no driver marker reaches the application (every negative but SQL_NULL_DATA becomes
    // SQL_NO_TOTAL).
    TEST(SqlToCBulkConverterTest, CustomLayoutLengthsAreMadeFinal)
    {
        RawLengthsConverter converter;
        // Unlike the row loop, where a functor's -1 becomes SQL_NO_TOTAL, a raw -1 from
        // ConvertCustom is kept, since there it is SQL_NULL_DATA. BULK_NULL_LENGTH is turned into
        // -1 as well, 0 and 17 stay, and the other negatives among the first nine become -4.
        converter.m_raw = {BULK_NULL_LENGTH, -1, -2, -4, -2147483647, -2147483643, -2147483642, 0, 17, -9};
        // One less than the number of raw lengths, so the last entry, -9, lies outside the
        // reported rows and must come back unchanged.
        converter.m_handled = 9;
        // The scripts only give the block its ten rows; no functor is called for them, as the
        // overridden ConvertCustom does not use one.
        ScriptedBlock block(BULK_LAYOUT_CUSTOM_MIN + 5, std::vector<BulkScript>(10, BulkScript{1}), std::vector<bool>(10, false));
        BulkRowListener listener;
        EXPECT_EQ(9u, block.Convert(converter, listener));
        std::vector<std::string> slots;
        for (std::size_t row = 0; row < 10; ++row)
        {
            slots.push_back(block.Slot(row));
        }
        EXPECT_EQ((std::vector<std::string>{"-1", "-1", "-4", "-4", "-4", "-4", "-4", "0", "17", "-9"}), slots);
        // The loop's row counting does not take part in a custom layout: the listener still stands
        // on its first row after nine converted rows.
        EXPECT_EQ(1u, listener.m_row);
        EXPECT_EQ(0, listener.m_asked);
    }

    // A strided block whose value stride is shorter than the values the functor reads is
    // refused before anything is written; a stride of the value's size works either way.
    TEST(SqlToCBulkConverterTest, StridesBelowTheValueSizeAreRefused)
    {
        using GuidConverter = SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_GUID, TDW_C_GUID>, 0>;
        // Two values with no byte in common, so reading the wrong one or starting between the two
        // cannot pass the comparison below.
        const TDWGuid first("00112233-4455-6677-8899-AABBCCDDEEFF", true);
        const TDWGuid second("FFEEDDCC-BBAA-9988-7766-554433221100", true);
        std::vector<unsigned char> values(2 * sizeof(TDWGuid));
        std::memcpy(values.data(), &first, sizeof(TDWGuid));
        std::memcpy(values.data() + sizeof(TDWGuid), &second, sizeof(TDWGuid));
        const std::int32_t lengths[2] = {static_cast<std::int32_t>(sizeof(TDWGuid)), static_cast<std::int32_t>(sizeof(TDWGuid))};
        struct Case
        {
            std::int32_t m_stride;
            // Where row 0 lies. With a negative stride the block starts at its last value in
            // memory and walks back, hence 20 for the second value.
            std::size_t m_firstOffset;
            bool m_refused;
        };
        // The strides are written for a TDWGuid of 20 bytes. It is the size of the step that
        // counts, not its sign: 16, 0 and -19 are all too short, while 20 and -20 just hold a
        // value. A stride of 16 would fit the GUID's own bytes but not the whole object.
        for (const Case& c : {Case{16, 0, true}, Case{0, 0, true}, Case{-19, 20, true}, Case{20, 0, false}, Case{-20, 20, false}})
        {
            SCOPED_TRACE(c.m_stride);
            // The layout is left at its default, which the converter reads as strided.
            BulkSourceBlock block;
            block.m_rowCount = 2;
            block.m_data = values.data() + c.m_firstOffset;
            block.m_dataStride = c.m_stride;
            block.m_lengths = lengths;
            std::vector<unsigned char> target(32, FunctorTest::POISON);
            std::vector<SQLLEN> slots(2, -77);
            GuidConverter converter{SqlToCFunctorSettings()};
            BulkRowListener listener;
            const Testing::RaisedError error =
                Testing::CatchError([&] { converter.Convert(block, target.data(), 16, 16, slots.data(), sizeof(SQLLEN), listener); });
            if (c.m_refused)
            {
                EXPECT_EQ("InvalidArgument", error.m_key);
                EXPECT_EQ((std::vector<std::string>{SqlToCBulk::HEADER_PATH, "114"}), error.m_parameters);
                // Both buffers are compared whole, so neither the first row nor its indicator may
                // have been written before the stride was checked.
                EXPECT_EQ(std::vector<unsigned char>(32, FunctorTest::POISON), target);
                EXPECT_EQ(std::vector<SQLLEN>(2, -77), slots);
                continue;
            }
            // The key CatchError gives when nothing was raised.
            EXPECT_EQ("<none>", error.m_key);
            EXPECT_EQ(std::vector<SQLLEN>(2, 16), slots);
            // With the stride -20 row 0 is the second value in memory, so that one must be first
            // in the target.
            const TDWGuid& expectedFirst = (c.m_stride > 0) ? first : second;
            EXPECT_EQ(0, std::memcmp(target.data(), &expectedFirst, 16));
        }
    }

    // The table's functors in the loop: integers into short text at odd strides; a text
    // length beyond 32 bits becomes SQL_NO_TOTAL.
    TEST(SqlToCBulkConverterTest, TableFunctorsInTheLoop)
    {
        // Each value takes 8 of the 9 bytes of its step and starts one byte in. The last ends at 1
        // + 18 + 8 = 27, exactly the size of the buffer.
        std::vector<unsigned char> sources(3 * 9, 0);
        const std::int64_t values[3] = {0, 7, 12345};
        for (int row = 0; row < 3; ++row)
        {
            std::memcpy(sources.data() + row * 9 + 1, &values[row], 8);
        }
        // The lengths are packed, so the block's length stride keeps its default.
        const std::int32_t lengths[3] = {BULK_NULL_LENGTH, 8, 8};
        std::vector<unsigned char> targets(3 * 5, FunctorTest::POISON);
        std::vector<unsigned char> slots(3 * 9 + 1, 0);
        BulkSourceBlock block;
        block.m_rowCount = 3;
        block.m_data = sources.data() + 1;
        block.m_dataStride = 9;
        block.m_lengths = lengths;
        BulkRowListener listener;
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_SBIGINT, TDW_C_CHAR>, 0> converter(FunctorTest::Settings(3));
        EXPECT_TRUE(converter.WritesFinalIndicators());
        // The elements are 3 bytes long and 5 apart. A result posted for a row does not end the
        // block the way an exception does: all three rows are reported as converted although the
        // third one does not fit.
        EXPECT_EQ(3u, converter.Convert(block, targets.data(), 3, 5, reinterpret_cast<SQLLEN*>(slots.data() + 1), 9, listener));
        SQLLEN slot[3] = {};
        for (int row = 0; row < 3; ++row)
        {
            std::memcpy(&slot[row], slots.data() + 1 + row * 9, 8);
        }
        EXPECT_EQ(-1, slot[0]);
        // The text "7" counts as 1, since the terminator is not part of the length.
        EXPECT_EQ(1, slot[1]);
        // 12345 needs five digits and a terminator, which 3 bytes cannot hold. The row posts 22003
        // (numeric value out of range) and its slot holds 3.
        EXPECT_EQ(3, slot[2]);
        // The element of the NULL row keeps its poison; NULL is told by the indicator alone.
        EXPECT_EQ(FunctorTest::POISON, targets[0]);
        EXPECT_STREQ("7", reinterpret_cast<const char*>(targets.data() + 5));
        EXPECT_EQ(4u, listener.m_row);
        EXPECT_EQ((std::vector<std::string>{"3:22003/2"}), listener.m_posted);

        // Hexadecimal text of 2^30 bytes is longer than a 32-bit length: measured only.
        std::vector<unsigned char> bytes(64, 0x11);
        // The cell claims 0x40000000 bytes but only 64 exist. This works because nothing is
        // written: two hexadecimal digits per byte give 2^31 characters, one more than INT32_MAX,
        // and that can be worked out from the length. Giving this conversion a target would make
        // it read past the vector.
        const BulkSourceCell cell{bytes.data(), 0x40000000};
        BulkSourceBlock cells;
        cells.m_layout = BULK_LAYOUT_CELLS;
        cells.m_rowCount = 1;
        cells.m_cells = &cell;
        SQLLEN measured = 0;
        SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_VARBINARY, TDW_C_CHAR>, 0> hex(FunctorTest::Settings(INT32_MAX));
        hex.Convert(cells, nullptr, INT32_MAX, 0, &measured, sizeof(SQLLEN), listener);
        EXPECT_EQ(SQL_NO_TOTAL, measured);
    }

    // Integers into the C integer of their own type, and floating-point values into the C
    // type of their width, take the plain copy loop: the same values, lengths and row number
    // as the functor gives cell by cell, at odd and negative strides, with NULL rows and
    // without a target; and with every array packed, where runs between NULLs are copied
    // whole, NULLs at the edges of 64-row words, all NULL and none.
    template <TDWType S, TDWType C, typename T>
    void ExpectIdentityLoopAsFunctor()
    {
        // Fails the build if a pair given to this helper is no longer a plain copy. Without it the
        // test could pass on the functor loop and leave the copy loop untried.
        static_assert(SqlToCBulk::IDENTITY_COPY_WIDTH<SqlToCFunctor<S, C>> == sizeof(T));
        struct Shape
        {
            // A shape is one arrangement of rows: how many there are, how far apart in source and
            // target alike, and which of them are NULL.
            int m_rows;
            std::int32_t m_stride;
            std::vector<int> m_nulls;
            /// Rows whose length is 1 instead of the value's width (read as the value).
            std::vector<int> m_short;
        };
        constexpr auto width = static_cast<std::int32_t>(sizeof(T));
        std::vector<int> allRows(130);
        for (int row = 0; row < 130; ++row)
        {
            allRows[static_cast<std::size_t>(row)] = row;
        }
        // The first shape leaves 3 bytes between values and so cannot be copied in runs. The next
        // have 130 rows, two words of 64 and two rows more, with NULLs on the first and last row
        // and on both sides of the first word's end. The last is a single packed row.
        const Shape shapes[] = {
            {5, width + 3, {1, 4}, {2}},
            {130, width, {0, 63, 64, 65, 129}, {3}},
            {130, width, allRows, {}},
            {130, width, {}, {}},
            {1, width, {}, {}},
        };
        for (const Shape& shape : shapes)
        {
            const int rows = shape.m_rows;
            const std::int32_t stride = shape.m_stride;
            std::vector<unsigned char> sources(static_cast<std::size_t>(rows * stride), 0);
            std::vector<std::int32_t> lengths(static_cast<std::size_t>(rows), width);
            for (int row = 0; row < rows; ++row)
            {
                // Neighbouring rows come from opposite ends of the type's range, so a row taken
                // from its neighbour shows up. For floating-point types the small row number is
                // lost in rounding, but the two ends still differ. The cast is needed because the
                // narrow integers are computed as int.
                const T value = static_cast<T>((row % 2) ? std::numeric_limits<T>::lowest() + row : std::numeric_limits<T>::max() - row);
                std::memcpy(sources.data() + row * stride, &value, sizeof(T));
            }
            for (const int row : shape.m_nulls)
            {
                lengths[static_cast<std::size_t>(row)] = BULK_NULL_LENGTH;
            }
            for (const int row : shape.m_short)
            {
                // Such a row is not NULL, so it is still valid in the bitmap made below, and its
                // slot must receive the full width of the value, not 1.
                lengths[static_cast<std::size_t>(row)] = 1;
            }
            // The same NULLs as a validity bitmap from bit 5, for the blocks that carry one.
            std::vector<unsigned char> validity(static_cast<std::size_t>((rows + 5 + 7) / 8), 0);
            for (int row = 0; row < rows; ++row)
            {
                if (BULK_NULL_LENGTH != lengths[static_cast<std::size_t>(row)])
                {
                    // Row 0 is bit 5 of the first byte and row 3 is bit 0 of the second. Starting
                    // inside a byte makes each 64-row word straddle byte boundaries in the bitmap.
                    validity[static_cast<std::size_t>((row + 5) / 8)] |= static_cast<unsigned char>(1U << ((row + 5) % 8));
                }
            }
            // Variants 8 to 11: the NULL rows as the bitmap alone, without lengths.
            for (int variant = 0; variant < 12; ++variant)
            {
                // The variant's bits are independent switches: 1 walks the values backwards, 2
                // drops the target, 4 adds the bitmap beside the lengths. Bit 8 gives the bitmap
                // alone and implies that there is one.
                const bool isReversed = (0 != (variant & 1));
                const bool hasTarget = (0 == (variant & 2));
                const bool isBitmapAlone = (0 != (variant & 8));
                const bool hasBits = isBitmapAlone || (0 != (variant & 4));
                {
                    BulkSourceBlock block;
                    block.m_layout = isBitmapAlone ? BULK_LAYOUT_STRIDED_NULL_BITMAP : BULK_LAYOUT_STRIDED;
                    block.m_rowCount = static_cast<std::uint32_t>(rows);
                    // Only the values are reversed. Lengths, bitmap, target and slots still run
                    // forwards, so row 0 pairs the last value in memory with the first length.
                    block.m_data = isReversed ? sources.data() + (rows - 1) * stride : sources.data();
                    block.m_dataStride = isReversed ? -stride : stride;
                    // With the bitmap alone a null pointer makes sure that NULL rows can be found
                    // in the bits and nowhere else.
                    block.m_lengths = isBitmapAlone ? nullptr : lengths.data();
                    block.m_hasNullBitmap = hasBits;
                    block.m_nullBitmap = BulkNullBitmap{validity.data(), validity.size(), 5, true};
                    std::vector<unsigned char> targets(static_cast<std::size_t>(rows * stride), FunctorTest::POISON);
                    std::vector<SQLLEN> slots(static_cast<std::size_t>(rows), 0x5A5A);
                    BulkRowListener listener;
                    listener.m_row = 7;
                    SqlToCBulkConverter<SqlToCFunctor<S, C>, 0> converter(FunctorTest::Settings(0));
                    EXPECT_TRUE(converter.ReadsLayout(BULK_LAYOUT_STRIDED_NULL_BITMAP));
                    // The element length is 0, since a C type of fixed size is not bounded by it;
                    // the target stride places the elements.
                    EXPECT_EQ(static_cast<std::uint32_t>(rows),
                              converter.Convert(block, hasTarget ? targets.data() : nullptr, 0, stride, slots.data(), sizeof(SQLLEN), listener));
                    EXPECT_EQ(7u + static_cast<std::uint32_t>(rows), listener.m_row);
                    EXPECT_TRUE(listener.m_posted.empty());

                    const SqlToCFunctor<S, C> functor{FunctorTest::Settings(0)};
                    FunctorTest::RecordingListener cellListener;
                    for (int row = 0; row < rows; ++row)
                    {
                        // Starts out poisoned over the whole stride, so the comparison below also
                        // covers the gap between elements, NULL rows and the variants without a
                        // target.
                        std::vector<unsigned char> expected(static_cast<std::size_t>(stride), FunctorTest::POISON);
                        SQLLEN expectedSlot = SQL_NULL_DATA;
                        if (BULK_NULL_LENGTH != lengths[static_cast<std::size_t>(row)])
                        {
                            std::int32_t length = 0;
                            // The reference result: the functor is called directly on the value
                            // the block describes for this row, with the block's own start and
                            // signed stride.
                            functor(static_cast<const unsigned char*>(block.m_data) + static_cast<std::ptrdiff_t>(row) * block.m_dataStride,
                                    lengths[static_cast<std::size_t>(row)], hasTarget ? expected.data() : nullptr, length, cellListener);
                            expectedSlot = length;
                        }
                        EXPECT_EQ(expectedSlot, slots[static_cast<std::size_t>(row)]) << rows << " rows, variant " << variant << ", row " << row;
                        EXPECT_EQ(0, std::memcmp(expected.data(), targets.data() + row * stride, static_cast<std::size_t>(stride)))
                            << rows << " rows, row " << row;
                    }
                    // The functor must post nothing either, or the empty list of the block's
                    // listener would not be the same outcome.
                    EXPECT_EQ("", cellListener.m_text);
                }
            }
        }
    }

    TEST(SqlToCBulkConverterTest, IdentityCopiesGiveWhatTheFunctorGives)
    {
        // Each line pairs a SQL type with the C type of equal width and the C++ type the test
        // builds its values from. TDW_SQL_FLOAT goes with double, as an ODBC SQL_FLOAT has double
        // precision, while TDW_SQL_REAL goes with float.
        ExpectIdentityLoopAsFunctor<TDW_SQL_SINTEGER, TDW_C_SLONG, std::int32_t>();
        ExpectIdentityLoopAsFunctor<TDW_SQL_UINTEGER, TDW_C_ULONG, std::uint32_t>();
        ExpectIdentityLoopAsFunctor<TDW_SQL_SBIGINT, TDW_C_SBIGINT, std::int64_t>();
        ExpectIdentityLoopAsFunctor<TDW_SQL_SSMALLINT, TDW_C_SSHORT, std::int16_t>();
        ExpectIdentityLoopAsFunctor<TDW_SQL_STINYINT, TDW_C_STINYINT, std::int8_t>();
        ExpectIdentityLoopAsFunctor<TDW_SQL_UTINYINT, TDW_C_TINYINT, std::uint8_t>();
        ExpectIdentityLoopAsFunctor<TDW_SQL_DOUBLE, TDW_C_DOUBLE, double>();
        ExpectIdentityLoopAsFunctor<TDW_SQL_FLOAT, TDW_C_DOUBLE, double>();
        ExpectIdentityLoopAsFunctor<TDW_SQL_REAL, TDW_C_FLOAT, float>();
        // Not copies: a range check, another width or a widening.
        static_assert(0 == SqlToCBulk::IDENTITY_COPY_WIDTH<SqlToCFunctor<TDW_SQL_SINTEGER, TDW_C_ULONG>>);
        // A 64-bit integer into a 32-bit one needs each value checked, so the width reported is 0
        // and the functor loop is used.
        static_assert(0 == SqlToCBulk::IDENTITY_COPY_WIDTH<SqlToCFunctor<TDW_SQL_SBIGINT, TDW_C_SLONG>>);
        static_assert(0 == SqlToCBulk::IDENTITY_COPY_WIDTH<SqlToCFunctor<TDW_SQL_REAL, TDW_C_DOUBLE>>);
        static_assert(0 == SqlToCBulk::IDENTITY_COPY_WIDTH<SqlToCFunctor<TDW_SQL_DOUBLE, TDW_C_FLOAT>>);
        // Which read values whose NULL rows come as the bitmap alone, and which need lengths.
        EXPECT_FALSE((SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_SINTEGER, TDW_C_ULONG>, 0>(FunctorTest::Settings(0))
                          .ReadsLayout(BULK_LAYOUT_STRIDED_NULL_BITMAP)));
        // A converter that answers false has to be given lengths, so a caller must ask before
        // passing rows whose NULLs are in the bitmap alone.
        EXPECT_FALSE((SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_SBIGINT, TDW_C_CHAR>, 0>(FunctorTest::Settings(0))
                          .ReadsLayout(BULK_LAYOUT_STRIDED_NULL_BITMAP)));
    }

    // Instance names of the traces are formatted from the functor.
    TEST(SqlToCBulkConverterTest, InstanceNames)
    {
        // The first two arguments, 39 and 1, are the numbers of TDW_SQL_CHAR and TDW_C_BIT.
        // Renumbering the types changes the names in the traces and fails this test.
        EXPECT_EQ(
            "Kelvo::Support::SqlToCBulkConverter<class Kelvo::Support::SqlToCFunctor<39,1,void>,0>::Convert",
            SqlToCBulk::InstanceName([](std::string& io_name) { AppendSqlToCFunctorName<SqlToCFunctor<TDW_SQL_CHAR, TDW_C_BIT>>(io_name); }, "Convert"));
        // For a functor that is a template of its own the name carries its code unit size, and the
        // method name given last is appended after the closing bracket.
        EXPECT_EQ(
            "Kelvo::Support::SqlToCBulkConverter<class Kelvo::Support::CharToCharIdentEncCvtFunctor<1>,0>::ConvertCustom",
            SqlToCBulk::InstanceName([](std::string& io_name) { AppendSqlToCFunctorName<CharToCharIdentEncCvtFunctor<1>>(io_name); }, "ConvertCustom"));
    }
}

namespace Kelvo::Support
{
    namespace
    {
        /// Runs in_functor and the shared character way of the same pair over one text and
        /// capacity; both must leave the same bytes, length and results.
        template <typename F>
        void ExpectSameAsSharedWay(const F& in_functor, const SqlCharToCFunctor& in_shared, const std::vector<unsigned char>& in_text, std::int32_t in_capacity)
        {
            // Index 0 is the functor under test and index 1 the shared way, which serves as the
            // expected side below.
            FunctorTest::Outcome outcomes[2];
            for (int way = 0; way < 2; ++way)
            {
                // One byte more than the capacity: it keeps the pointer valid at capacity 0 and,
                // being compared with the rest, shows a write past the end.
                std::vector<unsigned char> target(static_cast<std::size_t>(in_capacity) + 1, FunctorTest::POISON);
                FunctorTest::RecordingListener listener;
                // Reset for each way, because the call replaces the capacity with the resulting
                // length.
                std::int32_t length = in_capacity;
                if (0 == way)
                {
                    in_functor(in_text.data(), static_cast<std::int32_t>(in_text.size()), target.data(), length, listener);
                }
                else
                {
                    in_shared(in_text.data(), static_cast<std::int32_t>(in_text.size()), target.data(), length, listener);
                }
                outcomes[way] = FunctorTest::Outcome{length, listener.m_text, target};
            }
            EXPECT_EQ(outcomes[1].m_length, outcomes[0].m_length) << in_capacity;
            EXPECT_EQ(outcomes[1].m_results, outcomes[0].m_results) << in_capacity;
            EXPECT_EQ(outcomes[1].m_bytes, outcomes[0].m_bytes) << in_capacity;
        }
    }

    // The copy and direct functors' own calls (code unit and pair known when compiled) give
    // what the shared character way gives, at every capacity around the text's length.
    TEST(SqlToCBulkConverterTest, CompiledCharacterWaysMatchTheSharedWay)
    {
        // Six characters in seven bytes. At a capacity of 5 there is room for four bytes and the
        // terminator, which falls between the two bytes of the accented letter, so both ways must
        // cut there alike.
        const std::vector<unsigned char> utf8 = {'c', 'a', 'f', 0xC3, 0xA9, ' ', 'x'};
        const std::vector<unsigned char> utf16 = {'a', 0, 'b', 0, 0xE9, 0, 'c', 0};
        const std::vector<unsigned char> utf32 = {'a', 0, 0, 0, 'b', 0, 0, 0};
        // Steps through each capacity, odd ones included, which do not hold whole UTF-16 or UTF-32
        // units. The UTF-16 text needs 10 bytes with its terminator and the UTF-32 text 12, so
        // both the cut and the complete result are reached.
        for (std::int32_t capacity = 0; capacity <= 20; ++capacity)
        {
            ExpectSameAsSharedWay(CharToCharIdentEncCvtFunctor<1>(ENC_UTF8, ENC_UTF8, 12), SqlCharToCFunctor(ENC_UTF8, ENC_UTF8, 12), utf8, capacity);
            ExpectSameAsSharedWay(
                CharToCharIdentEncCvtFunctor<2>(ENC_UTF16_LE, ENC_UTF16_LE, 64), SqlCharToCFunctor(ENC_UTF16_LE, ENC_UTF16_LE, 64), utf16, capacity);
            ExpectSameAsSharedWay(
                CharToCharIdentEncCvtFunctor<4>(ENC_UTF32_LE, ENC_UTF32_LE, 64), SqlCharToCFunctor(ENC_UTF32_LE, ENC_UTF32_LE, 64), utf32, capacity);
            SqlTypeMetadataFactory sqlFactory(ENC_UTF8, ENC_UTF16_LE);
            std::unique_ptr<SqlTypeMetadata> source = sqlFactory.CreateNewSqlTypeMetadata(SQL_VARCHAR);
            SqlCTypeMetadata target(SQL_C_WCHAR);
            // The encodings set on the metadata must match the template arguments of the converter
            // built from it, so they are changed before each of the following calls.
            source->SetEncoding(ENC_UTF8);
            target.SetEncoding(ENC_UTF16_LE);
            ExpectSameAsSharedWay(OptimizedSqlToCEncodingConverter<ENC_UTF8, ENC_UTF16_LE>(*source, target), SqlCharToCFunctor(ENC_UTF8, ENC_UTF16_LE, INT32_MAX), utf8, capacity);
            target.SetEncoding(ENC_UTF32_BE);
            // Six characters in UTF-32 take 24 bytes, so this text is cut at all the capacities
            // tried, whereas its UTF-16 form fits from 14 bytes on.
            ExpectSameAsSharedWay(OptimizedSqlToCEncodingConverter<ENC_UTF8, ENC_UTF32_BE>(*source, target), SqlCharToCFunctor(ENC_UTF8, ENC_UTF32_BE, INT32_MAX), utf8, capacity);
            source->SetEncoding(ENC_UTF16_LE);
            target.SetEncoding(ENC_UTF8);
            ExpectSameAsSharedWay(OptimizedSqlToCEncodingConverter<ENC_UTF16_LE, ENC_UTF8>(*source, target), SqlCharToCFunctor(ENC_UTF16_LE, ENC_UTF8, INT32_MAX), utf16, capacity);
        }
    }

    /// The day counts of a block: from in_first on by in_step days, leap days among them
    /// (every fifth row moved 59 days on, to a February 29th where its year has one).
    struct DayCountRows
    {
        // Days counted from 1970-01-01, as CivilFromDays takes them.
        std::int32_t m_first;
        std::int32_t m_step;
    };

    // Day counts read where the batch holds them give, into every target of a date, what
    // the same dates give as values (bytes, lengths, posted results and the row each is
    // charged to, rows counted on), over several runs of rows with NULLs and odd strides,
    // also without a data buffer; a count of no date refuses the block where it lies. The
    // NULL rows come as lengths or, as a batch's bitmap alone, with no lengths.
    template <TDWType C>
    void ExpectDayCountsGiveTheirDateValues(std::int32_t in_elementLength,
                                            DayCountRows in_rows = DayCountRows{-719162, 24000},
                                            bool in_isBitmapAlone = false)
    {
        SCOPED_TRACE(static_cast<int>(C));
        SCOPED_TRACE(in_elementLength);
        SCOPED_TRACE(in_rows.m_first);
        SCOPED_TRACE(in_isBitmapAlone ? "bitmap alone" : "lengths");
        // Two full runs of 64 rows and a rest of 22, so the count conversion has to carry its row
        // position from run to run.
        constexpr std::uint32_t ROWS = 150;
        // Four bytes more than a SQLLEN, which leaves every second slot unaligned and a gap whose
        // filling is compared as well.
        constexpr std::int32_t LENGTH_STRIDE = 12;
        const std::int32_t targetStride = in_elementLength + 3;
        std::vector<std::int32_t> counts(ROWS);
        std::vector<std::int32_t> lengths(ROWS, static_cast<std::int32_t>(sizeof(TDWDate)));
        std::vector<TDWDate> values(ROWS);
        for (std::uint32_t row = 0; row < ROWS; ++row)
        {
            // The default rows begin at -719162, which is 0001-01-01, and steps of 24000 days take
            // them into the 98th century, near the end of the four-digit years.
            counts[row] = in_rows.m_first + static_cast<std::int32_t>(row) * in_rows.m_step + ((0 == row % 5) ? 59 : 0);
            if (0 == row % 7)
            {
                lengths[row] = BULK_NULL_LENGTH;
                // A count that is no date. If the converter looked at the counts of NULL rows, the
                // block would be refused instead of converted.
                counts[row] = std::numeric_limits<std::int32_t>::max();  // never read
                continue;
            }
            const CivilDate civil = CivilFromDays(counts[row]);
            values[row] = TDWDate(static_cast<std::int16_t>(civil.m_year), civil.m_month, civil.m_day);
        }
        BulkSourceBlock countBlock;
        countBlock.m_layout = BULK_LAYOUT_DATE_COUNT;
        countBlock.m_rowCount = ROWS;
        countBlock.m_data = counts.data();
        countBlock.m_dataStride = sizeof(std::int32_t);
        countBlock.m_lengths = lengths.data();
        // Copied before the lengths may be taken out of countBlock below. The value block thus
        // keeps its lengths and gives the reference result in both forms of NULL.
        BulkSourceBlock valueBlock = countBlock;
        valueBlock.m_layout = BULK_LAYOUT_STRIDED;
        valueBlock.m_data = values.data();
        valueBlock.m_dataStride = sizeof(TDWDate);
        // A validity bitmap from bit 3 of its first byte: set for the rows that hold a value.
        std::vector<unsigned char> validity((ROWS + 3 + 7) / 8, 0);
        for (std::uint32_t row = 0; row < ROWS; ++row)
        {
            if (BULK_NULL_LENGTH != lengths[row])
            {
                validity[(row + 3) / 8] |= static_cast<unsigned char>(1U << ((row + 3) % 8));
            }
        }
        if (in_isBitmapAlone)
        {
            countBlock.m_lengths = nullptr;
            countBlock.m_hasNullBitmap = true;
            countBlock.m_nullBitmap.m_bytes = validity.data();
            countBlock.m_nullBitmap.m_size = validity.size();
            countBlock.m_nullBitmap.m_firstBit = 3;
            countBlock.m_nullBitmap.m_isValidity = true;
        }

        using DateConverter = SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_TYPE_DATE, C>, 0>;
        SqlToCFunctorSettings settings;
        settings.m_bufferLength = in_elementLength;
        settings.m_targetEncoding = ENC_UTF16_LE;
        struct Outcome
        {
            std::vector<unsigned char> m_target;
            std::vector<unsigned char> m_slots = std::vector<unsigned char>(ROWS * LENGTH_STRIDE, 0x5A);
            BulkRowListener m_listener;
            std::uint32_t m_converted = 0;
        };
        // Runs one block with a new converter and listener and the target poisoned afresh, so that
        // the outcomes differ only through the block given.
        const auto convert = [&](const BulkSourceBlock& in_block, Outcome& io_outcome, bool in_hasTarget) {
            DateConverter converter{settings};
            io_outcome.m_target.assign(ROWS * static_cast<std::size_t>(targetStride), FunctorTest::POISON);
            // Starts away from 1, so a row number counted from the start of the block or of a run
            // would not match.
            io_outcome.m_listener.m_row = 7;
            io_outcome.m_converted = converter.Convert(in_block, in_hasTarget ? io_outcome.m_target.data() : nullptr, in_elementLength, targetStride,
                                                       reinterpret_cast<SQLLEN*>(io_outcome.m_slots.data()), LENGTH_STRIDE, io_outcome.m_listener);
        };
        // The layout must be taken by the converter itself; the comparison would say nothing if
        // counts were not read at all.
        ASSERT_TRUE(DateConverter{settings}.ReadsLayout(BULK_LAYOUT_DATE_COUNT));
        for (const bool hasTarget : {true, false})
        {
            Outcome fromCounts;
            Outcome fromValues;
            convert(countBlock, fromCounts, hasTarget);
            convert(valueBlock, fromValues, hasTarget);
            EXPECT_EQ(ROWS, fromCounts.m_converted);
            EXPECT_EQ(fromValues.m_target, fromCounts.m_target);
            // The slots are compared as raw bytes, with the gaps between them.
            EXPECT_EQ(fromValues.m_slots, fromCounts.m_slots);
            EXPECT_EQ(fromValues.m_listener.m_posted, fromCounts.m_listener.m_posted);
            EXPECT_EQ(7 + ROWS, fromCounts.m_listener.m_row);
        }

        // Row 100 breaks the layout: the rows of the runs before it keep their results.
        counts[100] = static_cast<std::int32_t>(CIVIL_SHORT_LAST_DAY + 1);
        Outcome refused;
        Outcome fromValues;
        convert(valueBlock, fromValues, true);
        EXPECT_EQ("InvalidArgument", Testing::CatchError([&] { convert(countBlock, refused, true); }).m_key);
        // Only the 64 rows of the first run are compared; nothing is asked here about the rows of
        // the run that was refused.
        const std::ptrdiff_t kept = 64 * targetStride;
        EXPECT_TRUE(std::equal(refused.m_target.begin(), refused.m_target.begin() + kept, fromValues.m_target.begin()));
    }

    TEST(SqlToCBulkConverterTest, DayCountsGiveWhatTheirDateValuesGive)
    {
        ExpectDayCountsGiveTheirDateValues<TDW_C_TYPE_DATE>(sizeof(SQL_DATE_STRUCT));
        // 11 bytes hold the ten characters of a date and the terminator. The next call gives 5,
        // too few for it, and the wide form needs 22 bytes for the same 11 units.
        ExpectDayCountsGiveTheirDateValues<TDW_C_CHAR>(11);
        ExpectDayCountsGiveTheirDateValues<TDW_C_CHAR>(5);
        ExpectDayCountsGiveTheirDateValues<TDW_C_WCHAR>(22);
        ExpectDayCountsGiveTheirDateValues<TDW_C_TYPE_TIMESTAMP>(sizeof(SQL_TIMESTAMP_STRUCT));
        // The dates of 1900 to 2099, which SQL_DATE_STRUCT targets look up: every day of
        // some months (month, year and leap-day ends), and steps across the whole range and
        // over its ends; with NULLs as lengths and as the bitmap alone.
        const DayCountRows tableRows[] = {{-25567 - 20, 1}, {10957 - 40, 1}, {-25567 - 400, 487}, {47481 - 140, 1}};
        for (const bool isBitmapAlone : {false, true})
        {
            for (const DayCountRows& rows : tableRows)
            {
                ExpectDayCountsGiveTheirDateValues<TDW_C_TYPE_DATE>(sizeof(SQL_DATE_STRUCT), rows, isBitmapAlone);
                // Text targets get the same rows, to check these dates on a path other than the
                // one for date structures.
                ExpectDayCountsGiveTheirDateValues<TDW_C_CHAR>(11, rows, isBitmapAlone);
            }
        }
        ExpectDayCountsGiveTheirDateValues<TDW_C_TYPE_TIMESTAMP>(sizeof(SQL_TIMESTAMP_STRUCT), DayCountRows{-719162, 24000}, true);
    }

    // Time counts are made into timestamps a run of rows at a time: a block of several runs
    // (NULLs, fractions each cut with a warning, odd strides) leaves what the same values
    // leave as timestamp values, each warning charged to its row; a count that makes no
    // timestamp refuses the block at its run.
    TEST(SqlToCBulkConverterTest, TimeCountsGiveWhatTheirTimestampValuesGive)
    {
        constexpr std::uint32_t ROWS = 150;
        constexpr std::int64_t MICRO = 1000000;
        constexpr std::int32_t TARGET_STRIDE = 19;
        constexpr std::int32_t LENGTH_STRIDE = 12;
        std::vector<std::int64_t> counts(ROWS);
        std::vector<std::int32_t> lengths(ROWS, 16);
        std::vector<TDWTimestamp> values(ROWS);
        for (std::uint32_t row = 0; row < ROWS; ++row)
        {
            // Row 40 is count 0, and each further row adds a day and 0.123457 seconds. Rows before
            // 40 are negative, so their fractions have to be brought into a positive part of a
            // second.
            counts[row] = (static_cast<std::int64_t>(row) - 40) * 86400123457LL;
            if (0 == row % 7)
            {
                lengths[row] = BULK_NULL_LENGTH;
                counts[row] = std::numeric_limits<std::int64_t>::max();  // never read
                continue;
            }
            // The reference values are made one at a time with the same counts and unit. An
            // assertion is used because a count that failed here would leave nothing to compare
            // with.
            ASSERT_TRUE(TimestampFromTimeCount(counts[row], MICRO, values[row]));
        }
        BulkSourceBlock countBlock;
        countBlock.m_layout = BULK_LAYOUT_TIMESTAMP_COUNT;
        countBlock.m_rowCount = ROWS;
        countBlock.m_data = counts.data();
        countBlock.m_dataStride = sizeof(std::int64_t);
        countBlock.m_lengths = lengths.data();
        countBlock.m_timeUnitsPerSecond = MICRO;
        // Copies the lengths, the row count and the unit; only the layout, the data and the stride
        // differ between the two blocks.
        BulkSourceBlock valueBlock = countBlock;
        valueBlock.m_layout = BULK_LAYOUT_STRIDED;
        valueBlock.m_data = values.data();
        valueBlock.m_dataStride = sizeof(TDWTimestamp);

        SqlToCFunctorSettings settings;
        // Keeps three digits of the fraction. Row 41 has the fraction 123457000 nanoseconds, which
        // is cut to 123000000 with a warning.
        settings.m_sourcePrecision = 3;
        using TimestampConverter = SqlToCBulkConverter<SqlToCFunctor<TDW_SQL_TYPE_TIMESTAMP, TDW_C_TYPE_TIMESTAMP>, 0>;
        struct Outcome
        {
            std::vector<unsigned char> m_target = std::vector<unsigned char>(ROWS * TARGET_STRIDE, FunctorTest::POISON);
            std::vector<unsigned char> m_slots = std::vector<unsigned char>(ROWS * LENGTH_STRIDE, 0x5A);
            BulkRowListener m_listener;
            std::uint32_t m_converted = 0;
        };
        const auto convert = [&](const BulkSourceBlock& in_block, Outcome& io_outcome) {
            TimestampConverter converter{settings};
            io_outcome.m_listener.m_row = 7;
            // The elements are 16 bytes long and 19 apart; the three bytes between them must keep
            // their poison in both outcomes.
            io_outcome.m_converted = converter.Convert(in_block, io_outcome.m_target.data(), 16, TARGET_STRIDE,
                                                       reinterpret_cast<SQLLEN*>(io_outcome.m_slots.data()), LENGTH_STRIDE, io_outcome.m_listener);
        };
        ASSERT_TRUE(TimestampConverter{settings}.ReadsLayout(BULK_LAYOUT_TIMESTAMP_COUNT));
        Outcome fromCounts;
        Outcome fromValues;
        convert(countBlock, fromCounts);
        convert(valueBlock, fromValues);
        EXPECT_EQ(ROWS, fromCounts.m_converted);
        EXPECT_EQ(fromValues.m_target, fromCounts.m_target);
        EXPECT_EQ(fromValues.m_slots, fromCounts.m_slots);
        EXPECT_EQ(fromValues.m_listener.m_posted, fromCounts.m_listener.m_posted);
        EXPECT_EQ(7 + ROWS, fromCounts.m_listener.m_row);
        std::size_t cut = 0;
        for (std::uint32_t row = 0; row < ROWS; ++row)
        {
            // A row is cut if anything is left below a millisecond. Of the 150 rows 22 are NULL
            // and row 40 has no fraction, which leaves 127.
            cut += ((BULK_NULL_LENGTH != lengths[row]) && (0 != values[row].Fraction % 1000000)) ? 1 : 0;
        }
        // Checked as a number first, so that the comparison with the posted results cannot pass
        // because both are empty.
        EXPECT_EQ(127u, cut);
        EXPECT_EQ(cut, fromCounts.m_listener.m_posted.size()) << "a cut on every row with digits past the third";

        // Row 100 (in the second run) breaks the layout: the first run keeps its results.
        counts[100] = GetTimeCountRange(MICRO).m_highest + 1;
        Outcome refused;
        const Testing::RaisedError error = Testing::CatchError([&] { convert(countBlock, refused); });
        EXPECT_EQ("InvalidArgument", error.m_key);
        EXPECT_TRUE(std::equal(refused.m_target.begin(), refused.m_target.begin() + 64 * TARGET_STRIDE, fromValues.m_target.begin()));
        // From row 64 on the target is still poison: the run with the bad count is refused as a
        // whole, even for the rows before row 100 in it.
        EXPECT_EQ(std::vector<unsigned char>(ROWS * TARGET_STRIDE - 64 * TARGET_STRIDE, FunctorTest::POISON),
                  std::vector<unsigned char>(refused.m_target.begin() + 64 * TARGET_STRIDE, refused.m_target.end()));
    }
}

namespace Kelvo::Support
{
    using FunctorTest::BulkRowListener;

    /// The rows of the value offsets tests: texts of every kind (empty, cut at each element
    /// size, multi-byte), their offsets, and the same rows as cells.
    struct OffsetRows
    {
        static constexpr std::uint32_t ROWS = 150;
        // The bitmap begins inside a byte, so a converter that treated row 0 as bit 0 would take
        // the NULLs five rows off.
        static constexpr std::uint64_t FIRST_BIT = 5;

        /// How the NULL rows lie: across the 64-row words (every word has some), in the
        /// first word alone (the others have none), or none at all without a bitmap.
        enum class Nulls
        {
            AcrossWords,
            FirstWordOnly,
            NoBitmap
        };

        explicit OffsetRows(Nulls in_nulls)
        {
            // With a terminator "abcdefgh" just fits an element of 9 bytes and "abcdefghi" does
            // not. The multi-byte texts put a character of two, three or four bytes where a short
            // element ends, and the last text is the longest with 18 characters.
            const std::string pieces[] = {"",
                                          "abc",
                                          "abcdefgh",
                                          "abcdefghi",
                                          "caf\xC3\xA9",
                                          "abcdefgh\xE2\x82\xAC",
                                          "\xF0\x9F\x98\x80",
                                          "xyzxyzxyzxyzxyzxyz"};
            const auto isNullAt = [in_nulls](std::uint32_t in_row) {
                switch (in_nulls)
                {
                // Rows 63 and 64 are the last of one word and the first of the next, and the final
                // row ends a word that is not full.
                case Nulls::AcrossWords: return (0 == in_row % 7) || (63 == in_row) || (64 == in_row) || (ROWS - 1 == in_row);
                case Nulls::FirstWordOnly: return (0 == in_row % 7) && (in_row < 64);
                case Nulls::NoBitmap: break;
                }
                return false;
            };
            for (std::uint32_t row = 0; row < ROWS; ++row)
            {
                const bool isNull = isNullAt(row);
                // A NULL row still has seven bytes between its offsets. A converter that went by
                // the offsets alone would give "skipped" instead of NULL.
                m_bytes += isNull ? std::string("skipped") : pieces[row % std::size(pieces)];
                // The end of this row and the start of the next. With the leading 0 there is one
                // offset more than there are rows.
                m_offsets.push_back(static_cast<std::int32_t>(m_bytes.size()));
                if (!isNull)
                {
                    m_validity[(FIRST_BIT + row) / 8] |= static_cast<unsigned char>(1U << ((FIRST_BIT + row) % 8));
                }
            }
            // A second pass, because m_bytes moves while it grows; pointers into it can be taken
            // only once it is complete.
            for (std::uint32_t row = 0; row < ROWS; ++row)
            {
                // Read back from the bitmap, so the cells and the offset block cannot disagree
                // about which rows are NULL.
                const bool isNull = 0 == ((m_validity[(FIRST_BIT + row) / 8] >> ((FIRST_BIT + row) % 8)) & 1U);
                m_cells.push_back(isNull ? BulkSourceCell{nullptr, BULK_NULL_LENGTH}
                                         : BulkSourceCell{m_bytes.data() + m_offsets[row], m_offsets[row + 1] - m_offsets[row]});
            }
            m_cellBlock.m_layout = BULK_LAYOUT_CELLS;
            m_cellBlock.m_rowCount = ROWS;
            m_cellBlock.m_cells = m_cells.data();
            m_offsetBlock.m_layout = BULK_LAYOUT_VALUE_OFFSETS;
            m_offsetBlock.m_rowCount = ROWS;
            m_offsetBlock.m_data = m_bytes.data();
            m_offsetBlock.m_valueOffsets = m_offsets.data();
            // Without a bitmap the flag alone says so; the bitmap fields are still filled in, with
            // the bits of all rows set.
            m_offsetBlock.m_hasNullBitmap = Nulls::NoBitmap != in_nulls;
            m_offsetBlock.m_nullBitmap.m_bytes = m_validity.data();
            m_offsetBlock.m_nullBitmap.m_size = m_validity.size();
            m_offsetBlock.m_nullBitmap.m_firstBit = FIRST_BIT;
            m_offsetBlock.m_nullBitmap.m_isValidity = true;
        }

        // The two blocks and the cells point into this object's own members, so a copy would refer
        // to the original's buffers.
        OffsetRows(const OffsetRows&) = delete;
        OffsetRows& operator=(const OffsetRows&) = delete;

        std::string m_bytes;
        std::vector<std::int32_t> m_offsets = {0};
        // 5 + 150 bits take 20 bytes, which is what ROWS / 8 + 2 gives.
        std::vector<unsigned char> m_validity = std::vector<unsigned char>(ROWS / 8 + 2, 0);
        std::vector<BulkSourceCell> m_cells;
        BulkSourceBlock m_cellBlock;
        BulkSourceBlock m_offsetBlock;
    };

    // Rows given as value offsets with a NULL bitmap leave what the same rows given as cells
    // leave, for the copy, the widening and the direct character converters: bytes, lengths,
    // truncation warnings on their rows (the row number running across 2^32), NULLs across
    // 64-row words and a bitmap from bit 5, words without NULLs and blocks without a bitmap,
    // with and without elements. Offsets missing from the block refuse it before anything is
    // written.
    TEST(SqlToCBulkConverterTest, ValueOffsetsGiveWhatCellsGive)
    {
        constexpr std::uint32_t ROWS = OffsetRows::ROWS;
        struct Outcome
        {
            std::vector<unsigned char> m_bytes;
            std::vector<SQLLEN> m_lengths;
            std::vector<std::string> m_posted;
            std::uint32_t m_row = 0;
        };
        const auto convert = [ROWS](
                                 ISqlToCBulkConverter& io_converter, const BulkSourceBlock& in_block,
                                 std::int32_t in_element, bool in_withTarget)
        {
            Outcome outcome;
            // Elements are packed with no gap, so a write beyond one element damages its neighbour
            // and is seen in the comparison.
            outcome.m_bytes.assign(static_cast<std::size_t>(in_element) * ROWS, FunctorTest::POISON);
            outcome.m_lengths.assign(ROWS, 0x5A5A);
            BulkRowListener listener;
            // Row 40 of the block gets the number UINT32_MAX and row 41 the one after it, so a row
            // number computed per word has to behave there like one counted up row by row.
            listener.m_row = UINT32_MAX - 40;
            EXPECT_EQ(
                ROWS, io_converter.Convert(
                          in_block, in_withTarget ? outcome.m_bytes.data() : nullptr, in_element, in_element,
                          outcome.m_lengths.data(), static_cast<std::int32_t>(sizeof(SQLLEN)), listener));
            outcome.m_posted = listener.m_posted;
            outcome.m_row = listener.m_row;
            return outcome;
        };
        SqlTypeMetadataFactory sqlFactory(ENC_UTF8, ENC_UTF16_LE);
        std::unique_ptr<SqlTypeMetadata> source = sqlFactory.CreateNewSqlTypeMetadata(SQL_VARCHAR);
        source->SetEncoding(ENC_UTF8);
        for (const OffsetRows::Nulls nulls : {OffsetRows::Nulls::AcrossWords, OffsetRows::Nulls::FirstWordOnly, OffsetRows::Nulls::NoBitmap})
        {
            const OffsetRows rows(nulls);
            for (const EncodingType encoding : {ENC_UTF8, ENC_UTF16_LE, ENC_UTF32_LE, ENC_UTF16_BE, ENC_LATIN1})
            {
                SqlCTypeMetadata target((ENC_UTF8 == encoding) || (ENC_LATIN1 == encoding) ? SQL_C_CHAR : SQL_C_WCHAR);
                target.SetEncoding(encoding);
                // 1 byte has no room for text beside a terminator, 9 is not a whole number of
                // UTF-16 or UTF-32 units, and 80 holds the longest text even in UTF-32, where 18
                // characters and a terminator take 76 bytes.
                for (const std::int32_t element : {1, 4, 9, 10, 20, 40, 80})
                {
                    // Set before the converter is created from this metadata, and to the same
                    // length that is later passed to Convert.
                    target.SetBufferLength(element);
                    for (const bool withTarget : {true, false})
                    {
                        SCOPED_TRACE(
                            "NULL rows " + std::to_string(static_cast<int>(nulls)) + ", encoding " + std::to_string(encoding) + ", " +
                            std::to_string(element) + " bytes" + (withTarget ? "" : ", no element"));
                        std::unique_ptr<ISqlToCBulkConverter> converter =
                            CreateCharToCharSqlToCBulkConverter(*source, target);
                        ASSERT_TRUE(converter->ReadsLayout(BULK_LAYOUT_VALUE_OFFSETS));
                        const Outcome fromCells = convert(*converter, rows.m_cellBlock, element, withTarget);
                        const Outcome fromOffsets = convert(*converter, rows.m_offsetBlock, element, withTarget);
                        EXPECT_EQ(fromCells.m_bytes, fromOffsets.m_bytes);
                        EXPECT_EQ(fromCells.m_lengths, fromOffsets.m_lengths);
                        EXPECT_EQ(fromCells.m_posted, fromOffsets.m_posted);
                        EXPECT_EQ(fromCells.m_row, fromOffsets.m_row);
                        if (OffsetRows::Nulls::AcrossWords == nulls)
                        {
                            // Checks one NULL by its value, as the comparisons above would also
                            // pass if both layouts got it wrong in the same way. Row 64 is the
                            // first of the second word.
                            EXPECT_EQ(SQLLEN{SQL_NULL_DATA}, fromOffsets.m_lengths[64]);
                        }
                    }
                }
            }
        }

        const OffsetRows rows(OffsetRows::Nulls::AcrossWords);
        const BulkSourceBlock& offsetBlock = rows.m_offsetBlock;
        SqlCTypeMetadata target(SQL_C_CHAR);
        target.SetEncoding(ENC_UTF8);
        std::unique_ptr<ISqlToCBulkConverter> converter = CreateCharToCharSqlToCBulkConverter(*source, target);
        BulkSourceBlock missing = offsetBlock;
        // The rest of the block stays complete, bitmap and bytes included, so the refusal can come
        // only from the missing offsets.
        missing.m_valueOffsets = nullptr;
        std::vector<SQLLEN> lengths(ROWS, 0x5A5A);
        BulkRowListener listener;
        const Testing::RaisedError error = Testing::CatchError(
            [&]
            {
                converter->Convert(
                    missing, nullptr, 0, 0, lengths.data(), static_cast<std::int32_t>(sizeof(SQLLEN)), listener);
            });
        EXPECT_EQ("InvalidArgument", error.m_key);
        // No slot is written, not even those of NULL rows, which could be told from the bitmap
        // without any offsets.
        EXPECT_EQ(std::vector<SQLLEN>(ROWS, 0x5A5A), lengths);
        EXPECT_EQ(1u, listener.m_row);
    }
}
