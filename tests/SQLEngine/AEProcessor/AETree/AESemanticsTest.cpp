/*
 * Tests the semantic checks on aggregates, select items, sort keys, subqueries, set-operation
 * lists and parameter markers. Most tests walk a table of cases: a builder makes the expression
 * from the fixture, the check runs inside CaptureFailure, and the message key it yields is
 * compared with the expected one. Columns are resolved in one of two scopes, the query's own or
 * that of an outer query, and the aggregate test sets the current clause of both before it calls
 * the check. Trees are built by hand except in the last test, which parses SQL text and checks the
 * parse tree instead.
 */
#include <sqlext.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECountStarAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLEngine/Parser/PSTreeWalker.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Column;
    using KelvoTest::List;
    using KelvoTest::Literal;

    using ScopePtr = SharedPtr<AEQueryScope>;

    /// Public: the cases' builders take the fixture as an argument.
    class AESemanticsTest : public KelvoTest::AERelationalFixture
    {
    public:
        using KelvoTest::AETreeFixture::Context;
        using KelvoTest::AETreeFixture::Conversions;
        using KelvoTest::AETreeFixture::Handler;

        // The positions passed to Col follow this list: a is 0, b is 1, lob is 2 and text is 3, so
        // reordering the columns changes what the tests check. Table can be called from the
        // initializer list because the base fixture, which supplies the connection for the type
        // factory, is already constructed.
        AESemanticsTest()
            : m_table(Table({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}, {u"lob", SQL_LONGVARBINARY}, {u"text", SQL_LONGVARCHAR}})),
              m_outerTable(Table({{u"o", SQL_INTEGER}}, u"outer")),
              m_scope(new AEQueryScope()),
              m_outer(new AEQueryScope())
        {
        }

        /// A column of the query's table resolved in the scope.
        AEValueExprPtr Col(std::uint16_t in_column, const ScopePtr& in_scope)
        {
            // The column is given a raw pointer to the table. The fixture owns the table, so it
            // outlives the expressions that a test body holds in local variables.
            return AEValueExprPtr(new AEColumn(m_table.get(), in_column, in_scope));
        }

        // Column o, resolved in the outer scope. Used inside the query under test, it plays the
        // part of a correlated reference.
        AEValueExprPtr Outer()
        {
            return AEValueExprPtr(new AEColumn(m_outerTable.get(), 0, m_outer));
        }

        // The sum is built with the counting handler. No test in this file sets an answer type on
        // it, so its add hook has no type to offer and returns null.
        AEValueExprPtr Add(const AEValueExprPtr& in_left, const AEValueExprPtr& in_right)
        {
            return AEValueExprPtr(new AEAdd(&Handler(), in_left, in_right));
        }

        static AEValueExprPtr CountStar()
        {
            return AEValueExprPtr(new AECountStarAggrFunction());
        }

        std::unique_ptr<AETable> m_table;
        std::unique_ptr<AETable> m_outerTable;
        // The scope of the query under test.
        ScopePtr m_scope;
        // The scope of the enclosing query, compared with the owner that the aggregate check
        // reports.
        ScopePtr m_outer;
    };

    // The verdict depends on the clause the query is building, the clause the outer query is
    // building, and the scope the argument's columns belong to. An aggregate over outer columns
    // alone can belong to the outer query, and is then judged by that query's clause.
    TEST_F(AESemanticsTest, AggregatesStandOnlyWhereTheirQueryAllowsThem)
    {
        struct Case
        {
            const char* m_label;
            std::int32_t m_clause;
            std::int32_t m_outerClause;
            std::function<AEValueExprPtr(AESemanticsTest&)> m_argument;  // null: COUNT(*)
            const char* m_error;
            // Read only when the check did not throw, so its value has no effect in the refused
            // cases.
            bool m_belongsOutside;
        };
        // The two cases of SUM(o) in a subquery's WHERE differ in the outer clause alone. With the
        // outer query in HAVING the aggregate is accepted and belongs outside; with it in WHERE
        // the check reports AggrFunctionInWhere. SUM(o + a) is refused although both clauses are
        // select lists, because its columns come from two scopes.
        const std::vector<Case> cases = {
            {"COUNT(*) in WHERE", AE_QS_WHERE, AE_QS_NONE, nullptr, "AggrFunctionInWhere", false},
            {"COUNT(*) in ON", AE_QS_FROM, AE_QS_NONE, nullptr, "AggrFunctionInOn", false},
            {"COUNT(*) in GROUP BY", AE_QS_GROUP_BY, AE_QS_NONE, nullptr, "AggrFnAndSubQueryInGroupBy", false},
            {"COUNT(*) in the select list", AE_QS_SELECT_LIST, AE_QS_NONE, nullptr, "", false},
            {"SUM(a) in HAVING", AE_QS_HAVING, AE_QS_NONE, [](AESemanticsTest& t) { return t.Col(0, t.m_scope); }, "", false},
            {"outer SUM(o) while the outer query builds its select list", AE_QS_SELECT_LIST, AE_QS_SELECT_LIST,
             [](AESemanticsTest& t) { return t.Outer(); }, "", true},
            {"outer SUM(o) while the outer query builds its WHERE", AE_QS_SELECT_LIST, AE_QS_WHERE,
             [](AESemanticsTest& t) { return t.Outer(); }, "AggrFunctionNotInSelListOrHaving", false},
            {"outer SUM(o) in a subquery's WHERE", AE_QS_WHERE, AE_QS_WHERE, [](AESemanticsTest& t) { return t.Outer(); },
             "AggrFunctionInWhere", false},
            {"outer SUM(o) in a subquery's WHERE under HAVING", AE_QS_WHERE, AE_QS_HAVING, [](AESemanticsTest& t) { return t.Outer(); },
             "", true},
            {"SUM(o + a) over two queries", AE_QS_SELECT_LIST, AE_QS_SELECT_LIST,
             [](AESemanticsTest& t) { return t.Add(t.Outer(), t.Col(0, t.m_scope)); }, "MultiColumnsInAggrFn", false},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            // All cases share the two scopes, so both clauses are set in each pass. Otherwise a
            // case would run under the clause left by the one before it.
            m_scope->SetCurrentClause(testCase.m_clause);
            m_outer->SetCurrentClause(testCase.m_outerClause);
            // A case without a builder leaves this pointer null, and the check then receives a
            // null argument, which is how COUNT(*) is passed.
            const AEValueExprPtr argument = testCase.m_argument ? testCase.m_argument(*this) : AEValueExprPtr();
            // A new, unset pointer for each case, so an owner found in one pass cannot be mistaken
            // for the result of the next.
            ScopePtr owner;
            const KelvoTest::Failure failure = CaptureFailure([&] { AESemantics::CheckAggrFnColRefs(owner, argument.Get(), m_scope); });
            EXPECT_EQ(testCase.m_error, failure.m_keyOrText);
            if (!failure.m_thrown)
            {
                // The outer query's scope, or none of another query.
                EXPECT_EQ(testCase.m_belongsOutside, owner == m_outer);
            }
        }
    }

    // The expected results are -1 for an item with a column of this query, 1 for one with an
    // aggregate and 0 for one with neither. An item with both is refused. A column of the outer
    // query does not count as a column here, so o + COUNT(*) gives 1 just as COUNT(*) + 1 does.
    TEST_F(AESemanticsTest, GroupedSelectItemsMixNoGroupedColumnWithAggregates)
    {
        struct Case
        {
            const char* m_label;
            std::function<AEValueExprPtr(AESemanticsTest&)> m_item;
            // Not compared for the refused items, since the loop moves on before reading it.
            int m_expected;
            const char* m_error;
        };
        // The refused mix is listed in both operand orders, so the check has to notice it whether
        // the column or the aggregate comes first.
        const std::vector<Case> cases = {
            {"a + COUNT(*)", [](AESemanticsTest& t) { return t.Add(t.Col(0, t.m_scope), CountStar()); }, 0, "NonGroupingColInSelList"},
            {"COUNT(*) + a", [](AESemanticsTest& t) { return t.Add(CountStar(), t.Col(1, t.m_scope)); }, 0, "NonGroupingColInSelList"},
            {"a + 1", [](AESemanticsTest& t) { return t.Add(t.Col(0, t.m_scope), Literal(PS_LITERAL_USINT, "1")); }, -1, ""},
            {"COUNT(*) + 1", [](AESemanticsTest& t) { return t.Add(CountStar(), Literal(PS_LITERAL_USINT, "1")); }, 1, ""},
            {"5", [](AESemanticsTest&) { return Literal(PS_LITERAL_USINT, "5"); }, 0, ""},
            {"outer o + COUNT(*)", [](AESemanticsTest& t) { return t.Add(t.Outer(), CountStar()); }, 1, ""},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            const AEValueExprPtr item = testCase.m_item(*this);
            AEColumn* column = nullptr;
            // 99 is none of the expected results, so the starting value cannot pass for an answer.
            int result = 99;
            const KelvoTest::Failure failure = CaptureFailure([&] { result = AESemantics::DetermineExprType(item.Get(), m_scope, column); });
            EXPECT_EQ(testCase.m_error, failure.m_keyOrText);
            if (failure.m_thrown)
            {
                // Both refusals carry exactly one message parameter; its text is not compared.
                EXPECT_EQ(1U, failure.m_parameters.size());
                continue;
            }
            EXPECT_EQ(testCase.m_expected, result);
        }
    }

    // An integer literal as a key is a position in the select list. With two items, 2 is accepted
    // while 0 and 3 are out of range. A literal inside a larger expression, as in a + 1, is not
    // taken for a position.
    TEST_F(AESemanticsTest, SortKeysAreJudgedAgainstTheSelectList)
    {
        const AEValueExprPtr a = Col(0, m_scope);
        const AEValueExprPtr text = Col(3, m_scope);
        // Two items set the upper bound for the position cases. The second is a long character
        // column, so ORDER BY 2 also shows that such a column may be chosen by position.
        const std::unique_ptr<AEValueList> selectList = List({a, text});
        struct Case
        {
            const char* m_label;
            std::function<AEValueExprPtr(AESemanticsTest&)> m_key;
            const char* m_error;
        };
        const std::vector<Case> cases = {
            {"ORDER BY 3 of two", [](AESemanticsTest&) { return Literal(PS_LITERAL_USINT, "3"); }, "OrderByPositionNumberOutOfRange"},
            {"ORDER BY 0", [](AESemanticsTest&) { return Literal(PS_LITERAL_USINT, "0"); }, "OrderByPositionNumberOutOfRange"},
            {"ORDER BY 2", [](AESemanticsTest&) { return Literal(PS_LITERAL_USINT, "2"); }, ""},
            {"ORDER BY ?", [](AESemanticsTest& t) { return AEValueExprPtr(new AEParameter(1, false, t.Context())); }, "InvalidOrderByExpression"},
            {"ORDER BY an alias of a", [](AESemanticsTest& t) { return AEValueExprPtr(new AERename(t.Col(0, t.m_scope), kelvo_wstring(u"x"))); }, ""},
            {"ORDER BY a + 1", [](AESemanticsTest& t) { return t.Add(t.Col(0, t.m_scope), Literal(PS_LITERAL_USINT, "1")); }, ""},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            EXPECT_EQ(testCase.m_error, CaptureFailure([&] { AESemantics::CheckSortKey(*selectList, testCase.m_key(*this)); }).m_keyOrText);
        }
        // A column the data source cannot sort on is refused by its qualified name.
        m_table->GetBaseColumn(1)->GetColumnMetadata()->m_sortable = false;
        // The key is built inside the lambda, after b was marked as not sortable, so it sees the
        // flag whether it reads the metadata now or at construction.
        const KelvoTest::Failure unsortable = CaptureFailure([&] { AESemantics::CheckSortKey(*selectList, Col(1, m_scope)); });
        EXPECT_EQ("InvalidOrderByColumn", unsortable.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"b"}, unsortable.m_parameters);

        // Long binary keys are refused; long character keys are not.
        EXPECT_EQ("LOBInOrderByOrGroupBy", CaptureFailure([&] { AESemantics::RejectLongVarBinInValExpr(Col(2, m_scope).Get()); }).m_keyOrText);
        EXPECT_FALSE(CaptureFailure([&] { AESemantics::RejectLongVarBinInValExpr(text.Get()); }).m_thrown);
    }

    // The number of literals in the VALUES row is the subquery's column count, so the first
    // subquery is refused and the second passes.
    TEST_F(AESemanticsTest, SubqueriesUsedAsValuesHaveOneColumn)
    {
        AESubQuery two(Row({Literal(PS_LITERAL_USINT, "1"), Literal(PS_LITERAL_USINT, "2")}), kelvo_wstring(u"q"), false, 0);
        AESubQuery one(Row({Literal(PS_LITERAL_USINT, "1")}), kelvo_wstring(u"q"), false, 0);
        EXPECT_EQ("MultiExprsInSubQuery", CaptureFailure([&] { AESemantics::RejectSQWithMultiExprs(&two); }).m_keyOrText);
        EXPECT_FALSE(CaptureFailure([&] { AESemantics::RejectSQWithMultiExprs(&one); }).m_thrown);
        // The table is refused for being no subquery: the error is InvalidArgument, not the
        // column-count error, although the table has four columns.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AESemantics::RejectSQWithMultiExprs(m_table.get()); }).m_keyOrText);
        // The search goes below the root: COUNT(*) is found as an operand of the addition.
        EXPECT_TRUE(AESemantics::ContainsAggrOrSubQuery(Add(CountStar(), Literal(PS_LITERAL_USINT, "1")).Get()));
        EXPECT_FALSE(AESemantics::ContainsAggrOrSubQuery(Col(0, m_scope).Get()));
        // A null expression is allowed and contains neither.
        EXPECT_FALSE(AESemantics::ContainsAggrOrSubQuery(nullptr));
    }

    // The column counts of both sides must agree, and the types must be compatible pair by pair.
    // The left side is a single INTEGER in all cases.
    TEST_F(AESemanticsTest, SetOperationListsMustMatch)
    {
        // Set before the cases run, because the INTEGER against CHAR case relies on the refusal.
        // Other pairs, such as INTEGER to BIGINT, still go to the engine's own conversion table.
        Conversions().m_refuseIntegerToChar = true;
        struct Case
        {
            const char* m_label;
            std::function<std::unique_ptr<AETableConstructor>()> m_right;
            const char* m_error;
            // The loop compares the number of parameters and the first one, the name of the set
            // operation. The type names that follow it are not compared.
            std::vector<std::string> m_parameters;
        };
        const std::vector<Case> cases = {
            {"one column against two", [] { return Row({Column(u"x", SQL_INTEGER), Column(u"y", SQL_INTEGER)}); }, "InvalidNumberColumnsSet", {"UNION"}},
            {"INTEGER against CHAR", [] { return Row({Column(u"x", SQL_CHAR)}); }, "IncompatibleSetColumnTypes", {"UNION", "SQL_INTEGER", "SQL_CHAR"}},
            {"INTEGER against BIGINT", [] { return Row({Column(u"x", SQL_BIGINT)}); }, "", {}},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            const std::unique_ptr<AETableConstructor> left = Row({Column(u"i", SQL_INTEGER)});
            const std::unique_ptr<AETableConstructor> right = testCase.m_right();
            const KelvoTest::Failure failure =
                CaptureFailure([&] { AESemantics::ValidateSetOpSelLists(Conversions(), *left, *right, kelvo_wstring(u"UNION")); });
            EXPECT_EQ(testCase.m_error, failure.m_keyOrText);
            if (failure.m_thrown)
            {
                EXPECT_EQ(testCase.m_parameters.size(), failure.m_parameters.size());
                // at() throws when there is no parameter, where operator[] would read past the
                // end.
                EXPECT_EQ(testCase.m_parameters.at(0), failure.m_parameters.at(0));
            }
        }
    }

    // A bare parameter as an output of a grouped query is refused, while the same parameter added
    // to a literal is accepted.
    TEST_F(AESemanticsTest, ParametersAloneInAGroupingHaveNoType)
    {
        // Builds an aggregate over a one-value row, grouped by column a, with in_output as its
        // single output. The node takes over the row and both lists. Nothing else happens here, so
        // the failure expected below comes from building the node.
        const auto group = [&](const AEValueExprPtr& in_output) {
            return std::make_unique<AEAggregate>(Row({Literal(PS_LITERAL_USINT, "1")}), List({Col(0, m_scope)}), AEGroupingMap{},
                List({in_output}), m_scope);
        };
        const KelvoTest::Failure alone = CaptureFailure([&] { group(AEValueExprPtr(new AEParameter(1, false, Context()))); });
        EXPECT_EQ("DynParamNotAllowed", alone.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"GROUP BY"}, alone.m_parameters);
        const auto grouped = group(Add(AEValueExprPtr(new AEParameter(1, false, Context())), Literal(PS_LITERAL_USINT, "1")));
        // The grouped node has three children, while the node built below with an empty grouping
        // list has two, so an empty grouping list is not counted as a child.
        EXPECT_EQ(3U, grouped->GetChildCount());
        EXPECT_EQ(1, grouped->GetColumnCount());
        const auto ungrouped = std::make_unique<AEAggregate>(Row({Literal(PS_LITERAL_USINT, "1")}), List({}), AEGroupingMap{},
            List({CountStar()}), m_scope);
        EXPECT_EQ(2U, ungrouped->GetChildCount());
        // With two children the valid indexes are 0 and 1. Index 2, valid in the grouped node,
        // must be refused here.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { ungrouped->GetChild(2); }).m_keyOrText);
    }

    // Applies the marker rule to parse nodes, before any relational tree exists. The marker is
    // refused wherever it stands: alone, after a column, or inside an addition.
    TEST_F(AESemanticsTest, ParsedGroupByMarkerIsRefused)
    {
        struct Case
        {
            const char* m_text;
            const char* m_error;
        };
        const std::vector<Case> cases = {
            {"SELECT a FROM t GROUP BY ?", "DynParamNotAllowed"},
            {"SELECT a FROM t GROUP BY a, ?", "DynParamNotAllowed"},
            {"SELECT a FROM t GROUP BY a + ?", "DynParamNotAllowed"},
            // A delimited identifier spelt "?" is a column, not a marker.
            {"SELECT a FROM t GROUP BY \"?\"", ""},
            {"SELECT a FROM t GROUP BY a, b", ""},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_text);
            // The root owns the parsed tree and must stay alive while groupBy, a raw pointer into
            // that tree, is in use.
            const std::unique_ptr<PSRootParseNode> root =
                PSParser::Parse(m_statement->GetParentConnection(), kelvo_wstring::CreateFromUTF8(testCase.m_text), false);
            PSParseNode* groupBy = nullptr;
            PSTreeWalker walker(root->GetRootNode());
            while (walker.HasMore())
            {
                PSParseNode* node = walker.GetNext();
                // The order of the tests matters: null is ruled out first, and the non-terminal
                // type is asked only of nodes that are parents.
                if ((nullptr != node) && (PS_DT_PARENT == node->GetDataType()) && (PS_NT_GROUP_BY == node->GetNonTerminalType()))
                {
                    groupBy = node;
                    break;
                }
            }
            // Ends the test when no GROUP BY node was found, since the check below would call
            // GetChild through a null pointer.
            ASSERT_NE(nullptr, groupBy);
            // The check gets the node's first child, the list of grouping expressions, and the
            // clause name that comes back as the message parameter.
            const KelvoTest::Failure failure =
                CaptureFailure([&] { AESemantics::RejectDynParamsInList(groupBy->GetChild(0), kelvo_wstring(u"GROUP BY")); });
            EXPECT_EQ(testCase.m_error, failure.m_keyOrText);
            if (failure.m_thrown)
            {
                EXPECT_EQ(std::vector<std::string>{"GROUP BY"}, failure.m_parameters);
            }
        }
    }
}
