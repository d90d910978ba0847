/*
 * Represents a result that has a row count and no rows. The count and its known flag are the only
 * state, and both SetRowCount forms end in the one that stores the two together. Calls that ask
 * what the result offers answer plainly: no columns, no bulk fetch. Calls that would use a cursor,
 * fetch data or mark a cell throw a DSIException.
 */
#include "DSI/DSIRowCountResult.h"

#include "DSI/DSIException.h"
#include "Support/NumericCast.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    namespace
    {
        // Marked noreturn so that the refusing methods with a bool result need no return statement
        // after the call.
        [[noreturn]] void ThrowCursorOperationRefused()
        {
            KELVO_THROW(DSIException(
                DIAG_GENERAL_ERROR, kelvo_wstring(MessageKeys::CannotPerformCursorOrDataRetrievalOperationOnRowCountResult)));
        }
    }

    DSIRowCountResult::DSIRowCountResult(std::int64_t in_rowCount)
    {
        // A virtual call made during construction runs this class's version, so an override in a
        // derived class does not see the initial count.
        SetRowCount(in_rowCount);
    }

    DSIRowCountResult::~DSIRowCountResult() = default;

    std::uint64_t DSIRowCountResult::BulkFetch(const BulkFetchRequest& /* in_request */)
    {
        KELVO_THROW(DSIException(DIAG_GENERAL_ERROR, kelvo_wstring(MessageKeys::FuncNotSupported)));
    }

    void DSIRowCountResult::CloseCursor()
    {
        ThrowCursorOperationRefused();
    }

    void DSIRowCountResult::SetDataNeeded(std::uint16_t /* in_column */, bool /* in_dataNeeded */)
    {
        ThrowCursorOperationRefused();
    }

    bool DSIRowCountResult::GetDataNeeded(std::uint16_t /* in_column */)
    {
        ThrowCursorOperationRefused();
    }

    std::int64_t DSIRowCountResult::RetrieveData(
        std::uint16_t in_column,
        SqlData* io_data,
        std::uint64_t in_offset,
        std::int32_t in_maxSize)
    {
        // As every result: the offset is narrowed and the native form called, which refuses.
        const std::int32_t offset = NumericCast<std::int32_t>(in_offset, "IResult::RetrieveData", __FILE__, __LINE__);
        // The 32-bit type of offset selects the other overload. Passing in_offset itself would
        // match this method again and recurse without end. The return below is reached only if a
        // derived class overrides the native form so that it does not throw.
        RetrieveData(in_column, io_data, offset, in_maxSize);
        return 0;
    }

    bool DSIRowCountResult::RetrieveData(
        std::uint16_t /* in_column */,
        SqlData* /* io_data */,
        std::int32_t /* in_offset */,
        std::int32_t /* in_maxSize */)
    {
        ThrowCursorOperationRefused();
    }

    void DSIRowCountResult::MarkCell(const void* /* in_cellMarker */)
    {
        KELVO_THROW(DSIException(DIAG_GENERAL_ERROR, kelvo_wstring(MessageKeys::CellmarkingNotSupported)));
    }

    ResultType DSIRowCountResult::GetResultType()
    {
        return ROW_COUNT;
    }

    bool DSIRowCountResult::HasRowCount()
    {
        return m_hasRowCount;
    }

    bool DSIRowCountResult::GetRowCount(std::uint64_t& out_rowCount)
    {
        // An unknown count leaves the caller's variable untouched, so it may be read only after a
        // true answer.
        if (!m_hasRowCount)
        {
            return false;
        }
        out_rowCount = m_rowCount;
        return true;
    }

    IColumns* DSIRowCountResult::GetSelectColumns()
    {
        // Callers must be ready for null here, as there is no empty column list to walk.
        return nullptr;
    }

    bool DSIRowCountResult::IsBulkFetchSupported(const BulkFetchRequest& /* in_request */)
    {
        return false;
    }

    void DSIRowCountResult::SetCursorType(std::uint32_t /* in_cursorType */)
    {
        ThrowCursorOperationRefused();
    }

    void DSIRowCountResult::SetFetchRowsetSize(std::uint64_t /* in_rowsetSize */)
    {
        ThrowCursorOperationRefused();
    }

    bool DSIRowCountResult::Move(std::int32_t /* in_direction */, std::int64_t /* in_offset */)
    {
        ThrowCursorOperationRefused();
    }

    void DSIRowCountResult::SetRowCount(std::uint64_t in_rowCount, bool in_isKnown)
    {
        m_rowCount = in_rowCount;
        m_hasRowCount = in_isKnown;
    }

    void DSIRowCountResult::SetRowCount(std::int64_t in_rowCount)
    {
        // The cast turns -1 into the largest 64-bit value, but the flag is then false and
        // GetRowCount does not hand it out. A count of 0 is known: a statement that affected no
        // rows differs from one whose count is unknown.
        SetRowCount(static_cast<std::uint64_t>(in_rowCount), -1 != in_rowCount);
    }
}
