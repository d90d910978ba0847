#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IJoinAlgorithm.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/MemBlock.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/PagedBitSet.h"

namespace Kelvo::Support
{
    class SqlData;
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class ETTableInRowlist;
    class JoinLongDataCache;

    /// Stands in for a block when a relation has no needed column: it only counts the cells
    /// appended, so that the rows still come out the right number of times.
    class DummyMemBlock : public MemBlock
    {
    public:
        explicit DummyMemBlock(std::uint16_t in_columnCount);

        void Reset() override
        {
            m_cellCount = 0;
        }

        bool CanAppendRow(bool /*in_exact*/) override
        {
            return true;
        }

        void WriteData(const void* /*in_data*/, std::int32_t /*in_length*/) override
        {
            ++m_cellCount;
        }

        void WriteData(const Support::SqlData* /*in_value*/) override
        {
            ++m_cellCount;
        }

        void Clear() override
        {
            m_cellCount = 0;
        }

        /// SEInvalidOperationException ("GetNumRows") when a row is only partly appended.
        std::uint32_t GetNumRows() const override;

        std::uint64_t GetRequiredMemory() const override
        {
            return 0;
        }

        std::uint64_t GetMemUsage() const override
        {
            return 0;
        }

    private:
        std::uint16_t m_columnCount;
        std::uint64_t m_cellCount = 0;
    };

    /// The slave side of a nested-block join: a block of the slave relation's rows held in
    /// memory, as many as its capacity takes. Long values are kept in a long-data cache and
    /// only their markers in the block.
    class InMemJoinUnit : public ISlaveJoinUnit
    {
    public:
        /// The relation is not owned.
        explicit InMemJoinUnit(ETRelationalExpr* in_relation);

        ~InMemJoinUnit() override;

        /// Copies the relation's current row into the block (SEInvalidOperationException
        /// "AppendRow" when it has no room).
        void AppendRow(ETRelationalExpr& in_relation);

        bool CanAppendRow()
        {
            return m_memBlock->CanAppendRow(false);
        }

        /// Empties the block and forgets the matches.
        void Reset();

        /// Grows the block's capacity, once the long-data reserve is paid. Bytes the block
        /// cannot use (it never exceeds INT32_MAX) are answered back unused.
        std::uint64_t AddMemory(std::uint64_t in_bytes);

        /// The long-data reserve plus what one row needs.
        std::uint64_t GetMemoryUsage() const;

        std::uint64_t GetNumRows() const
        {
            return m_numOfRows;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

        void Release() override;
        bool MoveToNextRow() override;
        void Match() override;

        std::uint64_t Position(std::uint64_t /*in_key*/) override
        {
            m_currentRow = -1;
            return 0;
        }

        bool MoveToNextUnmatchedRow() override;

        void Rewind() override
        {
            m_currentRow = -1;
        }

        bool HasUnmatchedRow() override;

    private:
        std::uint64_t NextUnmatchedRow(std::uint64_t in_from) const;

        std::uint64_t LongDataReserve() const;

        std::int32_t m_currentRow = -1;
        std::vector<bool> m_matched;
        std::int64_t m_memoryBalance = 0;
        std::unique_ptr<MemBlock> m_memBlock;
        std::map<std::uint16_t, std::uint16_t> m_columnIndexMap;
        std::vector<std::unique_ptr<ETDataRequest>> m_requests;
        std::vector<bool> m_isLongData;
        std::unique_ptr<JoinLongDataCache> m_longDataCache;
        std::unique_ptr<Support::SqlTypeMetadata> m_markerType;
        std::unique_ptr<Support::SqlData> m_fileMarkerData;
        std::uint64_t m_numOfRows = 0;
    };

    /// The master side of a nested-block join: the relation read row by row, once per slave
    /// block. For a full outer join a bit per master row records whether it matched in any
    /// block.
    class RelationWrapperJoinUnit : public IJoinUnit
    {
    public:
        /// The relation is not owned; in_trackUnmatched for full outer joins.
        RelationWrapperJoinUnit(ETRelationalExpr* in_relation, bool in_trackUnmatched,
                                const std::atomic<bool>* in_isCanceled);

        ~RelationWrapperJoinUnit() override;

        void Open();
        void Close();

        /// Back to the first row and every match forgotten.
        void Reset();

        /// Back to the first row, keeping the matches.
        void ResetRelation();

        /// SEInvalidOperationException ("IsCurRowUnmatched") unless matches are tracked.
        bool IsCurRowUnmatched();

        /// Takes what it still lacks of its request out of the offer; answers the bytes taken.
        std::uint64_t TakeMemory(std::uint64_t in_bytes);

        std::uint64_t GetMemoryRequest() const
        {
            return m_bytesRequested;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

        void Release() override
        {
        }

        bool MoveToNextRow() override;
        void Match() override;

        std::uint64_t Position(std::uint64_t /*in_key*/) override
        {
            return 0;
        }

    private:
        ETRelationalExpr* m_relation;
        std::int64_t m_currentRow = -1;
        std::unique_ptr<PagedBitSet> m_tracker;
        bool m_trackUnmatched;
        bool m_isFirstMove = true;
        std::uint64_t m_bytesAssigned = 0;
        std::uint64_t m_bytesRequested;
        const std::atomic<bool>* m_isCanceled;
    };

    /// One block of a row-list table as a join unit: the block join pairs a block of each
    /// side. Blocks are first loaded in order, so the unit learns where each one starts.
    class BlockJoinUnit : public ISlaveJoinUnit
    {
    public:
        /// The table is not owned.
        explicit BlockJoinUnit(ETTableInRowlist* in_table);

        /// Loads the block; whether it has a row.
        bool LoadBlock(std::uint64_t in_block);

        /// No block loaded, not positioned.
        void Unload();

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

        void Release() override
        {
            Unload();
        }

        bool MoveToNextRow() override;

        void Match() override
        {
        }

        /// The block loaded last.
        std::uint64_t GetBlockIndex() const
        {
            return m_block;
        }

        /// Loads block in_key; answers 1 when it has a row, else 0.
        std::uint64_t Position(std::uint64_t in_key) override
        {
            return LoadBlock(in_key) ? 1 : 0;
        }

        bool MoveToNextUnmatchedRow() override
        {
            return false;
        }

        void Rewind() override
        {
            m_isPositioned = false;
        }

        bool HasUnmatchedRow() override
        {
            return false;
        }

    private:
        ETTableInRowlist* m_table;
        std::int32_t m_rowCount = -1;
        std::uint64_t m_block = 0;
        bool m_isPositioned = false;
        std::int32_t m_currentRow = 0;
        /// The first row number of every block loaded so far (one more entry: the next
        /// block's start).
        std::vector<std::int64_t> m_blockStarts{0};
        std::int64_t m_blockStart = 0;
    };
}
