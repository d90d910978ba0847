/*
 * Wraps a finished catalog result as a query manager, so fetching works while executor and prepare
 * requests are refused.
 */
#include "ODBC/QueryManager/CatalogQueryManager.h"

#include "DSI/IResult.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"
#include "ODBC/MessageKeys.h"

namespace Kelvo::ODBC
{
    CatalogQueryManager::CatalogQueryManager(std::unique_ptr<DSI::IResult> in_result, Statement& in_statement)
        : RowsetQueryManager(in_statement), m_result(std::move(in_result))
    {
    }

    CatalogQueryManager::~CatalogQueryManager()
    {
        // Has to happen here: in the base destructor m_result would be gone and GetCurrentResult
        // no longer overridden.
        CloseCursor();
    }

    QueryExecutor* CatalogQueryManager::GetQueryExecutor()
    {
        KELVO_THROW(ODBCInternalException(Support::kelvo_wstring(MessageKeys::NoQueryExecutor)));
    }

    DSI::IColumns* CatalogQueryManager::GetPrepareMetadata()
    {
        KELVO_ASSERT_MSG(false, "%s", "Should never be called!");
        return nullptr;
    }
}
