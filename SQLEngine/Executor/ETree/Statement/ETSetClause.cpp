/*
 * Lets visitors tell a single SET assignment from the whole SET list, and gives indexed access to
 * the list's clauses.
 */
#include "SQLEngine/Executor/ETree/Statement/ETSetClause.h"

#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    // The base takes over the value and serves it as m_operand; only the target column is kept
    // here.
    ETSetClause::ETSetClause(std::uint16_t in_column, ETValueExprPtr in_value) :
        ETUnaryExprT(std::move(in_value)),
        m_column(in_column)
    {
    }

    void ETSetClause::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    void ETSetClauseList::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETSetClause* ETSetClauseList::GetClause(std::size_t in_index) const
    {
        // The pointer returned is borrowed; the list's node keeps its hold on the clause.
        KELVO_ASSERT_MSG(in_index < m_nodes.size(), "in_index < m_nodes.size()");
        return m_nodes[in_index].Get();
    }
}
