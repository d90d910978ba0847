#pragma once

#include <cstdint>

#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IJoinAlgorithm.h"

namespace Kelvo::SQLEngine
{
    /// What the block and hash joins share: the master/slave walk of a unit pair and the
    /// outer rows of the preserved sides.
    class JoinAlgorithmBase : public IJoinAlgorithm
    {
    public:
        enum JoinType : std::int32_t
        {
            INNER_JOIN = 0,
            LEFT_OUTER_JOIN = 1,
            RIGHT_OUTER_JOIN = 2,
            FULL_OUTER_JOIN = 3
        };

        bool LoadNextJoinUnit(JoinUnitPair& out_pair) override;

        /// The master unit's next row, or first the current row padded with NULLs when it
        /// matched nothing and its side is preserved. At the master's end the slave's
        /// unmatched rows follow when its side is preserved.
        bool MoveToNextMasterRow() override;

        bool IsOuterRow() override
        {
            return m_isMasterOuterRow || m_isSlaveOuterRow;
        }

        void StartSlaveScan() override;

        bool MoveToNextSlaveRow() override;

        void Match() override;

    protected:
        explicit JoinAlgorithmBase(std::int32_t in_joinType) : m_joinType(in_joinType)
        {
        }

        /// Marks the master row as an outer row; true.
        virtual bool EmitMasterOuterRow();

        /// The next pair of units; false when none is left.
        virtual bool LoadMasterSlave(ISlaveJoinUnit*& out_slave, IJoinUnit*& out_master) = 0;

        bool IsMasterSidePreserved() const;
        bool IsSlaveSidePreserved() const;

        std::int32_t m_joinType;
        bool m_isMasterOuterRow = false;
        bool m_isSlaveOuterRow = false;
        bool m_isMasterRowMatched = true;
        IJoinUnit* m_masterUnit = nullptr;
        ISlaveJoinUnit* m_slaveUnit = nullptr;
        bool m_isMasterLeft = true;
    };
}
