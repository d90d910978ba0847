/*
 * Checks that rows reach the converters with the same values whichever way they enter a block:
 * written one at a time, filled in one pass, or referred to in place. The first cases drive
 * DSBulkFetcher, the later ones use the column buffers and the NULL bitmap directly. The usual
 * course for in-place rows is that the view must point at the source, the buffer is then detached,
 * and the values must still be right when the source has been overwritten. Until a buffer is
 * detached, its source has to stay alive and unchanged.
 */
#include "DSBulkFetchTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>

#include "Support/ErrorException.h"
#include "shared-driversupport/Source/BulkFetch/DSBulkFetcher.h"

namespace Kelvo::DriverSupport::BulkFetchTesting
{
    // With an empty result both the row path and the bulk path return 0 and leave the converter
    // uncalled.
    TEST(DSBulkFetcherTest, NoRowsCallsNoConverter)
    {
        for (const bool isBulk : {false, true})
        {
            ScriptedColumns columns;
            DSBulkFetcher fetcher(columns.m_columns, 500, 100);
            ScriptedProvider provider(0, isBulk);
            RecordingColumn integers(0);
            EXPECT_EQ(0u, fetcher.BulkFetch(provider, 10, {&integers}));
            EXPECT_EQ(0, integers.m_calls.load());
        }
    }

    // Reads the same 13 rows in blocks of 8 through both kinds of provider. The fetches return 8,
    // then the remaining 5, then 0, which marks the end of the data. The array seen is indexed by
    // path (false is 0, true is 1) and then by column, and both paths must agree entry for entry.
    TEST(DSBulkFetcherTest, RowAndBulkPathsFillTheSameBuffers)
    {
        std::vector<std::string> seen[2][2];
        for (const bool isBulk : {false, true})
        {
            ScriptedColumns columns;
            DSBulkFetcher fetcher(columns.m_columns, 500, 100);
            ScriptedProvider provider(13, isBulk);
            RecordingColumn integers(0);
            RecordingColumn texts(1);
            EXPECT_EQ(8u, fetcher.BulkFetch(provider, 8, {&integers, &texts}));
            EXPECT_EQ(5u, fetcher.BulkFetch(provider, 8, {&integers, &texts}));
            EXPECT_EQ(0u, fetcher.BulkFetch(provider, 8, {&integers, &texts}));
            seen[isBulk][0] = integers.m_values;
            seen[isBulk][1] = texts.m_values;
        }
        EXPECT_EQ(seen[0][0], seen[1][0]);
        EXPECT_EQ(seen[0][1], seen[1][1]);
        // An assertion that stops the test, because the lines below index the vector directly. The
        // quotes around texts keep an empty value apart from a NULL.
        ASSERT_EQ(13u, seen[0][0].size());
        EXPECT_EQ("NULL", seen[0][0][0]);
        EXPECT_EQ("10", seen[0][0][1]);
        EXPECT_EQ("NULL", seen[0][1][0]);
        EXPECT_EQ("'row1'", seen[0][1][1]);
        EXPECT_EQ("''", seen[0][1][2]) << "an empty value has an address and length 0";
    }

    // Marking a row NULL shows in its length entry, while its slot keeps both its bytes and its
    // place, so row i is still found at i * stride. The NULL flag belongs to the current row:
    // NextRow clears it, and the next row starts out as a value.
    TEST(DSBulkFetcherTest, NullIntegerKeepsItsSlot)
    {
        ScriptedColumns columns;
        DSFixedLengthBulkColumnBuffer buffer(columns.m_columns[0], 3);
        const std::int32_t marker = 77;
        std::memcpy(buffer.GetBuffer(), &marker, sizeof(marker));
        buffer.SetNull(true);
        // True means there is room for another row: one of three is filled.
        EXPECT_TRUE(buffer.NextRow());
        const DSBulkColumnView& view = buffer.GetBulkData();
        EXPECT_EQ(Support::BULK_NULL_LENGTH, view.m_lengths[0]);
        std::int32_t slot = 0;
        std::memcpy(&slot, view.m_data, sizeof(slot));
        EXPECT_EQ(77, slot);
        EXPECT_EQ(4, view.m_dataStride);
        EXPECT_FALSE(buffer.IsNull());
    }

    // The element size is that of one value's slot in a fixed-length block. A result of 0 marks a
    // type that has no fixed size, such as VARCHAR, whose values need the variable-length buffer.
    TEST(DSBulkFetcherTest, ElementSizesByType)
    {
        EXPECT_EQ(1u, DSFixedLengthBulkColumnBuffer::GetElementSize(Support::TDW_SQL_BIT));
        EXPECT_EQ(68u, DSFixedLengthBulkColumnBuffer::GetElementSize(Support::TDW_SQL_DECIMAL));
        EXPECT_EQ(6u, DSFixedLengthBulkColumnBuffer::GetElementSize(Support::TDW_SQL_TYPE_DATE));
        EXPECT_EQ(24u, DSFixedLengthBulkColumnBuffer::GetElementSize(Support::TDW_SQL_INTERVAL_DAY_TO_SECOND));
        EXPECT_EQ(0u, DSFixedLengthBulkColumnBuffer::GetElementSize(Support::TDW_SQL_VARCHAR));
    }

