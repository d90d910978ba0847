#pragma once

// The task kinds of the statement functions that may run as asynchronous tasks (catalog
// functions apart). Parameters keep the 64-bit ODBC types, so column sizes, numeric
// attributes and row numbers reach the application at full width.

#include "ODBC/CInterface/TaskTextConversion.h"
#include "ODBC/Common/OutputLength.h"
#include "ODBC/Task/ODBCTask.h"

namespace Kelvo::ODBC
{
    template <int Form>
    class SQLColAttributeTask : public ODBCTask<ITaskStatement, SQLColAttributeTask<Form>>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLCOLATTRIBUTE;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLColAttributeTask";
        static constexpr const char* TASK_CLASS = (1 == Form) ? "SQLColAttributeTask<1>" : "SQLColAttributeTask<0>";

        struct Parameters
        {
            SQLUSMALLINT m_columnNumber;
            SQLUSMALLINT m_fieldIdentifier;
            SQLPOINTER m_characterAttributePtr;
            SQLSMALLINT m_bufferLength;
            SQLSMALLINT* m_stringLengthPtr;
            SQLLEN* m_numericAttributePtr;
        };

        SQLColAttributeTask(ITaskStatement& in_statement, const Parameters& in_parameters);

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters);

        /// Only a string field's outputs were the task's own.
        SQLRETURN DeliverOutputs(Parameters& io_collecting, SQLRETURN in_result);

        /// The kind whose task owns its outputs; an ANSI call collects it too.
        using WideKind = SQLColAttributeTask<1>;

        /// A finished wide run's outputs for an ANSI collecting call (lengths in bytes of
        /// the ANSI text, as the ANSI form reports them).
        template <typename TAnsiParameters>
        SQLRETURN DeliverOutputsToAnsi(TAnsiParameters& io_collecting, SQLRETURN in_result)
        {
            if (!DeliversOutputs(in_result) || !m_isStringField)
            {
                return in_result;
            }
            AnsiOutputText output(
                static_cast<SQLCHAR*>(io_collecting.m_characterAttributePtr), io_collecting.m_bufferLength, true);
            SQLSMALLINT bytes = 0;
            Parameters wide{
                io_collecting.m_columnNumber, io_collecting.m_fieldIdentifier, output.GetBuffer(),
                output.GetBufferLength(), &bytes, io_collecting.m_numericAttributePtr};
            const SQLRETURN result = DeliverOutputs(wide, in_result);
            SQLSMALLINT length = CapOutputLengthInCharacters(bytes, GetDriverManagerCodeUnitSize());
            const SQLRETURN delivered = output.Deliver(
                result, true, &length, this->m_handle->GetDiagManager(),
                this->m_handle->GetTaskConnection().GetAppCharEncoding());
            WriteOutput(io_collecting.m_stringLengthPtr, length);
            return delivered;
        }

        SQLRETURN RunOperation();

    private:
        Parameters m_parameters;
        bool m_isStringField = false;
        OwnedTextOutput m_text;
        SQLSMALLINT m_stringLength = 0;
        SQLLEN m_numericAttribute = 0;
    };

    template <int Form>
    class SQLDescribeColTask : public ODBCTask<ITaskStatement, SQLDescribeColTask<Form>>
    {
    public:
        using TextT = TaskTextT<Form>;
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLDESCRIBECOL;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLDescribeColTask";
        static constexpr const char* TASK_CLASS = (1 == Form) ? "SQLDescribeColTask<1>" : "SQLDescribeColTask<0>";

        struct Parameters
        {
            SQLUSMALLINT m_columnNumber;
            TextT* m_columnName;
            SQLSMALLINT m_bufferLength;
            SQLSMALLINT* m_nameLengthPtr;
            SQLSMALLINT* m_dataTypePtr;
            SQLULEN* m_columnSizePtr;
            SQLSMALLINT* m_decimalDigitsPtr;
            SQLSMALLINT* m_nullablePtr;
        };

        SQLDescribeColTask(ITaskStatement& in_statement, const Parameters& in_parameters);

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters);

        SQLRETURN DeliverOutputs(Parameters& io_collecting, SQLRETURN in_result);

        /// The kind whose task owns its outputs; an ANSI call collects it too.
        using WideKind = SQLDescribeColTask<1>;

        /// A finished wide run's outputs for an ANSI collecting call.
        template <typename TAnsiParameters>
        SQLRETURN DeliverOutputsToAnsi(TAnsiParameters& io_collecting, SQLRETURN in_result)
        {
            if (!DeliversOutputs(in_result))
            {
                return in_result;
            }
            AnsiOutputText output(io_collecting.m_columnName, io_collecting.m_bufferLength, false);
            SQLSMALLINT length = m_nameLength;
            Parameters wide{
                io_collecting.m_columnNumber, reinterpret_cast<TextT*>(output.GetBuffer()), output.GetBufferLength(),
                &length, io_collecting.m_dataTypePtr, io_collecting.m_columnSizePtr, io_collecting.m_decimalDigitsPtr,
                io_collecting.m_nullablePtr};
            const SQLRETURN result = DeliverOutputs(wide, in_result);
            const SQLRETURN delivered = output.Deliver(
                result, true, &length, this->m_handle->GetDiagManager(),
                this->m_handle->GetTaskConnection().GetAppCharEncoding());
            WriteOutput(io_collecting.m_nameLengthPtr, length);
            return delivered;
        }

        SQLRETURN RunOperation();

    private:
        Parameters m_parameters;
        OwnedTextOutput m_name;
        SQLSMALLINT m_nameLength = 0;
        SQLSMALLINT m_dataType = 0;
        SQLULEN m_columnSize = 0;
        SQLSMALLINT m_decimalDigits = 0;
        SQLSMALLINT m_nullable = 0;
    };

    /// SQLExecDirect (Execute false) and SQLPrepare (true): one statement text.
    template <int Form, bool Prepare>
    class StatementTextTask : public ODBCTask<ITaskStatement, StatementTextTask<Form, Prepare>>
    {
    public:
        using TextT = TaskTextT<Form>;
        static constexpr SQLUSMALLINT FUNCTION_ID = Prepare ? SQL_API_SQLPREPARE : SQL_API_SQLEXECDIRECT;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = Prepare ? "SQLPrepareTask" : "SQLExecDirectTask";
        static constexpr const char* TASK_CLASS = Prepare ? ((1 == Form) ? "SQLPrepareTask<1>" : "SQLPrepareTask<0>")
                                                          : ((1 == Form) ? "SQLExecDirectTask<1>" : "SQLExecDirectTask<0>");

        struct Parameters
        {
            TextT* m_statementText;
            SQLINTEGER m_textLength;
        };

        StatementTextTask(ITaskStatement& in_statement, const Parameters& in_parameters);

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters);

        SQLRETURN RunOperation();

    private:
        Parameters m_parameters;
        OwnedSQLWCHARArray m_text;
    };

    template <int Form>
    using SQLExecDirectTask = StatementTextTask<Form, false>;

    template <int Form>
    using SQLPrepareTask = StatementTextTask<Form, true>;

    struct SQLDescribeParamParameters
    {
        SQLUSMALLINT m_parameterNumber;
        SQLSMALLINT* m_dataTypePtr;
        SQLULEN* m_parameterSizePtr;
        SQLSMALLINT* m_decimalDigitsPtr;
        SQLSMALLINT* m_nullablePtr;
    };

    class SQLDescribeParamTask
        : public ODBCTaskWithParameters<ITaskStatement, SQLDescribeParamTask, SQLDescribeParamParameters>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLDESCRIBEPARAM;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLDescribeParamTask";
        static constexpr const char* TASK_CLASS = "SQLDescribeParamTask";

        using ODBCTaskWithParameters::ODBCTaskWithParameters;

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters)
        {
            return in_statement.SQLDescribeParam(
                in_parameters.m_parameterNumber, in_parameters.m_dataTypePtr, in_parameters.m_parameterSizePtr,
                in_parameters.m_decimalDigitsPtr, in_parameters.m_nullablePtr);
        }
    };

    struct NoTaskParameters
    {
    };

    class SQLExecuteTask : public ODBCTaskWithParameters<ITaskStatement, SQLExecuteTask, NoTaskParameters>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLEXECUTE;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLExecuteTask";
        static constexpr const char* TASK_CLASS = "SQLExecuteTask";

        using ODBCTaskWithParameters::ODBCTaskWithParameters;

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& /* in_parameters */)
        {
            return in_statement.GetTaskConnection().SQLExecute(in_statement);
        }
    };

    struct SQLFetchScrollParameters
    {
        SQLSMALLINT m_fetchOrientation;
        SQLLEN m_fetchOffset;
    };

    class SQLFetchScrollTask : public ODBCTaskWithParameters<ITaskStatement, SQLFetchScrollTask, SQLFetchScrollParameters>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLFETCHSCROLL;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLFetchScrollTask";
        static constexpr const char* TASK_CLASS = "SQLFetchScrollTask";

        using ODBCTaskWithParameters::ODBCTaskWithParameters;

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters)
        {
            return in_statement.SQLFetchScroll(in_parameters.m_fetchOrientation, in_parameters.m_fetchOffset);
        }
    };

    class SQLFetchTask : public ODBCTaskWithParameters<ITaskStatement, SQLFetchTask, NoTaskParameters>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLFETCH;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLFetchTask";
        static constexpr const char* TASK_CLASS = "SQLFetchTask";

        using ODBCTaskWithParameters::ODBCTaskWithParameters;

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& /* in_parameters */)
        {
            return in_statement.SQLFetch();
        }
    };

    struct SQLGetDataParameters
    {
        SQLUSMALLINT m_columnNumber;
        SQLSMALLINT m_targetType;
        SQLPOINTER m_targetValuePtr;
        SQLLEN m_bufferLength;
        SQLLEN* m_strLen_or_IndPtr;
    };

    class SQLGetDataTask : public ODBCTaskWithParameters<ITaskStatement, SQLGetDataTask, SQLGetDataParameters>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLGETDATA;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLGetDataTask";
        static constexpr const char* TASK_CLASS = "SQLGetDataTask";

        using ODBCTaskWithParameters::ODBCTaskWithParameters;

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters)
        {
            return in_statement.SQLGetData(
                in_parameters.m_columnNumber, in_parameters.m_targetType, in_parameters.m_targetValuePtr,
                in_parameters.m_bufferLength, in_parameters.m_strLen_or_IndPtr);
        }
    };

    class SQLMoreResultsTask : public ODBCTaskWithParameters<ITaskStatement, SQLMoreResultsTask, NoTaskParameters>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLMORERESULTS;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLMoreResultsTask";
        static constexpr const char* TASK_CLASS = "SQLMoreResultsTask";

        using ODBCTaskWithParameters::ODBCTaskWithParameters;

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& /* in_parameters */)
        {
            return in_statement.SQLMoreResults();
        }
    };

    struct SQLCountParameters
    {
        SQLSMALLINT* m_countPtr;
    };

    /// Always synchronous.
    class SQLNumParamsTask : public ODBCTaskWithParameters<ITaskStatement, SQLNumParamsTask, SQLCountParameters>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLNUMPARAMS;
        static constexpr bool ASYNC_ALLOWED = false;
        static constexpr const char* TASK_NAME = "SQLNumParamsTask";
        static constexpr const char* TASK_CLASS = "SQLNumParamsTask";

        using ODBCTaskWithParameters::ODBCTaskWithParameters;

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters)
        {
            return in_statement.SQLNumParams(in_parameters.m_countPtr);
        }
    };

    /// Always synchronous.
    class SQLNumResultColsTask : public ODBCTaskWithParameters<ITaskStatement, SQLNumResultColsTask, SQLCountParameters>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLNUMRESULTCOLS;
        static constexpr bool ASYNC_ALLOWED = false;
        static constexpr const char* TASK_NAME = "SQLNumResultColsTask";
        static constexpr const char* TASK_CLASS = "SQLNumResultColsTask";

        using ODBCTaskWithParameters::ODBCTaskWithParameters;

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters)
        {
            return in_statement.SQLNumResultCols(in_parameters.m_countPtr);
        }
    };

    struct SQLParamDataParameters
    {
        SQLPOINTER* m_valuePtrPtr;
    };

    class SQLParamDataTask : public ODBCTaskWithParameters<ITaskStatement, SQLParamDataTask, SQLParamDataParameters>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLPARAMDATA;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLParamDataTask";
        static constexpr const char* TASK_CLASS = "SQLParamDataTask";

        using ODBCTaskWithParameters::ODBCTaskWithParameters;

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters)
        {
            return in_statement.SQLParamData(in_parameters.m_valuePtrPtr);
        }
    };

    struct SQLPutDataParameters
    {
        SQLPOINTER m_dataPtr;
        SQLLEN m_strLen_or_Ind;
    };

    class SQLPutDataTask : public ODBCTaskWithParameters<ITaskStatement, SQLPutDataTask, SQLPutDataParameters>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLPUTDATA;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLPutDataTask";
        static constexpr const char* TASK_CLASS = "SQLPutDataTask";

        using ODBCTaskWithParameters::ODBCTaskWithParameters;

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters)
        {
            return in_statement.SQLPutData(in_parameters.m_dataPtr, in_parameters.m_strLen_or_Ind);
        }
    };

    /// The row number is SQLSETPOSIROW (64-bit), as the driver manager passes it.
    struct SQLSetPosParameters
    {
        SQLSETPOSIROW m_rowNumber;
        SQLUSMALLINT m_operation;
        SQLUSMALLINT m_lockType;
    };
    static_assert(8 == sizeof(SQLSETPOSIROW), "row numbers of SQLSetPos are 64-bit");

    class SQLSetPosTask : public ODBCTaskWithParameters<ITaskStatement, SQLSetPosTask, SQLSetPosParameters>
    {
    public:
        static constexpr SQLUSMALLINT FUNCTION_ID = SQL_API_SQLSETPOS;
        static constexpr bool ASYNC_ALLOWED = true;
        static constexpr const char* TASK_NAME = "SQLSetPosTask";
        static constexpr const char* TASK_CLASS = "SQLSetPosTask";

        using ODBCTaskWithParameters::ODBCTaskWithParameters;

        static SQLRETURN DoSynchronously(ITaskStatement& in_statement, Parameters& in_parameters)
        {
            return in_statement.SQLSetPos(in_parameters.m_rowNumber, in_parameters.m_operation, in_parameters.m_lockType);
        }
    };

    extern template class SQLColAttributeTask<0>;
    extern template class SQLColAttributeTask<1>;
    extern template class SQLDescribeColTask<0>;
    extern template class SQLDescribeColTask<1>;
    extern template class StatementTextTask<0, false>;
    extern template class StatementTextTask<1, false>;
    extern template class StatementTextTask<0, true>;
    extern template class StatementTextTask<1, true>;
}
