#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Relational/ETSeekConditionGenerator.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::SQLEngine
{
    class DSIExtIndex;
    class DSIExtResultSet;

    /// Reads the rows of a data-engine index, positioned by the seek condition its generator
    /// builds from the current seek values (the whole index without a generator). An
    /// unchanged condition rewinds the index instead of seeking again; a condition that can
    /// match nothing yields no rows without touching the index. Forward only.
    class ETIndex : public ETRelationalExpr
    {
    public:
        /// The index and the generator (may be null) are taken over. A null table fails
        /// "!m_table.IsNull()", a null index "!m_index.IsNull()".
        ETIndex(
            Support::SharedPtr<DSIExtResultSet> in_table,
            std::unique_ptr<DSIExtIndex> in_index,
            std::unique_ptr<ETSeekConditionGenerator> in_generator,
            bool in_supplyNullRow);

        ~ETIndex() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_INDEX;
        }

        std::size_t GetChildCount() const override
        {
            return m_generator ? 1 : 0;
        }

        /// The generator; SEInvalidArgumentException otherwise.
        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override;

        /// Forward only, else SEInvalidArgumentException.
        void Open(const Context& in_context) override;
        void Close() override;

        bool IsOpen() const override
        {
            return m_isOpen;
        }

        /// Seeks again with fresh inputs.
        void Reset() override;

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;
        DSI::IColumns* GetColumns() const override;
        std::uint16_t GetColumnCount() const override;
        bool GetDataNeeded(std::uint16_t in_column) const override;

        /// Unknown.
        bool GetRowCount(std::uint64_t& out_count) override;

        bool IsOffsetSupported() const override
        {
            return false;
        }

        /// A table column the index does not carry fails its assertion.
        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t) override
        {
            return false;
        }

        bool IsUpdatable() const override
        {
            return true;
        }

        /// No bookmarks of its own (size 0; the others refuse).
        std::uint32_t GetBookmarkSize() override
        {
            return 0;
        }

        const void* GetBookmark() override;
        bool GotoBookmark(const void* in_bookmark) override;

        /// The next row of the current seek (seeking first when none was made).
        bool MoveToNextRow();

        /// Seeks anew with fresh inputs; true when the rows may differ from the last pass.
        bool SeekAndReset();

        DSIExtIndex& GetIndex() const;

        /// The index column that carries a table column; "in_columnIndex <
        /// m_columnMap.size()" and "SE_INVALID_COLUMN_NUMBER != mappedColumn" must hold.
        std::uint16_t GetMappedColumnIndex(std::uint16_t in_columnIndex) const;

        // The writes go through the index: it keeps its own rows and the table's in step.
        void AppendRow();
        void DeleteRow();
        void OnFinishDMLBatch();
        void OnFinishRowUpdate();
        void OnStartDMLBatch(std::int32_t in_kind, std::int64_t in_rowCount);
        void OnStartRowUpdate();
        bool WriteData(std::uint16_t in_column, Support::SqlData* in_sqlData, std::uint32_t in_offset, bool in_isDefault);

    protected:
        /// DSI_DIR_NEXT only, else SEInvalidArgumentException.
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        /// Positions the index for the current seek values; true when it did so by a new (or
        /// newly empty) condition.
        bool Seek();

        bool m_isOpen = false;
        bool m_isSought = false;
        bool m_supplyNullRow;
        bool m_hasRow = false;
        bool m_isNoMatch = false;
        Support::SharedPtr<DSIExtResultSet> m_table;
        std::unique_ptr<DSIExtIndex> m_index;
        std::unique_ptr<ETSeekConditionGenerator> m_generator;
        std::vector<std::uint16_t> m_columnMap;
    };
}
