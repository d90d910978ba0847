#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../../../Support/PlatformAbstraction/FileTestSupport.h"
#include "../ETree/ETreeTestSupport.h"
#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "SQLEngine/DSIExt/SELogicErrorException.h"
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
        KelvoTest::TempDir folder;
        std::vector<OptionalInt> values;
        for (std::int32_t i = 0; i < 5000; ++i)
        {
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
            EXPECT_LT(0, rows);
            counts.push_back(rows);
            total += rows;
            // The join reads the block before asking for the next one.
            ASSERT_TRUE(table.Move(DSI::TEMP_TABLE_ABSOLUTE, total - 1));
        }
        ASSERT_LE(3u, counts.size()); // the join reaches its third block and beyond
        EXPECT_EQ(5000, total);
        EXPECT_EQ(counts.size(), table.GetCachedBlockCount());
        EXPECT_EQ(5000u, operand.m_retrievals); // every row read from the operand once
        // Earlier blocks come back from the row list, not the operand.
        EXPECT_EQ(counts[2], table.MoveToBlock(2));
        EXPECT_EQ(counts[0], table.MoveToBlock(0));
        EXPECT_EQ(5000u, operand.m_retrievals);
        // Rows read back by number hold the operand's values.
        auto holder = DSI::RowBlockTesting::MakeHolder(*columns, 0);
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
        EXPECT_EQ(0u, table.GetCachedBlockCount());
    }

    TEST(ETTableInRowlistTest, EmptyOperandHasNoBlock)
    {
        KelvoTest::TempDir folder;
        VectorRelation operand({});
        auto columns = SortTesting::MakeColumns({{SQL_INTEGER}});
        ETTableInRowlist table(&operand, columns.get(), 4096, Support::kelvo_wstring::CreateFromUTF8(folder.Path().string()));
        table.Open({});
        EXPECT_EQ(-1, table.MoveToBlock(0));
        table.Close();
    }
}
