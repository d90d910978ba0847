/*
 * Builds the NOT node around its operand and dispatches visitors to it; the negation itself is
 * inline in the class.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETNot.h"

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETNot::ETNot(ETBooleanExprPtr in_operand) : ETNotBase(std::move(in_operand))
    {
    }

    void ETNot::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }
}
