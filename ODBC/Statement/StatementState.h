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
    class AppDescriptor;
    class Descriptor;
    class ImplParamDescriptor;
    class QueryExecutor;
    class QueryManager;
    class Statement;
    class StatementState;

    /// Which call started a data-at-execution sequence.
    enum NeedDataSource : std::int32_t
    {
        NEED_DATA_FROM_EXEC_DIRECT = 0,
        NEED_DATA_FROM_EXECUTE = 1
    };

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
    ///
    /// The calls a state has no rule of its own for answer HY010 "FuncSeqErr" here, so
    /// that each state declares only the calls it accepts or answers otherwise.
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

        /// The rule of SQLGetData in the cursor states, shared by the statement (which
        /// applies it without calling the state) and the cursor states: 24000 until a row
        /// set was fetched, then the cursor's GetData.
        static SQLRETURN GetDataFromCursor(
            Statement& in_statement,
            bool in_fetched,
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator);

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

        /// What a state tells of its result columns, which decides its answers to
        /// SQLColAttributeW and SQLDescribeColW.
        enum class ColumnDescription
        {
            /// HY010 to both (nothing prepared or executed, or waiting for data).
            NONE,
            /// SQL_DESC_COUNT only, any other field 07005; SQLDescribeColW 07005 (a prepared
            /// statement that is no cursor specification).
            COUNT_ONLY_NOT_CURSOR_SPECIFICATION,
            /// SQL_DESC_COUNT only, any other field 07005; SQLDescribeColW 24000 (executed,
            /// no cursor open).
            COUNT_ONLY_NO_CURSOR,
            /// Every field of every column in the IRD.
            ALL_COLUMNS
        };

        /// NONE in the base.
        virtual ColumnDescription GetColumnDescription() const;

        virtual StatementStateResult SQLColAttributeW(
            SQLUSMALLINT in_columnNumber,
            SQLUSMALLINT in_fieldIdentifier,
            SQLPOINTER out_characterAttribute,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_stringLength,
            SQLLEN* out_numericAttribute);

        virtual void SQLDescribeColW(
            SQLUSMALLINT in_columnNumber,
            SQLWCHAR* out_columnName,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_nameLength,
            SQLSMALLINT* out_dataType,
            SQLULEN* out_columnSize,
            SQLSMALLINT* out_decimalDigits,
            SQLSMALLINT* out_nullable);

        virtual void SQLDescribeParam(
            SQLUSMALLINT in_parameterNumber,
            SQLSMALLINT* out_dataType,
            SQLULEN* out_parameterSize,
            SQLSMALLINT* out_decimalDigits,
            SQLSMALLINT* out_nullable);

        /// How the connection's transaction ended: 0 commit, 1 rollback; in_endFlag is the
        /// transaction manager's end flag (set when the data source ended the transaction
        /// during an execution).
        virtual StatementStateResult EndTransaction(std::uint8_t in_endKind, bool in_endFlag);

        virtual StatementStateResult SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length);
        virtual StatementStateResult SQLExecute();

        virtual StatementStateResult SQLExtendedFetch(
            SQLUSMALLINT in_orientation,
            SQLLEN in_offset,
            SQLULEN* out_rowCount,
            SQLUSMALLINT* out_rowStatus);

        virtual StatementStateResult SQLFetch();
        virtual StatementStateResult SQLFetchScroll(SQLSMALLINT in_orientation, SQLLEN in_offset);

        virtual std::unique_ptr<StatementState> SQLFreeStmt(SQLUSMALLINT in_option);

        virtual void SQLGetCursorNameW(SQLWCHAR* out_name, SQLSMALLINT in_bufferLength, SQLSMALLINT* out_length);

        virtual StatementStateResult SQLGetData(
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator);

        virtual void SQLGetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER out_value, SQLINTEGER in_bufferLength, SQLINTEGER* out_length);

        virtual StatementStateResult SQLMoreResults();

        virtual void SQLNumParams(SQLSMALLINT* out_count);
        virtual void SQLNumResultCols(SQLSMALLINT* out_count);

        virtual StatementStateResult SQLParamData(SQLPOINTER* out_value);

        virtual StatementStateResult SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length);

        virtual StatementStateResult SQLPutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator);

        virtual void SQLRowCount(SQLLEN* out_rowCount);

        virtual void SQLSetCursorNameW(SQLWCHAR* in_name, SQLSMALLINT in_length);

        virtual StatementStateResult SQLSetPos(SQLSETPOSIROW in_rowNumber, SQLUSMALLINT in_operation, SQLUSMALLINT in_lockType);

        virtual void SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length);

        virtual StatementStateResult ExecuteCatalogFunction(
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments);

    protected:
        /// HY010 "FuncSeqErr".
        [[noreturn]] static void ThrowSequenceError();

        /// 24000 "InvalidCursorState".
        [[noreturn]] static void ThrowInvalidCursorState();

        /// 07005 "PreparedStmtNotCursorSpec".
        [[noreturn]] static void ThrowNotCursorSpecification();

        /// A new state of the given kind for this statement.
        template <typename TState, typename... TArgs>
        std::unique_ptr<StatementState> MakeState(TArgs&&... in_args)
        {
            return std::make_unique<TState>(m_statement, std::forward<TArgs>(in_args)...);
        }

        /// A new text query manager for the statement (the text is logged and, where the
        /// driver asks for it, translated to native SQL first).
        std::unique_ptr<QueryManager> InternalPrepare(SQLWCHAR* in_text, SQLINTEGER in_length, bool in_directExecution);

        /// The text InternalPrepare hands the data engine: checked, logged and, where the
        /// driver asks for it, translated to native SQL.
        Support::kelvo_wstring TextToPrepare(SQLWCHAR* in_text, SQLINTEGER in_length);

        /// A new text query manager for a text TextToPrepare gave.
        std::unique_ptr<QueryManager> PrepareText(const Support::kelvo_wstring& in_text, bool in_directExecution);

        /// Runs the query manager's executor under the APD and IPD locks and loads the
        /// result's columns.
        SQLRETURN InternalExecute(QueryManager& in_queryManager);

        /// The last step of an execution: a successful one's current result goes to the
        /// diagnostics header and the IRD.
        void CompleteExecution(QueryManager& in_queryManager, SQLRETURN in_result);

        /// The current result (or none) into the diagnostics header and the IRD.
        void LoadCurrentResult(QueryManager& in_queryManager);

        /// InternalExecute on the statement's current query manager.
        SQLRETURN DoExecute();

        /// Replaces the prepared statement by the text and executes it.
        SQLRETURN DoExecDirect(SQLWCHAR* in_text, SQLINTEGER in_length);

        /// Builds and installs the catalog function's query manager.
        void DoExecuteCatalogFunction(std::int32_t in_functionId, const std::vector<Support::Variant>& in_arguments);

        StatementStateResult DoColAttributeAllFields(
            SQLUSMALLINT in_columnNumber,
            SQLUSMALLINT in_fieldIdentifier,
            SQLPOINTER out_characterAttribute,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_stringLength,
            SQLLEN* out_numericAttribute);

        /// Where no cursor is specified: SQL_DESC_COUNT only, any other field 07005.
        StatementStateResult ColAttributeCountOnly(
            SQLUSMALLINT in_fieldIdentifier,
            SQLSMALLINT* out_stringLength,
            SQLLEN* out_numericAttribute);

        /// The size SQLDescribeCol and SQLDescribeParam report: the precision of an
        /// approximate numeric type (SQL_NO_TOTAL as 0), else the length.
        SQLULEN GetRecordSize(Descriptor& in_descriptor, SQLUSMALLINT in_recordNumber, SQLSMALLINT in_type);

        StatementStateResult DoColAttributeOnlyCount(
            SQLUSMALLINT in_fieldIdentifier,
            SQLSMALLINT* out_stringLength,
            SQLLEN* out_numericAttribute);

        /// The state after a successful direct execution: 5 for a result set, else 4.
        std::unique_ptr<StatementState> MakeStateForCurrentResult();

        /// The state a prepared statement returns to: 3 when it describes result columns,
        /// else 2.
        std::unique_ptr<StatementState> MakePreparedState();

        /// After SQLMoreResults found a next result: its columns into the IRD and its header
        /// into the diagnostics; S5 for a result set, for a row count S4 (null from S4,
        /// which stays).
        std::unique_ptr<StatementState> MakeStateForNextResult(bool in_fromCursor);

        /// The state 4 and the cursor states enter after a direct execution.
        StatementStateResult NextStateAfterExecDirect(SQLRETURN in_result);

        /// The current result is a result set (not a row count).
        bool IsCurrentResultASet();

        /// The prepared statement describes result columns.
        bool HasResultSetMetadata();

        /// The statement's query manager; ODBCInternalException "InvalidQueryMgr" without.
        QueryManager& RequireQueryManager();

        /// SQL_CURSOR_COMMIT_BEHAVIOR or SQL_CURSOR_ROLLBACK_BEHAVIOR for the end kind;
        /// HY000 "InvalidTransType" for another kind.
        std::uint16_t GetCursorBehavior(std::uint8_t in_endKind);

        /// The connection lets an open cursor be abandoned by a new execution (read afresh).
        bool IsCursorAbandonmentAllowed();

        /// The connection begins a transaction when one is due; false when it refused (its
        /// error is posted already).
        bool BeginTransactionIfDue();

        /// An integer parameter's SQL_DESC_UNSIGNED from the bound C type, where the C type
        /// utilities decide it.
        void SetSignednessFromCType(AppDescriptor& in_apd, ImplParamDescriptor& in_ipd, SQLUSMALLINT in_parameterNumber);

        /// Only inside a catch block: logs the exception with the class and function names
        /// and posts it on the statement's diagnostics; never throws.
        void PostCurrentFailure(const char* in_className, const char* in_function) noexcept;

        Statement& m_statement;

    private:
        const bool m_hasOpenCursor;
    };

    /// A DSI driver property read as a signed integer (the defaults of the DSI driver base
    /// when no driver is installed).
    std::int64_t GetStatementDriverProperty(std::int32_t in_property, std::int64_t in_default);
}
