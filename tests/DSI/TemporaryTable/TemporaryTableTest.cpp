/*
 * Checks how rows are laid out in blocks and how a temporary table fills those blocks while its
 * memory is charged to a query. The layout tests compute cell widths, offsets and rows per block
 * from column metadata alone. The table tests append rows one at a time and watch the current
 * block, the swap manager's block counts and the usage that the process-wide MemoryManager records
 * under the context's query ID. Because that usage outlives a table, the fixture clears it after
 * each test. Failure cases check that a refused construction or append leaves no charge and no
 * extra row.
 */
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../../Support/TypedDataWrapper/ValueTestHelpers.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIException.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "DSI/TemporaryTable/ISwapAssistant.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/RowBlockProperties.h"
#include "DSI/TemporaryTable/SwapManager.h"
#include "DSI/TemporaryTable/TemporaryTable.h"
#include "DSI/TemporaryTable/TemporaryTableInfo.h"
#include "RowBlockTestSupport.h"
#include "SwapTestSupport.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using Kelvo::DSI::TestSupport::ErrorKeyOf;
using Kelvo::DSI::TestSupport::TestMemoryContext;
using Kelvo::DSI::RowBlockTesting::CountingAssistant;

namespace
{
    // A length of 0 means that the factory's own length is kept, so a column with an explicit
    // length of zero cannot be asked for here.
    std::unique_ptr<IColumn> Column(std::int16_t in_sqlType, std::int64_t in_length = 0)
    {
        std::unique_ptr<SqlTypeMetadata> metadata = Testing::MetadataFactory().CreateNewSqlTypeMetadata(in_sqlType);
        if (0 != in_length)
        {
            metadata->SetLength(in_length);
        }
        return std::make_unique<DSIResultSetColumn>(std::move(metadata), std::make_unique<DSIColumnMetadata>());
    }

    // The set takes ownership of the columns. Tables are later given a raw pointer to it, so the
    // caller has to keep the returned set alive longer than any table built on it.
    std::unique_ptr<DSIResultSetColumns> Columns(std::vector<std::unique_ptr<IColumn>> in_columns)
    {
        auto columns = std::make_unique<DSIResultSetColumns>();
        for (auto& column : in_columns)
        {
            columns->AddColumn(std::move(column));
        }
        return columns;
    }

    /// A description that counts its destructions.
    class CountedInfo : public TemporaryTableInfo
    {
    public:
        // The counter is borrowed and written to in the destructor, so it must outlive this
        // object.
        CountedInfo(IColumns* in_columns, int* io_destroyed) : TemporaryTableInfo(in_columns), m_destroyed(io_destroyed)
        {
        }

        ~CountedInfo() override
        {
            ++*m_destroyed;
        }

    private:
        int* m_destroyed;
    };

    // Usage is summed per query, so the figure covers whatever was charged under this context, by
    // one table or several. The timeout is an output the call requires and is dropped.
    std::uint64_t QueryUsage(const IMemoryContext& in_context)
    {
        std::uint64_t usage = 0;
        std::uint32_t timeout = 0;
        MemoryManager::GetInstance().GetQueryStatus(in_context.GetQueryID(), usage, timeout);
        return usage;
    }

    class TemporaryTableTest : public ::testing::Test
    {
    protected:
        // The body runs before the members are destroyed, so m_context can still supply its query
        // ID. Tables are locals of the test bodies and are gone by then.
        ~TemporaryTableTest() override
        {
            MemoryManager::GetInstance().CleanupMemoryRecords(m_context.GetQueryID());
        }

        /// INTEGER (8-byte cell) and VARCHAR(10) (20-byte cell): 28-byte rows.
        std::unique_ptr<DSIResultSetColumns> m_columns = [] {
            // The list is filled by push_back because a braced initializer list would have to copy
            // its elements, which unique_ptr does not allow.
            std::vector<std::unique_ptr<IColumn>> columns;
            columns.push_back(Column(SQL_INTEGER));
            columns.push_back(Column(SQL_VARCHAR, 10));
            return Columns(std::move(columns));
        }();
        TestMemoryContext m_context;
    };

