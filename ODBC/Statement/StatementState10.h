#pragma once

#include "ODBC/Statement/StatementStateNeedData.h"

namespace Kelvo::ODBC
{
    /// S10: pieces were sent; more pieces, the next parameter or the completed execution follow.
    class StatementState10 : public StatementStateNeedData
    {
    public:
        StatementState10(Statement& in_statement, NeedDataSource in_source);
        ~StatementState10() override;

        StatementStateResult SQLParamData(SQLPOINTER* out_value) override;
        StatementStateResult SQLPutData(SQLPOINTER in_data, SQLLEN in_lengthOrIndicator) override;
    };
}
