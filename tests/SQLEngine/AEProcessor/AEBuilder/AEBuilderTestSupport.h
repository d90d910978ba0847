#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "DSI/IColumn.h"

#include "SQLEngine/Parser/PSGrammarActions.h"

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
}
