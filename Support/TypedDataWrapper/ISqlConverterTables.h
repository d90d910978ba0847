#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    /// What the conversion checks of TypeConversionInfo ask of the converter factory: whether
    /// its tables hold a converter for a pair of type indexes, and its hooks for driver-
    /// defined types. The converter factory implements it; the process-wide factory is the
    /// instance of SingletonWrapperT<ISqlConverterTables>.
    class ISqlConverterTables
    {
    public:
        virtual ~ISqlConverterTables() = default;

        /// The SQL to C table holds a converter for the pair.
        virtual bool HasSqlToCConverter(TDWType in_sqlTDWType, TDWType in_cTDWType) const = 0;

        /// The C to SQL table holds a converter for the pair.
        virtual bool HasCToSqlConverter(TDWType in_cTDWType, TDWType in_sqlTDWType) const = 0;

        /// A driver-defined C type can receive values of the SQL type.
        virtual bool IsCustomSqlToCConversionSupported(TDWType in_sqlTDWType, std::int16_t in_cType) const = 0;

        /// A driver-defined C type can be sent as the SQL type.
        virtual bool IsCustomCToSqlConversionSupported(std::int16_t in_cType, TDWType in_sqlTDWType) const = 0;
    };
}
