#include "ODBC/QueryManager/RowsetQueryManager.h"

#include "ODBC/Statement/Statement.h"

namespace Kelvo::ODBC
{
    RowsetQueryManager::RowsetQueryManager(Statement& in_statement)
        : CursorQueryManager(in_statement), m_rowsetSize(in_statement.GetDSIStatement())
    {
    }

    SQLRETURN RowsetQueryManager::FetchScroll(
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
