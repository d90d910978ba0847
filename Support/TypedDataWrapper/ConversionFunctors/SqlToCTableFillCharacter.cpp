#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"

// The SQL-to-C cells of the character and binary rows; the rows are spread over three units so that
// each compiles its share of the converter instances.

namespace Kelvo::Support
{
    void FillSqlToCCharacterAndBinaryRows(SqlConverterFactory::SqlToCConverterMaker* io_firstCell)
    {
        FillSqlToCRowsFromGrid<TDW_SQL_CHAR>(io_firstCell, std::make_integer_sequence<int, TDW_SQL_LONGVARBINARY - TDW_SQL_CHAR + 1>());
    }
}
