/*
 * Supplies the NULL value and a wrapper that reads its operand once and serves later requests from
 * a copy. The copy counts as valid while m_isCached is set; opening, closing, resetting or
 * invalidating the wrapper clears the flag, so the next retrieval reads the operand again.
 */
#include "SQLEngine/Executor/ETree/Value/ETNull.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    void ETNull::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETNull::GetChild(std::size_t /*in_index*/)
    {
        SETHROW_INVALID_OPR("GetChild");
    }

    ETNode* ETDefault::GetChild(std::size_t /*in_index*/)
    {
        SETHROW_INVALID_OPR("GetChild");
    }

    bool ETNull::RetrieveData(ETDataRequest& io_request)
    {
        // Only the NULL flag is set; buffer and length stay as they were.
        io_request.GetSqlData()->SetNull(true);
        return false;
    }

    ETCachedValueExpr::ETCachedValueExpr(ETValueExprPtr in_operand) : m_operand(std::move(in_operand))
    {
        if (m_operand.IsNull())
        {
            SETHROW_INVALID_ARG();
        }
    }

    void ETCachedValueExpr::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETCachedValueExpr::GetChild(std::size_t in_index)
    {
        if (0 != in_index)
        {
            SETHROW_INVALID_ARG();
        }
        return m_operand.Get();
    }

    bool ETCachedValueExpr::RetrieveData(ETDataRequest& io_request)
    {
        Support::SqlTypeMetadata* type = io_request.GetSqlData()->GetMetadata();
        // Callers of one type share the copy (each comparison holds its own metadata object).
        const bool sameType = m_isCached && (m_cache.GetMetadata()->GetSqlType() == type->GetSqlType()) &&
                              (m_cache.GetMetadata()->IsUnsigned() == type->IsUnsigned());
        if (!sameType)
        {
            m_cache.SetMetadata(type, false);
            // The copy must hold the whole value, not this caller's piece, because later callers
            // may ask for other offsets.
            m_cache.SetOffset(0);
            m_cache.SetMaxSize(-1);
            // Clears a NULL left by the previous read before the operand fills the holder.
            m_cache.GetSqlData()->SetNull(false);
            m_operand->RetrieveData(m_cache);
            m_isCached = true;
        }
        const Support::SqlData* cached = m_cache.GetSqlData();
        // NULL, an empty value and any other alike.
        return SatisfyWith(io_request, *cached);
    }
}
