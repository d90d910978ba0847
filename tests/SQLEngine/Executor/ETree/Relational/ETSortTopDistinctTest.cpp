/*
 * Checks sorting, row limiting and duplicate removal, both on small hand-written tables and
 * against SQLite as an oracle on large generated ones. The oracle tests feed the same rows to both
 * sides and repeat the run under a large and a small memory budget, which must not change the
 * result. A shared fixture builds the sorts, owns their memory managers and the cancel flag, and
 * releases the query's memory records at the end. The operators are stacked as in a plan: a limit
 * or a distinct draws its rows from a sort, which reads a scripted relation. Many checks look past
 * the rows at the kind of table the sort chose, the context its operand received or the number of
 * moves made.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../../../../DSI/MemoryTestSupport.h"
#include "../../../../DSI/TemporaryTable/RowBlockTestSupport.h"
#include "../Aggregate/AggregateTestSupport.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/MemoryManager.h"
#include "OperatorTestSupport.h"
#include "SQLEngine/Executor/ETree/Boolean/ETExistsPredicate.h"
#include "SQLEngine/Executor/ETree/Relational/ETDistinctMove.h"
#include "SQLEngine/Executor/ETree/Relational/ETRowListener.h"
#include "SQLEngine/Executor/ETree/Relational/ETSelect.h"
#include "SQLEngine/Executor/ETree/Relational/ETSort.h"
#include "SQLEngine/Executor/ETree/Relational/ETTop.h"

namespace
{
    using namespace Kelvo;
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLEngine::ETTesting;
    using AggregateTesting::Bytes;
    using AggregateTesting::ErrorKeyOf;
    using AggregateTesting::Of;
    using AggregateTesting::SettableValue;
    using AggregateTesting::SqlStateOf;

    /// (k, id): NULL keys, skewed repeated keys, the extremes of the type; ids unique.
    std::vector<IntRow> SeededRows(std::uint32_t in_seed, std::size_t in_count)
    {
        // The seed makes a run repeatable, but the standard leaves the algorithm of
        // uniform_int_distribution open, so another library may give other rows. That does no
        // harm, since the expected rows are computed from these same rows.
        std::mt19937 random(in_seed);
        std::uniform_int_distribution<int> pick(0, 99);
        std::vector<IntRow> rows;
        for (std::size_t i = 0; i < in_count; ++i)
        {
            // Of 100 equally likely values, 5 give NULL, 45 the key 7, one each the two extremes,
            // and the other 48 a small key. In 100000 rows that makes about 45000 equal keys.
            const int p = pick(random);
            OptionalInt key;
            if (p < 5)
            {
                key = std::nullopt;
            }
            else if (p < 50)
            {
                key = 7; // the skewed key
            }
            else if (p == 50)
            {
                key = INT32_MIN;
            }
            else if (p == 51)
            {
                key = INT32_MAX;
            }
            else
            {
                // A second draw gives -50 to 49, so 7 can come up here too.
                key = pick(random) - 50;
            }
            // The id is the row's index and thus unique. A query that orders by k and then id has
            // exactly one right answer, which allows comparing row by row.
            rows.push_back({key, static_cast<std::int32_t>(i)});
        }
        return rows;
    }

    /// The rows SQLite gives for the query over table t(k, id) holding the rows.
    std::vector<IntRow> Sqlite(const std::vector<IntRow>& in_rows, const std::string& in_query, int in_columns)
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
        // The BEGIN stays open over all inserts and is committed before the query, so the rows go
        // in as one transaction instead of one each.
        sqlite3_exec(db, "CREATE TABLE t(k INTEGER, id INTEGER); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?)", -1, &insert, nullptr);
        for (const IntRow& row : in_rows)
        {
            for (int column = 0; column < 2; ++column)
            {
                // SQLite numbers parameters from 1 but result columns from 0, hence the + 1 here
                // and none in the reading loop.
                row[column] ? sqlite3_bind_int(insert, column + 1, *row[column]) : sqlite3_bind_null(insert, column + 1);
            }
            EXPECT_EQ(SQLITE_DONE, sqlite3_step(insert));
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_stmt* select = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, in_query.c_str(), -1, &select, nullptr));
        std::vector<IntRow> result;
        while (SQLITE_ROW == sqlite3_step(select))
        {
            IntRow row;
            for (int column = 0; column < in_columns; ++column)
            {
                // The type is asked first because sqlite3_column_int gives 0 for NULL, which would
                // turn a NULL key into an ordinary one.
                row.push_back((SQLITE_NULL == sqlite3_column_type(select, column)) ? OptionalInt()
                                                                                   : OptionalInt(sqlite3_column_int(select, column)));
            }
            result.push_back(std::move(row));
        }
        // The statement goes before the connection: sqlite3_close refuses to close while a
        // prepared statement is left.
        sqlite3_finalize(select);
        sqlite3_close(db);
        return result;
    }

    class SortFixture : public ::testing::Test
    {
    protected:
        SortFixture() : m_columns(DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}, {SQL_INTEGER}}))
        {
        }

        // Runs after the test body has ended, so the operators declared there are already
        // destroyed, while the managers and the requester still exist.
        ~SortFixture() override
        {
            for (const auto& memory : m_memories)
            {
                memory->CleanupMemoryRecords(m_requester.GetQueryID());
            }
        }

        /// A sort of the rows by the specs under a memory budget of in_budgetMiB.
        std::unique_ptr<ETSort> Sort(std::unique_ptr<ETRelationalExpr> in_operand, const std::vector<SESortSpec>& in_specs,
                                     std::uint32_t in_budgetMiB = 64, std::uint16_t in_restricted = 0)
        {
            // The sort gets a bare pointer to its manager, so the fixture keeps it. Through the
            // unique_ptr the manager stays in place even when the vector grows for a further sort.
            m_memories.push_back(std::make_unique<DSI::MemoryManager>(Budget(in_budgetMiB)));
            return std::make_unique<ETSort>(&m_requester, std::move(in_operand), m_columns.get(), in_specs, in_restricted,
                                            &m_canceled, nullptr, SQL_NC_LOW, false, m_memories.back().get());
        }

        std::unique_ptr<ETSort> SortOf(const std::vector<IntRow>& in_rows, const std::vector<SESortSpec>& in_specs,
                                       std::uint32_t in_budgetMiB = 64, ScrollRelation** out_relation = nullptr)
        {
            auto relation = std::make_unique<ScrollRelation>(2, in_rows);
            // The pointer is handed out before the relation is moved into the sort, and is good
            // for as long as that sort lives. Tests use it to count moves or to swap the rows.
            if (nullptr != out_relation)
            {
                *out_relation = relation.get();
            }
            return Sort(std::move(relation), in_specs, in_budgetMiB);
        }

        // Leaves the relation open on purpose: callers go on to ask for its count or table kind or
        // to reset it, and close it themselves.
        static std::vector<IntRow> OpenAndDrain(ETRelationalExpr& io_relation, ETRelationalExpr::Context in_context = {})
        {
            io_relation.Open(in_context);
            std::vector<IntRow> rows = Drain(io_relation);
            return rows;
        }

        std::unique_ptr<DSI::DSIResultSetColumns> m_columns;
        std::vector<std::unique_ptr<DSI::MemoryManager>> m_memories;
        DSI::TestSupport::TestMemoryContext m_requester;
        // Every sort made by Sort holds the address of this flag, so setting it cancels all of
        // them.
        std::atomic<bool> m_canceled{false};
    };

    struct OracleCase
    {
        const char* m_name;
        std::uint32_t m_budgetMiB;
    };

    // The budget changes how the rows are sorted, never which rows are expected.
    const OracleCase ORACLE_CASES[] = {{"in memory", 64}, {"spilling under 1 MiB", 1}};

    using ETSortTest = SortFixture;

    TEST_F(ETSortTest, OrdersAsSqliteDoesInMemoryAndSpilling)
    {
        const std::vector<IntRow> rows = SeededRows(11, 100000);
        // The two directions differ, so the many rows with key 7 must come out with falling ids.
        // An order that merely kept equal keys as they were read would fail.
        const std::vector<IntRow> expected = Sqlite(rows, "SELECT k, id FROM t ORDER BY k ASC, id DESC", 2);
        for (const OracleCase& testCase : ORACLE_CASES)
        {
            SCOPED_TRACE(testCase.m_name);
            auto relation = std::make_unique<ScrollRelation>(2, rows);
            relation->m_knowsCount = false; // nothing bounds the rows: the full table, which spills
            // Each spec is a column counted from 0 and whether it ascends: k ascending, id
            // descending, just as in the query.
            std::unique_ptr<ETSort> sort = Sort(std::move(relation), {{0, true}, {1, false}}, testCase.m_budgetMiB);
            EXPECT_EQ(expected, OpenAndDrain(*sort));
            EXPECT_FALSE(sort->IsHeapTable());
            std::uint64_t count = 0;
            // The operand cannot tell its count, but the sort has read it to the end and can.
            ASSERT_TRUE(sort->GetRowCount(count));
            EXPECT_EQ(rows.size(), count);
            sort->Close();
        }
    }

    /// (k BIGINT, id INTEGER, s LONGVARCHAR) rows; cells of s are UTF-8 bytes.
    struct WideRow
    {
        std::optional<std::int64_t> m_key;
        std::int32_t m_id;
        std::string m_text;
    };

    class WideRelation : public ScrollRelation
    {
    public:
        // The base class gets one dummy row for each wide row, so its moving and positioning work
        // unchanged while the cells come from m_wide. Bases are initialized before members, so the
        // size is read before in_rows is moved from.
        explicit WideRelation(std::vector<WideRow> in_rows) :
            ScrollRelation(3, std::vector<IntRow>(in_rows.size(), IntRow{0, 0, 0})),
            m_wide(std::move(in_rows))
        {
            m_knowsCount = false;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override
        {
            // The position kept by the base is the index into m_wide. Without a current row, at()
            // throws instead of reading beside the vector.
            const WideRow& row = m_wide.at(static_cast<std::size_t>(m_position));
            Support::SqlData* data = io_request.GetSqlData();
            if (0 == in_column)
            {
                // For a NULL key just the flag is set and the buffer keeps its old bytes, so a
                // reader must look at the flag first.
                data->SetNull(!row.m_key);
                if (row.m_key)
                {
                    std::memcpy(data->GetBuffer(), &*row.m_key, sizeof(std::int64_t));
                }
                return false;
            }
            if (1 == in_column)
            {
                data->SetNull(false);
                std::memcpy(data->GetBuffer(), &row.m_id, sizeof(std::int32_t));
                return false;
            }
            // The text goes through the helper and not a plain copy, since a long cell may not fit
            // in one request. Its result tells whether more is left, where the fixed-size columns
            // return false.
            return SatisfyWith(io_request, row.m_text.data(), static_cast<std::uint32_t>(row.m_text.size()));
        }

        std::vector<WideRow> m_wide;
    };

    TEST_F(ETSortTest, BigintExtremesWithLongAndNonAsciiTextAsSqlite)
    {
        std::mt19937 random(17);
        // These keys trip a comparison by subtraction: INT64_MIN - 1 does not fit in 64 bits, and
        // the sign of a wrapped result would put it on the wrong side.
        const std::int64_t extremes[] = {INT64_MIN, INT64_MAX, 0, -1, 1};
        std::vector<WideRow> rows;
        for (std::int32_t id = 0; id < 3000; ++id)
        {
            WideRow row;
            // 0 leaves the key NULL, 1 to 3 take one of the extremes, and 4 to 9 a key from -50 to
            // 49. Repeated keys are therefore common, and the id settles their order.
            const int pick = static_cast<int>(random() % 10);
            if (0 != pick)
            {
                row.m_key = (pick < 4) ? extremes[random() % 5] : static_cast<std::int64_t>(random() % 100) - 50;
            }
            row.m_id = id;
            // Ids 0, 500 and so on up to 2500 get a text of 65536 equal letters, for id 500 the
            // letter g, as 500 % 26 is 6. The others hold multi-byte characters and end in the id,
            // so a text attached to the wrong row shows.
            row.m_text = (0 == id % 500) ? std::string(65536, static_cast<char>('a' + id % 26))
                                         : "gr\xC3\xBC\xC3\x9F \xE6\x97\xA5\xE6\x9C\xAC " + std::to_string(id);
            rows.push_back(row);
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
        sqlite3_exec(db, "CREATE TABLE w(k INTEGER, id INTEGER, s TEXT); BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO w VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (const WideRow& row : rows)
        {
            row.m_key ? sqlite3_bind_int64(insert, 1, *row.m_key) : sqlite3_bind_null(insert, 1);
            sqlite3_bind_int(insert, 2, row.m_id);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
            sqlite3_bind_text(insert, 3, row.m_text.data(), static_cast<int>(row.m_text.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, s FROM w ORDER BY k DESC, id ASC", -1, &query, nullptr);
        std::vector<std::pair<std::int32_t, std::string>> expected;
        while (SQLITE_ROW == sqlite3_step(query))
        {
            expected.emplace_back(sqlite3_column_int(query, 0),
                                  std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)), sqlite3_column_bytes(query, 1)));
        }
        sqlite3_finalize(query);
        sqlite3_close(db);

        // Declared before the sort, which holds the bare pointer, and so destroyed after it. The
        // text column is wide enough for the longest cell.
        auto columns = DSI::RowBlockTesting::MakeColumns({{SQL_BIGINT}, {SQL_INTEGER}, {SQL_LONGVARCHAR, 1000000}});
        m_memories.push_back(std::make_unique<DSI::MemoryManager>(Budget(64)));
        ETSort sort(&m_requester, std::make_unique<WideRelation>(rows), columns.get(), {{0, false}, {1, true}}, 0, nullptr, nullptr,
                    SQL_NC_LOW, false, m_memories.back().get());
        sort.Open({});
        std::vector<std::pair<std::int32_t, std::string>> got;
        ETDataRequest id(IntegerType(), false);
        ETDataRequest text(columns->GetColumn(2)->GetMetadata(), false);
        // Lifts the cap on the size of one piece; the loop relies on that when it expects no
        // remainder, even for the texts of 65536 bytes.
        text.SetMaxSize(-1);
        while (sort.Move({DSI::DSI_DIR_NEXT, 1}))
        {
            sort.RetrieveData(1, id);
            EXPECT_FALSE(sort.RetrieveData(2, text)); // whole in one request
            got.emplace_back(*IntOf(id), std::string(static_cast<const char*>(text.GetSqlData()->GetBuffer()), text.GetSqlData()->GetLength()));
        }
        EXPECT_EQ(expected.size(), got.size());
        // Compared as a single bool, so a failure does not print 3000 rows with their long texts.
        EXPECT_TRUE(expected == got); // NULL keys last in descending order, as SQLite puts them
        sort.Close();
    }

    TEST_F(ETSortTest, ResetRewindsToTheFirstSortedRow)
    {
        for (const bool limited : {false, true})
        {
            SCOPED_TRACE(limited);
            ScrollRelation* child = nullptr;
            std::unique_ptr<ETSort> sort = SortOf({{3, 1}, {1, 2}, {2, 3}}, {{0, true}}, 64, &child);
            ETRelationalExpr::Context context;
            context.m_hasRowLimit = limited;
            // More than the three rows there are, so the limit cuts nothing and both rounds expect
            // the same result. It may still change the kind of table that has to be rewound.
            context.m_rowLimit = 10;
            const std::vector<IntRow> expected = {{1, 2}, {2, 3}, {3, 1}};
            EXPECT_EQ(expected, OpenAndDrain(*sort, context));
            const std::uint64_t moves = child->m_moves;
            sort->Reset();
            EXPECT_EQ(expected, Drain(*sort)); // the sorted rows again, from the first
            sort->Reset();
            ASSERT_TRUE(sort->Move({DSI::DSI_DIR_NEXT, 1}));
            // Rewinds from the first row, not from the end. Relative 2 then counts from before the
            // start and lands on key 2; had the sort stayed on key 1, it would land on key 3.
            sort->Reset();
            ASSERT_TRUE(sort->Move({DSI::DSI_DIR_RELATIVE, 2}));
            ETDataRequest request(IntegerType(), false);
            sort->RetrieveData(0, request);
            EXPECT_EQ(OptionalInt(2), IntOf(request)); // the second sorted row
            // Three resets later the operand has made no further move, so each pass came from the
            // sorted rows already held.
            EXPECT_EQ(moves, child->m_moves); // nothing was read again
            sort->Close();
        }
    }

    TEST_F(ETSortTest, InvalidatedSortRereadsItsOperandIntoTheSameKindOfTable)
    {
        ScrollRelation* child = nullptr;
        std::unique_ptr<ETSort> sort = SortOf({{3, 1}, {1, 2}, {2, 3}}, {{0, false}}, 64, &child);
        ETRelationalExpr::Context context;
        context.m_hasRowLimit = true;
        context.m_rowLimit = 2;
        EXPECT_EQ((std::vector<IntRow>{{3, 1}, {2, 3}}), OpenAndDrain(*sort, context));
        EXPECT_TRUE(sort->IsHeapTable());
        // The operand's rows are swapped behind the sort's back. Reset alone would replay the old
        // ones, so the sort is marked invalid first.
        child->m_table = {{5, 4}, {9, 5}, {7, 6}};
        sort->SetInvalidated(true);
        sort->Reset();
        EXPECT_TRUE(sort->IsHeapTable());
        // The limit of 2 was given at Open and is not repeated here. Of the keys 5, 9 and 7 the
        // two largest remain, in descending order.
        EXPECT_EQ((std::vector<IntRow>{{9, 5}, {7, 6}}), Drain(*sort)); // the first Open's limit holds
        sort->Close();
    }

    TEST_F(ETSortTest, ExistsOverADistinctSortAnswersForEveryOuterRow)
    {
        // Uncorrelated: the same answer for each of three outer rows.
        {
            std::unique_ptr<ETSort> sort = SortOf({{1, 1}, {1, 2}}, {{0, true}});
            auto distinct = std::make_unique<ETDistinctMove>(std::move(sort), m_columns.get(), std::vector<std::uint16_t>{0, 1},
                                                             nullptr, SQL_NC_LOW, true);
            ETExistsPredicate exists(std::move(distinct));
            exists.Open();
            // The operand has two distinct rows but is asked three times. Without a rewind between
            // evaluations the third could find no row left and turn false.
            for (int outer = 0; outer < 3; ++outer)
            {
                EXPECT_EQ(ET_TRUE, exists.Evaluate()) << "outer row " << outer;
            }
            exists.Close();
        }
        // Correlated: the inner rows whose key equals the outer row's, sorted; the sort
        // listens to the outer relation.
        ScrollRelation outer(2, {{1, 0}, {4, 0}, {2, 0}});
        auto inner = std::make_unique<ScrollRelation>(2, std::vector<IntRow>{{2, 1}, {1, 2}, {2, 3}});
        ScrollRelation* innerRows = inner.get();
        auto select = std::make_unique<ETSelect>(
            std::move(inner), std::make_unique<RowCondition>(innerRows, [&outer](const TableRelation& in_rows) {
                return (in_rows.Cell(0) == outer.Cell(0)) ? ET_TRUE : ET_FALSE;
            }));
        std::unique_ptr<ETSort> sort = Sort(std::move(select), {{0, true}});
        // Needed for the right answer: the sort holds the inner rows of one outer key. When outer
        // moves from key 1 to key 4, the sort must hear of it and read again, or it would answer
        // true from the row kept for key 1.
        outer.RegisterCacheInvalidationListener(sort.get());
        ETExistsPredicate exists(std::move(sort));
        outer.Open({});
        // The outer relation must stand on a row before the predicate opens, as the inner
        // condition reads its key. This is also why the loop below evaluates first and moves
        // afterwards.
        ASSERT_TRUE(outer.Move({DSI::DSI_DIR_NEXT, 1}));
        exists.Open();
        std::vector<ETBoolean> answers;
        do
        {
            answers.push_back(exists.Evaluate());
        } while (outer.Move({DSI::DSI_DIR_NEXT, 1}));
        // Outer keys 1 and 2 occur among the inner keys 2, 1 and 2, while 4 does not.
        EXPECT_EQ((std::vector<ETBoolean>{ET_TRUE, ET_FALSE, ET_TRUE}), answers);
        exists.Close();
    }

    TEST_F(ETSortTest, CancelStopsTheNextMove)
    {
        std::unique_ptr<ETSort> sort = SortOf({{1, 1}, {2, 2}}, {{0, true}});
        sort->Open({});
        ASSERT_TRUE(sort->Move({DSI::DSI_DIR_NEXT, 1}));
        // Raised with one sorted row still to come, so the next move fails because of the flag and
        // not for lack of rows.
        m_canceled = true;
        EXPECT_EQ("HY008", SqlStateOf([&] { sort->Move({DSI::DSI_DIR_NEXT, 1}); }));
        sort->Close();
    }

    TEST_F(ETSortTest, BookmarksAreEightByteRowNumbers)
    {
        std::unique_ptr<ETSort> sort = SortOf({{3, 1}, {1, 2}, {2, 3}}, {{0, true}});
        sort->Open({});
        ASSERT_EQ(8u, sort->GetBookmarkSize());
        ASSERT_TRUE(sort->Move({DSI::DSI_DIR_NEXT, 1}));
        ASSERT_TRUE(sort->Move({DSI::DSI_DIR_NEXT, 1}));
        std::uint64_t mark = 0;
        // Copied out while the sort stands on the second row, because the move that follows may
        // change what GetBookmark points to.
        std::memcpy(&mark, sort->GetBookmark(), sizeof(mark));
        ASSERT_TRUE(sort->Move({DSI::DSI_DIR_NEXT, 1}));
        ASSERT_TRUE(sort->GotoBookmark(&mark));
        ETDataRequest request(IntegerType(), false);
        sort->RetrieveData(0, request);
        // From the third row the bookmark leads back to the second, whose key is 2 in the order 1,
        // 2, 3.
        EXPECT_EQ(OptionalInt(2), IntOf(request));
        sort->Close();
    }

    // TOP and LIMIT.

    using ETTopTest = SortFixture;


    // An empty in_bytes stands for SQL NULL, which is how the refused limits below pass a NULL
    // count or offset.
    Support::SharedPtr<ETValueExpr> Settable(Bytes in_bytes)
    {
        auto* value = new SettableValue();
        value->m_value = std::move(in_bytes);
        return Support::SharedPtr<ETValueExpr>(value);
    }

    std::vector<IntRow> Numbered(int in_count)
    {
        std::vector<IntRow> rows;
        for (int i = 1; i <= in_count; ++i)
        {
            // Both columns hold the 1-based row number, so a result shows directly which positions
            // were kept.
            rows.push_back({i, i});
        }
        return rows;
    }

    struct LimitCase
    {
        const char* m_name;
        std::int64_t m_offset;
        std::int64_t m_count;
        std::vector<int> m_expected;
        // What GetRowCount must report, which is the number of rows after the cut and not m_count.
        std::uint64_t m_rowCount;
    };

    TEST_F(ETTopTest, LimitWithOffsetCutsTheOperandsRows)
    {
        const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
        // Offset 5 of 7 rows leaves two, although ten are asked for. In the last case 2 plus the
        // largest 64-bit value overflows, yet the offset must still be honoured and rows 3 to 7
        // come out.
        const std::vector<LimitCase> cases = {
            {"LIMIT 2 OFFSET 3", 3, 2, {4, 5}, 2},
            {"LIMIT 0", 0, 0, {}, 0},
            {"offset past the rows", 9, 2, {}, 0},
            {"count past the rows", 5, 10, {6, 7}, 2},
            {"offset plus count beyond 64 bits", 2, huge, {3, 4, 5, 6, 7}, 5},
        };
        for (const LimitCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            auto rows = std::make_unique<ScrollRelation>(2, Numbered(7));
            ScrollRelation* child = rows.get();
            // The offset comes before the count in this constructor, the reverse of how the SQL
            // clause reads.
            ETTop top(std::move(rows), Settable(Of<std::int64_t>(testCase.m_offset)), Settable(Of<std::int64_t>(testCase.m_count)));
            top.Open({});
            // The operand learns that there is a limit in every case, including a count of 0 and
            // the sum that does not fit.
            EXPECT_TRUE(child->m_lastContext.m_hasRowLimit);
            std::vector<int> ids;
            for (const IntRow& row : Drain(top))
            {
                ids.push_back(*row[1]);
            }
            EXPECT_EQ(testCase.m_expected, ids);
            std::uint64_t count = 99;
            ASSERT_TRUE(top.GetRowCount(count));
            EXPECT_EQ(testCase.m_rowCount, count);
            top.Close();
        }
    }

    struct BadLimitCase
    {
        const char* m_name;
        // Not used when m_isPercent is set: a percentage takes no offset.
        Bytes m_offset;
        Bytes m_count;
        bool m_isPercent;
        const char* m_key;
    };

    TEST_F(ETTopTest, NullNegativeAndNaNLimitsAreRefusedAsSyntaxErrors)
    {
        const Bytes zero = Of<std::int64_t>(0);
        // NaN needs care, because each ordered comparison with it is false: a test for below 0 or
        // above 100 would let it through. 100.5 and -1 lie just outside the two ends of the range.
        const std::vector<BadLimitCase> cases = {
            {"LIMIT -1", zero, Of<std::int64_t>(-1), false, "InvalidValueForTopN"},
            {"LIMIT NULL", zero, std::nullopt, false, "InvalidValueForTopN"},
            {"OFFSET -2", Of<std::int64_t>(-2), Of<std::int64_t>(1), false, "InvalidValueForTopN"},
            {"OFFSET NULL", std::nullopt, Of<std::int64_t>(1), false, "InvalidValueForTopN"},
            {"TOP NaN PERCENT", std::nullopt, Of<double>(std::nan("")), true, "InvalidValueForTopPercent"},
            {"TOP NULL PERCENT", std::nullopt, std::nullopt, true, "InvalidValueForTopPercent"},
            {"TOP 100.5 PERCENT", std::nullopt, Of<double>(100.5), true, "InvalidValueForTopPercent"},
            {"TOP -1 PERCENT", std::nullopt, Of<double>(-1.0), true, "InvalidValueForTopPercent"},
        };
        for (const BadLimitCase& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_name);
            auto rows = std::make_unique<ScrollRelation>(2, Numbered(7));
            ScrollRelation* child = rows.get();
            Support::SharedPtr<ETValueExpr> count = Settable(testCase.m_count);
            // The third argument picks the constructor: true makes the count a percentage, while
            // two values are an offset and a count.
            std::unique_ptr<ETTop> top = testCase.m_isPercent
                ? std::make_unique<ETTop>(std::move(rows), count, true)
                : std::make_unique<ETTop>(std::move(rows), Settable(testCase.m_offset), count);
            EXPECT_EQ("42000", SqlStateOf([&] { top->Open({}); }));
            // Opened a second time to read the error key after the state, so a refused Open must
            // leave the operator able to refuse again in the same way.
            EXPECT_EQ(testCase.m_key, ErrorKeyOf([&] { top->Open({}); }));
            EXPECT_FALSE(child->IsOpen());
        }
    }

    TEST_F(ETTopTest, PercentOfTheOperandsCountTruncates)
    {
        struct PercentCase
        {
            double m_percent;
            std::size_t m_rows;
        };
        // Fractions are dropped, not rounded: 50 percent of 7 is 3.5 and gives 3, and 99 percent
        // is 6.93 and gives 6.
        for (const PercentCase& testCase : {PercentCase{50.0, 3}, PercentCase{100.0, 7}, PercentCase{0.0, 0}, PercentCase{99.0, 6}})
        {
            SCOPED_TRACE(testCase.m_percent);
            ETTop top(std::make_unique<ScrollRelation>(2, Numbered(7)), Settable(Of<double>(testCase.m_percent)), true);
            EXPECT_EQ(testCase.m_rows, OpenAndDrain(top).size());
            top.Close();
        }
        auto unknown = std::make_unique<ScrollRelation>(2, Numbered(7));
        // A share of an unknown count cannot be worked out before the rows are read, so Open fails
        // instead of guessing.
        unknown->m_knowsCount = false;
        ETTop top(std::move(unknown), Settable(Of<double>(50.0)), true);
        EXPECT_EQ("TopPercentCantComputeRowCount", ErrorKeyOf([&] { top.Open({}); }));
    }

    TEST_F(ETTopTest, TopOverASortMatchesSqlite)
    {
        const std::vector<IntRow> rows = SeededRows(23, 100000);
        // About 1000 of the rows are expected to share the largest key, so the cut from 41 to 290
        // is mostly decided by the id. An error in the second sort column would show here.
        const std::vector<IntRow> expected = Sqlite(rows, "SELECT k, id FROM t ORDER BY k DESC, id ASC LIMIT 250 OFFSET 40", 2);
        for (const OracleCase& testCase : ORACLE_CASES)
        {
            SCOPED_TRACE(testCase.m_name);
            std::unique_ptr<ETSort> sort = SortOf(rows, {{0, false}, {1, true}}, testCase.m_budgetMiB);
            // Kept because the limit takes the sort over, and its table kind is asked for while it
            // is still open.
            ETSort* sorted = sort.get();
            ETTop top(std::move(sort), Settable(Of<std::int64_t>(40)), Settable(Of<std::int64_t>(250)));
            EXPECT_EQ(expected, OpenAndDrain(top));
            // The first 40 + 250 = 290 sorted rows are enough for the answer, so the sort need not
            // keep all 100000.
            EXPECT_TRUE(sorted->IsHeapTable()); // the limit reached the sort
            top.Close();
        }
    }

    // DISTINCT.

    using ETDistinctTest = SortFixture;

    class CountingListener : public ETRowListener
    {
    public:
        void NotifyRow() override
        {
            ++m_rows;
        }

        int m_rows = 0;
    };

    TEST_F(ETDistinctTest, OneRowPerRunAndEveryInputRowHeard)
    {
        struct DistinctCase
        {
            const char* m_name;
            std::vector<IntRow> m_input;
            std::vector<IntRow> m_expected;
        };
        const std::vector<DistinctCase> cases = {
            {"a a b b b c", {{1, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 0}, {3, 0}}, {{1, 0}, {2, 0}, {3, 0}}},
            {"NULLs are one group", {{std::nullopt, 0}, {std::nullopt, 0}, {1, 0}}, {{std::nullopt, 0}, {1, 0}}},
            {"empty", {}, {}},
            {"one row", {{5, 0}}, {{5, 0}}},
        };
        // The flag tells the operator whether long data can occur, and with it how it steps over a
        // run. Both ways must give the same rows.
        for (const bool noLob : {true, false})
        {
            for (const DistinctCase& testCase : cases)
            {
                SCOPED_TRACE(std::string(testCase.m_name) + (noLob ? " (no long data)" : " (moving back)"));
                ETDistinctMove distinct(std::make_unique<ScrollRelation>(2, testCase.m_input), m_columns.get(),
                                        std::vector<std::uint16_t>{0, 1}, nullptr, SQL_NC_LOW, noLob);
                CountingListener listener;
                // Attached before the opening, so that a row read during Open would be heard as
                // well.
                distinct.SetRowListener(&listener);
                EXPECT_EQ(testCase.m_expected, OpenAndDrain(distinct));
                // Checked before the Reset, since a second pass over the input might be heard
                // again.
                EXPECT_EQ(static_cast<int>(testCase.m_input.size()), listener.m_rows);
                distinct.Reset();
                EXPECT_EQ(testCase.m_expected, Drain(distinct));
                distinct.Close();
            }
        }
    }

    TEST_F(ETDistinctTest, DistinctOverASortMatchesSqlite)
    {
        const std::vector<IntRow> rows = SeededRows(37, 100000);
        // At most 103 rows can come out: NULL, the two extremes and the hundred keys from -50 to
        // 49, which include 7.
        const std::vector<IntRow> expected = Sqlite(rows, "SELECT DISTINCT k FROM t ORDER BY k", 1);
        // One column, because the rows are compared by key alone. With the unique id included no
        // two rows would be equal and nothing would be removed.
        auto keys = DSI::RowBlockTesting::MakeColumns({{SQL_INTEGER}});
        for (const OracleCase& testCase : ORACLE_CASES)
        {
            SCOPED_TRACE(testCase.m_name);
            ETDistinctMove distinct(SortOf(rows, {{0, true}}, testCase.m_budgetMiB), keys.get(), std::vector<std::uint16_t>{0},
                                    nullptr, SQL_NC_LOW, false);
            distinct.Open({});
            std::vector<IntRow> got;
            ETDataRequest request(IntegerType(), false);
            // Reads column 0 by hand, since the result has one column while the sort below still
            // carries two.
            while (distinct.Move({DSI::DSI_DIR_NEXT, 1}))
            {
                distinct.RetrieveData(0, request);
                got.push_back({IntOf(request)});
            }
            EXPECT_EQ(expected, got);
            distinct.Close();
        }
    }

    TEST_F(ETDistinctTest, OnlyForwardMovesAndNoBookmarks)
    {
        ETDistinctMove distinct(std::make_unique<ScrollRelation>(2, Numbered(3)), m_columns.get(), std::vector<std::uint16_t>{0, 1},
                                nullptr, SQL_NC_LOW, true);
        distinct.Open({});
        EXPECT_THROW(distinct.Move({DSI::DSI_DIR_FIRST, 0}), Support::InvalidArgumentException);
        EXPECT_THROW(distinct.Move({DSI::DSI_DIR_RELATIVE, 2}), Support::InvalidArgumentException);
        // One step relative is the same as the next row and is allowed. It also shows that the two
        // refused moves left the operator usable.
        EXPECT_TRUE(distinct.Move({DSI::DSI_DIR_RELATIVE, 1}));
        // A size of 0 says that there are no bookmarks, and going to one is refused accordingly.
        EXPECT_EQ(0u, distinct.GetBookmarkSize());
        EXPECT_ANY_THROW(distinct.GotoBookmark(nullptr));
        distinct.Close();
    }
}
