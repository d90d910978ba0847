/*
 * Sorts small and large two-column integer tables with ETSortedTemporaryTable and checks which
 * rows come back, in what order and under which move mode. The fixture's Make builds a table and
 * fills it with the given keys plus a running id; a test then sorts it and reads column 0 back
 * through Key or ReadKeys. Writing and reading share the same holders, and the table works on the
 * fixture's memory manager, context, columns and cancel flag through pointers. The tests cover
 * duplicate removal, calls refused in the wrong state, scrolling, and a sort that is cancelled and
 * then run again.
 */
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "SQLEngine/Executor/TemporaryTable/ETSortedTemporaryTable.h"
#include "SortTestSupport.h"
#include "Support/DiagState.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/TypedDataWrapper/SqlData.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using namespace Kelvo::SQLEngine::SortTesting;

namespace
{
    class ETSortedTemporaryTableTest : public ::testing::Test
    {
    protected:
        ETSortedTemporaryTableTest() : m_memory(Budget(1)), m_columns(MakeColumns({{SQL_INTEGER}, {SQL_INTEGER}}))
        {
            m_key = DSI::RowBlockTesting::MakeHolder(*m_columns, 0);
            m_id = DSI::RowBlockTesting::MakeHolder(*m_columns, 1);
        }

        // The table points at m_memory, so it has to go before the query's memory records are
        // cleaned up. Left to the implicit member destruction it would go only after this body had
        // run.
        ~ETSortedTemporaryTableTest() override
        {
            m_table.reset();
            m_memory.CleanupMemoryRecords(m_context.GetQueryID());
        }

        // Each call replaces the fixture's table, so a reference returned by an earlier call is
        // dead afterwards. The only sort key is column 0; column 1 takes the row's place in the
        // input (keys {30, 10} give ids 0 and 1) and is not part of the ordering.
        ETSortedTemporaryTable& Make(std::vector<std::optional<std::int32_t>> in_keys, std::uint64_t in_blockSize = 64 * 1024)
        {
            m_table = std::make_unique<ETSortedTemporaryTable>(&m_context, std::vector<SESortSpec>{{0, true}},
                                                               std::make_unique<ETTemporaryTableInfo>(m_columns.get()), nullptr, in_blockSize,
                                                               8, &m_canceled, nullptr, SQL_NC_LOW, false, &m_memory);
            std::int32_t id = 0;
            for (const std::optional<std::int32_t>& key : in_keys)
            {
                m_table->AppendRow();
                Set(*m_key, key);
                Set(*m_id, id++);
                m_table->WriteData(0, m_key.get(), nullptr);
                m_table->WriteData(1, m_id.get(), nullptr);
            }
            return *m_table;
        }

        // For NULL only the flag changes and the buffer keeps its old bytes, so a reader must test
        // IsNull before it looks at the value.
        static void Set(Support::SqlData& io_holder, std::optional<std::int32_t> in_value)
        {
            io_holder.SetNull(!in_value);
            if (in_value)
            {
                std::memcpy(io_holder.GetBuffer(), &*in_value, sizeof(std::int32_t));
            }
        }

        // Reads the row the cursor stands on, so a successful Move must come first. The value
        // lands in m_key, the holder Make wrote from.
        std::optional<std::int32_t> Key()
        {
            m_table->RetrieveData(0, m_key.get(), std::int32_t(0), std::int32_t(-1));
            if (m_key->IsNull())
            {
                return std::nullopt;
            }
            std::int32_t value = 0;
            std::memcpy(&value, m_key->GetBuffer(), sizeof(value));
            return value;
        }

        // Collects from the cursor's present place up to the first refused move; it returns the
        // whole result only when nothing has been read since the sort.
        std::vector<std::optional<std::int32_t>> ReadKeys()
        {
            std::vector<std::optional<std::int32_t>> keys;
            while (m_table->Move(DSI::TEMP_TABLE_NEXT, 0))
            {
                keys.push_back(Key());
            }
            return keys;
        }

        DSI::MemoryManager m_memory;
        DSI::TestSupport::TestMemoryContext m_context;
        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
        std::unique_ptr<Support::SqlData> m_key;
        std::unique_ptr<Support::SqlData> m_id;
        // The table gets the address of this flag, so a test can raise or clear it after Make and
        // the next Sort sees the change.
        std::atomic<bool> m_canceled{false};
        std::unique_ptr<ETSortedTemporaryTable> m_table;
    };

    using Keys = std::vector<std::optional<std::int32_t>>;

