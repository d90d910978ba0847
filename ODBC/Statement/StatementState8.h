#pragma once

#include "ODBC/Statement/StatementStateNeedData.h"

namespace Kelvo::ODBC
{
    /// S8: the execution needs data; SQLParamData names the first parameter.
    class StatementState8 : public StatementStateNeedData
    {
    public:
        StatementState8(Statement& in_statement, NeedDataSource in_source);
        ~StatementState8() override;

        StatementStateResult SQLParamData(SQLPOINTER* out_value) override;
    };
}
