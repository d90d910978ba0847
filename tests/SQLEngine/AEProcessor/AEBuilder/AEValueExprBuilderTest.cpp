#include <sql.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENegate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Failure;

    class ValueExprBuilderTest : public KelvoTest::AERelationalFixture
    {
    protected:
        ValueExprBuilderTest() : m_scope(new AEQueryScope(Engine()))
        {
            m_table = Table({{u"a", SQL_INTEGER}, {u"b", SQL_INTEGER}}, u"t");
            m_table->SetCorrelationName(kelvo_wstring(u"t"));
            m_scope->AddTable(m_table.get());
            m_scope->SetCurrentClause(AE_QS_SELECT_LIST);
        }

        /// Parses "SELECT <items>" with the real parser; the value nodes stay in m_tree.
        std::vector<PSParseNode*> ParseItems(const char16_t* in_items)
        {
            kelvo_wstring text(u"SELECT ");
            text += kelvo_wstring(in_items);
            m_tree = PSParser::Parse(Engine().GetStatement()->GetParentConnection(), text, false);
            std::vector<PSParseNode*> items;
            PSParseNode* select = m_tree->GetRootNode();
            EXPECT_EQ(PS_NT_SELECT_STATEMENT, select->GetNonTerminalType());
            PSParseNode* list = select->GetChild(2);
            for (std::uint32_t i = 0; i < list->GetChildCount(); ++i)
            {
                items.push_back(list->GetChild(i)->GetChild(0));
            }
            return items;
        }

        AEValueExprPtr BuildOne(const char16_t* in_item)
        {
            return AEValueExprBuilder(m_scope).Build(ParseItems(in_item).front());
        }

        SharedPtr<AEQueryScope> m_scope;
        std::unique_ptr<AETable> m_table;
        std::unique_ptr<PSRootParseNode> m_tree;
    };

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
            {u"9223372036854775807", AE_NT_VX_LITERAL, u"9223372036854775807", SQL_BIGINT, true},
            {u"-128", AE_NT_VX_LITERAL, u"-128", SQL_SMALLINT, false},
            {u"-129", AE_NT_VX_LITERAL, u"-129", SQL_INTEGER, false},
            {u"-32768", AE_NT_VX_LITERAL, u"-32768", SQL_INTEGER, false},
            // The parser drops a plus sign before a number.
            {u"+7", AE_NT_VX_LITERAL, u"7", SQL_SMALLINT, true},
            {u"+(7)", AE_NT_VX_LITERAL, u"7", SQL_SMALLINT, true},
            // Past the least BIGINT the sign stays a negation of the literal.
            {u"-9223372036854775809", AE_NT_VX_NEGATE, u"9223372036854775809", SQL_DECIMAL, false},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(kelvo_wstring(c.m_text).GetAsUTF8());
            AEValueExprPtr built;
            const Failure failure = CaptureFailure([&] { built = BuildOne(c.m_text); });
            ASSERT_FALSE(failure.m_thrown) << failure.m_keyOrText;
            ASSERT_EQ(c.m_nodeType, built->GetNodeType());
            AEValueExpr* literalExpr = built.Get();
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

    TEST_F(ValueExprBuilderTest, OtherLiteralsAndNull)
    {
        EXPECT_EQ(AE_NT_VX_NULL, BuildOne(u"NULL")->GetNodeType());
        const AEValueExprPtr text = BuildOne(u"'abc'");
        ASSERT_EQ(AE_NT_VX_LITERAL, text->GetNodeType());
        EXPECT_EQ(kelvo_wstring(u"abc"), text->GetAsLiteral()->GetLiteralValue());
        // A decimal keeps its sign as a negation.
        EXPECT_EQ(AE_NT_VX_NEGATE, BuildOne(u"-1.5")->GetNodeType());
    }

    TEST_F(ValueExprBuilderTest, ParametersRegisterByTheirNumber)
    {
        const std::vector<PSParseNode*> items = ParseItems(u"?, a, ?, ?");
        std::vector<std::uint16_t> built;
        for (PSParseNode* item : items)
        {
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
        std::sort(registered.begin(), registered.end());
        EXPECT_EQ((std::vector<std::uint16_t>{1, 2, 3}), registered);
    }

    TEST_F(ValueExprBuilderTest, ColumnReferencesResolveInTheScope)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_error;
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
            EXPECT_EQ(m_table.get(), built->GetAsColumn()->GetNamedRelationalExpr());
            EXPECT_EQ(c.m_column, built->GetAsColumn()->GetColumnNum());
        }
    }

    TEST_F(ValueExprBuilderTest, FormsOfLaterBuildersAreInvalidOperations)
    {
        for (const char16_t* text : {u"a + 1", u"ABS(a)", u"CASE WHEN a = 1 THEN 1 END", u"COUNT(*)"})
        {
            SCOPED_TRACE(kelvo_wstring(text).GetAsUTF8());
            EXPECT_EQ("InvalidOperation", CaptureFailure([&] { BuildOne(text); }).m_keyOrText);
        }
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEValueExprBuilder(m_scope).Build(nullptr); }).m_keyOrText);
    }

    TEST_F(ValueExprBuilderTest, MalformedValueTreesAreInvalidParseTrees)
    {
        PSLiteralParseNode one(kelvo_wstring(u"1"), PS_LITERAL_USINT);
        PSLiteralParseNode two(kelvo_wstring(u"2"), PS_LITERAL_USINT);
        PSNullParseNode absent;
        PSNonTerminalParseNode twoOperands(PS_NT_UNARY_MINUS_SIGN);
        twoOperands.AddChild(&one);
        twoOperands.AddChild(&two);
        PSNonTerminalParseNode noOperand(PS_NT_UNARY_MINUS_SIGN);
        PSNonTerminalParseNode absentOperand(PS_NT_UNARY_PLUS_SIGN);
        absentOperand.AddChild(&absent);
        PSNonTerminalParseNode shortReference(PS_NT_COLUMN_REFERENCE);
        shortReference.AddChild(&one);
        for (PSParseNode* node : std::initializer_list<PSParseNode*>{&twoOperands, &noOperand, &absentOperand, &shortReference, &absent})
        {
            EXPECT_EQ("InvalidParseTree", CaptureFailure([&] { AEValueExprBuilder(m_scope).Build(node); }).m_keyOrText);
        }
    }
}
