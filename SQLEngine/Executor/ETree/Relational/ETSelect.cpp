#include "SQLEngine/Executor/ETree/Relational/ETSelect.h"

#include "DSI/DSIDirection.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The step that continues a search past a rejected row: a positioning move would
        /// land on the same row again (first, last, absolute) or skip rows (relative).
        ETMoveRequest ContinuationOf(const ETMoveRequest& in_request)
        {
            switch (in_request.m_direction)
            {
                case DSI::DSI_DIR_FIRST:
                case DSI::DSI_DIR_ABSOLUTE:
                    return ETMoveRequest{DSI::DSI_DIR_NEXT, 1};
                case DSI::DSI_DIR_LAST:
                    return ETMoveRequest{DSI::DSI_DIR_PRIOR, 1};
                case DSI::DSI_DIR_RELATIVE:
                    return (in_request.m_offset < 0) ? ETMoveRequest{DSI::DSI_DIR_PRIOR, 1} : ETMoveRequest{DSI::DSI_DIR_NEXT, 1};
                default:
                    return in_request;
            }
        }
    }

    ETSelect::ETSelect(std::unique_ptr<ETRelationalExpr> in_operand, ETBooleanExprPtr in_condition,
                       const std::atomic<bool>* in_isCanceled) :
        ETUnaryRelationalExpr(std::move(in_operand)),
        m_condition(std::move(in_condition)),
        m_isCanceled(in_isCanceled)
    {
        if (!m_operand || !m_condition)
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETSelect::~ETSelect()
    {
        m_condition.reset();
        m_operand.reset();
    }

    void ETSelect::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    ETNode* ETSelect::GetChild(std::size_t in_index)
    {
        if (0 == in_index)
        {
            return m_operand.get();
        }
        if (1 == in_index)
        {
            return m_condition.get();
        }
        SETHROW_INVALID_ARG();
    }

    void ETSelect::Open(const Context& in_context)
    {
        m_condition->Open();
        try
        {
            Context operandContext;
            operandContext.m_cursorType = in_context.m_cursorType;
            m_operand->Open(operandContext);
        }
        catch (...)
        {
            m_condition->Close();
            KELVO_RETHROW();
        }
        m_rowsSinceCancelCheck = 0;
    }

    bool ETSelect::IsOpen() const
    {
        return m_operand->IsOpen() && m_condition->IsOpen();
    }

    void ETSelect::Close()
    {
        if (IsOpen())
        {
            m_operand->Close();
            m_condition->Close();
        }
    }

    void ETSelect::Reset()
    {
        m_operand->Reset();
        m_condition->Reset();
    }

    bool ETSelect::DoMove(const ETMoveRequest& in_moveRequest)
    {
        ETMoveRequest request = in_moveRequest;
        for (;;)
        {
            if ((nullptr != m_isCanceled) && (++m_rowsSinceCancelCheck >= CANCEL_CHECK_ROWS))
            {
                m_rowsSinceCancelCheck = 0;
                CheckAndThrowIfCanceled(*m_isCanceled);
            }
            if (!m_operand->Move(request))
            {
                return false;
            }
            if (ET_TRUE == m_condition->Evaluate())
            {
                return true;
            }
            request = ContinuationOf(request);
        }
    }
}
