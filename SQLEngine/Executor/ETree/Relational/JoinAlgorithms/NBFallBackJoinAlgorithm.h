#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETJoinedUnitWrapper.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HHDataSource.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/NBJoinAlgorithm.h"

namespace Kelvo::SQLEngine
{
    class DSIExtOperatorFunctorFactory;

    /// The nested-block join a hash join falls back to for a pair of partitions it cannot
    /// split further: every candidate pair must also satisfy the hash join's key equalities,
    /// which the nested-block join alone does not test.
    class NBFallBackJoinAlgorithm : public IJoinAlgorithm
    {
    public:
        /// The data sources are not owned; the comparison context (not null, not owned) makes
        /// the key comparisons. Each source reads through a block of in_blockSize bytes.
        NBFallBackJoinAlgorithm(HHDataSource* in_left, HHDataSource* in_right, std::int32_t in_joinType,
                                std::uint64_t in_leftRowSize, std::uint64_t in_rightRowSize, std::uint32_t in_blockSize,
                                DSIExtOperatorFunctorFactory* in_comparisonContext, const std::atomic<bool>* in_isCanceled);

        ~NBFallBackJoinAlgorithm() override;

        /// Adds left.column = right.column to the keys every candidate must satisfy. A NULL
        /// key matches nothing, as in the hash partitions. A non-zero flag is refused
        /// (SEInvalidArgumentException).
        void AddFilter(std::uint16_t in_leftColumn, std::uint16_t in_rightColumn, std::uint32_t in_flag);

        void SetMemoryAgent(MemManagerAgent* in_agent) override
        {
            m_nbJoin->SetMemoryAgent(in_agent);
        }

        /// Keeps two blocks for the sources' buffers out of the first offer that holds them;
        /// the rest goes to the nested-block join, whose answer is the answer.
        std::uint64_t Assign(std::uint64_t in_bytes) override;

        std::uint64_t GetMemoryRequest() override;

        bool LoadNextJoinUnit(JoinUnitPair& out_pair) override;

        bool IsMasterLeft() override
        {
            return m_nbJoin->IsMasterLeft();
        }

        void Match() override
        {
            m_nbJoin->Match();
        }

        bool IsOuterRow() override
        {
            return m_nbJoin->IsOuterRow();
        }

        bool MoveToNextMasterRow() override
        {
            return m_nbJoin->MoveToNextMasterRow();
        }

        /// The next candidate whose keys are all equal, or an outer row.
        bool MoveToNextSlaveRow() override;

        void StartSlaveScan() override
        {
            m_nbJoin->StartSlaveScan();
        }

        void Close() override;

        /// Needs the two buffer blocks reserved by Assign (assertion otherwise).
        void Open(std::int32_t in_cursorType) override;

        void Reset() override
        {
            m_nbJoin->Reset();
        }

    private:
        std::unique_ptr<ETJoinedUnitWrapper> m_leftWrapper;
        std::unique_ptr<ETJoinedUnitWrapper> m_rightWrapper;
        HHDataSource* m_leftSource;
        HHDataSource* m_rightSource;
        std::vector<std::unique_ptr<ETBooleanExpr>> m_filters;
        std::unique_ptr<NBJoinAlgorithm> m_nbJoin;
        DSIExtOperatorFunctorFactory* m_comparisonContext;
        std::uint32_t m_blockSize;
        std::uint64_t m_leftRowSize;
        std::uint64_t m_rightRowSize;
        std::vector<std::unique_ptr<MemBlock>> m_blocks;
        std::uint16_t m_numBlocksAvailable = 0;
    };
}
