#include "Support/TypedDataWrapper/SqlConverterFactory.h"

#include "Support/TypedDataWrapper/ConversionFunctors/CharToCharSqlToCConverters.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekSqlToCConverter.h"

namespace Kelvo::Support
{
    void SqlConverterFactory::FillSqlToCTable(IConversionFlagsSource*, SqlToCConverterMaker* io_firstCell)
    {
        // The typed cells, row range by row range, then the twelve character cells, whose
        // one maker chooses by the two encodings.
        FillSqlToCCharacterAndBinaryRows(io_firstCell);
        FillSqlToCNumberRows(io_firstCell);
        FillSqlToCTemporalRows(io_firstCell);
        for (std::int32_t source = TDW_SQL_CHAR; source <= TDW_SQL_WLONGVARCHAR; ++source)
        {
            io_firstCell[source * TDW_TYPE_COUNT + TDW_C_CHAR] = &CreateCharToCharSqlToCConverter;
            io_firstCell[source * TDW_TYPE_COUNT + TDW_C_WCHAR] = &CreateCharToCharSqlToCConverter;
        }
    }
}
