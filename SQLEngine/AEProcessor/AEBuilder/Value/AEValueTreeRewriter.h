#pragma once

#include <functional>

#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    /// What a rewrite makes of one node of a value tree.
    enum class AERewriteAction
    {
        /// The node stays as it is; its operands are not looked at.
        KEEP,
        /// The node gives way to the replacement the decision set.
        REPLACE,
        /// The operands are rewritten first and the node rebuilt around them.
        DESCEND
    };

    /// Decides for one node; sets out_replacement exactly when it answers REPLACE.
    using AERewriteDecision = std::function<AERewriteAction(AEValueExpr& in_node, AEValueExprPtr& out_replacement)>;

    /// NonGroupingColInSelList naming the column (its qualified name) or the value (its log
    /// string) that has no single value per group.
    [[noreturn]] void ThrowNonGroupingCol(const Support::kelvo_wstring& in_text);

    /// Whether a node kind can be rebuilt around rewritten operands: signs, arithmetic and
    /// renames.
    bool IsRebuildableValueKind(AENodeType in_type);

    /// Rewrites a value tree: each node reached is handed to the decision top-down, operands
    /// left to right; a node the decision descends into is rebuilt once its operands are
    /// rewritten (itself when none changed). Only rebuildable kinds may be descended into
    /// (SEInvalidOperationException otherwise). The walk keeps its own stack, so the deepest
    /// expression the parser accepts is rewritten on a small thread stack.
    AEValueExprPtr RewriteValueTree(const AEValueExprPtr& in_root, const AERewriteDecision& in_decide);
}
