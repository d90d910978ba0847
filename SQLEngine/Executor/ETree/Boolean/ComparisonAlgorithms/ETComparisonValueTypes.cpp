/*
 * Maps an ODBC type code and its unsigned flag to the position of the C++ type the value is
 * compared as, which the creator tables then use as their column.
 */
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonValueTypes.h"

#include <sqlext.h>

namespace Kelvo::SQLEngine
{
    // The answer decides which type the typed functors cast the operand buffers to, so each case
    // must name the type the holder really stores; a mismatch would still compile. SQL_INTEGER
    // flagged unsigned gives ET_CVT_UINT32, position 5, hence uint32_t. Outside the integer cases
    // the flag has no effect.
    ETComparisonValueType GetComparisonValueType(std::int16_t in_sqlType, bool in_isUnsigned)
    {
        switch (in_sqlType)
        {
            case SQL_BIT:
                return ET_CVT_UINT8;
            case SQL_TINYINT:
                return in_isUnsigned ? ET_CVT_UINT8 : ET_CVT_INT8;
            case SQL_SMALLINT:
                return in_isUnsigned ? ET_CVT_UINT16 : ET_CVT_INT16;
            case SQL_INTEGER:
                return in_isUnsigned ? ET_CVT_UINT32 : ET_CVT_INT32;
            case SQL_BIGINT:
                return in_isUnsigned ? ET_CVT_UINT64 : ET_CVT_INT64;
            case SQL_REAL:
                return ET_CVT_FLOAT;
            // In ODBC SQL_FLOAT is double precision, so it belongs with SQL_DOUBLE and not with
            // SQL_REAL.
            case SQL_FLOAT:
            case SQL_DOUBLE:
                return ET_CVT_DOUBLE;
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                return ET_CVT_EXACT_NUMERIC;
            // Dates, times and timestamps each have an ODBC 2.x and a 3.x code, and both must lead
            // to the same value type.
            case SQL_DATE:
            case SQL_TYPE_DATE:
                return ET_CVT_DATE;
            case SQL_TIME:
            case SQL_TYPE_TIME:
                return ET_CVT_TIME;
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIMESTAMP:
                return ET_CVT_TIMESTAMP;
            case SQL_GUID:
                return ET_CVT_GUID;
            // These five share one value class; SECOND has a class of its own and so a separate
            // case.
            case SQL_INTERVAL_YEAR:
            case SQL_INTERVAL_MONTH:
            case SQL_INTERVAL_DAY:
            case SQL_INTERVAL_HOUR:
            case SQL_INTERVAL_MINUTE:
                return ET_CVT_SINGLE_FIELD_INTERVAL;
            case SQL_INTERVAL_SECOND:
                return ET_CVT_SECOND_INTERVAL;
            case SQL_INTERVAL_YEAR_TO_MONTH:
                return ET_CVT_YEAR_MONTH_INTERVAL;
            case SQL_INTERVAL_DAY_TO_HOUR:
                return ET_CVT_DAY_HOUR_INTERVAL;
            case SQL_INTERVAL_DAY_TO_MINUTE:
                return ET_CVT_DAY_MINUTE_INTERVAL;
            case SQL_INTERVAL_DAY_TO_SECOND:
                return ET_CVT_DAY_SECOND_INTERVAL;
            case SQL_INTERVAL_HOUR_TO_MINUTE:
                return ET_CVT_HOUR_MINUTE_INTERVAL;
            case SQL_INTERVAL_HOUR_TO_SECOND:
                return ET_CVT_HOUR_SECOND_INTERVAL;
            case SQL_INTERVAL_MINUTE_TO_SECOND:
                return ET_CVT_MINUTE_SECOND_INTERVAL;
            default:
                return ET_CVT_NONE;
        }
    }
}
