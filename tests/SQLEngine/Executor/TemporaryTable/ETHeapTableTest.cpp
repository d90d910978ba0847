#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../ETree/ETreeTestSupport.h"
#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "DSI/TemporaryTable/RowProperties.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/TemporaryTable/ETHeapTable.h"
#include "SQLEngine/Executor/TemporaryTable/ETTemporaryTable.h"
#include "SQLEngine/Executor/TemporaryTable/SortedTemporaryTableWrapper.h"
#include "SortTestSupport.h"
#include "Support/TypedDataWrapper/SqlData.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using namespace Kelvo::SQLEngine::SortTesting;
using Kelvo::SQLEngine::ETTesting::OptionalInt;
using Kelvo::SQLEngine::ETTesting::VectorRelation;

namespace
{
    using Ints = std::vector<OptionalInt>;

    /// A relation that cannot tell its row count.
    class UncountedRelation : public VectorRelation
    {
    public:
        using VectorRelation::VectorRelation;

        bool GetRowCount(std::uint64_t&) override
        {
            return false;
        }
    };

    class ETHeapTableTest : public ::testing::Test
    {
    protected:
        ETHeapTableTest() : m_columns(MakeColumns({{SQL_INTEGER}})), m_holder(DSI::RowBlockTesting::MakeHolder(*m_columns, 0))
        {
        }

        Ints ReadAll(DSI::ITemporaryTable& io_table)
        {
            Ints values;
            while (io_table.Move(DSI::TEMP_TABLE_NEXT, 0))
            {
                io_table.RetrieveData(0, m_holder.get(), std::int32_t(0), std::int32_t(-1));
                OptionalInt value;
                if (!m_holder->IsNull())
                {
                    std::int32_t v = 0;
                    std::memcpy(&v, m_holder->GetBuffer(), sizeof(v));
                    value = v;
                }
                values.push_back(value);
            }
            return values;
        }

        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
        std::unique_ptr<Support::SqlData> m_holder;
    };

    TEST_F(ETHeapTableTest, KeepsTheFirstRowsInOrder)
    {
        struct Case
        {
            Ints input;
            std::uint64_t heapSize;
            bool ascending;
            Ints expected;
        };
        const Case cases[] = {
            {{5, 1, 4, 2, 3}, 3, true, {1, 2, 3}},
            {{5, 1, 4, 2, 3}, 3, false, {5, 4, 3}},
            {{2, 1}, 3, true, {1, 2}},
            {{3, std::nullopt, 1, std::nullopt}, 3, true, {std::nullopt, std::nullopt, 1}},
            {{3, 3, 3, 1, 3}, 2, true, {1, 3}},
            {{4, 2}, 0, true, {}},
            {{}, 3, true, {}},
        };
        for (const Case& c : cases)
        {
            VectorRelation source(c.input);
            source.Open({});
            ETHeapTable table(m_columns.get(), nullptr, {{0, c.ascending}}, SQL_NC_LOW, &source, c.heapSize, false);
            table.RetrieveAndSort();
            EXPECT_EQ(c.expected, ReadAll(table)) << c.input.size() << " rows, heap " << c.heapSize;
        }
    }

    TEST_F(ETHeapTableTest, LimitFromRowCountRefusesMoreRows)
    {
        VectorRelation fewer(Ints{2, 1});
        fewer.Open({});
        ETHeapTable short_(m_columns.get(), nullptr, {{0, true}}, SQL_NC_LOW, &fewer, 3, true);
        short_.RetrieveAndSort(); // fewer rows than announced: a warning, not an error
        EXPECT_EQ((Ints{1, 2}), ReadAll(short_));

        VectorRelation more(Ints{4, 3, 2, 1});
        more.Open({});
        ETHeapTable table(m_columns.get(), nullptr, {{0, true}}, SQL_NC_LOW, &more, 3, true);
        EXPECT_THROW(table.RetrieveAndSort(), SESqlErrorException);
    }

    TEST_F(ETHeapTableTest, WritingIsRefused)
    {
        VectorRelation source(Ints{1});
        source.Open({});
        ETHeapTable table(m_columns.get(), nullptr, {{0, true}}, SQL_NC_LOW, &source, 3, false);
        EXPECT_ANY_THROW(table.AppendRow());
        EXPECT_ANY_THROW(table.WriteData(0, m_holder.get(), nullptr));
        EXPECT_ANY_THROW(table.SetDataNeeded(0, true));
    }

    /// Columns whose row is exactly 4,096 bytes: integers, of a fixed width (no declared
    /// length bounds a text or binary value, so those never go to the heap).
    std::unique_ptr<DSI::DSIResultSetColumns> RowOf4096()
    {
        std::vector<DSI::RowBlockTesting::ColumnSpec> specs(1, {SQL_INTEGER});
        auto columns = MakeColumns(specs);
        const std::uint64_t width = DSI::RowProperties(columns.get(), nullptr, 0, false).GetMaxRowSize();
        specs.assign(static_cast<std::size_t>(4096 / width), {SQL_INTEGER});
        columns = MakeColumns(specs);
        EXPECT_EQ(4096u, DSI::RowProperties(columns.get(), nullptr, 0, false).GetMaxRowSize());
        return columns;
    }