    // Widths are the bytes of the value alone, before the per-cell overhead seen in the next test.
    // A length of 0 marks types whose width does not come from a length set here; the three long
    // types then take the 256 passed as the limit, with no doubling for the wide one.
    TEST(RowPropertiesTest, ColumnWidths)
    {
        const struct
        {
            std::int16_t m_sqlType;
            std::int64_t m_length;
            std::uint32_t m_width;
        } cases[] = {
            {SQL_INTEGER, 0, 4},
            {SQL_SMALLINT, 0, 2},
            {SQL_BIGINT, 0, 8},
            {SQL_DOUBLE, 0, 8},
            {SQL_DECIMAL, 0, 68},
            {SQL_NUMERIC, 0, 68},
            {SQL_TYPE_TIME, 0, 12},
            {SQL_GUID, 0, 20},
            {SQL_INTERVAL_MONTH, 0, 8},
            {SQL_INTERVAL_SECOND, 0, 12},
            {SQL_INTERVAL_MINUTE_TO_SECOND, 0, 16},
            {SQL_INTERVAL_HOUR_TO_SECOND, 0, 20},
            {SQL_INTERVAL_DAY_TO_SECOND, 0, 24},
            {SQL_VARCHAR, 10, 10},
            {SQL_BINARY, 16, 16},
            {SQL_LONGVARCHAR, 0, 256},
            {SQL_WLONGVARCHAR, 0, 256},
            {SQL_LONGVARBINARY, 0, 256},
        };
        for (const auto& c : cases)
        {
            std::unique_ptr<IColumn> column = Column(c.m_sqlType, c.m_length);
            EXPECT_EQ(c.m_width, RowProperties::GetMaxColumnWidth(column.get(), 256)) << c.m_sqlType;
        }
        // 2^33 bytes does not fit the 32-bit width, so the call must throw rather than return a
        // truncated value. The cast comes before the shift because shifting a plain int by 33 is
        // undefined.
        std::unique_ptr<IColumn> huge = Column(SQL_VARBINARY, std::int64_t(1) << 33);
        EXPECT_THROW(RowProperties::GetMaxColumnWidth(huge.get(), 256), std::runtime_error);
    }

