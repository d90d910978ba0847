#pragma once

#include "ODBC/Statement/StatementStateNeedData.h"

namespace Kelvo::ODBC
{
    /// S9: a parameter was named; SQLPutData sends its first piece.
    class StatementState9 : public StatementStateNeedData
    {
    public:
        StatementState9(Statement& in_statement, NeedDataSource in_source);
        ~StatementState9() override;

        StatementStateResult SQLPutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator) override;
    };
}
