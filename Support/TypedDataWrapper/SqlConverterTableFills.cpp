#include "Support/TypedDataWrapper/SqlConverterFactory.h"

#include "Support/TypedDataWrapper/ConversionFunctors/VekCToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlConverterFill.h"

// The standard fills of the SQL-to-SQL and C-to-SQL converter tables (the SQL-to-C table
// has a fill of its own). Each conversion family writes the cells of the pairs it
// supports; until a family is part of the driver its cells stay empty and every lookup
// in them reports the pair as unsupported.

namespace Kelvo::Support
{
    void SqlConverterFactory::FillSqlToSqlTable(IConversionFlagsSource* in_flagsSource, SqlToSqlConverterMaker* io_firstCell)
    {
        FillSqlToSqlNumberCells(in_flagsSource, io_firstCell);
    }

    void SqlConverterFactory::FillCToSqlTable(IConversionFlagsSource* in_flagsSource, CToSqlConverterMaker* io_firstCell)
    {
        FillCToSqlFunctorCells(in_flagsSource, io_firstCell);
    }
}
