/*
 * Answers ODBC calls without carrying them out. Each SQL entry point passes one handle and its
 * type to Refuse and ignores its other arguments, so no output is written and no input text is
 * read. Refuse gives SQL_ERROR with a diagnostic for an environment the driver knows, and
 * SQL_INVALID_HANDLE for everything else. FreeHandle stands apart: it logs the call and does not
 * go through Refuse. The methods here keep no state in the frame; the one thing they change is the
 * environment's diagnostics, under that environment's lock.
 */
#include "ODBC/CInterface/UnbuiltCallFrame.h"

#include "ODBC/CInterface/CInterfaceUtilities.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/Environment/Environment.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    // Gives null even for an environment that Refuse would find; Refuse reaches that environment's
    // diagnostics directly instead.
    DiagManager* UnbuiltCallFrame::GetDiagManager(SQLSMALLINT /* in_handleType */, SQLHANDLE /* in_handle */)
    {
        return nullptr;
    }

    // Releases nothing and looks nothing up. Unlike the entry points that use Refuse, it answers
    // SQL_INVALID_HANDLE for a known environment too, and leaves that environment's diagnostics as
    // they were.
    SQLRETURN UnbuiltCallFrame::FreeHandle(SQLSMALLINT in_handleType, SQLHANDLE /* in_handle */)
    {
        CInterfaceUtilities::LogInvalidHandle(in_handleType, "SQLFreeHandle");
        return SQL_INVALID_HANDLE;
    }

    // Maps the type being allocated to the type of the handle it is allocated from: a connection
    // comes from an environment, a statement or descriptor from a connection. SQL_HANDLE_ENV also
    // falls to SQL_HANDLE_DBC, so a request for a new environment ends as SQL_INVALID_HANDLE.
    SQLSMALLINT UnbuiltCallFrame::ParentHandleType(SQLSMALLINT in_handleType)
    {
        return (SQL_HANDLE_DBC == in_handleType) ? SQL_HANDLE_ENV : SQL_HANDLE_DBC;
    }

    // The common answer of the SQL entry points. What the caller gets depends on the handle type
    // first, and on the handle's value only for environments.
    SQLRETURN UnbuiltCallFrame::Refuse(SQLSMALLINT in_handleType, SQLHANDLE in_handle)
    {
        // Connection, statement and descriptor handles are refused by type alone, without a
        // lookup, so no diagnostic is posted for them. Past this point come SQLAllocHandle for a
        // connection, SQLGetEnvAttr, SQLSetEnvAttr, and SQLCancelHandle or SQLEndTran when called
        // with SQL_HANDLE_ENV.
        if (SQL_HANDLE_ENV != in_handleType)
        {
            return SQL_INVALID_HANDLE;
        }
        Environment* const environment = DriverSingleton::GetInstanceUnlocked()->GetEnvironment(in_handle);
        // Must come before the lock, which belongs to the environment object itself.
        if (nullptr == environment)
        {
            return SQL_INVALID_HANDLE;
        }
        // Held until the return, so clearing and posting happen as one step for other threads that
        // take the same lock.
        Support::CriticalSectionLock lock(environment->GetLock());
        // ODBC diagnostics describe the latest call on a handle, so records of earlier calls go
        // before the new error is posted.
        environment->GetDiagManager().Clear();
        environment->GetDiagManager().PostError(
            Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, Support::kelvo_wstring(u"FeatureNotImplemented"), -1,
            -1);
        // SQL_ERROR rather than SQL_INVALID_HANDLE, because here the application has a valid
        // handle from which it can read the posted record.
        return SQL_ERROR;
    }

    // InputHandle is the parent, so its type has to be derived from HandleType. Allocating a
    // connection from a known environment gives SQL_ERROR; allocating a statement gives
    // SQL_INVALID_HANDLE. The output handle is not set to null in either case.
    SQLRETURN UnbuiltCallFrame::SQLAllocHandle(
        SQLSMALLINT HandleType,
        SQLHANDLE InputHandle,
        SQLHANDLE* /* OutputHandle */)
    {
        return Refuse(ParentHandleType(HandleType), InputHandle);
    }

    // The target and indicator addresses are not kept, so no later call here can write through
    // them.
    SQLRETURN UnbuiltCallFrame::SQLBindCol(
        SQLHSTMT StatementHandle,
        SQLUSMALLINT /* ColumnNumber */,
        SQLSMALLINT /* TargetType */,
        SQLPOINTER /* TargetValue */,
        SQLLEN /* BufferLength */,
        SQLLEN* /* StrLen_or_Ind */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // The value pointer is dropped as well; the application's parameter memory is neither read now
    // nor remembered for execution.
    SQLRETURN UnbuiltCallFrame::SQLBindParameter(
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

    // The form is ignored here, as in the other methods that take one: no text is converted, so
    // the ANSI and wide calls get the same answer.
    SQLRETURN UnbuiltCallFrame::SQLBrowseConnect(
        ApiForm /* in_form */,
        SQLHDBC hdbc,
        SQLPOINTER /* szConnStrIn */,
        SQLSMALLINT /* cbConnStrIn */,
        SQLPOINTER /* szConnStrOut */,
        SQLSMALLINT /* cbConnStrOutMax */,
        SQLSMALLINT* /* pcbConnStrOut */)
    {
        return Refuse(SQL_HANDLE_DBC, hdbc);
    }

    // Interrupts nothing, and does not look for work in progress on the statement.
    SQLRETURN UnbuiltCallFrame::SQLCancel(
        SQLHSTMT StatementHandle)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // The caller chooses the type, so the answer varies: SQL_HANDLE_ENV with a known environment
    // gives SQL_ERROR, while a statement or connection gives SQL_INVALID_HANDLE.
    SQLRETURN UnbuiltCallFrame::SQLCancelHandle(
        SQLSMALLINT HandleType,
        SQLHANDLE InputHandle)
    {
        return Refuse(HandleType, InputHandle);
    }

    // No cursor state is tested, so the answer is the same whether or not a cursor is open.
    SQLRETURN UnbuiltCallFrame::SQLCloseCursor(
        SQLHSTMT StatementHandle)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // Neither the character nor the numeric output is written, whichever one the field would have
    // used.
    SQLRETURN UnbuiltCallFrame::SQLColAttribute(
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

    // Name lengths are not validated: a negative length that ConvertCatalogName would reject goes
    // unnoticed here.
    SQLRETURN UnbuiltCallFrame::SQLColumnPrivileges(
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

    // Leaves no result set behind on the statement.
    SQLRETURN UnbuiltCallFrame::SQLColumns(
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

    // The server name, user name and authentication text are neither read nor copied.
    SQLRETURN UnbuiltCallFrame::SQLConnect(
        ApiForm /* in_form */,
        SQLHDBC ConnectionHandle,
        SQLPOINTER /* ServerName */,
        SQLSMALLINT /* NameLength1 */,
        SQLPOINTER /* UserName */,
        SQLSMALLINT /* NameLength2 */,
        SQLPOINTER /* Authentication */,
        SQLSMALLINT /* NameLength3 */)
    {
        return Refuse(SQL_HANDLE_DBC, ConnectionHandle);
    }

    // The target stands for the call, as it is the handle on which ODBC reports this function's
    // diagnostics. The source is not examined.
    SQLRETURN UnbuiltCallFrame::SQLCopyDesc(
        SQLHDESC /* SourceDescHandle */,
        SQLHDESC TargetDescHandle)
    {
        return Refuse(SQL_HANDLE_DESC, TargetDescHandle);
    }

    // A caller has to test the return code before using any of the outputs, as they keep their
    // earlier values.
    SQLRETURN UnbuiltCallFrame::SQLDescribeCol(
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

    SQLRETURN UnbuiltCallFrame::SQLDescribeParam(
        SQLHSTMT hstmt,
        SQLUSMALLINT /* ipar */,
        SQLSMALLINT* /* pfSqlType */,
        SQLULEN* /* pcbParamDef */,
        SQLSMALLINT* /* pibScale */,
        SQLSMALLINT* /* pfNullable */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    // Closes nothing; a caller that repeats the call gets the same result.
    SQLRETURN UnbuiltCallFrame::SQLDisconnect(
        SQLHDBC ConnectionHandle)
    {
        return Refuse(SQL_HANDLE_DBC, ConnectionHandle);
    }

    // The window handle goes unused, so no dialog appears whatever completion mode is asked for.
    SQLRETURN UnbuiltCallFrame::SQLDriverConnect(
        ApiForm /* in_form */,
        SQLHDBC hdbc,
        SQLHWND /* hwnd */,
        SQLPOINTER /* szConnStrIn */,
        SQLSMALLINT /* cbConnStrIn */,
        SQLPOINTER /* szConnStrOut */,
        SQLSMALLINT /* cbConnStrOutMax */,
        SQLSMALLINT* /* pcbConnStrOut */,
        SQLUSMALLINT /* fDriverCompletion */)
    {
        return Refuse(SQL_HANDLE_DBC, hdbc);
    }

    // Takes its type from the caller, like SQLCancelHandle. For a known environment the error is
    // posted there, and no connection below it is committed or rolled back.
    SQLRETURN UnbuiltCallFrame::SQLEndTran(
        SQLSMALLINT HandleType,
        SQLHANDLE Handle,
        SQLSMALLINT /* CompletionType */)
    {
        return Refuse(HandleType, Handle);
    }

    // The statement text is not parsed, so a syntax error in it is not reported.
    SQLRETURN UnbuiltCallFrame::SQLExecDirect(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLPOINTER /* StatementText */,
        SQLINTEGER /* TextLength */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // SQL_NEED_DATA is not a possible result, so no exchange through SQLParamData and SQLPutData
    // begins here.
    SQLRETURN UnbuiltCallFrame::SQLExecute(
        SQLHSTMT StatementHandle)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // The row count and the status array stay as the caller left them.
    SQLRETURN UnbuiltCallFrame::SQLExtendedFetch(
        SQLHSTMT hstmt,
        SQLUSMALLINT /* fFetchType */,
        SQLLEN /* irow */,
        SQLULEN* /* pcrow */,
        SQLUSMALLINT* /* rgfRowStatus */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    // The result is not SQL_NO_DATA, so a fetch loop must also stop on failure results to end.
    SQLRETURN UnbuiltCallFrame::SQLFetch(
        SQLHSTMT StatementHandle)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // An unknown orientation gets the same answer as a valid one.
    SQLRETURN UnbuiltCallFrame::SQLFetchScroll(
        SQLHSTMT StatementHandle,
        SQLSMALLINT /* FetchOrientation */,
        SQLLEN /* FetchOffset */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // Both the primary and the foreign key names are ignored, so leaving out one side or both
    // makes no difference.
    SQLRETURN UnbuiltCallFrame::SQLForeignKeys(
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

    // The option is not looked at: closing, unbinding and resetting parameters are all refused
    // alike, and nothing is released.
    SQLRETURN UnbuiltCallFrame::SQLFreeStmt(
        SQLHSTMT StatementHandle,
        SQLUSMALLINT /* Option */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // The value and its length are not written, even for attributes that ODBC gives a default.
    SQLRETURN UnbuiltCallFrame::SQLGetConnectAttr(
        ApiForm /* in_form */,
        SQLHDBC ConnectionHandle,
        SQLINTEGER /* Attribute */,
        SQLPOINTER /* Value */,
        SQLINTEGER /* BufferLength */,
        SQLINTEGER* /* StringLength */)
    {
        return Refuse(SQL_HANDLE_DBC, ConnectionHandle);
    }

    SQLRETURN UnbuiltCallFrame::SQLGetCursorName(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLPOINTER /* CursorName */,
        SQLSMALLINT /* BufferLength */,
        SQLSMALLINT* /* NameLength */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // The indicator is not set, so it cannot be read as SQL_NULL_DATA or as a length.
    SQLRETURN UnbuiltCallFrame::SQLGetData(
        SQLHSTMT StatementHandle,
        SQLUSMALLINT /* ColumnNumber */,
        SQLSMALLINT /* TargetType */,
        SQLPOINTER /* TargetValue */,
        SQLLEN /* BufferLength */,
        SQLLEN* /* StrLen_or_Ind */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // No record is looked up, so a record number out of range is not told apart from a valid one.
    SQLRETURN UnbuiltCallFrame::SQLGetDescField(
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

    SQLRETURN UnbuiltCallFrame::SQLGetDescRec(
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

    // Names the environment type outright, so a known handle gives SQL_ERROR and a posted record,
    // and an unknown one SQL_INVALID_HANDLE.
    SQLRETURN UnbuiltCallFrame::SQLGetEnvAttr(
        SQLHENV EnvironmentHandle,
        SQLINTEGER /* Attribute */,
        SQLPOINTER /* Value */,
        SQLINTEGER /* BufferLength */,
        SQLINTEGER* /* StringLength */)
    {
        return Refuse(SQL_HANDLE_ENV, EnvironmentHandle);
    }

    // The support flags are not filled in, so they say nothing about which functions exist.
    SQLRETURN UnbuiltCallFrame::SQLGetFunctions(
        SQLHDBC ConnectionHandle,
        SQLUSMALLINT /* FunctionId */,
        SQLUSMALLINT* /* Supported */)
    {
        return Refuse(SQL_HANDLE_DBC, ConnectionHandle);
    }

    // No information type is singled out, not even those an application asks for before
    // connecting.
    SQLRETURN UnbuiltCallFrame::SQLGetInfo(
        ApiForm /* in_form */,
        SQLHDBC ConnectionHandle,
        SQLUSMALLINT /* InfoType */,
        SQLPOINTER /* InfoValue */,
        SQLSMALLINT /* BufferLength */,
        SQLSMALLINT* /* StringLength */)
    {
        return Refuse(SQL_HANDLE_DBC, ConnectionHandle);
    }

    SQLRETURN UnbuiltCallFrame::SQLGetStmtAttr(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLINTEGER /* Attribute */,
        SQLPOINTER /* Value */,
        SQLINTEGER /* BufferLength */,
        SQLINTEGER* /* StringLength */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN UnbuiltCallFrame::SQLGetTypeInfo(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLSMALLINT /* DataType */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // As with SQLFetch, the end of the results is not signalled by SQL_NO_DATA.
    SQLRETURN UnbuiltCallFrame::SQLMoreResults(
        SQLHSTMT hstmt)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    // The SQL text is not translated or copied to the output, and its length is not reported.
    SQLRETURN UnbuiltCallFrame::SQLNativeSql(
        ApiForm /* in_form */,
        SQLHDBC hdbc,
        SQLPOINTER /* szSqlStrIn */,
        SQLINTEGER /* cbSqlStrIn */,
        SQLPOINTER /* szSqlStr */,
        SQLINTEGER /* cbSqlStrMax */,
        SQLINTEGER* /* pcbSqlStr */)
    {
        return Refuse(SQL_HANDLE_DBC, hdbc);
    }

    SQLRETURN UnbuiltCallFrame::SQLNumParams(
        SQLHSTMT hstmt,
        SQLSMALLINT* /* pcpar */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    // The count is left unset rather than made 0, which would mean a statement without a result
    // set.
    SQLRETURN UnbuiltCallFrame::SQLNumResultCols(
        SQLHSTMT StatementHandle,
        SQLSMALLINT* /* ColumnCount */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // The value pointer that would identify the parameter awaiting data is not set.
    SQLRETURN UnbuiltCallFrame::SQLParamData(
        SQLHSTMT StatementHandle,
        SQLPOINTER* /* Value */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // Nothing is stored, so a later SQLExecute has no text to run.
    SQLRETURN UnbuiltCallFrame::SQLPrepare(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLPOINTER /* StatementText */,
        SQLINTEGER /* TextLength */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN UnbuiltCallFrame::SQLPrimaryKeys(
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

    SQLRETURN UnbuiltCallFrame::SQLProcedureColumns(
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

    SQLRETURN UnbuiltCallFrame::SQLProcedures(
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

    // The data is not consumed or buffered, so the application's memory is not touched.
    SQLRETURN UnbuiltCallFrame::SQLPutData(
        SQLHSTMT StatementHandle,
        SQLPOINTER /* Data */,
        SQLLEN /* StrLen_or_Ind */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // The count is not set to -1, the usual mark for an unknown number of rows.
    SQLRETURN UnbuiltCallFrame::SQLRowCount(
        SQLHSTMT StatementHandle,
        SQLLEN* /* RowCount */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    // The value is not saved for a later connect; the setting is simply refused.
    SQLRETURN UnbuiltCallFrame::SQLSetConnectAttr(
        ApiForm /* in_form */,
        SQLHDBC ConnectionHandle,
        SQLINTEGER /* Attribute */,
        SQLPOINTER /* Value */,
        SQLINTEGER /* StringLength */)
    {
        return Refuse(SQL_HANDLE_DBC, ConnectionHandle);
    }

    SQLRETURN UnbuiltCallFrame::SQLSetCursorName(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLPOINTER /* CursorName */,
        SQLSMALLINT /* NameLength */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN UnbuiltCallFrame::SQLSetDescField(
        ApiForm /* in_form */,
        SQLHDESC DescriptorHandle,
        SQLSMALLINT /* RecNumber */,
        SQLSMALLINT /* FieldIdentifier */,
        SQLPOINTER /* Value */,
        SQLINTEGER /* BufferLength */)
    {
        return Refuse(SQL_HANDLE_DESC, DescriptorHandle);
    }

    // The data, length and indicator pointers are not stored in any descriptor record.
    SQLRETURN UnbuiltCallFrame::SQLSetDescRec(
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

    // On a known environment the attribute keeps its value and the call leaves its error as the
    // diagnostic. This holds for SQL_ATTR_ODBC_VERSION too, which applications normally set before
    // allocating a connection.
    SQLRETURN UnbuiltCallFrame::SQLSetEnvAttr(
        SQLHENV EnvironmentHandle,
        SQLINTEGER /* Attribute */,
        SQLPOINTER /* Value */,
        SQLINTEGER /* StringLength */)
    {
        return Refuse(SQL_HANDLE_ENV, EnvironmentHandle);
    }

    // No row is positioned, refreshed, updated or deleted, whatever the option.
    SQLRETURN UnbuiltCallFrame::SQLSetPos(
        SQLHSTMT hstmt,
        SQLSETPOSIROW /* irow */,
        SQLUSMALLINT /* fOption */,
        SQLUSMALLINT /* fLock */)
    {
        return Refuse(SQL_HANDLE_STMT, hstmt);
    }

    // An attribute value that is a pointer is not retained, so the application keeps sole charge
    // of that memory.
    SQLRETURN UnbuiltCallFrame::SQLSetStmtAttr(
        ApiForm /* in_form */,
        SQLHSTMT StatementHandle,
        SQLINTEGER /* Attribute */,
        SQLPOINTER /* Value */,
        SQLINTEGER /* StringLength */)
    {
        return Refuse(SQL_HANDLE_STMT, StatementHandle);
    }

    SQLRETURN UnbuiltCallFrame::SQLSpecialColumns(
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

    // The Unique and Reserved options are not checked against their permitted values.
    SQLRETURN UnbuiltCallFrame::SQLStatistics(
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

    SQLRETURN UnbuiltCallFrame::SQLTablePrivileges(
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

    // The special argument patterns that list catalogs, schemas or table types are not recognised;
    // they are refused like an ordinary search.
    SQLRETURN UnbuiltCallFrame::SQLTables(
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
