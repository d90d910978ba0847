#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IResult.h"
#include "SQLEngine/Pipeline/DSIExtSqlDataEngine.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IStatement;
}

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::SQLEngine
{
    class DSIExtCustomBehaviorProvider;
    class DSIExtDataEngineContext;
    class ETSortedTemporaryTable;

    /// A result in the order of its sort specifications: the constructor copies the whole
    /// source (every column) into a sorted temporary table (1 MiB blocks, 8 at a time) and
    /// sorts it by the sort columns, NULL placed as the connection's null collation says;
    /// the first move then stands on the first sorted row. The data engine wraps catalog
    /// results in it for their ODBC order. The copy and the sort poll the statement's cancel
    /// flag (the engine context's).
    class DSIExtSortedResultSet : public DSI::IResult
    {
    public:
        /// Takes the source and reads it now; a null source, then a null provider, raises
        /// SEInvalidArgumentException. A cancelled statement raises "OperationCanceled".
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
        /// Copies every row of the source into the sorted table, closes the source's cursor
        /// and sorts the table.
        void InitializeData(bool in_compress, std::uint32_t in_nullCollation);

        DSI::IStatement* m_statement;
        Support::SharedPtr<DSIExtDataEngineContext> m_context;
        std::unique_ptr<DSI::IResult> m_source;
        std::vector<DSIExtSortSpec> m_sortSpecs;
        DSIExtCustomBehaviorProvider* m_provider;
        std::unique_ptr<ETSortedTemporaryTable> m_table;
        /// One holder per column of the column's own type: character values are read whole
        /// into it and re-encoded for the caller's holder.
        std::vector<std::unique_ptr<Support::SqlData>> m_holders;
        bool m_isStarted = false;
        bool m_hasRow = false;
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
