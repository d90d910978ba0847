#pragma once

#include "ODBC/Statement/StatementStatePrepared.h"

namespace Kelvo::ODBC
{
    /// S3, prepared: the prepared statement describes result columns.
    class StatementState3 : public StatementStatePrepared
    {
    public:
        explicit StatementState3(Statement& in_statement);
        ~StatementState3() override;

        StatementStateResult SQLColAttributeW(
            SQLUSMALLINT in_columnNumber,
            SQLUSMALLINT in_fieldIdentifier,
            SQLPOINTER out_characterAttribute,
            SQLSMALLINT in_bufferLength,
            SQLSMALLINT* out_stringLength,
            SQLLEN* out_numericAttribute) override;

        StatementStateResult SQLExecute() override;
    };
}