    // NextRow returns false for the row that fills the block. That row is still accepted; it is
    // the next GetBuffer or NextRow that throws. With blocks of one row the first NextRow already
    // returns false.
    TEST(DSBulkFetcherTest, WritingPastTheBlockIsRefused)
    {
        ScriptedColumns columns;
        DSFixedLengthBulkColumnBuffer fixed(columns.m_columns[0], 1);
        EXPECT_FALSE(fixed.NextRow());
        EXPECT_THROW(fixed.GetBuffer(), Support::ErrorException);
        EXPECT_THROW(fixed.NextRow(), Support::ErrorException);
        DSVariableLengthBulkColumnBuffer variable(columns.m_columns[1], 1);
        // No space belongs to the row until SetLength has been called, so there is no address to
        // give.
        EXPECT_EQ(nullptr, variable.GetBuffer());
        // 0x80000000 is 2,147,483,648, one more than a signed 32-bit length can hold. The refusal
        // leaves the row open, and the NextRow below still completes it.
        EXPECT_THROW(variable.SetLength(0x80000000u), Support::ErrorException);
        EXPECT_FALSE(variable.NextRow());
        EXPECT_THROW(variable.NextRow(), Support::ErrorException);
    }
}

namespace Kelvo::DriverSupport::BulkFetchTesting
{
    /// Rows written one at a time and in one pass into the same block, growing the area
    /// several times in between: every cell still points at its own bytes.
    TEST(DSBulkFetcherTest, VariableCellsFollowTheAreaAsItGrows)
    {
        ScriptedColumns columns;
        constexpr std::uint32_t ROWS = 300;
        DSVariableLengthBulkColumnBuffer buffer(columns.m_columns[1], ROWS);
        std::vector<std::string> expected;
        // Length and letter both depend on the row, so a cell that points at another row's bytes
        // shows up. Row 100 is "www": 100 % 97 = 3 letters, and 100 % 26 = 22 steps after 'a'.
        // Rows 97, 194 and 291 come out empty without being NULL.
        auto text = [](std::uint32_t in_row) { return std::string(in_row % 97, static_cast<char>('a' + in_row % 26)); };
        // The second pass runs after a Reset, on an area that has already grown, and nothing of
        // the first pass may show through.
        for (int pass = 0; pass < 2; ++pass)
        {
            buffer.Reset(ROWS);
            expected.clear();
            for (std::uint32_t row = 0; row < ROWS / 2; ++row)
            {
                if (0 == row % 7)
                {
                    buffer.SetNull(true);
                    expected.push_back("NULL");
                }
                else
                {
                    const std::string value = text(row);
                    // SetLength has to come before GetBuffer, since it makes the room for the
                    // value. The area may move when it grows, so the address is fetched anew for
                    // each row and not kept.
                    buffer.SetLength(static_cast<std::uint32_t>(value.size()));
                    if (!value.empty())
                    {
                        std::memcpy(buffer.GetBuffer(), value.data(), value.size());
                    }
                    expected.push_back("'" + value + "'");
                }
                buffer.NextRow();
            }
            std::string scratch;
            // The callback returns true for a NULL, or false once it has set address and size. The
            // next call overwrites scratch, so FillRows must copy each value before it asks for
            // another. The index counts from 0 within this call: index 0 is row 150.
            buffer.FillRows(ROWS / 2, [&](std::uint32_t in_index, const void*& out_bytes, std::size_t& out_size) {
                const std::uint32_t row = ROWS / 2 + in_index;
                if (0 == row % 7)
                {
                    expected.push_back("NULL");
                    return true;
                }
                scratch = text(row);
                out_bytes = scratch.data();
                out_size = scratch.size();
                expected.push_back("'" + scratch + "'");
                return false;
            });
            // Rows 0 to 149 and 150 to 299 have filled the block, so one more is refused, even a
            // NULL that needs no bytes.
            EXPECT_THROW(buffer.FillRows(1, [](std::uint32_t, const void*&, std::size_t&) { return true; }), Support::ErrorException);
            RecordingColumn recorder(1);
            EXPECT_EQ(ROWS, recorder.Convert(buffer.GetBulkData()));
            EXPECT_EQ(expected, recorder.m_values) << "pass " << pass;
        }
    }
}

