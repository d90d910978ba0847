#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IRowView.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/PartitionFile.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class JoinLongDataCache;

    /// Where the rows of a hash-join partition come from: an input relation, or the
    /// partition's blocks in the partition file. A stored row has one cell per needed column
    /// (in column order; a long column's cell is the long-data marker) and a last cell with
    /// the row's 64-bit hash; the column map gives each column's cell (-1: not stored) and
    /// ends with the hash cell.
    class HHDataSource : public StoredHashRowView, public ETRelationalExpr
    {
    public:
        ~HHDataSource() override;

        /// A copy for a partition state (the partition file is shared).
        virtual HHDataSource* Clone() const = 0;

        /// The partition's next block into io_block; true while more follow.
        virtual bool LoadBlock(MemBlock& io_block) = 0;

        /// Appends the block to the partition.
        virtual void WriteBlock(MemBlock& in_block) = 0;

        virtual bool IsFileDataSource() const = 0;

        void MarkClosed()
        {
            m_isOpen = false;
        }

        const std::vector<std::int16_t>* GetColumnMap() const
        {
            return m_columnMap;
        }

        std::uint16_t GetMappedColumnCount() const
        {
            return m_mappedColumnCount;
        }

        const std::vector<bool>& GetLongDataFlags() const
        {
            return m_longDataFlags;
        }

        /// The block the rows are read from (not owned); SEInvalidOperationException
        /// ("SetCache") when one is set already.
        void SetCache(MemBlock* in_block);

        /// Clears the block, forgets it and returns it (null when none).
        MemBlock* ReleaseCache();

        JoinLongDataCache* GetLongDataCache() const
        {
            return m_longDataCache;
        }

        std::vector<ETDataRequest>& GetDataRequests()
        {
            return m_dataRequests;
        }

        const Support::SharedPtr<PartitionFile>& GetPartitionFile() const
        {
            return m_partitionFile;
        }

        void UpdateInfoColumn(const void* in_data, std::int32_t in_length) override;

        /// Appends the current row's stored cells, all but the hash cell, to the block as
        /// they are; answers their data bytes.
        std::uint64_t AppendStoredCells(MemBlock& io_block) const;

        /// The bytes the current row takes in a block, as MemBlock::GetSize counts them: its
        /// values and its cells.
        std::uint64_t GetStoredRowSize() const;

        using IRowView::GetColumnSpan;

        /// True when the column is stored (its map entry is not -1).
        bool GetDataNeeded(std::uint16_t in_column) const override;

        /// Refused: a data source takes no part in tree walks or visits.
        void AcceptVisitor(ETNodeVisitor* in_visitor) override;
        ETNodeType GetNodeType() const override;
        ETNode* GetChild(std::size_t in_index) override;

        std::size_t GetChildCount() const override
        {
            return 0;
        }

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        /// Refused: no bookmarks.
        std::uint32_t GetBookmarkSize() override;
        const void* GetBookmark() override;
        bool GotoBookmark(const void* in_bookmark) override;

    protected:
        HHDataSource(const std::vector<std::int16_t>* in_columnMap, std::uint16_t in_mappedColumnCount,
                     JoinLongDataCache* in_longDataCache, Support::SharedPtr<PartitionFile> in_partitionFile);

        HHDataSource(const HHDataSource& in_other);

        /// The cell of a column (-1 when not stored).
        std::int16_t CellOf(std::uint16_t in_column) const;

        /// The hash cell's block row: the current row.
        virtual std::uint32_t CurrentRow() const = 0;

        std::uint64_t ReadRowHash() override;

        /// Gives the cells their requests: the column's type, the marker type for long
        /// columns, the hash type for the hash cell.
        void TypeRequests(const DSI::IColumns& in_columns);

        const std::vector<std::int16_t>* m_columnMap;
        std::uint16_t m_mappedColumnCount;
        JoinLongDataCache* m_longDataCache;
        std::unique_ptr<Support::SqlTypeMetadata> m_markerType;
        std::vector<bool> m_longDataFlags;
        std::vector<ETDataRequest> m_dataRequests;
        bool m_isOpen = false;
        Support::SharedPtr<PartitionFile> m_partitionFile;
        MemBlock* m_memblock = nullptr;
    };

    /// Reads an input relation of the join and stages each row it moves to in a one-row
    /// block, so that the row can be hashed and written to a partition.
    class HHRelationalDataSource : public HHDataSource
    {
    public:
        /// Nothing is owned. A long column needs a long-data cache.
        HHRelationalDataSource(ETRelationalExpr* in_relation, JoinLongDataCache* in_longDataCache,
                               const std::vector<std::int16_t>* in_columnMap, std::uint16_t in_mappedColumnCount,
                               Support::SharedPtr<PartitionFile> in_partitionFile);

        HHDataSource* Clone() const override;

        bool LoadBlock(MemBlock& io_block) override;
        void WriteBlock(MemBlock& in_block) override;

        bool IsFileDataSource() const override
        {
            return false;
        }

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IColumns* GetColumns() const override;
        std::uint16_t GetColumnCount() const override;

        using IRowView::GetColumnSpan;

        const void* GetColumnSpan(std::uint16_t in_column, std::uint32_t& out_length) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("HHRelationalDataSource");
        }

        void Open(const Context& in_context) override;
        void Close() override;
        void Reset() override;
        bool GetRowCount(std::uint64_t& out_count) override;
        bool IsOffsetSupported() const override;
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;
        bool MarkCell(std::uint16_t in_column) override;

        /// Stages up to in_rows rows (at least 1) at each move that finds no staged row left,
        /// so that a reader can hash a run of rows and ask for their table slots before it
        /// probes with the first. While more than one row is staged the relation is ahead of
        /// the current row, whose values are then read from the block. Refused (false, one
        /// row as before) where a long column is stored: its value is read from the relation.
        bool SetReadAhead(std::uint32_t in_rows);

        /// The current row's place among the rows staged by the last move that read the
        /// relation (0 right after such a move), and how many that move staged.
        std::uint32_t GetStagedRow() const
        {
            return m_stagedRow;
        }

        std::uint32_t GetStagedCount() const
        {
            return m_stagedCount;
        }

        /// Makes staged row in_row (below GetStagedCount) the current one, for a reader that
        /// looks at the staged rows before it moves through them.
        void SelectStagedRow(std::uint32_t in_row);

    protected:
        /// Moves the relation and stages the row: the needed cells, long values through the
        /// long-data cache, and a placeholder for the hash. A value longer than its column's
        /// declared length raises the right-truncation error (22001). With read-ahead, a move
        /// goes to the next staged row and reads the relation only when none is left.
        bool DoMove(const ETMoveRequest& in_request) override;

        std::uint32_t CurrentRow() const override
        {
            return m_stagedRow;
        }

    private:
        /// Appends the relation's current row to the block.
        void StageRow();

        ETRelationalExpr* m_relation;
        std::vector<std::unique_ptr<ETDataRequest>> m_longDataRequests;
        std::uint32_t m_readAhead = 1;
        std::uint32_t m_stagedRow = 0;
        std::uint32_t m_stagedCount = 0;
        /// The relation answered that it has no more rows (read-ahead only).
        bool m_relationDone = false;
    };

    /// Reads one partition back from the partition file block by block, and writes its
    /// blocks while it is being filled (until the first move or Reset).
    class HHFileDataSource : public HHDataSource
    {
    public:
        /// A source for a new partition, set up like the parent partition's source.
        HHFileDataSource(const HHDataSource& in_source, std::uint64_t in_partitionNumber);

        HHDataSource* Clone() const override;

        bool LoadBlock(MemBlock& io_block) override;

        /// Asserts that the partition is still being written.
        void WriteBlock(MemBlock& in_block) override;

        bool IsFileDataSource() const override
        {
            return true;
        }

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IColumns* GetColumns() const override;
        std::uint16_t GetColumnCount() const override;

        using IRowView::GetColumnSpan;

        const void* GetColumnSpan(std::uint16_t in_column, std::uint32_t& out_length) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("HHFileDataSource");
        }

        void Open(const Context& in_context) override;

        void Close() override
        {
        }

        /// Rewinds to the partition's first block; ends the writing phase.
        void Reset() override;

        /// Unknown while writing; then the rows written.
        bool GetRowCount(std::uint64_t& out_count) override;

        bool IsOffsetSupported() const override
        {
            return false;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

        std::uint64_t GetPartitionNumber() const
        {
            return m_partitionNumber;
        }

    protected:
        bool DoMove(const ETMoveRequest& in_request) override;

        std::uint32_t CurrentRow() const override;

    private:
        std::uint64_t m_partitionNumber;
        bool m_hasMoreBlocks = true;
        std::int32_t m_currentRow = -1;
        DSI::IColumns* m_columns;
        std::uint64_t m_rowCount = 0;
        bool m_isWriting = true;
    };
}
