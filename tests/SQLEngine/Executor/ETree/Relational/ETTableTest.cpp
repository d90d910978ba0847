/*
 * Checks the table operators that read an engine result set: ETCachedTable, which keeps or counts
 * the rows so that it can scroll, bookmark and reread them, and the plain ETTable. The fixture's
 * Table builds a source, Cached wraps it, and Number and Text read cells back through the general
 * operator interface, so they serve a sort on top as well. The first column is ten times the row
 * number, which lets one value tell which row the operator stands on. Cells are read between Open
 * and Close, mostly after a successful Move.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../../../DSI/MemoryTestSupport.h"
#include "../../../DSIExt/DSIExtTestSupport.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "DSI/MemoryManager.h"
#include "OperatorTestSupport.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/Relational/ETSort.h"
#include "SQLEngine/Executor/ETree/Relational/ETTable.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLEngine::ETTesting;
    using KelvoTest::EngineTestTable;

    /// Rows (n SMALLINT, s WLONGVARCHAR, t WVARCHAR); row 2's text is 1 MiB of UTF-16.
    class ETTableTest : public ::testing::Test
    {
    protected:
        ETTableTest() : m_memory(Budget(64))
        {
        }

        ~ETTableTest() override
        {
            // Tables made inside a test are locals and already destroyed here, so only their
            // records in the manager remain to be released.
            m_memory.CleanupMemoryRecords(m_requester.GetQueryID());
        }

        // 524288 units of two bytes make 1 MiB. The pattern repeats every 26 units, which does not
        // divide a power of two, so neighbouring blocks put back in the wrong order would not
        // match: 4096 units further on, the letter has shifted by 14.
        static std::u16string LongText()
        {
            std::u16string text;
            for (std::size_t i = 0; i < 524288; ++i)
            {
                text.push_back(static_cast<char16_t>(u'a' + (i % 26)));
            }
            return text;
        }

        Support::SharedPtr<EngineTestTable> Table(std::size_t in_rows, bool in_allNeeded = true)
        {
            Support::SharedPtr<EngineTestTable> table(new EngineTestTable(
                &Support::Testing::MetadataFactory(),
                {{u"n", SQL_SMALLINT}, {u"s", SQL_WLONGVARCHAR, 2000000}, {u"t", SQL_WVARCHAR, 20}}));
            for (std::size_t row = 0; row < in_rows; ++row)
            {
                // The digit is built by adding to '0', so it holds for rows 0 to 9. The long text
                // exists only in tables of at least three rows.
                const std::u16string text = (2 == row) ? LongText() : std::u16string(u"row ") + static_cast<char16_t>(u'0' + row);
                table->m_rows.push_back({static_cast<std::int16_t>(row * 10), text, std::u16string(u"x")});
            }
            for (std::uint16_t column = 0; column < 3; ++column)
            {
                // Column 0 stays needed in either case because Number reads it.
                table->SetDataNeeded(column, in_allNeeded || (0 == column));
            }
            return table;
        }

        // The operator and the test refer to the same result set, so a test can change its rows or
        // needed columns after wrapping it and before opening.
        std::unique_ptr<ETCachedTable> Cached(Support::SharedPtr<EngineTestTable> in_table, bool in_supplyNullRow = false)
        {
            return std::make_unique<ETCachedTable>(Support::SharedPtr<DSIExtResultSet>(in_table.Get()), in_supplyNullRow, &m_requester,
                                                   false, &m_memory);
        }

        // Asks for column 0 as SMALLINT, the type it has in the source, and turns an SQL null into
        // an empty optional. The request refers to the local metadata, so both live until the
        // value has been copied out.
        static OptionalInt Number(ETRelationalExpr& io_table)
        {
            std::unique_ptr<Support::SqlTypeMetadata> type = Metadata(SQL_SMALLINT);
            ETDataRequest request(type.get(), false);
            io_table.RetrieveData(0, request);
            if (request.GetSqlData()->IsNull())
            {
                return std::nullopt;
            }
            std::int16_t value = 0;
            std::memcpy(&value, request.GetSqlData()->GetBuffer(), sizeof(value));
            return value;
        }

        /// The whole text of column 1 as UTF-16 code units, in one request.
        static std::u16string Text(ETRelationalExpr& io_table)
        {
            // Uses the operator's own column metadata, so the value is asked for in its own type
            // without a conversion.
            ETDataRequest request(io_table.GetColumn(1)->GetMetadata(), false);
            request.SetMaxSize(-1);
            EXPECT_FALSE(io_table.RetrieveData(1, request)); // nothing left over
            const Support::SqlData* data = request.GetSqlData();
            // The length is in bytes: 1048576 of them become 524288 code units.
            return std::u16string(static_cast<const char16_t*>(data->GetBuffer()), data->GetLength() / sizeof(char16_t));
        }

        DSI::MemoryManager m_memory;
        DSI::TestSupport::TestMemoryContext m_requester;
    };

    // The moves run in order on a freshly opened table and only the last one is judged. The
    // expected number is the first column's value, so 20 means row 2.
    struct MoveCase
    {
        const char* m_name;
        std::vector<ETMoveRequest> m_moves;
        OptionalInt m_expected; // nullopt: the last move finds no row
    };

    TEST_F(ETTableTest, CachingTableScrollsOverTheRowsItCopied)
    {
        // Opening leaves the position before row 0, at -1 so to speak: relative 3 reaches row 2
        // and gives 20, while next, next, prior goes 0, 1, 0. Absolute positions count from 0, so
        // 4 is the last of the five rows and 9 is past the end.
        const std::vector<MoveCase> cases = {
            {"prior right after open", {{DSI::DSI_DIR_PRIOR, 0}}, std::nullopt},
            {"relative 3 from the start", {{DSI::DSI_DIR_RELATIVE, 3}}, 20},
            {"next, next, prior", {{DSI::DSI_DIR_NEXT, 1}, {DSI::DSI_DIR_NEXT, 1}, {DSI::DSI_DIR_PRIOR, 0}}, 0},
            {"absolute 4, then back to absolute 1", {{DSI::DSI_DIR_ABSOLUTE, 4}, {DSI::DSI_DIR_ABSOLUTE, 1}}, 10},
            {"past the end", {{DSI::DSI_DIR_ABSOLUTE, 9}}, std::nullopt},
            {"after a failed move only first or absolute", {{DSI::DSI_DIR_ABSOLUTE, 9}, {DSI::DSI_DIR_NEXT, 1}}, std::nullopt},
            {"first after a failed move", {{DSI::DSI_DIR_ABSOLUTE, 9}, {DSI::DSI_DIR_FIRST, 0}}, 0},
        };
        for (const MoveCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            // A new source and table per case, so that no position or cached row carries over.
            Support::SharedPtr<EngineTestTable> engine = Table(5);
            std::unique_ptr<ETCachedTable> table = Cached(engine);
            ASSERT_TRUE(table->IsCaching());
            table->Open({});
            bool found = false;
            for (const ETMoveRequest& move : testCase.m_moves)
            {
                // Earlier results are overwritten on purpose, since some cases need a failed move
                // on the way.
                found = table->Move(move);
            }
            ASSERT_EQ(testCase.m_expected.has_value(), found);
            if (found)
            {
                EXPECT_EQ(testCase.m_expected, Number(*table));
            }
            table->Close();
        }
    }

    TEST_F(ETTableTest, CachingTableBookmarksAreRowNumbersItHasSeen)
    {
        std::unique_ptr<ETCachedTable> table = Cached(Table(5));
        table->Open({});
        // Bookmarks are copied to and from a 64-bit integer below, which is right only at this
        // size.
        ASSERT_EQ(8u, table->GetBookmarkSize());
        // Two steps from before the first row lead to row 1, so the mark is 1 and the number read
        // there is 10.
        ASSERT_TRUE(table->Move({DSI::DSI_DIR_RELATIVE, 2}));
        std::uint64_t mark = 0;
        // Copied out before the next move, so the test does not depend on how long the returned
        // pointer stays valid.
        std::memcpy(&mark, table->GetBookmark(), sizeof(mark));
        ASSERT_TRUE(table->Move({DSI::DSI_DIR_NEXT, 1}));
        ASSERT_TRUE(table->GotoBookmark(&mark));
        EXPECT_EQ(OptionalInt(10), Number(*table));
        const std::uint64_t unseen = 3; // rows 0 to 2 were reached
        EXPECT_THROW(table->GotoBookmark(&unseen), SEInvalidArgumentException);
        table->Close();
        // Opened again, the table has a new cache: bookmarks are numbers of rows seen since.
        table->Open({});
        // The mark is still 1, but no row has been reached since this opening, so it is refused.
        EXPECT_THROW(table->GotoBookmark(&mark), SEInvalidArgumentException);
        // Moving to row 4 passes rows 0 to 3, which makes the old number valid again.
        ASSERT_TRUE(table->Move({DSI::DSI_DIR_ABSOLUTE, 4}));
        ASSERT_TRUE(table->GotoBookmark(&mark));
        EXPECT_EQ(OptionalInt(10), Number(*table));
        table->Close();
    }

    /// A top-level table is closed and opened again when the same tree runs again (a prepared
    /// statement executed once more): each opening reads the source's rows as they are then,
    /// kept whole or only counted.
    TEST_F(ETTableTest, CachingTableOpenedAgainReadsItsSourceAgain)
    {
        for (const bool allNeeded : {true, false})
        {
            SCOPED_TRACE(allNeeded ? "every column needed" : "no column needed");
            Support::SharedPtr<EngineTestTable> engine = Table(4);
            for (std::uint16_t column = 0; column < 3; ++column)
            {
                engine->SetDataNeeded(column, allNeeded);
            }
            std::unique_ptr<ETCachedTable> table = Cached(engine);
            // Caching is on even when no column is needed; then there is only a row count to keep.
            ASSERT_TRUE(table->IsCaching());
            // One full cycle of open, read, reread and close. It captures by reference, so later
            // changes to the source are seen at the next call.
            const auto readAll = [&] {
                std::vector<OptionalInt> numbers;
                table->Open({});
                while (table->Move({DSI::DSI_DIR_NEXT, 1}))
                {
                    // Without needed columns no cell is read; an empty entry stands for the row,
                    // so the vector's size is still the row count.
                    numbers.push_back(allNeeded ? Number(*table) : OptionalInt());
                }
                // Read twice in one opening, as the inner side of a join is.
                table->Reset();
                // After Reset a first move succeeds exactly when the first reading found rows,
                // which also covers the emptied source.
                EXPECT_EQ(!numbers.empty(), table->Move({DSI::DSI_DIR_NEXT, 1}));
                table->Close();
                return numbers;
            };
            const std::vector<OptionalInt> first = readAll();
            ASSERT_EQ(4u, first.size());
            if (allNeeded)
            {
                EXPECT_EQ((std::vector<OptionalInt>{0, 10, 20, 30}), first);
            }
            EXPECT_EQ(first, readAll());
            engine->m_rows.pop_back();
            const std::vector<OptionalInt> third = readAll();
            // With the last row gone, the reading must equal the first one without its last entry:
            // 0, 10, 20, or three empty entries when nothing is needed.
            EXPECT_EQ(std::vector<OptionalInt>(first.begin(), first.end() - 1), third);
            engine->m_rows.clear();
            EXPECT_EQ(std::vector<OptionalInt>{}, readAll());
        }
    }

    TEST_F(ETTableTest, LongValueComesBackWholeFromTheCacheAndThroughASort)
    {
        std::unique_ptr<ETCachedTable> table = Cached(Table(5));
        table->Open({});
        ASSERT_TRUE(table->Move({DSI::DSI_DIR_ABSOLUTE, 2}));
        EXPECT_EQ(LongText(), Text(*table));
        table->Close();

        // The sort gets its own manager, declared before it so that it is destroyed after it. The
        // source table still uses the fixture's.
        DSI::MemoryManager memory(Budget(64));
        std::unique_ptr<ETCachedTable> source = Cached(Table(5));
        // Fetched in a separate statement because the source pointer is empty once moved, and the
        // order in which call arguments are evaluated is not fixed.
        DSI::IColumns* columns = source->GetColumns();
        // Sorts by column 0; false gives descending order, as the expected 40 down to 0 shows.
        ETSort sort(&m_requester, std::move(source), columns, {{0, false}}, 0, nullptr, nullptr, SQL_NC_LOW, false,
                    &memory);
        sort.Open({});
        std::vector<std::int32_t> order;
        while (sort.Move({DSI::DSI_DIR_NEXT, 1}))
        {
            // Dereferencing is fine here because the source never puts a null in column 0.
            order.push_back(*Number(sort));
            if (20 == order.back())
            {
                EXPECT_EQ(LongText(), Text(sort));
            }
        }
        // Since 20 must be in the list, this also proves that the long text was compared above.
        EXPECT_EQ((std::vector<std::int32_t>{40, 30, 20, 10, 0}), order);
        sort.Close();
        // The fixture's destructor clears only its own manager, so this one is cleared by hand.
        memory.CleanupMemoryRecords(m_requester.GetQueryID());
    }

    TEST_F(ETTableTest, TableOfNoNeededColumnOnlyCountsRows)
    {
        Support::SharedPtr<EngineTestTable> engine = Table(4);
        for (std::uint16_t column = 0; column < 3; ++column)
        {
            engine->SetDataNeeded(column, false);
        }
        std::unique_ptr<ETCachedTable> table = Cached(engine);
        table->Open({});
        int rows = 0;
        while (table->Move({DSI::DSI_DIR_NEXT, 1}))
        {
            ++rows;
        }
        EXPECT_EQ(4, rows);
        // The loop ran past the end, and an absolute move is one of those still allowed from
        // there. Row 3 is the last of the four.
        ASSERT_TRUE(table->Move({DSI::DSI_DIR_ABSOLUTE, 3})); // counted rows are reachable again
        table->Close();
    }

    TEST_F(ETTableTest, PlainTableSuppliesNullRowAndDescribesItself)
    {
        Support::SharedPtr<EngineTestTable> engine = Table(1);
        engine->m_catalogName.clear();
        engine->m_schemaName.clear();
        ETTable table(Support::SharedPtr<DSIExtResultSet>(engine.Get()), true);
        // Empty catalog and schema names keep their dots, so the table name follows two of them.
        EXPECT_EQ("ETTable: ..t", table.GetLogString().GetAsUTF8());
        table.Open({});
        // With the null row switched on, reading before the first move gives null instead of
        // failing.
        EXPECT_EQ(OptionalInt(), Number(table)); // no row yet
        ETDataRequest request(IntegerType(), false);
        // The valid columns are 0 to 2; a wrong number is refused even while the null row is being
        // supplied.
        EXPECT_THROW(table.RetrieveData(3, request), SEInvalidArgumentException);
        ASSERT_TRUE(table.Move({DSI::DSI_DIR_NEXT, 1}));
        EXPECT_EQ(OptionalInt(0), Number(table));
        // Opening twice without a Close between is refused, and the table can still be closed
        // normally afterwards.
        EXPECT_THROW(table.Open({}), SEInvalidOperationException);
        table.Close();
        // A missing result set is refused by the constructor, before there is anything to open.
        EXPECT_THROW(ETTable(Support::SharedPtr<DSIExtResultSet>(), false), SEInvalidArgumentException);
    }
}
