#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "ODBC/Task/ITaskHandles.h"
#include "Support/AttributeData.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::ODBC
{
    class Connection;
    class ODBCTaskContainer;

    /// What the call frame uses of a statement beyond the task kinds' operations: the
    /// statement object implements it next to IConnectionStatement, and the frame finds it
    /// from the handle the registry holds. Every SQL operation follows ITaskConnection's
    /// rules (own locks, own diagnostics, may throw).
    class ICallFrameStatement : public ITaskStatement
    {
    public:
        /// The statement's task container: its task slot, execution mode and the mark of a
        /// synchronous call.
        virtual ODBCTaskContainer& GetTaskContainer() = 0;

        /// The statement's logger; may be null.
        virtual Support::ILogger* GetLog() = 0;

        /// The statement is in a prepared state.
        virtual bool IsInPreparedState() = 0;

        /// Driver-specific statement attributes and their value kinds.
        virtual bool IsCustomAttribute(SQLINTEGER in_attribute) = 0;
        virtual Support::AttributeType GetCustomAttributeType(SQLINTEGER in_attribute) = 0;

        virtual SQLRETURN SQLBindCol(
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER in_targetValue,
            SQLLEN in_bufferLength,
            SQLLEN* in_lengthOrIndicator) = 0;

        virtual SQLRETURN SQLBindParameter(
            SQLUSMALLINT in_parameterNumber,
            SQLSMALLINT in_inputOutputType,
            SQLSMALLINT in_valueType,
            SQLSMALLINT in_parameterType,
            SQLULEN in_columnSize,
            SQLSMALLINT in_decimalDigits,
            SQLPOINTER in_parameterValue,
            SQLLEN in_bufferLength,
            SQLLEN* in_lengthOrIndicator) = 0;

        /// Runs on the caller's thread while another call (or a task) may run on the
        /// statement.
        virtual SQLRETURN SQLCancel() = 0;

        virtual SQLRETURN SQLCloseCursor() = 0;

        virtual SQLRETURN SQLExtendedFetch(
            SQLUSMALLINT in_orientation,
            SQLLEN in_offset,
            SQLULEN* out_rowCount,
            SQLUSMALLINT* out_rowStatus) = 0;

        virtual SQLRETURN SQLFreeStmt(SQLUSMALLINT in_option) = 0;

        virtual SQLRETURN SQLGetCursorNameW(SQLWCHAR* out_name, SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length) = 0;

        virtual SQLRETURN SQLSetCursorNameW(SQLWCHAR* in_name, SQLSMALLINT in_length) = 0;

        virtual SQLRETURN SQLGetStmtAttrW(
            SQLINTEGER in_attribute,
            SQLPOINTER out_value,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length) = 0;

        virtual SQLRETURN SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) = 0;

        virtual SQLRETURN SQLRowCount(SQLLEN* out_rowCount) = 0;

        /// SQLGetData for a caller that holds the statement's call mark (see
        /// ODBCTaskContainer), which keeps every other call on the handle out: the statement
        /// may then read the cell without its own lock. The same as SQLGetData otherwise.
        virtual SQLRETURN SQLGetDataUnderCallMark(
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator)
        {
            return SQLGetData(in_columnNumber, in_targetType, out_target, in_bufferLength, out_lengthOrIndicator);
        }

    protected:
        ~ICallFrameStatement() override = default;
    };

    /// What the call frame uses of a descriptor: the descriptor object implements it next
    /// to its handle part. Every SQL operation follows ITaskConnection's rules.
    class ICallFrameDescriptor
    {
    public:
        virtual DiagManager& GetDiagManager() = 0;

        /// The connection that owns the descriptor; null when it has none.
        virtual Connection* GetOwnerConnection() = 0;

        /// Copies the source descriptor onto this one.
        virtual SQLRETURN SQLCopyDesc(ICallFrameDescriptor& in_source) = 0;

        virtual SQLRETURN SQLGetDescFieldW(
            SQLSMALLINT in_recordNumber,
            SQLSMALLINT in_fieldIdentifier,
            SQLPOINTER out_value,
            SQLINTEGER in_bufferLength,
            SQLINTEGER* out_length) = 0;

        virtual SQLRETURN SQLGetDescRecW(
            SQLSMALLINT in_recordNumber,
            SQLWCHAR* out_name,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_nameLength,
            SQLSMALLINT* out_type,
            SQLSMALLINT* out_subType,
            SQLLEN* out_length,
            SQLSMALLINT* out_precision,
            SQLSMALLINT* out_scale,
            SQLSMALLINT* out_nullable) = 0;

        virtual SQLRETURN SQLSetDescFieldW(
            SQLSMALLINT in_recordNumber,
            SQLSMALLINT in_fieldIdentifier,
            SQLPOINTER in_value,
            SQLINTEGER in_bufferLength) = 0;

        virtual SQLRETURN SQLSetDescRec(
            SQLSMALLINT in_recordNumber,
            SQLSMALLINT in_type,
            SQLSMALLINT in_subType,
            SQLLEN in_length,
            SQLSMALLINT in_precision,
            SQLSMALLINT in_scale,
            SQLPOINTER in_data,
            SQLLEN* io_stringLength,
            SQLLEN* io_indicator) = 0;

        /// True for the character-string fields.
        virtual bool IsStringField(SQLSMALLINT in_fieldIdentifier) = 0;

    protected:
        virtual ~ICallFrameDescriptor() = default;
    };
}
