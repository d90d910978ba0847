/*
 * Takes ownership of the operand, refuses a null one at construction, and exposes it as the single
 * child of the tree node.
 */
#include "SQLEngine/Executor/ETree/Relational/ETUnaryRelationalExpr.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"

namespace Kelvo::SQLEngine
{
    ETUnaryRelationalExpr::ETUnaryRelationalExpr(std::unique_ptr<ETRelationalExpr> in_operand) : m_operand(std::move(in_operand))
    {
        // The member is tested, since the move has left the parameter empty.
        if (!m_operand)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETUnaryRelationalExpr::~ETUnaryRelationalExpr() = default;

    ETNode* ETUnaryRelationalExpr::GetChild(std::size_t in_index)
    {
        if (0 != in_index)
        {
            SETHROW_INVALID_ARG();
        }
        return m_operand.get();
    }
}
