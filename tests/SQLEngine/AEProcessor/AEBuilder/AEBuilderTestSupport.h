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
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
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
