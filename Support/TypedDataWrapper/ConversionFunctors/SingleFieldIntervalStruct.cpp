/*
 * Fills ODBC's interval structure for an interval of one field and copies it into the caller's
 * buffer. The compile-time checks pin the size and offsets that sql.h gives the structure, and the
 * value is built in a local first so that the target receives one finished image.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/SingleFieldIntervalStruct.h"

#include <cstddef>
#include <cstring>

#include <sql.h>

namespace Kelvo::Support
{
    static_assert(sizeof(SQL_INTERVAL_STRUCT) == SingleFieldIntervalStruct::SIZE, "SQL_INTERVAL_STRUCT is 28 bytes");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, interval_sign) == 4, "the sign follows the 32-bit type");
    static_assert(offsetof(SQL_INTERVAL_STRUCT, intval) == 8, "the fields start at byte 8");

    void SingleFieldIntervalStruct::Write(
        void* in_target,
        std::int32_t in_code,
        bool in_isNegative,
        std::uint32_t in_field,
        std::uint32_t in_fraction)
    {
        if (nullptr == in_target)
        {
            return;
        }
        SQL_INTERVAL_STRUCT value;
        std::memset(&value, 0, sizeof(value));
        value.interval_type = static_cast<SQLINTERVAL>(in_code);
        value.interval_sign = in_isNegative ? SQL_TRUE : SQL_FALSE;
        // intval is a union, so the code decides which member holds the field: year_month for
        // years and months, day_second for the other four. A code without a case leaves the fields
        // zero.
        switch (in_code)
        {
            case SQL_IS_YEAR:
                value.intval.year_month.year = in_field;
                break;
            case SQL_IS_MONTH:
                value.intval.year_month.month = in_field;
                break;
            case SQL_IS_DAY:
                value.intval.day_second.day = in_field;
                break;
            case SQL_IS_HOUR:
                value.intval.day_second.hour = in_field;
                break;
            case SQL_IS_MINUTE:
                value.intval.day_second.minute = in_field;
                break;
            case SQL_IS_SECOND:
                value.intval.day_second.second = in_field;
                value.intval.day_second.fraction = in_fraction;
                break;
            default:
                break;
        }
        // Copying bytes lets the target have any alignment.
        std::memcpy(in_target, &value, sizeof(value));
    }
}
