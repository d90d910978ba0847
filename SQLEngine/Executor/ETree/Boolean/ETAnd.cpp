/*
 * Computes a three-valued AND over two owned operands, asking the right one for its value only
 * after the left came back TRUE or UNKNOWN.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETAnd.h"

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETAnd::ETAnd(ETBooleanExprPtr in_left, ETBooleanExprPtr in_right) :
        ETBinaryBooleanExpr(std::move(in_left), std::move(in_right))
    {
    }

    void ETAnd::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    ETBoolean ETAnd::Evaluate()
    {
        const ETBoolean left = m_leftOperand->Evaluate();
        if (ET_FALSE == left)
        {
            return ET_FALSE;
        }
        const ETBoolean right = m_rightOperand->Evaluate();
        if (ET_TRUE == left)
        {
            return right;
        }
        // Left is UNKNOWN here: a FALSE right still settles the result, while UNKNOWN with TRUE
        // stays UNKNOWN.
        return (ET_FALSE == right) ? ET_FALSE : ET_UNKNOWN;
    }
}
