#pragma once

#include "ODBC/Statement/StatementState.h"

namespace Kelvo::ODBC
{
    /// The allocated state (S1): nothing prepared, no result. Attributes, cursor names,
    /// column bindings and catalog-argument checks work here; preparing and executing
    /// need the query manager and answer HYC00 until it is built in.
    class StatementState1 : public StatementState
    {
    public:
        /// Clears the statement's prepared flag and drops its query manager.
        explicit StatementState1(Statement& in_statement);
        ~StatementState1() override;

        StatementStateResult SQLColAttributeW(
            SQLUSMALLINT in_columnNumber,
            SQLUSMALLINT in_fieldIdentifier,
            SQLPOINTER out_characterAttribute,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_stringLength,
            SQLLEN* out_numericAttribute) override;
        StatementStateResult EndTransaction(std::uint8_t in_endKind) override;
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
        StatementStateResult SQLSetPos(SQLSETPOSIROW in_rowNumber, SQLUSMALLINT in_operation, SQLUSMALLINT in_lockType) override;

        /// Checks the arguments as every catalog function does, then answers HYC00: the
        /// metadata results come with the query manager.
        StatementStateResult ExecuteCatalogFunction(
            std::int32_t in_functionId,
            const std::vector<Support::Variant>& in_arguments) override;
    };
}
