#pragma once

#include "ODBC/Statement/StatementStateCursor.h"

namespace Kelvo::ODBC
{
    /// S6: rows were fetched with SQLFetch or SQLFetchScroll.
    class StatementState6 : public StatementStateCursor
    {
    public:
        /// in_fetched: the last fetch gave a row set (false after SQL_NO_DATA or an error).
        explicit StatementState6(Statement& in_statement, bool in_fetched = true);
        ~StatementState6() override;


        StatementStateResult SQLFetch() override;
        StatementStateResult SQLFetchScroll(SQLSMALLINT in_orientation, SQLLEN in_offset) override;
    };
}
