/*
 * Fills table rows for three runs of SQL types through FillRows. Each run's length is its last
 * constant minus its first plus one, so types in a run need consecutive values.
 */
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCellMaker.h"

namespace Kelvo::Support
{
    void FillSqlToSqlDateTimeIntervalGuidRows(SqlConverterFactory::SqlToSqlConverterMaker* io_firstCell)
    {
        SqlToSqlCellMaking::FillRows<TDW_SQL_TYPE_DATE>(io_firstCell, std::make_integer_sequence<int, TDW_SQL_TYPE_TIMESTAMP - TDW_SQL_TYPE_DATE + 1>());
        SqlToSqlCellMaking::FillRows<TDW_SQL_INTERVAL_DAY>(io_firstCell, std::make_integer_sequence<int, TDW_SQL_INTERVAL_YEAR_TO_MONTH - TDW_SQL_INTERVAL_DAY + 1>());
        SqlToSqlCellMaking::FillRows<TDW_SQL_GUID>(io_firstCell, std::make_integer_sequence<int, 1>());
    }
}
