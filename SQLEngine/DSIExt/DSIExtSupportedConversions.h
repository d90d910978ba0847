#pragma once

#include <cstdint>

namespace Kelvo::SQLEngine
{
    /// Which CONVERT and CAST conversions between SQL types the data engine supports; the AE
    /// builder refuses the others ("ConvertConversionNotSupported").
    class DSIExtSupportedConversions
    {
    public:
        DSIExtSupportedConversions() = default;
        DSIExtSupportedConversions(const DSIExtSupportedConversions&) = delete;
        DSIExtSupportedConversions& operator=(const DSIExtSupportedConversions&) = delete;

        virtual ~DSIExtSupportedConversions();

        /// Whether a value of the source SQL type may be converted to the target SQL type.
        /// Until the conversion table is part of this driver every pair is allowed here and
        /// the conversion itself reports what it cannot do.
        virtual bool IsSupportedConversion(std::int16_t in_sourceSqlType, std::int16_t in_targetSqlType);
    };
}
