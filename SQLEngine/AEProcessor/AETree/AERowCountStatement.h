#pragma once

#include "SQLEngine/AEProcessor/AETree/AEStatement.h"

namespace Kelvo::SQLEngine
{
    /// The base of the statements that report a count of affected rows instead of a result
    /// set (DML and DDL).
    class AERowCountStatement : public AEStatement
    {
    public:
        AE_OVERRIDE_CAST(RowCountStatement)

    protected:
        AERowCountStatement() = default;
        AERowCountStatement(const AERowCountStatement&) = default;
    };
}
