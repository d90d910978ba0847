#pragma once

#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class PSParseNode;

    /// The values of a TOP or LIMIT clause: the rows to keep, the rows to skip first (LIMIT
    /// skip, count; empty otherwise) and whether the count is a percentage.
    struct AESelectLimitValues
    {
        AEValueExprPtr m_skip;
        AEValueExprPtr m_rowCount;
        bool m_isPercent = false;
    };

    /// Builds the values of a select-limit node in the scope, whose clause becomes AE_QS_NONE;
    /// a node of another kind is SEInvalidParseTreeException.
    AESelectLimitValues BuildSelectLimitValues(const PSParseNode& in_selLimitNode, const Support::SharedPtr<AEQueryScope>& in_scope);

    /// The first-rows sort of a sorted query: the limit's values over the relation, sorted by
    /// the keys the scope resolved (SEInvalidOperationException when it has none) and showing
    /// the scope's select-list columns only.
    AERelationalExprPtr BuildTopNSortNode(
        const PSParseNode& in_selLimitNode,
        AERelationalExprPtr in_relExpr,
        const Support::SharedPtr<AEQueryScope>& in_queryScope);
}
