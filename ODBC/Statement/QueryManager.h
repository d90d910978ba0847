#pragma once

#include <sql.h>
#include <sqlext.h>

namespace Kelvo::ODBC
{
    class AppDescriptor;

    /// The prepared or executed text of a statement and its results, as far as the
    /// statement object itself reaches it: a cancel of the running execution and the reads
    /// of SQLGetData on a fetched row. The statement owns at most one; the states make it
    /// (prepare, direct execution, catalog functions) and hand it over through
    /// Statement::SetQueryManager.
    class QueryManager
    {
    public:
        virtual ~QueryManager() = default;

        /// in_running false: the current execution is abandoned; true: a running execution
        /// is asked to stop and stays.
        virtual void CancelExecution(bool in_running) = 0;

        /// One column of the cursor's current row into the application's buffer (the
        /// cursor's GetData); may post warnings on the statement.
        virtual SQLRETURN GetData(
            AppDescriptor& in_ard,
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator) = 0;

    protected:
        QueryManager() = default;
    };
}
