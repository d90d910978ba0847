#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"

// The SQL-to-C cells of the exact, integer and approximate rows; the rows are spread over three units so that
// each compiles its share of the converter instances.

namespace Kelvo::Support
{
    void FillSqlToCNumberRows(SqlConverterFactory::SqlToCConverterMaker* io_firstCell)
    {
        FillSqlToCRowsFromGrid<TDW_SQL_NUMERIC>(io_firstCell, std::make_integer_sequence<int, TDW_SQL_DOUBLE - TDW_SQL_NUMERIC + 1>());
    }
}
