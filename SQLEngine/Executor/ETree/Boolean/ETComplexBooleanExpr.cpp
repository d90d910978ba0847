/*
 * Runs the parts shared by predicates that compare one value with the rows of a subquery: it opens
 * and closes both operands, fetches each side into its own request and steps through the rows. A
 * derived Evaluate fetches the value, rewinds the subquery itself, then alternates MoveSubquery
 * and FetchSubqueryValue before it asks the functor, which reads both requests.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETComplexBooleanExpr.h"

#include "DSI/DSIDirection.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    ETComplexBooleanExpr::ETComplexBooleanExpr(
        Support::SqlTypeMetadata* in_metadata,
        ETValueExprPtr in_value,
        std::unique_ptr<ETRelationalExpr> in_subquery,
        std::unique_ptr<IETComparisonFunctor> in_functor,
        const std::atomic<bool>* in_cancelFlag) :
        ETComplexBooleanExprBase(std::move(in_value), std::move(in_subquery)),
        m_leftRequest(in_metadata, true),
        m_rightRequest(in_metadata, true),
        m_functor(std::move(in_functor)),
        m_cancelFlag(in_cancelFlag)
    {
        m_leftRequest.SetMaxSize(-1);
        m_rightRequest.SetMaxSize(-1);
        if (m_functor)
        {
            // The functor is given the addresses of the two member requests, so refilling them is
            // all a new comparison needs; its Evaluate takes no arguments.
            m_functor->SetInputs(&m_leftRequest, &m_rightRequest);
        }
    }

    ETComplexBooleanExpr::~ETComplexBooleanExpr() = default;

    void ETComplexBooleanExpr::Open()
    {
        m_leftOperand->Open();
        try
        {
            ETRelationalExpr::Context context;
            context.m_cursorType = static_cast<std::int32_t>(DSI_FORWARD_ONLY);
            m_rightOperand->Open(context);
        }
        catch (...)
        {
            m_leftOperand->Close();
            KELVO_RETHROW();
        }
    }

    void ETComplexBooleanExpr::Close()
    {
        if (IsOpen())
        {
            ETComplexBooleanExprBase::Close();
        }
    }

    void ETComplexBooleanExpr::ResetOperandRequests()
    {
        ClearRequestValue(m_leftRequest);
        ClearRequestValue(m_rightRequest);
    }

    bool ETComplexBooleanExpr::FetchValue()
    {
        ClearRequestValue(m_leftRequest);
        m_leftOperand->RetrieveData(m_leftRequest);
        return m_leftRequest.GetSqlData()->IsNull();
    }

    bool ETComplexBooleanExpr::MoveSubquery()
    {
        // The count runs on across evaluations, so many short scans are polled too. With 10 rows
        // and no early match a scan makes 11 moves; 93 scans make 1023, and the first move of the
        // 94th looks at the flag. Without a flag the count stands still.
        if ((nullptr != m_cancelFlag) && (CANCEL_CHECK_INTERVAL <= ++m_rowsSinceCheck))
        {
            m_rowsSinceCheck = 0;
            CheckAndThrowIfCanceled(*m_cancelFlag);
        }
        return m_rightOperand->Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0});
    }

    bool ETComplexBooleanExpr::FetchSubqueryValue()
    {
        ClearRequestValue(m_rightRequest);
        m_rightOperand->RetrieveData(0, m_rightRequest);
        return m_rightRequest.GetSqlData()->IsNull();
    }
}
