#pragma once

#include "ODBC/Cursor/CursorQueryManager.h"
#include "ODBC/QueryManager/DSIRowsetSize.h"

namespace Kelvo::ODBC
{
    /// The part the prepared and the catalog query managers share: a fetch first gives a
    /// changed rowset size to the data source's statement.
    class RowsetQueryManager : public CursorQueryManager
    {
    public:
        explicit RowsetQueryManager(Statement& in_statement);

        SQLRETURN FetchScroll(
            SQLSMALLINT in_orientation,
            SQLLEN in_offset,
            SQLULEN in_rowsetSize,
            SQLUSMALLINT* out_rowStatus,
            SQLULEN* out_rowsFetched) override;

    private:
        DSIRowsetSize m_rowsetSize;
    };
}
