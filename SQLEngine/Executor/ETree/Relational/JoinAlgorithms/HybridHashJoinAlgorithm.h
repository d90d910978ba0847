#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinAlgorithmBase.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinSwapFile.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/NBFallBackJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/PartitionStates.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class IWarningListener;
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class DSIColumnMetadata;
}

namespace Kelvo::SQLEngine
{
    class DSIExtOperatorFunctorFactory;
    class ETAddColRelation;
    class ETKeySet;
    class ETRowComparator;
    class ETValueList;
    class JoinLongDataCache;
    class PartitionFile;

    /// The fewest memory blocks a hash join runs with.
    constexpr std::uint64_t MIN_TOTAL_BLOCKS = 12;

    /// The sub-partitions a split of a pair makes with n available blocks (n at least
    /// MIN_TOTAL_BLOCKS): the power of two above (n - 2) / max(sqrt(n - 2), 5).
    std::uint32_t CalculateNumHashBuckets(std::uint64_t in_numAvailableBlocks);

    /// The row layout of a hash join that its partitions and states read.
    struct HHProperty
    {
        std::int32_t m_joinType = 0;
        std::uint64_t m_leftRowSize = 0;
        std::uint64_t m_rightRowSize = 0;
        std::uint32_t memoryBlockSize = 0;
        std::vector<std::uint16_t> m_leftKeyColumns;
        std::vector<std::uint16_t> m_rightKeyColumns;
        std::uint16_t m_leftMappedColumnCount = 0;
        std::uint16_t m_rightMappedColumnCount = 0;
        std::vector<std::int16_t> m_leftColumnMap;
        std::vector<std::int16_t> m_rightColumnMap;
        std::unique_ptr<JoinLongDataCache> m_leftLongDataCache;
        std::unique_ptr<JoinLongDataCache> m_rightLongDataCache;
    };

    /// The equi-join by hashing: pairs of partitions are joined in memory when one side fits
    /// the blocks granted, split by hash into sub-partition pairs in the partition file when
    /// neither does, and handed to the nested-block fallback when a split would not help.
    /// After Reset every pass keeps its rows in the partition file, so that later runs replay
    /// the pairs without reading the inputs again.
    class HybridHashJoinAlgorithm : public JoinAlgorithmBase
    {
    public:
        /// The operands are not owned; key i is left expression i = right expression i, both
        /// converted to comparison type i. The comparison context makes the fallback's key
        /// comparisons. Partition files come from the file maker.
        HybridHashJoinAlgorithm(ETRelationalExpr* in_left, ETRelationalExpr* in_right,
                                std::unique_ptr<ETValueList> in_leftExprs, std::unique_ptr<ETValueList> in_rightExprs,
                                std::int32_t in_joinType, const std::vector<Support::SqlTypeMetadata*>& in_compSqlTypeMeta,
                                const std::vector<DSI::DSIColumnMetadata*>& in_compColMeta,
                                Support::IWarningListener* in_warningListener,
                                DSIExtOperatorFunctorFactory* in_comparisonContext, const std::atomic<bool>* in_isCanceled,
                                JoinFileMaker in_fileMaker = DefaultJoinFileMaker());

        ~HybridHashJoinAlgorithm() override;

        void SetMemoryAgent(MemManagerAgent* in_agent) override
        {
            m_memoryAgent = in_agent;
        }

        std::uint64_t Assign(std::uint64_t in_bytes) override;
        std::uint64_t GetMemoryRequest() override;
        bool LoadNextJoinUnit(JoinUnitPair& out_pair) override;
        bool IsMasterLeft() override;
        void Match() override;
        bool IsOuterRow() override;
        bool MoveToNextMasterRow() override;
        bool MoveToNextSlaveRow() override;
        void StartSlaveScan() override;
        void Close() override;
        void Open(std::int32_t in_cursorType) override;
        void Reset() override;

        const HHProperty& GetProperty() const
        {
            return m_property;
        }

        std::uint64_t GetAvailableBlocks() const
        {
            return m_availableBlocks;
        }

        /// Passes handed to the nested-block fallback since construction.
        std::uint64_t GetFallBackCount() const
        {
            return m_fallBackCount;
        }

        /// Bytes of blocks written to the partition file since construction (0 while every
        /// pass was joined in memory).
        std::uint64_t GetPartitionFileBytes() const;

        /// The most bytes a split's build side held in its blocks at once since construction.
        std::uint64_t GetPeakSplitBlockBytes() const
        {
            return m_peakSplitBlockBytes;
        }

    protected:
        bool LoadMasterSlave(ISlaveJoinUnit*& out_slave, IJoinUnit*& out_master) override;

    private:
        using PartitionPair = std::pair<std::unique_ptr<Partition>, std::unique_ptr<Partition>>;

        std::unique_ptr<ETAddColRelation> BuildKeyRelation(ETRelationalExpr* in_operand, ETValueList* in_exprs,
                                                           const std::vector<Support::SqlTypeMetadata*>& in_types,
                                                           const std::vector<DSI::DSIColumnMetadata*>& in_columns,
                                                           Support::IWarningListener* in_listener);
        void ComputeRowLayout(bool in_isLeft);
        void EnsureEnoughSpaceReserved();
        void CreateInitialPartitions();
        void FinishPass();
        void MergePartitionMaps(PartitionMap in_left, PartitionMap in_right, std::list<PartitionPair>& io_list);
        void AssignBlocks(std::uint64_t in_blocksForMaster, bool in_giveRestToSlave);
        void RecycleBlocks(std::uint64_t in_blocks, bool in_isSlave);
        void RecycleMemory(std::uint64_t in_blocksToKeep);
        void DestroyStates();
        void DestroyBlocks();
        void CreateFallBack(Partition& in_left, Partition& in_right);
        void CloseFallBack();
        bool IsMasterPreserved(bool in_masterIsLeft) const;

        std::mt19937 m_random;
        std::unique_ptr<ETValueList> m_leftExprs;
        std::unique_ptr<ETValueList> m_rightExprs;
        std::unique_ptr<ETAddColRelation> m_leftRelation;
        std::unique_ptr<ETAddColRelation> m_rightRelation;
        std::unique_ptr<ETKeySet> m_keySet;
        std::unique_ptr<ETRowComparator> m_keyComparator;
        HHProperty m_property;
        DSIExtOperatorFunctorFactory* m_comparisonContext;
        const std::atomic<bool>* m_isCanceled;
        Support::SharedPtr<PartitionFile> m_partitionFile;
        std::uint64_t m_availableBlocks = 0;
        std::uint64_t m_peakSplitBlockBytes = 0;
        std::uint64_t m_blocksForMaster = 0;
        std::uint64_t m_blocksForSlave = 0;
        std::uint64_t m_memoryBalance = 0;
        std::int64_t m_longDataReserve = 0;
        bool m_acceptMemory = true;
        MemManagerAgent* m_memoryAgent = nullptr;
        std::list<PartitionPair> m_pending;
        std::list<PartitionPair> m_processed;
        PartitionPair m_currentPair;
        std::unique_ptr<Partition> m_leftState;
        std::unique_ptr<Partition> m_rightState;
        bool m_isLeftMaster = true;
        bool m_notFirstPass = false;
        bool m_retain = false;
        std::unique_ptr<NBFallBackJoinAlgorithm> m_fallBack;
        std::unique_ptr<MemManagerAgent> m_fallBackAgent;
        std::unique_ptr<ISlaveJoinUnit> m_dummySlaveUnit;
        std::uint64_t m_fallBackCount = 0;
    };
}
