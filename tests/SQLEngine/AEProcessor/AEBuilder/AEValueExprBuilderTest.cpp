/*
 * Feeds SQL select items through the real parser and the value expression builder, then checks the
 * resulting expression trees by node type, shape, SQL type and parameter number, or by the key of
 * the failure raised. The fixture supplies one table and one query scope, and the scope's current
 * clause decides which constructs are accepted, so tests set it before they build or register
 * anything. Parse nodes belong to the latest parsed tree, while built expressions are kept and
 * used after that tree is replaced. The later tests go past building: they register aggregates and
 * grouping expressions in a scope and compose values over those outputs. Some trees are put
 * together by hand to reach shapes that are refused as invalid.
 */
#include <sql.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEBooleanValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENegate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEBinaryValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SmallStack.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprComposer.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "Support/AttributeData.h"
#include "AEBuilderTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    // Gives each test a fresh scope over table t with INTEGER columns a (position 0) and b
    // (position 1). Expected column numbers throughout the tests count from zero in this order.
    class ValueExprBuilderTest : public KelvoTest::AERelationalFixture
    {
    protected:
        ValueExprBuilderTest() : m_scope(new AEQueryScope(Engine()))
        {
            m_table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}}, u"t");
            m_table->SetCorrelationName(kelvo_wstring(u"t"));
            // The scope gets a plain pointer, so the table stays owned by m_table and has to live
            // as long as anything resolves columns through the scope.
            m_scope->AddTable(m_table.get());
            m_scope->SetCurrentClause(AE_QS_SELECT_LIST);
            // As a statement does: scopes and the proxy columns of aggregating subqueries hold
            // each other, and the registry breaks those links when the test ends.
            AEQueryScopeRegistry::Register(m_registry, m_scope);
        }

        /// Parses "SELECT <items>" with the real parser; the value nodes stay in m_tree.
        std::vector<PSParseNode*> ParseItems(const char16_t* in_items)
        {
            kelvo_wstring text(u"SELECT ");
            text += kelvo_wstring(in_items);
            // Assigning m_tree destroys the tree of the previous call, so node pointers from an
            // earlier ParseItems must not be used after this line.
            m_tree = PSParser::Parse(Engine().GetStatement()->GetParentConnection(), text, false);
            std::vector<PSParseNode*> items;
            PSParseNode* select = m_tree->GetRootNode();
            EXPECT_EQ(PS_NT_SELECT_STATEMENT, select->GetNonTerminalType());
            // Child 2 of the select statement is the select list. The children before it are not
            // looked at here.
            PSParseNode* list = select->GetChild(2);
            for (std::uint32_t i = 0; i < list->GetChildCount(); ++i)
            {
                // Each list entry wraps its value expression as child 0, and the builder wants
                // that inner node, not the entry.
                items.push_back(list->GetChild(i)->GetChild(0));
            }
            return items;
        }

        // Builds the first item only; any further items in the text are parsed and ignored. The
        // result does not depend on m_tree staying in place, which lets tests call this repeatedly
        // and keep earlier expressions.
        AEValueExprPtr BuildOne(const char16_t* in_item)
        {
            return AEValueExprBuilder(m_scope).Build(ParseItems(in_item).front());
        }

        SharedPtr<AEQueryScope> m_scope;
        // Declared after m_scope and therefore destroyed before it, but after the registry has
        // broken the scope's links.
        std::unique_ptr<AETable> m_table;
        std::unique_ptr<PSRootParseNode> m_tree;
        // Last, so it goes first.
        std::shared_ptr<AEQueryScopeRegistry> m_registry = std::make_shared<AEQueryScopeRegistry>();
    };

    // A minus sign is folded into an integer literal as long as the signed value fits a BIGINT.
    // The cases sit on both sides of each type boundary: -2147483648 is still INTEGER, while
    // -2147483649 needs BIGINT.
    TEST_F(ValueExprBuilderTest, IntegerLiteralsTakeTheirSign)
    {
        struct Case
        {
            const char16_t* m_text;
            std::int32_t m_nodeType;
            const char16_t* m_value; // of the literal, or of the negated literal
            std::int16_t m_sqlType;
            bool m_isUnsigned;
        };
        const Case cases[] = {
            {u"-9223372036854775808", AE_NT_VX_LITERAL, u"-9223372036854775808", SQL_BIGINT, false},
            // Signed as the server's integers are, INTEGER while the value fits one.
            {u"9223372036854775807", AE_NT_VX_LITERAL, u"9223372036854775807", SQL_BIGINT, false},
            {u"-128", AE_NT_VX_LITERAL, u"-128", SQL_INTEGER, false},
            {u"-2147483648", AE_NT_VX_LITERAL, u"-2147483648", SQL_INTEGER, false},
            {u"-2147483649", AE_NT_VX_LITERAL, u"-2147483649", SQL_BIGINT, false},
            // The parser drops a plus sign before a number.
            {u"+7", AE_NT_VX_LITERAL, u"7", SQL_INTEGER, false},
            {u"+(7)", AE_NT_VX_LITERAL, u"7", SQL_INTEGER, false},
            // Past the least BIGINT the sign stays a negation of the literal.
            {u"-9223372036854775809", AE_NT_VX_NEGATE, u"9223372036854775809", SQL_DECIMAL, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            AEValueExprPtr built;
            // The result is assigned through the captured reference, so it outlives the lambda,
            // and a failure is reported with the case's text instead of ending the whole test.
            const Failure failure = CaptureFailure([&] { built = BuildOne(c.m_text); });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            ASSERT_EQ(c.m_nodeType, built->GetNodeType());
            AEValueExpr* literalExpr = built.Get();
            // For a negation the value, type and signedness below are checked on the operand. With
            // -9223372036854775809 that is the literal 9223372036854775809, a DECIMAL without its
            // sign.
            if (AE_NT_VX_NEGATE == c.m_nodeType)
            {
                literalExpr = static_cast<AENegate*>(built.Get())->GetOperand();
                ASSERT_EQ(AE_NT_VX_LITERAL, literalExpr->GetNodeType());
            }
            const AELiteral& literal = *literalExpr->GetAsLiteral();
            EXPECT_EQ(kelvo_wstring(c.m_value), literal.GetLiteralValue());
            EXPECT_EQ(c.m_sqlType, literal.GetSqlType());
            EXPECT_EQ(c.m_isUnsigned, literal.IsUnsigned());
        }
    }

    // NULL gets its own node type and is not a literal. A character literal holds its text without
    // the quotes: 'abc' is stored as abc.
    TEST_F(ValueExprBuilderTest, OtherLiteralsAndNull)
    {
        EXPECT_EQ(AE_NT_VX_NULL, BuildOne(u"NULL")->GetNodeType());
        const AEValueExprPtr text = BuildOne(u"'abc'");
        ASSERT_EQ(AE_NT_VX_LITERAL, text->GetNodeType());
        EXPECT_EQ(kelvo_wstring(u"abc"), text->GetAsLiteral()->GetLiteralValue());
        // A decimal keeps its sign as a negation.
        EXPECT_EQ(AE_NT_VX_NEGATE, BuildOne(u"-1.5")->GetNodeType());
    }

    // The column between the markers takes no number: "?, a, ?, ?" gives parameters 1, 2 and 3,
    // not 1, 3 and 4.
    TEST_F(ValueExprBuilderTest, ParametersRegisterByTheirNumber)
    {
        const std::vector<PSParseNode*> items = ParseItems(u"?, a, ?, ?");
        std::vector<std::uint16_t> built;
        for (PSParseNode* item : items)
        {
            // A new builder for each item shows that numbering does not rest on builder state. The
            // local handle ends with the iteration, and the parameters are read again from the
            // statement context below.
            const AEValueExprPtr value = AEValueExprBuilder(m_scope).Build(item);
            if (AE_NT_VX_PARAMETER == value->GetNodeType())
            {
                built.push_back(value->GetAsParameter()->GetParameterNumber());
            }
        }
        EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 3}), built);
        std::vector<std::uint16_t> registered;
        for (AEParameter* parameter : Engine().GetContext()->GetParameters())
        {
            registered.push_back(parameter->GetParameterNumber());
        }
        // Sorted because this test only asks which numbers are registered; the order of
        // registration is checked by ParametersInOperatorsRegisterLeftToRight.
        std::sort(registered.begin(), registered.end());
        EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 3}), registered);
    }

    // Names match without regard to case, with or without the table's correlation name. The two
    // failures are distinct: an unknown column in a known table is ColumnNotFound, while an
    // unknown qualifier is MultiPartColNameNotBound even though a column named a exists in t.
    TEST_F(ValueExprBuilderTest, ColumnReferencesResolveInTheScope)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_error;
            // Zero-based position in the table. It is not read for the cases that expect an error.
            std::uint16_t m_column;
        };
        const Case cases[] = {
            {u"b", nullptr, 1},
            {u"t.a", nullptr, 0},
            {u"T.B", nullptr, 1},
            {u"zz", "ColumnNotFound", 0},
            {u"u.a", "MultiPartColNameNotBound", 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            AEValueExprPtr built;
            const Failure failure = CaptureFailure([&] { built = BuildOne(c.m_text); });
            if (nullptr != c.m_error)
            {
                EXPECT_EQ(c.m_error, failure.m_keyOrText);
                continue;
            }
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            ASSERT_EQ(AE_NT_VX_COLUMN, built->GetNodeType());
            // Compares addresses: the column has to refer to the very table object added to the
            // scope, not to an equal copy.
            EXPECT_EQ(m_table.get(), built->GetAsColumn()->GetNamedRelationalExpr());
            EXPECT_EQ(c.m_column, built->GetAsColumn()->GetColumnNum());
        }
    }

    // Conditions in value position build as boolean values of type SQL_BIT, and parenthesised
    // queries build as value subqueries. The one refusal here is a null parse node, reported as
    // InvalidArgument and thus kept apart from the InvalidParseTree of a badly shaped node.
    TEST_F(ValueExprBuilderTest, FormsOfLaterBuildersAreInvalidOperations)
    {
        // A condition as a value is its truth as a bit.
        for (const char16_t* text : {u"a = 1", u"a BETWEEN 1 AND b", u"NOT a IS NULL"})
        {
            SCOPED_TRACE(kelvo_wstring(text).GetAsUTF8());
            AEValueExprPtr built;
            const Failure failure = CaptureFailure([&] { built = BuildOne(text); });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(AE_NT_VX_BOOLEAN_VALUE, built->GetNodeType());
            EXPECT_EQ(SQL_BIT, built->GetMetadata()->GetSqlType());
        }
        // Any query form may give a value: a set operation, a sorted query with TOP, WITH.
        for (const char16_t* text :
             {u"(SELECT 1 UNION SELECT 2)", u"(SELECT TOP 1 1 AS x ORDER BY x)", u"(WITH w AS (SELECT 1 AS x) SELECT MAX(x) FROM w)"})
        {
            SCOPED_TRACE(kelvo_wstring(text).GetAsUTF8());
            AEValueExprPtr built;
            const Failure failure = CaptureFailure([&] { built = BuildOne(text); });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(AE_NT_VX_VALUE_SUBQUERY, built->GetNodeType());
        }
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEValueExprBuilder(m_scope).Build(nullptr); }).m_keyOrText);
    }

    // Each tree breaks one rule of shape that the builder has to check before it reads a child.
    // They are assembled by hand so that the wrong child counts and node types reach the builder
    // directly.
    TEST_F(ValueExprBuilderTest, MalformedValueTreesAreInvalidParseTrees)
    {
        // All nodes are locals, and this one hangs under several parents at once. Children are
        // declared before their parents, so no parent outlives a node it points to.
        PSLiteralParseNode one(kelvo_wstring(u"1"), PS_LITERAL_USINT);
        PSLiteralParseNode two(kelvo_wstring(u"2"), PS_LITERAL_USINT);
        // Stands for an optional child that was left out. It is valid in some positions, such as
        // the ELSE of a CASE, but not as an operand or as a value of its own.
        PSNullParseNode absent;
        // A sign takes exactly one operand: this node has two, the next has none, and the third
        // has one that is the null node.
        PSNonTerminalParseNode twoOperands(PS_NT_UNARY_MINUS_SIGN);
        twoOperands.AddChild(&one);
        twoOperands.AddChild(&two);
        PSNonTerminalParseNode noOperand(PS_NT_UNARY_MINUS_SIGN);
        PSNonTerminalParseNode absentOperand(PS_NT_UNARY_PLUS_SIGN);
        absentOperand.AddChild(&absent);
        // A column reference whose single child is a numeric literal, so there are neither enough
        // parts nor a name to resolve.
        PSNonTerminalParseNode shortReference(PS_NT_COLUMN_REFERENCE);
        shortReference.AddChild(&one);
        // Function calls, CASE forms and native values of the wrong shape.
        PSNonTerminalParseNode emptyCall(PS_NT_SCALAR_OR_AGGR_FN);
        // The clause itself has two children as it should, but its type is that of a simple CASE.
        // Placed in the list of a searched CASE, it makes the list inconsistent.
        PSNonTerminalParseNode simpleClause(PS_NT_SIMPLE_WHEN_CLAUSE);
        simpleClause.AddChild(&one);
        simpleClause.AddChild(&two);
        PSNonTerminalParseNode mixedList(PS_NT_SEARCHED_WHEN_CLAUSE_LIST);
        mixedList.AddChild(&simpleClause);
        PSNonTerminalParseNode mixedCase(PS_NT_SEARCHED_CASE);
        mixedCase.AddChild(&mixedList);
        mixedCase.AddChild(&absent);
        // A CASE with an ELSE value but no WHEN clause at all; the filled ELSE must not make up
        // for the empty list.
        PSNonTerminalParseNode emptyList(PS_NT_SEARCHED_WHEN_CLAUSE_LIST);
        PSNonTerminalParseNode bareElse(PS_NT_SEARCHED_CASE);
        bareElse.AddChild(&emptyList);
        bareElse.AddChild(&one);
        // A WHEN clause with only one child, so either its condition or its result is lacking. The
        // list and the CASE around it are well formed, which leaves the clause as the only cause
        // of the refusal.
        PSNonTerminalParseNode oneChildClause(PS_NT_SEARCHED_WHEN_CLAUSE);
        oneChildClause.AddChild(&one);
        PSNonTerminalParseNode shortClauseList(PS_NT_SEARCHED_WHEN_CLAUSE_LIST);
        shortClauseList.AddChild(&oneChildClause);
        PSNonTerminalParseNode shortClauseCase(PS_NT_SEARCHED_CASE);
        shortClauseCase.AddChild(&shortClauseList);
        shortClauseCase.AddChild(&absent);
        PSNonTerminalParseNode returning(PS_NT_RETURNING_CLAUSE);
        // Three children as expected, but the first, where the text belongs, is the null node.
        PSNonTerminalParseNode textlessNative(PS_NT_NATIVE_VALUE);
        textlessNative.AddChild(&absent);
        textlessNative.AddChild(&absent);
        textlessNative.AddChild(&returning);
        // Here the first child is filled and the third is a plain literal where a returning clause
        // is required.
        PSNonTerminalParseNode unreturningNative(PS_NT_NATIVE_VALUE);
        unreturningNative.AddChild(&one);
        unreturningNative.AddChild(&absent);
        unreturningNative.AddChild(&two);
        for (PSParseNode* node : std::initializer_list<PSParseNode*>{&twoOperands, &noOperand, &absentOperand, &shortReference, &absent,
                                                                     &emptyCall, &mixedCase, &bareElse, &shortClauseCase,
                                                                     &textlessNative, &unreturningNative})
        {
            // Every shape has to end in the same error key, including the null node given to the
            // builder directly.
            EXPECT_EQ("InvalidParseTree", CaptureFailure([&] { AEValueExprBuilder(m_scope).Build(node); }).m_keyOrText);
        }
    }

    /// The node types of an expression in pre-order, as "AEAdd(AEColumn,AELiteral)".
    std::string Shape(AENode* in_node)
    {
        // Works recursively, one level of parentheses for each level of the tree. A leaf returns
        // its bare class name, so a column prints as "AEColumn" and not "AEColumn()".
        std::string text = AEGetNodeClassName(in_node->GetNodeType());
        const std::uint32_t count = in_node->GetChildCount();
        if (0 == count)
        {
            return text;
        }
        text += "(";
        for (std::uint32_t i = 0; i < count; ++i)
        {
            // A comma precedes every child but the first.
            text += (0 == i) ? "" : ",";
            text += Shape(in_node->GetChild(i));
        }
        return text + ")";
    }

    // Compares whole trees as text, so a wrong precedence, a swapped operand or a stray sign node
    // shows up as a different string.
    TEST_F(ValueExprBuilderTest, OperatorsSignsAndLiteralsBuildTheirNodes)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_shape;
            std::int16_t m_sqlType; // 0: not checked
        };
        // Concatenation with || builds the same node type as addition. A sign before an integer
        // literal disappears into the literal, so "-5 * a" has no AENegate, whereas a sign before
        // a column, a parenthesised expression or an interval keeps one. A plus sign leaves no
        // node at all.
        const Case cases[] = {
            {u"a + 1", "AEAdd(AEColumn,AELiteral)", 0},
            {u"'ab' || 'cd'", "AEAdd(AELiteral,AELiteral)", 0},
            {u"a - b", "AESubtract(AEColumn,AEColumn)", 0},
            {u"a * 2.5", "AEMultiply(AEColumn,AELiteral)", 0},
            {u"a / b", "AEDivide(AEColumn,AEColumn)", 0},
            // Operands keep their places: (a - b) - 1 and a - (b - 1) differ.
            {u"a - b - 1", "AESubtract(AESubtract(AEColumn,AEColumn),AELiteral)", 0},
            {u"a - (b - 1)", "AESubtract(AEColumn,AESubtract(AEColumn,AELiteral))", 0},
            {u"a + b * 2", "AEAdd(AEColumn,AEMultiply(AEColumn,AELiteral))", 0},
            {u"-a", "AENegate(AEColumn)", SQL_INTEGER},
            {u"+a", "AEColumn", SQL_INTEGER},
            {u"-(a + 1)", "AENegate(AEAdd(AEColumn,AELiteral))", 0},
            {u"-(a * 2)", "AENegate(AEMultiply(AEColumn,AELiteral))", 0},
            {u"-5 * a", "AEMultiply(AELiteral,AEColumn)", 0},
            {u"{d '2024-02-29'}", "AELiteral", SQL_TYPE_DATE},
            {u"{t '10:11:12'}", "AELiteral", SQL_TYPE_TIME},
            {u"{ts '2024-02-29 10:11:12'}", "AELiteral", SQL_TYPE_TIMESTAMP},
            {u"{guid '01234567-89ab-cdef-0123-456789abcdef'}", "AELiteral", SQL_GUID},
            {u"INTERVAL '3' DAY", "AEIntervalLiteral", SQL_INTERVAL_DAY},
            {u"-INTERVAL '3' DAY", "AENegate(AEIntervalLiteral)", 0},
            {u"NULL", "AENull", 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            AEValueExprPtr built;
            const Failure failure = CaptureFailure([&] { built = BuildOne(c.m_text); });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            EXPECT_EQ(c.m_shape, Shape(built.Get()));
            if (0 != c.m_sqlType)
            {
                EXPECT_EQ(c.m_sqlType, built->GetMetadata()->GetSqlType());
            }
        }
    }

    TEST_F(ValueExprBuilderTest, ASignMakesALiteralSigned)
    {
        // 200 is a signed INTEGER with or without a sign; only digits past the signed BIGINT
        // stay unsigned.
        const AEValueExprPtr plain = BuildOne(u"200");
        EXPECT_EQ(SQL_INTEGER, plain->GetMetadata()->GetSqlType());
        EXPECT_FALSE(plain->GetAsLiteral()->IsUnsigned());
        // This is 2^64 - 1, well above the signed BIGINT maximum of 9223372036854775807.
        EXPECT_TRUE(BuildOne(u"18446744073709551615")->GetAsLiteral()->IsUnsigned());
        const AEValueExprPtr sum = BuildOne(u"a + -200");
        // The cast relies on "a + -200" being a binary node. The minus belongs to the right
        // operand, so the tree is an addition of the literal -200 and neither a subtraction nor a
        // negation.
        const AELiteral* signedLiteral = static_cast<AEBinaryValueExpr*>(sum.Get())->GetRightOperand()->GetAsLiteral();
        EXPECT_FALSE(signedLiteral->IsUnsigned());
        EXPECT_EQ(kelvo_wstring(u"-200"), signedLiteral->GetLiteralValue());
        EXPECT_EQ(SQL_INTEGER, signedLiteral->GetSqlType());
    }

    // Precedence and parentheses give ? + (? * (? - a)), a tree that leans to the right. Walking
    // it has to meet the markers in the order in which they were written.
    TEST_F(ValueExprBuilderTest, ParametersInOperatorsRegisterLeftToRight)
    {
        const AEValueExprPtr built = BuildOne(u"? + ? * (? - a)");
        std::vector<std::uint16_t> numbers;
        AETreeWalker walker(built.Get());
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (AE_NT_VX_PARAMETER == node->GetNodeType())
            {
                numbers.push_back(node->GetAsValueExpr()->GetAsParameter()->GetParameterNumber());
            }
        }
        EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 3}), numbers);
        std::vector<std::uint16_t> registered;
        for (AEParameter* parameter : Engine().GetContext()->GetParameters())
        {
            registered.push_back(parameter->GetParameterNumber());
        }
        // Compared without sorting, unlike in the earlier parameter test: the builder has to visit
        // left operands before right ones, or the context would list the parameters in another
        // order than the text.
        EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 3}), registered);
    }

    // Whether an aggregate is allowed depends on the scope's current clause: the select list,
    // HAVING and ORDER BY accept it, while WHERE, FROM and GROUP BY each refuse it with an error
    // of their own. Nesting is refused even when the inner aggregate is only part of the argument,
    // as in COUNT(a + COUNT(*)).
    TEST_F(ValueExprBuilderTest, AggregateFunctionsAndTheirRefusals)
    {
        struct Case
        {
            const char16_t* m_text;
            std::int32_t m_clause;
            const char* m_error;
            std::int32_t m_nodeType;
            // Compared for AE_NT_VX_AGGR_FN nodes only. COUNT(*) has a node type of its own, so
            // its 0 here is a filler, whereas the 0 of AVG is a real id.
            std::int32_t m_aggrId;
            SESetQuantifier m_quantifier;
        };
        const Case cases[] = {
            {u"COUNT(*)", AE_QS_SELECT_LIST, nullptr, AE_NT_VX_COUNTSTAR, 0, SE_SQ_ALL},
            {u"COUNT(a)", AE_QS_SELECT_LIST, nullptr, AE_NT_VX_AGGR_FN, 1, SE_SQ_ALL},
            {u"COUNT(DISTINCT a)", AE_QS_SELECT_LIST, nullptr, AE_NT_VX_AGGR_FN, 1, SE_SQ_DISTINCT},
            {u"MAX(ALL a + b)", AE_QS_SELECT_LIST, nullptr, AE_NT_VX_AGGR_FN, 3, SE_SQ_ALL},
            {u"AVG(a)", AE_QS_HAVING, nullptr, AE_NT_VX_AGGR_FN, 0, SE_SQ_ALL},
            {u"MIN(a)", AE_QS_ORDER_BY, nullptr, AE_NT_VX_AGGR_FN, 4, SE_SQ_ALL},
            {u"SUM(a)", AE_QS_SELECT_LIST, nullptr, AE_NT_VX_AGGR_FN, 7, SE_SQ_ALL},
            {u"SUM(MAX(a))", AE_QS_SELECT_LIST, "NestedAggrFunctionNotAllowed", 0, 0, SE_SQ_ALL},
            {u"COUNT(a + COUNT(*))", AE_QS_SELECT_LIST, "NestedAggrFunctionNotAllowed", 0, 0, SE_SQ_ALL},
            {u"SUM(a)", AE_QS_WHERE, "AggrFunctionInWhere", 0, 0, SE_SQ_ALL},
            {u"SUM(1)", AE_QS_FROM, "AggrFunctionInOn", 0, 0, SE_SQ_ALL},
            {u"SUM(a)", AE_QS_GROUP_BY, "AggrFnAndSubQueryInGroupBy", 0, 0, SE_SQ_ALL},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8() + " in clause " + std::to_string(c.m_clause));
            // The scope is shared by all cases, so the clause of the previous case would carry
            // over if it were not set before each build.
            m_scope->SetCurrentClause(c.m_clause);
            AEValueExprPtr built;
            const Failure failure = CaptureFailure([&] { built = BuildOne(c.m_text); });
            if (nullptr != c.m_error)
            {
                EXPECT_EQ(c.m_error, failure.m_keyOrText);
                continue;
            }
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            ASSERT_EQ(c.m_nodeType, built->GetNodeType());
            // Only this node type can be read as an aggregate function; a COUNT(*) node is
            // finished after the check of its type.
            if (AE_NT_VX_AGGR_FN == c.m_nodeType)
            {
                const AEAggrFunction& aggregate = *built->GetAsAggrFunction();
                EXPECT_EQ(c.m_aggrId, aggregate.GetAggrFnId());
                EXPECT_EQ(c.m_quantifier, aggregate.GetSetQuantifier());
            }
        }
    }

    /// Types USER as a VARCHAR(128) of no arguments; every other function is unknown.
    class UserOnlyCatalog : public AEScalarFnCatalog
    {
    public:
        // Gives the same VARCHAR(128) for whatever name and id it is asked about, and records the
        // request. The test therefore finds out what the builder asked for from m_seen, not from
        // the resulting type.
        AEScalarFnTypes MakeNewMetadata(AEMetadataContext*, const kelvo_wstring& in_name, std::int32_t in_id, const AEValueList* in_arguments) override
        {
            // Keeps whether the argument list was a null pointer, since an empty list would be a
            // different call.
            m_seen.push_back({in_name, in_id, nullptr == in_arguments});
            AEScalarFnTypes types;
            types.m_result = KelvoTest::TypeFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR);
            types.m_result->SetLength(128);
            return types;
        }

        // Accepts every call, so a failure in the test cannot come from validation here.
        void ValidateMetadata(AEMetadataContext*, const kelvo_wstring&, std::int32_t, const AEValueList*) override
        {
        }

        struct Call
        {
            kelvo_wstring m_name;
            std::int32_t m_id;
            bool m_noArguments;
        };
        // Calls in the order received; the test expects exactly one, so typing the function twice
        // would be noticed.
        std::vector<Call> m_seen;
    };

    // USER is written without parentheses, yet it has to become a scalar function node with no
    // children whose type comes from the installed catalog.
    TEST_F(ValueExprBuilderTest, UserIsTheScalarFunctionWithoutArguments)
    {
        UserOnlyCatalog catalog;
        AEScalarFnCatalog* previous = AEScalarFnMetadataFactory::InstallCatalog(&catalog);
        AEValueExprPtr built;
        const Failure failure = CaptureFailure([&] { built = BuildOne(u"USER"); });
        // Restored before the first ASSERT. A failing ASSERT returns from the test at once and
        // would leave the factory pointing at a local catalog that no longer exists.
        // CaptureFailure holds back an exception from the build, so this line is reached in that
        // case too.
        AEScalarFnMetadataFactory::InstallCatalog(previous);
        ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
        ASSERT_EQ(AE_NT_VX_SCALAR_FN, built->GetNodeType());
        EXPECT_EQ(0u, built->GetChildCount());
        EXPECT_EQ(SQL_VARCHAR, built->GetMetadata()->GetSqlType());
        ASSERT_EQ(1u, catalog.m_seen.size());
        EXPECT_EQ(kelvo_wstring(u"USER"), catalog.m_seen[0].m_name);
        EXPECT_EQ(71, catalog.m_seen[0].m_id);
        EXPECT_TRUE(catalog.m_seen[0].m_noArguments);
    }

    // With no catalog installed by the test, USER is a wide string of length 128. The narrow
    // VARCHAR of the previous test shows that the type follows the catalog and is not fixed in the
    // builder. The lower-case spelling is accepted as well.
    TEST_F(ValueExprBuilderTest, UserIsTypedByTheBuiltInFunctions)
    {
        AEValueExprPtr built;
        const Failure failure = CaptureFailure([&] { built = BuildOne(u"user"); });
        ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
        ASSERT_EQ(AE_NT_VX_SCALAR_FN, built->GetNodeType());
        EXPECT_EQ(SQL_WVARCHAR, built->GetMetadata()->GetSqlType());
        EXPECT_EQ(128, built->GetMetadata()->GetLength());
    }

    TEST_F(ValueExprBuilderTest, DefaultAndBareIdentifiersInValuePosition)
    {
        // DEFAULT stands in an INSERT's values; the builder takes the flag node as it comes.
        m_tree = PSParser::Parse(Engine().GetStatement()->GetParentConnection(), kelvo_wstring(u"INSERT INTO t VALUES (DEFAULT, 1)"), false);
        ASSERT_TRUE(m_tree && m_tree->GetRootNode());
        // Searched for by node type, which spares the test from knowing the path to the values
        // inside an INSERT tree.
        PSParseNode* flag = AEUtils::FindFirstParseNodeOfType(m_tree->GetRootNode(), PS_DT_FLAG, kelvo_wstring());
        ASSERT_NE(nullptr, flag);
        EXPECT_EQ(AE_NT_VX_DEFAULT, AEValueExprBuilder(m_scope).Build(flag)->GetNodeType());

        // A bare word (the type name of CAST) is its text.
        PSIdentifierParseNode word(kelvo_wstring(u"INTEGER"), false);
        // The value builder does not look the word up as a column. The same kind of node given to
        // AEColumnBuilder below is resolved by name instead.
        const AEValueExprPtr text = AEValueExprBuilder(m_scope).Build(&word);
        ASSERT_EQ(AE_NT_VX_LITERAL, text->GetNodeType());
        EXPECT_EQ(kelvo_wstring(u"INTEGER"), text->GetAsLiteral()->GetLiteralValue());

        // A bare identifier given to the column builder names a column without qualifier.
        PSIdentifierParseNode column(kelvo_wstring(u"B"), false);
        // B finds column b at position 1, so the unqualified lookup ignores case as well.
        const AEValueExprPtr resolved = AEColumnBuilder(m_scope).Build(&column);
        ASSERT_EQ(AE_NT_VX_COLUMN, resolved->GetNodeType());
        EXPECT_EQ(1u, resolved->GetAsColumn()->GetColumnNum());
        // The second argument marks the identifier as quoted; an unknown name fails in the same
        // way with it.
        PSIdentifierParseNode quoted(kelvo_wstring(u"zz"), true);
        EXPECT_EQ("ColumnNotFound", CaptureFailure([&] { AEColumnBuilder(m_scope).Build(&quoted); }).m_keyOrText);
    }

    /// in_count terms joined by the operator: left-deep as written, right-deep inside
    /// parentheses.
    std::u16string Chain(std::uint32_t in_count, const std::u16string& in_term, const std::u16string& in_operator, bool in_rightDeep)
    {
        // With three terms "a" and the operator "-", the left-deep text is "a-a-a" and the
        // right-deep text is "a-(a-(a))". At least one term is required: for a count of 0 the
        // number of closing parentheses would wrap around.
        std::u16string text(in_term);
        for (std::uint32_t i = 1; i < in_count; ++i)
        {
            text += in_operator;
            text += in_rightDeep ? u"(" + in_term : in_term;
        }
        if (in_rightDeep)
        {
            // One parenthesis was opened for each term after the first, so in_count - 1 of them
            // are closed here.
            text += std::u16string(in_count - 1, u')');
        }
        return text;
    }

    // Building, walking and freeing a tree must not use stack in proportion to its depth. Each
    // form is grown to the longest chain the parser accepts and then handled on a deliberately
    // small stack, where recursion over the levels would run out of space.
    TEST_F(ValueExprBuilderTest, ChainsAsDeepAsTheParserAllowsBuildAndFreeOnASmallStack)
    {
        struct Case
        {
            const char* m_name;
            std::u16string m_term;
            std::u16string m_operator;
            bool m_rightDeep;
            const char* m_error; // null: builds
        };
        const Case cases[] = {
            {"a+a+...", u"a", u"+", false, nullptr},
            {"a-(a-(...))", u"a", u"-", true, nullptr},
            {"a*-a*-...", u"a", u"*-", false, nullptr},
            {"a||(a||(...))", u"a", u"||", true, nullptr},
            // Conditions as values.
            {"a=a AND a=a AND ...", u"a=a", u" AND ", false, nullptr},
            {"a=a OR (a=a OR (...))", u"a=a", u" OR ", true, nullptr},
        };
        // Turns a parser exception into a null tree, so that a refused length is an ordinary
        // answer for the search below and does not end the test.
        const auto parse = [this](const std::u16string& in_text) {
            std::unique_ptr<PSRootParseNode> tree;
            try
            {
                tree = PSParser::Parse(Engine().GetStatement()->GetParentConnection(), kelvo_wstring(in_text.c_str()), false);
            }
            catch (...)
            {
                tree.reset();
            }
            return tree;
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // The longest chain of this form the parser accepts.
            const std::uint32_t count = KelvoTest::LongestAccepted([&](std::uint32_t in_count) {
                return nullptr != parse(u"SELECT " + Chain(in_count, c.m_term, c.m_operator, c.m_rightDeep));
            });
            // A count this large would mean that the search stopped at its own bound and not at a
            // limit of the parser, and the chain would then not be the deepest possible one.
            EXPECT_LT(count, 2 * PS_MAX_PARSE_TREE_DEPTH) << "the parser limits no chain of this form";
            // Parsed again because the trees made during the search were dropped. This runs on the
            // normal stack; only the builder's work is moved to the small one.
            std::unique_ptr<PSRootParseNode> tree = parse(u"SELECT " + Chain(count, c.m_term, c.m_operator, c.m_rightDeep));
            ASSERT_TRUE(tree);
            EXPECT_GT(4 * count, PS_MAX_PARSE_TREE_DEPTH) << "the chain is too short to show anything";
            // The same path as in ParseItems: select list, first entry, its value. The tree stays
            // in a local here, so m_tree is not involved.
            PSParseNode* value = tree->GetRootNode()->GetChild(2)->GetChild(0)->GetChild(0);
            Failure failure;
            std::uint32_t nodes = 0;
            KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [&] {
                // The failure is captured inside the callback, so no exception has to cross the
                // switch of stacks. The built expression is local to the inner lambda and is
                // therefore also destroyed on the small stack, which puts the freeing of a deep
                // tree under test.
                failure = CaptureFailure([&] {
                    AEValueExprPtr built = AEValueExprBuilder(m_scope).Build(value);
                    AETreeWalker walker(built.Get());
                    while (walker.HasMore())
                    {
                        walker.GetNext();
                        ++nodes;
                    }
                });
            });
            if (nullptr != c.m_error)
            {
                EXPECT_EQ(c.m_error, failure.m_keyOrText);
                continue;
            }
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            // A chain of n terms has n leaves and n - 1 operators, so 3 terms give at least 5
            // nodes. Signs and comparisons inside the terms add more, hence a lower bound and not
            // an exact count.
            EXPECT_GE(nodes, 2 * count - 1);
        }
    }

    // Registering an aggregate returns a proxy column that names its position in the aggregation's
    // output. Equal aggregates share a position, and equality looks through case and qualifiers
    // but not through the set quantifier.
    TEST_F(ValueExprBuilderTest, AggregatesRegisterClauseByClauseAndEqualOnesAreShared)
    {
        struct Step
        {
            std::int32_t m_clause;
            const char16_t* m_text;
            const char* m_error;    // null: registered
            std::uint16_t m_index;  // in the aggregation's output
        };
        // COUNT(*) takes output 0 and MAX(a) output 1. Then count(*) and MAX(T.A) are found again
        // at 0 and 1, MAX(DISTINCT a) differs by its quantifier and takes 2, and MIN(b) takes 3.
        // That makes four outputs for six successful steps.
        const Step steps[] = {
            {AE_QS_HAVING, u"COUNT(*)", nullptr, 0},
            {AE_QS_SELECT_LIST, u"MAX(a)", nullptr, 1},
            {AE_QS_SELECT_LIST, u"count(*)", nullptr, 0},
            {AE_QS_SELECT_LIST, u"MAX(T.A)", nullptr, 1},
            {AE_QS_SELECT_LIST, u"MAX(DISTINCT a)", nullptr, 2},
            {AE_QS_ORDER_BY, u"MIN(b)", nullptr, 3},
            // Clauses come in their order: back to the select list is a builder fault.
            {AE_QS_SELECT_LIST, u"SUM(b)", "LogicError", 0},
            {AE_QS_WHERE, u"SUM(b)", "LogicError", 0},
        };
        std::size_t proxies = 0;
        for (const Step& step : steps)
        {
            SCOPED_TRACE(kelvo_wstring(step.m_text).GetAsUTF8());
            // The aggregate is always built in the select list, where it is allowed. Under the
            // step's own clause the build for WHERE would already fail with AggrFunctionInWhere,
            // and the registration would never be reached.
            m_scope->SetCurrentClause(AE_QS_SELECT_LIST);
            const AEValueExprPtr aggregate = BuildOne(step.m_text);
            m_scope->SetCurrentClause(step.m_clause);
            SharedPtr<AEProxyColumn> proxy;
            const Failure failure = CaptureFailure([&] { proxy = m_scope->AddAggrFunction(aggregate); });
            if (nullptr != step.m_error)
            {
                EXPECT_EQ(step.m_error, failure.m_keyOrText);
                continue;
            }
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            ++proxies;
            EXPECT_EQ(step.m_index, proxy->GetColumnNum());
        }
        // Every successful step leaves a proxy of its own, six in all, even where the output is
        // shared. The refused steps must not have left one behind.
        EXPECT_EQ(proxies, m_scope->GetProxyColumns().size());
        EXPECT_TRUE(m_scope->HasAggregation());
        EXPECT_TRUE(m_scope->IsProjectionNeeded()); // an ORDER BY aggregate is projected
        // Hands the outputs over to the caller, after which the scope no longer counts as
        // aggregating. The size of 4 also shows that neither refused SUM(b) added an output.
        const std::unique_ptr<AEValueList> outputs = m_scope->TakeAggrList();
        EXPECT_EQ(4u, outputs->GetSize());
        EXPECT_FALSE(m_scope->HasAggregation());
        // Drops the proxies the scope holds. Taking the outputs alone does not do this.
        m_scope->ReleaseLinks();
        EXPECT_TRUE(m_scope->GetProxyColumns().empty());
    }

    // Once grouping expressions are registered, a select item may use only grouped values,
    // aggregates and constants. Composing replaces each grouped or aggregated part by a proxy
    // column and refuses a plain column that is left over.
    TEST_F(ValueExprBuilderTest, GroupedValuesComposeOverTheGroupingOutputs)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_shape; // null: refused with m_error
            const char* m_error;
        };
        // Grouped by a and a + b, the item "a + b" matches as a whole, although b alone is
        // refused. "b - a" matches no grouping expression, so it is taken apart and fails on b.
        // Inside SUM(b) the same column is fine, because it is consumed by the aggregate.
        const Case cases[] = {
            {u"a", "AEProxyColumn", nullptr},
            {u"t.A + 1", "AEAdd(AEProxyColumn,AELiteral)", nullptr},
            // Equal to a grouping expression as a whole: one output, its parts not looked at.
            {u"a + b", "AEProxyColumn", nullptr},
            {u"(a + b) * -2", "AEMultiply(AEProxyColumn,AELiteral)", nullptr},
            {u"SUM(b) + a", "AEAdd(AEProxyColumn,AEProxyColumn)", nullptr},
            {u"7", "AELiteral", nullptr},
            {u"b", nullptr, "NonGroupingColInSelList"},
            {u"b - a", nullptr, "NonGroupingColInSelList"},
        };
        // The composed shapes have to be the same in both rounds; the property only changes
        // whether a repeated grouping expression gets an output of its own.
        for (const bool coalesce : {true, false})
        {
            SCOPED_TRACE(coalesce ? "coalescing" : "not coalescing");
            Engine().SetProperty(
                DEP_COALESCE_DUPLICATE_GROUP_BY, Kelvo::Support::AttributeData::MakeNewWStringAttributeData(coalesce ? u"Y" : u"N"));
            // A new scope for each round, since grouping outputs and aggregates pile up in a scope
            // and the second round would otherwise start with those of the first.
            const SharedPtr<AEQueryScope> scope(new AEQueryScope(Engine()));
            scope->AddTable(m_table.get());
            scope->SetCurrentClause(AE_QS_SELECT_LIST);
            // Built while the select list is current and registered only after the switch to GROUP
            // BY. The handles are kept while ParseItems replaces the tree each expression came
            // from.
            std::vector<AEValueExprPtr> grouping;
            for (const char16_t* text : {u"a", u"a + b", u"A"})
            {
                grouping.push_back(AEValueExprBuilder(scope).Build(ParseItems(text).front()));
            }
            scope->SetCurrentClause(AE_QS_GROUP_BY);
            std::vector<bool> added;
            for (const AEValueExprPtr& expr : grouping)
            {
                // A null proxy means that the expression was merged into an earlier one. "A"
                // equals "a", so the third entry is false when coalescing and true otherwise.
                added.push_back(!scope->AddGroupingExpr(expr).IsNull());
            }
            EXPECT_EQ((std::vector<bool>{true, true, !coalesce}), added);
            scope->SetCurrentClause(AE_QS_SELECT_LIST);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
                AEValueExprPtr composed;
                const Failure failure = CaptureFailure([&] {
                    // Building resolves the names and composing then checks them against the
                    // grouping. Both run inside the capture, so a refusal from either step arrives
                    // as the failure's key.
                    composed = AEValueExprComposer::Compose(AEValueExprBuilder(scope).Build(ParseItems(c.m_text).front()), scope);
                });
                if (nullptr == c.m_shape)
                {
                    EXPECT_EQ(c.m_error, failure.m_keyOrText);
                    continue;
                }
                ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
                EXPECT_EQ(c.m_shape, Shape(composed.Get()));
            }
            // Grouping expressions lead the outputs: none may follow an aggregate.
            const AEValueExprPtr late = AEValueExprBuilder(scope).Build(ParseItems(u"b").front());
            // By now the case "SUM(b) + a" has registered an aggregate in this scope, so going
            // back to GROUP BY comes too late. The expression was built before the switch, so only
            // AddGroupingExpr can be the source of the error.
            scope->SetCurrentClause(AE_QS_GROUP_BY);
            EXPECT_EQ("LogicError", CaptureFailure([&] { scope->AddGroupingExpr(late); }).m_keyOrText);
            // This local scope was never registered with m_registry, so its links to the proxy
            // columns have to be broken here by hand.
            scope->ReleaseLinks();
        }
    }
}
