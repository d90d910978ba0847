/*
 * Binds a query's operator tree to the memory manager it runs with. The constructor takes
 * ownership of both and refuses a missing one, so the accessors can assert the tree rather than
 * handle its absence. Visitors reach the query itself through AcceptVisitor and walk down through
 * GetChild.
 */
#include "SQLEngine/Executor/ETree/Statement/ETQuery.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETQuery::ETQuery(std::unique_ptr<ETRelationalExpr> in_relationalExpr, std::unique_ptr<ETMemoryManager> in_memManager) :
        m_relationalExpr(std::move(in_relationalExpr)),
        m_memManager(std::move(in_memManager))
    {
        // The members are tested because the parameters are already moved from and null here.
        if (!m_relationalExpr || !m_memManager)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETQuery::~ETQuery()
    {
        // Explicit resets keep this order even if the member declarations are rearranged.
        m_memManager.reset();
        m_relationalExpr.reset();
    }

    void ETQuery::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETQuery::GetChild(std::size_t in_index)
    {
        KELVO_ASSERT_MSG(m_relationalExpr, "!m_relationalExpr.IsNull()");
        if (0 != in_index)
        {
            SETHROW_INVALID_ARG();
        }
        return m_relationalExpr.get();
    }

    ETRelationalExpr* ETQuery::GetRelationalExpr() const
    {
        KELVO_ASSERT_MSG(m_relationalExpr, "!m_relationalExpr.IsNull()");
        return m_relationalExpr.get();
    }
}
