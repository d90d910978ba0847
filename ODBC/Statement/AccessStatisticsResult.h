#pragma once

#include <memory>

#include "DSI/IResult.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    /// The result of SQLStatistics for an application whose executable name contains
    /// "MSACCESS": every operation reaches the wrapped result unchanged, except that the
    /// ASC_OR_DESC column (index 9 from 0) reads NULL.
    class AccessStatisticsResult : public DSI::IResult
    {
    public:
        /// Takes the wrapped result over, so that the catalog manager's one result owns
        /// both.
        explicit AccessStatisticsResult(std::unique_ptr<DSI::IResult> in_result);

        /// True when the executable's name calls for the adapter.
        static bool IsWantedForProgram(const Support::kelvo_wstring& in_programName);

        std::uint64_t BulkFetch(const DSI::BulkFetchRequest& in_request) override;
        void CloseCursor() override;
        void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) override;
        bool GetDataNeeded(std::uint16_t in_column) override;
        std::int64_t RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::uint64_t in_offset, std::int32_t in_maxSize) override;
        bool RetrieveData(std::uint16_t in_column, Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize) override;
        void MarkCell(const void* in_cellMarker) override;
        DSI::ResultType GetResultType() override;
        bool HasRowCount() override;
        bool GetRowCount(std::uint64_t& out_rowCount) override;
        std::int64_t GetRowCount() override;
        DSI::IColumns* GetSelectColumns() override;
        bool IsBulkFetchSupported(const DSI::BulkFetchRequest& in_request) override;
        void SetCursorType(std::uint32_t in_cursorType) override;
        void SetFetchRowsetSize(std::uint64_t in_rowsetSize) override;
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;
        const DSI::DynamicFunction& GetDynamicFunction() override;

    private:
        std::unique_ptr<DSI::IResult> m_result;
    };
}
