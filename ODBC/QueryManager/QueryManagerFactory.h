#pragma once

#include "ODBC/Statement/QueryManager.h"

namespace Kelvo::ODBC
{
    /// The execution layer's query managers: a PreparedQueryManager over the data engine's
    /// executor of a text, a CatalogQueryManager over a catalog function's result.
    class QueryManagerFactory : public IQueryManagerFactory
    {
    public:
        std::unique_ptr<QueryManager> MakePreparedQueryManager(
            QueryKind in_kind,
            DSI::IDataEngine& in_dataEngine,
            const Support::kelvo_wstring& in_text,
            Statement& in_statement) override;

        std::unique_ptr<QueryManager> MakeCatalogQueryManager(std::unique_ptr<DSI::IResult> in_result, Statement& in_statement) override;

        /// The process's instance, never destroyed.
        static QueryManagerFactory& GetDefault();
    };
}
