#pragma once

#include <cstdint>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    /// The operands of the chain of one connective (AE_NT_BX_AND or AE_NT_BX_OR) that starts at
    /// in_chain, left to right: the maximal subtrees below its nodes of that connective (the
    /// node itself when it is of another kind). Iterative: a chain as long as the parser
    /// allows costs no stack.
    std::vector<AEBooleanExpr*> AEGetChainOperands(AEBooleanExpr* in_chain, AENodeType in_connective);

    /// Walks a condition as a conjunction: the maximal subtrees below its tree of ANDs are
    /// the clauses, visited from left to right; the current clause can be cut out. The walker
    /// owns nothing; the condition is changed through its holder, which may end up empty. A
    /// walker stays valid while the condition changes only through it.
    class AECNFWalker
    {
    public:
        /// SEInvalidArgumentException for a null holder or an empty one.
        explicit AECNFWalker(AEBooleanExprPtr* io_condition);

        std::uint32_t GetClauseCount() const;

        bool HasMoreClauses() const
        {
            return nullptr != m_nextClause;
        }

        /// Makes the next clause current and returns it; SEInvalidOperationException
        /// ("GetNextClause") after the last one.
        AEBooleanExpr* GetNextClause();

        /// Cuts the current clause out (its sibling takes the place of their AND) and hands it
        /// over; SEInvalidOperationException ("RemoveCurClause") without a current clause.
        AEBooleanExprPtr RemoveCurClause();

        /// Deletes the whole condition; the holder becomes empty.
        void RemoveAllClauses();

        /// Starts again at the leftmost clause of the condition as it now is.
        void Reset();

    private:
        void PrepareNextClause();

        AEBooleanExprPtr* m_condition;
        AEBooleanExpr* m_curClause = nullptr;
        AEBooleanExpr* m_nextClause = nullptr;
    };
}
