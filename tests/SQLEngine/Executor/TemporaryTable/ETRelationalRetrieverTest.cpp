/*
 * Builds a sorted temporary table and a heap table through the relational retriever and checks
 * that both follow the connection's NULL placement, and the sorted table its compression setting
 * too. For each case the connection properties are set first, then the engine is renewed and its
 * context passed to the creating calls. The sorted table is filled, sorted and read in separate
 * steps, while the heap does its own retrieving and keeps only the leading rows.
 */
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../ETree/ETreeTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/MemoryManager.h"
#include "DSI/TemporaryTable/RowBlockProperties.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/Executor/TemporaryTable/ETHeapTable.h"
#include "SQLEngine/Executor/TemporaryTable/ETRelationalRetriever.h"
#include "SQLEngine/Executor/TemporaryTable/ETSortedTemporaryTable.h"
#include "SortTestSupport.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using Kelvo::SQLEngine::ETTesting::OptionalInt;
using Kelvo::SQLEngine::ETTesting::VectorRelation;

namespace
{
    using Ints = std::vector<OptionalInt>;

    // Drains the table from its current position to the end, so a second call without
    // repositioning is not a way to read it again. One holder serves for all rows, hence each
    // value is copied out before the next move; NULL becomes an empty optional.
    Ints ReadInts(DSI::ITemporaryTable& io_table, Support::SqlData& io_holder)
    {
        Ints values;
        while (io_table.Move(DSI::TEMP_TABLE_NEXT, 0))
        {
            io_table.RetrieveData(0, &io_holder, std::int32_t(0), std::int32_t(-1));
            OptionalInt value;
            if (!io_holder.IsNull())
            {
                std::int32_t v = 0;
                std::memcpy(&v, io_holder.GetBuffer(), sizeof(v));
                value = v;
            }
            values.push_back(value);
        }
        return values;
    }

    class ETRelationalRetrieverTest : public KelvoTest::EngineFixture
    {
    };

    // The forms that take the statement's data-engine context read the connection's NULL
    // placement and compression from it; a context that is not consulted leaves NULLs low and
    // blocks uncompressed whatever the connection says.
    TEST_F(ETRelationalRetrieverTest, ContextFormsFollowTheConnection)
    {
        struct Case
        {
            std::uint16_t collation;
            bool compress;
            // The whole expected result for an ascending sort of 3, NULL, 1, 3.
            Ints sorted;
        };
        const Case cases[] = {
            {SQL_NC_HIGH, true, {1, 3, 3, std::nullopt}},
            {SQL_NC_LOW, false, {std::nullopt, 1, 3, 3}},
            {SQL_NC_START, true, {std::nullopt, 1, 3, 3}},
            {SQL_NC_END, false, {1, 3, 3, std::nullopt}},
        };
        auto columns = SortTesting::MakeColumns({{SQL_INTEGER}});
        auto holder = DSI::RowBlockTesting::MakeHolder(*columns, 0);
        DSI::TestSupport::TestMemoryContext memoryContext;
        std::atomic<bool> canceled{false};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.collation);
            SetConnectionProperty(DSI::DSI_CONN_NULL_COLLATION, Support::AttributeData::MakeNewUInt16AttributeData(c.collation));
            SetConnectionProperty(DSI::DSI_CONN_SHOULD_COMPRESS, Support::AttributeData::MakeNewUInt16AttributeData(c.compress ? 1 : 0));
            // Dropping the engine after the properties change keeps a context made under the
            // previous case's settings from being used again.
            m_engine.reset();
            DSIExtDataEngineContext* context = Engine().GetContext().Get();
            {
                VectorRelation operand(Ints{3, std::nullopt, 1, 3});
                operand.Open({});
                std::unique_ptr<ETSortedTemporaryTable> table = ETRelationalRetriever::CreateTable(
                    &memoryContext, {{0, true}}, columns.get(), &operand, 64 * 1024, 8, &canceled, context);
                EXPECT_EQ(c.compress, table->GetSwapManager().GetBlockProperties().IsCompressed());
                ETRelationalRetriever::RetrieveAll(*columns, operand, *table, &canceled);
                table->Sort();
                EXPECT_EQ(c.sorted, ReadInts(*table, *holder));
            }
            {
                // A fresh operand, because the one above has already been read to its end.
                VectorRelation operand(Ints{3, std::nullopt, 1, 3});
                operand.Open({});
                std::unique_ptr<ETHeapTable> heap = ETRelationalRetriever::CreateHeapTable({{0, true}}, columns.get(), &operand, 2, false, context);
                heap->RetrieveAndSort();
                // The heap is limited to two rows, so it must hold the first two of the full
                // order: 1, 3 when NULLs go last, and NULL, 1 when they go first.
                EXPECT_EQ(Ints(c.sorted.begin(), c.sorted.begin() + 2), ReadInts(*heap, *holder));
            }
        }
        // Runs after the tables' scopes have closed, on the shared manager, for this test's query
        // id only.
        DSI::MemoryManager::GetInstance().CleanupMemoryRecords(memoryContext.GetQueryID());
    }
}
