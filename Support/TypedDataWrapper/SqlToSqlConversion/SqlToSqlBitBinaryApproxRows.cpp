/*
 * Fills rows of the SQL-to-SQL converter table: one function writes the bit, binary and
 * approximate-number rows, the other runs the row fillers over the same table.
 */
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCellMaker.h"

namespace Kelvo::Support
{
    void FillSqlToSqlBitBinaryApproxRows(SqlConverterFactory::SqlToSqlConverterMaker* io_firstCell)
    {
        SqlToSqlCellMaking::FillRows<TDW_SQL_BIT>(io_firstCell, std::make_integer_sequence<int, TDW_SQL_LONGVARBINARY - TDW_SQL_BIT + 1>());
        // A separate range, because the exact and integer types lie between LONGVARBINARY and
        // REAL.
        SqlToSqlCellMaking::FillRows<TDW_SQL_REAL>(io_firstCell, std::make_integer_sequence<int, TDW_SQL_DOUBLE - TDW_SQL_REAL + 1>());
    }

    void FillSqlToSqlNumberCells(IConversionFlagsSource*, SqlConverterFactory::SqlToSqlConverterMaker* io_firstCell)
    {
        FillSqlToSqlTextRows(io_firstCell);
        FillSqlToSqlBitBinaryApproxRows(io_firstCell);
        FillSqlToSqlExactAndIntegerRows(io_firstCell);
        FillSqlToSqlDateTimeIntervalGuidRows(io_firstCell);
    }
}
