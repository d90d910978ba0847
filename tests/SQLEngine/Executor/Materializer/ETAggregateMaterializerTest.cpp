/*
 * Checks how grouped queries become execution trees and which rows those trees return. SQL text is
 * built into a statement tree, optionally optimized, then materialized; the tests inspect the
 * resulting node kinds, the rewritten statement tree or the fetched rows. The central distinction
 * is between hashing the groups and sorting the input first, decided by the key types and by
 * DISTINCT aggregates. The fixture's tables must be registered before a statement that names them
 * is built, and it keeps statements and built trees in its own lists while the tests use them.
 */
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../Support/RecordingLogger.h"
#include "DSI/DSIDirection.h"
#include "DSI/DSIDriver.h"
#include "MaterializerTestSupport.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEKelvoOptimizer.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/Common/ETDataRequest.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace
{
    using namespace Kelvo::SQLEngine;

    /// Reaches the driver's protected log setter through a pointer to member.
    struct DriverLogAccess : Kelvo::DSI::DSIDriver
    {
        using Kelvo::DSI::DSIDriver::SetDriverLog;
    };

    // Searched for as part of a logged message, so text around it may vary while this wording has
    // to match the materializer's.
    constexpr const char* HASH_OFF_LINE = "Hash Aggregation disabled due to sort key not meeting requirements on the column";

    using KelvoTest::CollectKinds;
    using KelvoTest::Count;
    using KelvoTest::SortedRows;

    // Adds tables for key types, for groups with NULLs and for empty input to the shared
    // materializer fixture.
    class ETAggregateMaterializerTest : public KelvoTest::MaterializerFixture
    {
    protected:
        ETAggregateMaterializerTest()
        {
            // One column for each key type whose effect on hashing is tested.
            Engine().m_tables["m"] = {{u"f", SQL_DOUBLE}, {u"r", SQL_REAL}, {u"d", SQL_TYPE_DATE}, {u"i", SQL_INTEGER}};
            // Groups of k with NULL keys and NULL values among them.
            Engine().m_tables["g"] = {{u"k", SQL_SMALLINT}, {u"v", SQL_SMALLINT}};
            // Fills the table with seven rows. Key 1 has the values 10, 10 and 20, the NULL key
            // has 5 and 7, and key 2 has NULL and 3, so the sums are 40, 12 and 3. The repeated 10
            // makes COUNT(DISTINCT v) differ from COUNT(v).
            Engine().m_tableSetups["g"] = [](KelvoTest::EngineTestTable& io_table) {
                const std::int16_t one = 1;
                const std::int16_t two = 2;
                io_table.m_rows = {
                    {one, std::int16_t{10}}, {std::monostate{}, std::int16_t{5}}, {two, std::monostate{}},
                    {one, std::int16_t{10}}, {std::monostate{}, std::int16_t{7}}, {two, std::int16_t{3}},
                    {one, std::int16_t{20}},
                };
            };
            // Has no row setup, so queries over it show what aggregation makes of no input.
            Engine().m_tables["e"] = {{u"k", SQL_SMALLINT}, {u"v", SQL_SMALLINT}};
        }

    };

    // Compares the nodes under the top projection with the expected shape, and checks that the log
    // explains a refused hash aggregation just when it should.
    TEST_F(ETAggregateMaterializerTest, TheShapeFollowsTheKeyTypesAndDistinctAggregates)
    {
        struct Case
        {
            const char16_t* m_text;
            ETNodeType m_aggregation;
            // Also the expected number of distinct steps, since each sort made for grouping is
            // paired with one.
            std::size_t m_sorts;
            bool m_logsHashOff;
        };
        const Case cases[] = {
            // Without keys: the aggregates straight over the table.
            {u"SELECT COUNT(*) FROM t", ET_NT_AGGREGATION, 0, false},
            {u"SELECT a, SUM(b) FROM t GROUP BY a", ET_NT_HASH_AGGREGATION, 0, false},
            {u"SELECT d, COUNT(*) FROM m GROUP BY d", ET_NT_HASH_AGGREGATION, 0, false},
            {u"SELECT s, MAX(a) FROM t GROUP BY s", ET_NT_HASH_AGGREGATION, 0, false},
            // A DISTINCT aggregate keeps its values per group: the groups come sorted.
            {u"SELECT a, COUNT(DISTINCT b) FROM t GROUP BY a", ET_NT_AGGREGATION, 1, false},
            {u"SELECT a, MIN(DISTINCT b), COUNT(*) FROM t GROUP BY a", ET_NT_AGGREGATION, 1, false},
            // DOUBLE is refused by its type alone; REAL passes that check, fails as a key
            // column, and says so.
            {u"SELECT f, COUNT(*) FROM m GROUP BY f", ET_NT_AGGREGATION, 1, false},
            {u"SELECT r, COUNT(*) FROM m GROUP BY r", ET_NT_AGGREGATION, 1, true},
            {u"SELECT i, r, COUNT(*) FROM m GROUP BY i, r", ET_NT_AGGREGATION, 1, true},
        };
        // The executor takes the driver's log when it is made: a new one after the switch.
        auto* log = new KelvoTest::RecordingLogger();
        // The context and the executor made with the previous log are given up before the log is
        // replaced. The driver takes ownership of the new logger; the local pointer is kept only
        // to read its entries.
        m_context = nullptr;
        m_executor.reset();
        (m_driver.*(&DriverLogAccess::SetDriverLog))(std::unique_ptr<Kelvo::Support::ILogger>(log));
        m_context = MakeExecutor().GetExecutorContext();
        // The context is a new one, so the listener has to be set on it here.
        m_context->SetWarningListener(&m_statementListener);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_text, c.m_text + std::char_traits<char16_t>::length(c.m_text)));
            // The log keeps growing over the cases. Counting from this mark keeps the line of one
            // REAL case from being credited to the next.
            const std::size_t linesBefore = log->Entries().size();
            ETKelvoMaterializer materializer(m_context);
            ETRelationalExpr* root = nullptr;
            // The tree is assigned inside the captured call, so root stays null if building
            // throws; that is why the failure is checked first, with its message.
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { root = BuiltTree(materializer, c.m_text); });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText << " " << (failure.m_parameters.empty() ? "" : failure.m_parameters[0]);
            ASSERT_NE(nullptr, root);
            ASSERT_EQ(ET_NT_PROJECT, root->GetNodeType());
            ETNode* aggregation = root->GetChild(0);
            ASSERT_EQ(c.m_aggregation, aggregation->GetNodeType());
            std::vector<ETNodeType> kinds;
            // Collected from the aggregation downwards, so the counts cover only what feeds it.
            CollectKinds(aggregation, kinds);
            EXPECT_EQ(c.m_sorts, Count(kinds, ET_NT_SORT));
            EXPECT_EQ(c.m_sorts, Count(kinds, ET_NT_DISTINCT_MOVE));
            if (0 != c.m_sorts)
            {
                // The distinct step over the sort tells the aggregation where groups end.
                ASSERT_EQ(ET_NT_DISTINCT_MOVE, aggregation->GetChild(0)->GetNodeType());
                EXPECT_EQ(ET_NT_SORT, aggregation->GetChild(0)->GetChild(0)->GetNodeType());
            }
            else if (ET_NT_AGGREGATION == c.m_aggregation)
            {
                // Without keys nothing needs to be projected or sorted, and the table is read
                // directly.
                EXPECT_EQ(ET_NT_TABLE, aggregation->GetChild(0)->GetNodeType());
            }
            else
            {
                // Hashing reads a projection of its input, with neither a sort nor a distinct step
                // between.
                EXPECT_EQ(ET_NT_PROJECT, aggregation->GetChild(0)->GetNodeType());
            }
            std::size_t hashOffLines = 0;
            const std::vector<KelvoTest::RecordingLogger::Entry> entries = log->Entries();
            for (std::size_t i = linesBefore; i < entries.size(); ++i)
            {
                if (std::string::npos != entries[i].m_message.find(HASH_OFF_LINE))
                {
                    ++hashOffLines;
                    EXPECT_EQ("ETAggregateMaterializer", entries[i].m_className);
                    EXPECT_EQ("GroupKeysAllowHashAggregation", entries[i].m_functionName);
                }
            }
            // Exactly one line for a refused REAL key, also when an INTEGER key stands beside it,
            // and none for DOUBLE or for a query sorted because of DISTINCT.
            EXPECT_EQ(c.m_logsHashOff ? 1U : 0U, hashOffLines);
        }
    }

    // Checks results independently of the tree's shape: both ways of grouping must put the NULL
    // keys together and leave NULL values out of everything but COUNT(*).
    TEST_F(ETAggregateMaterializerTest, GroupsComeOutWithNullKeysInOneGroupWhicheverShapeIsBuilt)
    {
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_rows;
        };
        // Rows are listed in the order of their text, because the groups have no promised order
        // without ORDER BY. HAVING MAX(v) > 6 keeps key 1 with 20 and the NULL key with 7, and
        // drops key 2 with 3. Without keys the sum is 40 + 12 + 3 = 55, and the distinct values 3,
        // 5, 7, 10 and 20 count 5.
        const Case cases[] = {
            // Hash shape.
            {u"SELECT k, COUNT(*), COUNT(v), SUM(v) FROM g GROUP BY k", {"1|3|3|40", "2|2|1|3", "NULL|2|2|12"}},
            // The key after the aggregates, and the aggregates over an expression.
            {u"SELECT COUNT(*), MAX(v + 1), k FROM g GROUP BY k", {"2|4|2", "2|8|NULL", "3|21|1"}},
            // Sort-based shape: DISTINCT counts each value once per group.
            {u"SELECT k, COUNT(DISTINCT v), COUNT(*) FROM g GROUP BY k", {"1|2|3", "2|1|2", "NULL|2|2"}},
            // HAVING filters the groups the aggregation produced, also by an aggregate not
            // shown.
            {u"SELECT k, COUNT(*) FROM g GROUP BY k HAVING COUNT(*) > 2", {"1|3"}},
            {u"SELECT k FROM g GROUP BY k HAVING MAX(v) > 6", {"1", "NULL"}},
            // Aggregates over constants keep their operand.
            {u"SELECT k, SUM(1) FROM g GROUP BY k", {"1|3", "2|2", "NULL|2"}},
            // A filter below the grouping, an expression as the key.
            {u"SELECT k, COUNT(*) FROM g WHERE v > 6 GROUP BY k", {"1|3", "NULL|1"}},
            {u"SELECT k * 2, MIN(v) FROM g GROUP BY k * 2", {"2|10", "4|3", "NULL|5"}},
            // Without keys one row, also over no rows.
            {u"SELECT COUNT(*), COUNT(v), SUM(v) FROM g", {"7|6|55"}},
            {u"SELECT COUNT(DISTINCT v), COUNT(DISTINCT 1), MAX(DISTINCT v) FROM g", {"5|1|20"}},
            {u"SELECT COUNT(*), SUM(v) FROM e", {"0|NULL"}},
            {u"SELECT k, COUNT(*) FROM e GROUP BY k", {}},
        };
        for (const Case& c : cases)
        {
            for (const bool optimized : {false, true})
            {
                // As built, and as the executor hands it over after optimizing.
                SCOPED_TRACE(std::string(c.m_text, c.m_text + std::char_traits<char16_t>::length(c.m_text)) +
                             (optimized ? " (optimized)" : ""));
                // Built afresh for each pass, because optimizing and materializing change the
                // statement tree in place.
                m_statements.push_back(Build(c.m_text));
                ASSERT_NE(nullptr, m_statements.back());
                if (optimized)
                {
                    AEKelvoOptimizer(m_context.Get(), 1).Optimize(m_statements.back().get());
                }
                ETKelvoMaterializer materializer(m_context);
                m_builtTrees.push_back(materializer.Materialize(m_statements.back().get()));
                // The cast relies on each text being a SELECT, for which the materialized
                // statement is an ETQuery.
                EXPECT_EQ(c.m_rows, SortedRows(*static_cast<ETQuery*>(m_builtTrees.back().get())->GetRelationalExpr()));
            }
        }
    }

    // The order has to hold for the finished groups, so it needs a sort of its own even where the
    // input was already sorted for grouping.
    TEST_F(ETAggregateMaterializerTest, AnOrderOverGroupsIsSortedAboveTheAggregation)
    {
        struct Case
        {
            const char16_t* m_text;
            std::size_t m_sorts;
            std::vector<std::string> m_rows;
        };
        // Descending order leaves the NULL key last. By SUM(v) the groups come as 40, 12 and 3,
        // which is key 1, NULL, key 2. The DISTINCT query needs two sorts, one below the
        // aggregation to form groups and one above it for the result.
        const Case cases[] = {
            {u"SELECT k, COUNT(*) FROM g GROUP BY k ORDER BY k DESC", 1, {"2|2", "1|3", "NULL|2"}},
            // An aggregate the select list does not show can order the groups.
            {u"SELECT k FROM g GROUP BY k ORDER BY SUM(v) DESC", 1, {"1", "NULL", "2"}},
            // The grouping's own sort by the keys does not stand for the ORDER BY.
            {u"SELECT k, COUNT(DISTINCT v) FROM g GROUP BY k ORDER BY k DESC", 2, {"2|1", "1|2", "NULL|2"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.m_text, c.m_text + std::char_traits<char16_t>::length(c.m_text)));
            ETKelvoMaterializer materializer(m_context);
            ETRelationalExpr* root = BuiltTree(materializer, c.m_text);
            ASSERT_NE(nullptr, root);
            std::vector<ETNodeType> kinds;
            CollectKinds(root, kinds);
            EXPECT_EQ(c.m_sorts, Count(kinds, ET_NT_SORT));
            // Read in the order fetched, unlike the test above, since that order is what is being
            // checked.
            EXPECT_EQ(c.m_rows, KelvoTest::Rows(*root));
        }
    }

    // Looks at the statement tree after materializing, which has rewritten the aggregate's operand
    // and its list of expressions.
    TEST_F(ETAggregateMaterializerTest, TheInputIsProjectedOnceAndTheAggregatesReadItThroughProxies)
    {
        auto* aggregate = static_cast<AEAggregate*>(Find(u"SELECT a, SUM(1), SUM(b + c), COUNT(*) FROM t GROUP BY a", AE_NT_RX_AGGREGATE));
        ASSERT_NE(nullptr, aggregate);
        ETKelvoMaterializer materializer(m_context);
        m_builtTrees.push_back(materializer.Materialize(m_statements.back().get()));
        // The projection holds the key and b + c; SUM(1) and COUNT(*) read nothing below.
        ASSERT_EQ(AE_NT_RX_PROJECT, aggregate->GetOperand()->GetNodeType());
        // One column for a and one for the sum b + c, which is computed in the projection and not
        // in the aggregate.
        EXPECT_EQ(2U, aggregate->GetOperand()->GetColumnCount());
        AEValueList* list = aggregate->GetAggregateList();
        ASSERT_EQ(4U, list->GetSize());
        EXPECT_EQ(AE_NT_VX_PROXY_COLUMN, list->GetElement(0)->GetNodeType());
        // The constant stays in place as the operand, so SUM(1) still adds 1 for each row of the
        // group.
        EXPECT_EQ(AE_NT_VX_LITERAL, list->GetElement(1)->GetChild(0)->GetNodeType());
        EXPECT_EQ(AE_NT_VX_PROXY_COLUMN, list->GetElement(2)->GetChild(0)->GetNodeType());
        EXPECT_EQ(AE_NT_VX_COUNTSTAR, list->GetElement(3)->GetNodeType());
        // The aggregate remembers the execution node made for it.
        EXPECT_NE(nullptr, aggregate->GetExecutionNode());

        // The sort-based shape sorts the projection by the keys.
        auto* sorted = static_cast<AEAggregate*>(Find(u"SELECT b, a, COUNT(DISTINCT c) FROM t GROUP BY b, a", AE_NT_RX_AGGREGATE));
        ASSERT_NE(nullptr, sorted);
        m_builtTrees.push_back(materializer.Materialize(m_statements.back().get()));
        ASSERT_EQ(AE_NT_RX_SORT, sorted->GetOperand()->GetNodeType());
        EXPECT_EQ(AE_NT_RX_PROJECT, sorted->GetOperand()->GetChild(0)->GetNodeType());
        // Both keys and the operand of the DISTINCT aggregate, b, a and c, pass through the sort.
        EXPECT_EQ(3U, sorted->GetOperand()->GetColumnCount());
    }

    // Covers two refusals made while materializing, and the state that is left behind after each.
    TEST_F(ETAggregateMaterializerTest, TooManyGroupingKeysOrACustomAggregateAreSqlErrors)
    {
        // The builder stops at 65,534 keys; a tree made otherwise meets the same limit here.
        auto* aggregate = static_cast<AEAggregate*>(Find(u"SELECT a, COUNT(*) FROM t GROUP BY a", AE_NT_RX_AGGREGATE));
        ASSERT_NE(nullptr, aggregate);
        AEValueList* keys = aggregate->GetGroupingList();
        // Stops at 65,535, one more than the limit. Each added key is a clone, so the list owns
        // separate nodes and not the same one many times.
        while (keys->GetSize() < 65535U)
        {
            keys->AddValue(AEValueExprPtr(static_cast<AEValueExpr*>(keys->GetElement(0)->Clone())));
        }
        ETKelvoMaterializer materializer(m_context);
        // Calls the relational step on the altered aggregate itself, so the key count is met
        // without going through the rest of the statement.
        const KelvoTest::Failure tooMany =
            KelvoTest::CaptureFailure([&] { materializer.MaterializeRelationalExpr(aggregate, nullptr); });
        ASSERT_TRUE(tooMany.m_thrown);
        EXPECT_EQ("MaxColumnsInGroupByExceeded", tooMany.m_keyOrText);
        EXPECT_EQ(Kelvo::Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, tooMany.m_state);
        // Nothing was rewritten before the refusal.
        EXPECT_EQ(AE_NT_RX_TABLE, aggregate->GetOperand()->GetNodeType());

        // Once without keys and once with one, as the two take different paths to their
        // aggregates.
        for (const char16_t* text : {u"SELECT MYAGG(a) FROM t", u"SELECT b, MYAGG(a) FROM t GROUP BY b"})
        {
            SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
            m_statements.push_back(Build(text));
            ASSERT_NE(nullptr, m_statements.back());
            const KelvoTest::Failure custom = KelvoTest::CaptureFailure([&] { materializer.Materialize(m_statements.back().get()); });
            ASSERT_TRUE(custom.m_thrown);
            EXPECT_EQ("CustomSetFnNotSupported", custom.m_keyOrText);
            ASSERT_EQ(1U, custom.m_parameters.size());
            EXPECT_EQ("MYAGG", custom.m_parameters.front());
            // The context must forget the statement even though materializing threw, because the
            // same context and materializer go on to the next text.
            EXPECT_EQ(nullptr, m_context->GetCurrentlyMaterializingStatement());
        }
    }
}
