/*
 * Runs one statement text through the executor it owns and hands that executor's results to the
 * cursor handling of its base class. Calls about parameters, metadata and cancelling are passed
 * straight to the executor.
 */
#include "ODBC/QueryManager/PreparedQueryManager.h"

#include "DSI/IQueryExecutor.h"

namespace Kelvo::ODBC
{
    PreparedQueryManager::PreparedQueryManager(
        QueryKind in_kind,
        DSI::IDataEngine& in_dataEngine,
        const Support::kelvo_wstring& in_text,
        Statement& in_statement)
        : RowsetQueryManager(in_statement),
          m_executor(in_kind, in_dataEngine, in_text, in_statement)
    {
    }

    PreparedQueryManager::~PreparedQueryManager()
    {
        // The cursor reads a result of the executor.
        CloseCursor();
    }

    void PreparedQueryManager::OnClose()
    {
        m_executor.GetDSIExecutor().OnClose();
    }

    DSI::IResult* PreparedQueryManager::GetCurrentResult()
    {
        // HasResults is asked first, so that no result is requested from an executor that has
        // none.
        return m_executor.HasResults() ? m_executor.GetCurrentResult() : nullptr;
    }

    bool PreparedQueryManager::MoveToNextResult()
    {
        // The cursor goes first, as it still reads the result being left.
        CloseCursor();
        return m_executor.HasResults() && m_executor.MoveToNextResult();
    }

    std::uint16_t PreparedQueryManager::GetNumParams()
    {
        return m_executor.GetDSIExecutor().GetNumParams();
    }

    DSI::IColumns* PreparedQueryManager::GetPrepareMetadata()
    {
        return m_executor.GetDSIExecutor().GetPrepareMetadata();
    }

    void PreparedQueryManager::CancelExecute(bool in_running)
    {
        m_executor.CancelExecute(in_running);
    }
}
