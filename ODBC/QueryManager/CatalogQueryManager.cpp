#include "ODBC/QueryManager/CatalogQueryManager.h"

#include "DSI/IResult.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/Statement/Statement.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    CatalogQueryManager::CatalogQueryManager(std::unique_ptr<DSI::IResult> in_result, Statement& in_statement)
        : CursorQueryManager(in_statement), m_rowsetSize(in_statement.GetDSIStatement()), m_result(std::move(in_result))
    {
    }

    CatalogQueryManager::~CatalogQueryManager()
    {
        CloseCursor();
    }

    QueryExecutor* CatalogQueryManager::GetQueryExecutor()
    {
        KELVO_THROW(ODBCInternalException(Support::kelvo_wstring(u"NoQueryExecutor")));
    }

    DSI::IColumns* CatalogQueryManager::GetPrepareMetadata()
    {
        KELVO_ASSERT_MSG(false, "%s", "Should never be called!");
        return nullptr;
    }

    SQLRETURN CatalogQueryManager::FetchScroll(
        SQLSMALLINT in_orientation,
        SQLLEN in_offset,
        SQLULEN in_rowsetSize,
        SQLUSMALLINT* out_rowStatus,
        SQLULEN* out_rowsFetched)
    {
        m_rowsetSize.Update(in_rowsetSize);
        return CursorQueryManager::FetchScroll(in_orientation, in_offset, in_rowsetSize, out_rowStatus, out_rowsFetched);
    }
}
