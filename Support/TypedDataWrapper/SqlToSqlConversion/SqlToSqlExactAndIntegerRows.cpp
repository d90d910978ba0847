/*
 * Fills the rows for the SQL types numbered from NUMERIC to UBIGINT, both ends included.
 */
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCellMaker.h"

namespace Kelvo::Support
{
    void FillSqlToSqlExactAndIntegerRows(SqlConverterFactory::SqlToSqlConverterMaker* io_firstCell)
    {
        SqlToSqlCellMaking::FillRows<TDW_SQL_NUMERIC>(io_firstCell, std::make_integer_sequence<int, TDW_SQL_UBIGINT - TDW_SQL_NUMERIC + 1>());
    }
}
