/*
 * Sets up the common base of aggregates that are evaluated as value expressions, tying the fetch
 * request to the argument's type, and passes visitors on.
 */
#include "SQLEngine/Executor/ETree/Aggregate/ETDistinctAggregateFn.h"

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"

namespace Kelvo::SQLEngine
{
    ETAggregateFn::ETAggregateFn(
        ETValueExprPtr in_operand,
        Support::SqlTypeMetadata* in_metadata,
        std::int32_t in_functionId,
        std::int32_t in_setQuantifier) :
        ETUnaryExprT(std::move(in_operand)),
        m_metadata(in_metadata),
        m_functionId(in_functionId),
        m_setQuantifier(in_setQuantifier)
    {
        KELVO_ASSERT(m_metadata);
        m_request.SetMetadata(m_metadata, true);
        // No size limit, since Update stores each operand value from a single fetch.
        m_request.SetMaxSize(-1);
    }

    void ETAggregateFn::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        in_visitor->Visit(*this);
    }
}
