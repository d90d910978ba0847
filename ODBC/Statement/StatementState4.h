#pragma once

#include "ODBC/Statement/StatementStateExecuted.h"

namespace Kelvo::ODBC
{
    /// S4, executed without a result set. Executing or preparing again starts from here;
    /// failures of those calls are posted and end in S1 (or the prepared state for
    /// SQLExecute).
    class StatementState4 : public StatementStateExecuted
    {
    public:
        explicit StatementState4(Statement& in_statement);
        ~StatementState4() override;

        StatementStateResult SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length) override;
        StatementStateResult SQLExecute() override;
        StatementStateResult SQLExtendedFetch(
            SQLUSMALLINT in_orientation,
            SQLLEN in_offset,
            SQLULEN* out_rowCount,
            SQLUSMALLINT* out_rowStatus) override;
        StatementStateResult SQLFetch() override;
        StatementStateResult SQLFetchScroll(SQLSMALLINT in_orientation, SQLLEN in_offset) override;
        StatementStateResult SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length) override;
    };
}
