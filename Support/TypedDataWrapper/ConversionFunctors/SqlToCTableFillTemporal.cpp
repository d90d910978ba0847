#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"

// The SQL-to-C cells of the date-time, interval and GUID rows; the rows are spread over three units so that
// each compiles its share of the converter instances.

namespace Kelvo::Support
{
    void FillSqlToCTemporalRows(SqlConverterFactory::SqlToCConverterMaker* io_firstCell)
    {
        FillSqlToCRowsFromGrid<TDW_SQL_TYPE_DATE>(io_firstCell, std::make_integer_sequence<int, TDW_SQL_GUID - TDW_SQL_TYPE_DATE + 1>());
    }
}
