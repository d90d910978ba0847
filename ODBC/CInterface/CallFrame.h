#pragma once

#include "ODBC/CInterface/ICallFrame.h"

namespace Kelvo::ODBC
{
    class IEnvironmentConnection;
}

namespace Kelvo::ODBC
{
    /// The call frame: the functions that may run as tasks go through DoTask with their task
    /// kind (directly, serialised per handle, or as a task on the process thread pool that a
    /// repeat of the call collects); every other function runs synchronously on the
    /// caller's thread in the body shape (entry record, lookup, notifications, the handle
    /// object's method, failures posted on the handle). Statements and descriptors are
    /// reached through ICallFrameStatement and ICallFrameDescriptor, which their objects
    /// implement; a handle that names none answers SQL_INVALID_HANDLE.
    class CallFrame : public ICallFrame
    {
    public:
        DiagManager* GetDiagManager(SQLSMALLINT in_handleType, SQLHANDLE in_handle) override;
        SQLRETURN FreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle) override;

        SQLRETURN SQLAllocHandle(
            SQLSMALLINT HandleType,
            SQLHANDLE InputHandle,
            SQLHANDLE* OutputHandle) override;

        SQLRETURN SQLBindCol(
            SQLHSTMT StatementHandle,
            SQLUSMALLINT ColumnNumber,
            SQLSMALLINT TargetType,
            SQLPOINTER TargetValue,
            SQLLEN BufferLength,
            SQLLEN* StrLen_or_Ind) override;

        SQLRETURN SQLBindParameter(
            SQLHSTMT hstmt,
            SQLUSMALLINT ipar,
            SQLSMALLINT fParamType,
            SQLSMALLINT fCType,
            SQLSMALLINT fSqlType,
            SQLULEN cbColDef,
            SQLSMALLINT ibScale,
            SQLPOINTER rgbValue,
            SQLLEN cbValueMax,
            SQLLEN* pcbValue) override;

        SQLRETURN SQLBrowseConnect(
            ApiForm in_form,
            SQLHDBC hdbc,
            SQLPOINTER szConnStrIn,
            SQLSMALLINT cbConnStrIn,
            SQLPOINTER szConnStrOut,
            SQLSMALLINT cbConnStrOutMax,
            SQLSMALLINT* pcbConnStrOut) override;

        SQLRETURN SQLCancel(
            SQLHSTMT StatementHandle) override;

        SQLRETURN SQLCancelHandle(
            SQLSMALLINT HandleType,
            SQLHANDLE InputHandle) override;

        SQLRETURN SQLCloseCursor(
            SQLHSTMT StatementHandle) override;

        SQLRETURN SQLColAttribute(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLUSMALLINT ColumnNumber,
            SQLUSMALLINT FieldIdentifier,
            SQLPOINTER CharacterAttribute,
            SQLSMALLINT BufferLength,
            SQLSMALLINT* StringLength,
            SQLLEN* NumericAttribute) override;

        SQLRETURN SQLColumnPrivileges(
            ApiForm in_form,
            SQLHSTMT hstmt,
            SQLPOINTER szCatalogName,
            SQLSMALLINT cbCatalogName,
            SQLPOINTER szSchemaName,
            SQLSMALLINT cbSchemaName,
            SQLPOINTER szTableName,
            SQLSMALLINT cbTableName,
            SQLPOINTER szColumnName,
            SQLSMALLINT cbColumnName) override;

        SQLRETURN SQLColumns(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER CatalogName,
            SQLSMALLINT NameLength1,
            SQLPOINTER SchemaName,
            SQLSMALLINT NameLength2,
            SQLPOINTER TableName,
            SQLSMALLINT NameLength3,
            SQLPOINTER ColumnName,
            SQLSMALLINT NameLength4) override;

        SQLRETURN SQLConnect(
            ApiForm in_form,
            SQLHDBC ConnectionHandle,
            SQLPOINTER ServerName,
            SQLSMALLINT NameLength1,
            SQLPOINTER UserName,
            SQLSMALLINT NameLength2,
            SQLPOINTER Authentication,
            SQLSMALLINT NameLength3) override;

        SQLRETURN SQLCopyDesc(
            SQLHDESC SourceDescHandle,
            SQLHDESC TargetDescHandle) override;

        SQLRETURN SQLDescribeCol(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLUSMALLINT ColumnNumber,
            SQLPOINTER ColumnName,
            SQLSMALLINT BufferLength,
            SQLSMALLINT* NameLength,
            SQLSMALLINT* DataType,
            SQLULEN* ColumnSize,
            SQLSMALLINT* DecimalDigits,
            SQLSMALLINT* Nullable) override;

        SQLRETURN SQLDescribeParam(
            SQLHSTMT hstmt,
            SQLUSMALLINT ipar,
            SQLSMALLINT* pfSqlType,
            SQLULEN* pcbParamDef,
            SQLSMALLINT* pibScale,
            SQLSMALLINT* pfNullable) override;

        SQLRETURN SQLDisconnect(
            SQLHDBC ConnectionHandle) override;

