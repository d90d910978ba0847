#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Support/Variant.h"

namespace Kelvo::ODBC
{
    class Statement;
    class StatementState;

    /// What a state operation hands back: the state the statement enters next (null keeps
    /// the current one) and the call's result.
    struct StatementStateResult
    {
        std::unique_ptr<StatementState> m_nextState;
        SQLRETURN m_result = SQL_SUCCESS;
    };

    /// One state of the ODBC statement state table. The statement forwards every call to
    /// its current state, which raises the sequence or cursor-state error the table asks
    /// for, or does the work and names the state that follows. Errors are thrown; the
    /// statement turns them into records and keeps its state.
    ///
    /// Operations come in three shapes: a pair (next state and result), the next state
    /// alone (the statement derives the result), or nothing (SQL_SUCCESS, or
    /// SQL_SUCCESS_WITH_INFO after a warning).
    class StatementState
    {
    public:
        StatementState(Statement& in_statement, bool in_hasOpenCursor);
        virtual ~StatementState();

        StatementState(const StatementState&) = delete;
        StatementState& operator=(const StatementState&) = delete;

        /// True only for the cursor states.
        bool HasOpenCursor() const
        {
            return m_hasOpenCursor;
        }

        /// The cursor states: a row set was fetched (SQLGetData may read it).
        virtual bool IsFetched() const;

        /// The prepared states.
        virtual bool IsInPreparedState() const;

        virtual bool IsInNeedDataState() const;

        virtual void SQLBindCol(
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER in_targetValue,
            SQLLEN in_bufferLength,
            SQLLEN* in_lengthOrIndicator);

        virtual void SQLBindParameter(
            SQLUSMALLINT in_parameterNumber,
            SQLSMALLINT in_inputOutputType,
            SQLSMALLINT in_valueType,
            SQLSMALLINT in_parameterType,
            SQLULEN in_columnSize,
            SQLSMALLINT in_decimalDigits,
            SQLPOINTER in_parameterValue,
            SQLLEN in_bufferLength,
            SQLLEN* in_lengthOrIndicator);

        /// Runs on SQLCancel's thread, possibly while another thread runs an operation of
        /// this state; with a cancelable call running it only passes the cancel on.
        virtual std::unique_ptr<StatementState> SQLCancel();

        /// 24000 in the base.
        virtual std::unique_ptr<StatementState> SQLCloseCursor();

        virtual StatementStateResult SQLColAttributeW(
            SQLUSMALLINT in_columnNumber,
            SQLUSMALLINT in_fieldIdentifier,
            SQLPOINTER out_characterAttribute,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_stringLength,
            SQLLEN* out_numericAttribute) = 0;

        virtual void SQLDescribeColW(
            SQLUSMALLINT in_columnNumber,
            SQLWCHAR* out_columnName,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_nameLength,
            SQLSMALLINT* out_dataType,
            SQLULEN* out_columnSize,
            SQLSMALLINT* out_decimalDigits,
            SQLSMALLINT* out_nullable);

        /// HY010 in the base.
        virtual void SQLDescribeParam(
            SQLUSMALLINT in_parameterNumber,
            SQLSMALLINT* out_dataType,
            SQLULEN* out_parameterSize,
            SQLSMALLINT* out_decimalDigits,
            SQLSMALLINT* out_nullable);

        /// How the connection's transaction ended: 0 commit, 1 rollback.
        virtual StatementStateResult EndTransaction(std::uint8_t in_endKind) = 0;

        virtual StatementStateResult SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length) = 0;
        virtual StatementStateResult SQLExecute() = 0;

        /// HY010 in the base.
        virtual StatementStateResult SQLExtendedFetch(
            SQLUSMALLINT in_orientation,
            SQLLEN in_offset,
            SQLULEN* out_rowCount,
            SQLUSMALLINT* out_rowStatus);

        virtual StatementStateResult SQLFetch() = 0;
        virtual StatementStateResult SQLFetchScroll(SQLSMALLINT in_orientation, SQLLEN in_offset) = 0;

        virtual std::unique_ptr<StatementState> SQLFreeStmt(SQLUSMALLINT in_option);

        virtual void SQLGetCursorNameW(SQLWCHAR* out_name, SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length);

        virtual StatementStateResult SQLGetData(
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator) = 0;

        virtual void SQLGetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER out_value, SQLINTEGER in_bufferLength, SQLINTEGER* out_length);

        virtual StatementStateResult SQLMoreResults() = 0;

        virtual void SQLNumParams(SQLSMALLINT* out_count);
        virtual void SQLNumResultCols(SQLSMALLINT* out_count);

        /// HY010 in the base.
        virtual StatementStateResult SQLParamData(SQLPOINTER* out_value);

        virtual StatementStateResult SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length);

        /// HY010 in the base.
        virtual StatementStateResult SQLPutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator);

        virtual void SQLRowCount(SQLLEN* out_rowCount);

        virtual void SQLSetCursorNameW(SQLWCHAR* in_name, SQLSMALLINT in_length);

        virtual StatementStateResult SQLSetPos(SQLSETPOSIROW in_rowNumber, SQLUSMALLINT in_operation, SQLUSMALLINT in_lockType) = 0;

        virtual void SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length);

        virtual StatementStateResult ExecuteCatalogFunction(
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments) = 0;

    protected:
        /// HY010 "FuncSeqErr".
        [[noreturn]] static void ThrowSequenceError();

        /// 24000 "InvalidCursorState".
        [[noreturn]] static void ThrowInvalidCursorState();

        /// HYC00 "FeatureNotImplemented": the work needs the query manager, which this
        /// build of the state machine does not have yet.
        [[noreturn]] static void ThrowNotYetAvailable();

        Statement& m_statement;

    private:
        const bool m_hasOpenCursor;
    };
}
