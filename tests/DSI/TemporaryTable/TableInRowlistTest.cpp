/*
 * Tests a row-list table that keeps committed rows in the views of a swap file: moving and reading
 * back, growth against the shared disk limit, appending while a row is being read, refused calls,
 * and long values held in a cache table. The fixture's Write and Expect both derive a row's
 * contents from its number, so rows can be checked without storing what was written. They share
 * two value holders, so each call overwrites what the previous one left there. Write appends and
 * fills a row but leaves the commit to the test.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../../Support/PlatformAbstraction/FileTestSupport.h"
#include "DSI/BulkFetchRequest.h"
#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "DSI/TemporaryTable/FileFactory.h"
#include "DSI/TemporaryTable/LongDataCacheTable.h"
#include "DSI/TemporaryTable/TableInRowlist.h"
#include "DSI/TemporaryTable/TemporaryTableInfo.h"
#include "RowBlockTestSupport.h"
#include "Support/Exceptions/InvalidArgumentException.h"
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
    /// A row-list table whose long columns go to a long-data cache table.
    class LongValueRowlist : public TableInRowlist
    {
    public:
        using TableInRowlist::TableInRowlist;

        // Stages straight from the holder and, unlike LongValueTable, writes no bookmark itself.
        // Staging has to come before WriteAllData, or the cache would serve the previous value.
        bool WriteDataToCacheFromSource(std::uint16_t in_column, std::uint16_t in_sourceColumn, Support::SqlData* in_sqlData, IResult*) override
        {
            LongDataCacheTable& cache = *GetInfo().m_longDataCacheTable;
            static_cast<StagedLongDataCache&>(cache.GetCache()).Stage(in_sqlData->GetBuffer(), in_sqlData->GetLength());
            cache.WriteAllData(in_column, in_sourceColumn, in_sqlData);
            return false;
        }
    };

    // Mixes NULL, empty and filled texts of up to 44 characters. Row 6 is NULL, row 45 is an empty
    // text that isn't NULL, and row 7 is seven times the letter H.
    std::optional<std::string> TextOf(std::int32_t in_row)
    {
        if (0 == in_row % 6)
        {
            return std::nullopt;
        }
        return std::string(std::size_t(in_row % 45), static_cast<char>('A' + in_row % 26));
    }

    class TableInRowlistTest : public ::testing::Test
    {
    protected:
        // Members are still alive while this body runs, so both the memory manager and the context
        // can be used here.
        ~TableInRowlistTest() override
        {
            m_memory.CleanupMemoryRecords(m_context.GetQueryID());
        }

        Support::kelvo_wstring Folder() const
        {
            return Support::kelvo_wstring::CreateFromUTF8(m_dir.Path().string());
        }

        // The row stays uncommitted on return; the caller must call CommitRow before starting the
        // next one.
        void Write(TableInRowlist& io_table, std::int32_t in_row)
        {
            io_table.AppendRow();
            std::memcpy(m_id->GetBuffer(), &in_row, sizeof(in_row));
            m_id->SetNull(false);
            io_table.WriteData(0, m_id.get(), nullptr);
            const std::optional<std::string> text = TextOf(in_row);
            // Set either way on each row, since the shared holder still carries the state of its
            // last use. For a NULL text the old length and bytes simply stay behind.
            m_text->SetNull(!text);
            if (text)
            {
                m_text->SetLength(static_cast<std::uint32_t>(text->size()));
                std::memcpy(m_text->GetBuffer(), text->data(), text->size());
            }
            io_table.WriteData(1, m_text.get(), nullptr);
        }

        // Reads the row the cursor is on, so a Move must come first. A failed ASSERT returns only
        // from this helper, and the calling test runs on.
        void Expect(TableInRowlist& io_table, std::int32_t in_row)
        {
            // Offset 0 with a maximum of -1 asks for the whole value in one call;
            // LongValuesThroughTheCacheTable passes growing offsets and a maximum of 300 instead.
            io_table.RetrieveData(0, m_id.get(), std::int32_t(0), std::int32_t(-1));
            std::int32_t id = -1;
            std::memcpy(&id, m_id->GetBuffer(), sizeof(id));
            ASSERT_EQ(in_row, id);
            io_table.RetrieveData(1, m_text.get(), std::int32_t(0), std::int32_t(-1));
            const std::optional<std::string> text = TextOf(in_row);
            ASSERT_EQ(!text, m_text->IsNull()) << in_row;
            if (text)
            {
                ASSERT_EQ(*text, std::string(static_cast<const char*>(m_text->GetBuffer()), m_text->GetLength())) << in_row;
            }
        }

        TempDir m_dir;
        MemoryManager m_memory{MemoryManagerSettings{}};
        TestMemoryContext m_context;
        // Must be declared before the two holders, whose initialisers read its metadata. The text
        // length leaves room for the 1,048,576 bytes that BadCallsAreRefused puts into the holder.
        std::unique_ptr<DSIResultSetColumns> m_columns = RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_VARCHAR, 2000000}});
        std::unique_ptr<Support::SqlData> m_id = RowBlockTesting::MakeHolder(*m_columns, 0);
        std::unique_ptr<Support::SqlData> m_text = RowBlockTesting::MakeHolder(*m_columns, 1);
    };

    // Runs the same checks with the reference flag off and on. A true result from CommitRow is
    // counted as a view flushed.
    TEST_F(TableInRowlistTest, RowsCommittedInViewsReadBack)
    {
        for (bool reference : {false, true})
        {
            SCOPED_TRACE(reference);
            TableInRowlist table(std::make_unique<TemporaryTableInfo>(m_columns.get()), 1000, reference, Folder());
            table.InitializeColumns({0, 1});
            constexpr std::int32_t ROWS = 3000;
            std::uint64_t flushes = 0;
            for (std::int32_t row = 0; row < ROWS; ++row)
            {
                Write(table, row);
                flushes += table.CommitRow() ? 1 : 0;
            }
            // View sizes are bytes: a view closes once it reaches 1000 of them.
            EXPECT_GT(flushes, ROWS * 20u / 1000u);
            // With 3,000 rows the two bounds are 60 and 180 flushes, which means an average of 20
            // to 60 stored bytes per row.
            EXPECT_LT(flushes, ROWS * 60u / 1000u);
            // The extra one is the view still being filled, which no commit has closed.
            EXPECT_EQ(flushes + 1, table.GetNonEmptyCount());
            std::uint64_t count = 0;
            ASSERT_TRUE(table.GetRowCount(count));
            EXPECT_EQ(std::uint64_t(ROWS), count);
            // FlushRows hasn't been called, so this pass also covers rows in the view that is
            // still open. The first move lands on row 0.
            for (std::int32_t row = 0; row < ROWS; ++row)
            {
                ASSERT_TRUE(table.Move(TEMP_TABLE_NEXT, 0)) << row;
                Expect(table, row);
            }
            // Running off the end must not be final: the absolute moves below start from this
            // state.
            EXPECT_FALSE(table.Move(TEMP_TABLE_NEXT, 0));
            for (std::int32_t row : {2999, 0, 1500, 17, 2001})
            {
                ASSERT_TRUE(table.Move(TEMP_TABLE_ABSOLUTE, row));
                Expect(table, row);
            }
            // The loop above ended on row 2001, so 1000 back is row 1001.
            ASSERT_TRUE(table.Move(TEMP_TABLE_RELATIVE, -1000));
            Expect(table, 1001);
            // Views are numbered from 0 up to flushes, so this number has no view behind it.
            EXPECT_EQ(-1, table.View(flushes + 5));
            EXPECT_GT(table.View(0), 0);
            // Closing the cursor empties the table, yet asking for the row count must still
            // succeed.
            table.CloseCursor();
            ASSERT_TRUE(table.GetRowCount(count));
            EXPECT_EQ(0u, count);
        }
    }

    /// The file grows through its map, not its writes: that growth counts against the
    /// swap-disk budget all swap files share, rows past the budget are refused with its
    /// error, and the bytes go back when the table goes.
    TEST_F(TableInRowlistTest, TheFileGrowsWithinTheSwapDiskBudget)
    {
        constexpr std::int32_t ROWS = 20000;
        // Other swap files may already count towards this figure, so the later checks compare with
        // it and not with zero.
        const std::uint64_t before = Support::SwapFile::GetUsedSwapDiskSize();
        // Puts the limit back to 0 however the test ends. The setting is static and would
        // otherwise carry over to later tests in the same process.
        struct LimitGuard
        {
            ~LimitGuard()
            {
                Support::SwapFile::SetSwapFileLimit(0);
            }
        } guard;
        // Every row written, flushed or not: the refusal's key and the rows written.
        const auto fill = [this](std::uint64_t& out_grown) {
            // Local to the lambda, so the table is gone by the time the caller checks that usage
            // is back to its starting value.
            TableInRowlist table(std::make_unique<TemporaryTableInfo>(m_columns.get()), 4096, false, Folder());
            table.InitializeColumns({0, 1});
            const std::uint64_t start = Support::SwapFile::GetUsedSwapDiskSize();
            std::string refusal;
            // Declared outside the try so that it survives a refusal. It then holds the number of
            // the row that failed, which equals the count of rows committed before it.
            std::int32_t row = 0;
            try
            {
                for (; row < ROWS; ++row)
                {
                    Write(table, row);
                    table.CommitRow();
                }
                // Covers the rows in the view still open. A refusal raised here leaves row equal
                // to ROWS.
                table.FlushRows();
            }
            catch (const Support::ErrorException& error)
            {
                refusal = error.GetMessageKeyOrText().GetAsUTF8();
            }
            // Measured while the table still exists, because its destruction gives the bytes back.
            out_grown = Support::SwapFile::GetUsedSwapDiskSize() - start;
            return std::make_pair(refusal, row);
        };
        // The first run has to fit completely; its growth sets the budget for the second.
        std::uint64_t whole = 0;
        EXPECT_EQ(std::make_pair(std::string(), ROWS), fill(whole));
        // 20,000 rows of 4 to 50 bytes: more than 64 KiB of file.
        EXPECT_GT(whole, 65536u);
        EXPECT_EQ(before, Support::SwapFile::GetUsedSwapDiskSize());

        // The limit applies to the total of all swap files, so the usage from before is added. If
        // the first run grew by 800,000 bytes, the second may grow by 400,000.
        Support::SwapFile::SetSwapFileLimit(before + whole / 2);
        std::uint64_t half = 0;
        const std::pair<std::string, std::int32_t> refused = fill(half);
        EXPECT_EQ("SwapLimitErr", refused.first);
        EXPECT_GT(refused.second, 0);
        EXPECT_LT(refused.second, ROWS);
        EXPECT_LE(half, whole / 2);
        EXPECT_EQ(before, Support::SwapFile::GetUsedSwapDiskSize());
    }

    // The cursor stays on row 7 while 19,950 more rows are appended. Row 7 must then read
    // correctly without another Move, the next step must give row 8, and the newest row must be
    // reachable without a flush.
    TEST_F(TableInRowlistTest, AppendingAfterReadingKeepsTheDecodedRowValid)
    {
        TableInRowlist table(std::make_unique<TemporaryTableInfo>(m_columns.get()), 4096, false, Folder());
        table.InitializeColumns({0, 1});
        for (std::int32_t row = 0; row < 50; ++row)
        {
            Write(table, row);
            table.CommitRow();
        }
        table.FlushRows();
        ASSERT_TRUE(table.Move(TEMP_TABLE_ABSOLUTE, 7));
        // Enough new rows to move the file map's window far from the view being read.
        for (std::int32_t row = 50; row < 20000; ++row)
        {
            Write(table, row);
            table.CommitRow();
        }
        Expect(table, 7);
        ASSERT_TRUE(table.Move(TEMP_TABLE_NEXT, 0));
        Expect(table, 8);
        ASSERT_TRUE(table.Move(TEMP_TABLE_ABSOLUTE, 19999));
        Expect(table, 19999);
    }

    // One table takes all the bad calls in turn, so each refusal must also leave it fit for the
    // calls that follow.
    TEST_F(TableInRowlistTest, BadCallsAreRefused)
    {
        TableInRowlist table(std::make_unique<TemporaryTableInfo>(m_columns.get()), 4096, false, Folder());
        table.InitializeColumns({0, 1});
        table.AppendRow();
        EXPECT_THROW(table.WriteData(3, m_id.get(), nullptr), Support::InvalidArgumentException);
        // Column 2 would be the bookmark column; the description has none.
        EXPECT_THROW(table.WriteData(2, m_id.get(), nullptr), Support::InvalidArgumentException);
        // Column and holder are valid here, so it is the non-null third argument that must be
        // refused.
        EXPECT_THROW(table.WriteData(0, m_id.get(), &table), Support::InvalidArgumentException);
        const std::uint16_t fetchColumns[] = {0};
        const BulkFetchRequest request{std::span<const std::uint16_t>(fetchColumns)};
        EXPECT_EQ("FuncNotSupported", ErrorKeyOf([&] { table.BulkFetch(request); }));
        EXPECT_FALSE(table.IsBulkFetchSupported(request));
        // A row larger than a view may hold is an error, not an abort.
        const std::string huge(0x100000, 'h');
        m_text->SetNull(false);
        m_text->SetLength(static_cast<std::uint32_t>(huge.size()));
        std::memcpy(m_text->GetBuffer(), huge.data(), huge.size());
        // Handing over the 1,048,576 bytes succeeds; the row is refused only when it is committed.
        table.WriteData(1, m_text.get(), nullptr);
        EXPECT_EQ("SwapFileErr", ErrorKeyOf([&] { table.CommitRow(); }));
        // The table goes on.
        Write(table, 5);
        table.CommitRow();
        // The first row must be the one written after the refusal, which shows that the oversized
        // row left nothing behind.
        ASSERT_TRUE(table.Move(TEMP_TABLE_FIRST, 0));
        Expect(table, 5);
        EXPECT_THROW(table.RetrieveData(2, m_id.get(), std::int32_t(0), std::int32_t(-1)), Support::InvalidArgumentException);
        // Row 5 has a text of five characters, so offset 100 lies beyond its end.
        EXPECT_THROW(table.RetrieveData(1, m_text.get(), std::int32_t(100), std::int32_t(-1)), Support::InvalidArgumentException);
    }

    TEST_F(TableInRowlistTest, LongValuesThroughTheCacheTable)
    {
        auto columns = std::make_unique<DSIResultSetColumns>();
        columns->AddColumn(MakeColumn(SQL_INTEGER));
        columns->AddColumn(MakeColumn(SQL_LONGVARBINARY, 100000000));
        // The cache table gets a file, block size and assistant of its own, apart from the row
        // list's views.
        auto info = MakeLongValueInfo(columns.get(), &m_context, 4000, false, &m_memory, std::make_unique<LruAssistant>(),
                                      FileFactory::Create(nullptr, m_memory, false, Folder()));
        LongValueRowlist table(std::move(info), 4096, false, Folder());
        table.InitializeColumns({0, 1});
        auto lob = RowBlockTesting::MakeHolder(*columns, 1);
        auto id = RowBlockTesting::MakeHolder(*columns, 0);
        std::vector<std::string> values;
        for (std::int32_t row = 0; row < 20; ++row)
        {
            // Lengths grow by 97 a row, from an empty value in row 0 to 1,843 bytes in row 19.
            values.push_back(std::string(std::size_t(row * 97), static_cast<char>('a' + row)));
            table.AppendRow();
            std::memcpy(id->GetBuffer(), &row, sizeof(row));
            id->SetNull(false);
            table.WriteData(0, id.get(), nullptr);
            lob->SetNull(false);
            lob->SetLength(static_cast<std::uint32_t>(values.back().size()));
            std::memcpy(lob->GetBuffer(), values.back().data(), values.back().size());
            table.WriteData(1, lob.get(), nullptr);
            table.CommitRow();
        }
        // The rows are visited out of write order, so a read can't succeed by returning the value
        // cached last.
        for (std::int32_t row : {19, 3, 0, 11})
        {
            SCOPED_TRACE(row);
            ASSERT_TRUE(table.Move(TEMP_TABLE_ABSOLUTE, row));
            std::string read;
            bool more = true;
            // Each call starts where the bytes read so far end. At up to 300 bytes a call, row 19
            // takes six full pieces and one of 43. The empty value of row 0 still gets one call.
            while (more)
            {
                more = table.RetrieveData(1, lob.get(), static_cast<std::int32_t>(read.size()), std::int32_t(300));
                read.append(static_cast<const char*>(lob->GetBuffer()), lob->GetLength());
            }
            // Compared as a bool so that a mismatch doesn't print the long values.
            EXPECT_TRUE(values[row] == read);
        }
    }
}
