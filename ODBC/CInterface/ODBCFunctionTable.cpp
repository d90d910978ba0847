#include "ODBC/CInterface/ODBCFunctionTable.h"

#include <array>

namespace Kelvo::ODBC
{
    namespace
    {
        constexpr std::array<ODBCFunctionEntry, 59> EXPORTED_FUNCTIONS = {{
            {"SQLAllocHandle", SQL_API_SQLALLOCHANDLE, false},
            {"SQLBindCol", SQL_API_SQLBINDCOL, false},
            {"SQLBindParameter", SQL_API_SQLBINDPARAMETER, false},
            {"SQLBrowseConnect", SQL_API_SQLBROWSECONNECT, true},
            {"SQLCancel", SQL_API_SQLCANCEL, false},
            {"SQLCancelHandle", KELVO_API_SQLCANCELHANDLE, false},
            {"SQLCloseCursor", SQL_API_SQLCLOSECURSOR, false},
            {"SQLColAttribute", SQL_API_SQLCOLATTRIBUTE, true},
            {"SQLColumnPrivileges", SQL_API_SQLCOLUMNPRIVILEGES, true},
            {"SQLColumns", SQL_API_SQLCOLUMNS, true},
            {"SQLConnect", SQL_API_SQLCONNECT, true},
            {"SQLCopyDesc", SQL_API_SQLCOPYDESC, false},
            {"SQLDescribeCol", SQL_API_SQLDESCRIBECOL, true},
            {"SQLDescribeParam", SQL_API_SQLDESCRIBEPARAM, false},
            {"SQLDisconnect", SQL_API_SQLDISCONNECT, false},
            {"SQLDriverConnect", SQL_API_SQLDRIVERCONNECT, true},
            {"SQLEndTran", SQL_API_SQLENDTRAN, false},
            {"SQLExecDirect", SQL_API_SQLEXECDIRECT, true},
            {"SQLExecute", SQL_API_SQLEXECUTE, false},
            {"SQLExtendedFetch", SQL_API_SQLEXTENDEDFETCH, false},
            {"SQLFetch", SQL_API_SQLFETCH, false},
            {"SQLFetchScroll", SQL_API_SQLFETCHSCROLL, false},
            {"SQLForeignKeys", SQL_API_SQLFOREIGNKEYS, true},
            {"SQLFreeHandle", SQL_API_SQLFREEHANDLE, false},
            {"SQLFreeStmt", SQL_API_SQLFREESTMT, false},
            {"SQLGetConnectAttr", SQL_API_SQLGETCONNECTATTR, true},
            {"SQLGetCursorName", SQL_API_SQLGETCURSORNAME, true},
            {"SQLGetData", SQL_API_SQLGETDATA, false},
            {"SQLGetDescField", SQL_API_SQLGETDESCFIELD, true},
            {"SQLGetDescRec", SQL_API_SQLGETDESCREC, true},
            {"SQLGetDiagField", SQL_API_SQLGETDIAGFIELD, true},
            {"SQLGetDiagRec", SQL_API_SQLGETDIAGREC, true},
            {"SQLGetEnvAttr", SQL_API_SQLGETENVATTR, false},
            {"SQLGetFunctions", SQL_API_SQLGETFUNCTIONS, false},
            {"SQLGetInfo", SQL_API_SQLGETINFO, true},
            {"SQLGetStmtAttr", SQL_API_SQLGETSTMTATTR, true},
            {"SQLGetTypeInfo", SQL_API_SQLGETTYPEINFO, true},
            {"SQLMoreResults", SQL_API_SQLMORERESULTS, false},
            {"SQLNativeSql", SQL_API_SQLNATIVESQL, true},
            {"SQLNumParams", SQL_API_SQLNUMPARAMS, false},
            {"SQLNumResultCols", SQL_API_SQLNUMRESULTCOLS, false},
            {"SQLParamData", SQL_API_SQLPARAMDATA, false},
            {"SQLPrepare", SQL_API_SQLPREPARE, true},
            {"SQLPrimaryKeys", SQL_API_SQLPRIMARYKEYS, true},
            {"SQLProcedureColumns", SQL_API_SQLPROCEDURECOLUMNS, true},
            {"SQLProcedures", SQL_API_SQLPROCEDURES, true},
            {"SQLPutData", SQL_API_SQLPUTDATA, false},
            {"SQLRowCount", SQL_API_SQLROWCOUNT, false},
            {"SQLSetConnectAttr", SQL_API_SQLSETCONNECTATTR, true},
            {"SQLSetCursorName", SQL_API_SQLSETCURSORNAME, true},
            {"SQLSetDescField", SQL_API_SQLSETDESCFIELD, true},
            {"SQLSetDescRec", SQL_API_SQLSETDESCREC, false},
            {"SQLSetEnvAttr", SQL_API_SQLSETENVATTR, false},
            {"SQLSetPos", SQL_API_SQLSETPOS, false},
            {"SQLSetStmtAttr", SQL_API_SQLSETSTMTATTR, true},
            {"SQLSpecialColumns", SQL_API_SQLSPECIALCOLUMNS, true},
            {"SQLStatistics", SQL_API_SQLSTATISTICS, true},
            {"SQLTablePrivileges", SQL_API_SQLTABLEPRIVILEGES, true},
            {"SQLTables", SQL_API_SQLTABLES, true},        }};
    }

    std::span<const ODBCFunctionEntry> GetExportedFunctions()
    {
        return EXPORTED_FUNCTIONS;
    }
}
