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

        ColumnDescription GetColumnDescription() const override;


        StatementStateResult SQLExecute() override;
    };
}
