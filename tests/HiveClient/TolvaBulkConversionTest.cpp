// A columnar page of every column kind read three ways into the application's bound arrays:
// cell by cell through the single-value converters (the SQLGetData road), and through the
// bulk fetcher and the cursor's bulk converter wrappers, once row by row and once in blocks.
// The three must leave the same bytes and lengths.

#include "TolvaBulkConversionTestSupport.h"

namespace Kelvo::Tolva::RowSetTesting::BulkConversion
{
    TEST_F(TolvaBulkConversionTest, CellAndBulkRoadsFillTheSameArrays)
    {
        for (const bool isValidity : {false, true})
        {
            SCOPED_TRACE(isValidity ? "validity bitmap" : "null bitmap");
            MakePage(isValidity);
            const std::vector<std::vector<CellOutcome>> cells = ReadCellByCell();
            for (const bool isBulk : {false, true})
            {
                SCOPED_TRACE(isBulk ? "blocks" : "rows");
                MakePage(isValidity);
                const std::vector<std::vector<CellOutcome>> fetched = ReadThroughFetcher(isBulk, 4);
                for (std::uint16_t c = 0; c < CONVERSION_COLUMN_COUNT; ++c)
                {
                    SCOPED_TRACE(CONVERSION_COLUMNS[c].m_name);
                    EXPECT_EQ(cells[c], fetched[c]);
                    ASSERT_EQ(CONVERSION_PAGE_ROWS - CONVERSION_SKIPPED_ROWS, cells[c].size());
                    for (std::uint32_t i = 0; i < cells[c].size(); ++i)
                    {
                        const std::uint32_t row = static_cast<std::uint32_t>(CONVERSION_SKIPPED_ROWS) + i;
                        EXPECT_EQ(IsConversionNull(row, c), SQL_NULL_DATA == cells[c][i].m_length) << "row " << row;
                    }
                }
            }
        }
    }

    /// A few cells read back as the application sees them, so that agreeing roads are
    /// also right ones.
    TEST_F(TolvaBulkConversionTest, BulkRoadValuesAreTheSourceValues)
    {
        MakePage(false);
        const std::vector<std::vector<CellOutcome>> fetched = ReadThroughFetcher(true, 5);
        const auto text = [&](std::uint16_t in_column, std::uint32_t in_row) {
            const CellOutcome& outcome = fetched[in_column][in_row - CONVERSION_SKIPPED_ROWS];
            return std::string(outcome.m_bytes.begin(), outcome.m_bytes.begin() + outcome.m_length);
        };
        const auto fixed = [&](std::uint16_t in_column, std::uint32_t in_row, auto in_zero) {
            std::memcpy(&in_zero, fetched[in_column][in_row - CONVERSION_SKIPPED_ROWS].m_bytes.data(), sizeof(in_zero));
            return in_zero;
        };
        EXPECT_EQ(std::int32_t{6 * 170000 - 1000000}, fixed(3, 6, std::int32_t{0}));
        EXPECT_EQ(std::int64_t{6} * 300000007, fixed(4, 6, std::int64_t{0}));
        EXPECT_EQ(std::uint8_t{1}, fixed(0, 5, std::uint8_t{0}));
        EXPECT_EQ(std::string(4 * 3, 'e'), text(7, 4));
        EXPECT_EQ("2.23", text(9, 6)) << "DECIMAL(10,2) over 2.2345";
        EXPECT_EQ("-320000", text(14, 4));
        EXPECT_EQ(std::string("\0\x01\xFE", 3) + "bbbbb", text(8, 5));
        EXPECT_EQ(std::int32_t{5 * 11 - 30}, fixed(16, 5, std::int32_t{0}));
    }
}
