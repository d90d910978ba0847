#pragma once

#include <memory>

#include "ODBC/QueryManager/RowsetQueryManager.h"

namespace Kelvo::ODBC
{
    /// The query manager of a catalog function: one ready-made result, no executor.
    class CatalogQueryManager : public RowsetQueryManager
    {
    public:
        /// Takes the result over.
        CatalogQueryManager(std::unique_ptr<DSI::IResult> in_result, Statement& in_statement);

        /// Closes the cursor before the result goes.
        ~CatalogQueryManager() override;

        /// ODBCInternalException "NoQueryExecutor".
        QueryExecutor* GetQueryExecutor() override;

        DSI::IResult* GetCurrentResult() override
        {
            return m_result.get();
        }

        /// Assertion failure: a catalog function describes its columns by its result.
        DSI::IColumns* GetPrepareMetadata() override;

        void CancelExecute(bool) override
        {
        }

    private:
        std::unique_ptr<DSI::IResult> m_result;
    };
}
