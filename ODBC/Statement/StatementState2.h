#pragma once

#include "ODBC/Statement/StatementStatePrepared.h"

namespace Kelvo::ODBC
{
    /// S2, prepared: the prepared statement describes no result columns.
    class StatementState2 : public StatementStatePrepared
    {
    public:
        explicit StatementState2(Statement& in_statement);
        ~StatementState2() override;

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
        StatementStateResult SQLExecute() override;
    };
}