    TEST_F(ETHeapTableTest, WrapperUsesTheHeapWhenTheRowsFitTwoMebibytes)
    {
        DSI::MemoryManager memory(Budget(16));
        DSI::TestSupport::TestMemoryContext context;
        auto wide = RowOf4096();
        auto lob = MakeColumns({{SQL_LONGVARBINARY, 100000}});
        // A value may be longer than its column declares: never kept in the heap's cells.
        auto bytes = MakeColumns({{SQL_BINARY, 16}});
        auto text = MakeColumns({{SQL_VARCHAR, 16}});
        struct Case
        {
            DSI::IColumns* columns;
            bool hasLimit;
            std::uint64_t limit;
            bool counted;
            std::uint64_t rows;
            bool heap;
            bool fromRowCount;
        };
        const Case cases[] = {
            {wide.get(), true, 512, false, 0, true, false},
            {wide.get(), true, 513, false, 0, false, false},
            {wide.get(), true, 513, true, 512, true, true},
            {wide.get(), false, 0, true, 513, false, false},
            {lob.get(), true, 1, true, 1, false, false},
            {bytes.get(), true, 1, true, 1, false, false},
            {text.get(), true, 1, true, 1, false, false},
        };
        for (const Case& c : cases)
        {
            std::unique_ptr<VectorRelation> operand = c.counted ? std::make_unique<VectorRelation>(Ints(c.rows, 1))
                                                                : std::make_unique<UncountedRelation>(Ints{});
            operand->Open({});
            SortedTemporaryTableWrapper wrapper(&context, *operand, c.columns, {{0, true}}, nullptr, nullptr, SQL_NC_LOW, false, &memory);
            ETRelationalExpr::Context limit;
            limit.m_hasRowLimit = c.hasLimit;
            limit.m_rowLimit = c.limit;
            wrapper.Open(limit);
            EXPECT_EQ(c.heap, wrapper.IsHeapTable()) << c.limit << " " << c.rows;
            EXPECT_EQ(c.fromRowCount, wrapper.IsLimitFromRowCount());
            wrapper.Close();
        }
        memory.CleanupMemoryRecords(context.GetQueryID());
    }

    TEST_F(ETHeapTableTest, WrapperSortsThroughEitherTable)
    {
        DSI::MemoryManager memory(Budget(16));
        DSI::TestSupport::TestMemoryContext context;
        for (const bool withLimit : {true, false})
        {
            UncountedRelation operand(Ints{5, 1, 4, std::nullopt, 2, 3});
            operand.Open({});
            SortedTemporaryTableWrapper wrapper(&context, operand, m_columns.get(), {{0, true}}, nullptr, nullptr, SQL_NC_HIGH, false, &memory);
            ETRelationalExpr::Context context3;
            context3.m_hasRowLimit = withLimit;
            context3.m_rowLimit = 3;
            wrapper.Open(context3);
            EXPECT_EQ(withLimit, wrapper.IsHeapTable());
            wrapper.Sort();
            Ints values;
            while (wrapper.Move(DSI::TEMP_TABLE_NEXT, 0))
            {
                wrapper.RetrieveData(0, m_holder.get(), std::int32_t(0), std::int32_t(-1));
                std::int32_t v = 0;
                std::memcpy(&v, m_holder->GetBuffer(), sizeof(v));
                values.push_back(m_holder->IsNull() ? OptionalInt() : OptionalInt(v));
            }
            EXPECT_EQ(withLimit ? (Ints{1, 2, 3}) : (Ints{1, 2, 3, 4, 5, std::nullopt}), values);
            wrapper.Close();
        }
        memory.CleanupMemoryRecords(context.GetQueryID());
    }
}

namespace FillTesting
{
    using Ints = std::vector<OptionalInt>;

    TEST(ETTemporaryTableTest, FillsBlockByBlockFromItsSource)
    {
        DSI::MemoryManager memory(Budget(4));
        DSI::TestSupport::TestMemoryContext context;
        auto columns = MakeColumns({{SQL_INTEGER}});
        Ints values;
        for (std::int32_t i = 0; i < 3000; ++i)
        {
            values.push_back(i);
        }
        VectorRelation source(values);
        source.Open({});
        {
            auto info = std::make_unique<ETTemporaryTableInfo>(columns.get(), &source, false, &context, false, &memory);
            EXPECT_EQ(nullptr, info->m_longDataCacheTable); // no long column: no cache, no bookmark
            EXPECT_EQ(nullptr, info->m_bookmarkColumn);
            ETTemporaryTable table(&context, std::move(info), &source, 4096, 3, std::make_unique<ETMSSwapAssistant>(0, &memory), false, &memory);
            std::uint64_t fills = 0;
            while (table.FillBlockFromSource())
            {
                ++fills;
                EXPECT_EQ(fills, table.GetSwapManager().GetBlockCount());
            }
            EXPECT_LE(2u, fills);
            EXPECT_EQ(3000u, table.GetNumRows());
            ASSERT_TRUE(table.Move(DSI::TEMP_TABLE_ABSOLUTE, 1234));
            EXPECT_FALSE(table.FillBlockFromSource()); // exhausted: nothing copied, position kept
            EXPECT_EQ(1234u, table.GetCurrentRow());
            auto holder = DSI::RowBlockTesting::MakeHolder(*columns, 0);
            table.RetrieveData(0, holder.get(), std::int32_t(0), std::int32_t(-1));
            std::int32_t value = -1;
            std::memcpy(&value, holder->GetBuffer(), sizeof(value));
            EXPECT_EQ(1234, value);
        }
        memory.CleanupMemoryRecords(context.GetQueryID());
    }
}
