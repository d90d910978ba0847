#pragma once

#include <cstdint>

#include "DSI/IResult.h"

namespace Kelvo::DSI
{
    /// The result of a statement that produces no rows, only a count of affected rows (an
    /// UPDATE, INSERT or DELETE, or a procedure call without a result set). Every cursor or
    /// data operation is refused with a fixed diagnostic, so that a fetch from it gets a
    /// clear error instead of empty data.
    class DSIRowCountResult : public IResult
    {
    public:
        /// A count of -1 means "not known".
        explicit DSIRowCountResult(std::int64_t in_rowCount);

        ~DSIRowCountResult() override;

        /// Refused: "FuncNotSupported".
        std::uint64_t BulkFetch(const BulkFetchRequest& in_request) override;

        /// The cursor and data operations are refused:
        /// "CannotPerformCursorOrDataRetrievalOperationOnRowCountResult".
        void CloseCursor() override;
        void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) override;
        bool GetDataNeeded(std::uint16_t in_column) override;
        std::int64_t RetrieveData(
            std::uint16_t in_column,
            Support::SqlData* io_data,
            std::uint64_t in_offset,
            std::int32_t in_maxSize) override;
        bool RetrieveData(
            std::uint16_t in_column,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        /// Refused: "CellmarkingNotSupported".
        void MarkCell(const void* in_cellMarker) override;

        /// ROW_COUNT.
        ResultType GetResultType() override;

        /// Whether the count is known.
        bool HasRowCount() override;

        /// Writes the count when it is known.
        bool GetRowCount(std::uint64_t& out_rowCount) override;
        using IResult::GetRowCount;

        /// None.
        IColumns* GetSelectColumns() override;

        /// False.
        bool IsBulkFetchSupported(const BulkFetchRequest& in_request) override;

        void SetCursorType(std::uint32_t in_cursorType) override;
        void SetFetchRowsetSize(std::uint64_t in_rowsetSize) override;
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

        /// Stores both unchanged.
        virtual void SetRowCount(std::uint64_t in_rowCount, bool in_isKnown);

        /// -1 means "not known".
        virtual void SetRowCount(std::int64_t in_rowCount);

    private:
        std::uint64_t m_rowCount = 0;
        bool m_hasRowCount = false;
    };
}
