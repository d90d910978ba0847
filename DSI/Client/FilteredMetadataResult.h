#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IResult.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    class DSIMetadataColumns;
    class DSIMetadataFilter;
    class DSIMetadataSource;
    class DSIOutputMetadataColumn;
    class IColumn;

    /// The result of a catalog function: a forward-only result set over a driver's metadata
    /// source whose columns are the catalog result schema (the output columns, then the
    /// source's own custom columns). With driver-side filtering on, each row of the source
    /// is offered only when every filter of the call passes it; with it off the source
    /// alone is trusted. Rows are never buffered.
    ///
    /// One statement uses the result at a time.
    class FilteredMetadataResult : public IResult
    {
    public:
        /// Takes over the source at once (also when construction fails, which destroys
        /// it), then the columns and the filters (the vectors come back empty). With
        /// driver-side filtering on, the source first takes over the filters it applies
        /// itself. A null source raises DSIException "MetadataSourceNotFound". The log (not
        /// owned) outlives the result.
        FilteredMetadataResult(
            std::unique_ptr<DSIMetadataSource> in_metadataSource,
            std::vector<std::unique_ptr<DSIOutputMetadataColumn>>& io_columns,
            std::vector<std::unique_ptr<DSIMetadataFilter>>& io_filters,
            Support::ILogger* in_log,
            bool in_isDriverSideFiltering);

        ~FilteredMetadataResult() override;

        /// Refused: "FuncNotSupported".
        std::uint64_t BulkFetch(const BulkFetchRequest& in_request) override;

        /// Closes the source's cursor.
        void CloseCursor() override;

        void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) override;

        /// False for a column never marked.
        bool GetDataNeeded(std::uint16_t in_column) override;

        using IResult::RetrieveData;

        /// The current row's value of the column: the source's value of an output column's
        /// tag, NULL for a derived column, the source's value of a custom column. A column
        /// beyond them raises BadColumnException "InvalidColumnNum".
        bool RetrieveData(
            std::uint16_t in_column,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        /// Refused: "CellmarkingNotSupported".
        void MarkCell(const void* in_cellMarker) override;

        /// RESULT_SET.
        ResultType GetResultType() override;

        /// Whether GetRowCount has a count.
        bool HasRowCount() override;

        /// The source's row count when it knows one and no filter of the driver is pending
        /// (filtering makes the count unknown).
        bool GetRowCount(std::uint64_t& out_rowCount) override;
        using IResult::GetRowCount;

        IColumns* GetSelectColumns() override;

        /// False.
        bool IsBulkFetchSupported(const BulkFetchRequest& in_request) override;

        /// Only forward-only (0); any other type raises "CursorTypeNotSupported".
        void SetCursorType(std::uint32_t in_cursorType) override;

        /// Ignored.
        void SetFetchRowsetSize(std::uint64_t in_rowsetSize) override;

        /// The next row of the source that passes every filter; false at the end.
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

        /// The value of a derived column (kind 201): NULL, nothing remaining.
        virtual bool GetDerivedMetadata(
            std::int32_t in_columnKind,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize);

    private:
        void Init(
            std::vector<std::unique_ptr<DSIOutputMetadataColumn>>& io_columns,
            std::vector<std::unique_ptr<DSIMetadataFilter>>& io_filters);

        /// Whether the source's current row passes every filter.
        bool MatchesFilters();

        std::unique_ptr<DSIMetadataSource> m_rawData;
        std::vector<std::unique_ptr<DSIOutputMetadataColumn>> m_outputColumns;
        std::vector<std::unique_ptr<DSIOutputMetadataColumn>> m_customColumns;
        std::vector<std::unique_ptr<DSIMetadataFilter>> m_filters;
        Support::ILogger* m_log;
        std::vector<std::uint8_t> m_dataNeeded;

        /// The column lists as the column view reads them.
        std::vector<IColumn*> m_outputColumnView;
        std::vector<IColumn*> m_customColumnView;
        std::unique_ptr<DSIMetadataColumns> m_columns;

        const bool m_isDriverSideFiltering;
    };
}
