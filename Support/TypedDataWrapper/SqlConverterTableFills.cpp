#include "Support/TypedDataWrapper/SqlConverterFactory.h"

// The standard fills of the three converter tables. Each conversion family writes the cells
// of the pairs it supports; until a family is part of the driver its table stays empty and
// every lookup in it reports the pair as unsupported.

namespace Kelvo::Support
{
    void SqlConverterFactory::FillSqlToSqlTable(IConversionFlagsSource*, SqlToSqlConverterMaker*)
    {
    }

    void SqlConverterFactory::FillCToSqlTable(IConversionFlagsSource*, CToSqlConverterMaker*)
    {
    }
}
