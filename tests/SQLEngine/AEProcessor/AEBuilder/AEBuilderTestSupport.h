#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/IColumn.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEQuantifiedComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParser.h"
#include "SQLEngine/Parser/PSRootParseNode.h"

namespace KelvoTest
{
    /// The largest count for which in_accepts holds, found by halving between 1 (which must
    /// hold) and twice the parser's nesting limit (which must not): the longest chain of a
    /// form the parser takes.
    inline std::uint32_t LongestAccepted(const std::function<bool(std::uint32_t)>& in_accepts)
    {
        std::uint32_t accepted = 1;
        std::uint32_t refused = 2 * Kelvo::SQLEngine::PS_MAX_PARSE_TREE_DEPTH;
        if (in_accepts(refused))
        {
            return refused;
        }
        while (accepted + 1 < refused)
        {
            const std::uint32_t middle = (accepted + refused) / 2;
            (in_accepts(middle) ? accepted : refused) = middle;
        }
        return accepted;
    }

    /// Parses the text with the real parser and builds its statement on the engine, keeping
    /// it; the parse tree is gone before the statement is looked at, as after a prepare.
    inline Failure BuildStatement(TestSqlEngine& in_engine, const char16_t* in_text, std::unique_ptr<Kelvo::SQLEngine::AEStatement>& out_statement)
    {
        using namespace Kelvo::SQLEngine;
        std::unique_ptr<PSRootParseNode> tree =
            PSParser::Parse(in_engine.GetStatement()->GetParentConnection(), Kelvo::Support::kelvo_wstring(in_text), false);
        EXPECT_TRUE(tree && tree->GetRootNode()) << Kelvo::Support::kelvo_wstring(in_text).GetAsUTF8();
        if (!tree || (nullptr == tree->GetRootNode()))
        {
            return Failure{};
        }
        const Failure failure = CaptureFailure([&] { out_statement = AEStatementBuilder(&in_engine).Build(tree->GetRootNode()); });
        tree.reset();
        return failure;
    }

    // Compact texts of built trees for tables of cases.

    inline const char* OperatorName(Kelvo::SQLEngine::SEComparisonType in_type)
    {
        static const char* const names[] = {"EQ", "NE", "GT", "GE", "LT", "LE"};
        return names[in_type];
    }

    /// A value as the shapes show it: a column by its name, a literal by its text, a
    /// parameter as ?, a proxy column of an aggregation as #.
    inline std::string DescribeValue(const Kelvo::SQLEngine::AENode* in_node)
    {
        using namespace Kelvo::SQLEngine;
        switch (in_node->GetNodeType())
        {
            case AE_NT_VX_COLUMN:
                return static_cast<const AEValueExpr*>(in_node)->GetName().GetAsUTF8();
            case AE_NT_VX_LITERAL:
                return static_cast<const AELiteral*>(in_node)->GetLiteralValue().GetAsUTF8();
            case AE_NT_VX_PARAMETER:
                return "?";
            case AE_NT_VX_PROXY_COLUMN:
                return "#";
            default:
                return in_node->GetLogString().GetAsUTF8();
        }
    }

    inline std::string DescribeList(const Kelvo::SQLEngine::AENode* in_list)
    {
        std::string text;
        for (std::uint32_t i = 0; i < in_list->GetChildCount(); ++i)
        {
            text += (0 == i ? "" : ",") + DescribeValue(in_list->GetChild(i));
        }
        return text;
    }

    /// A condition as a compact text: AND(..), OR(..), NOT(..), the comparison operators
    /// over left;right rows, IN(row;values or SUBQUERY), LIKE(match;pattern[;escape]),
    /// ISNULL(row), EXISTS, ALL_op(row) and ANY_op(row).
    inline std::string DescribeCondition(const Kelvo::SQLEngine::AENode* in_node)
    {
        using namespace Kelvo::SQLEngine;
        switch (in_node->GetNodeType())
        {
            case AE_NT_BX_AND:
                return "AND(" + DescribeCondition(in_node->GetChild(0)) + "," + DescribeCondition(in_node->GetChild(1)) + ")";
            case AE_NT_BX_OR:
                return "OR(" + DescribeCondition(in_node->GetChild(0)) + "," + DescribeCondition(in_node->GetChild(1)) + ")";
            case AE_NT_BX_NOT:
                return "NOT(" + DescribeCondition(in_node->GetChild(0)) + ")";
            case AE_NT_BX_COMPARISON:
                return std::string(OperatorName(static_cast<const AEComparison*>(in_node)->GetComparisonType())) + "(" +
                       DescribeList(in_node->GetChild(0)) + ";" + DescribeList(in_node->GetChild(1)) + ")";
            case AE_NT_BX_IN:
            {
                const Kelvo::SQLEngine::AENode* right = in_node->GetChild(1);
                return "IN(" + DescribeList(in_node->GetChild(0)) + ";" +
                       ((AE_NT_VALUELIST == right->GetNodeType()) ? DescribeList(right) : std::string("SUBQUERY")) + ")";
            }
            case AE_NT_BX_LIKE:
            {
                std::string text = "LIKE(" + DescribeValue(in_node->GetChild(0)) + ";" + DescribeValue(in_node->GetChild(1));
                if (3 == in_node->GetChildCount())
                {
                    text += ";" + DescribeValue(in_node->GetChild(2));
                }
                return text + ")";
            }
            case AE_NT_BX_NULL:
                return "ISNULL(" + DescribeList(in_node->GetChild(0)) + ")";
            case AE_NT_BX_EXISTS:
                return "EXISTS";
            case AE_NT_BX_QUANTIFIED_COMPARISON:
            {
                const auto* quantified = static_cast<const AEQuantifiedComparison*>(in_node);
                return std::string((SE_CQ_ALL == quantified->GetQuantifier()) ? "ALL_" : "ANY_") +
                       OperatorName(quantified->GetComparisonType()) + "(" + DescribeList(in_node->GetChild(0)) + ")";
            }
            default:
                return in_node->GetLogString().GetAsUTF8();
        }
    }

