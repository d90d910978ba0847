#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinAlgorithmBase.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinUnits.h"

namespace Kelvo::SQLEngine
{
    /// The nested-block join: reads the slave operand block by block into the memory it is
    /// granted and scans the master operand once per block, every slave row of the block a
    /// candidate of every master row. It serves every join type: the slave is the preserved
    /// side of a left or right outer join, so its unmatched rows are found per block; a full
    /// outer join tracks the master rows that matched in any block.
    class NBJoinAlgorithm : public JoinAlgorithmBase
    {
    public:
        /// The operands are not owned; in_joinType is a JoinType.
        NBJoinAlgorithm(ETRelationalExpr* in_left, ETRelationalExpr* in_right, std::int32_t in_joinType,
                        const std::atomic<bool>* in_isCanceled);

        ~NBJoinAlgorithm() override;

        void SetMemoryAgent(MemManagerAgent* in_agent) override
        {
            m_memoryAgent = in_agent;
        }

        /// The master unit takes what it lacks first; the slave block takes the rest while
        /// slave rows remain. Answers the bytes taken.
        std::uint64_t Assign(std::uint64_t in_bytes) override;

        std::uint64_t GetMemoryRequest() override;

        bool IsMasterLeft() override
        {
            return m_isMasterLeft;
        }

        void Close() override;
        void Open(std::int32_t in_cursorType) override;
        void Reset() override;

        std::uint64_t GetBytesAssigned() const
        {
            return m_bytesAssigned;
        }

        /// Slave blocks loaded since construction.
        std::uint64_t GetBlocksLoaded() const
        {
            return m_blocksLoaded;
        }

    protected:
        /// Full outer joins only: the master row comes out as an outer row in the last block
        /// when it matched in none; otherwise the master unit moves on.
        bool EmitMasterOuterRow() override;

        bool LoadMasterSlave(ISlaveJoinUnit*& out_slave, IJoinUnit*& out_master) override;

    private:
        /// Fills the slave block; "DSIMemAllocErr" when not one row fits.
        void LoadSlaveUnit();

        /// Moves the slave relation to its first row.
        void FirstSlaveMove();

        ETRelationalExpr* m_slaveRelation;
        std::unique_ptr<InMemJoinUnit> m_inMemUnit;
        std::unique_ptr<RelationWrapperJoinUnit> m_wrapperUnit;
        const bool m_isMasterLeft;
        bool m_slaveHasMore = true;
        bool m_blockLoaded = false;
        MemManagerAgent* m_memoryAgent = nullptr;
        std::uint64_t m_bytesAssigned = 0;
        std::uint64_t m_blocksLoaded = 0;
        const std::atomic<bool>* m_isCanceled;
    };
}
