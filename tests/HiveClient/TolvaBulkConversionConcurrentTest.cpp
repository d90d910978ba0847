// The bulk road of a page of every column kind with its blocks converted on the bulk
// fetcher's workers: the real converters and wrappers, one column per worker, leave the
// same arrays as the single-value converters on the caller's thread.

#include "TolvaBulkConversionTestSupport.h"

namespace Kelvo::Tolva::RowSetTesting::BulkConversion
{
    TEST_F(TolvaBulkConversionTest, BlocksConvertedOnWorkersFillTheSameArrays)
    {
        MakePage(false);
        const std::vector<std::vector<CellOutcome>> cells = ReadCellByCell();
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            MakePage(false);
            // Every block above one row goes to the four workers.
            const std::vector<std::vector<CellOutcome>> fetched = ReadThroughFetcher(true, 4, 4, 1);
            for (std::uint16_t c = 0; c < CONVERSION_COLUMN_COUNT; ++c)
            {
                EXPECT_EQ(cells[c], fetched[c]) << CONVERSION_COLUMNS[c].m_name;
            }
        }
    }
}
