/*
 * Answers the engine's result calls with constants or does nothing at all: no method reads its
 * arguments or keeps state, so the calls may come in any order and be repeated.
 */
#include "DataEngine/TolvaRowCountResult.h"

namespace Kelvo::Tolva
{
    TolvaRowCountResult::~TolvaRowCountResult() = default;

    std::uint64_t TolvaRowCountResult::BulkFetch(const DSI::BulkFetchRequest&)
    {
        return 0;
    }

    void TolvaRowCountResult::CloseCursor()
    {
    }

    void TolvaRowCountResult::SetDataNeeded(std::uint16_t, bool)
    {
    }

    bool TolvaRowCountResult::GetDataNeeded(std::uint16_t)
    {
        return false;
    }

    bool TolvaRowCountResult::RetrieveData(std::uint16_t, Support::SqlData*, std::int32_t, std::int32_t)
    {
        return false;
    }

    void TolvaRowCountResult::MarkCell(const void*)
    {
    }

    DSI::ResultType TolvaRowCountResult::GetResultType()
    {
        // The kind stays ROW_COUNT even though HasRowCount is false, so a caller can tell this
        // from a result set without relying on a count.
        return DSI::ROW_COUNT;
    }

    bool TolvaRowCountResult::HasRowCount()
    {
        return false;
    }

    std::int64_t TolvaRowCountResult::GetRowCount()
    {
        // ODBC uses -1 for a row count that is not available; 0 would claim that no row was
        // affected.
        return -1;
    }

    DSI::IColumns* TolvaRowCountResult::GetSelectColumns()
    {
        return nullptr;
    }

    bool TolvaRowCountResult::IsBulkFetchSupported(const DSI::BulkFetchRequest&)
    {
        return false;
    }

    void TolvaRowCountResult::SetCursorType(std::uint32_t)
    {
    }

    void TolvaRowCountResult::SetFetchRowsetSize(std::uint64_t)
    {
    }

    bool TolvaRowCountResult::Move(std::int32_t, std::int64_t)
    {
        return false;
    }
}
