/*
 * Runs a nested-block join: the slave relation is read into memory one block at a time, and the
 * master relation is scanned again from its start for each block. Open or Reset puts the slave on
 * its first row, then each LoadMasterSlave call fills the next block and hands out both units
 * until the slave is used up. Memory has to be granted through Assign before a block can hold
 * rows. m_slaveHasMore ties the steps together: it ends the loading, marks the last block for full
 * outer joins and stops further grants to the slave block.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/NBJoinAlgorithm.h"

#include "DSI/DSIDirection.h"
#include "DSI/DSIException.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "Support/Assertions.h"
#include "Support/DiagState.h"
#include "Support/MessageKeys.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    // Only a right outer join makes the right operand the slave; the other types use the left one.
    // Matches of master rows are tracked across blocks for a full outer join alone, as the other
    // types never have to preserve the master side.
    NBJoinAlgorithm::NBJoinAlgorithm(ETRelationalExpr* in_left, ETRelationalExpr* in_right, std::int32_t in_joinType,
                                     const std::atomic<bool>* in_isCanceled) :
        JoinAlgorithmBase(in_joinType),
        m_slaveRelation((RIGHT_OUTER_JOIN == in_joinType) ? in_right : in_left),
        m_isMasterLeft(RIGHT_OUTER_JOIN == in_joinType),
        m_isCanceled(in_isCanceled)
    {
        if ((nullptr == in_left) || (nullptr == in_right) || (nullptr == in_isCanceled) || (in_joinType < INNER_JOIN) ||
            (in_joinType > FULL_OUTER_JOIN))
        {
            SETHROW_INVALID_ARG();
        }
        ETRelationalExpr* master = (RIGHT_OUTER_JOIN == in_joinType) ? in_left : in_right;
        m_inMemUnit = std::make_unique<InMemJoinUnit>(m_slaveRelation);
        m_wrapperUnit = std::make_unique<RelationWrapperJoinUnit>(master, FULL_OUTER_JOIN == in_joinType, in_isCanceled);
    }

    NBJoinAlgorithm::~NBJoinAlgorithm() = default;

    void NBJoinAlgorithm::FirstSlaveMove()
    {
        m_slaveHasMore = m_slaveRelation->Move(ETMoveRequest{DSI::DSI_DIR_NEXT, 0});
    }

    void NBJoinAlgorithm::Open(std::int32_t in_cursorType)
    {
        ETRelationalExpr::Context context;
        context.m_cursorType = in_cursorType;
        m_slaveRelation->Open(context);
        try
        {
            FirstSlaveMove();
            m_inMemUnit->Reset();
            m_wrapperUnit->Open();
            m_blockLoaded = false;
        }
        catch (...)
        {
            // A failure part way leaves neither operand open; the error then goes on to the
            // caller.
            m_slaveRelation->Close();
            m_wrapperUnit->Close();
            KELVO_RETHROW();
        }
    }

    void NBJoinAlgorithm::Reset()
    {
        m_slaveRelation->Reset();
        FirstSlaveMove();
        m_wrapperUnit->Reset();
        m_inMemUnit->Reset();
        m_blockLoaded = false;
    }

    void NBJoinAlgorithm::Close()
    {
        m_inMemUnit->Release();
        if (m_slaveRelation->IsOpen())
        {
            m_slaveRelation->Close();
        }
        // Assign gives the slave block memory only while this is true, so it is set back for
        // grants that arrive before the next Open.
        m_slaveHasMore = true;
        m_wrapperUnit->Close();
    }

    bool NBJoinAlgorithm::LoadMasterSlave(ISlaveJoinUnit*& out_slave, IJoinUnit*& out_master)
    {
        if (m_blockLoaded)
        {
            if (!m_slaveHasMore)
            {
                return false;
            }
            // The old block's rows make room for the next ones, and the master starts over because
            // every slave block must meet every master row.
            m_inMemUnit->Reset();
            m_wrapperUnit->ResetRelation();
        }
        else if (!m_slaveHasMore && (FULL_OUTER_JOIN != m_joinType))
        {
            // An empty slave side: only a full outer join still walks the master once.
            return false;
        }
        LoadSlaveUnit();
        m_blockLoaded = true;
        out_slave = m_inMemUnit.get();
        out_master = m_wrapperUnit.get();
        return true;
    }

    void NBJoinAlgorithm::LoadSlaveUnit()
    {
        // This must be an error and not an empty block: with rows left and none loadable, the loop
        // below would make no progress and the join would not end.
        if (m_slaveHasMore && !m_inMemUnit->CanAppendRow())
        {
            // Not one row fits the memory granted: a memory shortage, not an internal fault.
            KELVO_THROW(DSI::DSIException(Support::DIAG_MEM_ALLOC_ERR,
                                          Support::kelvo_wstring(Support::MessageKeys::DSIMemAllocErr)));
        }
        CheckAndThrowIfCanceled(*m_isCanceled);
        ++m_blocksLoaded;
        const ETMoveRequest next{DSI::DSI_DIR_NEXT, 1};
        // The slave already stands on a row not yet stored, so it is appended first and the
        // relation moves afterwards. A row that does not fit stays current and opens the next
        // block. With ten rows and room for four, the blocks hold 4, 4 and 2; with eight rows, the
        // move after the eighth clears the flag, so no empty third block follows.
        while (m_slaveHasMore && m_inMemUnit->CanAppendRow())
        {
            m_inMemUnit->AppendRow(*m_slaveRelation);
            m_slaveHasMore = m_slaveRelation->Move(next);
            // A block of narrow rows holds many: a cancel or the time-out is seen within it.
            CheckAndThrowIfCanceled(*m_isCanceled);
        }
    }

    bool NBJoinAlgorithm::EmitMasterOuterRow()
    {
        // While slave rows remain, a master row without a match may still find one in a later
        // block, so it can be declared unmatched only during the last.
        if (!m_slaveHasMore && m_wrapperUnit->IsCurRowUnmatched())
        {
            m_isMasterOuterRow = true;
            return true;
        }
        return m_wrapperUnit->MoveToNextRow();
    }

    std::uint64_t NBJoinAlgorithm::GetMemoryRequest()
    {
        return m_inMemUnit->GetMemoryUsage() + m_wrapperUnit->GetMemoryRequest();
    }

    std::uint64_t NBJoinAlgorithm::Assign(std::uint64_t in_bytes)
    {
        const std::uint64_t taken = m_wrapperUnit->TakeMemory(in_bytes);
        // Guards the subtraction below, which would wrap around if the master unit claimed more
        // than was offered. Of 100 bytes with 30 taken, the slave block is offered 70.
        if (taken > in_bytes)
        {
            SETHROW_INVALID_ARG();
        }
        std::uint64_t answer = taken;
        if ((taken < in_bytes) && m_slaveHasMore)
        {
            answer += m_inMemUnit->AddMemory(in_bytes - taken);
        }
        m_bytesAssigned += answer;
        return answer;
    }
}
