#include "DSI/Client/SqlToCBulkBuilders.h"

// The bulk builders of the character and binary rows; the rows are spread over three units so that each
// compiles its share of the converter instances.

namespace Kelvo::DSI
{
    void FillSqlToCBulkCharacterAndBinaryRows(SqlToCBulkBuilderFunc* io_grid)
    {
        FillSqlToCBulkRowsFromGrid<Support::TDW_SQL_CHAR>(
            io_grid, std::make_integer_sequence<int, Support::TDW_SQL_LONGVARBINARY - Support::TDW_SQL_CHAR + 1>());
    }
}
