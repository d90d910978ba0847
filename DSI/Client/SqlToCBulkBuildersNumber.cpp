#include "DSI/Client/SqlToCBulkBuilders.h"

// The bulk builders of the number rows; the rows are spread over three units so that each
// compiles its share of the converter instances.

namespace Kelvo::DSI
{
    void FillSqlToCBulkNumberRows(SqlToCBulkBuilderFunc* io_grid)
    {
        FillSqlToCBulkRowsFromGrid<Support::TDW_SQL_NUMERIC>(
            io_grid, std::make_integer_sequence<int, Support::TDW_SQL_DOUBLE - Support::TDW_SQL_NUMERIC + 1>());
    }
}