    /// The first selection down the left operands from the top of a query.
    inline const Kelvo::SQLEngine::AENode* FindSelect(const Kelvo::SQLEngine::AENode* in_top)
    {
        using namespace Kelvo::SQLEngine;
        for (const Kelvo::SQLEngine::AENode* node = in_top; (nullptr != node) && (0 < node->GetChildCount()); node = node->GetChild(0))
        {
            if (AE_NT_RX_SELECT == node->GetNodeType())
            {
                return node;
            }
        }
        return nullptr;
    }

    /// The parse tree of the longest text of the form the parser accepts (see LongestAccepted),
    /// with the number of terms it has; the form is given by the text of a number of terms.
    inline std::unique_ptr<Kelvo::SQLEngine::PSRootParseNode> ParseLongest(
        TestSqlEngine& in_engine,
        const std::function<std::u16string(std::uint32_t)>& in_text,
        std::uint32_t& out_terms)
    {
        using namespace Kelvo::SQLEngine;
        const auto parse = [&](std::uint32_t in_terms) {
            std::unique_ptr<PSRootParseNode> tree;
            try
            {
                tree = PSParser::Parse(
                    in_engine.GetStatement()->GetParentConnection(), Kelvo::Support::kelvo_wstring(in_text(in_terms).c_str()), false);
            }
            catch (...)
            {
                tree.reset();
            }
            return tree;
        };
        out_terms = LongestAccepted([&](std::uint32_t in_terms) { return nullptr != parse(in_terms); });
        return parse(out_terms);
    }

    /// The terms joined by the separator, in_count times.
    inline std::u16string RepeatTerm(const std::u16string& in_term, const std::u16string& in_separator, std::uint32_t in_count)
    {
        std::u16string text = in_term;
        for (std::uint32_t i = 1; i < in_count; ++i)
        {
            text += in_separator + in_term;
        }
        return text;
    }

    /// The parse tree of the text on the engine's connection.
    inline std::unique_ptr<Kelvo::SQLEngine::PSRootParseNode> ParseText(TestSqlEngine& in_engine, const char16_t* in_text)
    {
        std::unique_ptr<Kelvo::SQLEngine::PSRootParseNode> tree = Kelvo::SQLEngine::PSParser::Parse(
            in_engine.GetStatement()->GetParentConnection(), Kelvo::Support::kelvo_wstring(in_text), false);
        EXPECT_TRUE(tree && tree->GetRootNode()) << Kelvo::Support::kelvo_wstring(in_text).GetAsUTF8();
        return tree;
    }

    /// The names of a relation's result columns, in order.
    inline std::vector<std::string> ColumnNames(const Kelvo::SQLEngine::AERelationalExpr& in_relation)
    {
        std::vector<std::string> names;
        for (std::uint16_t i = 0; i < in_relation.GetColumnCount(); ++i)
        {
            names.push_back(in_relation.GetColumn(i)->GetName().GetAsUTF8());
        }
        return names;
    }

    /// The first non-terminal node of the kind at or below the node, depth first; null when
    /// there is none.
    inline Kelvo::SQLEngine::PSParseNode* FindNode(Kelvo::SQLEngine::PSParseNode* in_node, std::int32_t in_kind)
    {
        if ((nullptr == in_node) || (Kelvo::SQLEngine::PS_DT_PARENT != in_node->GetDataType()))
        {
            return nullptr;
        }
        if (in_kind == in_node->GetNonTerminalType())
        {
            return in_node;
        }
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            if (Kelvo::SQLEngine::PSParseNode* found = FindNode(in_node->GetChild(i), in_kind))
            {
                return found;
            }
        }
        return nullptr;
    }
}
