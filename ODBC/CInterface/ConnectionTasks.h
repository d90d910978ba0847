#pragma once

// The task kinds of the connection functions that may run as asynchronous tasks. Each keeps
// its function's arguments in a Parameters record (the 64-bit ODBC types, as the driver
// manager passes them), runs the function on the connection (DoSynchronously: directly for
// a synchronous call, or from the task's Run on a pool thread), and, in the wide forms,
// copies the input texts and owns the output texts an asynchronous run must outlive. Form
// 0 serves the ANSI export, form 1 the wide one.

#include "ODBC/CInterface/TaskTextConversion.h"
#include "ODBC/Task/ODBCTask.h"

namespace Kelvo::ODBC
{
    /// The connection strings of an asynchronous wide SQLBrowseConnect or SQLDriverConnect:
    /// the input copied, the output and its length owned until the collecting call.
    class WideConnectionStrings
    {
    public:
        template <typename TParameters>
        void Own(TParameters& io_parameters)
        {
            CopyWideInput(io_parameters.m_inConnectionString, io_parameters.m_stringLength1, m_inText);
            m_outText.Redirect(io_parameters.m_outConnectionString, io_parameters.m_bufferLength, false);
            io_parameters.m_stringLength2Ptr = &m_stringLength2;
        }

        template <typename TParameters>
        SQLRETURN Deliver(TParameters& io_collecting, SQLRETURN in_result, DiagManager& in_diagnostics) const
        {
            if (!DeliversOutputs(in_result))
            {
                return in_result;
            }
            WriteOutput(io_collecting.m_stringLength2Ptr, m_stringLength2);
            return m_outText.Deliver(
                in_result, m_stringLength2, io_collecting.m_outConnectionString, io_collecting.m_bufferLength,
                in_diagnostics);
        }

        /// The same into an ANSI collecting call's buffers (a wide task collected by the
        /// ANSI form), converted into in_encoding.
        template <typename TAnsiParameters>
        SQLRETURN DeliverAnsi(
            TAnsiParameters& io_collecting,
            SQLRETURN in_result,
            DiagManager& in_diagnostics,
            Support::EncodingType in_encoding) const
        {
            if (!DeliversOutputs(in_result))
            {
                return in_result;
            }
            AnsiOutputText output(io_collecting.m_outConnectionString, io_collecting.m_bufferLength, false);
            SQLSMALLINT length = m_stringLength2;
            const SQLRETURN result =
                m_outText.Deliver(in_result, m_stringLength2, output.GetBuffer(), output.GetBufferLength(), in_diagnostics);
            const SQLRETURN delivered = output.Deliver(result, true, &length, in_diagnostics, in_encoding);
            WriteOutput(io_collecting.m_stringLength2Ptr, length);
            return delivered;
        }

    private:
        OwnedSQLWCHARArray m_inText;
        OwnedTextOutput m_outText;
        SQLSMALLINT m_stringLength2 = 0;
    };

    template <int Form>
    class SQLBrowseConnectTask : public ODBCTask<ITaskConnection, SQLBrowseConnectTask<Form>>
    {
    public:
        using TextT = TaskTextT<Form>;
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLBROWSECONNECT;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLBrowseConnectTask";
        static constexpr const char* TASK_CLASS = (1 == Form) ? "SQLBrowseConnectTask<1>" : "SQLBrowseConnectTask<0>";

        struct Parameters
        {
            TextT* m_inConnectionString;
            SQLSMALLINT m_stringLength1;
            TextT* m_outConnectionString;
            SQLSMALLINT m_bufferLength;
            SQLSMALLINT* m_stringLength2Ptr;
        };

        SQLBrowseConnectTask(ITaskConnection& in_connection, const Parameters& in_parameters);

        static SQLRETURN DoSynchronously(ITaskConnection& in_connection, Parameters& in_parameters);

        /// The collecting call's outputs from a finished wide run.
        SQLRETURN DeliverOutputs(Parameters& io_collecting, SQLRETURN in_result);

        /// The kind whose task owns its outputs; an ANSI call collects it too.
        using WideKind = SQLBrowseConnectTask<1>;

        /// A finished wide run's outputs for an ANSI collecting call.
        template <typename TAnsiParameters>
        SQLRETURN DeliverOutputsToAnsi(TAnsiParameters& io_collecting, SQLRETURN in_result)
        {
            return m_strings.DeliverAnsi(
                io_collecting, in_result, this->m_handle->GetDiagManager(), this->m_handle->GetAppCharEncoding());
        }

        SQLRETURN RunOperation();

    private:
        Parameters m_parameters;
        WideConnectionStrings m_strings;
    };

    template <int Form>
    class SQLConnectTask : public ODBCTask<ITaskConnection, SQLConnectTask<Form>>
    {
    public:
        using TextT = TaskTextT<Form>;
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLCONNECT;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLConnectTask";
        static constexpr const char* TASK_CLASS = (1 == Form) ? "SQLConnectTask<1>" : "SQLConnectTask<0>";

