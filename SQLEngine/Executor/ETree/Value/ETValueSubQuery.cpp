#include "SQLEngine/Executor/ETree/Value/ETValueSubQuery.h"

#include "DSI/DSIDirection.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/MemManager/MemScopeManager.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    ETValueSubQuery::ETValueSubQuery(std::unique_ptr<ETRelationalExpr> in_operand, Support::SqlTypeMetadata* in_metadata,
                                     bool in_isCorrelated, MemScopeManager* in_scopeManager) :
        m_operand(std::move(in_operand)),
        m_isCorrelated(in_isCorrelated),
        m_scopeManager(in_scopeManager)
    {
        if (!m_operand || (nullptr == in_metadata))
        {
            SETHROW_INVALID_ARG();
        }
        m_result.SetMetadata(in_metadata, true);
        m_result.SetMaxSize(-1);
        if (m_isCorrelated)
        {
            KELVO_ASSERT_MSG(nullptr != m_scopeManager, "m_scopeManager");
            m_operand->MarkAsNested();
        }
    }

    ETValueSubQuery::~ETValueSubQuery() = default;

    void ETValueSubQuery::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETValueSubQuery::GetChild(std::size_t in_index)
    {
        if (0 != in_index)
        {
            SETHROW_INVALID_ARG();
        }
        return m_operand.get();
    }

    void ETValueSubQuery::Fetch()
    {
        ETRelationalExpr::Context context;
        context.m_rowLimit = 2; // enough to see a second row
        context.m_hasRowLimit = true;
        m_operand->Open(context);
        const ETRelationalExpr::Closer closer(*m_operand);
        const ETMoveRequest next{DSI::DSI_DIR_NEXT, 0};
        if (!m_operand->Move(next))
        {
            m_result.GetSqlData()->SetNull(true);
            return;
        }
        m_result.GetSqlData()->SetNull(false);
        m_result.SetOffset(0);
        m_result.SetMaxSize(-1);
        const bool more = m_operand->RetrieveData(0, m_result);
        KELVO_ASSERT_MSG(!more, "!m_operand->RetrieveData(0, m_result)");
        if (m_operand->Move(next))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_VALUE_SUBQUERY));
        }
    }

    void ETValueSubQuery::Open()
    {
        KELVO_ASSERT_MSG(!m_isOpen, "!m_isOpen");
        m_hasValue = false;
        if (m_isCorrelated)
        {
            m_scopeManager->Allocate();
        }
        else
        {
            Fetch();
        }
        m_isOpen = true;
    }

    void ETValueSubQuery::Reset()
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        m_hasValue = false;
    }

    bool ETValueSubQuery::RetrieveData(ETDataRequest& io_request)
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        if (m_isCorrelated && (!m_hasValue || (0 == io_request.GetOffset())))
        {
            // A new outer row asks from the start; later pieces come from this run's value.
            m_hasValue = false;
            Fetch();
            m_hasValue = true;
        }
        const Support::SqlData* value = m_result.GetSqlData();
        // NULL, an empty value and any other alike.
        return SatisfyWith(io_request, *value);
    }
}
