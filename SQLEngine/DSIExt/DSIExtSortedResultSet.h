#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IResult.h"
#include "SQLEngine/DSIExt/DSIExtSqlDataEngine.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IStatement;
}

namespace Kelvo::SQLEngine
{
    class DSIExtCustomBehaviorProvider;
    class DSIExtDataEngineContext;

    /// A result in the order of its sort specifications: the constructor reads the whole
    /// source (every column), turns each sort column into its sort key (the provider's
    /// sort-key getters, character columns through their collation) and orders the rows
    /// stably by those keys, NULL first or last as the connection's null collation says; the
    /// first move then stands on the first sorted row. The data engine wraps catalog results
    /// in it for their ODBC order.
    ///
    /// The rows are held in memory, which suits catalog results; the sorted temporary table,
    /// which spills to disk, takes this place once temporary tables are part of this driver
    /// (CreateSortedMetadataResult is the one place that makes it).
    class DSIExtSortedResultSet : public DSI::IResult
    {
    public:
        /// Takes the source and reads it now; a null source, then a null provider, raises
        /// SEInvalidArgumentException. The sort polls the cancel flag between rows.
        DSIExtSortedResultSet(
            DSI::IStatement* in_statement,
            const Support::SharedPtr<DSIExtDataEngineContext>& in_context,
            std::unique_ptr<DSI::IResult> in_source,
            std::vector<DSIExtSortSpec> in_sortSpecs,
            DSIExtCustomBehaviorProvider* in_provider,
            std::uint32_t in_nullCollation,
            bool in_compress);

        ~DSIExtSortedResultSet() override;

        /// Refused: "FuncNotSupported".
        std::uint64_t BulkFetch(const DSI::BulkFetchRequest& in_request) override;

        /// Goes back before the first sorted row (the source's cursor is closed already).
        void CloseCursor() override;

        void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) override;
        bool GetDataNeeded(std::uint16_t in_column) override;

        /// The current row's value of the column, from the offset, at most in_maxSize bytes.
        bool RetrieveData(
            std::uint16_t in_column,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        using DSI::IResult::RetrieveData;

        void MarkCell(const void* in_cellMarker) override;
        DSI::ResultType GetResultType() override;
        bool HasRowCount() override;
        DSI::IColumns* GetSelectColumns() override;
        bool IsBulkFetchSupported(const DSI::BulkFetchRequest& in_request) override;
        void SetCursorType(std::uint32_t in_cursorType) override;
        void SetFetchRowsetSize(std::uint64_t in_rowsetSize) override;

        /// The first move stands on the first sorted row whatever direction it names; later
        /// moves go forward only (another direction raises "ResultSetTraverseDirNotSupported").
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

        /// Forward only (0); another type raises "CursorTypeNotSupported".

    private:
        /// One value of a row: NULL, a character value, or the bytes of any other value.
        struct Cell
        {
            bool m_isNull = true;
            bool m_isCharacter = false;
            Support::kelvo_wstring m_text;
            std::vector<std::uint8_t> m_bytes;
        };

        struct SortedRow
        {
            std::vector<Cell> m_cells;
            /// Per sort specification: null marker then key, so NULL orders by collation.
            std::vector<std::vector<std::uint8_t>> m_keys;
        };

        /// Reads every row of the source, closes its cursor and sorts the rows.
        void InitializeData(bool in_compress);

        DSI::IStatement* m_statement;
        Support::SharedPtr<DSIExtDataEngineContext> m_context;
        std::unique_ptr<DSI::IResult> m_source;
        std::vector<DSIExtSortSpec> m_sortSpecs;
        DSIExtCustomBehaviorProvider* m_provider;
        bool m_isNullFirst;
        std::vector<SortedRow> m_rows;
        std::size_t m_position = 0;
        bool m_isStarted = false;
        bool m_isFirstMoveDone = false;
        /// Set by nothing here: the sort checks it as the sorted temporary table's merge does.
        std::atomic<bool> m_isCanceled{false};
        std::vector<std::uint8_t> m_dataNeeded;
    };

    /// The catalog result in the order of the sort specifications, over the filtered result
    /// (taken over): the one place that chooses how sorted results are stored.
    std::unique_ptr<DSI::IResult> CreateSortedMetadataResult(
        DSI::IStatement* in_statement,
        const Support::SharedPtr<DSIExtDataEngineContext>& in_context,
        std::unique_ptr<DSI::IResult> in_filteredResult,
        std::vector<DSIExtSortSpec> in_sortSpecs,
        DSIExtCustomBehaviorProvider* in_provider,
        std::uint32_t in_nullCollation,
        bool in_compress);
}
