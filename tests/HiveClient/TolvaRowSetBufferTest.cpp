/*
 * Checks which rows of a fetched row set a buffer delivers, and where it places the cursor that
 * walks the null bitmaps. A fixture supplies the buffer and a page whose columns the tests fill,
 * and column preparers are added to it before the row set is fetched. Each row set gives at most
 * one step to a sub page, and NewRowSetFetched makes the next step possible.
 */
#include "TolvaRowSetTestSupport.h"

#include "HiveClient/TolvaHS2DataRetrievers.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Tolva::RowSetTesting
{
    namespace
    {
        struct SubPageCase
        {
            const char* m_name;
            std::uint32_t m_rowCount;
            std::int64_t m_rowsToSkip;
            bool m_hasSubPage;
            std::int64_t m_startRow;
            std::uint32_t m_endRow;
        };
    }

    TEST(TolvaRowSetBufferTest, FreshBufferHasRowsAndNoSubPage)
    {
        PageFixture fixture;
        EXPECT_TRUE(fixture.m_buffer->m_hasRows);
        EXPECT_TRUE(fixture.m_buffer->m_isNewRowSetPending);
        // Arbitrary leftovers of an earlier sub page, so the zeros checked below must come from
        // NewRowSetFetched.
        fixture.m_buffer->m_subPageStartRow = 7;
        fixture.m_buffer->m_subPageEndRow = 9;
        fixture.m_buffer->NewRowSetFetched();
        EXPECT_EQ(0, fixture.m_buffer->m_subPageStartRow);
        EXPECT_EQ(0u, fixture.m_buffer->m_subPageEndRow);
    }

    TEST(TolvaRowSetBufferTest, SubPageSkipsRowsDeliveredBefore)
    {
        // The number of skipped rows becomes the start row without being cut to the row count, and
        // the row count becomes the end row. There is a sub page only while start is below end:
        // skipping 12 of 10 leaves 12 and 10, and the step fails.
        const SubPageCase CASES[] = {
            {"empty row set", 0, 0, false, 0, 0},
            {"whole row set", 10, 0, true, 0, 10},
            {"3 of 10 skipped", 10, 3, true, 3, 10},
            {"all 10 skipped", 10, 10, false, 10, 10},
            {"more than the row set skipped", 10, 12, false, 12, 10},
        };
        for (const SubPageCase& c : CASES)
        {
            SCOPED_TRACE(c.m_name);
            PageFixture fixture;
            EXPECT_EQ(c.m_hasSubPage, fixture.Fetched(c.m_rowCount, c.m_rowsToSkip));
            EXPECT_EQ(c.m_startRow, fixture.m_buffer->m_subPageStartRow);
            EXPECT_EQ(c.m_endRow, fixture.m_buffer->m_subPageEndRow);
        }
    }

    TEST(TolvaRowSetBufferTest, SecondStepFailsUntilNextRowSet)
    {
        PageFixture fixture;
        ASSERT_TRUE(fixture.Fetched(5));
        // The first step was taken inside Fetched. A failed step does not make the next one
        // succeed.
        EXPECT_FALSE(fixture.m_buffer->MoveToNextNonEmptySubPage());
        EXPECT_FALSE(fixture.m_buffer->MoveToNextNonEmptySubPage());
        fixture.m_buffer->NewRowSetFetched();
        EXPECT_TRUE(fixture.m_buffer->MoveToNextNonEmptySubPage());
    }

    TEST(TolvaRowSetBufferTest, NullCursorStartsAtFirstDeliveredRow)
    {
        struct Case
        {
            std::int64_t m_rowsToSkip;
            std::uint32_t m_byte;
            std::uint8_t m_bit;
        };
        // The cursor is the first delivered row split into byte and bit: skipping 10 rows gives
        // byte 10 / 8 = 1 and bit 10 % 8 = 2.
        for (const Case c : {Case{0, 0, 0}, Case{3, 0, 3}, Case{10, 1, 2}})
        {
            SCOPED_TRACE(c.m_rowsToSkip);
            PageFixture fixture;
            fixture.Page().columns.resize(1);
            fixture.Page().columns[0].i32Val.values.assign(20, 0);
            fixture.Page().columns[0].i32Val.nulls = NullBits(20, {});
            fixture.AddPreparer(Support::TDW_SQL_SINTEGER, NATIVE_INT32, 0);
            // A cursor left elsewhere makes the case without skipped rows prove a reset to 0, 0.
            fixture.m_buffer->m_nullBitmapByteIndex = 9;
            fixture.m_buffer->m_nullBitmapBitIndex = 5;
            ASSERT_TRUE(fixture.Fetched(20, c.m_rowsToSkip));
            EXPECT_EQ(c.m_byte, fixture.m_buffer->m_nullBitmapByteIndex);
            EXPECT_EQ(c.m_bit, fixture.m_buffer->m_nullBitmapBitIndex);
            ASSERT_EQ(1u, fixture.m_buffer->m_nullBitmapLengths.size());
            // Twenty rows need three bytes of bitmap, the last one partly used.
            EXPECT_EQ(3u, fixture.m_buffer->m_nullBitmapLengths[0]);
        }
    }

    TEST(TolvaRowSetBufferTest, WithoutPreparersNullCursorIsKept)
    {
        PageFixture fixture;
        // With no preparer there is no bitmap to position on, so fetching must leave these values
        // alone.
        fixture.m_buffer->m_nullBitmapByteIndex = 2;
        fixture.m_buffer->m_nullBitmapBitIndex = 6;
        ASSERT_TRUE(fixture.Fetched(4));
        EXPECT_EQ(2u, fixture.m_buffer->m_nullBitmapByteIndex);
        EXPECT_EQ(6u, fixture.m_buffer->m_nullBitmapBitIndex);
        // Advancing moves one bit at a time and carries after bit 7: from byte 2, bit 6 to bit 7,
        // then to byte 3, bit 0.
        fixture.m_buffer->AdvanceNullCursor();
        EXPECT_EQ(2u, fixture.m_buffer->m_nullBitmapByteIndex);
        EXPECT_EQ(7u, fixture.m_buffer->m_nullBitmapBitIndex);
        fixture.m_buffer->AdvanceNullCursor();
        EXPECT_EQ(3u, fixture.m_buffer->m_nullBitmapByteIndex);
        EXPECT_EQ(0u, fixture.m_buffer->m_nullBitmapBitIndex);
    }

    TEST(TolvaRowSetBufferTest, PreparerKeepsOneScratchStringOnlyForConvertedNumbers)
    {
        PageFixture fixture;
        fixture.Page().columns.resize(3);
        fixture.Page().columns[0].i32Val.values = {1, 2};
        fixture.Page().columns[1].stringVal.values = {"a", "b"};
        fixture.Page().columns[2].binaryVal.values = {"x", "y"};
        // Only the first column turns numbers into text and needs a string to write into. The
        // other two pair string and binary data, and the sibling value list stays empty.
        fixture.AddPreparer(Support::TDW_SQL_VARCHAR, NATIVE_INT32, 0);
        fixture.AddPreparer(Support::TDW_SQL_VARBINARY, NATIVE_STRING, 1);
        fixture.AddPreparer(Support::TDW_SQL_VARCHAR, NATIVE_BINARY, 2);
        // The second round fetches over the same page, so a preparer that added a scratch string
        // each time would leave two.
        for (int step = 0; step < 2; ++step)
        {
            ASSERT_TRUE(fixture.Fetched(2));
            EXPECT_EQ(std::vector<std::string>{""}, fixture.Page().columns[0].stringVal.values);
            EXPECT_EQ(2u, fixture.Page().columns[0].i32Val.values.size());
            EXPECT_TRUE(fixture.Page().columns[1].binaryVal.values.empty());
            EXPECT_TRUE(fixture.Page().columns[2].stringVal.values.empty());
            // One length is kept per preparer, and it is 0 for these columns because none was
            // given a bitmap.
            EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 0}), fixture.m_buffer->m_nullBitmapLengths);
        }
    }

    TEST(TolvaRowSetBufferTest, PreparerOfDateOverNumbersIsRefused)
    {
        // The refusal comes when the preparer is created, before any row set is involved.
        EXPECT_EQ("UnsupportedDataConversionError",
                  CatchError([] { TolvaDataRetrieverFactory::CreatePreparer(Support::TDW_SQL_TYPE_DATE, NATIVE_INT32, 0); }).m_key);
    }
}
