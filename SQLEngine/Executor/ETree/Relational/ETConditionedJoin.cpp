/*
 * Joins two relations row by row as a state machine, while a join algorithm supplies the rows and
 * decides which side is the master. DoMove loads a pair of join units, walks the master rows,
 * scans the slave rows for each and stops at pairs that meet the condition or at outer rows
 * without a partner. The state it stops in is shared with RetrieveData, which derives from it
 * which columns are NULL. Open must come first, and Reset starts again with loading units.
 */
#include "SQLEngine/Executor/ETree/Relational/ETConditionedJoin.h"

#include "DSI/DSIDirection.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Executor/ETree/ETNodeVisitor.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    // The condition may be null, in which case each scanned pair joins. The algorithm and the
    // cancel flag are required; the flag is not owned and must outlive the join.
    ETConditionedJoin::ETConditionedJoin(ETBooleanExprPtr in_condition, ETRelationalExprPtr in_left,
                                         ETRelationalExprPtr in_right, std::unique_ptr<IJoinAlgorithm> in_algorithm,
                                         const std::atomic<bool>* in_isCanceled) :
        ETJoin(std::move(in_left), std::move(in_right)),
        m_joinCondition(std::move(in_condition)),
        m_joinAlgorithm(std::move(in_algorithm)),
        m_isCanceled(in_isCanceled)
    {
        if (!m_joinAlgorithm || (nullptr == m_isCanceled))
        {
            SETHROW_INVALID_ARG();
        }
    }

    ETConditionedJoin::~ETConditionedJoin() = default;

    // The condition is opened by Open, so it has to be set before that; one set later would be
    // evaluated without having been opened.
    void ETConditionedJoin::SetJoinCondition(ETBooleanExprPtr in_condition)
    {
        m_joinCondition = std::move(in_condition);
    }

    void ETConditionedJoin::AcceptVisitor(ETNodeVisitor* in_visitor)
    {
        KELVO_ASSERT(in_visitor);
        in_visitor->Visit(*this);
    }

    ETNode* ETConditionedJoin::GetChild(std::size_t in_index)
    {
        if ((2 == in_index) && m_joinCondition)
        {
            return m_joinCondition.get();
        }
        return ETJoin::GetChild(in_index);
    }

    void ETConditionedJoin::Open(const Context& in_context)
    {
        KELVO_ASSERT_MSG(!m_isOpen, "!m_isOpen");
        if (static_cast<std::int32_t>(DSI_FORWARD_ONLY) != in_context.m_cursorType)
        {
            SETHROW_INVALID_ARG();
        }
        m_joinAlgorithm->Open(in_context.m_cursorType);
        try
        {
            if (m_joinCondition)
            {
                m_joinCondition->Open();
            }
        }
        catch (...)
        {
            // m_isOpen is still false here, so a later Close would return at once and leave the
            // algorithm open.
            m_joinAlgorithm->Close();
            KELVO_RETHROW();
        }
        m_state = LOAD_UNITS;
        m_leftUnit = nullptr;
        m_rightUnit = nullptr;
        m_isOpen = true;
    }

    void ETConditionedJoin::Close()
    {
        if (!m_isOpen)
        {
            return;
        }
        m_leftUnit = nullptr;
        m_rightUnit = nullptr;
        m_joinAlgorithm->Close();
        if (m_joinCondition)
        {
            m_joinCondition->Close();
        }
        m_isOpen = false;
    }

    void ETConditionedJoin::Reset()
    {
        KELVO_ASSERT_MSG(m_isOpen, "m_isOpen");
        m_joinAlgorithm->Reset();
        if (m_joinCondition)
        {
            m_joinCondition->Reset();
        }
        m_state = LOAD_UNITS;
        m_leftUnit = nullptr;
        m_rightUnit = nullptr;
    }

    // Bookmarks are not supported, in keeping with Open, which accepts forward-only cursors alone.
    const void* ETConditionedJoin::GetBookmark()
    {
        SETHROW_INVALID_OPR("GetBookmark");
    }

    bool ETConditionedJoin::GotoBookmark(const void* /*in_bookmark*/)
    {
        SETHROW_INVALID_OPR("GotoBookmark");
    }

    void ETConditionedJoin::SetMemManagerAgent(MemManagerAgent* in_agent)
    {
        m_joinAlgorithm->SetMemoryAgent(in_agent);
    }

    std::uint64_t ETConditionedJoin::AssignMemory(std::uint64_t in_amount)
    {
        return m_joinAlgorithm->Assign(in_amount);
    }

    std::uint64_t ETConditionedJoin::GetMemRequirement()
    {
        return m_joinAlgorithm->GetMemoryRequest();
    }

    // Needs both units loaded, which holds in the states that call it. Returning to LOAD_UNITS
    // makes the DoMove loop fetch the next pair.
    void ETConditionedJoin::ReleaseUnits()
    {
        m_leftUnit->Release();
        m_rightUnit->Release();
        m_leftUnit = nullptr;
        m_rightUnit = nullptr;
        m_state = LOAD_UNITS;
    }

    // Loops until a row is ready or the units run out, and keeps its place in m_state between
    // calls. A master row matching two slave rows yields two calls that return in SCAN_SLAVE; the
    // third finds the scan finished and goes on to the next master row.
    bool ETConditionedJoin::DoMove(const ETMoveRequest& in_request)
    {
        if (DSI::DSI_DIR_NEXT != in_request.m_direction)
        {
            SETHROW_INVALID_ARG();
        }
        for (;;)
        {
            switch (m_state)
            {
                case LOAD_UNITS:
                {
                    // Cancellation is tested once for each pair of units, not for each row.
                    CheckAndThrowIfCanceled(*m_isCanceled);
                    JoinUnitPair pair(nullptr, nullptr);
                    if (!m_joinAlgorithm->LoadNextJoinUnit(pair))
                    {
                        return false;
                    }
                    m_leftUnit = pair.first;
                    m_rightUnit = pair.second;
                    m_state = NEXT_MASTER_ROW;
                    break;
                }
                case NEXT_MASTER_ROW:
                case UNMATCHED_MASTER_ROW:
                {
                    // The move result and IsOuterRow together choose the path: a row that is outer
                    // is returned unmatched, a row that is not starts a slave scan, no row but
                    // outer leads to the unmatched slave rows, and neither means the pair is
                    // finished.
                    const bool moved = m_joinAlgorithm->MoveToNextMasterRow();
                    NotifyCacheInvalidationListeners();
                    const bool outer = m_joinAlgorithm->IsOuterRow();
                    if (moved && outer)
                    {
                        m_state = UNMATCHED_MASTER_ROW;
                        return true;
                    }
                    if (moved)
                    {
                        m_state = SCAN_SLAVE;
                        m_joinAlgorithm->StartSlaveScan();
                    }
                    else if (outer)
                    {
                        m_state = UNMATCHED_SLAVE_ROWS;
                    }
                    else
                    {
                        ReleaseUnits();
                    }
                    break;
                }
                case SCAN_SLAVE:
                {
                    if (!m_joinAlgorithm->MoveToNextSlaveRow())
                    {
                        m_state = NEXT_MASTER_ROW;
                        break;
                    }
                    // Has to precede the evaluation, so that values cached for the previous slave
                    // row are not used for this one.
                    NotifyCacheInvalidationListeners();
                    if (!m_joinCondition || (ET_TRUE == static_cast<ETBoolean::Value>(m_joinCondition->Evaluate())))
                    {
                        // This is the notice to the algorithm that the current pair joined, given
                        // before the row is returned. FALSE and UNKNOWN both skip it and continue
                        // the scan.
                        m_joinAlgorithm->Match();
                        return true;
                    }
                    break;
                }
                case UNMATCHED_SLAVE_ROWS:
                {
                    if (m_joinAlgorithm->MoveToNextSlaveRow())
                    {
                        KELVO_ASSERT_MSG(m_joinAlgorithm->IsOuterRow(), "m_joinAlgorithm->IsOuterRow()");
                        NotifyCacheInvalidationListeners();
                        return true;
                    }
                    ReleaseUnits();
                    break;
                }
                default:
                    SETHROW_INVALID_OPR("DoMove");
            }
        }
    }

    bool ETConditionedJoin::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        // The units are null before the first row and after the last, so a read outside a row is
        // refused here.
        if ((nullptr == m_leftUnit) || (nullptr == m_rightUnit))
        {
            SETHROW_INVALID_ARG();
        }
        const bool isLeft = in_column < m_leftColumnCount;
        // Output columns are the left ones followed by the right ones. With 3 left columns, column
        // 2 is left column 2 and column 4 is right column 1.
        const std::uint16_t unitColumn = isLeft ? in_column : static_cast<std::uint16_t>(in_column - m_leftColumnCount);
        IJoinUnit* own = isLeft ? m_leftUnit : m_rightUnit;
        switch (m_state)
        {
            case SCAN_SLAVE:
                return own->RetrieveData(unitColumn, io_request);
            case UNMATCHED_SLAVE_ROWS:
            case UNMATCHED_MASTER_ROW:
            {
                // An unmatched slave row has NULL master columns; an unmatched master row NULL
                // slave columns.
                const bool ownIsMaster = (m_joinAlgorithm->IsMasterLeft() == isLeft);
                // With the left side as master, an unmatched master row and a right column,
                // ownIsMaster is false and the value is NULL; a left column of that row is read
                // from its unit. For an unmatched slave row the two swap.
                const bool isNull = (UNMATCHED_SLAVE_ROWS == m_state) ? ownIsMaster : !ownIsMaster;
                if (isNull)
                {
                    return RetrieveNull(io_request);
                }
                return own->RetrieveData(unitColumn, io_request);
            }
            default:
                SETHROW_INVALID_OPR("RetrieveData");
        }
    }
}