namespace Kelvo::DriverSupport::BulkFetchTesting
{
    // Rows taken in place are read where the source holds them until Detach copies them:
    // after that the source may change or go, and the block keeps its values, also when
    // copied rows follow and the area grows under cells that point elsewhere.
    TEST(DSBulkFetcherTest, RowsTakenInPlaceSurviveTheirSourceOnceDetached)
    {
        ScriptedColumns columns;
        RecordingColumn integers(0);
        RecordingColumn texts(1);

        std::vector<std::int32_t> source = {7, -1, 42, 1000};
        DSFixedLengthBulkColumnBuffer fixed(columns.m_columns[0], 6);
        // The last argument says by index whether a row is NULL, so the -1 in row 1 must come out
        // as NULL and not as a value.
        fixed.ReferRows(reinterpret_cast<const unsigned char*>(source.data()), 4, [](std::uint32_t in_index) { return 1 == in_index; });
        EXPECT_EQ(static_cast<const void*>(source.data()), fixed.GetBulkData().m_data) << "read in place, not copied";
        // Detach copies the rows into memory of the buffer's own. Only after it may the source be
        // overwritten; a block still pointing there would deliver the zeros.
        fixed.Detach();
        source.assign(4, 0);
        // A buffer that already holds rows copies further ones after them.
        const std::int32_t more[] = {5, 6};
        fixed.ReferRows(reinterpret_cast<const unsigned char*>(more), 2, [](std::uint32_t) { return false; });
        EXPECT_EQ(6u, integers.Convert(fixed.GetBulkData()));
        EXPECT_EQ((std::vector<std::string>{"7", "NULL", "42", "1000", "5", "6"}), integers.m_values);

        std::vector<std::string> strings = {"in place", "", std::string(200, 'z')};
        DSVariableLengthBulkColumnBuffer variable(columns.m_columns[1], 8);
        // Hands out the addresses of the strings themselves, not of copies, so the vector must not
        // be changed until Detach. The index wraps around, so the call referText(1, 0) further
        // down takes "in place" a second time.
        const auto referText = [&](std::uint32_t in_count, std::uint32_t in_first) {
            variable.ReferRows(in_count, [&](std::uint32_t in_index, const void*& out_bytes, std::size_t& out_size) {
                const std::string& value = strings[(in_first + in_index) % strings.size()];
                out_bytes = value.data();
                out_size = value.size();
                return false;
            });
        };
        referText(3, 0);
        EXPECT_EQ(static_cast<const void*>(strings[0].data()), variable.GetBulkData().m_cells[0].m_data);
        // Copied rows in between make the area grow while in-place cells are held.
        std::string scratch;
        // These 300 and 301 bytes are copied, as scratch is reused between the two calls. The
        // three cells before them still point into strings, so growth may adjust only the cells
        // that point into the area.
        variable.FillRows(2, [&](std::uint32_t in_index, const void*& out_bytes, std::size_t& out_size) {
            scratch = std::string(300 + in_index, static_cast<char>('a' + in_index));
            out_bytes = scratch.data();
            out_size = scratch.size();
            return false;
        });
        referText(1, 0);
        variable.Detach();
        for (std::string& value : strings)
        {
            // The size stays the same, so each string keeps its storage and just the bytes change.
            // A cell that Detach had missed would read # characters and fail the comparison.
            value.assign(value.size(), '#');
        }
        EXPECT_EQ(6u, texts.Convert(variable.GetBulkData()));
        const auto quoted = [](const std::string& in_text) { return "'" + in_text + "'"; };
        EXPECT_EQ((std::vector<std::string>{quoted("in place"), quoted(""), quoted(std::string(200, 'z')), quoted(std::string(300, 'a')),
                                            quoted(std::string(301, 'b')), quoted("in place")}),
                  texts.m_values);
    }
}

namespace Kelvo::DriverSupport::BulkFetchTesting
{
    // Rows taken in place with their bitmap, for a reader of the NULL bitmap layout, get no
    // lengths: the block is the values and the bitmap alone. Once detached (here by rows
    // written after them) their lengths are what the bitmap says, as for any other reader.
    TEST(DSBulkFetcherTest, RowsTakenWithTheirBitmapAloneGetLengthsOnceDetached)
    {
        ScriptedColumns columns;
        std::vector<std::int32_t> source(70);
        for (std::size_t i = 0; i < source.size(); ++i)
        {
            source[i] = static_cast<std::int32_t>(i) * 3 - 5;
        }
        // NULL at rows 1, 64 and 69, as a validity bitmap from bit 3.
        const std::vector<int> nullRows = {1, 64, 69};
        std::vector<unsigned char> validity(10, 0xFF);
        for (const int row : nullRows)
        {
            // Row r is bit r + 3, counted from the lowest bit of byte 0, and a clear bit means
            // NULL. Row 1 is bit 4 of byte 0; row 64 is bit 67, or bit 3 of byte 8; row 69 is bit
            // 72, or bit 0 of byte 9. Row 64 is the first one after a 64-row word, and row 69 is
            // the last row.
            validity[static_cast<std::size_t>((row + 3) / 8)] &= static_cast<unsigned char>(~(1U << ((row + 3) % 8)));
        }
        const DSBulkNullBitmap bitmap{validity.data(), validity.size(), 3, true};
        for (const bool isReadable : {true, false})
        {
            DSFixedLengthBulkColumnBuffer fixed(columns.m_columns[0], 72);
            fixed.SetNullBitmapReadable(isReadable);
            fixed.ReferRows(reinterpret_cast<const unsigned char*>(source.data()), 70, bitmap);
            const DSBulkColumnView& view = fixed.GetBulkData();
            // A reader that knows the bitmap layout gets a null m_lengths, while any other gets
            // lengths made from the bitmap, with the bitmap still on offer. A converter therefore
            // has to look at the layout before it reads m_lengths.
            EXPECT_EQ(isReadable ? Support::BULK_LAYOUT_STRIDED_NULL_BITMAP : Support::BULK_LAYOUT_STRIDED, view.m_layout);
            EXPECT_EQ(isReadable, nullptr == view.m_lengths);
            EXPECT_TRUE(view.m_hasNullBitmap);
            EXPECT_EQ(static_cast<const void*>(source.data()), view.m_data) << "read in place, not copied";

            const std::int32_t more[] = {8, 9};
            // The buffer already holds 70 rows, so these two are not taken in place: the first 70
            // are detached and the two are copied behind them, which fills the block of 72. Index
            // 1 of this call is row 71, the NULL expected below.
            fixed.ReferRows(reinterpret_cast<const unsigned char*>(more), 2, [](std::uint32_t in_index) { return 1 == in_index; });
            const DSBulkColumnView& detached = fixed.GetBulkData();
            EXPECT_EQ(Support::BULK_LAYOUT_STRIDED, detached.m_layout);
            ASSERT_NE(nullptr, detached.m_lengths);
            EXPECT_EQ(72u, detached.m_rowCount);
            for (std::uint32_t row = 0; row < 72; ++row)
            {
                const bool isNull = (71 == row) || (nullRows.end() != std::find(nullRows.begin(), nullRows.end(), static_cast<int>(row)));
                EXPECT_EQ(isNull ? Support::BULK_NULL_LENGTH : 4, detached.m_lengths[row]) << (isReadable ? "bitmap alone" : "lengths") << ", row " << row;
                if (!isNull)
                {
                    std::int32_t value = 0;
                    std::memcpy(&value, static_cast<const unsigned char*>(detached.m_data) + row * 4, sizeof(value));
                    EXPECT_EQ((row < 70) ? source[row] : more[row - 70], value) << "row " << row;
                }
            }
        }
    }

