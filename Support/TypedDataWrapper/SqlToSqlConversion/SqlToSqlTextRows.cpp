/*
 * Fills the table rows of the type indexes TDW_SQL_CHAR to TDW_SQL_WLONGVARCHAR, both ends
 * included, through FillRows.
 */
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCellMaker.h"

namespace Kelvo::Support
{
    void FillSqlToSqlTextRows(SqlConverterFactory::SqlToSqlConverterMaker* io_firstCell)
    {
        SqlToSqlCellMaking::FillRows<TDW_SQL_CHAR>(io_firstCell, std::make_integer_sequence<int, TDW_SQL_WLONGVARCHAR - TDW_SQL_CHAR + 1>());
    }
}
