#pragma once

#include "ODBC/Statement/StatementState.h"

namespace Kelvo::ODBC
{
    /// The cursor states' rules (S5 to S7): a result set is open. A new execution,
    /// preparation or catalog function abandons the cursor only where the connection
    /// allows it.
    class StatementStateCursor : public StatementState
    {
    public:
        StatementStateCursor(Statement& in_statement, bool in_fetched);
        ~StatementStateCursor() override;

        ColumnDescription GetColumnDescription() const override;

        /// A row set was fetched: what SQLGetData and the row number need.
        bool IsFetched() const override
        {
            return m_fetched;
        }

        std::unique_ptr<StatementState> SQLCancel() override;
        std::unique_ptr<StatementState> SQLCloseCursor() override;
        StatementStateResult EndTransaction(std::uint8_t in_endKind, bool in_endFlag) override;
        StatementStateResult SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length) override;
        StatementStateResult SQLExecute() override;
        std::unique_ptr<StatementState> SQLFreeStmt(SQLUSMALLINT in_option) override;
        StatementStateResult SQLGetData(
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator) override;
        void SQLGetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER out_value, SQLINTEGER in_bufferLength, SQLINTEGER* out_length) override;
        StatementStateResult SQLMoreResults() override;
        StatementStateResult SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length) override;
        void SQLSetCursorNameW(SQLWCHAR* in_name, SQLSMALLINT in_length) override;
        StatementStateResult SQLSetPos(SQLSETPOSIROW in_rowNumber, SQLUSMALLINT in_operation, SQLUSMALLINT in_lockType) override;
        void SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;
        StatementStateResult ExecuteCatalogFunction(
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments) override;

    protected:
        /// One row set through the query manager, sized by the ARD's array size.
        SQLRETURN DoFetchScroll(SQLSMALLINT in_orientation, SQLLEN in_offset);

        /// One row set sized by SQL_ROWSET_SIZE, into the application's own count and
        /// status array.
        SQLRETURN DoExtendedFetch(SQLUSMALLINT in_orientation, SQLLEN in_offset, SQLULEN* out_rowCount, SQLUSMALLINT* out_rowStatus);

        /// The four results a fetch may give; any other is an internal error.
        static void CheckFetchResult(SQLRETURN in_result);

    private:
        /// Closes the cursor and names S3 for a prepared statement, else S1.
        std::unique_ptr<StatementState> CloseCursorAndLeave();

        /// The failure frame of the abandoning calls: nothing prepared is kept.
        StatementStateResult LeaveAfterFailure(const char* in_function);

        bool m_fetched;
    };
}
