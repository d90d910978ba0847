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

        StatementStateResult SQLColAttributeW(
            SQLUSMALLINT in_columnNumber,
            SQLUSMALLINT in_fieldIdentifier,
            SQLPOINTER out_characterAttribute,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_stringLength,
            SQLLEN* out_numericAttribute) override;
        void SQLDescribeColW(
            SQLUSMALLINT in_columnNumber,
            SQLWCHAR* out_columnName,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_nameLength,
            SQLSMALLINT* out_dataType,
            SQLULEN* out_columnSize,
            SQLSMALLINT* out_decimalDigits,
            SQLSMALLINT* out_nullable) override;
        StatementStateResult EndTransaction(std::uint8_t in_endKind, bool in_endFlag) override;
        StatementStateResult SQLExecDirectW(SQLWCHAR* in_text, SQLINTEGER in_length) override;
        StatementStateResult SQLExecute() override;
        StatementStateResult SQLFetch() override;
        StatementStateResult SQLFetchScroll(SQLSMALLINT in_orientation, SQLLEN in_offset) override;
        StatementStateResult SQLGetData(
            SQLUSMALLINT in_columnNumber,
            SQLSMALLINT in_targetType,
            SQLPOINTER out_target,
            SQLLEN in_bufferLength,
            SQLLEN* out_lengthOrIndicator) override;
        StatementStateResult SQLMoreResults() override;
        void SQLNumParams(SQLSMALLINT* out_count) override;
        void SQLNumResultCols(SQLSMALLINT* out_count) override;
        void SQLRowCount(SQLLEN* out_rowCount) override;
        StatementStateResult SQLSetPos(SQLSETPOSIROW in_rowNumber, SQLUSMALLINT in_operation, SQLUSMALLINT in_lockType) override;
        StatementStateResult ExecuteCatalogFunction(
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments) override;
    };
}