    // Decimal128 rows are taken in place only when the block's reader says it reads their
    // layout; once detached they are the column's exact numeric values, so rows written
    // after them and every reader of the strided layout see one kind of value.
    TEST(DSBulkFetcherTest, Decimal128RowsTakenInPlaceBecomeValuesOnceDetached)
    {
        std::unique_ptr<Support::SqlTypeMetadata> metadata = Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_DECIMAL);
        metadata->SetPrecision(38);
        metadata->SetScale(2);
        // Room for four rows, of which three are taken in place; the last is for a value written
        // after the detach.
        DSFixedLengthBulkColumnBuffer buffer(metadata.get(), 4);
        std::vector<__int128> source = {12345, -1, 0, -(static_cast<__int128>(1) << 100)};
        const auto* bytes = reinterpret_cast<const unsigned char*>(source.data());
        const auto nullAtOne = [](std::uint32_t in_index) { return 1 == in_index; };

        EXPECT_FALSE(buffer.ReferDecimal128Rows(bytes, 2, 3, nullAtOne)) << "not taken before the reader says it reads the layout";
        buffer.SetDecimal128Readable(true);
        // The arguments after the address are the scale and the row count. At scale 2 the integer
        // 12345 stands for 123.45.
        ASSERT_TRUE(buffer.ReferDecimal128Rows(bytes, 2, 3, nullAtOne));
        const Support::BulkSourceBlock& view = buffer.GetBulkData();
        EXPECT_EQ(Support::BULK_LAYOUT_DECIMAL128, view.m_layout);
        EXPECT_EQ(static_cast<const void*>(bytes), view.m_data);
        EXPECT_EQ(16, view.m_dataStride);
        EXPECT_EQ(2, view.m_decimalScale);
        EXPECT_FALSE(buffer.ReferDecimal128Rows(bytes, 2, 1, nullAtOne)) << "a buffer holding rows takes no more in place";

        buffer.Detach();
        source.assign(4, 0);
        // A row written as a value after the detached ones.
        buffer.SetNull(false);
        // The slot is raw memory, so a value is constructed in it before Set is called. The rows
        // before it are by now of the same type: a strided block has a single stride, and 16-byte
        // integers could not share it with these values.
        new (buffer.GetBuffer()) Support::TDWExactNumericType();
        static_cast<Support::TDWExactNumericType*>(buffer.GetBuffer())->Set(std::string("-7.50"), true);
        buffer.NextRow();

        const Support::BulkSourceBlock& detached = buffer.GetBulkData();
        EXPECT_EQ(Support::BULK_LAYOUT_STRIDED, detached.m_layout);
        ASSERT_EQ(4u, detached.m_rowCount);
        std::vector<std::string> texts;
        for (std::uint32_t i = 0; i < detached.m_rowCount; ++i)
        {
            // The slot of a NULL row is not looked at. The source of row 1 was -1, which would
            // read as -0.01 if its NULL were lost in the detach.
            if (Support::BULK_NULL_LENGTH == detached.m_lengths[i])
            {
                texts.push_back("NULL");
                continue;
            }
            Support::TDWExactNumericType value;
            std::memcpy(static_cast<void*>(&value), static_cast<const unsigned char*>(detached.m_data) + i * detached.m_dataStride, sizeof(value));
            texts.push_back(value.ToString(true));
        }
        EXPECT_EQ((std::vector<std::string>{"123.45", "NULL", "0.00", "-7.50"}), texts);
    }
}

namespace Kelvo::DriverSupport::BulkFetchTesting
{
    /// The rows of a strided block of timestamp values as text with nine fraction digits,
    /// "NULL" for NULL.
    std::vector<std::string> DetachedTimestampTexts(const Support::BulkSourceBlock& in_block)
    {
        // Expects a strided block that has lengths, as a buffer gives once detached: m_lengths is
        // read without a check, and the in-place layouts hold texts or counts where this reads a
        // TDWTimestamp.
        std::vector<std::string> texts;
        for (std::uint32_t i = 0; i < in_block.m_rowCount; ++i)
        {
            if (Support::BULK_NULL_LENGTH == in_block.m_lengths[i])
            {
                texts.push_back("NULL");
                continue;
            }
            Support::TDWTimestamp value;
            std::memcpy(static_cast<void*>(&value), static_cast<const unsigned char*>(in_block.m_data) + i * in_block.m_dataStride, sizeof(value));
            // Nine digits are asked for, yet a fraction of zero is left out altogether: the
            // expected lists have "0001-01-01 00:00:00" beside "2024-02-29 13:45:10.500000000".
            texts.push_back(value.ToString(9, false));
        }
        return texts;
    }

