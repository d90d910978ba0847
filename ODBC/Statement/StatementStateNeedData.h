#pragma once

#include "ODBC/Statement/StatementState.h"

namespace Kelvo::ODBC
{
    /// The data-at-execution states' rules (S8 to S10): an execution waits for the
    /// application's parameter data. Everything but SQLParamData, SQLPutData, SQLCancel,
    /// SQLGetCursorNameW and (for a cursor attribute of a prepared statement, HY011)
    /// SQLSetStmtAttrW is a sequence error that leaves the sequence where it was.
    class StatementStateNeedData : public StatementState
    {
    public:
        StatementStateNeedData(Statement& in_statement, NeedDataSource in_source);
        ~StatementStateNeedData() override;

        bool IsInNeedDataState() const override;

        NeedDataSource GetNeedDataSource() const
        {
            return m_source;
        }

        void SQLBindCol(
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER in_targetValue,
            SQLLEN in_bufferLength,
            SQLLEN* in_lengthOrIndicator) override;
        void SQLBindParameter(
            SQLUSMALLINT in_parameterNumber,
            SQLSMALLINT in_inputOutputType,
            SQLSMALLINT in_valueType,
            SQLSMALLINT in_parameterType,
            SQLULEN in_columnSize,
            SQLSMALLINT in_decimalDigits,
            SQLPOINTER in_parameterValue,
            SQLLEN in_bufferLength,
            SQLLEN* in_lengthOrIndicator) override;
        std::unique_ptr<StatementState> SQLCancel() override;
        std::unique_ptr<StatementState> SQLCloseCursor() override;
        std::unique_ptr<StatementState> SQLFreeStmt(SQLUSMALLINT in_option) override;
        void SQLGetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER out_value, SQLINTEGER in_bufferLength, SQLINTEGER* out_length) override;
        void SQLNumParams(SQLSMALLINT* out_count) override;
        void SQLNumResultCols(SQLSMALLINT* out_count) override;
        StatementStateResult SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length) override;
        void SQLRowCount(SQLLEN* out_rowCount) override;
        void SQLSetCursorNameW(SQLWCHAR* in_name, SQLSMALLINT in_length) override;
        void SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;

    protected:
        /// The state an abandoned sequence returns to: S1 after SQLExecDirectW; S3 or S2
        /// after SQLExecute.
        std::unique_ptr<StatementState> MakeNewLeaveNeedDataState();

        /// Names the next data-at-execution parameter (S9) when there is one.
        std::unique_ptr<StatementState> NameNextParameter(QueryExecutor& in_executor, SQLPOINTER* out_value);

        /// The failure frame of SQLParamData and SQLPutData: the error is posted, the
        /// execution abandoned and the sequence left.
        StatementStateResult LeaveAfterFailure(const char* in_className, const char* in_function);

        /// The query manager's executor; an internal error ("executor") without.
        QueryExecutor& RequireExecutor();

    private:
        const NeedDataSource m_source;
    };
}
