#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace Kelvo::ODBC
{
    class DiagManager;

    /// Which form of an ODBC function the application called: text arguments and results
    /// are SQLCHAR in the application's ANSI encoding for API_ANSI, SQLWCHAR in the driver
    /// manager's encoding for API_WIDE.
    enum class ApiForm
    {
        API_ANSI,
        API_WIDE
    };

    /// The call frame the exported functions enter: one operation per ODBC function, taking
    /// the export's arguments as the application passed them. The ANSI and wide exports of
    /// a function share one operation and tell it their form; their text pointers arrive
    /// untyped, since only the frame knows how to decode them (by the connection's encoding,
    /// by an attribute's kind).
    ///
    /// The frame looks the handle up, runs the call on the handle object (directly or as a
    /// task), and turns every exception into a diagnostic on the handle. The exports have
    /// already checked the driver state and masked floating-point exceptions.
    ///
    /// The environment allocation and release, the diagnostic functions and the
    /// environment registry are the export layer's own; everything that needs a
    /// connection, statement or descriptor object comes through here.
    class ICallFrame
    {
    public:
        virtual ~ICallFrame() = default;

        /// The diagnostics area of a connection, statement or descriptor handle; null when
        /// the handle names none.
        virtual DiagManager* GetDiagManager(SQLSMALLINT in_handleType, SQLHANDLE in_handle) = 0;

        /// Frees a connection, statement or descriptor through its parent object;
        /// SQL_INVALID_HANDLE when the handle names none.
        virtual SQLRETURN FreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle) = 0;

        virtual SQLRETURN SQLAllocHandle(
            SQLSMALLINT HandleType,
            SQLHANDLE InputHandle,
            SQLHANDLE* OutputHandle) = 0;

        virtual SQLRETURN SQLBindCol(
            SQLHSTMT StatementHandle,
            SQLUSMALLINT ColumnNumber,
            SQLSMALLINT TargetType,
            SQLPOINTER TargetValue,
            SQLLEN BufferLength,
            SQLLEN* StrLen_or_Ind) = 0;

        virtual SQLRETURN SQLBindParameter(
            SQLHSTMT hstmt,
            SQLUSMALLINT ipar,
            SQLSMALLINT fParamType,
            SQLSMALLINT fCType,
            SQLSMALLINT fSqlType,
            SQLULEN cbColDef,
            SQLSMALLINT ibScale,
            SQLPOINTER rgbValue,
            SQLLEN cbValueMax,
            SQLLEN* pcbValue) = 0;

        virtual SQLRETURN SQLBrowseConnect(
            ApiForm in_form,
            SQLHDBC hdbc,
            SQLPOINTER szConnStrIn,
            SQLSMALLINT cbConnStrIn,
            SQLPOINTER szConnStrOut,
            SQLSMALLINT cbConnStrOutMax,
            SQLSMALLINT* pcbConnStrOut) = 0;

        virtual SQLRETURN SQLCancel(
            SQLHSTMT StatementHandle) = 0;

        virtual SQLRETURN SQLCancelHandle(
            SQLSMALLINT HandleType,
            SQLHANDLE InputHandle) = 0;

        virtual SQLRETURN SQLCloseCursor(
            SQLHSTMT StatementHandle) = 0;

        virtual SQLRETURN SQLColAttribute(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLUSMALLINT ColumnNumber,
            SQLUSMALLINT FieldIdentifier,
            SQLPOINTER CharacterAttribute,
            SQLSMALLINT BufferLength,
            SQLSMALLINT* StringLength,
            SQLLEN* NumericAttribute) = 0;

        virtual SQLRETURN SQLColumnPrivileges(
            ApiForm in_form,
            SQLHSTMT hstmt,
            SQLPOINTER szCatalogName,
            SQLSMALLINT cbCatalogName,
            SQLPOINTER szSchemaName,
            SQLSMALLINT cbSchemaName,
            SQLPOINTER szTableName,
            SQLSMALLINT cbTableName,
            SQLPOINTER szColumnName,
            SQLSMALLINT cbColumnName) = 0;

        virtual SQLRETURN SQLColumns(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER CatalogName,
            SQLSMALLINT NameLength1,
            SQLPOINTER SchemaName,
            SQLSMALLINT NameLength2,
            SQLPOINTER TableName,
            SQLSMALLINT NameLength3,
            SQLPOINTER ColumnName,
            SQLSMALLINT NameLength4) = 0;

        virtual SQLRETURN SQLConnect(
            ApiForm in_form,
            SQLHDBC ConnectionHandle,
            SQLPOINTER ServerName,
            SQLSMALLINT NameLength1,
            SQLPOINTER UserName,
            SQLSMALLINT NameLength2,
            SQLPOINTER Authentication,
            SQLSMALLINT NameLength3) = 0;

        virtual SQLRETURN SQLCopyDesc(
            SQLHDESC SourceDescHandle,
            SQLHDESC TargetDescHandle) = 0;

        virtual SQLRETURN SQLDescribeCol(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLUSMALLINT ColumnNumber,
            SQLPOINTER ColumnName,
            SQLSMALLINT BufferLength,
            SQLSMALLINT* NameLength,
            SQLSMALLINT* DataType,
            SQLULEN* ColumnSize,
            SQLSMALLINT* DecimalDigits,
            SQLSMALLINT* Nullable) = 0;

        virtual SQLRETURN SQLDescribeParam(
            SQLHSTMT hstmt,
            SQLUSMALLINT ipar,
            SQLSMALLINT* pfSqlType,
            SQLULEN* pcbParamDef,
            SQLSMALLINT* pibScale,
            SQLSMALLINT* pfNullable) = 0;

        virtual SQLRETURN SQLDisconnect(
            SQLHDBC ConnectionHandle) = 0;

        virtual SQLRETURN SQLDriverConnect(
            ApiForm in_form,
            SQLHDBC hdbc,
            SQLHWND hwnd,
            SQLPOINTER szConnStrIn,
            SQLSMALLINT cbConnStrIn,
            SQLPOINTER szConnStrOut,
            SQLSMALLINT cbConnStrOutMax,
            SQLSMALLINT* pcbConnStrOut,
            SQLUSMALLINT fDriverCompletion) = 0;

        virtual SQLRETURN SQLEndTran(
            SQLSMALLINT HandleType,
            SQLHANDLE Handle,
            SQLSMALLINT CompletionType) = 0;

        virtual SQLRETURN SQLExecDirect(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER StatementText,
            SQLINTEGER TextLength) = 0;

        virtual SQLRETURN SQLExecute(
            SQLHSTMT StatementHandle) = 0;

        virtual SQLRETURN SQLExtendedFetch(
            SQLHSTMT hstmt,
            SQLUSMALLINT fFetchType,
            SQLLEN irow,
            SQLULEN* pcrow,
            SQLUSMALLINT* rgfRowStatus) = 0;

        virtual SQLRETURN SQLFetch(
            SQLHSTMT StatementHandle) = 0;

        virtual SQLRETURN SQLFetchScroll(
            SQLHSTMT StatementHandle,
            SQLSMALLINT FetchOrientation,
            SQLLEN FetchOffset) = 0;

        virtual SQLRETURN SQLForeignKeys(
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
            SQLSMALLINT cbFkTableName) = 0;

        virtual SQLRETURN SQLFreeStmt(
            SQLHSTMT StatementHandle,
            SQLUSMALLINT Option) = 0;

        virtual SQLRETURN SQLGetConnectAttr(
            ApiForm in_form,
            SQLHDBC ConnectionHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER BufferLength,
            SQLINTEGER* StringLength) = 0;

        virtual SQLRETURN SQLGetCursorName(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER CursorName,
            SQLSMALLINT BufferLength,
            SQLSMALLINT* NameLength) = 0;

        virtual SQLRETURN SQLGetData(
            SQLHSTMT StatementHandle,
            SQLUSMALLINT ColumnNumber,
            SQLSMALLINT TargetType,
            SQLPOINTER TargetValue,
            SQLLEN BufferLength,
            SQLLEN* StrLen_or_Ind) = 0;

        virtual SQLRETURN SQLGetDescField(
            ApiForm in_form,
            SQLHDESC DescriptorHandle,
            SQLSMALLINT RecNumber,
            SQLSMALLINT FieldIdentifier,
            SQLPOINTER Value,
            SQLINTEGER BufferLength,
            SQLINTEGER* StringLength) = 0;

        virtual SQLRETURN SQLGetDescRec(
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
            SQLSMALLINT* Nullable) = 0;

        virtual SQLRETURN SQLGetEnvAttr(
            SQLHENV EnvironmentHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER BufferLength,
            SQLINTEGER* StringLength) = 0;

        virtual SQLRETURN SQLGetFunctions(
            SQLHDBC ConnectionHandle,
            SQLUSMALLINT FunctionId,
            SQLUSMALLINT* Supported) = 0;

        virtual SQLRETURN SQLGetInfo(
            ApiForm in_form,
            SQLHDBC ConnectionHandle,
            SQLUSMALLINT InfoType,
            SQLPOINTER InfoValue,
            SQLSMALLINT BufferLength,
            SQLSMALLINT* StringLength) = 0;

        virtual SQLRETURN SQLGetStmtAttr(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER BufferLength,
            SQLINTEGER* StringLength) = 0;

        virtual SQLRETURN SQLGetTypeInfo(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLSMALLINT DataType) = 0;

        virtual SQLRETURN SQLMoreResults(
            SQLHSTMT hstmt) = 0;

        virtual SQLRETURN SQLNativeSql(
            ApiForm in_form,
            SQLHDBC hdbc,
            SQLPOINTER szSqlStrIn,
            SQLINTEGER cbSqlStrIn,
            SQLPOINTER szSqlStr,
            SQLINTEGER cbSqlStrMax,
            SQLINTEGER* pcbSqlStr) = 0;

        virtual SQLRETURN SQLNumParams(
            SQLHSTMT hstmt,
            SQLSMALLINT* pcpar) = 0;

        virtual SQLRETURN SQLNumResultCols(
            SQLHSTMT StatementHandle,
            SQLSMALLINT* ColumnCount) = 0;

        virtual SQLRETURN SQLParamData(
            SQLHSTMT StatementHandle,
            SQLPOINTER* Value) = 0;

        virtual SQLRETURN SQLPrepare(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER StatementText,
            SQLINTEGER TextLength) = 0;

        virtual SQLRETURN SQLPrimaryKeys(
            ApiForm in_form,
            SQLHSTMT hstmt,
            SQLPOINTER szCatalogName,
            SQLSMALLINT cbCatalogName,
            SQLPOINTER szSchemaName,
            SQLSMALLINT cbSchemaName,
            SQLPOINTER szTableName,
            SQLSMALLINT cbTableName) = 0;

        virtual SQLRETURN SQLProcedureColumns(
            ApiForm in_form,
            SQLHSTMT hstmt,
            SQLPOINTER szCatalogName,
            SQLSMALLINT cbCatalogName,
            SQLPOINTER szSchemaName,
            SQLSMALLINT cbSchemaName,
            SQLPOINTER szProcName,
            SQLSMALLINT cbProcName,
            SQLPOINTER szColumnName,
            SQLSMALLINT cbColumnName) = 0;

        virtual SQLRETURN SQLProcedures(
            ApiForm in_form,
            SQLHSTMT hstmt,
            SQLPOINTER szCatalogName,
            SQLSMALLINT cbCatalogName,
            SQLPOINTER szSchemaName,
            SQLSMALLINT cbSchemaName,
            SQLPOINTER szProcName,
            SQLSMALLINT cbProcName) = 0;

        virtual SQLRETURN SQLPutData(
            SQLHSTMT StatementHandle,
            SQLPOINTER Data,
            SQLLEN StrLen_or_Ind) = 0;

        virtual SQLRETURN SQLRowCount(
            SQLHSTMT StatementHandle,
            SQLLEN* RowCount) = 0;

        virtual SQLRETURN SQLSetConnectAttr(
            ApiForm in_form,
            SQLHDBC ConnectionHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER StringLength) = 0;

        virtual SQLRETURN SQLSetCursorName(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER CursorName,
            SQLSMALLINT NameLength) = 0;

        virtual SQLRETURN SQLSetDescField(
            ApiForm in_form,
            SQLHDESC DescriptorHandle,
            SQLSMALLINT RecNumber,
            SQLSMALLINT FieldIdentifier,
            SQLPOINTER Value,
            SQLINTEGER BufferLength) = 0;

        virtual SQLRETURN SQLSetDescRec(
            SQLHDESC DescriptorHandle,
            SQLSMALLINT RecNumber,
            SQLSMALLINT Type,
            SQLSMALLINT SubType,
            SQLLEN Length,
            SQLSMALLINT Precision,
            SQLSMALLINT Scale,
            SQLPOINTER Data,
            SQLLEN* StringLength,
            SQLLEN* Indicator) = 0;

        virtual SQLRETURN SQLSetEnvAttr(
            SQLHENV EnvironmentHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER StringLength) = 0;

        virtual SQLRETURN SQLSetPos(
            SQLHSTMT hstmt,
            SQLSETPOSIROW irow,
            SQLUSMALLINT fOption,
            SQLUSMALLINT fLock) = 0;

        virtual SQLRETURN SQLSetStmtAttr(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER StringLength) = 0;

        virtual SQLRETURN SQLSpecialColumns(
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
            SQLUSMALLINT Nullable) = 0;

        virtual SQLRETURN SQLStatistics(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER CatalogName,
            SQLSMALLINT NameLength1,
            SQLPOINTER SchemaName,
            SQLSMALLINT NameLength2,
            SQLPOINTER TableName,
            SQLSMALLINT NameLength3,
            SQLUSMALLINT Unique,
            SQLUSMALLINT Reserved) = 0;

        virtual SQLRETURN SQLTablePrivileges(
            ApiForm in_form,
            SQLHSTMT hstmt,
            SQLPOINTER szCatalogName,
            SQLSMALLINT cbCatalogName,
            SQLPOINTER szSchemaName,
            SQLSMALLINT cbSchemaName,
            SQLPOINTER szTableName,
            SQLSMALLINT cbTableName) = 0;

        virtual SQLRETURN SQLTables(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER CatalogName,
            SQLSMALLINT NameLength1,
            SQLPOINTER SchemaName,
            SQLSMALLINT NameLength2,
            SQLPOINTER TableName,
            SQLSMALLINT NameLength3,
            SQLPOINTER TableType,
            SQLSMALLINT NameLength4) = 0;
    };

    /// The frame the exports enter: the one installed with SetCallFrame, else CallFrame.
    ICallFrame& GetCallFrame();

    /// Installs a frame (not owned) for every later call; null restores the default.
    /// Returns the previous one (null for the default).
    ICallFrame* SetCallFrame(ICallFrame* in_frame);
}
