#pragma once

#include "Support/TypedDataWrapper/SqlConverterFactory.h"

namespace Kelvo::Support
{
    /// Writes the SQL-to-SQL cells of the families built so far (numbers, bits, their text,
    /// binary as text); each row range lives in its own translation unit to keep compile
    /// times apart.
    void FillSqlToSqlNumberCells(IConversionFlagsSource* in_flagsSource, SqlConverterFactory::SqlToSqlConverterMaker* io_firstCell);

    void FillSqlToSqlTextRows(SqlConverterFactory::SqlToSqlConverterMaker* io_firstCell);
    void FillSqlToSqlExactAndIntegerRows(SqlConverterFactory::SqlToSqlConverterMaker* io_firstCell);
    void FillSqlToSqlBitBinaryApproxRows(SqlConverterFactory::SqlToSqlConverterMaker* io_firstCell);
    void FillSqlToSqlDateTimeIntervalGuidRows(SqlConverterFactory::SqlToSqlConverterMaker* io_firstCell);
}