    // Timestamp texts are taken in place only when the block's reader says it reads their
    // layout and every text of the block has the fixed form; once detached they are the
    // column's timestamp values, read from texts that are gone by then.
    TEST(DSBulkFetcherTest, TimestampTextsTakenInPlaceBecomeValuesOnceDetached)
    {
        std::unique_ptr<Support::SqlTypeMetadata> metadata = Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_TYPE_TIMESTAMP);
        DSFixedLengthBulkColumnBuffer buffer(metadata.get(), 4);
        // The texts one after another, as a columnar batch holds them; row 1 is NULL (and its
        // bytes, which are not a timestamp, are never read).
        std::string source = std::string("2024-02-29 13:45:10.5") + "NULL" + "0001-01-01 00:00:00" + "not a timestamp";
        // Row i runs from offset i up to offset i + 1, so four rows need five offsets. Row 0 is
        // bytes 0 to 20, row 1 is 21 to 24, row 2 is 25 to 43 and row 3 is 44 to 58.
        const std::vector<std::int32_t> offsets = {0, 21, 25, 44, 59};
        const auto isNull = [](std::uint32_t in_index) { return 1 == in_index; };

        EXPECT_FALSE(buffer.ReferTimestampTextRows(source.data(), offsets.data(), 3, isNull)) << "not taken before the reader says it reads the layout";
        buffer.SetTimestampTextReadable(true);
        // It is all rows or none: row 3 spoils the block, and the buffer stays empty instead of
        // keeping the first three, so the caller can still write the rows as values. Row 1 does
        // not count against the block because it is NULL.
        EXPECT_FALSE(buffer.ReferTimestampTextRows(source.data(), offsets.data(), 4, isNull)) << "a text out of the fixed form leaves the block to the values";
        EXPECT_EQ(0u, buffer.GetRowsFilled());
        ASSERT_TRUE(buffer.ReferTimestampTextRows(source.data(), offsets.data(), 3, isNull));
        const Support::BulkSourceBlock& view = buffer.GetBulkData();
        EXPECT_EQ(Support::BULK_LAYOUT_TIMESTAMP_TEXT, view.m_layout);
        ASSERT_EQ(3u, view.m_rowCount);
        EXPECT_EQ(static_cast<const void*>(source.data()), view.m_data);
        EXPECT_EQ(offsets.data(), view.m_valueOffsets);
        EXPECT_EQ(Support::BULK_NULL_LENGTH, view.m_lengths[1]);
        EXPECT_NE(Support::BULK_NULL_LENGTH, view.m_lengths[2]);
        EXPECT_FALSE(buffer.ReferTimestampTextRows(source.data(), offsets.data(), 1, isNull)) << "a buffer holding rows takes no more in place";

        // A row written as a value detaches the texts first.
        buffer.SetNull(false);
        *new (buffer.GetBuffer()) Support::TDWTimestamp() = Support::TDWTimestamp(1999, 12, 31, 23, 59, 59, 7);
        // The source is overwritten between GetBuffer and NextRow, so the detach must be complete
        // by the time GetBuffer has returned and cannot be left to NextRow.
        source.assign(source.size(), 'x');
        buffer.NextRow();

        const Support::BulkSourceBlock& detached = buffer.GetBulkData();
        EXPECT_EQ(Support::BULK_LAYOUT_STRIDED, detached.m_layout);
        ASSERT_EQ(4u, detached.m_rowCount);
        EXPECT_EQ((std::vector<std::string>{"2024-02-29 13:45:10.500000000", "NULL", "0001-01-01 00:00:00", "1999-12-31 23:59:59.000000007"}),
                  DetachedTimestampTexts(detached));
    }
}

namespace Kelvo::DriverSupport::BulkFetchTesting
{
    // Timestamps sent as time counts are taken in place only when the block's reader says it
    // reads their layout and every count of the block makes a timestamp; once detached they
    // are the column's timestamp values, made from counts that are gone by then.
    TEST(DSBulkFetcherTest, DayCountsTakenInPlaceBecomeValuesOnceDetached)
    {
        std::unique_ptr<Support::SqlTypeMetadata> metadata = Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_TYPE_DATE);
        DSFixedLengthBulkColumnBuffer buffer(metadata.get(), 4);
        // The counts are days from 1970-01-01. 11016 is 2000-02-29, being 10957 days up to
        // 2000-01-01 plus 59, and -1 is 1969-12-31. Row 1 is NULL over a count that makes no date,
        // and row 3 lies one day past the last accepted one.
        std::vector<std::int32_t> counts = {11016, std::numeric_limits<std::int32_t>::max(), -1,
                                            static_cast<std::int32_t>(Support::CIVIL_SHORT_LAST_DAY + 1)};
        const auto isNull = [](std::uint32_t in_index) { return 1 == in_index; };

        EXPECT_FALSE(buffer.ReferDateCountRows(counts.data(), 3, isNull)) << "not taken before the reader says it reads the layout";
        buffer.SetDateCountReadable(true);
        EXPECT_FALSE(buffer.ReferDateCountRows(counts.data(), 4, isNull)) << "a count of no date leaves the block to the values";
        EXPECT_EQ(0u, buffer.GetRowsFilled());
        ASSERT_TRUE(buffer.ReferDateCountRows(counts.data(), 3, isNull)) << "a NULL row's count is not read";
        const Support::BulkSourceBlock& view = buffer.GetBulkData();
        EXPECT_EQ(Support::BULK_LAYOUT_DATE_COUNT, view.m_layout);
        ASSERT_EQ(3u, view.m_rowCount);
        EXPECT_EQ(static_cast<const void*>(counts.data()), view.m_data);
        EXPECT_EQ(4, view.m_dataStride);
        // The NULLs came from a function and not from a bitmap, so the view has to carry them as
        // lengths.
        EXPECT_EQ(Support::BULK_NULL_LENGTH, view.m_lengths[1]);
        EXPECT_FALSE(buffer.ReferDateCountRows(counts.data(), 1, isNull)) << "a buffer holding rows takes no more in place";

