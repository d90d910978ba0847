#pragma once

#include <cstdint>

namespace Kelvo::SQLEngine
{
    /// Which CONVERT and CAST conversions between SQL types the data engine supports; the AE
    /// builder refuses the others ("ConvertConversionNotSupported").
    class ISupportedConversions
    {
    public:
        virtual ~ISupportedConversions();

        /// Whether a value of the source SQL type may be converted to the target SQL type.
        virtual bool IsSupportedConversion(std::int16_t in_sourceSqlType, std::int16_t in_targetSqlType) = 0;
    };
}
