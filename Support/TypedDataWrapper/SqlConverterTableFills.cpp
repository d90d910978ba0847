#include "Support/TypedDataWrapper/SqlConverterFactory.h"

#include "Support/TypedDataWrapper/ConversionFunctors/VekCToSqlConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverterFill.h"

// The standard fills of the three converter tables. Each conversion family writes the cells
// of the pairs it supports; until a family is part of the driver its table stays empty and
// every lookup in it reports the pair as unsupported.

namespace Kelvo::Support
{
    void SqlConverterFactory::FillSqlToCTable(IConversionFlagsSource* in_flagsSource, SqlToCConverterMaker* io_firstCell)
    {
        FillSqlToCFunctorCells(in_flagsSource, io_firstCell);
    }

    void SqlConverterFactory::FillSqlToSqlTable(IConversionFlagsSource* in_flagsSource, SqlToSqlConverterMaker* io_firstCell)
    {
        FillSqlToSqlNumberCells(in_flagsSource, io_firstCell);
    }

    void SqlConverterFactory::FillCToSqlTable(IConversionFlagsSource* in_flagsSource, CToSqlConverterMaker* io_firstCell)
    {
        FillCToSqlFunctorCells(in_flagsSource, io_firstCell);
    }
}
