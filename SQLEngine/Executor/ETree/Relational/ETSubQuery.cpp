/*
 * Passes moves and reads through to a subquery's operand tree while controlling when that tree is
 * opened. The node's own open state and the operand's are tracked apart, because a correlated
 * subquery can be open while its operand is still closed. Open must come first, then Reset or
 * Move, and reads need an operand that one of these has opened. The result of the last move
 * decides whether reads reach the operand or yield the supplied null row.
 */
#include "SQLEngine/Executor/ETree/Relational/ETSubQuery.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "SQLEngine/Executor/ETree/MemManager/MemScopeManager.h"
#include "SQLEngine/Executor/ETree/Relational/ETSelect.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    ETSubQuery::ETSubQuery(std::unique_ptr<ETRelationalExpr> in_operand, bool in_isCorrelated, bool in_supplyNullRow,
                           bool in_isSpecialKind, MemScopeManager* in_scopeManager) :
        ETUnaryRelationalExpr(std::move(in_operand)),
        m_isCorrelated(in_isCorrelated),
        m_supplyNullRow(in_supplyNullRow),
        m_isSpecialKind(in_isSpecialKind),
        m_scopeManager(in_scopeManager)
    {
        if (!m_operand)
        {
            SETHROW_INVALID_ARG();
        }
        KELVO_ASSERT_MSG(!m_operand->IsOpen(), "!m_operand->IsOpen()");
        // Only a correlated subquery uses the scope manager, so for the others it may be null.
        if (m_isCorrelated)
        {
            KELVO_ASSERT_MSG(nullptr != m_scopeManager, "m_scopeManager");
            m_operand->MarkAsNested();
        }
    }

    ETSubQuery::~ETSubQuery() = default;

    void ETSubQuery::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT_MSG(nullptr != in_visitor, "in_visitor");
        in_visitor->Visit(*this);
    }

    // Hands on only the cursor type; the rest of the context is left at its defaults. The flag is
    // set after the operand's Open returns, so a throw leaves it false.
    void ETSubQuery::OpenOperand()
    {
        Context context;
        context.m_cursorType = m_cursorType;
        m_operand->Open(context);
        m_operandIsOpen = true;
    }

    void ETSubQuery::Open(const Context& in_context)
    {
        KELVO_ASSERT_MSG(!m_isOpen, "!m_isOpen");
        KELVO_ASSERT_MSG(!m_operandIsOpen, "!m_operandIsOpen");
        m_cursorType = in_context.m_cursorType;
        m_lastMoveResult = false;
        if (m_isCorrelated)
        {
            // The scope is allocated before the operand can open, which for a correlated subquery
            // happens later, in Reset or DoMove.
            m_scopeManager->Allocate();
            // Rows its filters kept by key over the last run's enclosing rows may be gone.
            ForgetKeptKeysUnder(m_operand.get());
        }
        else
        {
            OpenOperand();
        }
        m_isOpen = true;
    }

    // Also valid when a correlated subquery was opened but never moved: the operand is then still
    // closed and only the flags are cleared.
    void ETSubQuery::Close()
    {
        KELVO_ASSERT_MSG(m_operandIsOpen == m_operand->IsOpen(), "m_operandIsOpen == m_operand->IsOpen()");
        if (m_operandIsOpen)
        {
            m_operand->Close();
        }
        m_operandIsOpen = false;
        m_isOpen = false;
    }

    void ETSubQuery::Reset()
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        // Until the next successful move there is no current row, so null-row reads apply again.
        m_lastMoveResult = false;
        if (!m_isCorrelated)
        {
            KELVO_ASSERT_MSG(m_operandIsOpen, "m_operandIsOpen");
            m_operand->Reset();
            return;
        }
        // The operand may not have been opened yet, as when Reset directly follows Open; then
        // there is nothing to close.
        if (m_operandIsOpen)
        {
            m_operand->Close();
            m_operandIsOpen = false;
        }
        OpenOperand();
    }

    bool ETSubQuery::DoMove(const ETMoveRequest& in_request)
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        // Reached by a correlated subquery moved without a Reset since Open. After a Reset the
        // operand is already open and is not opened twice.
        if (!m_operandIsOpen)
        {
            OpenOperand();
        }
        m_lastMoveResult = m_operand->Move(in_request);
        return m_lastMoveResult;
    }

    bool ETSubQuery::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        KELVO_ASSERT_MSG(m_operandIsOpen, "m_operandIsOpen");
        if (m_supplyNullRow && !m_lastMoveResult)
        {
            // The operand is not consulted for a null row, so the column range is checked here.
            if (in_column >= m_operand->GetColumnCount())
            {
                SETHROW_INVALID_ARG();
            }
            io_request.GetSqlData()->SetNull(true);
            return false;
        }
        return m_operand->RetrieveData(in_column, io_request);
    }

    bool ETSubQuery::MarkCell(std::uint16_t in_column)
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        KELVO_ASSERT_MSG(m_operandIsOpen, "m_operandIsOpen");
        // A supplied null row has no cell in the operand to mark.
        if (m_supplyNullRow && !m_lastMoveResult)
        {
            return false;
        }
        return m_operand->MarkCell(in_column);
    }
}
