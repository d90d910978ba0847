#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEBuilder/AEStatementBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/DSIExt/DSIExtTestSupport.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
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
}
