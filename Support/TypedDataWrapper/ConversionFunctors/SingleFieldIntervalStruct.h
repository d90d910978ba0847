#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    /// Writes ODBC's SQL_INTERVAL_STRUCT (28 bytes) for the single-field interval C types.
    class SingleFieldIntervalStruct
    {
    public:
        static constexpr std::int32_t SIZE = 28;

        /// The ODBC interval code of a single-field interval C type (SQL_IS_YEAR 1 ...
        /// SQL_IS_SECOND 6), 0 for any other type.
        static constexpr std::int32_t GetIntervalCode(TDWType in_cType) noexcept
        {
            switch (in_cType)
            {
                case TDW_C_INTERVAL_YEAR:
                    return 1;
                case TDW_C_INTERVAL_MONTH:
                    return 2;
                case TDW_C_INTERVAL_DAY:
                    return 3;
                case TDW_C_INTERVAL_HOUR:
                    return 4;
                case TDW_C_INTERVAL_MINUTE:
                    return 5;
                case TDW_C_INTERVAL_SECOND:
                    return 6;
                default:
                    return 0;
            }
        }

        /// Clears the 28 bytes and writes the interval code (0 leaves the type unset), the
        /// sign and the field of that code (the fraction for SECOND). Nothing for a null
        /// target.
        static void Write(
            void* in_target,
            std::int32_t in_code,
            bool in_isNegative,
            std::uint32_t in_field,
            std::uint32_t in_fraction);
    };
}