    TEST_F(ETSortedTemporaryTableTest, DistinctSkipsRowsEqualOnTheKeys)
    {
        struct Case
        {
            Keys input;
            Keys distinct;
        };
        // The first input sorts to 1, 1, 2, 2, 2, 3 and must come back as 1, 2, 3. The expected
        // lists also fix that NULL sorts before 5, and that an empty table yields no row rather
        // than an error.
        const Case cases[] = {
            {{2, 1, 3, 2, 1, 2}, {1, 2, 3}},
            {{std::nullopt, 5, std::nullopt, std::nullopt}, {std::nullopt, 5}}, // NULL keys are duplicates of each other
            {{std::nullopt, std::nullopt}, {std::nullopt}},
            {{7}, {7}},
            {{}, {}},
        };
        for (const Case& c : cases)
        {
            ETSortedTemporaryTable& table = Make(c.input);
            table.SetMoveMode(ET_MOVE_DISTINCT);
            table.Sort();
            EXPECT_EQ(c.distinct, ReadKeys()) << c.input.size() << " rows";
        }
    }

    TEST_F(ETSortedTemporaryTableTest, DistinctAcrossBlocksAndSpills)
    {
        Keys input;
        for (std::int32_t i = 0; i < 60000; ++i)
        {
            // 7919 leaves 1 when divided by 37, so the keys run 0 to 36 over and over (i = 38
            // gives 1). The largest product, 59999 * 7919 = 475132081, still fits 32 bits.
            input.push_back((i * 7919) % 37);
        }
        // Each key occurs at least 1621 times. At 8 bytes of values a row that is about 12968
        // bytes, more than three blocks of 4096, so duplicates must also be recognised across
        // block borders.
        ETSortedTemporaryTable& table = Make(input, 4096);
        table.SetMoveMode(ET_MOVE_DISTINCT);
        table.Sort();
        Keys expected;
        for (std::int32_t k = 0; k < 37; ++k)
        {
            expected.push_back(k);
        }
        EXPECT_EQ(expected, ReadKeys());
    }

    TEST_F(ETSortedTemporaryTableTest, ForwardModesRefuseOtherMovesAndUnsortedReads)
    {
        ETSortedTemporaryTable& table = Make({3, 1, 2});
        table.SetMoveMode(ET_MOVE_FORWARD_ONLY);
        EXPECT_THROW(table.Move(DSI::TEMP_TABLE_NEXT, 0), Support::InvalidOperationException); // not sorted yet
        table.Sort();
        EXPECT_THROW(table.Move(DSI::TEMP_TABLE_PRIOR, 0), Support::InvalidArgumentException);
        EXPECT_THROW(table.Move(DSI::TEMP_TABLE_FIRST, 0), Support::InvalidArgumentException);
        // The refused moves must not have shifted the cursor: reading still starts at the first
        // row.
        EXPECT_EQ((Keys{1, 2, 3}), ReadKeys());
        // Closing the cursor brings back the refusal seen before the sort, although the rows had
        // been sorted.
        table.CloseCursor();
        EXPECT_THROW(table.Move(DSI::TEMP_TABLE_NEXT, 0), Support::InvalidOperationException);
    }

    // No move mode is set here, so this is the table's default. The sorted rows are NULL, 10, 20,
    // 30 and absolute positions count from 0: row 1 is 10, and the row before it is the NULL.
    TEST_F(ETSortedTemporaryTableTest, AnyModeScrollsTheSortedRows)
    {
        ETSortedTemporaryTable& table = Make({30, 10, std::nullopt, 20});
        table.Sort();
        ASSERT_TRUE(table.Move(DSI::TEMP_TABLE_LAST, 0));
        EXPECT_EQ(30, Key());
        ASSERT_TRUE(table.Move(DSI::TEMP_TABLE_ABSOLUTE, 1));
        EXPECT_EQ(10, Key());
        ASSERT_TRUE(table.Move(DSI::TEMP_TABLE_PRIOR, 0));
        EXPECT_EQ(std::nullopt, Key());
    }

    TEST_F(ETSortedTemporaryTableTest, CancelledSortStaysUnsortedAndKeepsEveryRow)
    {
        Keys input;
        for (std::int32_t i = 0; i < 20000; ++i)
        {
            // Keys fall from 20000 to 1, exactly the reverse of the sorted order.
            input.push_back(20000 - i);
        }
        ETSortedTemporaryTable& table = Make(input, 4096);
        m_canceled = true;
        try
        {
            table.Sort();
            FAIL() << "a cancelled sort succeeded";
        }
        catch (const Support::ErrorException& e)
        {
            EXPECT_EQ(Support::DIAG_OPER_CANCELED, e.GetDiagState());
        }
        EXPECT_FALSE(table.IsSorted());
        EXPECT_EQ(input.size(), table.GetNumRows());
        // The same table is sorted again once the flag is cleared, which works only if the
        // cancelled attempt lost no rows and left the table in a usable state.
        m_canceled = false;
        table.Sort();
        table.SetMoveMode(ET_MOVE_FORWARD_ONLY);
        const Keys sorted = ReadKeys();
        // The count is asserted first because front and back need a non-empty list. With it, the
        // two ends show that the smallest and largest keys survived.
        ASSERT_EQ(input.size(), sorted.size());
        EXPECT_EQ(1, sorted.front());
        EXPECT_EQ(20000, sorted.back());
    }
}
