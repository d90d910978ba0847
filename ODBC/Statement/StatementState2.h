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

        ColumnDescription GetColumnDescription() const override;

        StatementStateResult SQLExecute() override;
    };
}
