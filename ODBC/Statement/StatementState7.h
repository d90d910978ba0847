#pragma once

#include "ODBC/Statement/StatementStateCursor.h"

namespace Kelvo::ODBC
{
    /// S7: rows were fetched with SQLExtendedFetch.
    class StatementState7 : public StatementStateCursor
    {
    public:
        /// in_fetched: the last fetch gave a row set (false after SQL_NO_DATA or an error).
        explicit StatementState7(Statement& in_statement, bool in_fetched = true);
        ~StatementState7() override;

        StatementStateResult SQLExtendedFetch(
            SQLUSMALLINT in_orientation,
            SQLLEN in_offset,
            SQLULEN* out_rowCount,
            SQLUSMALLINT* out_rowStatus) override;
    };
}