    TEST(RowPropertiesTest, CellsAndBlockBudget)
    {
        std::vector<std::unique_ptr<IColumn>> list;
        list.push_back(Column(SQL_INTEGER));
        list.push_back(Column(SQL_VARCHAR, 10));
        list.push_back(Column(SQL_SMALLINT));
        auto columns = Columns(std::move(list));
        std::unique_ptr<IColumn> bookmark = Column(SQL_BINARY, 8);

        // The 100 is a target block size in bytes. With 52-byte rows it holds 100 / 52 = 1 row,
        // and the block then shrinks to those 52 bytes.
        RowBlockProperties properties(columns.get(), bookmark.get(), 256, 100, false);
        const auto& cells = properties.GetColumnProperties();
        // The loop below indexes arrays of four entries by the cell count, so a different count
        // has to stop the test here.
        ASSERT_EQ(4u, cells.size());
        EXPECT_EQ(4u, properties.GetColumnCount());
        // The bookmark is placed after the three data columns, hence index 3.
        EXPECT_EQ(3, properties.GetBookmarkColumn());
        // INTEGER 4 + 4; VARCHAR(10) 10 + 8 in 20 bytes; SMALLINT 2 + 4 in 8; BINARY(8) 8 + 8.
        const std::uint32_t widths[] = {8, 18, 6, 16};
        // Each offset is the previous one plus the previous width rounded up to a multiple of 4: 0
        // + 8 = 8, 8 + 20 = 28, 28 + 8 = 36. The last cell ends at 36 + 16 = 52, the row size.
        const std::uint64_t offsets[] = {0, 8, 28, 36};
        const bool variable[] = {false, true, false, true};
        for (std::size_t i = 0; i < cells.size(); ++i)
        {
            EXPECT_EQ(widths[i], cells[i].m_width) << i;
            EXPECT_EQ(offsets[i], cells[i].m_offset) << i;
            EXPECT_EQ(variable[i], cells[i].m_isVariableLength) << i;
        }
        EXPECT_EQ(52u, properties.GetMaxRowSize());
        EXPECT_EQ(1u, properties.GetRowsPerBlock());
        EXPECT_EQ(52u, properties.GetMaxBlockSize());
        // Memory is charged by this larger figure, not by the row bytes, which is why the usage
        // checks further down multiply GetBlockAllocationSize().
        EXPECT_EQ(52u + 120, properties.GetBlockAllocationSize());

        // A hint smaller than a row still gives blocks of one row.
        RowBlockProperties small(columns.get(), nullptr, 256, 10, false);
        // Without the bookmark a row takes 8 + 20 + 8 = 36 bytes. 10 / 36 would give no rows, so
        // the count is raised to 1 and the block exceeds its hint.
        EXPECT_EQ(1u, small.GetRowsPerBlock());
        EXPECT_EQ(small.GetMaxRowSize(), small.GetMaxBlockSize());

        // Compressed rows vary in length, so the layout has no fixed row count (0) and the block
        // is bounded by its 1000 bytes instead. The maximum row is the bare value widths, without
        // overhead or padding, and cells have no fixed offset to report.
        RowBlockProperties compressed(columns.get(), nullptr, 256, 1000, true);
        EXPECT_EQ(4u + 10 + 2, compressed.GetMaxRowSize());
        EXPECT_EQ(0u, compressed.GetRowsPerBlock());
        EXPECT_EQ(1000u, compressed.GetMaxBlockSize());
        for (const auto& cell : compressed.GetColumnProperties())
        {
            EXPECT_EQ(0u, cell.m_offset);
        }
    }

    TEST_F(TemporaryTableTest, ConstructionReservesTheMinimumPool)
    {
        // The fourth argument is the block size hint, the fifth the minimum number of blocks to
        // reserve, and the last turns compression on.
        TemporaryTable table(&m_context,
                             std::make_unique<TemporaryTableInfo>(m_columns.get()),
                             256,
                             1000,
                             1,
                             std::make_unique<CountingAssistant>(),
                             false);
        const std::uint64_t blockSize = table.GetSwapManager().GetBlockProperties().GetBlockAllocationSize();
        // 35 rows of 28 bytes per block.
        EXPECT_EQ(35u, table.GetSwapManager().GetBlockProperties().GetRowsPerBlock());
        EXPECT_EQ(blockSize, QueryUsage(m_context));
        EXPECT_EQ(0u, table.GetNumRows());
        // The reservation is already charged at this point, yet no block is in use until the first
        // row is appended.
        EXPECT_EQ(nullptr, table.GetCurrentBlock());
        EXPECT_EQ(m_columns.get(), table.GetSelectColumns());
        EXPECT_EQ(256u, TemporaryTable::GetMaxCachedLOBSize());

        table.AppendRow();
        // Row numbers start at 0, so the current row is one less than the row count.
        EXPECT_EQ(0u, table.GetCurrentRow());
        EXPECT_EQ(1u, table.GetNumRows());
        ASSERT_NE(nullptr, table.GetCurrentBlock());
        EXPECT_FALSE(table.IsLastBlockFull());
        // The first block came out of the reservation.
        EXPECT_EQ(blockSize, QueryUsage(m_context));
        EXPECT_EQ(1u, table.GetSwapManager().GetOwnedBlockCount());
    }

    TEST_F(TemporaryTableTest, ACompressedTableReservesOneBlockMore)
    {
        TemporaryTable table(&m_context,
                             std::make_unique<TemporaryTableInfo>(m_columns.get()),
                             256,
                             1000,
                             2,
                             std::make_unique<CountingAssistant>(),
                             true);
        // Two blocks are asked for and three are charged, before any row is appended.
        EXPECT_EQ(3 * table.GetSwapManager().GetBlockProperties().GetBlockAllocationSize(), QueryUsage(m_context));
    }

