#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/TemporaryTable/ITemporaryTable.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo
{
    struct filemap;
    struct rowform;
    struct rowlist;
}

namespace Kelvo::Support
{
    class SwapFile;
}

namespace Kelvo::DSI
{
    class RowListAppender;
    class RowListView;
    class TemporaryTableInfo;

    /// A temporary table whose rows lie one after another in row-form layout in a row list
    /// over a memory-mapped file, read back a view (a run of consecutive rows) at a time. The
    /// block join keeps its inner side here, filled in batches and read view by view. Long
    /// columns keep their first 256 bytes in the row and the whole value in the long-data
    /// cache table of the description, as in TemporaryTable.
    ///
    /// Rows are appended with AppendRow, their cells written with WriteData, and committed one
    /// at a time with CommitRow; views close once they reach the view size in bytes. One
    /// table, one thread.
    class TableInRowlist : public ITemporaryTable
    {
    public:
        /// The number of bytes of a long value that a row keeps.
        static constexpr std::uint32_t s_maxCachedLOBSize = 256;

        /// Over a new file in the row-list folder of the driver (DSIDriverSingleton::
        /// GetChilbertFilePath). That folder is withheld when swap files are to be encrypted,
        /// and the table then refuses to be built ("FileMapCreationError") rather than write
        /// rows in the clear.
        TableInRowlist(std::unique_ptr<TemporaryTableInfo> in_info, std::uint64_t in_viewSize, bool in_referenceValues);

        /// Over a new file in the given folder. The file is created for the current user
        /// alone and unlinked at once.
        TableInRowlist(
            std::unique_ptr<TemporaryTableInfo> in_info,
            std::uint64_t in_viewSize,
            bool in_referenceValues,
            const Support::kelvo_wstring& in_folder);

        ~TableInRowlist() override;

        /// The table columns the rows store (empty: column 0 alone), and the row form over
        /// them, plus the bookmark column when the description has one.
        void InitializeColumns(const std::vector<std::uint16_t>& in_columnNumbers);

        // IResult ---------------------------------------------------------------------

        void CloseCursor() override;

        using IResult::RetrieveData;

        /// A cell of the current row (columns numbered as given to InitializeColumns).
        bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize) override;


        using IResult::GetRowCount;
        bool GetRowCount(std::uint64_t& out_rowCount) override;

        IColumns* GetSelectColumns() override;

        /// As TemporaryTable::Move over the committed rows; rows not yet flushed are
        /// flushed first.
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

        // ITemporaryTable ---------------------------------------------------------------

        void AppendRow() override;

        /// Stages a cell of the row being appended. Always false.
        bool WriteData(std::uint16_t in_column, Support::SqlData* in_sqlData, IResult* in_source) override;

        /// Decodes a view; its rows, or -1 past the last view.
        std::int64_t View(std::uint64_t in_view);

        /// The long value of a column that is not in the row, from the table's source. Here:
        /// InvalidOperationException.
        virtual bool RetrieveDataFromSource(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize);

        /// Stores the whole long value of a cell in the long-data cache. Here:
        /// InvalidOperationException.
        virtual bool WriteDataToCacheFromSource(std::uint16_t in_column, std::uint16_t in_sourceColumn, Support::SqlData* in_sqlData, IResult* in_source);

        /// Closes the last view.
        void FlushRows();

        /// Commits the staged row; true when its view was full and has been flushed.
        bool CommitRow();

        /// Views holding rows.
        std::uint64_t GetNonEmptyCount() const;

        std::uint64_t GetCurrentRow() const
        {
            return m_currentRow;
        }

        TemporaryTableInfo& GetInfo() const
        {
            return *m_info;
        }

    private:
        std::uint16_t GetColumnCount() const;
        bool IsCachedLongColumn(std::uint16_t in_column) const;
        bool CopyCell(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize);
        /// Counts what the file grew by against the swap-disk budget; "SwapLimitErr" past it.
        void AccountFileGrowth();

        std::unique_ptr<TemporaryTableInfo> m_info;
        std::uint64_t m_currentRow = 0;
        bool m_hasMoved = false;
        bool m_isFlushed = true;
        std::vector<std::uint8_t> m_bookmarkBuffer;
        std::unique_ptr<Support::SwapFile> m_file;
        filemap* m_fileMap = nullptr;
        rowform* m_rowForm = nullptr;
        rowlist* m_rowList = nullptr;
        std::uint64_t m_viewSize;
        std::vector<std::uint16_t> m_columnNumbers;
        std::vector<bool> m_isVariableLength;
        std::unique_ptr<RowListView> m_view;
        std::unique_ptr<RowListAppender> m_appender;
        bool m_referenceValues;
    };
}
