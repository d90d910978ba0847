#include "ODBC/CInterface/DefaultCallFrame.h"

#include "ODBC/CInterface/CInterfaceUtilities.h"
#include "ODBC/Connection/ConnectionCalls.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Environment/Environment.h"
#include "ODBC/Environment/IEnvironmentConnection.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    IEnvironmentConnection* DefaultCallFrame::FindConnection(SQLHANDLE in_handle)
    {
        return DriverSingleton::GetInstanceUnlocked()->GetConnection<IEnvironmentConnection>(in_handle);
    }

    DiagManager* DefaultCallFrame::GetDiagManager(SQLSMALLINT in_handleType, SQLHANDLE in_handle)
    {
        IEnvironmentConnection* const connection = (SQL_HANDLE_DBC == in_handleType) ? FindConnection(in_handle) : nullptr;
        return (nullptr == connection) ? nullptr : &connection->GetDiagManager();
    }

    SQLRETURN DefaultCallFrame::FreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle)
    {
        IEnvironmentConnection* const connection = (SQL_HANDLE_DBC == in_handleType) ? FindConnection(in_handle) : nullptr;
        if (nullptr == connection)
        {
            CInterfaceUtilities::LogInvalidHandle(in_handleType, "SQLFreeHandle");
            return SQL_INVALID_HANDLE;
        }
        return connection->GetEnvironment().SQLFreeHandle(in_handleType, in_handle);
    }

    SQLSMALLINT DefaultCallFrame::ParentHandleType(SQLSMALLINT in_handleType)
    {
        return (SQL_HANDLE_DBC == in_handleType) ? SQL_HANDLE_ENV : SQL_HANDLE_DBC;
    }

    SQLRETURN DefaultCallFrame::Refuse(SQLSMALLINT in_handleType, SQLHANDLE in_handle)
    {
        DiagManager* diagnostics = nullptr;
        if (SQL_HANDLE_ENV == in_handleType)
        {
            Environment* const environment = DriverSingleton::GetInstanceUnlocked()->GetEnvironment(in_handle);
            diagnostics = (nullptr == environment) ? nullptr : &environment->GetDiagManager();
        }
        else if (SQL_HANDLE_DBC == in_handleType)
        {
            IEnvironmentConnection* const connection = FindConnection(in_handle);
            diagnostics = (nullptr == connection) ? nullptr : &connection->GetDiagManager();
        }
        if (nullptr == diagnostics)
        {
            return SQL_INVALID_HANDLE;
        }
        diagnostics->Clear();
        diagnostics->PostError(
            Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, Support::kelvo_wstring(u"FeatureNotImplemented"), -1,
            -1);
        return SQL_ERROR;
    }

    SQLRETURN DefaultCallFrame::SQLAllocHandle(
        SQLSMALLINT HandleType,
        SQLHANDLE InputHandle,
        SQLHANDLE* OutputHandle)
    {
        if ((SQL_HANDLE_STMT == HandleType) || (SQL_HANDLE_DESC == HandleType))
        {
            return ConnectionCalls::AllocHandle(HandleType, InputHandle, OutputHandle);
        }
        Environment* const environment =
            (SQL_HANDLE_DBC == HandleType) ? DriverSingleton::GetInstanceUnlocked()->GetEnvironment(InputHandle) : nullptr;
        if (nullptr == environment)
        {
            return Refuse(ParentHandleType(HandleType), InputHandle);
        }
        return environment->SQLAllocHandle(HandleType, InputHandle, OutputHandle);
    }

    SQLRETURN DefaultCallFrame::SQLBindCol(
        SQLHSTMT StatementHandle,
        SQLUSMALLINT /* ColumnNumber */,
        SQLSMALLINT /* TargetType */,
        SQLPOINTER /* TargetValue */,
        SQLLEN /* BufferLength */,
        SQLLEN* /* StrLen_or_Ind */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLBindParameter(
        SQLHSTMT hstmt,
        SQLUSMALLINT /* ipar */,
        SQLSMALLINT /* fParamType */,
        SQLSMALLINT /* fCType */,
        SQLSMALLINT /* fSqlType */,
        SQLULEN /* cbColDef */,
        SQLSMALLINT /* ibScale */,
        SQLPOINTER /* rgbValue */,
        SQLLEN /* cbValueMax */,
        SQLLEN* /* pcbValue */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    SQLRETURN DefaultCallFrame::SQLBrowseConnect(
        ApiForm in_form,
        SQLHDBC hdbc,
        SQLPOINTER szConnStrIn,
        SQLSMALLINT cbConnStrIn,
        SQLPOINTER szConnStrOut,
        SQLSMALLINT cbConnStrOutMax,
        SQLSMALLINT* pcbConnStrOut)
    {
        return ConnectionCalls::BrowseConnect(in_form, hdbc, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut);
    }

    SQLRETURN DefaultCallFrame::SQLCancel(
        SQLHSTMT StatementHandle)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLCancelHandle(
        SQLSMALLINT HandleType,
        SQLHANDLE InputHandle)
    {
        if (SQL_HANDLE_DBC == HandleType)
        {
            return ConnectionCalls::CancelHandle(InputHandle);
        }
        return Refuse(HandleType, InputHandle);
    }

    SQLRETURN DefaultCallFrame::SQLCloseCursor(
        SQLHSTMT StatementHandle)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLColAttribute(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLUSMALLINT /* ColumnNumber */,
        SQLUSMALLINT /* FieldIdentifier */,
        SQLPOINTER /* CharacterAttribute */,
        SQLSMALLINT /* BufferLength */,
        SQLSMALLINT* /* StringLength */,
        SQLLEN* /* NumericAttribute */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLColumnPrivileges(
        ApiForm /* in_form */,
        SQLHSTMT hstmt,
        SQLPOINTER /* szCatalogName */,
        SQLSMALLINT /* cbCatalogName */,
        SQLPOINTER /* szSchemaName */,
        SQLSMALLINT /* cbSchemaName */,
        SQLPOINTER /* szTableName */,
        SQLSMALLINT /* cbTableName */,
        SQLPOINTER /* szColumnName */,
        SQLSMALLINT /* cbColumnName */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    SQLRETURN DefaultCallFrame::SQLColumns(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLPOINTER /* CatalogName */,
        SQLSMALLINT /* NameLength1 */,
        SQLPOINTER /* SchemaName */,
        SQLSMALLINT /* NameLength2 */,
        SQLPOINTER /* TableName */,
        SQLSMALLINT /* NameLength3 */,
        SQLPOINTER /* ColumnName */,
        SQLSMALLINT /* NameLength4 */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLConnect(
        ApiForm in_form,
        SQLHDBC ConnectionHandle,
        SQLPOINTER ServerName,
        SQLSMALLINT NameLength1,
        SQLPOINTER UserName,
        SQLSMALLINT NameLength2,
        SQLPOINTER Authentication,
        SQLSMALLINT NameLength3)
    {
        return ConnectionCalls::Connect(in_form, ConnectionHandle, ServerName, NameLength1, UserName, NameLength2, Authentication, NameLength3);
    }

    SQLRETURN DefaultCallFrame::SQLCopyDesc(
        SQLHDESC /* SourceDescHandle */,
        SQLHDESC TargetDescHandle)
    {
        return Refuse(SQL_HANDLE_DESC, TargetDescHandle);
    }

    SQLRETURN DefaultCallFrame::SQLDescribeCol(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLUSMALLINT /* ColumnNumber */,
        SQLPOINTER /* ColumnName */,
        SQLSMALLINT /* BufferLength */,
        SQLSMALLINT* /* NameLength */,
        SQLSMALLINT* /* DataType */,
        SQLULEN* /* ColumnSize */,
        SQLSMALLINT* /* DecimalDigits */,
        SQLSMALLINT* /* Nullable */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLDescribeParam(
        SQLHSTMT hstmt,
        SQLUSMALLINT /* ipar */,
        SQLSMALLINT* /* pfSqlType */,
        SQLULEN* /* pcbParamDef */,
        SQLSMALLINT* /* pibScale */,
        SQLSMALLINT* /* pfNullable */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    SQLRETURN DefaultCallFrame::SQLDisconnect(
        SQLHDBC ConnectionHandle)
    {
        return ConnectionCalls::Disconnect(ConnectionHandle);
    }

    SQLRETURN DefaultCallFrame::SQLDriverConnect(
        ApiForm in_form,
        SQLHDBC hdbc,
        SQLHWND hwnd,
        SQLPOINTER szConnStrIn,
        SQLSMALLINT cbConnStrIn,
        SQLPOINTER szConnStrOut,
        SQLSMALLINT cbConnStrOutMax,
        SQLSMALLINT* pcbConnStrOut,
        SQLUSMALLINT fDriverCompletion)
    {
        return ConnectionCalls::DriverConnect(in_form, hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, fDriverCompletion);
    }

    SQLRETURN DefaultCallFrame::SQLEndTran(
        SQLSMALLINT HandleType,
        SQLHANDLE Handle,
        SQLSMALLINT CompletionType)
    {
        if (SQL_HANDLE_DBC == HandleType)
        {
            return ConnectionCalls::EndTran(Handle, CompletionType);
        }
        Environment* const environment =
            (SQL_HANDLE_ENV == HandleType) ? DriverSingleton::GetInstanceUnlocked()->GetEnvironment(Handle) : nullptr;
        if (nullptr == environment)
        {
            return Refuse(HandleType, Handle);
        }
        return environment->SQLEndTran(CompletionType);
    }

    SQLRETURN DefaultCallFrame::SQLExecDirect(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLPOINTER /* StatementText */,
        SQLINTEGER /* TextLength */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLExecute(
        SQLHSTMT StatementHandle)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLExtendedFetch(
        SQLHSTMT hstmt,
        SQLUSMALLINT /* fFetchType */,
        SQLLEN /* irow */,
        SQLULEN* /* pcrow */,
        SQLUSMALLINT* /* rgfRowStatus */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    SQLRETURN DefaultCallFrame::SQLFetch(
        SQLHSTMT StatementHandle)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLFetchScroll(
        SQLHSTMT StatementHandle,
        SQLSMALLINT /* FetchOrientation */,
        SQLLEN /* FetchOffset */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLForeignKeys(
        ApiForm /* in_form */,
        SQLHSTMT hstmt,
        SQLPOINTER /* szPkCatalogName */,
        SQLSMALLINT /* cbPkCatalogName */,
        SQLPOINTER /* szPkSchemaName */,
        SQLSMALLINT /* cbPkSchemaName */,
        SQLPOINTER /* szPkTableName */,
        SQLSMALLINT /* cbPkTableName */,
        SQLPOINTER /* szFkCatalogName */,
        SQLSMALLINT /* cbFkCatalogName */,
        SQLPOINTER /* szFkSchemaName */,
        SQLSMALLINT /* cbFkSchemaName */,
        SQLPOINTER /* szFkTableName */,
        SQLSMALLINT /* cbFkTableName */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    SQLRETURN DefaultCallFrame::SQLFreeStmt(
        SQLHSTMT StatementHandle,
        SQLUSMALLINT /* Option */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLGetConnectAttr(
        ApiForm in_form,
        SQLHDBC ConnectionHandle,
        SQLINTEGER Attribute,
        SQLPOINTER Value,
        SQLINTEGER BufferLength,
        SQLINTEGER* StringLength)
    {
        return ConnectionCalls::GetConnectAttr(in_form, ConnectionHandle, Attribute, Value, BufferLength, StringLength);
    }

    SQLRETURN DefaultCallFrame::SQLGetCursorName(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLPOINTER /* CursorName */,
        SQLSMALLINT /* BufferLength */,
        SQLSMALLINT* /* NameLength */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLGetData(
        SQLHSTMT StatementHandle,
        SQLUSMALLINT /* ColumnNumber */,
        SQLSMALLINT /* TargetType */,
        SQLPOINTER /* TargetValue */,
        SQLLEN /* BufferLength */,
        SQLLEN* /* StrLen_or_Ind */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLGetDescField(
        ApiForm /* in_form */,
        SQLHDESC DescriptorHandle,
        SQLSMALLINT /* RecNumber */,
        SQLSMALLINT /* FieldIdentifier */,
        SQLPOINTER /* Value */,
        SQLINTEGER /* BufferLength */,
        SQLINTEGER* /* StringLength */)
    {
        return Refuse(SQL_HANDLE_DESC, DescriptorHandle);
    }

    SQLRETURN DefaultCallFrame::SQLGetDescRec(
        ApiForm /* in_form */,
        SQLHDESC DescriptorHandle,
        SQLSMALLINT /* RecNumber */,
        SQLPOINTER /* Name */,
        SQLSMALLINT /* BufferLength */,
        SQLSMALLINT* /* StringLength */,
        SQLSMALLINT* /* Type */,
        SQLSMALLINT* /* SubType */,
        SQLLEN* /* Length */,
        SQLSMALLINT* /* Precision */,
        SQLSMALLINT* /* Scale */,
        SQLSMALLINT* /* Nullable */)
    {
        return Refuse(SQL_HANDLE_DESC, DescriptorHandle);
    }

    SQLRETURN DefaultCallFrame::SQLGetEnvAttr(
        SQLHENV EnvironmentHandle,
        SQLINTEGER Attribute,
        SQLPOINTER Value,
        SQLINTEGER BufferLength,
        SQLINTEGER* StringLength)
    {
        Environment* const environment = DriverSingleton::GetInstanceUnlocked()->GetEnvironment(EnvironmentHandle);
        if (nullptr == environment)
        {
            return SQL_INVALID_HANDLE;
        }
        return environment->SQLGetEnvAttr(Attribute, Value, BufferLength, StringLength);
    }

    SQLRETURN DefaultCallFrame::SQLGetFunctions(
        SQLHDBC ConnectionHandle,
        SQLUSMALLINT FunctionId,
        SQLUSMALLINT* Supported)
    {
        return ConnectionCalls::GetFunctions(ConnectionHandle, FunctionId, Supported);
    }

    SQLRETURN DefaultCallFrame::SQLGetInfo(
        ApiForm in_form,
        SQLHDBC ConnectionHandle,
        SQLUSMALLINT InfoType,
        SQLPOINTER InfoValue,
        SQLSMALLINT BufferLength,
        SQLSMALLINT* StringLength)
    {
        return ConnectionCalls::GetInfo(in_form, ConnectionHandle, InfoType, InfoValue, BufferLength, StringLength);
    }

    SQLRETURN DefaultCallFrame::SQLGetStmtAttr(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLINTEGER /* Attribute */,
        SQLPOINTER /* Value */,
        SQLINTEGER /* BufferLength */,
        SQLINTEGER* /* StringLength */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLGetTypeInfo(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLSMALLINT /* DataType */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLMoreResults(
        SQLHSTMT hstmt)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    SQLRETURN DefaultCallFrame::SQLNativeSql(
        ApiForm in_form,
        SQLHDBC hdbc,
        SQLPOINTER szSqlStrIn,
        SQLINTEGER cbSqlStrIn,
        SQLPOINTER szSqlStr,
        SQLINTEGER cbSqlStrMax,
        SQLINTEGER* pcbSqlStr)
    {
        return ConnectionCalls::NativeSql(in_form, hdbc, szSqlStrIn, cbSqlStrIn, szSqlStr, cbSqlStrMax, pcbSqlStr);
    }

    SQLRETURN DefaultCallFrame::SQLNumParams(
        SQLHSTMT hstmt,
        SQLSMALLINT* /* pcpar */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    SQLRETURN DefaultCallFrame::SQLNumResultCols(
        SQLHSTMT StatementHandle,
        SQLSMALLINT* /* ColumnCount */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLParamData(
        SQLHSTMT StatementHandle,
        SQLPOINTER* /* Value */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLPrepare(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLPOINTER /* StatementText */,
        SQLINTEGER /* TextLength */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLPrimaryKeys(
        ApiForm /* in_form */,
        SQLHSTMT hstmt,
        SQLPOINTER /* szCatalogName */,
        SQLSMALLINT /* cbCatalogName */,
        SQLPOINTER /* szSchemaName */,
        SQLSMALLINT /* cbSchemaName */,
        SQLPOINTER /* szTableName */,
        SQLSMALLINT /* cbTableName */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    SQLRETURN DefaultCallFrame::SQLProcedureColumns(
        ApiForm /* in_form */,
        SQLHSTMT hstmt,
        SQLPOINTER /* szCatalogName */,
        SQLSMALLINT /* cbCatalogName */,
        SQLPOINTER /* szSchemaName */,
        SQLSMALLINT /* cbSchemaName */,
        SQLPOINTER /* szProcName */,
        SQLSMALLINT /* cbProcName */,
        SQLPOINTER /* szColumnName */,
        SQLSMALLINT /* cbColumnName */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    SQLRETURN DefaultCallFrame::SQLProcedures(
        ApiForm /* in_form */,
        SQLHSTMT hstmt,
        SQLPOINTER /* szCatalogName */,
        SQLSMALLINT /* cbCatalogName */,
        SQLPOINTER /* szSchemaName */,
        SQLSMALLINT /* cbSchemaName */,
        SQLPOINTER /* szProcName */,
        SQLSMALLINT /* cbProcName */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    SQLRETURN DefaultCallFrame::SQLPutData(
        SQLHSTMT StatementHandle,
        SQLPOINTER /* Data */,
        SQLLEN /* StrLen_or_Ind */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLRowCount(
        SQLHSTMT StatementHandle,
        SQLLEN* /* RowCount */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLSetConnectAttr(
        ApiForm in_form,
        SQLHDBC ConnectionHandle,
        SQLINTEGER Attribute,
        SQLPOINTER Value,
        SQLINTEGER StringLength)
    {
        return ConnectionCalls::SetConnectAttr(in_form, ConnectionHandle, Attribute, Value, StringLength);
    }

    SQLRETURN DefaultCallFrame::SQLSetCursorName(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLPOINTER /* CursorName */,
        SQLSMALLINT /* NameLength */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLSetDescField(
        ApiForm /* in_form */,
        SQLHDESC DescriptorHandle,
        SQLSMALLINT /* RecNumber */,
        SQLSMALLINT /* FieldIdentifier */,
        SQLPOINTER /* Value */,
        SQLINTEGER /* BufferLength */)
    {
        return Refuse(SQL_HANDLE_DESC, DescriptorHandle);
    }

    SQLRETURN DefaultCallFrame::SQLSetDescRec(
        SQLHDESC DescriptorHandle,
        SQLSMALLINT /* RecNumber */,
        SQLSMALLINT /* Type */,
        SQLSMALLINT /* SubType */,
        SQLLEN /* Length */,
        SQLSMALLINT /* Precision */,
        SQLSMALLINT /* Scale */,
        SQLPOINTER /* Data */,
        SQLLEN* /* StringLength */,
        SQLLEN* /* Indicator */)
    {
        return Refuse(SQL_HANDLE_DESC, DescriptorHandle);
    }

    SQLRETURN DefaultCallFrame::SQLSetEnvAttr(
        SQLHENV EnvironmentHandle,
        SQLINTEGER Attribute,
        SQLPOINTER Value,
        SQLINTEGER StringLength)
    {
        Environment* const environment = DriverSingleton::GetInstanceUnlocked()->GetEnvironment(EnvironmentHandle);
        if (nullptr == environment)
        {
            return SQL_INVALID_HANDLE;
        }
        return environment->SQLSetEnvAttr(Attribute, Value, StringLength);
    }

    SQLRETURN DefaultCallFrame::SQLSetPos(
        SQLHSTMT hstmt,
        SQLSETPOSIROW /* irow */,
        SQLUSMALLINT /* fOption */,
        SQLUSMALLINT /* fLock */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    SQLRETURN DefaultCallFrame::SQLSetStmtAttr(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLINTEGER /* Attribute */,
        SQLPOINTER /* Value */,
        SQLINTEGER /* StringLength */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLSpecialColumns(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLUSMALLINT /* IdentifierType */,
        SQLPOINTER /* CatalogName */,
        SQLSMALLINT /* NameLength1 */,
        SQLPOINTER /* SchemaName */,
        SQLSMALLINT /* NameLength2 */,
        SQLPOINTER /* TableName */,
        SQLSMALLINT /* NameLength3 */,
        SQLUSMALLINT /* Scope */,
        SQLUSMALLINT /* Nullable */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLStatistics(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLPOINTER /* CatalogName */,
        SQLSMALLINT /* NameLength1 */,
        SQLPOINTER /* SchemaName */,
        SQLSMALLINT /* NameLength2 */,
        SQLPOINTER /* TableName */,
        SQLSMALLINT /* NameLength3 */,
        SQLUSMALLINT /* Unique */,
        SQLUSMALLINT /* Reserved */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN DefaultCallFrame::SQLTablePrivileges(
        ApiForm /* in_form */,
        SQLHSTMT hstmt,
        SQLPOINTER /* szCatalogName */,
        SQLSMALLINT /* cbCatalogName */,
        SQLPOINTER /* szSchemaName */,
        SQLSMALLINT /* cbSchemaName */,
        SQLPOINTER /* szTableName */,
        SQLSMALLINT /* cbTableName */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    SQLRETURN DefaultCallFrame::SQLTables(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLPOINTER /* CatalogName */,
        SQLSMALLINT /* NameLength1 */,
        SQLPOINTER /* SchemaName */,
        SQLSMALLINT /* NameLength2 */,
        SQLPOINTER /* TableName */,
        SQLSMALLINT /* NameLength3 */,
        SQLPOINTER /* TableType */,
        SQLSMALLINT /* NameLength4 */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }
}
