/*
 * Evaluates OR over two boolean operands in three-valued logic, asking the left operand first and
 * the right one only when the left is not TRUE.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETOr.h"

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETOr::ETOr(ETBooleanExprPtr in_left, ETBooleanExprPtr in_right) :
        ETBinaryBooleanExpr(std::move(in_left), std::move(in_right))
    {
    }

    void ETOr::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    ETBoolean ETOr::Evaluate()
    {
        const ETBoolean left = m_leftOperand->Evaluate();
        if (ET_TRUE == left)
        {
            return ET_TRUE;
        }
        const ETBoolean right = m_rightOperand->Evaluate();
        if (ET_FALSE == left)
        {
            return right;
        }
        // Left is UNKNOWN here, so only a TRUE right settles the answer: UNKNOWN OR FALSE stays
        // UNKNOWN.
        return (ET_TRUE == right) ? ET_TRUE : ET_UNKNOWN;
    }
}
