#pragma once

#include "ODBC/CInterface/ConnectionTasks.h"
#include "ODBC/CInterface/ICallFrame.h"
#include "ODBC/CInterface/StatementTasks.h"

namespace Kelvo::ODBC
{
    class DiagManager;
    class IEnvironmentConnection;
}

namespace Kelvo::ODBC
{
    /// The call frame of the functions that never run as tasks: one operation per ODBC
    /// function, taking the export's arguments as the application passed them. The ANSI
    /// and wide exports of a function share one operation and tell it their form; their
    /// text pointers arrive untyped, since only the frame knows how to decode them (by the
    /// connection's encoding, by an attribute's kind). The functions that may run as tasks
    /// do not come here: their exports fill the task kind's Parameters record and enter
    /// DoTask themselves (SQLEndTran and SQLGetData come here with that record, since
    /// they run as tasks only on some handles or drivers).
    ///
    /// Each operation runs synchronously on the caller's thread in the body shape (entry
    /// record, lookup, notifications, the handle object's method, failures posted on the
    /// handle). Statements and descriptors are reached through ICallFrameStatement and
    /// ICallFrameDescriptor, which their objects implement; a handle that names none
    /// answers SQL_INVALID_HANDLE. The exports have already checked the driver state and
    /// masked floating-point exceptions.
    ///
    /// The environment allocation and release, the diagnostic functions and the
    /// environment registry are the export layer's own. The operations are virtual so that
    /// a test can install a frame of its own (SetCallFrame).
    class CallFrame
    {
    public:
        virtual ~CallFrame() = default;

        /// The diagnostics area of a connection, statement or descriptor handle; null when
        /// the handle names none.
        virtual DiagManager* GetDiagManager(SQLSMALLINT in_handleType, SQLHANDLE in_handle);

        /// Frees a connection, statement or descriptor through its parent object;
        /// SQL_INVALID_HANDLE when the handle names none.
        virtual SQLRETURN FreeHandle(SQLSMALLINT in_handleType, SQLHANDLE in_handle);

        virtual SQLRETURN SQLAllocHandle(
            SQLSMALLINT HandleType,
            SQLHANDLE InputHandle,
            SQLHANDLE* OutputHandle);

        virtual SQLRETURN SQLBindCol(
            SQLHSTMT StatementHandle,
            SQLUSMALLINT ColumnNumber,
            SQLSMALLINT TargetType,
            SQLPOINTER TargetValue,
            SQLLEN BufferLength,
            SQLLEN* StrLen_or_Ind);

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
            SQLLEN* pcbValue);

        virtual SQLRETURN SQLCancel(
            SQLHSTMT StatementHandle);

        virtual SQLRETURN SQLCancelHandle(
            SQLSMALLINT HandleType,
            SQLHANDLE InputHandle);

        virtual SQLRETURN SQLCloseCursor(
            SQLHSTMT StatementHandle);

        virtual SQLRETURN SQLCopyDesc(
            SQLHDESC SourceDescHandle,
            SQLHDESC TargetDescHandle);

        /// A connection's transaction ends as a task (SQLEndTranTask); an environment's on
        /// each of its connections in turn.
        virtual SQLRETURN SQLEndTran(
            SQLSMALLINT HandleType,
            SQLHANDLE Handle,
            SQLEndTranTask::Parameters in_parameters);

        virtual SQLRETURN SQLExtendedFetch(
            SQLHSTMT hstmt,
            SQLUSMALLINT fFetchType,
            SQLLEN irow,
            SQLULEN* pcrow,
            SQLUSMALLINT* rgfRowStatus);

        virtual SQLRETURN SQLFreeStmt(
            SQLHSTMT StatementHandle,
            SQLUSMALLINT Option);

        virtual SQLRETURN SQLGetConnectAttr(
            ApiForm in_form,
            SQLHDBC ConnectionHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER BufferLength,
            SQLINTEGER* StringLength);

        virtual SQLRETURN SQLGetCursorName(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER CursorName,
            SQLSMALLINT BufferLength,
            SQLSMALLINT* NameLength);

        /// A task (SQLGetDataTask) when the driver lets SQLGetData run asynchronously, else
        /// the lean road on the caller's thread.
        virtual SQLRETURN SQLGetData(
            SQLHSTMT StatementHandle,
            SQLGetDataTask::Parameters in_parameters);

        virtual SQLRETURN SQLGetDescField(
            ApiForm in_form,
            SQLHDESC DescriptorHandle,
            SQLSMALLINT RecNumber,
            SQLSMALLINT FieldIdentifier,
            SQLPOINTER Value,
            SQLINTEGER BufferLength,
            SQLINTEGER* StringLength);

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
            SQLSMALLINT* Nullable);

        virtual SQLRETURN SQLGetEnvAttr(
            SQLHENV EnvironmentHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER BufferLength,
            SQLINTEGER* StringLength);

        virtual SQLRETURN SQLGetFunctions(
            SQLHDBC ConnectionHandle,
            SQLUSMALLINT FunctionId,
            SQLUSMALLINT* Supported);

        virtual SQLRETURN SQLGetInfo(
            ApiForm in_form,
            SQLHDBC ConnectionHandle,
            SQLUSMALLINT InfoType,
            SQLPOINTER InfoValue,
            SQLSMALLINT BufferLength,
            SQLSMALLINT* StringLength);

        virtual SQLRETURN SQLGetStmtAttr(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER BufferLength,
            SQLINTEGER* StringLength);

        virtual SQLRETURN SQLNativeSql(
            ApiForm in_form,
            SQLHDBC hdbc,
            SQLPOINTER szSqlStrIn,
            SQLINTEGER cbSqlStrIn,
            SQLPOINTER szSqlStr,
            SQLINTEGER cbSqlStrMax,
            SQLINTEGER* pcbSqlStr);

        virtual SQLRETURN SQLRowCount(
            SQLHSTMT StatementHandle,
            SQLLEN* RowCount);

        virtual SQLRETURN SQLSetCursorName(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLPOINTER CursorName,
            SQLSMALLINT NameLength);

        virtual SQLRETURN SQLSetDescField(
            ApiForm in_form,
            SQLHDESC DescriptorHandle,
            SQLSMALLINT RecNumber,
            SQLSMALLINT FieldIdentifier,
            SQLPOINTER Value,
            SQLINTEGER BufferLength);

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
            SQLLEN* Indicator);

        virtual SQLRETURN SQLSetEnvAttr(
            SQLHENV EnvironmentHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER StringLength);

        virtual SQLRETURN SQLSetStmtAttr(
            ApiForm in_form,
            SQLHSTMT StatementHandle,
            SQLINTEGER Attribute,
            SQLPOINTER Value,
            SQLINTEGER StringLength);

    private:
        /// The connection object of a handle, or null.
        static IEnvironmentConnection* FindConnection(SQLHANDLE in_handle);
    };
}