        SQLRETURN SQLDriverConnect(
            ApiForm in_form,
            SQLHDBC hdbc,
            SQLHWND hwnd,
            SQLPOINTER szConnStrIn,
            SQLSMALLINT cbConnStrIn,
            SQLPOINTER szConnStrOut,
            SQLSMALLINT cbConnStrOutMax,
            SQLSMALLINT* pcbConnStrOut,
            SQLUSMALLINT fDriverCompletion) override;

        SQLRETURN SQLEndTran(
            SQLSMALLINT HandleType,
            SQLHANDLE Handle,
            SQLSMALLINT CompletionType) override;

        SQLRETURN SQLExecDirect(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER StatementText,
            SQLINTEGER TextLength) override;

        SQLRETURN SQLExecute(
            SQLHSTMT StatementHandle) override;

        SQLRETURN SQLExtendedFetch(
            SQLHSTMT hstmt,
            SQLUSMALLINT fFetchType,
            SQLLEN irow,
            SQLULEN* pcrow,
            SQLUSMALLINT* rgfRowStatus) override;

        SQLRETURN SQLFetch(
            SQLHSTMT StatementHandle) override;

        SQLRETURN SQLFetchScroll(
            SQLHSTMT StatementHandle,
            SQLSMALLINT FetchOrientation,
            SQLLEN FetchOffset) override;

        SQLRETURN SQLForeignKeys(
            ApiForm in_form,
            SQLHSTMT hstmt,
            SQLPOINTER szPkCatalogName,
            SQLSMALLINT cbPkCatalogName,
            SQLPOINTER szPkSchemaName,
            SQLSMALLINT cbPkSchemaName,
            SQLPOINTER szPkTableName,
            SQLSMALLINT cbPkTableName,
            SQLPOINTER szFkCatalogName,
            SQLSMALLINT cbFkCatalogName,
            SQLPOINTER szFkSchemaName,
            SQLSMALLINT cbFkSchemaName,
            SQLPOINTER szFkTableName,
            SQLSMALLINT cbFkTableName) override;

        SQLRETURN SQLFreeStmt(
            SQLHSTMT StatementHandle,
            SQLUSMALLINT Option) override;

        SQLRETURN SQLGetConnectAttr(
            ApiForm in_form,
            SQLHDBC ConnectionHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER BufferLength,
            SQLINTEGER* StringLength) override;

        SQLRETURN SQLGetCursorName(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER CursorName,
            SQLSMALLINT BufferLength,
            SQLSMALLINT* NameLength) override;

        SQLRETURN SQLGetData(
            SQLHSTMT StatementHandle,
            SQLUSMALLINT ColumnNumber,
            SQLSMALLINT TargetType,
            SQLPOINTER TargetValue,
            SQLLEN BufferLength,
            SQLLEN* StrLen_or_Ind) override;

        SQLRETURN SQLGetDescField(
            ApiForm in_form,
            SQLHDESC DescriptorHandle,
            SQLSMALLINT RecNumber,
            SQLSMALLINT FieldIdentifier,
            SQLPOINTER Value,
            SQLINTEGER BufferLength,
            SQLINTEGER* StringLength) override;

        SQLRETURN SQLGetDescRec(
            ApiForm in_form,
            SQLHDESC DescriptorHandle,
            SQLSMALLINT RecNumber,
            SQLPOINTER Name,
            SQLSMALLINT BufferLength,
            SQLSMALLINT* StringLength,
            SQLSMALLINT* Type,
            SQLSMALLINT* SubType,
            SQLLEN* Length,
            SQLSMALLINT* Precision,
            SQLSMALLINT* Scale,
            SQLSMALLINT* Nullable) override;

        SQLRETURN SQLGetEnvAttr(
            SQLHENV EnvironmentHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER BufferLength,
            SQLINTEGER* StringLength) override;

        SQLRETURN SQLGetFunctions(
            SQLHDBC ConnectionHandle,
            SQLUSMALLINT FunctionId,
            SQLUSMALLINT* Supported) override;

        SQLRETURN SQLGetInfo(
            ApiForm in_form,
            SQLHDBC ConnectionHandle,
            SQLUSMALLINT InfoType,
            SQLPOINTER InfoValue,
            SQLSMALLINT BufferLength,
            SQLSMALLINT* StringLength) override;

        SQLRETURN SQLGetStmtAttr(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER BufferLength,
            SQLINTEGER* StringLength) override;

        SQLRETURN SQLGetTypeInfo(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLSMALLINT DataType) override;

        SQLRETURN SQLMoreResults(
            SQLHSTMT hstmt) override;

        SQLRETURN SQLNativeSql(
            ApiForm in_form,
            SQLHDBC hdbc,
            SQLPOINTER szSqlStrIn,
            SQLINTEGER cbSqlStrIn,
            SQLPOINTER szSqlStr,
            SQLINTEGER cbSqlStrMax,
            SQLINTEGER* pcbSqlStr) override;

