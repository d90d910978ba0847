#pragma once

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    class AERelationalExpr;

    /// Takes a filter out of the place where it stands: one operand of an AND, or the whole
    /// condition of a selection or a join. Every operation checks where the nodes stand
    /// before it takes anything, so a refusal leaves the tree as it was.
    class AENodeExtractor
    {
    public:
        /// Removes an AND of which one operand was already taken out: the remaining operand
        /// (the right one when in_keepRight) takes the AND's place under a selection, a join or
        /// another AND; the AND is deleted. Any other parent: SEInvalidOperationException
        /// ("ExtractAnd"), nothing changed.
        static void ExtractAnd(AEBinaryBooleanExpr* in_andNode, bool in_keepRight);

        /// The filter taken out of the AND it is an operand of, the AND replaced by the other
        /// operand. Under NOT or OR nothing is taken (null). Any other node:
        /// SEInvalidArgumentException.
        static AEBooleanExprPtr ExtractFilterFromBooleanExpr(AEBooleanExpr* in_nodeToExtractFrom, AEBooleanExpr* in_filterToExtract);

        /// The whole condition of a selection or join, replaced by an always-true condition
        /// marked as pushed down. Any other node: SEInvalidArgumentException.
        static AEBooleanExprPtr ExtractFilterFromRelationalExpr(AERelationalExpr* in_nodeToExtractFrom);
    };
}
