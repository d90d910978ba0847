// The bulk cells of the BIT, binary, NUMERIC, DECIMAL and integer sources, all of them: each
// converts a table of values as the single-value converter of the cell does, row by row
// inside one block with odd strides, NULL rows and poisoned memory around every element.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BulkExactSourceTestSupport.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace
{
    using namespace Kelvo::Support;
    using KelvoTest::BulkBlockRun;

    /// The values of the grid for one source type index 45 to 58.
    std::vector<std::vector<unsigned char>> ExactSourceGridValues(int in_type)
    {
        if (TDW_SQL_BIT == in_type)
        {
            return {{0}, {1}, {2}, {255}};
        }
        if ((TDW_SQL_BINARY <= in_type) && (in_type <= TDW_SQL_LONGVARBINARY))
        {
            std::vector<unsigned char> long40(40);
            for (std::size_t i = 0; i < long40.size(); ++i)
            {
                long40[i] = static_cast<unsigned char>(i * 37);
            }
            return {{}, {0x00, 0xAB, 0xFF}, {0x7F}, long40};
        }
        if ((TDW_SQL_NUMERIC == in_type) || (TDW_SQL_DECIMAL == in_type))
        {
            std::vector<std::vector<unsigned char>> values;
            for (const std::string text : {"12.345", "-12.345", "0.05", "-0.05", "0", "0.00", "-128.9", "123.456", "1E+30", "99.5",
                                           "12.75", "2.7", "-0.7", "300", "1E-50", "12345678901234567890.5", "-1.5", "1"})
            {
                values.push_back(KelvoTest::ValueBytes(TDWExactNumericType(text.c_str(), text.size(), true)));
            }
            return values;
        }
        const std::uint32_t size = CToSqlCells::FixedTargetSize(in_type);
        const bool isSigned = (0 == (in_type - TDW_SQL_STINYINT) % 2);
        const __int128 max = isSigned ? ((static_cast<__int128>(1) << (8 * size - 1)) - 1) : ((static_cast<__int128>(1) << (8 * size)) - 1);
        const __int128 min = isSigned ? -(static_cast<__int128>(1) << (8 * size - 1)) : 0;
        std::vector<std::vector<unsigned char>> values;
        for (__int128 value : KelvoTest::IntegerBoundaries())
        {
            if ((value >= min) && (value <= max))
            {
                values.push_back(KelvoTest::LowBytes(value, size));
            }
        }
        return values;
    }

    class BulkExactSourceGridTest : public KelvoTest::BulkExactSourceFixture
    {
    };

    // All 347 cells: each value of the table, with NULL rows before, among and after them,
    // gives in its row of one block the bytes, length and outcome the single-value converter
    // gives it; nothing lands between elements; NULL rows read -1 and keep their element;
    // without a target array every row still gets its length.
    TEST_F(BulkExactSourceGridTest, EveryCellConvertsAsTheSingleValueConverter)
    {
        std::size_t cells = 0;
        std::size_t conversions = 0;
        for (int s = TDW_SQL_BIT; s <= TDW_SQL_UBIGINT; ++s)
        {
            std::vector<std::vector<unsigned char>> values = ExactSourceGridValues(s);
            // NULL rows: the first, one in the middle and the last.
            std::set<std::size_t> nullRows = {0, values.size() / 2 + 1, values.size() + 2};
            std::vector<std::vector<unsigned char>> rows;
            std::vector<std::size_t> valueOfRow;
            for (std::size_t v = 0, row = 0; v < values.size(); ++row)
            {
                if (0 != nullRows.count(row))
                {
                    rows.push_back(values[0]);
                    valueOfRow.push_back(values.size());
                    continue;
                }
                rows.push_back(values[v]);
                valueOfRow.push_back(v);
                ++v;
            }
            rows.push_back(values[0]);
            valueOfRow.push_back(values.size());
            const std::uint32_t valueSize = CToSqlCells::FixedTargetSize(s);

            for (int c = 0; c <= TDW_C_GUID; ++c)
            {
                m_sourceMetadata = Source(s);
                m_targetMetadata = Target(c, 64);
                if (!m_factory->Create(m_sourceMetadata.get(), m_targetMetadata.get(), nullptr))
                {
                    continue;
                }
                ++cells;
                // Empty buffers have tests of their own: the single-value road cannot be handed
                // a buffer of no bytes that is not a null target.
                const bool isVariable = (TDW_C_CHAR == c) || (TDW_C_WCHAR == c) || (TDW_C_BINARY == c);
                const std::vector<std::int32_t> bounds =
                    isVariable ? std::vector<std::int32_t>{1, 2, 3, 5, 7, 21, 64} : std::vector<std::int32_t>{static_cast<std::int32_t>(m_targetMetadata->GetOctetLength())};
                for (const std::int32_t bound : bounds)
                {
                    m_targetMetadata = Target(c, bound);
                    std::unique_ptr<ISqlToCBulkConverter> converter = Remake();
                    const BulkBlockRun run = KelvoTest::RunBulkBlock(*converter, rows, valueSize, bound, nullRows, true, 11);
                    const BulkBlockRun lengthsOnly = KelvoTest::RunBulkBlock(*converter, rows, valueSize, bound, nullRows, false, 11);
                    const std::string cell = std::to_string(s) + " -> " + std::to_string(c) + " bound " + std::to_string(bound);
                    EXPECT_TRUE(run.m_gapsIntact) << cell;
                    EXPECT_TRUE(lengthsOnly.m_gapsIntact) << cell;
                    EXPECT_EQ(11 + rows.size(), run.m_rowNumberAfter) << cell;

                    std::map<std::size_t, std::string> lastPosted;
                    for (const std::string& posted : run.m_posted)
                    {
                        const std::size_t colon = posted.find(':');
                        lastPosted[std::stoul(posted.substr(0, colon))] = posted.substr(colon + 1);
                    }
                    for (std::size_t row = 0; row < rows.size(); ++row)
                    {
                        if (valueOfRow[row] == values.size())
                        {
                            EXPECT_EQ(SQL_NULL_DATA, run.m_lengths[row]) << cell << " row " << row;
                            EXPECT_EQ(SQL_NULL_DATA, lengthsOnly.m_lengths[row]) << cell << " row " << row;
                            EXPECT_EQ(std::vector<unsigned char>(static_cast<std::size_t>(bound), FunctorTest::POISON), run.m_elements[row]) << cell;
                            EXPECT_EQ(0u, lastPosted.count(11 + row)) << cell << " row " << row;
                            continue;
                        }
                        const KelvoTest::RoadOutcome single = SingleRoad(*m_sourceMetadata, *m_targetMetadata, rows[row], bound);
                        KelvoTest::RoadOutcome bulk;
                        bulk.m_bytes = run.m_elements[row];
                        bulk.m_length = run.m_lengths[row];
                        bulk.m_result = lastPosted.count(11 + row) ? lastPosted[11 + row] : "";
                        EXPECT_EQ(single, bulk) << cell << " value " << valueOfRow[row] << "\n single " << KelvoTest::RoadText(single)
                                                << "\n bulk   " << KelvoTest::RoadText(bulk);
                        EXPECT_NE(SQL_NULL_DATA, lengthsOnly.m_lengths[row]) << cell << " row " << row;
                        ++conversions;
                    }
                }
            }
        }
        EXPECT_EQ(347u, cells);
        EXPECT_GT(conversions, 7000u);
    }
}