        SQLRETURN SQLNumParams(
            SQLHSTMT hstmt,
            SQLSMALLINT* pcpar) override;

        SQLRETURN SQLNumResultCols(
            SQLHSTMT StatementHandle,
            SQLSMALLINT* ColumnCount) override;

        SQLRETURN SQLParamData(
            SQLHSTMT StatementHandle,
            SQLPOINTER* Value) override;

        SQLRETURN SQLPrepare(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER StatementText,
            SQLINTEGER TextLength) override;

        SQLRETURN SQLPrimaryKeys(
            ApiForm in_form,
            SQLHSTMT hstmt,
            SQLPOINTER szCatalogName,
            SQLSMALLINT cbCatalogName,
            SQLPOINTER szSchemaName,
            SQLSMALLINT cbSchemaName,
            SQLPOINTER szTableName,
            SQLSMALLINT cbTableName) override;

        SQLRETURN SQLProcedureColumns(
            ApiForm in_form,
            SQLHSTMT hstmt,
            SQLPOINTER szCatalogName,
            SQLSMALLINT cbCatalogName,
            SQLPOINTER szSchemaName,
            SQLSMALLINT cbSchemaName,
            SQLPOINTER szProcName,
            SQLSMALLINT cbProcName,
            SQLPOINTER szColumnName,
            SQLSMALLINT cbColumnName) override;

        SQLRETURN SQLProcedures(
            ApiForm in_form,
            SQLHSTMT hstmt,
            SQLPOINTER szCatalogName,
            SQLSMALLINT cbCatalogName,
            SQLPOINTER szSchemaName,
            SQLSMALLINT cbSchemaName,
            SQLPOINTER szProcName,
            SQLSMALLINT cbProcName) override;

        SQLRETURN SQLPutData(
            SQLHSTMT StatementHandle,
            SQLPOINTER Data,
            SQLLEN StrLen_or_Ind) override;

        SQLRETURN SQLRowCount(
            SQLHSTMT StatementHandle,
            SQLLEN* RowCount) override;

        SQLRETURN SQLSetConnectAttr(
            ApiForm in_form,
            SQLHDBC ConnectionHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER StringLength) override;

        SQLRETURN SQLSetCursorName(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER CursorName,
            SQLSMALLINT NameLength) override;

        SQLRETURN SQLSetDescField(
            ApiForm in_form,
            SQLHDESC DescriptorHandle,
            SQLSMALLINT RecNumber,
            SQLSMALLINT FieldIdentifier,
            SQLPOINTER Value,
            SQLINTEGER BufferLength) override;

        SQLRETURN SQLSetDescRec(
            SQLHDESC DescriptorHandle,
            SQLSMALLINT RecNumber,
            SQLSMALLINT Type,
            SQLSMALLINT SubType,
            SQLLEN Length,
            SQLSMALLINT Precision,
            SQLSMALLINT Scale,
            SQLPOINTER Data,
            SQLLEN* StringLength,
            SQLLEN* Indicator) override;

        SQLRETURN SQLSetEnvAttr(
            SQLHENV EnvironmentHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER StringLength) override;

        SQLRETURN SQLSetPos(
            SQLHSTMT hstmt,
            SQLSETPOSIROW irow,
            SQLUSMALLINT fOption,
            SQLUSMALLINT fLock) override;

        SQLRETURN SQLSetStmtAttr(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER StringLength) override;

        SQLRETURN SQLSpecialColumns(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLUSMALLINT IdentifierType,
            SQLPOINTER CatalogName,
            SQLSMALLINT NameLength1,
            SQLPOINTER SchemaName,
            SQLSMALLINT NameLength2,
            SQLPOINTER TableName,
            SQLSMALLINT NameLength3,
            SQLUSMALLINT Scope,
            SQLUSMALLINT Nullable) override;

        SQLRETURN SQLStatistics(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER CatalogName,
            SQLSMALLINT NameLength1,
            SQLPOINTER SchemaName,
            SQLSMALLINT NameLength2,
            SQLPOINTER TableName,
            SQLSMALLINT NameLength3,
            SQLUSMALLINT Unique,
            SQLUSMALLINT Reserved) override;

        SQLRETURN SQLTablePrivileges(
            ApiForm in_form,
            SQLHSTMT hstmt,
            SQLPOINTER szCatalogName,
            SQLSMALLINT cbCatalogName,
            SQLPOINTER szSchemaName,
            SQLSMALLINT cbSchemaName,
            SQLPOINTER szTableName,
            SQLSMALLINT cbTableName) override;

        SQLRETURN SQLTables(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER CatalogName,
            SQLSMALLINT NameLength1,
            SQLPOINTER SchemaName,
            SQLSMALLINT NameLength2,
            SQLPOINTER TableName,
            SQLSMALLINT NameLength3,
            SQLPOINTER TableType,
            SQLSMALLINT NameLength4) override;

    private:
        /// The connection object of a handle, or null.
        static IEnvironmentConnection* FindConnection(SQLHANDLE in_handle);
    };
}