        // A row written as a value detaches the counts first.
        buffer.SetNull(false);
        *new (buffer.GetBuffer()) Support::TDWDate() = Support::TDWDate(1999, 12, 31);
        // Zeroed after GetBuffer and before NextRow: if the rows were detached any later, they
        // would come out as 1970-01-01.
        counts.assign(4, 0);
        buffer.NextRow();

        const Support::BulkSourceBlock& detached = buffer.GetBulkData();
        EXPECT_EQ(Support::BULK_LAYOUT_STRIDED, detached.m_layout);
        ASSERT_EQ(4u, detached.m_rowCount);
        std::vector<std::string> texts;
        for (std::uint32_t i = 0; i < detached.m_rowCount; ++i)
        {
            Support::TDWDate value;
            std::memcpy(static_cast<void*>(&value), static_cast<const unsigned char*>(detached.m_data) + i * detached.m_dataStride, sizeof(value));
            // The slot has been copied out by now whether or not the row is NULL, but the bytes of
            // a NULL row are not turned into text.
            texts.push_back((Support::BULK_NULL_LENGTH == detached.m_lengths[i]) ? "NULL" : value.ToString());
        }
        EXPECT_EQ((std::vector<std::string>{"2000-02-29", "NULL", "1969-12-31", "1999-12-31"}), texts);
    }

    // Day counts taken with their batch's bitmap get no lengths (the converters read the
    // bitmap); a NULL row's count is not held against the block, whatever it is, while a
    // value's is. Once detached the lengths are the bitmap's and the rows the dates.
    TEST(DSBulkFetcherTest, DayCountsTakenWithTheirBitmapGetLengthsOnceDetached)
    {
        std::unique_ptr<Support::SqlTypeMetadata> metadata = Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_TYPE_DATE);
        std::vector<std::int32_t> counts = {11016, std::numeric_limits<std::int32_t>::max(), -1};
        // Row 1 NULL, as a validity bitmap from bit 5.
        const unsigned char validity[] = {static_cast<unsigned char>(0xFF & ~(1U << 6)), 0xFF};
        // Rows 0 to 2 are bits 5 to 7 of the first byte. Clearing bit 6 makes it 0xBF, so row 1
        // alone is NULL. The fields are the bytes, their size, the first bit, and whether a set
        // bit means a value.
        const DSBulkNullBitmap bitmap{validity, sizeof(validity), 5, true};
        DSFixedLengthBulkColumnBuffer buffer(metadata.get(), 4);
        buffer.SetDateCountReadable(true);
        ASSERT_TRUE(buffer.ReferDateCountRows(counts.data(), 3, bitmap));
        const Support::BulkSourceBlock& view = buffer.GetBulkData();
        EXPECT_EQ(Support::BULK_LAYOUT_DATE_COUNT, view.m_layout);
        EXPECT_EQ(nullptr, view.m_lengths);
        EXPECT_TRUE(view.m_hasNullBitmap);
        EXPECT_EQ(static_cast<const void*>(counts.data()), view.m_data);

        // Reset drops the rows taken in place, after which counts may be changed again. What the
        // reader can read is stated once more, so the rest does not depend on Reset keeping it.
        buffer.Reset(4);
        buffer.SetDateCountReadable(true);
        counts[2] = static_cast<std::int32_t>(Support::CIVIL_SHORT_LAST_DAY + 1);
        EXPECT_FALSE(buffer.ReferDateCountRows(counts.data(), 3, bitmap)) << "a value's count of no date leaves the block to the values";
        EXPECT_EQ(0u, buffer.GetRowsFilled());
        // The refused call has left the buffer empty and usable, so the same array and bitmap are
        // taken as soon as row 2 holds a date again.
        counts[2] = -1;
        ASSERT_TRUE(buffer.ReferDateCountRows(counts.data(), 3, bitmap));
        buffer.Detach();
        const Support::BulkSourceBlock& detached = buffer.GetBulkData();
        EXPECT_EQ(Support::BULK_LAYOUT_STRIDED, detached.m_layout);
        ASSERT_NE(nullptr, detached.m_lengths);
        std::vector<std::string> texts;
        for (std::uint32_t i = 0; i < detached.m_rowCount; ++i)
        {
            Support::TDWDate value;
            std::memcpy(static_cast<void*>(&value), static_cast<const unsigned char*>(detached.m_data) + i * detached.m_dataStride, sizeof(value));
            texts.push_back((Support::BULK_NULL_LENGTH == detached.m_lengths[i]) ? "NULL" : value.ToString());
        }
        EXPECT_EQ((std::vector<std::string>{"2000-02-29", "NULL", "1969-12-31"}), texts);
    }

    // Follows the rules of the day counts with 64-bit counts, whose unit the caller gives as units
    // per second. The view passes the unit on, because a count does not tell it. Negative counts
    // must be rounded down when detached: -1 millisecond is second -1 plus 999 milliseconds, hence
    // 1969-12-31 23:59:59.999.
    TEST(DSBulkFetcherTest, TimeCountsTakenInPlaceBecomeValuesOnceDetached)
    {
        std::unique_ptr<Support::SqlTypeMetadata> metadata = Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_TYPE_TIMESTAMP);
        DSFixedLengthBulkColumnBuffer buffer(metadata.get(), 4);
        constexpr std::int64_t MILLI = 1000;
        // 1709214310500 milliseconds are 19782 days, 49510 seconds and half a second, which makes
        // 2024-02-29 13:45:10.5. The 0 in row 1 would read as the start of 1970 if its NULL were
        // lost. Row 3 is one above the highest count that makes a timestamp in this unit.
        std::vector<std::int64_t> counts = {1709214310500, 0, -1, Support::GetTimeCountRange(MILLI).m_highest + 1};
        const auto isNull = [](std::uint32_t in_index) { return 1 == in_index; };

        EXPECT_FALSE(buffer.ReferTimestampCountRows(counts.data(), MILLI, 3, isNull)) << "not taken before the reader says it reads the layout";
        buffer.SetTimestampCountReadable(true);
        EXPECT_FALSE(buffer.ReferTimestampCountRows(counts.data(), MILLI, 4, isNull)) << "a count of no timestamp leaves the block to the values";
        EXPECT_EQ(0u, buffer.GetRowsFilled());
        ASSERT_TRUE(buffer.ReferTimestampCountRows(counts.data(), MILLI, 3, isNull));
        const Support::BulkSourceBlock& view = buffer.GetBulkData();
        EXPECT_EQ(Support::BULK_LAYOUT_TIMESTAMP_COUNT, view.m_layout);
        ASSERT_EQ(3u, view.m_rowCount);
        EXPECT_EQ(static_cast<const void*>(counts.data()), view.m_data);
        EXPECT_EQ(8, view.m_dataStride);
        EXPECT_EQ(MILLI, view.m_timeUnitsPerSecond);
        EXPECT_EQ(Support::BULK_NULL_LENGTH, view.m_lengths[1]);
        EXPECT_FALSE(buffer.ReferTimestampCountRows(counts.data(), MILLI, 1, isNull)) << "a buffer holding rows takes no more in place";

        // A row written as a value detaches the counts first.
        buffer.SetNull(false);
        *new (buffer.GetBuffer()) Support::TDWTimestamp() = Support::TDWTimestamp(1999, 12, 31, 23, 59, 59, 7);
        counts.assign(4, 0);
        buffer.NextRow();

        const Support::BulkSourceBlock& detached = buffer.GetBulkData();
        EXPECT_EQ(Support::BULK_LAYOUT_STRIDED, detached.m_layout);
        ASSERT_EQ(4u, detached.m_rowCount);
        EXPECT_EQ((std::vector<std::string>{"2024-02-29 13:45:10.500000000", "NULL", "1969-12-31 23:59:59.999000000", "1999-12-31 23:59:59.000000007"}),
                  DetachedTimestampTexts(detached));
    }
}

