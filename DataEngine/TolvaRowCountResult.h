#pragma once

#include <cstdint>

#include "DSI/IResult.h"

namespace Kelvo::Tolva
{
    /// The result of a statement that returns no rows. The server tells no count of
    /// affected rows, so none is reported; it has no columns, and cursor calls do nothing.
    class TolvaRowCountResult : public DSI::IResult
    {
    public:
        TolvaRowCountResult() = default;
        ~TolvaRowCountResult() override;

        /// 0: no rows.
        std::uint64_t BulkFetch(const DSI::BulkFetchRequest& in_request) override;
        void CloseCursor() override;
        void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) override;
        bool GetDataNeeded(std::uint16_t in_column) override;
        using DSI::IResult::RetrieveData;
        /// No row is ever current: false, nothing written.
        bool RetrieveData(std::uint16_t in_column,
                          Support::SqlData* io_data,
                          std::int32_t in_offset,
                          std::int32_t in_maxSize) override;
        void MarkCell(const void* in_cellMarker) override;
        DSI::ResultType GetResultType() override;
        bool HasRowCount() override;
        using DSI::IResult::GetRowCount;
        std::int64_t GetRowCount() override;
        DSI::IColumns* GetSelectColumns() override;
        bool IsBulkFetchSupported(const DSI::BulkFetchRequest& in_request) override;
        void SetCursorType(std::uint32_t in_cursorType) override;
        void SetFetchRowsetSize(std::uint64_t in_rowsetSize) override;
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;
    };
}
