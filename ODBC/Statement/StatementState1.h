#pragma once

#include "ODBC/Statement/StatementStateAllocated.h"

namespace Kelvo::ODBC
{
    /// S1, allocated: the state of a new statement and of one whose prepared statement was
    /// dropped.
    class StatementState1 : public StatementStateAllocated
    {
    public:
        explicit StatementState1(Statement& in_statement);
        ~StatementState1() override;

        /// S3 when the prepared statement describes result columns, else S2.
        StatementStateResult SQLPrepareW(SQLWCHAR* in_text, SQLINTEGER in_length) override;
    };
}
