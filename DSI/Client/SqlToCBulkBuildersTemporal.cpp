#include "DSI/Client/SqlToCBulkBuilders.h"

// The bulk builders of the date-time, interval and GUID rows; the rows are spread over three units so that each
// compiles its share of the converter instances.

namespace Kelvo::DSI
{
    void FillSqlToCBulkTemporalRows(SqlToCBulkBuilderFunc* io_grid)
    {
        FillSqlToCBulkRowsFromGrid<Support::TDW_SQL_TYPE_DATE>(
            io_grid, std::make_integer_sequence<int, Support::TDW_SQL_GUID - Support::TDW_SQL_TYPE_DATE + 1>());
    }
}
