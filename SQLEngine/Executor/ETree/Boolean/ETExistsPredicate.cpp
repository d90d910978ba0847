/*
 * Answers EXISTS by trying to move the subquery to a first row; no column is retrieved. The answer
 * is taken either once in Open or anew in each Evaluate, depending on m_answeredOnce.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETExistsPredicate.h"

#include "DSI/DSIDirection.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETExistsPredicate::ETExistsPredicate(std::unique_ptr<ETRelationalExpr> in_subquery, bool in_answeredOnce) :
        ETExistsPredicateBase(std::move(in_subquery)),
        m_answeredOnce(in_answeredOnce)
    {
    }

    void ETExistsPredicate::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    void ETExistsPredicate::Open()
    {
        ETRelationalExpr::Context context;
        context.m_cursorType = static_cast<std::int32_t>(DSI_FORWARD_ONLY);
        context.m_rowLimit = 1;
        context.m_hasRowLimit = true;
        m_operand->Open(context);
        if (m_answeredOnce)
        {
            // Open must come before Evaluate, which in this mode returns the stored answer without
            // touching the subquery.
            m_answer = m_operand->Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 1}) ? ET_TRUE : ET_FALSE;
        }
    }

    ETBoolean ETExistsPredicate::Evaluate()
    {
        if (m_answeredOnce)
        {
            return m_answer;
        }
        // The previous evaluation may have used up the single row, so the subquery is rewound
        // before it is asked again.
        m_operand->Reset();
        return m_operand->Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 1}) ? ET_TRUE : ET_FALSE;
    }
}
