/*
 * Checks with GoogleTest that temporary tables, their long-value cache and the row-block swap
 * manager beneath them return the rows they were given while memory is limited to 1 MiB. Expected
 * cells are computed from row numbers or kept in a model, so they can be compared after blocks
 * have gone to disk and come back. The fixture holds the folder, the memory manager and three
 * value holders that the model-row helpers use for both writing and reading, so MakeHolders has to
 * run before those helpers. Table-level tests append rows and then move a cursor; manager-level
 * tests append through SwapManager and read through a block pointer that MoveToRow replaces. The
 * last test covers a column view on its own.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../../Support/PlatformAbstraction/FileTestSupport.h"
#include "DSI/DSIException.h"
#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "DSI/TemporaryTable/DSIColumnsView.h"
#include "DSI/TemporaryTable/DiskSwapDevice.h"
#include "DSI/TemporaryTable/FileFactory.h"
#include "DSI/TemporaryTable/LongDataCache.h"
#include "DSI/TemporaryTable/LongDataCacheTable.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/SwapManager.h"
#include "DSI/TemporaryTable/TemporaryTable.h"
#include "DSI/TemporaryTable/TemporaryTableInfo.h"
#include "RowBlockTestSupport.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/PlatformAbstraction/SwapFile.h"
#include "SwapTestSupport.h"

using namespace Kelvo;
using namespace Kelvo::DSI;
using namespace Kelvo::DSI::SwapTesting;
using Kelvo::DSI::TestSupport::ErrorKeyOf;
using Kelvo::DSI::TestSupport::TestMemoryContext;
using KelvoTest::TempDir;

namespace
{
    // A sixteenth of the 1 MiB budget, so a table of many such blocks cannot stay in memory as a
    // whole.
    constexpr std::uint64_t BLOCK_HINT = 64 * 1024;

    // Picks the storage setup in MakeTable. Compression and encryption are separate modes here and
    // are not combined.
    enum class Mode
    {
        PLAIN,
        COMPRESSED,
        ENCRYPTED
    };

    /// One row of the model the table is compared with.
    struct ModelRow
    {
        std::int32_t id = 0;
        std::optional<std::string> text;
        std::optional<std::string> lob;
    };

    /// Mixed rows: every fifth text NULL; LOBs NULL, short (kept whole in the row) or longer
    /// than the row's prefix, now and then much longer.
    ModelRow MakeRow(std::int32_t in_row)
    {
        // The result depends on the row number alone. Row 0 gives id -3 with both other cells
        // NULL; row 2 gives id 11, "t2" and "cc".
        ModelRow row;
        row.id = in_row * 7 - 3;
        if (0 != in_row % 5)
        {
            row.text = "t" + std::to_string(in_row);
        }
        switch (in_row % 7)
        {
            case 0:
                break;
            case 1:
            case 4:
            {
                // Lengths run from 257 to 956 bytes, so even the shortest is one byte longer than
                // the 256 bytes a row keeps itself.
                std::string lob(257 + (in_row % 700), '\0');
                for (std::size_t i = 0; i < lob.size(); ++i)
                {
                    // Bytes cover the whole range, zero included, so a reader that stopped at a
                    // terminator would be noticed.
                    lob[i] = static_cast<char>((in_row + i * 31) & 0xFF);
                }
                // Rare because both conditions must hold: the first such row is 4985 (4985 % 7 is
                // 1 and 4985 is 5 * 997), with 342 + 20000 = 20342 bytes.
                if (0 == in_row % 997)
                {
                    lob.append(20000, static_cast<char>(in_row & 0x7F));
                }
                row.lob = lob;
                break;
            }
            default:
                // The length is 0 when the row is a multiple of 40, for example row 40, which
                // gives an empty value that must stay distinct from NULL.
                row.lob = std::string(in_row % 40, static_cast<char>('a' + in_row % 26));
        }
        return row;
    }

    // Loads an optional into a reused holder. The NULL flag is written on each call, because the
    // holder may still carry the state of the previous row; for NULL, the old length and bytes are
    // simply left behind the flag.
    void SetValue(Support::SqlData& io_holder, const std::optional<std::string>& in_value)
    {
        io_holder.SetNull(!in_value);
        if (in_value)
        {
            io_holder.SetLength(static_cast<std::uint32_t>(in_value->size()));
            if (!in_value->empty())
            {
                std::memcpy(io_holder.GetBuffer(), in_value->data(), in_value->size());
            }
        }
    }

    // Reads a whole cell of the current row: offset 0 with length -1 asks for everything, so a
    // reply that more data remains is a failure. NULL becomes nullopt and a zero-length value
    // becomes an empty string, which keeps the two apart in comparisons.
    std::optional<std::string> ReadValue(ITemporaryTable& io_table, std::uint16_t in_column, Support::SqlData& io_holder)
    {
        const bool more = io_table.RetrieveData(in_column, &io_holder, std::int32_t(0), std::int32_t(-1));
        EXPECT_FALSE(more);
        if (io_holder.IsNull())
        {
            return std::nullopt;
        }
        return std::string(static_cast<const char*>(io_holder.GetBuffer()), io_holder.GetLength());
    }

    /// 1 MiB of memory, no threshold below it, swapping allowed unless strategy 1.
    MemoryManagerSettings SmallBudget(std::uint16_t in_strategy)
    {
        MemoryManagerSettings settings;
        settings.m_strategy = in_strategy;
        settings.m_memoryLimitMiB = 1;
        settings.m_thresholdPercent = 100;
        return settings;
    }

    // Shared ground for the swap tests. Tables and managers are locals of the tests, so they are
    // gone before the fixture's members are destroyed.
    class TemporaryTableSwapTest : public ::testing::Test
    {
    protected:
        ~TemporaryTableSwapTest() override
        {
            // Runs in the destructor body, while m_context and m_memory still exist; both are
            // needed to drop the records kept under this query.
            m_memory.CleanupMemoryRecords(m_context.GetQueryID());
        }

        Support::kelvo_wstring Folder() const
        {
            return Support::kelvo_wstring::CreateFromUTF8(m_dir.Path().string());
        }

        // Makes a new file on each call. An encrypted table needs three: one for the long data and
        // one for each of the two swap devices.
        std::unique_ptr<Support::IFile> EncryptedFile()
        {
            return FileFactory::Create(nullptr, m_memory, true, Folder());
        }

        /// INTEGER, VARCHAR(20), LONGVARBINARY: the long column is cached.
        std::unique_ptr<DSIResultSetColumns> MakeMixedColumns() const
        {
            auto columns = std::make_unique<DSIResultSetColumns>();
            columns->AddColumn(MakeColumn(SQL_INTEGER));
            columns->AddColumn(MakeColumn(SQL_VARCHAR, 20));
            columns->AddColumn(MakeColumn(SQL_LONGVARBINARY, 100000000));
            return columns;
        }

        // Builds a table whose long values go to a cache table with its own swap manager. The row
        // blocks and the cache blocks therefore swap independently, and an encrypted setup has to
        // cover both.
        std::unique_ptr<LongValueTable> MakeTable(IColumns* in_columns, Mode in_mode, std::uint32_t in_minBlocks = 2)
        {
            const bool compressed = (Mode::COMPRESSED == in_mode);
            const bool encrypted = (Mode::ENCRYPTED == in_mode);
            auto info = MakeLongValueInfo(in_columns, &m_context, BLOCK_HINT, compressed, &m_memory, std::make_unique<LruAssistant>(),
                                          encrypted ? EncryptedFile() : FileFactory::Create(nullptr, m_memory, false, Folder()));
            // Taken before info is moved into the table, since the unique_ptr is empty afterwards.
            // The cache lives on inside the table, so the raw pointer stays usable below.
            LongDataCacheTable* const cache = info->m_longDataCacheTable.get();
            auto table = std::make_unique<LongValueTable>(&m_context, std::move(info), TemporaryTable::s_maxCachedLOBSize, BLOCK_HINT,
                                                          in_minBlocks, std::make_unique<LruAssistant>(), compressed, &m_memory);
            if (encrypted)
            {
                // Devices are installed before any row is appended, so no block can go to another
                // device first. In the other modes none is set here, and the managers obtain one
                // when they need to swap.
                table->GetSwapManager().SetSwapDevice(std::make_unique<DiskSwapDevice>(&table->GetSwapManager(), EncryptedFile()));
                cache->GetSwapManager().SetSwapDevice(std::make_unique<DiskSwapDevice>(&cache->GetSwapManager(), EncryptedFile()));
            }
            return table;
        }

        // Appends one row and fills its three cells. AppendRow comes first because WriteData
        // writes to the current row and is refused when there is none.
        void AppendModelRow(LongValueTable& io_table, const ModelRow& in_row)
        {
            io_table.AppendRow();
            std::int32_t id = in_row.id;
            std::memcpy(m_id->GetBuffer(), &id, sizeof(id));
            // Reads go through the same holder, so the flag is cleared here instead of relying on
            // what the last read left.
            m_id->SetNull(false);
            io_table.WriteData(0, m_id.get(), nullptr);
            SetValue(*m_text, in_row.text);
            io_table.WriteData(1, m_text.get(), nullptr);
            SetValue(*m_lob, in_row.lob);
            io_table.WriteData(2, m_lob.get(), nullptr);
        }

        // Compares the row the cursor stands on; the caller moves there first, and in_rowNumber
        // only labels failures. A failed ASSERT leaves this helper but not the calling test, so a
        // loop around it goes on to the next row.
        void ExpectRow(LongValueTable& io_table, const ModelRow& in_row, std::uint64_t in_rowNumber)
        {
            std::int32_t id = 0;
            io_table.RetrieveData(0, m_id.get(), std::int32_t(0), std::int32_t(-1));
            ASSERT_FALSE(m_id->IsNull()) << in_rowNumber;
            std::memcpy(&id, m_id->GetBuffer(), sizeof(id));
            ASSERT_EQ(in_row.id, id) << in_rowNumber;
            ASSERT_EQ(in_row.text, ReadValue(io_table, 1, *m_text)) << in_rowNumber;
            ASSERT_EQ(in_row.lob, ReadValue(io_table, 2, *m_lob)) << in_rowNumber;
        }

        // Creates one holder per column, matching the column types. Until this has run the three
        // pointers are null, and AppendModelRow and ExpectRow dereference them.
        void MakeHolders(const IColumns& in_columns)
        {
            m_id = RowBlockTesting::MakeHolder(in_columns, 0);
            m_text = RowBlockTesting::MakeHolder(in_columns, 1);
            m_lob = RowBlockTesting::MakeHolder(in_columns, 2);
        }

        // Declared first and so destroyed last among the members, after the memory manager and the
        // holders.
        TempDir m_dir;
        // Strategy 2 permits swapping; the test that needs a failure instead builds its own
        // manager with strategy 1.
        MemoryManager m_memory{SmallBudget(2)};
        TestMemoryContext m_context;
        std::unique_ptr<Support::SqlData> m_id;
        std::unique_ptr<Support::SqlData> m_text;
        std::unique_ptr<Support::SqlData> m_lob;
    };

    // Adds the storage mode as a parameter. It is a separate class so that the plain TEST_F tests
    // on the base fixture are not run once per mode.
    class TemporaryTableModelTest : public TemporaryTableSwapTest, public ::testing::WithParamInterface<Mode>
    {
    };

    TEST_P(TemporaryTableModelTest, RowsBeyondTheBudgetReadBackAsWritten)
    {
        // Two rows in seven carry at least 257 bytes of long data, which is about 57,000 rows and
        // over 14 MB against a budget of 1 MiB.
        constexpr std::int32_t ROWS = 200000;
        const auto columns = MakeMixedColumns();
        MakeHolders(*columns);
        // The model lives in ordinary test memory and is not counted against m_memory.
        std::vector<ModelRow> model;
        model.reserve(ROWS);
        auto table = MakeTable(columns.get(), GetParam());
        for (std::int32_t row = 0; row < ROWS; ++row)
        {
            model.push_back(MakeRow(row));
            AppendModelRow(*table, model.back());
        }
        ASSERT_EQ(std::uint64_t(ROWS), table->GetNumRows());
        // The rows outgrew the budget: blocks went to the swap device.
        EXPECT_TRUE(table->GetSwapManager().HasSwapDevice());
        std::uint64_t used = 0;
        std::uint64_t reserved = 0;
        m_memory.GetTokenUsage(table->GetSwapManager().GetMemoryToken(), used, reserved);
        // Holds after all appends: swapping kept the total within the limit instead of exceeding
        // it.
        EXPECT_LE(m_memory.GetAllocatedMemorySize(), m_memory.GetMaximumMemorySize());

        // Every row, in order.
        for (std::uint64_t row = 0; row < model.size(); ++row)
        {
            // Appending does not move the read cursor, so the first NEXT lands on row 0, as the
            // next check confirms.
            ASSERT_TRUE(table->Move(TEMP_TABLE_NEXT, 0)) << row;
            ASSERT_EQ(row, table->GetCurrentRow());
            ExpectRow(*table, model[row], row);
        }
        // Stepping past the last row reports false and leaves no current block, so the jumps that
        // follow start from outside the rows.
        EXPECT_FALSE(table->Move(TEMP_TABLE_NEXT, 0));
        EXPECT_EQ(nullptr, table->GetCurrentBlock());

        // Absolute and relative jumps all over the table.
        std::mt19937_64 random(GetParam() == Mode::PLAIN ? 1 : 2);
        // Both bounds are inclusive, so each number drawn is an existing row.
        std::uniform_int_distribution<std::int64_t> anyRow(0, ROWS - 1);
        for (int jump = 0; jump < 1500; ++jump)
        {
            const std::int64_t target = anyRow(random);
            ASSERT_TRUE(table->Move(TEMP_TABLE_ABSOLUTE, target));
            ExpectRow(*table, model[target], target);
            // A second random row turned into a distance, so the relative move stays inside the
            // table and may go backwards: from target 150000 to row 20 the step is -149980.
            const std::int64_t step = anyRow(random) - target;
            ASSERT_TRUE(table->Move(TEMP_TABLE_RELATIVE, step));
            ExpectRow(*table, model[target + step], target + step);
        }
        // The same missing row is reported in two ways: the table's Move returns false, while the
        // swap manager throws an error with a key.
        EXPECT_FALSE(table->Move(TEMP_TABLE_ABSOLUTE, ROWS));
        EXPECT_EQ("SwapInvalidRowNum", ErrorKeyOf([&] {
                      RowBlock* block = nullptr;
                      table->GetSwapManager().MoveToRow(block, ROWS, true);
                  }));
    }

    INSTANTIATE_TEST_SUITE_P(Modes, TemporaryTableModelTest, ::testing::Values(Mode::PLAIN, Mode::COMPRESSED, Mode::ENCRYPTED),
                             [](const ::testing::TestParamInfo<Mode>& in_info) {
                                 // GoogleTest needs unique names made of letters, digits or
                                 // underscores. The default branch serves ENCRYPTED and gives each
                                 // path a return value.
                                 switch (in_info.param)
                                 {
                                     case Mode::PLAIN:
                                         return std::string("Plain");
                                     case Mode::COMPRESSED:
                                         return std::string("Compressed");
                                     default:
                                         return std::string("Encrypted");
                                 }
                             });

    TEST_F(TemporaryTableSwapTest, WithoutSwappingTheBudgetEndsAppending)
    {
        // A separate manager with strategy 1, declared before the table so that it outlives it.
        MemoryManager memoryOnly(SmallBudget(1));
        const auto columns = RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 200}});
        TemporaryTable table(&m_context, std::make_unique<TemporaryTableInfo>(columns.get()), 256, BLOCK_HINT, 2,
                             std::make_unique<LruAssistant>(), false, &memoryOnly);
        // The row count is only an upper bound: the loop is expected to end early through the
        // exception, whose key is kept. No cells are written, so appending alone uses up the
        // budget.
        const std::string key = ErrorKeyOf([&] {
            for (int row = 0; row < 100000; ++row)
            {
                table.AppendRow();
            }
        });
        EXPECT_EQ("DSIMemAllocErr", key);
        EXPECT_FALSE(table.GetSwapManager().HasSwapDevice());
        // The rows appended before the failure stay readable.
        const std::uint64_t rows = table.GetNumRows();
        // Also guards the next line, where rows - 1 would be -1 for an empty table.
        ASSERT_GT(rows, 0u);
        EXPECT_TRUE(table.Move(TEMP_TABLE_ABSOLUTE, std::int64_t(rows) - 1));
        // The fixture's destructor cleans up m_memory only, so this manager's records are dropped
        // here.
        memoryOnly.CleanupMemoryRecords(m_context.GetQueryID());
    }

    /// Appends rows of (INTEGER row, VARCHAR text) to a compressed manager.
    void AppendNumbered(SwapManager& io_manager, std::uint64_t in_count)
    {
        // Numbers continue across calls, because each row takes its number from the manager's row
        // count and not from i. Row 42 thus holds 42 and "row 42" whichever call appended it, and
        // after a Reset the numbering starts at 0 again.
        for (std::uint64_t i = 0; i < in_count; ++i)
        {
            // Read before AppendRow, which raises the count; read afterwards, each value would be
            // one too high.
            const std::int32_t row = static_cast<std::int32_t>(io_manager.GetRowCount());
            // Fetched for each row, since the manager moves on to another block when the current
            // one is full.
            RowBlock* const block = io_manager.AppendRow();
            block->WriteData(0, &row, sizeof(row));
            const std::string text = "row " + std::to_string(row);
            block->WriteData(1, text.data(), static_cast<std::uint32_t>(text.size()));
        }
    }

    // Checks a row written by AppendNumbered; rows appended without cells would fail here. The
    // caller's block pointer is passed by reference, so MoveToRow can exchange the block it holds,
    // and the same pointer must be handed in on the next call. It starts as nullptr.
    void ExpectNumbered(SwapManager& io_manager, RowBlock*& io_block, std::uint64_t in_row)
    {
        io_manager.MoveToRow(io_block, in_row, true);
        ASSERT_TRUE(io_block->HasRow(in_row));
        // Cells are addressed by position within the block: row 250 in a block that starts at row
        // 200 would be index 50.
        EXPECT_EQ(std::int32_t(in_row), RowBlockTesting::CellValue<std::int32_t>(*io_block, 0, in_row - io_block->GetStartRowNum()));
        EXPECT_EQ("row " + std::to_string(in_row), RowBlockTesting::CellText(*io_block, 1, in_row - io_block->GetStartRowNum()));
    }

    // Interleaves reads with appends in compressed mode. A block that is read stops taking rows,
    // so the next append has to start another block even though the first still had room.
    TEST_F(TemporaryTableSwapTest, ReadingBetweenAppendsKeepsOneEncoder)
    {
        const auto columns = RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 20}});
        SwapManager manager(&m_context, 2000, columns.get(), nullptr, 0, 2, std::make_unique<LruAssistant>(), true, &m_memory);
        // A full first block, then block A partly filled.
        RowBlock* first = manager.AppendRow();
        manager.AppendRow();
        // Only the pointer is compared: the loop ends at the first append that lands in a block
        // other than the first one.
        while (manager.AppendRow() == first)
        {
        }
        // The loop opened block A with one row (no cells written: NULLs); give it two more.
        AppendNumbered(manager, 2);
        // Block A now holds an empty row followed by two numbered ones. This is the last of them,
        // and rowInA - 1 is the other.
        const std::uint64_t rowInA = manager.GetRowCount() - 1;
        RowBlock* reader = nullptr;
        // Only moves and compares nothing, because row 0 was appended without cells. It takes the
        // reading side away from block A while A is only partly filled.
        manager.MoveToRow(reader, 0, true);
        // Appending again opens block C, which takes the encoder.
        AppendNumbered(manager, 3);
        const std::uint64_t rowInC = manager.GetRowCount() - 1;
        // Goes from A to C and back to A, so each block must decode correctly after the other one
        // has been read.
        ExpectNumbered(manager, reader, rowInA);
        ExpectNumbered(manager, reader, rowInC);
        ExpectNumbered(manager, reader, rowInA - 1);

        // Reset with writable blocks keeps the encoder for the next rows.
        AppendNumbered(manager, 1);
        manager.Reset();
        EXPECT_EQ(0u, manager.GetRowCount());
        // After a Reset no block is in use, so each owned block must be counted as free.
        EXPECT_EQ(manager.GetOwnedBlockCount(), manager.GetFreeBlockCount());
        // The old pointer names a block that Reset has put back into the pool, so reading starts
        // over without it.
        reader = nullptr;
        AppendNumbered(manager, 500);
        // The last step goes back from 499 to 3, so an earlier row is read after a later one.
        for (std::uint64_t row : {0u, 1u, 250u, 499u, 3u})
        {
            SCOPED_TRACE(row);
            ExpectNumbered(manager, reader, row);
        }
    }

    // Runs the same load with and without compression: 60 rounds of 2000 rows make 120,000 rows,
    // or roughly 1.5 million bytes of cell data before compression, against a limit of 1,048,576.
    TEST_F(TemporaryTableSwapTest, ManyBlocksSwapAndInterleaveUnderTheBudget)
    {
        // Blocks that outgrow 1 MiB; each appended block is read from before the next.
        for (bool compressed : {false, true})
        {
            SCOPED_TRACE(compressed);
            const auto columns = RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 20}});
            SwapManager manager(&m_context, BLOCK_HINT, columns.get(), nullptr, 0, 2, std::make_unique<LruAssistant>(), compressed, &m_memory);
            RowBlock* reader = nullptr;
            // A fixed seed, set again for each pass, so both passes read the same rows and a
            // failure can be repeated.
            std::mt19937 random(7);
            for (int round = 0; round < 60; ++round)
            {
                AppendNumbered(manager, 2000);
                const std::uint64_t count = manager.GetRowCount();
                // Reads the row just appended, so the block being written turns into a read block
                // and the next round has to append to a new one.
                ExpectNumbered(manager, reader, count - 1);
                ExpectNumbered(manager, reader, random() % count);
            }
            EXPECT_TRUE(manager.HasSwapDevice());
            // Samples 121 rows spread over the whole table, most of them in blocks that were left
            // long ago.
            for (std::uint64_t row = 0; row < manager.GetRowCount(); row += 997)
            {
                ExpectNumbered(manager, reader, row);
            }
            manager.Reset();
            // Reset first makes the blocks free, and then FreePool can give them up down to the
            // minimum. The reader pointer is not used after this.
            manager.FreePool();
            EXPECT_EQ(manager.GetMinBlockCount(), manager.GetOwnedBlockCount());
        }
    }

    TEST_F(TemporaryTableSwapTest, RowsThatFitTheMinimumPoolNeverSwap)
    {
        const auto columns = RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 20}});
        SwapManager manager(&m_context, 4000, columns.get(), nullptr, 0, 3, std::make_unique<LruAssistant>(), false, &m_memory);
        AppendNumbered(manager, 300);
        RowBlock* reader = nullptr;
        // The result tells whether the reader was given a different block, not whether the row
        // exists; a missing row raises an error instead. From nullptr it is a change.
        EXPECT_TRUE(manager.MoveToRow(reader, 299, true));
        // The same block again is no change.
        EXPECT_FALSE(manager.MoveToRow(reader, 298, true));
        EXPECT_FALSE(manager.HasSwapDevice());
    }

    // Builds a manager from another one that has finished appending. The new one shares the setup
    // but not the rows: its numbering starts at 0, and row 300 is missing even though the source
    // holds 1000 rows.
    TEST_F(TemporaryTableSwapTest, ASecondManagerTakesTheSourcesCacheBlock)
    {
        const auto columns = RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 20}});
        SwapManager source(&m_context, 4000, columns.get(), nullptr, 0, 2, std::make_unique<LruAssistant>(), true, &m_memory);
        AppendNumbered(source, 1000);
        source.FinishAppending();
        const std::uint64_t before = m_memory.GetAllocatedMemorySize();
        // Declared after its source, so it is destroyed before it.
        SwapManager second(source, 2);
        EXPECT_EQ(2u, second.GetOwnedBlockCount());
        AppendNumbered(second, 300);
        RowBlock* reader = nullptr;
        ExpectNumbered(second, reader, 299);
        EXPECT_GE(m_memory.GetAllocatedMemorySize(), before);
        EXPECT_EQ("SwapInvalidRowNum", ErrorKeyOf([&] { second.MoveToRow(reader, 300, true); }));
    }

    TEST_F(TemporaryTableSwapTest, ACompressedManagerTakesItsCacheBlockFromItsOwnFreeBlocks)
    {
        // Appending until the budget is spent, then giving the encoder's block back: the
        // manager asked for its minimum again must use a block it holds, not new memory.
        const auto columns = RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 20}});
        SwapManager manager(&m_context, 4000, columns.get(), nullptr, 0, 2, std::make_unique<LruAssistant>(), true, &m_memory);
        AppendNumbered(manager, 100000);
        ASSERT_TRUE(manager.HasSwapDevice());
        // Ends appending and, as the comment above says, gives the encoder's block back, so the
        // manager has none when it is next asked for its minimum.
        manager.FinishAppending(true);
        const std::uint64_t allocated = m_memory.GetAllocatedMemorySize();
        const std::uint64_t owned = manager.GetOwnedBlockCount();
        // More than the minimum of two must be owned, otherwise there would be no spare block to
        // take and the check would show nothing.
        ASSERT_LT(2u, owned);
        EXPECT_TRUE(manager.AllocateToMinimumNumberOfOwnedBlocks());
        EXPECT_EQ(allocated, m_memory.GetAllocatedMemorySize());
        // One block changes its role and leaves the owned count, while the allocated total stays
        // the same. That pair shows reuse and not a new allocation.
        EXPECT_EQ(owned - 1, manager.GetOwnedBlockCount());
        RowBlock* reader = nullptr;
        // The last and the first row lie far apart, which shows that reading still works with one
        // block fewer in the pool.
        ExpectNumbered(manager, reader, 99999);
        ExpectNumbered(manager, reader, 0);
    }

    // Follows the write state of a table through appending, reading, appending again and closing,
    // with and without compression.
    TEST_F(TemporaryTableSwapTest, WritingIsRefusedOnceTheRowsAreRead)
    {
        const auto columns = RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 20}});
        for (bool compressed : {false, true})
        {
            SCOPED_TRACE(compressed);
            TemporaryTable table(&m_context, std::make_unique<TemporaryTableInfo>(columns.get()), 256, 4000, 2,
                                 std::make_unique<LruAssistant>(), compressed, &m_memory);
            auto holder = RowBlockTesting::MakeHolder(*columns, 0);
            std::int32_t value = 5;
            std::memcpy(holder->GetBuffer(), &value, sizeof(value));
            holder->SetNull(false);
            // No row has been appended yet, so there is nothing to write to.
            EXPECT_EQ("CannotAccessDataWithCursor", ErrorKeyOf([&] { table.WriteData(0, holder.get(), nullptr); }));
            table.AppendRow();
            table.WriteData(0, holder.get(), nullptr);
            // This second row gets no cell and must read back as NULL later.
            table.AppendRow();
            ASSERT_TRUE(table.Move(TEMP_TABLE_LAST, 0));
            // The current row is the last appended, but its block is being read now.
            EXPECT_THROW(table.WriteData(0, holder.get(), nullptr), Support::InvalidOperationException);
            // A new row can be written again; the rows before it read back.
            table.AppendRow();
            value = 9;
            std::memcpy(holder->GetBuffer(), &value, sizeof(value));
            table.WriteData(0, holder.get(), nullptr);
            // The table has two columns, so column 5 is rejected as an argument even though the
            // row itself can be written.
            EXPECT_THROW(table.WriteData(5, holder.get(), nullptr), Support::InvalidArgumentException);
            // The -1 stands for NULL: row 0 holds 5, row 1 was never written and row 2 holds 9.
            const std::int32_t expected[] = {5, -1, 9};
            // Returns the cursor to before the first row, so that NEXT starts at row 0.
            table.ResetPosition();
            for (std::int32_t want : expected)
            {
                ASSERT_TRUE(table.Move(TEMP_TABLE_NEXT, 0));
                table.RetrieveData(0, holder.get(), std::int32_t(0), std::int32_t(-1));
                if (-1 == want)
                {
                    EXPECT_TRUE(holder->IsNull());
                    continue;
                }
                std::memcpy(&value, holder->GetBuffer(), sizeof(value));
                EXPECT_EQ(want, value);
            }
            table.CloseCursor();
            // Preset to a value that is not expected, so a 0 afterwards proves that the call
            // stored it.
            std::uint64_t count = 7;
            EXPECT_TRUE(table.GetRowCount(count));
            EXPECT_EQ(0u, count);
        }
    }

    // Each case gets a new table of ten rows, so each move starts from before the first row. That
    // start counts as position -1: a relative move by 3 ends on row 2, and one by 11 would reach
    // row 10 and fails.
    TEST_F(TemporaryTableSwapTest, MovesFromAFreshTable)
    {
        const auto columns = RowBlockTesting::MakeColumns({{SQL_INTEGER}});
        struct Case
        {
            std::int32_t direction;
            std::int64_t offset;
            // Expected result of Move, and also whether a current block exists afterwards.
            bool found;
            // Row reported after the move. When a move fails it is the nearest end: 9 for targets
            // past the last row, 0 for targets before the first.
            std::uint64_t row;
        } cases[] = {
            {TEMP_TABLE_NEXT, 0, true, 0},
            {TEMP_TABLE_RELATIVE, 3, true, 2},
            {TEMP_TABLE_FIRST, 0, true, 0},
            {TEMP_TABLE_LAST, 0, true, 9},
            {TEMP_TABLE_ABSOLUTE, 9, true, 9},
            {TEMP_TABLE_ABSOLUTE, 10, false, 9},
            {TEMP_TABLE_ABSOLUTE, -1, false, 0},
            {TEMP_TABLE_PRIOR, 0, false, 0},
            {TEMP_TABLE_RELATIVE, 11, false, 9},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.direction << " " << c.offset);
            TemporaryTable table(&m_context, std::make_unique<TemporaryTableInfo>(columns.get()), 256, 4000, 1,
                                 std::make_unique<LruAssistant>(), false, &m_memory);
            for (int i = 0; i < 10; ++i)
            {
                table.AppendRow();
            }
            EXPECT_EQ(c.found, table.Move(c.direction, c.offset));
            EXPECT_EQ(c.row, table.GetCurrentRow());
            EXPECT_EQ(c.found, nullptr != table.GetCurrentBlock());
        }
        std::uint64_t row = 3;
        // An unknown direction is refused with an exception and not treated as a failed move.
        EXPECT_THROW(ITemporaryTable::MoveRow(5, 0, 10, row), std::runtime_error);
    }

    TEST_F(TemporaryTableSwapTest, ALongValueReadsInPiecesAcrossThePrefix)
    {
        const auto columns = MakeMixedColumns();
        MakeHolders(*columns);
        for (Mode mode : {Mode::PLAIN, Mode::COMPRESSED})
        {
            auto table = MakeTable(columns.get(), mode);
            // 1,048,576 bytes, which is as much as the whole memory budget.
            std::string value(1 << 20, '\0');
            for (std::size_t i = 0; i < value.size(); ++i)
            {
                // The i / 256 term shifts the pattern in each 256-byte stretch; i * 7 alone
                // repeats after 256 bytes and would hide a read from a wrong stretch. Byte 0 is 0,
                // while byte 256 is 1.
                value[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
            }
            // One value beyond the row's prefix, one NULL, one that fills the prefix exactly, and
            // one that is empty without being NULL.
            const ModelRow rows[] = {{1, "a", value}, {2, std::nullopt, std::nullopt}, {3, "c", std::string(256, 'z')}, {4, "d", std::string()}};
            for (const ModelRow& row : rows)
            {
                AppendModelRow(*table, row);
            }
            ASSERT_TRUE(table->Move(TEMP_TABLE_FIRST, 0));
            std::string read;
            std::int32_t offset = 0;
            bool more = true;
            int pieces = 0;
            while (more)
            {
                more = table->RetrieveData(2, m_lob.get(), offset, std::int32_t(300));
                read.append(static_cast<const char*>(m_lob->GetBuffer()), m_lob->GetLength());
                // Advances by the bytes received, since the last piece is shorter than the 300
                // asked for.
                offset += static_cast<std::int32_t>(m_lob->GetLength());
                ++pieces;
            }
            EXPECT_EQ(value.size(), read.size());
            // Compared as a bool, so a failure does not print two strings of a mebibyte each.
            EXPECT_TRUE(value == read);
            // Rounds up: 3495 full pieces cover 1,048,500 bytes and one more brings the last 76,
            // giving 3496.
            EXPECT_EQ(int((value.size() + 299) / 300), pieces);
            // A piece starting inside the prefix and ending past it.
            EXPECT_TRUE(table->RetrieveData(2, m_lob.get(), std::int32_t(200), std::int32_t(300)));
            // Of these 300 bytes, 56 come from the prefix (200 to 255) and 244 from behind it, so
            // the two parts must join without a gap or overlap.
            EXPECT_EQ(value.substr(200, 300), std::string(static_cast<const char*>(m_lob->GetBuffer()), m_lob->GetLength()));
            // At the end of the value: nothing more.
            EXPECT_FALSE(table->RetrieveData(2, m_lob.get(), std::int32_t(value.size()), std::int32_t(300)));
            EXPECT_EQ(0u, m_lob->GetLength());

            for (std::int64_t row = 1; row < 4; ++row)
            {
                ASSERT_TRUE(table->Move(TEMP_TABLE_ABSOLUTE, row));
                ExpectRow(*table, rows[row], row);
            }
            // A 256-byte value lies whole in the row; reading at its end goes to the cache.
            ASSERT_TRUE(table->Move(TEMP_TABLE_ABSOLUTE, 2));
            EXPECT_FALSE(table->RetrieveData(2, m_lob.get(), std::int32_t(256), std::int32_t(10)));
            EXPECT_EQ(0u, m_lob->GetLength());
            // Reaching the end gives zero bytes but not NULL, so a caller can tell an exhausted
            // value from a missing one.
            EXPECT_FALSE(m_lob->IsNull());
        }
    }

    TEST_F(TemporaryTableSwapTest, LongDataCacheIndicatorsAndBookmarks)
    {
        const auto columns = MakeMixedColumns();
        auto preparation = LongDataCacheTable::Prepare(columns.get());
        // Only the long column is mapped: column 2 of the table becomes column 0 of the cache.
        // Column 0 has no entry, which is why asking for it throws further down.
        ASSERT_EQ(1u, preparation->m_columnMap.size());
        EXPECT_EQ(0, preparation->m_columnMap.at(2));
        auto ownedCache = std::make_unique<StagedLongDataCache>(FileFactory::Create(nullptr, m_memory, false, Folder()));
        // Taken before ownership passes to the table; it stays valid for as long as the table
        // keeps the cache.
        StagedLongDataCache& cache = *ownedCache;
        LongDataCacheTable table(&m_context, std::move(ownedCache), std::move(preparation), 4000, std::make_unique<LruAssistant>(), false,
                                 &m_memory);
        EXPECT_THROW(table.GetMappedColumn(0), Support::InvalidArgumentException);

        auto holder = RowBlockTesting::MakeHolder(*columns, 2);
        const std::string values[] = {std::string(1000, 'x'), std::string(), std::string(70, 'y')};
        std::uint64_t expectedOffset = 0;
        for (const std::string& value : values)
        {
            table.AppendRow();
            // The bytes are staged before WriteAllData, which stores them as the value of the
            // current row.
            cache.Stage(value.data(), value.size());
            table.WriteAllData(2, 2, holder.get());
            const LongDataIndicator indicator = LongDataCache::ReadIndicator(*cache.GetIndicator());
            EXPECT_EQ(value.size(), indicator.m_length);
            // Values lie one after another, so each offset is the sum of the lengths before it: 0,
            // 1000 and 1000 again, because the empty value takes no space.
            EXPECT_EQ(expectedOffset, indicator.m_offset);
            expectedOffset += value.size();
        }
        // 1000 bytes in pieces of 300: more data three times, not the fourth.
        ASSERT_TRUE(table.Move(TEMP_TABLE_FIRST, 0));
        const bool expectedMore[] = {true, true, true, false};
        for (int piece = 0; piece < 4; ++piece)
        {
            EXPECT_EQ(expectedMore[piece], table.RetrieveData(2, holder.get(), std::int32_t(piece * 300), std::int32_t(300))) << piece;
        }
        // The fourth piece starts at 900, so 100 of the 1000 bytes are left.
        EXPECT_EQ(100u, holder->GetLength());
        // An offset beyond the value's 1000 bytes is an error, not merely the end of the data.
        EXPECT_THROW(table.RetrieveData(2, holder.get(), std::int32_t(1001), std::int32_t(300)), Support::InvalidArgumentException);

        // The empty value: 0 bytes, no more data.
        ASSERT_TRUE(table.Move(TEMP_TABLE_NEXT, 0));
        EXPECT_FALSE(table.RetrieveData(2, holder.get(), std::int32_t(0), std::int32_t(-1)));
        EXPECT_EQ(0u, holder->GetLength());

        // Bookmark round trip.
        std::uint8_t bookmark[8];
        // Saves the current row, which is row 1 after FIRST and NEXT.
        table.GetBookmark(bookmark, sizeof(bookmark));
        // Moves away first, so that returning to row 1 is the bookmark's doing.
        ASSERT_TRUE(table.Move(TEMP_TABLE_LAST, 0));
        ASSERT_TRUE(table.GotoBookmark(bookmark, sizeof(bookmark)));
        EXPECT_EQ(1u, table.GetCurrentRow());
        // The rows are 0 to 2, so 3 is the first number without a row. A bookmark for it is
        // answered with false and not with an exception.
        const std::uint64_t missing = 3;
        std::memcpy(bookmark, &missing, sizeof(missing));
        EXPECT_FALSE(table.GotoBookmark(bookmark, sizeof(bookmark)));
    }
}

namespace
{
    TEST_F(TemporaryTableSwapTest, CompressedBlocksKeepTheirQuota)
    {
        // Each block's quota comes from what the previous block's rows took in the encoder;
        // measured by the encoder's reservations, which keep the largest block's size, it
        // used to shrink block after block down to one row.
        const auto columns = RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 20}});
        SwapManager manager(&m_context, BLOCK_HINT, columns.get(), nullptr, 0, 2, std::make_unique<LruAssistant>(), true, &m_memory);
        // Gives the encoder one real row before the first quota is noted.
        AppendNumbered(manager, 1);
        RowBlock* block = manager.AppendRow();
        // The baseline: how many rows the first block accepts. Later blocks are measured against
        // half of it, which leaves room for normal variation.
        const std::uint32_t firstQuota = block->GetWritableRowCount();
        AppendNumbered(manager, 400000);
        block = manager.AppendRow();
        EXPECT_GE(block->GetWritableRowCount(), firstQuota / 2);
        // Bounds the whole run and not just the last block. With a first quota of 1000, for
        // instance, 400,000 rows could take at most 400000 / 500 + 2 = 802 blocks.
        EXPECT_LE(manager.GetBlockCount(), 400000 / (firstQuota / 2) + 2);
    }
}

namespace
{
    TEST(DSIColumnsViewTest, ShowsTheMappedColumns)
    {
        auto columns = RowBlockTesting::MakeColumns({{SQL_INTEGER, 0, false, "a"}, {SQL_SMALLINT, 0, false, "b"}, {SQL_VARCHAR, 5, false, "c"}});
        // Kept because columns is moved away further down, while the object itself lives on in the
        // owning view.
        IColumns* const underlying = columns.get();
        // The list gives the underlying column for each view position: view column 0 is "c" and
        // view column 1 is "a". The null second argument means that this view does not own the
        // columns.
        DSIColumnsView view({2, 0}, nullptr, underlying);
        ASSERT_EQ(2, view.GetColumnCount());
        EXPECT_EQ(underlying->GetColumn(2), view.GetColumn(0));
        EXPECT_EQ(underlying->GetColumn(0), view.GetColumn(1));
        // The limit is the view's own count of two, even though the underlying set has a column 2.
        EXPECT_THROW(view.GetColumn(2), std::runtime_error);
        DSIColumnsView owning({1}, std::move(columns));
        EXPECT_EQ(1, owning.GetColumnCount());
        // With neither an owned nor a borrowed set there is nothing to map, and the constructor
        // refuses.
        EXPECT_THROW(DSIColumnsView({0}, nullptr, nullptr), Support::InvalidArgumentException);
        // An index outside the underlying columns 0 to 2 is caught on construction, before any
        // lookup.
        EXPECT_THROW(DSIColumnsView({3}, nullptr, underlying), Support::InvalidArgumentException);
    }
}
