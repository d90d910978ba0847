#pragma once

#include "ODBC/Statement/StatementState.h"

namespace Kelvo::ODBC
{
    /// The allocated state's rules (S1): nothing prepared, no result. Everything but
    /// preparing lives here.
    class StatementStateAllocated : public StatementState
    {
    public:
        /// Clears the statement's prepared flag and drops its query manager: entering the
        /// allocated state forgets the prepared statement.
        explicit StatementStateAllocated(Statement& in_statement);
        ~StatementStateAllocated() override;

        StatementStateResult EndTransaction(std::uint8_t in_endKind, bool in_endFlag) override;
        StatementStateResult SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length) override;
        StatementStateResult SQLMoreResults() override;
        void SQLNumParams(SQLSMALLINT* out_count) override;
        void SQLNumResultCols(SQLSMALLINT* out_count) override;
        void SQLRowCount(SQLLEN* out_rowCount) override;
        StatementStateResult ExecuteCatalogFunction(
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments) override;
    };
}