namespace Kelvo::DriverSupport::BulkFetchTesting
{
    // The word-at-a-time fill of NULL flags gives, row by row, what the bitmap's bits say:
    // from every bit of the first two bytes, in both senses, for runs ending inside and at
    // the edges of 64-row words, over bitmaps shorter than the rows (the rows past them are
    // values), all NULL and without NULL.
    TEST(DSBulkFetcherTest, NullBitmapFillsLengthsAsItsBitsSay)
    {
        // 40 bytes are 320 bits, more than the 15 + 200 that the longest run needs, so a table of
        // this size covers every row.
        std::vector<unsigned char> mixed(40);
        for (std::size_t i = 0; i < mixed.size(); ++i)
        {
            mixed[i] = static_cast<unsigned char>(i * 73 + 29);
        }
        // Puts a whole clear byte next to a whole set one just behind the first 64 bits: from bit
        // 0, these are rows 64 to 71 and 72 to 79.
        mixed[8] = 0x00;
        mixed[9] = 0xFF;
        struct Bytes
        {
            const char* m_name;
            std::vector<unsigned char> m_bytes;
        };
        // The shorter tables end inside the longer runs. Three bytes are 24 bits, so from bit 3
        // rows 0 to 20 follow the bitmap and later rows are values. The last table has no bytes
        // and is passed as a null address, so all its rows are values.
        const Bytes tables[] = {
            {"mixed", mixed},
            {"all set", std::vector<unsigned char>(40, 0xFF)},
            {"all clear", std::vector<unsigned char>(40, 0x00)},
            {"short", {0xA5, 0x3C, 0x81}},
            {"one word and a byte", std::vector<unsigned char>(9, 0x7E)},
            {"none", {}},
        };
        constexpr std::int32_t VALUE = 12;
        for (const Bytes& table : tables)
        {
            for (const bool isValidity : {false, true})
            {
                for (std::uint64_t firstBit = 0; firstBit < 16; ++firstBit)
                {
                    // Runs just below, at and just above one word, at and just above two words,
                    // and 200 rows, which are three words and 8 rows more.
                    for (const std::uint32_t rows : {1u, 7u, 63u, 64u, 65u, 128u, 129u, 200u})
                    {
                        DSBulkNullBitmap bitmap;
                        bitmap.m_bytes = table.m_bytes.empty() ? nullptr : table.m_bytes.data();
                        bitmap.m_size = table.m_bytes.size();
                        bitmap.m_firstBit = firstBit;
                        bitmap.m_isValidity = isValidity;
                        // One entry more than the rows, with a marker in it, so that a fill which
                        // finishes its last word beyond the run is noticed.
                        std::vector<std::int32_t> lengths(rows + 1, 0x5A5A);
                        bitmap.FillLengths(lengths.data(), rows, VALUE);
                        for (std::uint32_t i = 0; i < rows; ++i)
                        {
                            const std::uint64_t bit = firstBit + i;
                            // Works out the expected flag bit by bit. A clear bit means NULL in a
                            // validity bitmap, a set bit in the other sense, hence isSet !=
                            // isValidity. 0xA5 has bit 1 clear, so from bit 0 row 1 is NULL as
                            // validity and a value otherwise. The size is tested again for isNull
                            // because a bit past the end leaves isSet false, which would count as
                            // NULL under validity.
                            const bool isSet = (bit / 8 < table.m_bytes.size()) && (0 != ((table.m_bytes[bit / 8] >> (bit % 8)) & 1U));
                            const bool isNull = (bit / 8 < table.m_bytes.size()) && (isSet != isValidity);
                            ASSERT_EQ(isNull, bitmap(i)) << table.m_name << " from bit " << firstBit << ", row " << i;
                            ASSERT_EQ(isNull ? Support::BULK_NULL_LENGTH : VALUE, lengths[i])
                                << table.m_name << (isValidity ? " (validity)" : "") << " from bit " << firstBit << ", " << rows << " rows, row " << i;
                        }
                        EXPECT_EQ(0x5A5A, lengths[rows]) << "nothing written past the rows";
                    }
                }
            }
        }
    }
}

