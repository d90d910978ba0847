/*
 * Holds the bookkeeping for one side's partition of a hash join, with default row operations that
 * do nothing or report no data. InitHistogram starts the measuring, after which sizes, block
 * counts and histogram buckets add up as rows are written. IsRepartitionable then judges from the
 * buckets whether another split would spread the bytes.
 */
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/Partition.h"

#include <algorithm>

#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/HHDataSource.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/RowHasher.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    Partition::Partition(std::uint64_t in_partitionNumber, HHDataSource* in_dataSource,
                         const std::vector<std::uint16_t>* in_keyColumns, std::uint64_t in_largestRowSize,
                         std::uint32_t in_blockSize, std::mt19937* in_random) :
        m_dataSource(in_dataSource),
        m_largestRowSize(in_largestRowSize),
        m_blockSize(in_blockSize),
        m_keyColumns(in_keyColumns),
        m_random(in_random),
        m_partitionNumber(in_partitionNumber)
    {
    }

    // The copy keeps the same partner, but the partner goes on pointing at the original until
    // SetPairedPartition links the two. Key columns and random generator stay shared.
    Partition::Partition(const Partition& in_other) :
        m_state(in_other.m_state),
        m_pairedPartion(in_other.m_pairedPartion),
        m_dataSource(in_other.m_dataSource ? in_other.m_dataSource->Clone() : nullptr),
        m_assignedBlocks(in_other.m_assignedBlocks),
        m_largestRowSize(in_other.m_largestRowSize),
        m_blockSize(in_other.m_blockSize),
        m_rowsPerBlockHint(in_other.m_rowsPerBlockHint),
        m_keyColumns(in_other.m_keyColumns),
        m_random(in_other.m_random),
        m_partitionNumber(in_other.m_partitionNumber),
        m_hashHistogram(in_other.m_hashHistogram),
        m_totalBytes(in_other.m_totalBytes),
        m_blockCount(in_other.m_blockCount),
        m_freeHashBits(in_other.m_freeHashBits),
        m_recompute(in_other.m_recompute)
    {
        if (in_other.m_histogramHasher)
        {
            // The hasher is owned uniquely, so the copy builds its own from the free hash bits
            // already copied above.
            m_histogramHasher = MakeHistogramHasher();
        }
    }

    Partition::~Partition() = default;

    bool Partition::RetrieveData(std::uint16_t /*in_column*/, ETDataRequest& /*io_request*/)
    {
        return false;
    }

    bool Partition::MarkCell(std::uint16_t /*in_column*/)
    {
        return false;
    }

    void Partition::Release()
    {
        if (m_dataSource)
        {
            m_dataSource->Close();
        }
    }

    bool Partition::MoveToNextRow()
    {
        return false;
    }

    void Partition::Match()
    {
    }

    std::uint64_t Partition::ReleaseBlocks()
    {
        return 0;
    }

    std::unique_ptr<RowHasher> Partition::MakeHistogramHasher() const
    {
        // The second argument is the number of hash bits already used up: 64 free bits give 0, 60
        // give 4.
        return std::make_unique<RowHasher>(HISTOGRAM_BUCKETS, static_cast<std::uint8_t>(64 - m_freeHashBits), m_random,
                                           false);
    }

    void Partition::InitHistogram()
    {
        m_hashHistogram.assign(HISTOGRAM_BUCKETS, 0);
        m_histogramHasher = MakeHistogramHasher();
        // Both counters start at UINT64_MAX, meaning unmeasured. They must be zeroed before
        // anything is added, or the sum wraps: adding 10 bytes to that value would give 9.
        m_totalBytes = 0;
        m_blockCount = 0;
    }

    void Partition::RenewHistogramHasher()
    {
        // SetFreeHashBits alone does not touch an existing hasher; the new bit count takes effect
        // here. Without a histogram there is nothing to renew.
        if (m_histogramHasher)
        {
            m_histogramHasher = MakeHistogramHasher();
        }
    }

    void Partition::MarkUnmeasured()
    {
        m_totalBytes = UINT64_MAX;
        m_blockCount = UINT64_MAX;
    }

    void Partition::UpdateRepartitionHistogram(std::uint32_t in_hashCode, std::uint64_t in_bytes)
    {
        // Before InitHistogram there are no buckets, so every hash code fails this check.
        KELVO_ASSERT_MSG(in_hashCode < m_hashHistogram.size(), "in_hashCode < m_hashHistogram.size()");
        m_hashHistogram[in_hashCode] += in_bytes;
    }

    bool Partition::IsRepartitionable() const
    {
        if (m_hashHistogram.empty())
        {
            return true;
        }
        const std::uint64_t largest = *std::max_element(m_hashHistogram.begin(), m_hashHistogram.end());
        // With 1000 bytes in total the threshold is 750: a largest bucket of 749 allows a split,
        // 750 does not. A measured but empty partition compares 0 with 0 and is not split. The
        // float makes the threshold approximate for large totals.
        const std::uint64_t threshold =
            static_cast<std::uint64_t>(static_cast<float>(m_totalBytes) * 0.75f);
        return largest < threshold;
    }

    void Partition::SetPairedPartition(Partition* in_other)
    {
        m_pairedPartion = in_other;
        // Passing null clears this side only; the former partner keeps its pointer.
        if (nullptr != in_other)
        {
            in_other->m_pairedPartion = this;
        }
    }
}
