#pragma once

#include "ODBC/Statement/StatementStateCursor.h"

namespace Kelvo::ODBC
{
    /// S5: a result set is open and nothing was fetched yet.
    class StatementState5 : public StatementStateCursor
    {
    public:
        /// Opens the cursor over the query manager's current result; HY000
        /// "NoAvailableResultSet" when there is none.
        explicit StatementState5(Statement& in_statement);
        ~StatementState5() override;

        StatementStateResult SQLExtendedFetch(
            SQLUSMALLINT in_orientation,
            SQLLEN in_offset,
            SQLULEN* out_rowCount,
            SQLUSMALLINT* out_rowStatus) override;
        StatementStateResult SQLFetch() override;
        StatementStateResult SQLFetchScroll(SQLSMALLINT in_orientation, SQLLEN in_offset) override;
        StatementStateResult SQLSetPos(SQLSETPOSIROW in_rowNumber, SQLUSMALLINT in_operation, SQLUSMALLINT in_lockType) override;
    };
}
