/*
 * Joins two relations on their key expressions by splitting both into hash partitions and joining
 * these pair by pair. LoadMasterSlave drives the work: it ends the previous pass, takes the next
 * pair from m_pending and joins it in memory, splits it further or hands it to the fallback.
 * FinishPass puts spilled parts back into m_pending. Blocks move between the available, master and
 * slave counters, and a pass must return what it borrowed before the next one starts. While
 * m_fallBack is set, the row calls go to it. Memory has to be assigned before the first unit is
 * loaded.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HybridHashJoinAlgorithm.h"

#include <algorithm>
#include <cmath>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIException.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "DSI/TemporaryTable/RowProperties.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/MemManager/MemConsumer.h"
#include "SQLEngine/Executor/ETree/Relational/ETAddColRelation.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HHDataSource.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/JoinLongDataCache.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/PartitionFile.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "SQLEngine/Executor/TemporaryTable/ETKeySet.h"
#include "SQLEngine/Executor/TemporaryTable/ETRowComparator.h"
#include "Support/Assertions.h"
#include "Support/DiagState.h"
#include "Support/MessageKeys.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// Blocks needed to hold a partition in memory; unmeasured partitions never fit.
        std::uint64_t BlocksNeeded(const Partition* in_partition)
        {
            if (nullptr == in_partition)
            {
                return 1;
            }
            const std::uint64_t blocks = in_partition->GetNumBlocks();
            // A partition of 10 blocks needs 12: one goes to the master and at least 11 are left
            // for the slave. Counts from UINT64_MAX - 2 up are pinned to UINT64_MAX, so the
            // addition cannot wrap to a small number that would seem to fit.
            return (blocks >= UINT64_MAX - 2) ? UINT64_MAX : blocks + 2;
        }

        [[noreturn]] void ThrowMemoryShortage()
        {
            KELVO_THROW(DSI::DSIException(Support::DIAG_MEM_ALLOC_ERR,
                                          Support::kelvo_wstring(Support::MessageKeys::DSIMemAllocErr)));
        }

        /// The unit of the missing side of a one-sided pair: no rows.
        class DummySlaveUnit : public ISlaveJoinUnit
        {
        public:
            bool RetrieveData(std::uint16_t /*in_column*/, ETDataRequest& /*io_request*/) override
            {
                // No move of this unit ever yields a row, so a request for a value is a caller's
                // error and is refused instead of being answered with a null.
                SETHROW_INVALID_OPR("RetrieveData");
            }
            bool MarkCell(std::uint16_t /*in_column*/) override
            {
                return false;
            }
            void Release() override
            {
            }
            // With no row to move to, a master row paired with this unit can never find a match.
            bool MoveToNextRow() override
            {
                return false;
            }
            void Match() override
            {
            }
            std::uint64_t Position(std::uint64_t /*in_key*/) override
            {
                return 0;
            }
            bool MoveToNextUnmatchedRow() override
            {
                return false;
            }
            void Rewind() override
            {
            }
            bool HasUnmatchedRow() override
            {
                return false;
            }
        };

        /// The fallback's agent: it gets nothing beyond what the join hands it.
        class NoMoreMemoryAgent : public MemManagerAgent
        {
        public:
            // Nothing is booked here, because the join keeps counting the lent bytes in its own
            // blocks and balance while the fallback uses them.
            void ReleaseMemory(std::uint64_t /*in_amount*/) override
            {
            }
            std::uint64_t RequestMemory(std::uint64_t /*in_amount*/) override
            {
                return 0;
            }
        };
    }

    // Answers the smallest power of two above k / max(sqrt(k), 5), but at least 2, where k is the
    // block count less 2. For 102 blocks, k = 100, s = 10 and d = 10, which gives 16 buckets. For
    // 22 blocks, k = 20 and s = 4, so the divisor is 5, d = 4 and the result is 8.
    std::uint32_t CalculateNumHashBuckets(std::uint64_t in_numAvailableBlocks)
    {
        KELVO_ASSERT_MSG(in_numAvailableBlocks >= MIN_TOTAL_BLOCKS, "in_numAvailableBlocks >= MIN_TOTAL_BLOCKS");
        const std::uint64_t k = in_numAvailableBlocks - 2;
        const auto s = static_cast<std::uint32_t>(static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(k)))));
        const auto d = static_cast<std::uint32_t>(k / std::max<std::uint64_t>(s, 5));
        std::uint32_t result = 1;
        while (result <= d)
        {
            result <<= 1;
        }
        return std::max<std::uint32_t>(result, 2);
    }

    // The steps build on each other. The key relations come first, since the layouts ask them for
    // their columns; both layouts precede the block size, which depends on the larger row; and the
    // key set precedes the comparator, which keeps a plain pointer to it. The inputs are not
    // opened here.
    HybridHashJoinAlgorithm::HybridHashJoinAlgorithm(ETRelationalExpr* in_left, ETRelationalExpr* in_right,
                                                     std::unique_ptr<ETValueList> in_leftExprs,
                                                     std::unique_ptr<ETValueList> in_rightExprs, std::int32_t in_joinType,
                                                     const std::vector<Support::SqlTypeMetadata*>& in_compSqlTypeMeta,
                                                     const std::vector<DSI::DSIColumnMetadata*>& in_compColMeta,
                                                     Support::IWarningListener* in_warningListener,
                                                     DSIExtOperatorFunctorFactory* in_comparisonContext,
                                                     const std::atomic<bool>* in_isCanceled, JoinFileMaker in_fileMaker) :
        JoinAlgorithmBase(in_joinType),
        m_random(5489),
        m_leftExprs(std::move(in_leftExprs)),
        m_rightExprs(std::move(in_rightExprs)),
        m_comparisonContext(in_comparisonContext),
        m_isCanceled(in_isCanceled),
        m_partitionFile(new PartitionFile(std::move(in_fileMaker)))
    {
        // The expression lists have already been moved into the members, so the members are tested
        // and not the emptied parameters.
        if ((nullptr == in_left) || (nullptr == in_right) || !m_leftExprs || !m_rightExprs ||
            (nullptr == in_isCanceled) || (nullptr == in_comparisonContext))
        {
            SETHROW_INVALID_ARG();
        }
        KELVO_ASSERT_MSG((m_leftExprs->GetChildCount() == m_rightExprs->GetChildCount()) &&
                             (in_compSqlTypeMeta.size() == in_compColMeta.size()) &&
                             (m_leftExprs->GetChildCount() == in_compSqlTypeMeta.size()) && !in_compSqlTypeMeta.empty(),
                         "(m_leftExprs->GetChildCount() == m_rightExprs->GetChildCount()) && (in_compSqlTypeMeta.size() == "
                         "in_compColMeta.size()) && (m_leftExprs->GetChildCount() == in_compSqlTypeMeta.size())");
        m_property.m_joinType = in_joinType;
        const std::size_t keys = in_compSqlTypeMeta.size();
        for (std::size_t i = 0; i < keys; ++i)
        {
            // BuildKeyRelation adds the keys behind the input's own columns. An input of 4 columns
            // joined on 2 keys has them in columns 4 and 5.
            m_property.m_leftKeyColumns.push_back(static_cast<std::uint16_t>(in_left->GetColumnCount() + i));
            m_property.m_rightKeyColumns.push_back(static_cast<std::uint16_t>(in_right->GetColumnCount() + i));
        }
        m_leftRelation = BuildKeyRelation(in_left, m_leftExprs.get(), in_compSqlTypeMeta, in_compColMeta, in_warningListener);
        m_rightRelation = BuildKeyRelation(in_right, m_rightExprs.get(), in_compSqlTypeMeta, in_compColMeta, in_warningListener);
        // A long value cannot key a hash join.
        for (std::size_t i = 0; i < keys; ++i)
        {
            if (m_leftRelation->GetColumn(m_property.m_leftKeyColumns[i])->GetMetadata()->IsLOBType() ||
                m_rightRelation->GetColumn(m_property.m_rightKeyColumns[i])->GetMetadata()->IsLOBType())
            {
                SETHROW_INVALID_OPR("CheckJoinOnLongData");
            }
        }
        ComputeRowLayout(true);
        ComputeRowLayout(false);
        EnsureEnoughSpaceReserved();
        std::vector<ETColumnKeyInfo> infos;
        for (std::size_t i = 0; i < keys; ++i)
        {
            ETColumnKeyInfo info;
            // The key's position is used, not its column in either input, because the keys lie in
            // different columns on the two sides. It matches the numbering of HashRowView, so one
            // key set serves both.
            info.m_column = static_cast<std::uint16_t>(i);
            info.m_metadata = in_compSqlTypeMeta[i];
            // A key without column metadata gets an empty collation pointer.
            info.m_collation = in_compColMeta[i] ? in_compColMeta[i]->GetCollation() : Support::SharedPtr<DSI::ICollation>();
            infos.push_back(info);
        }
        m_keySet = std::make_unique<ETKeySet>(infos, nullptr, 0);
        m_keyComparator = std::make_unique<ETRowComparator>(m_keySet.get());
    }

    HybridHashJoinAlgorithm::~HybridHashJoinAlgorithm()
    {
        // The users go before what they use: the fallback reads the data sources of a pair kept in
        // m_processed, and the states were built from partitions that the lists or m_currentPair
        // hold.
        CloseFallBack();
        DestroyStates();
        m_pending.clear();
        m_processed.clear();
    }

    // Types are cloned and descriptions copied, so the new columns do not depend on the caller's
    // objects. The expression list is passed as a plain pointer and stays owned by m_leftExprs or
    // m_rightExprs, which must therefore outlive the relation.
    std::unique_ptr<ETAddColRelation> HybridHashJoinAlgorithm::BuildKeyRelation(
        ETRelationalExpr* in_operand, ETValueList* in_exprs, const std::vector<Support::SqlTypeMetadata*>& in_types,
        const std::vector<DSI::DSIColumnMetadata*>& in_columns, Support::IWarningListener* in_listener)
    {
        auto columns = std::make_unique<DSI::DSIResultSetColumns>();
        for (std::size_t i = 0; i < in_types.size(); ++i)
        {
            auto description = in_columns[i] ? std::make_unique<DSI::DSIColumnMetadata>(*in_columns[i])
                                             : std::make_unique<DSI::DSIColumnMetadata>();
            columns->AddColumn(std::make_unique<DSI::DSIResultSetColumn>(in_types[i]->Clone(), std::move(description)));
        }
        return std::make_unique<ETAddColRelation>(in_operand, in_exprs, std::move(columns), in_listener);
    }

    // Gives each needed column the next free cell and puts the hash cell last. With columns 0, 2
    // and 3 of 4 needed, the map is {0, -1, 1, 2, 3}, the mapped count is 4 and the row size is
    // the three widths plus 8 * 5 = 40 bytes. The size is added to the stored value, so this runs
    // once for each side.
    void HybridHashJoinAlgorithm::ComputeRowLayout(bool in_isLeft)
    {
        ETRelationalExpr& relation = in_isLeft ? static_cast<ETRelationalExpr&>(*m_leftRelation) : *m_rightRelation;
        std::vector<std::int16_t>& map = in_isLeft ? m_property.m_leftColumnMap : m_property.m_rightColumnMap;
        std::uint64_t& rowSize = in_isLeft ? m_property.m_leftRowSize : m_property.m_rightRowSize;
        std::unique_ptr<JoinLongDataCache>& cache = in_isLeft ? m_property.m_leftLongDataCache : m_property.m_rightLongDataCache;
        const std::uint16_t count = relation.GetColumnCount();
        map.assign(count + 1u, -1);
        std::int16_t needed = 0;
        for (std::uint16_t column = 0; column < count; ++column)
        {
            if (!relation.GetDataNeeded(column))
            {
                continue;
            }
            DSI::IColumn* description = relation.GetColumn(column);
            // The first long column of a side makes the cache, and the side's other long columns
            // share it.
            if (description->GetMetadata()->IsLOBType() && !cache)
            {
                cache = std::make_unique<JoinLongDataCache>();
                cache->SetSourceRelation(&relation);
                // One chunk is reserved for the whole join, even when both sides have a cache. The
                // negative sign marks it as not yet paid for; Assign turns it positive.
                if (0 == m_longDataReserve)
                {
                    m_longDataReserve = -static_cast<std::int64_t>(cache->GetChunkSize());
                }
            }
            rowSize += DSI::RowProperties::GetMaxColumnWidth(description, JOIN_LONG_DATA_WIDTH);
            map[column] = needed++;
        }
        map.back() = needed;
        (in_isLeft ? m_property.m_leftMappedColumnCount : m_property.m_rightMappedColumnCount) =
            static_cast<std::uint16_t>(needed + 1);
        rowSize += 8u * (static_cast<std::uint64_t>(needed) + 2u);
    }

    // Both sides draw on the same pool of blocks, so one block size must suit the longer of the
    // two rows. A row size beyond 32 bits is refused as a memory shortage.
    void HybridHashJoinAlgorithm::EnsureEnoughSpaceReserved()
    {
        const std::uint64_t largest = std::max(m_property.m_leftRowSize, m_property.m_rightRowSize);
        if (largest > UINT32_MAX)
        {
            ThrowMemoryShortage();
        }
        m_property.memoryBlockSize = m_partitionFile->SetBlockSize(largest);
        KELVO_ASSERT_MSG(m_property.memoryBlockSize, "m_property.memoryBlockSize");
    }

    std::uint64_t HybridHashJoinAlgorithm::GetMemoryRequest()
    {
        // The reserve is negative before the first Assign and positive after it; the absolute
        // value keeps the request the same in both cases.
        return MIN_TOTAL_BLOCKS * m_property.memoryBlockSize + static_cast<std::uint64_t>(std::llabs(m_longDataReserve));
    }

    // Pays the long-data reserve first and adds the rest to the balance, from which
    // LoadMasterSlave makes blocks. With 100 bytes owed and 250 given, 150 go to the balance and
    // 250 is answered. Once RecycleMemory has stopped the intake, bytes beyond the reserve are
    // left out of the answer, which tells the caller they were not taken.
    std::uint64_t HybridHashJoinAlgorithm::Assign(std::uint64_t in_bytes)
    {
        std::uint64_t taken = 0;
        std::uint64_t rest = in_bytes;
        if (m_longDataReserve < 0)
        {
            const auto owed = static_cast<std::uint64_t>(-m_longDataReserve);
            m_longDataReserve = static_cast<std::int64_t>(owed);
            taken = std::min(owed, in_bytes);
            rest = (in_bytes > owed) ? in_bytes - owed : 0;
        }
        if (m_acceptMemory && (0 != rest))
        {
            m_memoryBalance += rest;
            taken += rest;
        }
        return taken;
    }

    void HybridHashJoinAlgorithm::CreateInitialPartitions()
    {
        const auto make = [&](bool in_isLeft) {
            ETRelationalExpr* relation = in_isLeft ? static_cast<ETRelationalExpr*>(m_leftRelation.get()) : m_rightRelation.get();
            // The source gets plain pointers to the cache and the column map inside m_property, so
            // neither may be replaced while a partition made here is still in use.
            auto* source = new HHRelationalDataSource(
                relation, (in_isLeft ? m_property.m_leftLongDataCache : m_property.m_rightLongDataCache).get(),
                in_isLeft ? &m_property.m_leftColumnMap : &m_property.m_rightColumnMap,
                in_isLeft ? m_property.m_leftMappedColumnCount : m_property.m_rightMappedColumnCount, m_partitionFile);
            auto partition = std::make_unique<Partition>(
                m_partitionFile->NextPartitionNumber(), source,
                in_isLeft ? &m_property.m_leftKeyColumns : &m_property.m_rightKeyColumns,
                in_isLeft ? m_property.m_leftRowSize : m_property.m_rightRowSize, m_property.memoryBlockSize, &m_random);
            // The size of an input is unknown before it is read. Marked like this, the pair does
            // not pass the test for an in-memory join, so the first pass splits it or goes to the
            // fallback.
            partition->MarkUnmeasured();
            return partition;
        };
        std::unique_ptr<Partition> left = make(true);
        std::unique_ptr<Partition> right = make(false);
        m_pending.emplace_back(std::move(left), std::move(right));
    }

    void HybridHashJoinAlgorithm::Open(std::int32_t in_cursorType)
    {
        ETRelationalExpr::Context context;
        context.m_cursorType = in_cursorType;
        m_leftRelation->Open(context);
        try
        {
            m_rightRelation->Open(context);
        }
        catch (...)
        {
            // The left input is already open at this point; closing it keeps a failed Open from
            // leaving one input open.
            m_leftRelation->Close();
            KELVO_RETHROW();
        }
        for (std::unique_ptr<JoinLongDataCache>* cache : {&m_property.m_leftLongDataCache, &m_property.m_rightLongDataCache})
        {
            // Each run starts with empty caches. They have to be replaced before
            // CreateInitialPartitions, which hands their addresses to the new data sources.
            if (*cache)
            {
                ETRelationalExpr* source = (cache == &m_property.m_leftLongDataCache)
                                               ? static_cast<ETRelationalExpr*>(m_leftRelation.get())
                                               : m_rightRelation.get();
                *cache = std::make_unique<JoinLongDataCache>();
                (*cache)->SetSourceRelation(source);
            }
        }
        // Makes the next LoadMasterSlave turn the balance into blocks and check the minimum,
        // however small the balance is.
        m_notFirstPass = false;
        m_pending.clear();
        m_processed.clear();
        CreateInitialPartitions();
    }

    // Moves blocks from the free pool to the borrowers' counters. With 20 free and 1 for the
    // master, the slave is booked with 19. The strict comparison leaves at least one block over
    // for the slave. The numbers must equal those given to the states' constructors, because
    // RecycleBlocks compares them on return.
    void HybridHashJoinAlgorithm::AssignBlocks(std::uint64_t in_blocksForMaster, bool in_giveRestToSlave)
    {
        KELVO_ASSERT_MSG(in_blocksForMaster < m_availableBlocks, "in_blockForMaster < m_availableBlocks");
        m_blocksForMaster += in_blocksForMaster;
        m_availableBlocks -= in_blocksForMaster;
        if (in_giveRestToSlave)
        {
            m_blocksForSlave += m_availableBlocks;
            m_availableBlocks = 0;
        }
    }

    // A loan comes back whole, never in parts. A second return for the same pass has to be 0,
    // since the counter is cleared here.
    void HybridHashJoinAlgorithm::RecycleBlocks(std::uint64_t in_blocks, bool in_isSlave)
    {
        std::uint64_t& lent = in_isSlave ? m_blocksForSlave : m_blocksForMaster;
        KELVO_ASSERT_MSG(in_blocks == lent, in_isSlave ? "in_blocksToRecycle(%llu) != m_blocksForSlave(%llu)"
                                                       : "in_blocksToRecycle(%llu) != m_blocksForMaster(%llu)",
                         static_cast<unsigned long long>(in_blocks), static_cast<unsigned long long>(lent));
        m_availableBlocks += in_blocks;
        lent = 0;
    }

    // Keeps the given number of blocks and hands the rest back together with the loose balance.
    // With 100 free blocks of 1000 bytes, 12 to keep and a balance of 300, the agent is told of 88
    // * 1000 + 300 = 88300 bytes. Clearing m_acceptMemory keeps Assign from filling the balance
    // again.
    void HybridHashJoinAlgorithm::RecycleMemory(std::uint64_t in_blocksToKeep)
    {
        KELVO_ASSERT_MSG(in_blocksToKeep <= m_availableBlocks, "in_newRequired <= m_availableBlocks");
        m_acceptMemory = false;
        const std::uint64_t freed = (m_availableBlocks - in_blocksToKeep) * m_property.memoryBlockSize + m_memoryBalance;
        m_availableBlocks = in_blocksToKeep;
        m_memoryBalance = 0;
        if ((nullptr != m_memoryAgent) && (0 != freed))
        {
            m_memoryAgent->ReleaseMemory(freed);
        }
    }

    // Tells whether unmatched rows of the given side belong in the result. Callers also pass the
    // negated flag to ask the same about the slave: in a left outer join with the right side as
    // master, false asks about the master and true about the slave, and only the latter is
    // preserved.
    bool HybridHashJoinAlgorithm::IsMasterPreserved(bool in_masterIsLeft) const
    {
        return (FULL_OUTER_JOIN == m_joinType) || ((LEFT_OUTER_JOIN == m_joinType) && in_masterIsLeft) ||
               ((RIGHT_OUTER_JOIN == m_joinType) && !in_masterIsLeft);
    }

    // Pairs the partitions of the two sides that have the same bucket index. One without a partner
    // cannot produce a match, so it is kept only if its side is preserved and is otherwise
    // destroyed with the map. For buckets {0, 1} on the left and {1, 2} on the right, an inner
    // join gets pair 1, a left outer join 0 and 1, and a full join all three.
    void HybridHashJoinAlgorithm::MergePartitionMaps(PartitionMap in_left, PartitionMap in_right,
                                                     std::list<PartitionPair>& io_list)
    {
        const bool keepLeftAlone = (LEFT_OUTER_JOIN == m_joinType) || (FULL_OUTER_JOIN == m_joinType);
        const bool keepRightAlone = (RIGHT_OUTER_JOIN == m_joinType) || (FULL_OUTER_JOIN == m_joinType);
        for (auto& [index, left] : in_left)
        {
            const auto partner = in_right.find(index);
            if (partner != in_right.end())
            {
                io_list.emplace_back(std::move(left), std::move(partner->second));
                // What is left in the right map after the loop is exactly the set without a left
                // partner.
                in_right.erase(partner);
            }
            else if (keepLeftAlone)
            {
                io_list.emplace_back(std::move(left), nullptr);
            }
        }
        if (keepRightAlone)
        {
            for (auto& [index, right] : in_right)
            {
                io_list.emplace_back(nullptr, std::move(right));
            }
        }
    }

    // Gives the blocks of both states back and destroys them. A one-sided pair has a single state,
    // and after a fallback there is none, so each is tested.
    void HybridHashJoinAlgorithm::DestroyStates()
    {
        for (std::unique_ptr<Partition>* state : {&m_leftState, &m_rightState})
        {
            if (*state)
            {
                // m_isLeftMaster must still describe the pass being ended, or the blocks would be
                // returned to the wrong counter. For this reason LoadMasterSlave ends the old pass
                // before it chooses new roles.
                const bool isSlave = (state == &m_leftState) ? !m_isLeftMaster : m_isLeftMaster;
                if (Partition::SLAVE_REPARTITION == (*state)->GetState())
                {
                    // The peak is held by the state itself and has to be read before the reset
                    // below.
                    m_peakSplitBlockBytes =
                        std::max(m_peakSplitBlockBytes, static_cast<const SlaveRepartitionState&>(**state).GetPeakBlockBytes());
                }
                RecycleBlocks((*state)->ReleaseBlocks(), isSlave);
                state->reset();
            }
        }
        m_dummySlaveUnit.reset();
    }

    // Collects what the pass leaves behind, then drops its states. Without a state there is
    // nothing to end, and m_notFirstPass stays as it was.
    void HybridHashJoinAlgorithm::FinishPass()
    {
        if (!m_leftState && !m_rightState)
        {
            return;
        }
        Partition* left = m_leftState.get();
        // Testing the left state is enough: a splitting pass makes both states of the repartition
        // kind, and the other passes make neither so. The left one is null when a one-sided pair
        // has just its right partition.
        const bool isRepartition =
            left && ((Partition::SLAVE_REPARTITION == left->GetState()) || (Partition::MASTER_REPARTITION == left->GetState()));
        if (isRepartition)
        {
            const auto takeSpilled = [](Partition* in_state) {
                return (Partition::SLAVE_REPARTITION == in_state->GetState())
                           ? static_cast<SlaveRepartitionState*>(in_state)->TakeSpilled()
                           : static_cast<MasterRepartitionState*>(in_state)->TakeSpilled();
            };
            const auto takeRetained = [](Partition* in_state) {
                return (Partition::SLAVE_REPARTITION == in_state->GetState())
                           ? static_cast<SlaveRepartitionState*>(in_state)->TakeRetained()
                           : static_cast<MasterRepartitionState*>(in_state)->TakeRetained();
            };
            PartitionMap leftSpilled = takeSpilled(m_leftState.get());
            // Has to be noted now, because the next statement moves the map away.
            const bool leftSpilledEmpty = leftSpilled.empty();
            MergePartitionMaps(std::move(leftSpilled), takeSpilled(m_rightState.get()), m_pending);
            if (m_retain)
            {
                // Retained parts were already joined in this pass, so they go to m_processed for a
                // replay, while the spilled ones above still wait for their join.
                MergePartitionMaps(takeRetained(m_leftState.get()), takeRetained(m_rightState.get()), m_processed);
            }
            else if (!m_notFirstPass && leftSpilledEmpty)
            {
                // Everything was joined in the first pass: the memory beyond the slave's blocks
                // is given back, keeping what a replay after Reset needs to run at all.
                Partition* slave = m_isLeftMaster ? m_rightState.get() : m_leftState.get();
                // The loans are settled here, ahead of DestroyStates, because RecycleMemory can
                // give back free blocks only. DestroyStates asks both states again and then
                // expects 0 from each.
                const std::uint64_t slaveBlocks = slave->ReleaseBlocks();
                Partition* master = m_isLeftMaster ? m_leftState.get() : m_rightState.get();
                RecycleBlocks(slaveBlocks, true);
                RecycleBlocks(master->ReleaseBlocks(), false);
                // Keeps the slave's blocks plus 2, or MIN_TOTAL_BLOCKS if that is more, but never
                // more than are free. A slave that held 40 of 100 blocks leads to 42 being kept if
                // the minimum is not larger.
                RecycleMemory(std::min(m_availableBlocks, std::max(slaveBlocks + 2, MIN_TOTAL_BLOCKS)));
            }
        }
        DestroyStates();
        m_notFirstPass = true;
    }

    // Ends the last pass, turns new memory into blocks and sets up the next pair; false means that
    // no pair is left. The order of choice is a one-sided pair, a join in memory, a split and
    // finally the fallback. The returned units stay owned by this object and last until the next
    // call.
    bool HybridHashJoinAlgorithm::LoadMasterSlave(ISlaveJoinUnit*& out_slave, IJoinUnit*& out_master)
    {
        FinishPass();
        const std::uint64_t blockSize = m_property.memoryBlockSize;
        // The first pass enters even with too small a balance, so that the minimum is checked;
        // later passes enter only if a whole block can be made. A balance of 2500 with blocks of
        // 1000 bytes gives 2 blocks and leaves 500.
        if (!(m_notFirstPass && (m_memoryBalance < blockSize)))
        {
            const std::uint64_t newBlocks = m_memoryBalance / blockSize;
            KELVO_TRACE(2, "memAvail: %llu, memBlockSize: %u, availBlocks: %llu, newBlocks: %llu",
                        static_cast<unsigned long long>(m_memoryBalance), static_cast<unsigned>(blockSize),
                        static_cast<unsigned long long>(m_availableBlocks), static_cast<unsigned long long>(newBlocks));
            if (m_availableBlocks + newBlocks < MIN_TOTAL_BLOCKS)
            {
                ThrowMemoryShortage();
            }
            m_availableBlocks += newBlocks;
            m_memoryBalance -= newBlocks * blockSize;
        }
        if (m_pending.empty())
        {
            return false;
        }
        PartitionPair pair = std::move(m_pending.front());
        m_pending.pop_front();
        Partition* l = pair.first.get();
        Partition* r = pair.second.get();
        KELVO_ASSERT_MSG(l || r, "l || r");
        if (!l || !r)
        {
            // MergePartitionMaps lets a lone partition through only on a preserved side, so it
            // becomes the master and its rows come out without a match. It is read through one
            // block, and the remaining blocks stay free.
            Partition* only = l ? l : r;
            m_isLeftMaster = (nullptr == r);
            auto master = std::make_unique<MasterPartitionState>(*only, nullptr, 1);
            out_master = master.get();
            (m_isLeftMaster ? m_leftState : m_rightState) = std::move(master);
            m_processed.push_back(std::move(pair));
            AssignBlocks(1, false);
            m_dummySlaveUnit = std::make_unique<DummySlaveUnit>();
            out_slave = m_dummySlaveUnit.get();
            return true;
        }
        const std::uint64_t needL = BlocksNeeded(l);
        const std::uint64_t needR = BlocksNeeded(r);
        const bool leftFits = needL <= m_availableBlocks;
        const bool rightFits = needR <= m_availableBlocks;
        // If both sides fit, the one with more blocks becomes the slave, the left one on a tie; if
        // one fits, that one does. With 50 free blocks, sides of 30 and 20 need 32 and 22, so the
        // side of 30 is the slave.
        if ((leftFits && (!rightFits || (l->GetNumBlocks() >= r->GetNumBlocks()))) || rightFits)
        {
            const bool leftIsSlave = leftFits && (!rightFits || (l->GetNumBlocks() >= r->GetNumBlocks()));
            Partition* slavePartition = leftIsSlave ? l : r;
            Partition* masterPartition = leftIsSlave ? r : l;
            m_isLeftMaster = !leftIsSlave;
            auto slave = std::make_unique<SlavePartitionState>(*slavePartition, masterPartition, m_keyComparator.get(),
                                                               m_availableBlocks - 1);
            auto master = std::make_unique<MasterPartitionState>(*masterPartition, slavePartition, 1);
            // The slave is made first, so it can learn of the master's state only now.
            slave->SetPairedPartition(master.get());
            // Matches are kept only where the slave side is preserved (left when the master is not).
            slave->SetTracksMatches(IsMasterPreserved(!m_isLeftMaster));
            out_slave = slave.get();
            out_master = master.get();
            (leftIsSlave ? m_leftState : m_rightState) = std::move(slave);
            (leftIsSlave ? m_rightState : m_leftState) = std::move(master);
            // Moving the pair moves its pointers and not the partitions, so the states can go on
            // using them. The pair is kept for a replay after Reset.
            m_processed.push_back(std::move(pair));
            AssignBlocks(1, true);
            return true;
        }
        const bool leftRepartitionable = l->IsRepartitionable();
        const bool rightRepartitionable = r->IsRepartitionable();
        bool leftIsSlave = false;
        // Chooses the side to split as slave. If only one can be split, it is that one. If both
        // can, an outer join on one side keeps its preserved side as master; otherwise the side
        // with more blocks is the slave, the left one on a tie. An inner join of 500 and 800
        // blocks takes the right side.
        if (leftRepartitionable &&
            !(rightRepartitionable && (RIGHT_OUTER_JOIN != m_joinType) &&
              ((l->GetNumBlocks() < r->GetNumBlocks()) || (LEFT_OUTER_JOIN == m_joinType))))
        {
            leftIsSlave = true;
        }
        else if (!rightRepartitionable)
        {
            // Neither split would pay: the pair is joined block by block.
            CreateFallBack(*l, *r);
            // The fallback reads through these partitions' data sources, so the pair must be kept;
            // m_processed also saves it for a replay.
            m_processed.push_back(std::move(pair));
            JoinUnitPair units(nullptr, nullptr);
            // If the fallback has no unit for this pair, the search goes on with the next one. The
            // pair has left m_pending, so the recursion ends at the latest when that list is
            // empty.
            if (!m_fallBack->LoadNextJoinUnit(units))
            {
                CloseFallBack();
                return LoadMasterSlave(out_slave, out_master);
            }
            m_isLeftMaster = m_fallBack->IsMasterLeft();
            // The first unit belongs to the left side and the second to the right. The cast holds
            // only for the side that is not the master, hence the role is fetched first.
            out_slave = static_cast<ISlaveJoinUnit*>(m_isLeftMaster ? units.second : units.first);
            out_master = m_isLeftMaster ? units.first : units.second;
            return true;
        }
        Partition* slavePartition = leftIsSlave ? l : r;
        Partition* masterPartition = leftIsSlave ? r : l;
        // The master gets one block more than there are buckets and the slave the rest. From 102
        // free blocks come 16 buckets, 17 blocks for the master and 85 for the slave.
        const std::uint32_t buckets = CalculateNumHashBuckets(m_availableBlocks);
        m_isLeftMaster = !leftIsSlave;
        // The pair's partitions live only as long as this pass.
        m_currentPair = std::move(pair);
        auto slave = std::make_unique<SlaveRepartitionState>(*slavePartition, masterPartition, m_keyComparator.get(),
                                                             m_availableBlocks - buckets - 1, m_retain, buckets, m_isCanceled);
        auto master = std::make_unique<MasterRepartitionState>(*masterPartition, slavePartition, buckets + 1u, buckets,
                                                               m_isCanceled, m_retain, IsMasterPreserved(m_isLeftMaster));
        slave->SetPairedPartition(master.get());
        // Matches are kept only where the slave side is preserved (left when the master is not).
        slave->SetTracksMatches(IsMasterPreserved(!m_isLeftMaster));
        out_slave = slave.get();
        out_master = master.get();
        (leftIsSlave ? m_leftState : m_rightState) = std::move(slave);
        (leftIsSlave ? m_rightState : m_leftState) = std::move(master);
        AssignBlocks(buckets + 1u, true);
        return true;
    }

    // Sets up the join of a pair that neither fits in memory nor can be split. No state holds
    // blocks at this time, so the whole free pool and the balance can be lent; they stay booked
    // here.
    void HybridHashJoinAlgorithm::CreateFallBack(Partition& in_left, Partition& in_right)
    {
        CloseFallBack();
        m_fallBack = std::make_unique<NBFallBackJoinAlgorithm>(
            in_left.GetDataSource(), in_right.GetDataSource(), m_joinType, m_property.m_leftRowSize,
            m_property.m_rightRowSize, m_property.memoryBlockSize, m_comparisonContext, m_isCanceled);
        for (std::size_t i = 0; i < m_property.m_leftKeyColumns.size(); ++i)
        {
            // Each key pair becomes one filter, using the columns of the key relations, not
            // positions in the key list.
            m_fallBack->AddFilter(m_property.m_leftKeyColumns[i], m_property.m_rightKeyColumns[i], 0);
        }
        m_fallBackAgent = std::make_unique<NoMoreMemoryAgent>();
        m_fallBack->SetMemoryAgent(m_fallBackAgent.get());
        const std::uint64_t held = m_availableBlocks * m_property.memoryBlockSize + m_memoryBalance;
        const std::uint64_t request = m_fallBack->GetMemoryRequest();
        if (request > held)
        {
            // Only the part missing from what is already held is requested. Without an agent, or
            // with a grant of 0, the join ends with the memory allocation error.
            const std::uint64_t granted = m_memoryAgent ? m_memoryAgent->RequestMemory(request - held) : 0;
            if (0 == granted)
            {
                // The key's text is in the product message file (the engine's file has none).
                KELVO_THROW(DSI::DSIException(Support::DIAG_MEM_ALLOC_ERR, Support::kelvo_wstring(Support::MessageKeys::MemAllocErr)));
            }
            m_memoryBalance += granted;
        }
        m_fallBack->Assign(m_availableBlocks * m_property.memoryBlockSize + m_memoryBalance);
        // The partitions may have been written or partly read before. Reset ends a file source's
        // writing phase and takes it back to its first block, which must happen before the
        // fallback opens.
        in_left.GetDataSource()->Reset();
        in_right.GetDataSource()->Reset();
        m_fallBack->Open(0);
        ++m_fallBackCount;
    }

    std::uint64_t HybridHashJoinAlgorithm::GetPartitionFileBytes() const
    {
        return m_partitionFile->GetFileEnd();
    }

    // Does nothing if no fallback is active, so it can be called on every way out. Clearing the
    // pointer also sends the row calls below back to the base class.
    void HybridHashJoinAlgorithm::CloseFallBack()
    {
        if (m_fallBack)
        {
            m_fallBack->Close();
            m_fallBack.reset();
        }
    }

    // An active fallback may hold several units for its pair, and these are used up first. When it
    // has no more, it is closed before the base class looks for the next unit.
    bool HybridHashJoinAlgorithm::LoadNextJoinUnit(JoinUnitPair& out_pair)
    {
        if (m_fallBack)
        {
            if (m_fallBack->LoadNextJoinUnit(out_pair))
            {
                return true;
            }
            CloseFallBack();
        }
        return JoinAlgorithmBase::LoadNextJoinUnit(out_pair);
    }

    // During a fallback the roles can change from unit to unit, so the fallback is asked and not
    // the flag stored when it began.
    bool HybridHashJoinAlgorithm::IsMasterLeft()
    {
        return m_fallBack ? m_fallBack->IsMasterLeft() : m_isLeftMaster;
    }

    void HybridHashJoinAlgorithm::Match()
    {
        m_fallBack ? m_fallBack->Match() : JoinAlgorithmBase::Match();
    }

    bool HybridHashJoinAlgorithm::IsOuterRow()
    {
        return m_fallBack ? m_fallBack->IsOuterRow() : JoinAlgorithmBase::IsOuterRow();
    }

    bool HybridHashJoinAlgorithm::MoveToNextMasterRow()
    {
        return m_fallBack ? m_fallBack->MoveToNextMasterRow() : JoinAlgorithmBase::MoveToNextMasterRow();
    }

    bool HybridHashJoinAlgorithm::MoveToNextSlaveRow()
    {
        return m_fallBack ? m_fallBack->MoveToNextSlaveRow() : JoinAlgorithmBase::MoveToNextSlaveRow();
    }

    void HybridHashJoinAlgorithm::StartSlaveScan()
    {
        m_fallBack ? m_fallBack->StartSlaveScan() : JoinAlgorithmBase::StartSlaveScan();
    }

    // Prepares the join to run again. The first call finds no retained parts, as m_retain was off,
    // so it turns it on and starts over from the inputs. Later calls leave the inputs alone and
    // replay the partitions.
    void HybridHashJoinAlgorithm::Reset()
    {
        if (!m_retain)
        {
            m_retain = true;
            CloseFallBack();
            m_leftRelation->Reset();
            m_rightRelation->Reset();
            DestroyStates();
            // Goes after DestroyStates, because the states were built from this pair's partitions.
            m_currentPair = PartitionPair();
            m_pending.clear();
            m_processed.clear();
            m_notFirstPass = false;
            CreateInitialPartitions();
            return;
        }
        CloseFallBack();
        for (std::unique_ptr<Partition>* state : {&m_leftState, &m_rightState})
        {
            if (*state && (Partition::MASTER_REPARTITION == (*state)->GetState()))
            {
                // A run that stopped early has not put the master's remaining rows into
                // partitions. They are moved through here so that the replay does not miss them.
                while ((*state)->MoveToNextRow())
                {
                }
            }
        }
        // Puts the spilled and retained parts of the interrupted pass on the lists, which must
        // happen before m_processed is emptied into m_pending.
        FinishPass();
        m_currentPair = PartitionPair();
        for (PartitionPair& pair : m_processed)
        {
            // Pairs not yet reached are still in m_pending. With the finished ones added behind
            // them, the list covers the whole join again, in a different order.
            m_pending.push_back(std::move(pair));
        }
        m_processed.clear();
    }

    void HybridHashJoinAlgorithm::DestroyBlocks()
    {
        CloseFallBack();
        m_leftRelation->Close();
        m_rightRelation->Close();
        DestroyStates();
        m_currentPair = PartitionPair();
        m_pending.clear();
        m_processed.clear();
        // DestroyStates has returned both loans, so the free blocks are now all the blocks the
        // join has.
        KELVO_ASSERT_MSG((0 == m_blocksForSlave) && (0 == m_blocksForMaster), "0 == m_blocksForSlave && 0 == m_blocksForMaster");
        // The blocks become plain bytes again, from which the first LoadMasterSlave after a new
        // Open makes its blocks.
        m_memoryBalance += m_availableBlocks * m_property.memoryBlockSize;
        m_availableBlocks = 0;
    }

    void HybridHashJoinAlgorithm::Close()
    {
        DestroyBlocks();
    }
}
