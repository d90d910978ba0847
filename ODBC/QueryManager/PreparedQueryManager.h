#pragma once

#include "ODBC/QueryManager/RowsetQueryManager.h"
#include "ODBC/QueryManager/PreparedQueryExecutor.h"

namespace Kelvo::ODBC
{
    /// The query manager of a prepared or directly executed statement: owns the executor of
    /// its text and walks the results of its executions.
    class PreparedQueryManager : public RowsetQueryManager
    {
    public:
        /// A failure of the preparation leaves no manager behind.
        PreparedQueryManager(QueryKind in_kind, DSI::IDataEngine& in_dataEngine, const Support::kelvo_wstring& in_text, Statement& in_statement);

        /// Closes the cursor before the executor goes.
        ~PreparedQueryManager() override;

        QueryExecutor* GetQueryExecutor() override
        {
            return &m_executor;
        }

        void OnClose() override;

        /// Null before the first execution.
        DSI::IResult* GetCurrentResult() override;

        /// Closes the cursor, then moves to the next result.
        bool MoveToNextResult() override;

        std::uint16_t GetNumParams() override;

        DSI::IColumns* GetPrepareMetadata() override;

        void CancelExecute(bool in_running) override;

    private:
        PreparedQueryExecutor m_executor;
    };
}
