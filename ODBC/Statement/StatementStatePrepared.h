#pragma once

#include "ODBC/Statement/StatementState.h"

namespace Kelvo::ODBC
{
    /// The prepared states' rules (S2 and S3): a prepared statement not executed since (or
    /// whose cursor was closed). Failures of re-preparing, executing directly and catalog
    /// functions fall back to S1; a failed SQLExecute keeps the prepared statement.
    class StatementStatePrepared : public StatementState
    {
    public:
        /// Sets the statement's prepared flag.
        explicit StatementStatePrepared(Statement& in_statement);
        ~StatementStatePrepared() override;

        bool IsInPreparedState() const override;

        void SQLDescribeParam(
            SQLUSMALLINT in_parameterNumber,
            SQLSMALLINT* out_dataType,
            SQLULEN* out_parameterSize,
            SQLSMALLINT* out_decimalDigits,
            SQLSMALLINT* out_nullable) override;
        StatementStateResult EndTransaction(std::uint8_t in_endKind, bool in_endFlag) override;
        StatementStateResult SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length) override;
        StatementStateResult SQLMoreResults() override;
        StatementStateResult SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length) override;
        void SQLRowCount(SQLLEN* out_rowCount) override;
        void SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;
        StatementStateResult ExecuteCatalogFunction(
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments) override;
    };
}
