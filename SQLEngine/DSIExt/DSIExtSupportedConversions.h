#pragma once

#include <cstdint>

#include "SQLEngine/DSIExt/ISupportedConversions.h"

namespace Kelvo::SQLEngine
{
    /// The engine's conversion matrix: per source SQL type the ODBC conversion bits
    /// (SQL_CVT_*) of the targets it converts to.
    class DSIExtSupportedConversions : public ISupportedConversions
    {
    public:
        DSIExtSupportedConversions() = default;
        DSIExtSupportedConversions(const DSIExtSupportedConversions&) = delete;
        DSIExtSupportedConversions& operator=(const DSIExtSupportedConversions&) = delete;

        ~DSIExtSupportedConversions() override;

        /// A source type outside the matrix converts only to itself; an unknown type
        /// otherwise raises SE_ERR_INVALID_SQL_TYPE naming it.
        bool IsSupportedConversion(std::int16_t in_sourceSqlType, std::int16_t in_targetSqlType) override;

        /// The ODBC conversion bit of the SQL type; an unknown type raises
        /// SE_ERR_INVALID_SQL_TYPE naming it.
        static std::uint32_t SqlTypeToBitMask(std::int16_t in_sqlType);
    };
}