    TEST_F(TemporaryTableTest, RowsFillBlocksToTheirQuota)
    {
        // Two 28-byte rows per block.
        CountingAssistant* assistant = new CountingAssistant();
        // The unique_ptr hands the assistant over. The raw pointer is kept just to read its
        // counters and must not be used once the table is gone.
        TemporaryTable table(&m_context,
                             std::make_unique<TemporaryTableInfo>(m_columns.get()),
                             256,
                             60,
                             1,
                             std::unique_ptr<ISwapAssistant>(assistant),
                             false);
        // 60 / 28 gives two rows per block, so rows 1 and 3 each complete one and row 4 opens a
        // third.
        const bool fullAfter[] = {false, true, false, true, false};
        RowBlock* previous = nullptr;
        for (std::uint64_t row = 0; row < 5; ++row)
        {
            table.AppendRow();
            EXPECT_EQ(row, table.GetCurrentRow());
            EXPECT_EQ(fullAfter[row], table.IsLastBlockFull()) << row;
            RowBlock* const block = table.GetCurrentBlock();
            EXPECT_TRUE(block->HasRow(row));
            // The start row is the row number rounded down to an even one: row 3 lies in the block
            // that starts at 2.
            EXPECT_EQ(row - row % 2, block->GetStartRowNum());
            // A new block appears on even rows. Row 0 is compared with the initial null pointer
            // and so counts as a change too.
            EXPECT_EQ((0 == row % 2), block != previous) << row;
            previous = block;
        }
        EXPECT_EQ(3u, table.GetSwapManager().GetBlockCount());
        EXPECT_EQ(3u, assistant->m_resident);
        // A block is finished when the next one is opened, so the block holding row 4 is not
        // counted, although all three are resident.
        EXPECT_EQ(2u, assistant->m_finished);
        EXPECT_EQ(3 * table.GetSwapManager().GetBlockProperties().GetBlockAllocationSize(), QueryUsage(m_context));
    }

    TEST_F(TemporaryTableTest, DestructionGivesTheMemoryBack)
    {
        {
            TemporaryTable table(&m_context,
                                 std::make_unique<TemporaryTableInfo>(m_columns.get()),
                                 256,
                                 60,
                                 2,
                                 std::make_unique<CountingAssistant>(),
                                 false);
            // Seven rows at two per block need four blocks, twice the reserved pool, so both
            // reserved blocks and those added later have to be returned.
            for (int i = 0; i < 7; ++i)
            {
                table.AppendRow();
            }
            EXPECT_GT(QueryUsage(m_context), 0u);
        }
        EXPECT_EQ(0u, QueryUsage(m_context));
    }

    TEST_F(TemporaryTableTest, AFailedConstructionLeavesNothingBehind)
    {
        // When a constructor throws, the table's own destructor does not run, so cleanup depends
        // on what was already built. The counter must end at exactly 1: 0 would be a leaked
        // description, 2 a double delete.
        int destroyed = 0;
        // The minimum pool alone exceeds the memory limit.
        const std::string key = ErrorKeyOf([&] {
            // 100000 blocks of at least 1 MiB come to about 98 GiB.
            TemporaryTable table(&m_context,
                                 std::make_unique<CountedInfo>(m_columns.get(), &destroyed),
                                 256,
                                 1024 * 1024,
                                 100000,
                                 std::make_unique<CountingAssistant>(),
                                 false);
        });
        EXPECT_EQ("DSIMemAllocErr", key);
        EXPECT_EQ(1, destroyed);
        EXPECT_EQ(0u, QueryUsage(m_context));

        // Missing columns fail before any memory is asked for.
        destroyed = 0;
        EXPECT_THROW(TemporaryTable(&m_context,
                                    std::make_unique<CountedInfo>(nullptr, &destroyed),
                                    256,
                                    1000,
                                    1,
                                    std::make_unique<CountingAssistant>(),
                                    false),
                     std::runtime_error);
        // The destructor of CountedInfo runs only if its base accepted the null columns, so a
        // count of 1 also shows that the table raised the error, not the description.
        EXPECT_EQ(1, destroyed);
    }

