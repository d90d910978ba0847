#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AEBuilderTestSupport.h"
#include "SmallStack.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "DSI/IColumn.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::DescribeCondition;
    using KelvoTest::Failure;

    /// The aggregation of a query's top level: below the projection and the HAVING selection.
    const AEAggregate* FindAggregate(const AENode* in_top)
    {
        for (const AENode* node = in_top; (nullptr != node) && (0 < node->GetChildCount()); node = node->GetChild(0))
        {
            if (AE_NT_RX_AGGREGATE == node->GetNodeType())
            {
                return static_cast<const AEAggregate*>(node);
            }
        }
        return nullptr;
    }

    /// The conditions of every selection in the tree (subqueries included), in walk order.
    std::vector<std::string> AllConditions(AENode* in_top)
    {
        std::vector<std::string> conditions;
        AETreeWalker walker(in_top);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (AE_NT_RX_SELECT == node->GetNodeType())
            {
                conditions.push_back(DescribeCondition(node->GetChild(1)));
            }
        }
        return conditions;
    }

    class GroupingBuilderTest : public KelvoTest::EngineFixture
    {
    protected:
        GroupingBuilderTest()
        {
            AddTables();
        }

        void AddTables()
        {
            Engine().m_tables["t"] = {{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"c", SQL_INTEGER}, {u"s", SQL_VARCHAR}};
            Engine().m_tables["u"] = {{u"x", SQL_INTEGER}, {u"y", SQL_INTEGER}};
        }

        /// A new engine whose GROUP BY merges equal grouping expressions or not.
        void RenewEngine(const char16_t* in_coalesce)
        {
            m_engine.reset();
            AddTables();
            SetEngineProperty(DEP_COALESCE_DUPLICATE_GROUP_BY, in_coalesce);
        }

        /// Builds the text: the refusal's key (and first parameter), or null with the
        /// statement kept.
        std::string Build(const char16_t* in_text, std::unique_ptr<AEStatement>& out_statement)
        {
            const Failure failure = KelvoTest::BuildStatement(Engine(), in_text, out_statement);
            if (failure.m_thrown)
            {
                return failure.m_keyOrText + (failure.m_parameters.empty() ? "" : " " + failure.m_parameters.front());
            }
            return std::string();
        }

        /// Builds each case's text: a case with an error must meet that refusal; every other
        /// one goes to the check with its top relation and the aggregation below it (null when
        /// the top level does not aggregate).
        template <typename TCases, typename TCheck>
        void ForEachGrouped(const TCases& in_cases, TCheck in_check)
        {
            for (const auto& c : in_cases)
            {
                SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
                std::unique_ptr<AEStatement> statement;
                const std::string error = Build(c.m_text, statement);
                if (nullptr != c.m_error)
                {
                    EXPECT_EQ(c.m_error, error);
                    continue;
                }
                ASSERT_EQ("", error);
                in_check(c, *statement->GetChild(0), FindAggregate(statement->GetChild(0)));
            }
        }
    };

    TEST_F(GroupingBuilderTest, GroupByItems)
    {
        struct Case
        {
            const char16_t* m_text;
            std::size_t m_groupings;                // grouping expressions registered
            std::map<std::uint32_t, std::uint32_t> m_positions; // grouping index -> select position
            std::size_t m_outputs;                  // aggregation outputs (groupings, then aggregates)
            const char* m_error;                    // key (and first parameter) of the refusal
        };
        const Case cases[] = {
            {u"SELECT a FROM t GROUP BY a", 1, {}, 1, nullptr},
            {u"SELECT SUM(b) FROM t GROUP BY a", 1, {}, 2, nullptr},
            {u"SELECT b FROM t GROUP BY a", 0, {}, 0, "NonGroupingColInSelList b"},
            {u"SELECT a, COUNT(*) FROM t GROUP BY a, b", 2, {}, 3, nullptr},
            // Positions name select-list items; their expressions are grouped.
            {u"SELECT b + 1, COUNT(*) FROM t GROUP BY 1", 1, {{0, 0}}, 2, nullptr},
            {u"SELECT a, b + 1 FROM t GROUP BY a, 2", 2, {{1, 1}}, 2, nullptr},
            {u"SELECT a AS z FROM t GROUP BY 1", 1, {{0, 0}}, 1, nullptr},
            {u"SELECT a FROM t GROUP BY 0", 0, {}, 0, "GroupByPositionNumberOutOfRange"},
            {u"SELECT a, b FROM t GROUP BY 3", 0, {}, 0, "GroupByPositionNumberOutOfRange"},
            {u"SELECT a FROM t GROUP BY 70000", 0, {}, 0, "GroupByPositionNumberOutOfRange"},
            {u"SELECT * FROM t GROUP BY 1", 0, {}, 0, "GroupByPositionNumberWithStar"},
            {u"SELECT a, t.* FROM t GROUP BY 1", 0, {}, 0, "GroupByPositionNumberWithStar"},
            {u"SELECT * FROM t GROUP BY a, b, c, s", 4, {}, 4, nullptr},
            // A name no column of the rows has groups the select-list item it aliases, as
            // its position would; a column of the rows keeps its name, and an alias is never
            // qualified.
            {u"SELECT a AS z FROM t GROUP BY a", 1, {}, 1, nullptr},
            {u"SELECT a AS z FROM t GROUP BY z", 1, {{0, 0}}, 1, nullptr},
            {u"SELECT a, b + 1 AS Z, COUNT(*) FROM t GROUP BY a, z", 2, {{1, 1}}, 3, nullptr},
            {u"SELECT a AS b, COUNT(*) FROM t GROUP BY b", 0, {}, 0, "NonGroupingColInSelList a"},
            {u"SELECT a AS z FROM t GROUP BY y", 0, {}, 0, "ColumnNotFound y"},
            {u"SELECT a AS z FROM t GROUP BY t.z", 0, {}, 0, "MultiPartColNameNotBound t.z"},
            {u"SELECT COUNT(*) AS z FROM t GROUP BY z", 0, {}, 0, "AggrFnAndSubQueryInGroupBy"},
            // A value equal to a grouping expression reads it whole; addition commutes.
            {u"SELECT a + b FROM t GROUP BY a + b", 1, {}, 1, nullptr},
            {u"SELECT b + a FROM t GROUP BY a + b", 1, {}, 1, nullptr},
            {u"SELECT (a + b) * 2 FROM t GROUP BY a + b", 1, {}, 1, nullptr},
            {u"SELECT a - b FROM t GROUP BY a + b", 0, {}, 0, "NonGroupingColInSelList a"},
            {u"SELECT a FROM t GROUP BY a + b", 0, {}, 0, "NonGroupingColInSelList a"},
            // What GROUP BY may not hold.
            {u"SELECT a FROM t GROUP BY 'x'", 0, {}, 0, "ExprInGroupByNotRowBased"},
            {u"SELECT a FROM t GROUP BY 1.5", 0, {}, 0, "ExprInGroupByNotRowBased"},
            {u"SELECT a FROM t GROUP BY COUNT(a)", 0, {}, 0, "AggrFnAndSubQueryInGroupBy"},
            {u"SELECT a FROM t GROUP BY (SELECT 1)", 0, {}, 0, "AggrFnAndSubQueryInGroupBy"},
            {u"SELECT a FROM t GROUP BY a + ?", 0, {}, 0, "DynParamNotAllowed GROUP BY"},
            {u"SELECT ? + a FROM t GROUP BY 1", 0, {}, 0, "DynParamNotAllowed GROUP BY"},
            // GROUP BY never reaches the columns of an enclosing query.
            {u"SELECT a FROM t WHERE EXISTS (SELECT x FROM u GROUP BY t.a)", 0, {}, 0, "MultiPartColNameNotBound t.a"},
        };
        ForEachGrouped(cases, [](const Case& c, AENode&, const AEAggregate* in_aggregate) {
            ASSERT_NE(nullptr, in_aggregate);
            EXPECT_EQ(c.m_groupings, in_aggregate->HasGroupingList() ? in_aggregate->GetGroupingList()->GetSize() : 0);
            EXPECT_EQ(c.m_positions, in_aggregate->GetGroupingMap());
            EXPECT_EQ(c.m_outputs, in_aggregate->GetAggregateList()->GetSize());
        });
    }

    TEST_F(GroupingBuilderTest, EqualGroupingExpressionsMergeOnlyWhenTheEngineSaysSo)
    {
        struct Case
        {
            const char16_t* m_text;
            const char16_t* m_coalesce;
            std::size_t m_groupings;
        };
        const Case cases[] = {
            {u"SELECT a FROM t GROUP BY a, a", u"Y", 1},
            {u"SELECT a FROM t GROUP BY a, a", u"N", 2},
            {u"SELECT a + b FROM t GROUP BY a + b, b + a", u"Y", 1},
            {u"SELECT a + b FROM t GROUP BY a + b, b + a", u"N", 2},
            // A position naming an item grouped already merges too, and keeps no position.
            {u"SELECT a FROM t GROUP BY a, 1", u"Y", 1},
            {u"SELECT a FROM t GROUP BY a, b", u"Y", 2},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8() + " coalescing " + kelvo_wstring(c.m_coalesce).GetAsUTF8());
            RenewEngine(c.m_coalesce);
            std::unique_ptr<AEStatement> statement;
            ASSERT_EQ("", Build(c.m_text, statement));
            const AEAggregate* aggregate = FindAggregate(statement->GetChild(0));
            ASSERT_NE(nullptr, aggregate);
            EXPECT_EQ(c.m_groupings, aggregate->GetGroupingList()->GetSize());
            EXPECT_EQ(c.m_groupings, aggregate->GetAggregateList()->GetSize());
        }
    }

    TEST_F(GroupingBuilderTest, HavingAndOuterReferences)
    {
        struct Case
        {
            const char16_t* m_text;
            std::vector<std::string> m_conditions; // every selection's condition, in walk order
            std::size_t m_outputs;                 // outputs of the top level's aggregation (0: none)
            const char* m_error;
        };
        const Case cases[] = {
            {u"SELECT a FROM t GROUP BY a HAVING a > 1", {"GT(#;1)"}, 1, nullptr},
            {u"SELECT a FROM t GROUP BY a HAVING COUNT(*) > 1 AND a < 5", {"AND(GT(#;1),LT(#;5))"}, 2, nullptr},
            {u"SELECT COUNT(*) FROM t HAVING COUNT(*) > 1", {"GT(#;1)"}, 1, nullptr},
            {u"SELECT a FROM t GROUP BY a HAVING b > 1", {}, 0, "NonGroupingColInSelList b"},
            {u"SELECT COUNT(*) FROM t HAVING a > 1", {}, 0, "NonGroupingColInSelList a"},
            {u"SELECT a FROM t WHERE b > 0 GROUP BY a HAVING MAX(b) > 1", {"GT(#;1)", "GT(b;0)"}, 2, nullptr},
            // A grouped column of the enclosing query read by a subquery of HAVING.
            {u"SELECT a FROM t GROUP BY a HAVING EXISTS (SELECT x FROM u WHERE u.x = t.a)", {"EXISTS", "EQ(x;#)"}, 1, nullptr},
            {u"SELECT a FROM t GROUP BY a HAVING EXISTS (SELECT x FROM u WHERE u.x = t.b)", {}, 0, "NonGroupingColInSelList b"},
            {u"SELECT a FROM t GROUP BY a HAVING a IN (SELECT x FROM u WHERE u.y = t.a)", {"IN(#;SUBQUERY)", "EQ(y;#)"}, 1, nullptr},
            // A value equal to a grouping expression of the enclosing query is read whole.
            {u"SELECT COUNT(*) FROM t GROUP BY a + 1 HAVING EXISTS (SELECT x FROM u WHERE u.x = t.a + 1)",
             {"EXISTS", "EQ(x;#)"},
             2,
             nullptr},
            // An outer reference in the enclosing query's WHERE is an ordinary correlation.
            {u"SELECT a FROM t WHERE EXISTS (SELECT x FROM u WHERE u.x = t.b) GROUP BY a", {"EXISTS", "EQ(x;b)"}, 1, nullptr},
            // A subquery's own HAVING over an outer reference: a plain correlation under an
            // ungrouped clause, the grouping expression's proxy under the enclosing HAVING.
            {u"SELECT a FROM t WHERE EXISTS (SELECT x FROM u GROUP BY x HAVING x > t.a)", {"EXISTS", "GT(#;a)"}, 0, nullptr},
            {u"SELECT a FROM t GROUP BY a HAVING EXISTS (SELECT x FROM u GROUP BY x HAVING x > t.a)", {"EXISTS", "GT(#;#)"}, 1, nullptr},
            {u"SELECT a FROM t GROUP BY a HAVING EXISTS (SELECT x FROM u GROUP BY x HAVING x > t.b)", {}, 0, "NonGroupingColInSelList b"},
            // Correlated subqueries in a grouped select list.
            {u"SELECT a, (SELECT MAX(x) FROM u WHERE u.y = t.a) FROM t GROUP BY a", {"EQ(y;#)"}, 1, nullptr},
            {u"SELECT a, (SELECT MAX(x) FROM u WHERE u.y = t.b) FROM t GROUP BY a", {}, 0, "NonGroupingColInSelList b"},
            // A hidden sort key of such a subquery is an outer reference like its shown items.
            {u"SELECT a, (SELECT TOP 1 x FROM u ORDER BY t.a) FROM t GROUP BY a", {}, 1, nullptr},
            {u"SELECT a, (SELECT TOP 1 x FROM u ORDER BY t.b) FROM t GROUP BY a", {}, 0, "NonGroupingColInSelList b"},
            // An aggregate of the enclosing query's columns belongs to that query.
            {u"SELECT a, (SELECT MAX(t.b) FROM u) FROM t GROUP BY a", {}, 2, nullptr},
            {u"SELECT (SELECT MAX(t.b) + COUNT(*) FROM u) FROM t", {}, 1, nullptr},
            {u"SELECT a FROM t GROUP BY a HAVING EXISTS (SELECT x FROM u WHERE u.x = MAX(t.b))", {"EXISTS", "EQ(x;#)"}, 2, nullptr},
            {u"SELECT a FROM t WHERE EXISTS (SELECT x FROM u WHERE u.x = MAX(t.b))", {}, 0, "AggrFunctionInWhere"},
        };
        ForEachGrouped(cases, [](const Case& c, AENode& in_top, const AEAggregate* in_aggregate) {
            EXPECT_EQ(c.m_conditions, AllConditions(&in_top));
            EXPECT_EQ(c.m_outputs, (nullptr == in_aggregate) ? 0 : in_aggregate->GetAggregateList()->GetSize());
        });
    }

    TEST_F(GroupingBuilderTest, ASubqueryOfAnUngroupedSelectListKeepsItsCorrelation)
    {
        std::unique_ptr<AEStatement> statement;
        ASSERT_EQ("", Build(u"SELECT (SELECT COUNT(*) FROM u WHERE u.x = t.a) FROM t", statement));
        EXPECT_EQ(nullptr, FindAggregate(statement->GetChild(0)));
        EXPECT_EQ(std::vector<std::string>{"EQ(x;a)"}, AllConditions(statement->GetChild(0)));
    }
}