namespace Kelvo::DriverSupport::BulkFetchTesting
{
    // Text taken through its offsets is handed on as offsets, bytes and bitmap (no cell per
    // row) only to a reader of that layout and only into an empty block; once detached, or
    // once rows are written after it, the block holds cells with the same values, which
    // outlive the source.
    TEST(DSBulkFetcherTest, TextTakenThroughItsOffsetsBecomesCellsWhenDetached)
    {
        ScriptedColumns columns;
        std::string bytes = "alphabetagammadelta";
        // Row 2 is the empty range from 9 to 9, so the bitmap alone tells its NULL from an empty
        // text. Row 3 is bytes 9 to 13, "gamma".
        const std::int32_t offsets[] = {0, 5, 9, 9, 14, 19};
        // Validity bits from bit 3: rows 0, 1, 3 and 4 hold values, row 2 is NULL.
        const unsigned char validity[] = {0xD8, 0x00};
        // 0xD8 is binary 11011000. Read upwards from bit 3 it gives 1, 1, 0, 1, 1 for the five
        // rows.
        DSBulkNullBitmap nulls;
        nulls.m_bytes = validity;
        nulls.m_size = sizeof(validity);
        nulls.m_firstBit = 3;
        nulls.m_isValidity = true;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());

        DSVariableLengthBulkColumnBuffer variable(columns.m_columns[1], 8);
        EXPECT_FALSE(variable.ReferValueOffsetRows(offsets, data, 5, nulls)) << "the reader does not take the layout";
        variable.SetValueOffsetsReadable(true);
        // The offsets cover five rows, so a request for nine must be turned down by its count,
        // before any offset is read.
        EXPECT_FALSE(variable.ReferValueOffsetRows(offsets, data, 9, nulls)) << "more rows than the block holds";
        ASSERT_TRUE(variable.ReferValueOffsetRows(offsets, data, 5, nulls));
        const DSBulkColumnView& view = variable.GetBulkData();
        EXPECT_EQ(Support::BULK_LAYOUT_VALUE_OFFSETS, view.m_layout);
        EXPECT_EQ(static_cast<const void*>(data), view.m_data);
        EXPECT_EQ(offsets, view.m_valueOffsets);
        EXPECT_EQ(5u, view.m_rowCount);
        const std::vector<std::string> expected = {"'alpha'", "'beta'", "NULL", "'gamma'", "'delta'"};
        // Converts through the offsets while the source is still intact; the cells made by Detach
        // must later give the same list.
        RecordingColumn inPlace(1);
        inPlace.Convert(view);
        EXPECT_EQ(expected, inPlace.m_values);
        EXPECT_FALSE(variable.ReferValueOffsetRows(offsets, data, 1, nulls)) << "the block already holds rows";

        variable.Detach();
        // The length is unchanged, so the storage stays where it was, and a cell still pointing at
        // the source would read # characters.
        bytes.assign(bytes.size(), '#');
        RecordingColumn detached(1);
        EXPECT_EQ(Support::BULK_LAYOUT_CELLS, variable.GetBulkData().m_layout);
        detached.Convert(variable.GetBulkData());
        EXPECT_EQ(expected, detached.m_values);

        // Rows written after rows taken through offsets: the taken ones become cells first.
        bytes = "xyz";
        const std::int32_t shortOffsets[] = {0, 0, 3};
        // Empties the block for the next rows. That the reader knows the offsets layout still
        // holds afterwards: the call below succeeds without it being set again.
        variable.Reset(8);
        // A default bitmap marks no row as NULL, so row 0, whose range is 0 to 0, must come out as
        // an empty text and not as NULL.
        ASSERT_TRUE(variable.ReferValueOffsetRows(
            shortOffsets, reinterpret_cast<const unsigned char*>(bytes.data()), 2, DSBulkNullBitmap()));
        std::string scratch(100, 'k');
        // The copied value does not lie in the caller's bytes and so cannot be given by an offset
        // into them. The two rows taken before therefore turn into cells first, and all four rows
        // end up in one layout.
        variable.FillRows(
            1,
            [&](std::uint32_t, const void*& out_bytes, std::size_t& out_size)
            {
                out_bytes = scratch.data();
                out_size = scratch.size();
                return false;
            });
        variable.SetNull(true);
        variable.NextRow();
        RecordingColumn mixed(1);
        EXPECT_EQ(Support::BULK_LAYOUT_CELLS, variable.GetBulkData().m_layout);
        mixed.Convert(variable.GetBulkData());
        EXPECT_EQ((std::vector<std::string>{"''", "'xyz'", "'" + scratch + "'", "NULL"}), mixed.m_values);
    }
}
