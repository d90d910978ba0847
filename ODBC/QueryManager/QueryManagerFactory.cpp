#include "ODBC/QueryManager/QueryManagerFactory.h"

#include "DSI/IResult.h"
#include "ODBC/QueryManager/CatalogQueryManager.h"
#include "ODBC/QueryManager/PreparedQueryManager.h"

namespace Kelvo::ODBC
{
    namespace
    {
        // The statement layer makes its query managers through this factory unless a test
        // installs another.
        [[maybe_unused]] const bool s_isDefaultRegistered = (IQueryManagerFactory::SetDefault(QueryManagerFactory::GetDefault()), true);
    }

    std::unique_ptr<QueryManager> QueryManagerFactory::MakePreparedQueryManager(
        QueryKind in_kind,
        DSI::IDataEngine& in_dataEngine,
        const Support::kelvo_wstring& in_text,
        Statement& in_statement)
    {
        return std::make_unique<PreparedQueryManager>(in_kind, in_dataEngine, in_text, in_statement);
    }

    std::unique_ptr<QueryManager> QueryManagerFactory::MakeCatalogQueryManager(
        std::unique_ptr<DSI::IResult> in_result,
        Statement& in_statement)
    {
        return std::make_unique<CatalogQueryManager>(std::move(in_result), in_statement);
    }

    QueryManagerFactory& QueryManagerFactory::GetDefault()
    {
        // Never destroyed: statements may still be freed while the process exits.
        static QueryManagerFactory* const s_factory = new QueryManagerFactory();
        return *s_factory;
    }
}
