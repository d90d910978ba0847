#pragma once

#include <cstdint>

#include "DSI/IResult.h"

namespace Kelvo::Tolva
{
    /// The result of a statement that returns no rows: the count of affected rows the server
    /// told, or none (-1) when it told none; it has no columns, and cursor calls do nothing.
    class TolvaRowCountResult : public DSI::IResult
    {
    public:
        /// in_rowCount: the affected rows, or -1 when unknown.
        explicit TolvaRowCountResult(std::int64_t in_rowCount = -1) : m_rowCount(in_rowCount)
        {
        }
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

    private:
        std::int64_t m_rowCount;
    };
}
