/*
 * Runs the aggregation operators over in-memory rows, computing COUNT(*) and SUM per nullable
 * integer key, and compares the groups with SQLite's answer for the same rows. One path sorts the
 * rows, skips duplicate keys and aggregates group by group through a row listener; the other
 * builds a hash table straight from the input. Both run with a larger and a smaller memory budget,
 * while the scalar case has fixed expected rows. Value expressions read the current row of an
 * operator through a raw pointer, so each pointer is taken before the operator moves into its
 * parent.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "../../../../DSI/MemoryTestSupport.h"
#include "../../../../DSI/TemporaryTable/RowBlockTestSupport.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/MemoryManager.h"
#include "OperatorTestSupport.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETCountHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnWrapper.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETSumHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Relational/ETAggregation.h"
#include "SQLEngine/Executor/ETree/Relational/ETDistinctMove.h"
#include "SQLEngine/Executor/ETree/Relational/ETSort.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLEngine::ETTesting;

    /// A column of an operator's current row.
    class OperatorColumn : public IntValue
    {
    public:
        // The base value stays unused, since RetrieveData is overridden. The relation is not owned
        // and must outlive this column.
        OperatorColumn(ETRelationalExpr* in_relation, std::uint16_t in_column) : IntValue(std::nullopt), m_relation(in_relation), m_column(in_column)
        {
        }

        bool RetrieveData(ETDataRequest& io_request) override
        {
            // Clears a NULL left by an earlier row before the relation writes the cell.
            io_request.GetSqlData()->SetNull(false);
            return m_relation->RetrieveData(m_column, io_request);
        }

        ETRelationalExpr* m_relation;
        std::uint16_t m_column;
    };

    /// k, COUNT(*), SUM(id) of one group.
    using Group = std::tuple<OptionalInt, std::int64_t, std::optional<double>>;

    // Makes (k, id) rows from a seeded generator, so a run can be repeated. Ids run from 0 to 999
    // and start over, which keeps the sums small enough for a double to hold exactly: 100,000 rows
    // add up to 49,950,000.
    std::vector<IntRow> GroupRows(std::uint32_t in_seed, std::size_t in_count, int in_keys)
    {
        std::mt19937 random(in_seed);
        // Both ends are included: for 300 keys the draw goes from 0 to 300, and 300 becomes NULL,
        // on odd rows as well.
        std::uniform_int_distribution<int> key(0, in_keys);
        std::vector<IntRow> rows;
        for (std::size_t i = 0; i < in_count; ++i)
        {
            const int k = key(random);
            // The last key stands for NULL; half the rows share key 0.
            rows.push_back({(k == in_keys) ? OptionalInt() : OptionalInt((i % 2) ? 0 : k), static_cast<std::int32_t>(i % 1000)});
        }
        return rows;
    }

    // Computes the reference answer in a private in-memory database. NULL keys form one group,
    // which SQLite sorts first.
    std::vector<Group> SqliteGroups(const std::vector<IntRow>& in_rows)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
        // Opens one transaction around the inserts, so that they are not committed row by row.
        sqlite3_exec(db, "CREATE TABLE t(k INTEGER, id INTEGER); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?)", -1, &insert, nullptr);
        for (const IntRow& row : in_rows)
        {
            // Parameters count from 1, while the columns of a row count from 0.
            row[0] ? sqlite3_bind_int(insert, 1, *row[0]) : sqlite3_bind_null(insert, 1);
            sqlite3_bind_int(insert, 2, *row[1]);
            sqlite3_step(insert);
            // A statement that has been stepped must be reset before new values can be bound. Both
            // parameters are bound again for each row, so none carries over.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "SELECT k, COUNT(*), SUM(id) FROM t GROUP BY k ORDER BY k", -1, &query, nullptr);
        std::vector<Group> groups;
        while (SQLITE_ROW == sqlite3_step(query))
        {
            // The type is asked first because sqlite3_column_int returns 0 for NULL, which would
            // mix up the NULL group with key 0.
            groups.emplace_back((SQLITE_NULL == sqlite3_column_type(query, 0)) ? OptionalInt() : OptionalInt(sqlite3_column_int(query, 0)),
                                sqlite3_column_int64(query, 1),
                                (SQLITE_NULL == sqlite3_column_type(query, 2)) ? std::optional<double>()
                                                                              : std::optional<double>(sqlite3_column_double(query, 2)));
        }
        // The statement has to go before the connection, as sqlite3_close refuses to close while
        // one is open.
        sqlite3_finalize(query);
        sqlite3_close(db);
        return groups;
    }

    class ETAggregationTest : public ::testing::Test
    {
    protected:
        // The input has the columns k and id; the output has the key, a 64-bit count and a double
        // sum, which are the types that Groups reads back.
        ETAggregationTest() :
            m_columns(DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_INTEGER}})),
            m_output(DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_BIGINT}, {SQL_DOUBLE}}))
        {
        }

        // The operators are locals of the test body and are gone by now, while the managers and
        // the requester still exist.
        ~ETAggregationTest() override
        {
            for (const auto& memory : m_memories)
            {
                memory->CleanupMemoryRecords(m_requester.GetQueryID());
            }
        }

        /// COUNT(*) and SUM(column 1 of in_input).
        std::vector<ETValueExprPtr> Aggregates(ETRelationalExpr* in_input)
        {
            // A raw pointer into m_columns, which lives as long as the fixture and so longer than
            // the aggregates.
            Support::SqlTypeMetadata* value = m_columns->GetColumn(1)->GetMetadata();
            std::vector<ETValueExprPtr> aggregates;
            // COUNT(*) looks at no value, so it has neither metadata nor an operand expression.
            aggregates.emplace_back(new ETHashAggrFnWrapper(std::make_unique<ETCountHashAggrFn<2>>(nullptr, 0), nullptr));
            // Reads 32-bit integers and adds them up as double. The operand comes from the current
            // row of in_input, so that operator has to stand on the row being added.
            aggregates.emplace_back(new ETHashAggrFnWrapper(std::make_unique<ETSumHashAggrFn<double, std::int32_t>>(value, 0),
                                                            ETValueExprPtr(new OperatorColumn(in_input, 1))));
            return aggregates;
        }

        /// Every row of an open aggregation as (k, count, sum).
        std::vector<Group> Groups(ETRelationalExpr& io_aggregation)
        {
            std::vector<Group> groups;
            // The three requests are reused for each group, so their values must be copied out
            // before the next move.
            ETDataRequest key(m_output->GetColumn(0)->GetMetadata(), false);
            ETDataRequest count(m_output->GetColumn(1)->GetMetadata(), false);
            ETDataRequest sum(m_output->GetColumn(2)->GetMetadata(), false);
            while (io_aggregation.Move({DSI::DSI_DIR_NEXT, 1}))
            {
                io_aggregation.RetrieveData(0, key);
                io_aggregation.RetrieveData(1, count);
                io_aggregation.RetrieveData(2, sum);
                std::int64_t rows = 0;
                std::memcpy(&rows, count.GetSqlData()->GetBuffer(), sizeof(rows));
                std::optional<double> total;
                // SUM over no rows is NULL, and the optional keeps that apart from a sum of 0.
                if (!sum.GetSqlData()->IsNull())
                {
                    double value = 0;
                    std::memcpy(&value, sum.GetSqlData()->GetBuffer(), sizeof(value));
                    total = value;
                }
                groups.emplace_back(IntOf(key), rows, total);
            }
            return groups;
        }

        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
        std::unique_ptr<DSI::DSIResultSetColumns> m_output;
        // Holds the managers by pointer, so the addresses given to operators stay valid when the
        // vector grows. They are freed only with the fixture.
        std::vector<std::unique_ptr<DSI::MemoryManager>> m_memories;
        DSI::TestSupport::TestMemoryContext m_requester;
    };

    // Without a GROUP BY even an empty input gives one row, with a count of 0 and a NULL sum. The
    // two rows (1, 5) and (2, 7) give a count of 2 and 5 + 7 = 12.
    TEST_F(ETAggregationTest, ScalarAggregateGivesOneRowAlsoOverNoRows)
    {
        for (const bool empty : {true, false})
        {
            SCOPED_TRACE(empty);
            auto rows = std::make_unique<ScrollRelation>(2, empty ? std::vector<IntRow>{} : std::vector<IntRow>{{1, 5}, {2, 7}});
            ScrollRelation* input = rows.get();
            std::vector<ETValueExprPtr> list = Aggregates(input);
            // Goes to the front so that the count and the sum land in output columns 1 and 2,
            // where Groups expects them.
            list.insert(list.begin(), Int(42)); // a constant in place of the key
            ETAggregation aggregation(std::move(rows), std::make_unique<ETValueList>(std::move(list)), m_output.get(), nullptr, false);
            aggregation.Open({});
            const std::vector<Group> expected = {empty ? Group{42, 0, std::nullopt} : Group{42, 2, 12.0}};
            EXPECT_EQ(expected, Groups(aggregation));
            aggregation.Reset();
            // Totals must start afresh: if they carried over, the second pass would give 4 and 24
            // instead of 2 and 12.
            EXPECT_EQ(expected, Groups(aggregation)); // another pass after Reset
            aggregation.Close();
        }
        ETAggregation scrollable(std::make_unique<ScrollRelation>(2, std::vector<IntRow>{}), std::make_unique<ETValueList>(), nullptr,
                                 nullptr, false);
        ETRelationalExpr::Context context;
        context.m_cursorType = 1;
        // Construction succeeds; the cursor type is known only when the context arrives, so it is
        // Open that refuses it.
        EXPECT_THROW(scrollable.Open(context), SEInvalidArgumentException);
    }

    // Chains sort, distinct and aggregation. Key 1 with ids 10 and 20 and key 2 with id 5 must
    // give the groups (1, 2, 30) and (2, 1, 5).
    TEST_F(ETAggregationTest, GroupedAggregationOverSortedDistinctMatchesSqlite)
    {
        struct Case
        {
            const char* m_name;
            std::vector<IntRow> m_rows;
            std::uint32_t m_budgetMiB;
        };
        // The last two cases differ in seed and budget: the same kind of rows goes once through 64
        // MiB and once through 1 MiB.
        const std::vector<Case> cases = {
            {"a, a, b", {{1, 10}, {1, 20}, {2, 5}}, 64},
            {"100,000 rows in memory", GroupRows(5, 100000, 300), 64},
            {"100,000 rows spilling", GroupRows(6, 100000, 300), 1},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            m_memories.push_back(std::make_unique<DSI::MemoryManager>(Budget(testCase.m_budgetMiB)));
            auto rows = std::make_unique<ScrollRelation>(2, testCase.m_rows);
            rows->m_knowsCount = false;
            // Sorts by column 0 with NULLs low, the order of the SQLite query. It also brings
            // equal keys together, which the distinct step relies on.
            auto sort = std::make_unique<ETSort>(&m_requester, std::move(rows), m_columns.get(), std::vector<SESortSpec>{{0, true}}, 0,
                                                 nullptr, nullptr, SQL_NC_LOW, false, m_memories.back().get());
            ETSort* sorted = sort.get();
            // Declared before the aggregation, so it is destroyed after the distinct operator that
            // uses it.
            auto keys = DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}});
            auto distinct = std::make_unique<ETDistinctMove>(std::move(sort), keys.get(), std::vector<std::uint16_t>{0}, nullptr,
                                                             SQL_NC_LOW, true);
            ETDistinctMove* groups = distinct.get();
            // The aggregates read from the sort, whose current row is each input row in turn. The
            // key is read from the distinct operator, which gives one row per group.
            std::vector<ETValueExprPtr> list = Aggregates(sorted);
            list.insert(list.begin(), ETValueExprPtr(new OperatorColumn(groups, 0)));
            ETAggregation aggregation(std::move(distinct), std::make_unique<ETValueList>(std::move(list)), m_output.get(), nullptr, true);
            // The distinct operator passes over repeated keys, so the aggregation learns of those
            // rows only through this listener. It can be connected only once the aggregation
            // exists, and must be before Open starts moving rows.
            groups->SetRowListener(aggregation.GetRowListener());
            aggregation.Open({});
            // Compared in order, without sorting, so this checks the order of the groups as well.
            EXPECT_EQ(SqliteGroups(testCase.m_rows), Groups(aggregation));
            aggregation.Close();
        }
    }

    // Needs no sorted input: the key and the aggregates all read from the table itself.
    TEST_F(ETAggregationTest, HashAggregationMatchesSqliteAndRebuildsAfterReset)
    {
        for (const std::uint32_t budget : {64u, 1u})
        {
            SCOPED_TRACE(budget);
            // Up to 20,000 keys and NULL give far more groups than the sorted test, so the size of
            // the hash table matters under the small budget.
            const std::vector<IntRow> rows = GroupRows(9, 100000, 20000);
            m_memories.push_back(std::make_unique<DSI::MemoryManager>(Budget(budget)));
            auto table = std::make_unique<ScrollRelation>(2, rows);
            ScrollRelation* input = table.get();
            std::vector<ETValueExprPtr> list = Aggregates(input);
            list.insert(list.begin(), ETValueExprPtr(new OperatorColumn(input, 0)));
            ETHashAggregation aggregation(std::move(table), std::make_unique<ETValueList>(std::move(list)), m_output.get(),
                                          DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_BIGINT}, {SQL_DOUBLE}}), nullptr,
                                          &m_requester, 1, m_memories.back().get());
            aggregation.Open({});
            std::vector<Group> expected = SqliteGroups(rows);
            // Both sides are sorted by the same tuple order, in which an empty optional comes
            // before any value, so the NULL group is first in each.
            std::sort(expected.begin(), expected.end());
            for (int pass = 0; pass < 2; ++pass)
            {
                std::vector<Group> got = Groups(aggregation); // the table's order: compared as multisets
                std::sort(got.begin(), got.end());
                EXPECT_EQ(expected, got) << "pass " << pass;
                // The second pass has to build the same groups again from the start of the input,
                // with no totals left over from the first.
                aggregation.Reset();
            }
            aggregation.Close();
        }
    }
}
