#pragma once

#include <cstdint>
#include <string_view>

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::DSI
{
    class BulkFetchRequest;
    class IColumns;
    struct DynamicFunction;

    /// What a result holds.
    enum ResultType : std::int32_t
    {
        ROW_COUNT = 0,
        RESULT_SET = 1
    };

    /// One result of an execution that the data-source interface hands to the ODBC layer:
    /// a result set, or only a count of affected rows. A result serves one statement (one
    /// thread) at a time.
    class IResult
    {
    public:
        virtual ~IResult();

        /// Fetches up to a rowset of rows in one go; the rows fetched (0 at the end).
        virtual std::uint64_t BulkFetch(const BulkFetchRequest& in_request) = 0;

        virtual void CloseCursor() = 0;

        virtual void SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded) = 0;

        virtual bool GetDataNeeded(std::uint16_t in_column) = 0;

        /// The column's value from the byte offset on, at most in_maxSize bytes (-1: all),
        /// into the holder: the value's bytes from the offset on, or -4 (SQL_NO_TOTAL) when
        /// unknown.
        ///
        /// Default: an offset above 2^31 - 1 fails with the number-cast error
        /// ("NumberCastError") before anything is read; otherwise the 32-bit form reads the
        /// value, and the result is -4 when more data remains, 0 for NULL, else the holder's
        /// length in bytes.
        virtual std::int64_t RetrieveData(
            std::uint16_t in_column,
            Support::SqlData* io_data,
            std::uint64_t in_offset,
            std::int32_t in_maxSize);

        /// The same with a 32-bit offset; true when more data remains. Default: an assertion
        /// failure ("Not implemented!"): a result implements one of the two forms.
        virtual bool RetrieveData(
            std::uint16_t in_column,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize);

        /// The current row's text cell of the column where the result holds it as a
        /// character target takes it (bytes in the data encoding, nothing to convert): its
        /// bytes, valid until the cursor moves. False for NULL, for a column that has no such
        /// view, and by default: the cell is then read by RetrieveData.
        virtual bool ReadTextCellInPlace(std::uint16_t in_column, std::string_view& out_bytes);

        virtual void MarkCell(const void* in_cellMarker) = 0;

        virtual ResultType GetResultType() = 0;

        virtual bool HasRowCount() = 0;

        /// The count of affected rows when there is one. Default: false without a count,
        /// else the native count, -1 meaning none.
        virtual bool GetRowCount(std::uint64_t& out_rowCount);

        /// The native count, -1 for none. Default: fails with InvalidOperationException
        /// (KV_ERR_INVALID_OPR).
        virtual std::int64_t GetRowCount();

        /// The result's columns; null when it has none.
        virtual IColumns* GetSelectColumns() = 0;

        virtual bool IsBulkFetchSupported(const BulkFetchRequest& in_request) = 0;

        /// 0 is forward only.
        virtual void SetCursorType(std::uint32_t in_cursorType) = 0;

        virtual void SetFetchRowsetSize(std::uint64_t in_rowsetSize) = 0;

        /// Moves the cursor (direction 2 is the next row); false when no row is current.
        virtual bool Move(std::int32_t in_direction, std::int64_t in_offset) = 0;

        /// The kind of statement that produced the result. Default: the empty record.
        virtual const DynamicFunction& GetDynamicFunction();
    };
}
