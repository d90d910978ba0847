#include "ODBC/Common/ODBCFunctionTable.h"

#include <array>

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr std::array<ODBCFunctionEntry, 61> ODBC_FUNCTIONS = {{
            {"SQLAllocHandle", SQL_API_SQLALLOCHANDLE, false, true, true},
            {"SQLBindCol", SQL_API_SQLBINDCOL, false, true, true},
            {"SQLBindParameter", SQL_API_SQLBINDPARAMETER, false, true, true},
            {"SQLBrowseConnect", SQL_API_SQLBROWSECONNECT, true, true, true},
            {"SQLCancel", SQL_API_SQLCANCEL, false, true, true},
            {"SQLCancelHandle", KELVO_API_SQLCANCELHANDLE, false, true, true},
            {"SQLCloseCursor", SQL_API_SQLCLOSECURSOR, false, true, true},
            {"SQLColAttribute", SQL_API_SQLCOLATTRIBUTE, true, true, true},
            {"SQLColumnPrivileges", SQL_API_SQLCOLUMNPRIVILEGES, true, true, true},
            {"SQLColumns", SQL_API_SQLCOLUMNS, true, true, true},
            {"SQLConnect", SQL_API_SQLCONNECT, true, true, true},
            {"SQLCopyDesc", SQL_API_SQLCOPYDESC, false, true, true},
            {"SQLDataSources", SQL_API_SQLDATASOURCES, true, false, true},
            {"SQLDescribeCol", SQL_API_SQLDESCRIBECOL, true, true, true},
            {"SQLDescribeParam", SQL_API_SQLDESCRIBEPARAM, false, true, true},
            {"SQLDisconnect", SQL_API_SQLDISCONNECT, false, true, true},
            {"SQLDriverConnect", SQL_API_SQLDRIVERCONNECT, true, true, true},
            {"SQLDrivers", SQL_API_SQLDRIVERS, true, false, true},
            {"SQLEndTran", SQL_API_SQLENDTRAN, false, true, true},
            {"SQLExecDirect", SQL_API_SQLEXECDIRECT, true, true, true},
            {"SQLExecute", SQL_API_SQLEXECUTE, false, true, true},
            {"SQLExtendedFetch", SQL_API_SQLEXTENDEDFETCH, false, true, true},
            {"SQLFetch", SQL_API_SQLFETCH, false, true, true},
            {"SQLFetchScroll", SQL_API_SQLFETCHSCROLL, false, true, true},
            {"SQLForeignKeys", SQL_API_SQLFOREIGNKEYS, true, true, true},
            {"SQLFreeHandle", SQL_API_SQLFREEHANDLE, false, true, true},
            {"SQLFreeStmt", SQL_API_SQLFREESTMT, false, true, true},
            {"SQLGetConnectAttr", SQL_API_SQLGETCONNECTATTR, true, true, true},
            {"SQLGetCursorName", SQL_API_SQLGETCURSORNAME, true, true, true},
            {"SQLGetData", SQL_API_SQLGETDATA, false, true, true},
            {"SQLGetDescField", SQL_API_SQLGETDESCFIELD, true, true, true},
            {"SQLGetDescRec", SQL_API_SQLGETDESCREC, true, true, true},
            {"SQLGetDiagField", SQL_API_SQLGETDIAGFIELD, true, true, true},
            {"SQLGetDiagRec", SQL_API_SQLGETDIAGREC, true, true, true},
            {"SQLGetEnvAttr", SQL_API_SQLGETENVATTR, false, true, true},
            {"SQLGetFunctions", SQL_API_SQLGETFUNCTIONS, false, true, true},
            {"SQLGetInfo", SQL_API_SQLGETINFO, true, true, true},
            {"SQLGetStmtAttr", SQL_API_SQLGETSTMTATTR, true, true, true},
            {"SQLGetTypeInfo", SQL_API_SQLGETTYPEINFO, true, true, true},
            {"SQLMoreResults", SQL_API_SQLMORERESULTS, false, true, true},
            {"SQLNativeSql", SQL_API_SQLNATIVESQL, true, true, true},
            {"SQLNumParams", SQL_API_SQLNUMPARAMS, false, true, true},
            {"SQLNumResultCols", SQL_API_SQLNUMRESULTCOLS, false, true, true},
            {"SQLParamData", SQL_API_SQLPARAMDATA, false, true, true},
            {"SQLPrepare", SQL_API_SQLPREPARE, true, true, true},
            {"SQLPrimaryKeys", SQL_API_SQLPRIMARYKEYS, true, true, true},
            {"SQLProcedureColumns", SQL_API_SQLPROCEDURECOLUMNS, true, true, true},
            {"SQLProcedures", SQL_API_SQLPROCEDURES, true, true, true},
            {"SQLPutData", SQL_API_SQLPUTDATA, false, true, true},
            {"SQLRowCount", SQL_API_SQLROWCOUNT, false, true, true},
            {"SQLSetConnectAttr", SQL_API_SQLSETCONNECTATTR, true, true, true},
            {"SQLSetCursorName", SQL_API_SQLSETCURSORNAME, true, true, true},
            {"SQLSetDescField", SQL_API_SQLSETDESCFIELD, true, true, true},
            {"SQLSetDescRec", SQL_API_SQLSETDESCREC, false, true, true},
            {"SQLSetEnvAttr", SQL_API_SQLSETENVATTR, false, true, true},
            {"SQLSetPos", SQL_API_SQLSETPOS, false, true, false},
            {"SQLSetStmtAttr", SQL_API_SQLSETSTMTATTR, true, true, true},
            {"SQLSpecialColumns", SQL_API_SQLSPECIALCOLUMNS, true, true, true},
            {"SQLStatistics", SQL_API_SQLSTATISTICS, true, true, true},
            {"SQLTablePrivileges", SQL_API_SQLTABLEPRIVILEGES, true, true, true},
            {"SQLTables", SQL_API_SQLTABLES, true, true, true},
        }};
    }

    std::span<const ODBCFunctionEntry> GetODBCFunctions()
    {
        return ODBC_FUNCTIONS;
    }
}
