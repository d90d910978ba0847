#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class AEValueExpr;

    /// Gives a value assigned to a column (an INSERT value, a SET value) the column's type
    /// where the statement decides it: a DEFAULT marker takes the column's type; a numeric
    /// literal of another numeric type takes the column's type when that is exact numeric,
    /// else the comparison result of the two types. Any other value is left alone.
    void AEAdaptAssignedValue(AEValueExpr& io_value, const Support::SqlTypeMetadata& in_target);

    /// The name of an SQL type as the errors of assignments give it.
    Support::kelvo_wstring AESqlTypeName(std::int16_t in_sqlType);
}
