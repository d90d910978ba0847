/*
 * Settles timestamp sources from a local bit mask and leaves all other sources to the engine's
 * base class.
 */
#include "DataEngine/TolvaSupportedConversions.h"

#include <sql.h>
#include <sqlext.h>

namespace Kelvo::Tolva
{
    TolvaSupportedConversions::~TolvaSupportedConversions() = default;

    bool TolvaSupportedConversions::IsSupportedConversion(std::int16_t in_sourceSqlType, std::int16_t in_targetSqlType)
    {
        // ODBC 2 and ODBC 3 use different timestamp codes (11 and 93), so both are matched.
        if ((SQL_TIMESTAMP == in_sourceSqlType) || (SQL_TYPE_TIMESTAMP == in_sourceSqlType))
        {
            return 0 != (SqlTypeToBitMask(in_targetSqlType) & TIMESTAMP_TARGETS);
        }
        return DSIExtSupportedConversions::IsSupportedConversion(in_sourceSqlType, in_targetSqlType);
    }
}
