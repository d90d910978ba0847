#include "ODBC/Statement/StatementState6.h"

#include "ODBC/Statement/Statement.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::ODBC
{
    StatementState6::StatementState6(Statement& in_statement, bool in_fetched) : StatementStateCursor(in_statement, in_fetched)
    {
    }

    StatementState6::~StatementState6() = default;

    StatementStateResult StatementState6::SQLFetch()
    {
        return SQLFetchScroll(SQL_FETCH_NEXT, 0);
    }

    StatementStateResult StatementState6::SQLFetchScroll(SQLSMALLINT in_orientation, SQLLEN in_offset)
    {
        const SQLRETURN result = DoFetchScroll(in_orientation, in_offset);
        CheckFetchResult(result);
        return {nullptr, result};
    }
}
