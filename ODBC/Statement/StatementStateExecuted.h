#pragma once

#include "ODBC/Statement/StatementState.h"

namespace Kelvo::ODBC
{
    /// The executed state's rules (S4): executed, no cursor open (a row count, or nothing).
    class StatementStateExecuted : public StatementState
    {
    public:
        explicit StatementStateExecuted(Statement& in_statement);
        ~StatementStateExecuted() override;

        ColumnDescription GetColumnDescription() const override;

        StatementStateResult EndTransaction(std::uint8_t in_endKind, bool in_endFlag) override;
        std::unique_ptr<StatementState> SQLFreeStmt(SQLUSMALLINT in_option) override;
        StatementStateResult SQLGetData(
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator) override;
        StatementStateResult SQLMoreResults() override;
        void SQLSetCursorNameW(SQLWCHAR* in_name, SQLSMALLINT in_length) override;
        StatementStateResult SQLSetPos(SQLSETPOSIROW in_rowNumber, SQLUSMALLINT in_operation, SQLUSMALLINT in_lockType) override;
        void SQLSetStmtAttrW(SQLINTEGER in_attribute, SQLPOINTER in_value, SQLINTEGER in_length) override;
        StatementStateResult ExecuteCatalogFunction(
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments) override;
    };
}