        struct Parameters
        {
            TextT* m_serverName;
            SQLSMALLINT m_nameLength1;
            TextT* m_userName;
            SQLSMALLINT m_nameLength2;
            TextT* m_authentication;
            SQLSMALLINT m_nameLength3;
        };

        SQLConnectTask(ITaskConnection& in_connection, const Parameters& in_parameters);

        static SQLRETURN DoSynchronously(ITaskConnection& in_connection, Parameters& in_parameters);

        SQLRETURN RunOperation();

    private:
        Parameters m_parameters;
        OwnedSQLWCHARArray m_serverName;
        OwnedSQLWCHARArray m_userName;
        OwnedSQLWCHARArray m_authentication;
    };

    template <int Form>
    class SQLDriverConnectTask : public ODBCTask<ITaskConnection, SQLDriverConnectTask<Form>>
    {
    public:
        using TextT = TaskTextT<Form>;
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLDRIVERCONNECT;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLDriverConnectTask";
        static constexpr const char* TASK_CLASS = (1 == Form) ? "SQLDriverConnectTask<1>" : "SQLDriverConnectTask<0>";

        struct Parameters
        {
            SQLHWND m_windowHandle;
            TextT* m_inConnectionString;
            SQLSMALLINT m_stringLength1;
            TextT* m_outConnectionString;
            SQLSMALLINT m_bufferLength;
            SQLSMALLINT* m_stringLength2Ptr;
            SQLUSMALLINT m_driverCompletion;
        };

        SQLDriverConnectTask(ITaskConnection& in_connection, const Parameters& in_parameters);

        static SQLRETURN DoSynchronously(ITaskConnection& in_connection, Parameters& in_parameters);

        SQLRETURN DeliverOutputs(Parameters& io_collecting, SQLRETURN in_result);

        /// The kind whose task owns its outputs; an ANSI call collects it too.
        using WideKind = SQLDriverConnectTask<1>;

        /// A finished wide run's outputs for an ANSI collecting call.
        template <typename TAnsiParameters>
        SQLRETURN DeliverOutputsToAnsi(TAnsiParameters& io_collecting, SQLRETURN in_result)
        {
            return m_strings.DeliverAnsi(
                io_collecting, in_result, this->m_handle->GetDiagManager(), this->m_handle->GetAppCharEncoding());
        }

        SQLRETURN RunOperation();

    private:
        Parameters m_parameters;
        WideConnectionStrings m_strings;
    };

    class SQLDisconnectTask : public ODBCTask<ITaskConnection, SQLDisconnectTask>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLDISCONNECT;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLDisconnectTask";
        static constexpr const char* TASK_CLASS = "SQLDisconnectTask";

        struct Parameters
        {
        };

        SQLDisconnectTask(ITaskConnection& in_connection, const Parameters& in_parameters);

        static SQLRETURN DoSynchronously(ITaskConnection& in_connection, Parameters& in_parameters);

        SQLRETURN RunOperation();

    private:
        Parameters m_parameters;
    };

    class SQLEndTranTask : public ODBCTask<ITaskConnection, SQLEndTranTask>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLENDTRAN;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLEndTranTask";
        static constexpr const char* TASK_CLASS = "SQLEndTranTask";

        struct Parameters
        {
            SQLSMALLINT m_completionType;
        };

        SQLEndTranTask(ITaskConnection& in_connection, const Parameters& in_parameters);

        static SQLRETURN DoSynchronously(ITaskConnection& in_connection, Parameters& in_parameters);

        SQLRETURN RunOperation();

    private:
        Parameters m_parameters;
    };

    /// Always synchronous; the ANSI form converts a character-string value into the
    /// driver manager's encoding first.
    template <int Form>
    class SQLSetConnectAttrTask : public ODBCTask<ITaskConnection, SQLSetConnectAttrTask<Form>>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLSETCONNECTATTR;
        static constexpr bool ASYNC_ALLOWED = false;
        static constexpr const char* TASK_NAME = "SQLSetConnectAttrTask";
        static constexpr const char* TASK_CLASS = (1 == Form) ? "SQLSetConnectAttrTask<1>" : "SQLSetConnectAttrTask<0>";

        struct Parameters
        {
            SQLINTEGER m_attribute;
            SQLPOINTER m_valuePtr;
            SQLINTEGER m_stringLength;
        };

        SQLSetConnectAttrTask(ITaskConnection& in_connection, const Parameters& in_parameters);

        static SQLRETURN DoSynchronously(ITaskConnection& in_connection, Parameters& in_parameters);

        SQLRETURN RunOperation();

    private:
        Parameters m_parameters;
    };

    extern template class SQLBrowseConnectTask<0>;
    extern template class SQLBrowseConnectTask<1>;
    extern template class SQLConnectTask<0>;
    extern template class SQLConnectTask<1>;
    extern template class SQLDriverConnectTask<0>;
    extern template class SQLDriverConnectTask<1>;
    extern template class SQLSetConnectAttrTask<0>;
    extern template class SQLSetConnectAttrTask<1>;
}
