#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DMLTestSupport.h"
#include "DSI/DSIDriverSingleton.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanTrue.h"
#include "SQLEngine/Executor/ETree/Statement/ETDMLStatements.h"
#include "SQLEngine/Executor/ETree/Value/ETColumnRef.h"
#include "Support/DiagState.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLEngine::DMLTesting;

    using TablePtr = Support::SharedPtr<WritableTable>;

    /// Sets the driver's retrieval chunk size for one test.
    class ChunkSize
    {
    public:
        explicit ChunkSize(std::int32_t in_size) : m_saved(DSI::DSIDriverSingleton::RETRIEVE_DATA_CHUNK_SIZE)
        {
            DSI::DSIDriverSingleton::RETRIEVE_DATA_CHUNK_SIZE = in_size;
        }

        ~ChunkSize()
        {
            DSI::DSIDriverSingleton::RETRIEVE_DATA_CHUNK_SIZE = m_saved;
        }

    private:
        std::int32_t m_saved;
    };

    class ETDMLStatementsTest : public MemoryFixture
    {
    protected:
        static TablePtr Table(std::vector<std::int16_t> in_ks = {})
        {
            TablePtr table(new WritableTable());
            for (const std::int16_t k : in_ks)
            {
                table->AddRow(k, u"old");
            }
            return table;
        }

        static std::unique_ptr<ETTable> Target(const TablePtr& in_table)
        {
            return std::make_unique<ETTable>(Support::SharedPtr<DSIExtResultSet>(in_table.Get()), false);
        }

        std::unique_ptr<ETSetClauseList> Clauses(std::vector<std::pair<std::uint16_t, ETValueExprPtr>> in_clauses)
        {
            auto list = std::make_unique<ETSetClauseList>();
            for (auto& [column, value] : in_clauses)
            {
                list->AddNode(ETSetClausePtr(new ETSetClause(column, std::move(value))));
            }
            return list;
        }

        static ETValueExprPtr Value(SourceCell in_cell)
        {
            return ETValueExprPtr(new CellValue(std::move(in_cell)));
        }

        /// Runs the statement over the sets; the row count of each.
        static std::vector<std::uint64_t> Run(ETRowCountStatement& io_statement, std::uint32_t in_sets = 1)
        {
            std::vector<std::uint64_t> counts;
            io_statement.BeginExecution(in_sets);
            for (std::uint32_t set = 0; set < in_sets; ++set)
            {
                io_statement.ExecuteCurrentParamSet();
                std::uint64_t count = 0;
                EXPECT_TRUE(io_statement.GetRowCount(count));
                counts.push_back(count);
            }
            io_statement.EndExecution();
            return counts;
        }

        /// The default flags of the columns of each written row: 'd' for a default, 'v' for a
        /// value.
        static std::vector<std::string> Flags(const WritableTable& in_table)
        {
            std::vector<std::string> rows;
            std::string row;
            for (const Write& write : in_table.m_writes)
            {
                if ((0 == write.m_column) && !row.empty())
                {
                    rows.push_back(row);
                    row.clear();
                }
                if ((0 == write.m_offset) || write.m_isDefault)
                {
                    row.push_back(write.m_isDefault ? 'd' : 'v');
                }
            }
            if (!row.empty())
            {
                rows.push_back(row);
            }
            return rows;
        }

        std::atomic<bool> m_cancel{false};
    };

    TEST_F(ETDMLStatementsTest, UnlistedColumnsAndDefaultCellsGetTheDefault)
    {
        TablePtr table = Table();
        std::unique_ptr<ETTable> target = Target(table);
        ETTable* targetNode = target.get();
        // INSERT INTO t (c, a) VALUES ('c1', DEFAULT), ('c2', 'a2')
        auto columns = std::make_unique<ETValueList>();
        columns->AddNode(ETValueExprPtr(new ETColumnRef(targetNode, 3)));
        columns->AddNode(ETValueExprPtr(new ETColumnRef(targetNode, 1)));
        auto source = std::make_unique<CellsSource>(
            2, std::vector<std::vector<SourceCell>>{{std::u16string(u"c1"), Default()}, {std::u16string(u"c2"), std::u16string(u"a2")}});
        ETInsert insert(std::move(target), std::move(columns), std::move(source), Memory(), &m_cancel);
        EXPECT_EQ(3U, insert.GetChildCount());
        EXPECT_THROW(insert.GetChild(3), SEInvalidArgumentException);

        EXPECT_EQ(std::vector<std::uint64_t>{2}, Run(insert));
        EXPECT_EQ((std::vector<std::string>{"dddvd", "dvdvd"}), Flags(*table));
        const auto rows = table->LiveRows();
        ASSERT_EQ(2U, rows.size());
        EXPECT_EQ(u"c1", rows[0]->m_cells[3].m_text);
        EXPECT_TRUE(rows[0]->m_cells[1].m_isDefault);
        EXPECT_EQ(u"a2", rows[1]->m_cells[1].m_text);
        EXPECT_EQ((std::vector<std::string>{"start 0 2", "append", "row", "append", "row", "finish"}), table->m_calls);
    }

    TEST_F(ETDMLStatementsTest, LongValuesMoveInChunksOfTheRetrievalSize)
    {
        // 1 MiB of UTF-16.
        std::u16string longText;
        for (std::size_t i = 0; i < 524288; ++i)
        {
            longText.push_back(static_cast<char16_t>(u'a' + (i % 26)));
        }
        struct Case
        {
            std::int32_t m_chunkSize;
            std::size_t m_pieces;
        };
        for (const Case& testCase : {Case{65536, 16}, Case{1000000, 2}, Case{0, 1}})
        {
            SCOPED_TRACE(testCase.m_chunkSize);
            ChunkSize chunk(testCase.m_chunkSize);
            TablePtr table = Table();
            auto source = std::make_unique<CellsSource>(
                5, std::vector<std::vector<SourceCell>>{
                       {std::int16_t{7}, std::u16string(u"a"), std::monostate(), std::u16string(u"c"), longText}});
            ETInsert insert(Target(table), nullptr, std::move(source), Memory(), &m_cancel);
            EXPECT_EQ(2U, insert.GetChildCount());
            EXPECT_EQ(std::vector<std::uint64_t>{1}, Run(insert));

            std::vector<std::uint32_t> offsets;
            for (const Write& write : table->m_writes)
            {
                if (4 == write.m_column)
                {
                    offsets.push_back(write.m_offset);
                }
            }
            ASSERT_EQ(testCase.m_pieces, offsets.size());
            for (std::size_t piece = 0; piece < offsets.size(); ++piece)
            {
                EXPECT_EQ(piece * static_cast<std::uint32_t>(testCase.m_chunkSize), offsets[piece]);
            }
            const auto rows = table->LiveRows();
            ASSERT_EQ(1U, rows.size());
            EXPECT_TRUE(longText == rows[0]->m_cells[4].m_text);
            EXPECT_TRUE(rows[0]->m_cells[2].m_isNull);
            EXPECT_EQ(7, rows[0]->m_cells[0].m_number);
        }
    }

    TEST_F(ETDMLStatementsTest, OneBatchSpansTheParameterSets)
    {
        TablePtr table = Table();
        auto source = std::make_unique<CellsSource>(
            5, std::vector<std::vector<SourceCell>>(2, std::vector<SourceCell>(5, Default())));
        ETInsert insert(Target(table), nullptr, std::move(source), Memory(), &m_cancel);
        EXPECT_EQ((std::vector<std::uint64_t>{2, 2, 2}), Run(insert, 3));
        EXPECT_EQ(6U, table->LiveRows().size());
        EXPECT_EQ("start 0 6", table->m_calls.front());
        EXPECT_EQ(1, std::count(table->m_calls.begin(), table->m_calls.end(), "finish"));

        TablePtr defaults = Table();
        ETInsertDefaults insertDefaults(Target(defaults));
        EXPECT_EQ((std::vector<std::uint64_t>{1, 1, 1}), Run(insertDefaults, 3));
        EXPECT_EQ((std::vector<std::string>{"ddddd", "ddddd", "ddddd"}), Flags(*defaults));
        EXPECT_EQ("start 0 3", defaults->m_calls.front());
    }

    TEST_F(ETDMLStatementsTest, UpdateChangesEveryRowOnce)
    {
        // UPDATE t SET k = k + 1: the table stores each new version at its end.
        TablePtr table = Table({1, 2, 3, 4});
        std::unique_ptr<ETTable> target = Target(table);
        ETTable& targetNode = *target;
        ETSearchedUpdate update(std::move(target), Clauses({{0, ETValueExprPtr(new NextK(targetNode))}}),
                                std::make_unique<ETBooleanTrue>(), Memory(), &m_cancel, false);
        EXPECT_EQ(std::vector<std::uint64_t>{4}, Run(update));

        std::vector<std::int16_t> ks;
        for (const auto* row : table->LiveRows())
        {
            ks.push_back(row->m_cells[0].m_number);
            EXPECT_EQ(u"old", row->m_cells[1].m_text);
        }
        std::sort(ks.begin(), ks.end());
        EXPECT_EQ((std::vector<std::int16_t>{2, 3, 4, 5}), ks);
        EXPECT_EQ((std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}), table->m_updatesById);
        EXPECT_EQ("start 1 -1", table->m_calls.front());
    }

    TEST_F(ETDMLStatementsTest, UpsertAppendsOneRowOnlyWithoutAMatch)
    {
        struct Case
        {
            const char* m_name;
            std::vector<ETBoolean> m_matches;
            std::size_t m_rows;
            std::size_t m_updates;
        };
        const std::vector<Case> cases = {
            {"no row matches", {ET_FALSE, ET_UNKNOWN, ET_FALSE}, 4, 0},
            {"the second row matches", {ET_FALSE, ET_TRUE, ET_FALSE}, 3, 1},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            TablePtr table = Table({1, 2, 3});
            ETSearchedUpdate upsert(Target(table), Clauses({{0, Value(std::int16_t{9})}, {1, Value(std::u16string(u"new"))}}),
                                    std::make_unique<ScriptedCondition>(testCase.m_matches), Memory(), &m_cancel, true);
            EXPECT_EQ(std::vector<std::uint64_t>{1}, Run(upsert));
            EXPECT_EQ("start 3 -1", table->m_calls.front());
            const auto rows = table->LiveRows();
            ASSERT_EQ(testCase.m_rows, rows.size());
            EXPECT_EQ(testCase.m_updates, table->m_updatesById.size());
            // The new or changed row is last: the SET values, defaults elsewhere when appended.
            const auto& last = rows.back()->m_cells;
            EXPECT_EQ(9, last[0].m_number);
            EXPECT_EQ(u"new", last[1].m_text);
            EXPECT_EQ(0 == testCase.m_updates, last[2].m_isDefault && last[3].m_isDefault && last[4].m_isDefault);
        }
    }

    TEST_F(ETDMLStatementsTest, DeleteRemovesOnlyRowsWhoseConditionIsTrue)
    {
        TablePtr table = Table({1, 2, 3, 4});
        ETSearchedDelete remove(Target(table), std::make_unique<ScriptedCondition>(std::vector<ETBoolean>{ET_TRUE, ET_UNKNOWN, ET_FALSE, ET_TRUE}),
                                Memory(), &m_cancel);
        EXPECT_EQ(std::vector<std::uint64_t>{2}, Run(remove));
        std::vector<std::int16_t> ks;
        for (const auto* row : table->LiveRows())
        {
            ks.push_back(row->m_cells[0].m_number);
        }
        EXPECT_EQ((std::vector<std::int16_t>{2, 3}), ks);

        TablePtr all = Table({1, 2, 3});
        ETSearchedDelete removeAll(Target(all), std::make_unique<ETBooleanTrue>(), Memory(), &m_cancel);
        EXPECT_EQ((std::vector<std::uint64_t>{3, 0}), Run(removeAll, 2));
        EXPECT_TRUE(all->LiveRows().empty());
    }

    TEST_F(ETDMLStatementsTest, ACancelStopsTheStatementBeforeTheNextRow)
    {
        // The flag goes up while row 2 is handled: rows 1 and 2 are written, row 3 is not.
        struct Case
        {
            const char* m_name;
            std::function<std::unique_ptr<ETRowCountStatement>(const TablePtr&)> m_make;
            std::size_t m_liveRows;
        };
        auto cancelingCondition = [this]() {
            auto condition = std::make_unique<ScriptedCondition>(std::vector<ETBoolean>{ET_TRUE});
            condition->m_cancelFlag = &m_cancel;
            condition->m_cancelAtRow = 2;
            return condition;
        };
        const std::vector<Case> cases = {
            {"insert",
             [this](const TablePtr& in_table) {
                 auto source = std::make_unique<CellsSource>(
                     5, std::vector<std::vector<SourceCell>>(5, std::vector<SourceCell>(5, Default())));
                 source->m_cancelFlag = &m_cancel;
                 source->m_cancelAtRow = 2;
                 return std::make_unique<ETInsert>(Target(in_table), nullptr, std::move(source), Memory(), &m_cancel);
             },
             7},
            {"update",
             [&](const TablePtr& in_table) {
                 return std::make_unique<ETSearchedUpdate>(Target(in_table), Clauses({{0, Value(std::int16_t{0})}}), cancelingCondition(),
                                                           Memory(), &m_cancel, false);
             },
             5},
            {"delete",
             [&](const TablePtr& in_table) {
                 return std::make_unique<ETSearchedDelete>(Target(in_table), cancelingCondition(), Memory(), &m_cancel);
             },
             3},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            m_cancel = false;
            TablePtr table = Table({1, 2, 3, 4, 5});
            std::unique_ptr<ETRowCountStatement> statement = testCase.m_make(table);
            statement->BeginExecution(1);
            try
            {
                statement->ExecuteCurrentParamSet();
                ADD_FAILURE() << "the statement ran to its end";
            }
            catch (const SESqlEngineException& e)
            {
                EXPECT_EQ(Support::DIAG_OPER_CANCELED, e.GetDiagState());
            }
            EXPECT_EQ(testCase.m_liveRows, table->LiveRows().size());
            if (std::string("update") == testCase.m_name)
            {
                EXPECT_EQ(2U, table->m_updatesById.size());
            }
            // The failed execution ended its batch and closed the table.
            EXPECT_EQ("finish", table->m_calls.back());
            EXPECT_FALSE(statement->IsExecuting());
        }
    }

    TEST_F(ETDMLStatementsTest, AValueTheColumnCutsIsRightTruncation)
    {
        struct Case
        {
            const char* m_name;
            bool m_isUpdate;
            std::int32_t m_rowNumber;
            std::int32_t m_columnNumber;
        };
        for (const Case& testCase : {Case{"insert", false, NO_ROW_NUMBER, 2}, Case{"update", true, ROW_NUMBER_UNKNOWN, 2}})
        {
            SCOPED_TRACE(testCase.m_name);
            TablePtr table = Table({1});
            // Column c is cut; it is the insert's second source column and the update's second clause.
            table->m_truncatingColumn = 3;
            std::unique_ptr<ETRowCountStatement> statement;
            if (testCase.m_isUpdate)
            {
                statement = std::make_unique<ETSearchedUpdate>(Target(table), Clauses({{1, Value(std::u16string(u"x"))}, {3, Value(std::u16string(u"y"))}}),
                                                               std::make_unique<ETBooleanTrue>(), Memory(), &m_cancel, false);
            }
            else
            {
                std::unique_ptr<ETTable> target = Target(table);
                auto columns = std::make_unique<ETValueList>();
                columns->AddNode(ETValueExprPtr(new ETColumnRef(target.get(), 1)));
                columns->AddNode(ETValueExprPtr(new ETColumnRef(target.get(), 3)));
                auto source = std::make_unique<CellsSource>(
                    2, std::vector<std::vector<SourceCell>>{{std::u16string(u"x"), std::u16string(u"y")}});
                statement = std::make_unique<ETInsert>(std::move(target), std::move(columns), std::move(source), Memory(), &m_cancel);
            }
            statement->BeginExecution(1);
            try
            {
                statement->ExecuteCurrentParamSet();
                ADD_FAILURE() << "a cut value was accepted";
            }
            catch (const SESqlErrorException& e)
            {
                EXPECT_EQ(Support::DIAG_STR_RIGHT_TRUNC_ERR, e.GetDiagState());
                EXPECT_EQ(testCase.m_rowNumber, e.GetRowNumber());
                EXPECT_EQ(testCase.m_columnNumber, e.GetColumnNumber());
            }
        }
    }

    TEST_F(ETDMLStatementsTest, ModifiedRowsComeFromEachSetsBatchOrFromTheOneBatch)
    {
        struct Case
        {
            bool m_coalesce;
            std::vector<bool> m_setResults;
            bool m_endResult;
            std::size_t m_batches;
        };
        for (const Case& testCase : {Case{false, {true, true, true}, false, 3}, Case{true, {false, false, false}, true, 1}})
        {
            SCOPED_TRACE(testCase.m_coalesce);
            TablePtr table = Table();
            auto source = std::make_unique<CellsSource>(
                5, std::vector<std::vector<SourceCell>>(2, std::vector<SourceCell>(5, Default())));
            ETInsertModifiedRows insert(Target(table), nullptr, std::move(source), Memory(), &m_cancel, testCase.m_coalesce, {0, 4});
            EXPECT_EQ((std::vector<std::uint16_t>{0, 4}), insert.GetRequestedColumns());
            insert.BeginExecution(3);
            std::vector<bool> setResults;
            for (int set = 0; set < 3; ++set)
            {
                const std::unique_ptr<DSI::IResult> result = insert.ExecuteCurrentParamSet();
                setResults.push_back(nullptr != result);
                if (result)
                {
                    std::uint64_t count = 0;
                    ASSERT_TRUE(result->GetRowCount(count));
                    EXPECT_EQ(2U, count);
                }
            }
            EXPECT_EQ(testCase.m_setResults, setResults);
            const std::unique_ptr<DSI::IResult> end = insert.EndExecution();
            EXPECT_EQ(testCase.m_endResult, nullptr != end);
            EXPECT_EQ(static_cast<std::ptrdiff_t>(testCase.m_batches), std::count(table->m_calls.begin(), table->m_calls.end(), "finish"));
            EXPECT_EQ(6U, table->LiveRows().size());
        }
        // A requested column outside the table.
        EXPECT_THROW(ETInsertDefaultsModifiedRows(Target(Table()), false, {5}), SEInvalidArgumentException);
    }
}
