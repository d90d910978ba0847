#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "SQLEngine/Common/ETDataRequest.h"

namespace Kelvo::SQLEngine
{
    class HHDataSource;
    class RowHasher;

    /// One side's share of a hash join's rows for one range of hash values, with what the
    /// join needs to plan its next pass: blocks and bytes written, and a 16-bucket histogram
    /// of bytes over the next hash bits.
    class Partition
    {
    public:
        enum State : std::int32_t
        {
            PLAIN_PARTITION = 0,
            SLAVE_PARTITION = 1,
            MASTER_PARTITION = 2,
            SLAVE_REPARTITION = 3,
            MASTER_REPARTITION = 4
        };

        /// Buckets of the histogram, and the hash bits they take.
        static constexpr std::uint32_t HISTOGRAM_BUCKETS = 16;
        static constexpr std::uint8_t HASH_RESERVE = 4;

        /// Owns the data source; the key columns and the generator are the join's.
        Partition(std::uint64_t in_partitionNumber, HHDataSource* in_dataSource,
                  const std::vector<std::uint16_t>* in_keyColumns, std::uint64_t in_largestRowSize,
                  std::uint32_t in_blockSize, std::mt19937* in_random);

        /// Takes over a partition: its data source is cloned, its histogram copied.
        Partition(const Partition& in_other);

        Partition& operator=(const Partition&) = delete;

        virtual ~Partition();

        virtual bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request);
        virtual bool MarkCell(std::uint16_t in_column);

        /// Closes the data source.
        virtual void Release();

        virtual bool MoveToNextRow();
        virtual void Match();

        /// The blocks assigned (now 0); 0 for a plain partition.
        virtual std::uint64_t ReleaseBlocks();

        /// A histogram of 16 zero buckets and its hasher at the free bits; nothing measured.
        void InitHistogram();

        /// A new histogram hasher at the current free bits; the buckets stay.
        void RenewHistogramHasher();

        void MarkUnmeasured();

        void AddSize(std::uint64_t in_bytes)
        {
            m_totalBytes += in_bytes;
        }

        /// Counts a written block as the blocks of the common size its bytes fill (a block
        /// holding a row larger than one is charged as many).
        void IncrementBlockCount(std::uint64_t in_blocks = 1)
        {
            m_blockCount += in_blocks;
        }

        std::uint64_t GetNumBlocks() const
        {
            return m_blockCount;
        }

        std::uint64_t GetTotalBytes() const
        {
            return m_totalBytes;
        }

        std::uint64_t GetPartitionNumber() const
        {
            return m_partitionNumber;
        }

        HHDataSource* GetDataSource() const
        {
            return m_dataSource.get();
        }

        const std::vector<std::uint16_t>* GetKeyColumns() const
        {
            return m_keyColumns;
        }

        RowHasher* GetHistogramHasher() const
        {
            return m_histogramHasher.get();
        }

        const std::vector<std::uint64_t>& GetHistogram() const
        {
            return m_hashHistogram;
        }

        void UpdateRepartitionHistogram(std::uint32_t in_hashCode, std::uint64_t in_bytes);

        /// Whether a further split would pay: never written, or no sixteenth of the hash range
        /// holds three quarters or more of the bytes.
        bool IsRepartitionable() const;

        std::uint8_t GetFreeHashBits() const
        {
            return m_freeHashBits;
        }

        void SetFreeHashBits(std::uint8_t in_bits)
        {
            m_freeHashBits = in_bits;
        }

        bool GetRecompute() const
        {
            return m_recompute;
        }

        void SetRecompute(bool in_recompute)
        {
            m_recompute = in_recompute;
        }

        static std::uint8_t GetHashReserve()
        {
            return HASH_RESERVE;
        }

        std::int32_t GetState() const
        {
            return m_state;
        }

        Partition* GetPairedPartition() const
        {
            return m_pairedPartion;
        }

        /// Pairs both partitions with each other (null unpairs this one).
        void SetPairedPartition(Partition* in_other);

    protected:
        std::int32_t m_state = PLAIN_PARTITION;
        Partition* m_pairedPartion = nullptr;
        std::unique_ptr<HHDataSource> m_dataSource;
        std::uint64_t m_assignedBlocks = 0;
        std::uint64_t m_largestRowSize;
        std::uint32_t m_blockSize;
        std::uint32_t m_rowsPerBlockHint = 0;
        const std::vector<std::uint16_t>* m_keyColumns;
        std::mt19937* m_random;
        std::uint64_t m_partitionNumber;
        std::vector<std::uint64_t> m_hashHistogram;
        std::unique_ptr<RowHasher> m_histogramHasher;
        std::uint64_t m_totalBytes = UINT64_MAX;
        std::uint64_t m_blockCount = UINT64_MAX;
        std::uint8_t m_freeHashBits = 64;
        bool m_recompute = true;

    private:
        std::unique_ptr<RowHasher> MakeHistogramHasher() const;
    };
}
