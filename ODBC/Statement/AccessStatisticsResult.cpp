#include "ODBC/Statement/AccessStatisticsResult.h"

#include <string>

#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr std::uint16_t ACCESS_STATISTICS_ASC_OR_DESC = 9;
    }

    AccessStatisticsResult::AccessStatisticsResult(std::unique_ptr<DSI::IResult> in_result) : m_result(std::move(in_result))
    {
    }

    bool AccessStatisticsResult::IsWantedForProgram(const Support::kelvo_wstring& in_programName)
    {
        return std::string::npos != in_programName.GetAsUTF8().find("MSACCESS");
    }

    std::uint64_t AccessStatisticsResult::BulkFetch(const DSI::BulkFetchRequest& in_request)
    {
        return m_result->BulkFetch(in_request);
    }

    void AccessStatisticsResult::CloseCursor()
    {
        m_result->CloseCursor();
    }

    void AccessStatisticsResult::SetDataNeeded(std::uint16_t in_column, bool in_dataNeeded)
    {
        m_result->SetDataNeeded(in_column, in_dataNeeded);
    }

    bool AccessStatisticsResult::GetDataNeeded(std::uint16_t in_column)
    {
        return m_result->GetDataNeeded(in_column);
    }

    std::int64_t AccessStatisticsResult::RetrieveData(
        std::uint16_t in_column,
        Support::SqlData* io_data,
        std::uint64_t in_offset,
        std::int32_t in_maxSize)
    {
        if (ACCESS_STATISTICS_ASC_OR_DESC == in_column)
        {
            io_data->SetNull(true);
            return 0;
        }
        return m_result->RetrieveData(in_column, io_data, in_offset, in_maxSize);
    }

    bool AccessStatisticsResult::RetrieveData(
        std::uint16_t in_column,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize)
    {
        if (ACCESS_STATISTICS_ASC_OR_DESC == in_column)
        {
            io_data->SetNull(true);
            return false;
        }
        return m_result->RetrieveData(in_column, io_data, in_offset, in_maxSize);
    }

    void AccessStatisticsResult::MarkCell(const void* in_cellMarker)
    {
        m_result->MarkCell(in_cellMarker);
    }

    DSI::ResultType AccessStatisticsResult::GetResultType()
    {
        return m_result->GetResultType();
    }

    bool AccessStatisticsResult::HasRowCount()
    {
        return m_result->HasRowCount();
    }

    bool AccessStatisticsResult::GetRowCount(std::uint64_t& out_rowCount)
    {
        return m_result->GetRowCount(out_rowCount);
    }

    std::int64_t AccessStatisticsResult::GetRowCount()
    {
        return m_result->GetRowCount();
    }

    DSI::IColumns* AccessStatisticsResult::GetSelectColumns()
    {
        return m_result->GetSelectColumns();
    }

    bool AccessStatisticsResult::IsBulkFetchSupported(const DSI::BulkFetchRequest& in_request)
    {
        return m_result->IsBulkFetchSupported(in_request);
    }

    void AccessStatisticsResult::SetCursorType(std::uint32_t in_cursorType)
    {
        m_result->SetCursorType(in_cursorType);
    }

    void AccessStatisticsResult::SetFetchRowsetSize(std::uint64_t in_rowsetSize)
    {
        m_result->SetFetchRowsetSize(in_rowsetSize);
    }

    bool AccessStatisticsResult::Move(std::int32_t in_direction, std::int64_t in_offset)
    {
        return m_result->Move(in_direction, in_offset);
    }

    const DSI::DynamicFunction& AccessStatisticsResult::GetDynamicFunction()
    {
        return m_result->GetDynamicFunction();
    }
}
