#include "ODBC/Statement/StatementState7.h"

#include "ODBC/Statement/Statement.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr const char* STATEMENT_STATE7_NAMESPACE = "Kelvo::ODBC";
        constexpr const char* STATEMENT_STATE7_CLASS = "StatementState7";
    }

    StatementState7::StatementState7(Statement& in_statement, bool in_fetched) : StatementStateCursor(in_statement, in_fetched)
    {
    }

    StatementState7::~StatementState7() = default;

    StatementStateResult StatementState7::SQLExtendedFetch(
        SQLUSMALLINT in_orientation,
        SQLLEN in_offset,
        SQLULEN* out_rowCount,
        SQLUSMALLINT* out_rowStatus)
    {
        const SQLRETURN result = DoExtendedFetch(in_orientation, in_offset, out_rowCount, out_rowStatus);
        CheckFetchResult(result);
        return {nullptr, result};
    }
}