namespace
{
    TEST_F(GroupingBuilderTest, LongestChainsRewrittenOverTheAggregationOnASmallStack)
    {
        struct Case
        {
            const char* m_name;
            std::u16string m_prefix;
            std::u16string m_term;
            std::u16string m_suffix;
            std::size_t m_outputs;
        };
        const Case cases[] = {
            // Composed over the aggregation: each column a proxy, each aggregate registered once.
            {"HAVING a + MAX(b) + ...", u"SELECT a FROM t GROUP BY a HAVING a + ", u"MAX(b)", u" > 1", 2},
            // A subquery's reads of the grouped enclosing query.
            {"outer t.a + t.a + ... under HAVING",
             u"SELECT a FROM t GROUP BY a HAVING EXISTS (SELECT x FROM u WHERE x = ",
             u"t.a",
             u")",
             1},
            {"outer MAX(t.b) * ... in a grouped select list", u"SELECT a, (SELECT ", u"MAX(t.b)", u" FROM u) FROM t GROUP BY a", 2},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const std::u16string separator = (std::u16string::npos != c.m_prefix.find(u"SELECT a, (")) ? u" * " : u" + ";
            std::uint32_t terms = 0;
            std::unique_ptr<PSRootParseNode> tree = KelvoTest::ParseLongest(
                Engine(),
                [&](std::uint32_t in_terms) { return c.m_prefix + KelvoTest::RepeatTerm(c.m_term, separator, in_terms) + c.m_suffix; },
                terms);
            ASSERT_TRUE(tree);
            EXPECT_GT(4 * terms, PS_MAX_PARSE_TREE_DEPTH) << "the chain is too short to show anything";
            Failure failure;
            std::size_t outputs = 0;
            KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [&] {
                failure = KelvoTest::CaptureFailure([&] {
                    std::unique_ptr<AEStatement> statement = AEStatementBuilder(&Engine()).Build(tree->GetRootNode());
                    const AEAggregate* aggregate = FindAggregate(statement->GetChild(0));
                    outputs = (nullptr == aggregate) ? 0 : aggregate->GetAggregateList()->GetSize();
                    statement.reset();
                    tree.reset();
                });
            });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(c.m_outputs, outputs);
        }
    }
}