    TEST_F(TemporaryTableTest, OutOfMemoryWithoutSwapping)
    {
        // The assistant allows one block in service; the second block finds no memory.
        TemporaryTable table(&m_context,
                             std::make_unique<TemporaryTableInfo>(m_columns.get()),
                             256,
                             60,
                             1,
                             std::make_unique<CountingAssistant>(1),
                             false);
        table.AppendRow();
        table.AppendRow();
        // Rows 0 and 1 fill the first block. The third append needs another block, which the
        // assistant does not permit.
        EXPECT_EQ("DSIMemAllocErr", ErrorKeyOf([&] { table.AppendRow(); }));
        // The failed append must not be counted as a row.
        EXPECT_EQ(2u, table.GetNumRows());
    }

    TEST_F(TemporaryTableTest, AppendAfterFinishIsRefused)
    {
        TemporaryTable table(&m_context,
                             std::make_unique<TemporaryTableInfo>(m_columns.get()),
                             256,
                             1000,
                             1,
                             std::make_unique<CountingAssistant>(),
                             false);
        table.AppendRow();
        table.GetSwapManager().FinishAppending();
        // One row of 35 is in the block, so the refusal comes from FinishAppending() and not from
        // a lack of room.
        EXPECT_THROW(table.AppendRow(), InvalidOperationException);
        EXPECT_EQ(1u, table.GetNumRows());
    }

    TEST_F(TemporaryTableTest, TheLongDataCacheTableKeepsTheSameRowNumbers)
    {
        std::vector<std::unique_ptr<IColumn>> lobColumns;
        lobColumns.push_back(Column(SQL_INTEGER));
        lobColumns.push_back(Column(SQL_LONGVARCHAR, 100000));
        // Both tables below work on this set through a raw pointer; being declared first, it is
        // destroyed last.
        const auto columns = Columns(std::move(lobColumns));
        auto info = SwapTesting::MakeLongValueInfo(columns.get(), &m_context, 1000, false, nullptr, std::make_unique<CountingAssistant>());
        // The pointer is taken before info is moved into the table. The move passes on the same
        // object, so the pointer stays valid while the table lives.
        LongDataCacheTable* const cache = info->m_longDataCacheTable.get();
        ASSERT_NE(nullptr, cache);
        TemporaryTable table(&m_context, std::move(info), 256, 1000, 1, std::make_unique<CountingAssistant>(), false);
        for (std::uint64_t row = 0; row < 3; ++row)
        {
            table.AppendRow();
            // Nothing here appends to the cache directly: the outer table's AppendRow() must
            // advance it by one row each time, so that one row number addresses both tables.
            EXPECT_EQ(row, cache->GetCurrentRow());
        }
        EXPECT_EQ(3u, cache->GetNumRows());
    }

    TEST_F(TemporaryTableTest, ArgumentsAreChecked)
    {
        // Each call has a single bad argument: a block size of 0, a null assistant, then an empty
        // column set. Here the block size comes second, unlike in the TemporaryTable constructor.
        EXPECT_THROW(SwapManager(&m_context, 0, m_columns.get(), nullptr, 256, 1, std::make_unique<CountingAssistant>(), false),
                     std::runtime_error);
        EXPECT_THROW(SwapManager(&m_context, 100, m_columns.get(), nullptr, 256, 1, nullptr, false), std::runtime_error);
        DSIResultSetColumns empty;
        EXPECT_THROW(SwapManager(&m_context, 100, &empty, nullptr, 256, 1, std::make_unique<CountingAssistant>(), false),
                     std::runtime_error);
        EXPECT_EQ(0u, QueryUsage(m_context));
    }
}
