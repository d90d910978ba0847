/*
 * Checks that ETTableInRowlist reads an operand block by block, caches the blocks and later serves
 * their rows by number. After Open, a test asks for blocks 0, 1, 2 and so on until MoveToBlock
 * returns a negative number, and moves to the last row of each block before asking for the next.
 * The operand's m_retrievals counter then tells whether a row came from the cache or was read
 * again. LongTextRelation replaces the integer operand with long texts and one NULL, whose
 * expected values can be computed from the row number alone.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../../../DSI/DSITestSupport.h"
#include "../ETree/ETreeTestSupport.h"
#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Executor/TemporaryTable/ETTableInRowlist.h"
#include "SortTestSupport.h"
#include "Support/TypedDataWrapper/SqlData.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using Kelvo::SQLEngine::ETTesting::OptionalInt;
using Kelvo::SQLEngine::ETTesting::VectorRelation;

namespace RowlistTesting
{
    TEST(ETTableInRowlistTest, BlocksAreCachedInOrderAndRevisited)
    {
        // Declared before the table so that it is destroyed after it; the folder exists for as
        // long as the table may use it.
        KelvoTest::TempDir folder;
        std::vector<OptionalInt> values;
        for (std::int32_t i = 0; i < 5000; ++i)
        {
            // Value and row number are equal, which lets the reads at the end check a row against
            // its own number. 5000 integers are 20000 bytes, several times the block size of 4096.
            values.push_back(i);
        }
        VectorRelation operand(values);
        auto columns = SortTesting::MakeColumns({{SQL_INTEGER}});
        ETTableInRowlist table(&operand, columns.get(), 4096, Support::kelvo_wstring::CreateFromUTF8(folder.Path().string()));
        table.Open({});
        std::vector<std::int64_t> counts;
        std::int64_t total = 0;
        for (std::uint64_t block = 0;; ++block)
        {
            const std::int64_t rows = table.MoveToBlock(block);
            if (rows < 0)
            {
                break;
            }
            // A block is never empty: the end is reported by a negative count, not by 0.
            EXPECT_LT(0, rows);
            counts.push_back(rows);
            // Row numbers run through the whole table, not from 0 in each block. With blocks of
            // 500 and 400 rows, total would be 900 after the second and its last row number 899.
            total += rows;
            // The join reads the block before asking for the next one.
            ASSERT_TRUE(table.Move(DSI::TEMP_TABLE_ABSOLUTE, total - 1));
        }
        // Also guards the use of counts[2] below.
        ASSERT_LE(3u, counts.size()); // the join reaches its third block and beyond
        EXPECT_EQ(5000, total);
        // Every block is still cached at the end, including the first ones.
        EXPECT_EQ(counts.size(), table.GetCachedBlockCount());
        EXPECT_EQ(5000u, operand.m_retrievals); // every row read from the operand once
        // Earlier blocks come back from the row list, not the operand.
        EXPECT_EQ(counts[2], table.MoveToBlock(2));
        EXPECT_EQ(counts[0], table.MoveToBlock(0));
        // Going back to blocks 2 and 0 must leave the counter where it was.
        EXPECT_EQ(5000u, operand.m_retrievals);
        // Rows read back by number hold the operand's values.
        auto holder = DSI::RowBlockTesting::MakeHolder(*columns, 0);
        // The first row of the table, the first row of the second block, and the last row.
        // counts[0] is the number of rows in block 0 and so the number of the row right after it.
        for (const std::int64_t row : {std::int64_t(0), counts[0], std::int64_t(4999)})
        {
            ASSERT_TRUE(table.Move(DSI::TEMP_TABLE_ABSOLUTE, row));
            table.RetrieveData(0, holder.get(), std::int32_t(0), std::int32_t(-1));
            std::int32_t value = -1;
            std::memcpy(&value, holder->GetBuffer(), sizeof(value));
            EXPECT_EQ(row, value);
        }
        table.Close();
    }

    // A block can be asked for only when all before it have been read: 1 is refused before 0, and
    // 2 right after 0. A refusal leaves the table usable, since the correct next block is still
    // delivered after each one.
    TEST(ETTableInRowlistTest, BlocksOutOfOrderAreRefused)
    {
        KelvoTest::TempDir folder;
        VectorRelation operand(std::vector<OptionalInt>(3000, 7));
        auto columns = SortTesting::MakeColumns({{SQL_INTEGER}});
        ETTableInRowlist table(&operand, columns.get(), 4096, Support::kelvo_wstring::CreateFromUTF8(folder.Path().string()));
        table.Open({});
        EXPECT_THROW(table.MoveToBlock(1), SELogicErrorException);
        EXPECT_LT(0, table.MoveToBlock(0));
        EXPECT_THROW(table.MoveToBlock(2), SELogicErrorException);
        EXPECT_LT(0, table.MoveToBlock(1));
        table.Close();
        // Closing drops the cached blocks.
        EXPECT_EQ(0u, table.GetCachedBlockCount());
    }

    TEST(ETTableInRowlistTest, EmptyOperandHasNoBlock)
    {
        KelvoTest::TempDir folder;
        VectorRelation operand({});
        auto columns = SortTesting::MakeColumns({{SQL_INTEGER}});
        ETTableInRowlist table(&operand, columns.get(), 4096, Support::kelvo_wstring::CreateFromUTF8(folder.Path().string()));
        table.Open({});
        // The end is reported at the very first block, with no empty block before it.
        EXPECT_EQ(-1, table.MoveToBlock(0));
        table.Close();
    }
}

namespace RowlistTesting
{
    /// One LONGVARCHAR column: row i holds 200 + 37 * (i mod 20) copies of a letter; row 3 is NULL.
    class LongTextRelation : public VectorRelation
    {
    public:
        // The base gets one dummy integer per row, which gives it the row count to move over; the
        // zeros are never returned, as RetrieveData is overridden.
        explicit LongTextRelation(std::size_t in_rows) : VectorRelation(std::vector<OptionalInt>(in_rows, 0))
        {
        }

        // Row 19 is 200 + 37 * 19 = 903 times 't', and row 250 is 570 times 'q'. Lengths repeat
        // every 20 rows and letters every 26, so a text taken from a nearby row differs in length
        // or letter.
        static std::optional<std::string> ValueOf(std::int64_t in_row)
        {
            if (3 == in_row)
            {
                return std::nullopt;
            }
            return std::string(200 + 37 * static_cast<std::size_t>(in_row % 20), static_cast<char>('a' + in_row % 26));
        }

        bool RetrieveData(std::uint16_t /*in_column*/, ETDataRequest& io_request) override
        {
            ++m_retrievals;
            Support::SqlData* data = io_request.GetSqlData();
            const std::optional<std::string> value = ValueOf(m_position);
            data->SetNull(!value);
            if (value)
            {
                // The length is set before the buffer is asked for, so the pointer belongs to the
                // holder as sized for this value.
                data->SetLength(static_cast<std::uint32_t>(value->size()));
                std::memcpy(data->GetBuffer(), value->data(), value->size());
            }
            return false;
        }
    };

    // The 600 rows hold about 330000 bytes of text against a block size of 8192, so the values are
    // spread over many blocks.
    TEST(ETTableInRowlistTest, LongValuesComeBackWholeFromTheCache)
    {
        KelvoTest::TempDir folder;
        LongTextRelation operand(600);
        auto columns = SortTesting::MakeColumns({{SQL_LONGVARCHAR, 100000}});
        DSI::TestSupport::TestMemoryContext context;
        ETTableInRowlist table(&operand, columns.get(), 8192, Support::kelvo_wstring::CreateFromUTF8(folder.Path().string()), &context);
        table.Open({});
        std::int64_t total = 0;
        for (std::uint64_t block = 0;; ++block)
        {
            const std::int64_t rows = table.MoveToBlock(block);
            if (rows < 0)
            {
                break;
            }
            total += rows;
            ASSERT_TRUE(table.Move(DSI::TEMP_TABLE_ABSOLUTE, total - 1));
        }
        ASSERT_EQ(600, total);
        auto holder = DSI::RowBlockTesting::MakeHolder(*columns, 0);
        // Row 0 has the shortest length, row 3 is the NULL, row 19 has the longest length, row 250
        // lies in the middle and row 599 is the last.
        for (const std::int64_t row : {std::int64_t(0), std::int64_t(3), std::int64_t(19), std::int64_t(250), std::int64_t(599)})
        {
            ASSERT_TRUE(table.Move(DSI::TEMP_TABLE_ABSOLUTE, row));
            // Clears what the previous row left in the holder, so a NULL seen after the read was
            // set by that read.
            holder->SetNull(false);
            table.RetrieveData(0, holder.get(), std::int32_t(0), std::int32_t(-1));
            const std::optional<std::string> expected = LongTextRelation::ValueOf(row);
            ASSERT_EQ(!expected, holder->IsNull()) << row;
            if (expected)
            {
                // The length is asserted first, as the comparison below builds its string from it.
                ASSERT_EQ(expected->size(), holder->GetLength()) << row;
                EXPECT_EQ(*expected, std::string(static_cast<const char*>(holder->GetBuffer()), holder->GetLength())) << row;
            }
        }
        table.Close();
    }
}
