/*
 * Drives the row-by-row walk of a join over one master and one slave unit, including the
 * NULL-padded rows of outer joins. After LoadNextJoinUnit, a caller steps the master, starts a
 * slave scan for that row, steps the slave and calls Match for pairs that join. The matched and
 * outer-row flags carry the state between these calls.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinAlgorithmBase.h"

#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    bool JoinAlgorithmBase::IsMasterSidePreserved() const
    {
        // A left outer join preserves the master only while the master is the left input; with the
        // master on the right, the same join preserves the slave.
        return (FULL_OUTER_JOIN == m_joinType) || ((LEFT_OUTER_JOIN == m_joinType) && m_isMasterLeft) ||
               ((RIGHT_OUTER_JOIN == m_joinType) && !m_isMasterLeft);
    }

    bool JoinAlgorithmBase::IsSlaveSidePreserved() const
    {
        return (FULL_OUTER_JOIN == m_joinType) || ((LEFT_OUTER_JOIN == m_joinType) && !m_isMasterLeft) ||
               ((RIGHT_OUTER_JOIN == m_joinType) && m_isMasterLeft);
    }

    bool JoinAlgorithmBase::LoadNextJoinUnit(JoinUnitPair& out_pair)
    {
        m_isMasterOuterRow = false;
        m_isSlaveOuterRow = false;
        // Starting as matched keeps the first MoveToNextMasterRow from emitting an outer row
        // before any master row has been read.
        m_isMasterRowMatched = true;
        ISlaveJoinUnit* slave = nullptr;
        IJoinUnit* master = nullptr;
        if (!LoadMasterSlave(slave, master))
        {
            return false;
        }
        KELVO_ASSERT(slave && master);
        m_slaveUnit = slave;
        m_masterUnit = master;
        // Read again for each pair, because both the order of out_pair and the preserved-side
        // tests depend on it.
        m_isMasterLeft = IsMasterLeft();
        out_pair = m_isMasterLeft ? JoinUnitPair(master, slave) : JoinUnitPair(slave, master);
        return true;
    }

    bool JoinAlgorithmBase::EmitMasterOuterRow()
    {
        m_isMasterOuterRow = true;
        return true;
    }

    bool JoinAlgorithmBase::MoveToNextMasterRow()
    {
        m_isMasterOuterRow = false;
        bool moved = false;
        if (!m_isMasterRowMatched && IsMasterSidePreserved())
        {
            moved = EmitMasterOuterRow();
            // The unit has not moved yet; marking the row as matched lets the next call advance
            // instead of emitting it again.
            m_isMasterRowMatched = true;
        }
        else
        {
            moved = m_masterUnit->MoveToNextRow();
        }
        if (moved)
        {
            return true;
        }
        if (IsSlaveSidePreserved() && m_slaveUnit->HasUnmatchedRow())
        {
            m_isSlaveOuterRow = true;
            // The result is still false here: the master is finished, but MoveToNextSlaveRow now
            // walks the unmatched slave rows from the start.
            m_slaveUnit->Rewind();
        }
        return false;
    }

    void JoinAlgorithmBase::StartSlaveScan()
    {
        m_isMasterRowMatched = false;
        m_slaveUnit->Position(m_masterUnit->Position(0));
    }

    bool JoinAlgorithmBase::MoveToNextSlaveRow()
    {
        return m_isSlaveOuterRow ? m_slaveUnit->MoveToNextUnmatchedRow() : m_slaveUnit->MoveToNextRow();
    }

    void JoinAlgorithmBase::Match()
    {
        m_isMasterRowMatched = true;
        m_slaveUnit->Match();
        m_masterUnit->Match();
    }
}
