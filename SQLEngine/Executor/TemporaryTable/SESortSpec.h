#pragma once

#include <cstdint>

namespace Kelvo::SQLEngine
{
    /// A sort key as its user gives it, before the column's type and collation are looked
    /// up: the column and the direction.
    struct SESortSpec
    {
        std::uint16_t m_colNumber = 0;
        bool m_isAscending = true;
    };
}
