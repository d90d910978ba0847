#pragma once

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

    /// A catalog result in the order of its sort specifications. Catalog results are small:
    /// at the first move every row of the filtered result is read into memory, each sort
    /// column turned into its sort key (the provider's sort-key getters, character columns
    /// through their collation), and the rows ordered stably by those keys, NULL first or
    /// last as the connection's null collation says. Only forward moves are offered, as the
    /// filtered result offers.
    ///
    /// The engine's sorted result set over a sorted temporary table, which spills to disk,
    /// takes this place once the temporary tables are part of this driver
    /// (CreateSortedMetadataResult).
    class DSIExtSortedMetadataResult : public DSI::IResult
    {
    public:
        DSIExtSortedMetadataResult(
            DSI::IStatement* in_statement,
            std::unique_ptr<DSI::IResult> in_filteredResult,
            std::vector<DSIExtSortSpec> in_sortSpecs,
            DSIExtCustomBehaviorProvider* in_provider,
            std::uint32_t in_nullCollation);

        ~DSIExtSortedMetadataResult() override;

        /// Refused: "FuncNotSupported".
        std::uint64_t BulkFetch(const DSI::BulkFetchRequest& in_request) override;

        /// Forgets the rows and closes the filtered result's cursor; the next move reads again.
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

        /// DSI_DIR_NEXT only; another direction raises "ResultSetTraverseDirNotSupported".
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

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

        void ReadAndSortRows();

        DSI::IStatement* m_statement;
        std::unique_ptr<DSI::IResult> m_filteredResult;
        std::vector<DSIExtSortSpec> m_sortSpecs;
        DSIExtCustomBehaviorProvider* m_provider;
        bool m_isNullFirst;
        std::vector<SortedRow> m_rows;
        bool m_isRead = false;
        std::size_t m_position = 0;
        bool m_isStarted = false;
        std::vector<std::uint8_t> m_dataNeeded;
    };

    /// The catalog result in the order of the sort specifications, over the filtered result
    /// (taken over).
    std::unique_ptr<DSI::IResult> CreateSortedMetadataResult(
        DSI::IStatement* in_statement,
        const Support::SharedPtr<DSIExtDataEngineContext>& in_context,
        std::unique_ptr<DSI::IResult> in_filteredResult,
        std::vector<DSIExtSortSpec> in_sortSpecs,
        DSIExtCustomBehaviorProvider* in_provider,
        std::uint32_t in_nullCollation,
        bool in_compress);
}
