#include "ODBC/Cursor/BulkColumnFetcher.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "BulkFetchTestSupport.h"
#include "ODBC/Cursor/ForwardOnlyCursor.h"

namespace KelvoTest
{
    namespace
    {
        using Kelvo::ODBC::ForwardOnlyCursor;

        constexpr SQLULEN BULK_ROWSET = 4;

        /// Every bound buffer of the mixed rowset, row-wise: one structure per row. The tiny
        /// integer column, whose row 2 fails conversion, has no length: what a failed cell
        /// leaves there is not defined, and the row path leaves it alone.
        struct MixedRow
        {
            SQLINTEGER m_int;
            SQLLEN m_intLength;
            char m_text[6];
            SQLLEN m_textLength;
            SQLWCHAR m_wide[5];
            SQLLEN m_wideLength;
            SQLSCHAR m_tiny;
            SQLINTEGER m_small;
            char m_double[12];
            SQLLEN m_doubleLength;
        };

        /// The same buffers column-wise: one array per bound column.
        struct MixedColumns
        {
            SQLINTEGER m_int[BULK_ROWSET];
            SQLLEN m_intLength[BULK_ROWSET];
            char m_text[BULK_ROWSET][6];
            SQLLEN m_textLength[BULK_ROWSET];
            SQLWCHAR m_wide[BULK_ROWSET][5];
            SQLLEN m_wideLength[BULK_ROWSET];
            SQLSCHAR m_tiny[BULK_ROWSET];
            SQLINTEGER m_small[BULK_ROWSET];
            char m_double[BULK_ROWSET][12];
            SQLLEN m_doubleLength[BULK_ROWSET];
        };

        std::string BulkBytesOf(const void* in_buffer, std::size_t in_size)
        {
            return std::string(static_cast<const char*>(in_buffer), in_size);
        }

        class BulkColumnFetcherTest : public BulkCursorFixture
        {
        protected:
            /// What one fetch left: its return code, the rows-fetched count, the status array,
            /// every byte of the bound buffers and the records posted (ordered by row, column).
            struct RowsetOutcome
            {
                SQLRETURN m_return;
                SQLULEN m_fetched;
                std::vector<SQLUSMALLINT> m_statuses;
                std::string m_bytes;
                std::vector<PostedRecord> m_posted;

                bool operator==(const RowsetOutcome&) const = default;
            };

            /// Six columns whose bound conversions cover fixed-width, narrow and wide text,
            /// a conversion error, a NULL without an indicator and number-to-text.
            void MixedResult()
            {
                AddColumn(SQL_INTEGER);
                AddColumn(SQL_VARCHAR, 20);
                AddColumn(SQL_VARCHAR, 20);
                AddColumn(SQL_INTEGER);
                AddColumn(SQL_SMALLINT);
                AddColumn(SQL_DOUBLE);
                const auto row = [](std::int32_t in_int, CursorCell in_text, std::int32_t in_tiny, CursorCell in_small, CursorCell in_double) {
                    return std::vector<CursorCell>{CursorFixedCell(in_int), in_text, in_text, CursorFixedCell(in_tiny), in_small, in_double};
                };
                SetBulkRows({
                    row(1, std::string("ab"), 5, CursorFixedCell<std::int16_t>(10), CursorFixedCell(1.5)),
                    row(2, std::string("abcdefgh"), 300, CursorFixedCell<std::int16_t>(20), CursorFixedCell(2.25)),
                    {CursorCell(), CursorCell(), CursorCell(), CursorCell(), CursorCell(), CursorCell()},
                    row(4, std::string(""), -5, CursorFixedCell<std::int16_t>(40), CursorFixedCell(-0.5)),
                    row(5, std::string("\xC3\xA9t\xC3\xA9"), -300, CursorCell(), CursorFixedCell(123456789.125)),
                    row(6, std::string("abcde"), 127, CursorFixedCell<std::int16_t>(-7), CursorCell()),
                    row(-7, std::string("x"), -128, CursorFixedCell<std::int16_t>(70), CursorFixedCell(1e300)),
                });
            }

            void BindRowWise(MixedRow* io_rows)
            {
                ASSERT_EQ(SQL_SUCCESS, m_ard.SQLSetDescFieldW(0, SQL_DESC_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(MixedRow)), 0));
                MixedRow& r = io_rows[0];
                m_ard.BindColumn(1, SQL_C_SLONG, 0, &r.m_int, &r.m_intLength, &r.m_intLength);
                m_ard.BindColumn(2, SQL_C_CHAR, sizeof(r.m_text), r.m_text, &r.m_textLength, &r.m_textLength);
                m_ard.BindColumn(3, SQL_C_WCHAR, sizeof(r.m_wide), r.m_wide, &r.m_wideLength, &r.m_wideLength);
                m_ard.BindColumn(4, SQL_C_STINYINT, 0, &r.m_tiny, nullptr, nullptr);
                m_ard.BindColumn(5, SQL_C_SLONG, 0, &r.m_small, nullptr, nullptr);
                m_ard.BindColumn(6, SQL_C_CHAR, sizeof(r.m_double), r.m_double, &r.m_doubleLength, &r.m_doubleLength);
            }

            void BindColumnWise(MixedColumns& io_columns)
            {
                MixedColumns& c = io_columns;
                m_ard.BindColumn(1, SQL_C_SLONG, 0, c.m_int, c.m_intLength, c.m_intLength);
                m_ard.BindColumn(2, SQL_C_CHAR, sizeof(c.m_text[0]), c.m_text, c.m_textLength, c.m_textLength);
                m_ard.BindColumn(3, SQL_C_WCHAR, sizeof(c.m_wide[0]), c.m_wide, c.m_wideLength, c.m_wideLength);
                m_ard.BindColumn(4, SQL_C_STINYINT, 0, c.m_tiny, nullptr, nullptr);
                m_ard.BindColumn(5, SQL_C_SLONG, 0, c.m_small, nullptr, nullptr);
                m_ard.BindColumn(6, SQL_C_CHAR, sizeof(c.m_double[0]), c.m_double, c.m_doubleLength, c.m_doubleLength);
            }

            /// Fetches rowsets of BULK_ROWSET rows until SQL_NO_DATA into buffers that start
            /// as a byte pattern; the outcome of every fetch.
            std::vector<RowsetOutcome> FetchAll(bool in_rowWise)
            {
                MixedRow rows[BULK_ROWSET];
                MixedColumns columns;
                std::memset(rows, 0xA5, sizeof(rows));
                std::memset(&columns, 0xA5, sizeof(columns));
                if (in_rowWise)
                {
                    BindRowWise(rows);
                }
                else
                {
                    BindColumnWise(columns);
                }

                std::vector<RowsetOutcome> outcomes;
                ForwardOnlyCursor cursor(*m_connection, m_bulkResult, m_diagnostics, 0);
                for (int fetch = 0; fetch < 4; ++fetch)
                {
                    m_diagnostics.Clear();
                    RowsetOutcome outcome{};
                    outcome.m_statuses.assign(BULK_ROWSET, 0xA5A5);
                    std::memset(&outcome.m_fetched, 0xA5, sizeof(outcome.m_fetched));
                    outcome.m_return = cursor.FetchRowset(m_ard, BULK_ROWSET, outcome.m_statuses.data(), &outcome.m_fetched);
                    outcome.m_bytes = in_rowWise ? BulkBytesOf(rows, sizeof(rows)) : BulkBytesOf(&columns, sizeof(columns));
                    outcome.m_posted = PlacedRecords();
                    std::sort(outcome.m_posted.begin(), outcome.m_posted.end(), [](const PostedRecord& a, const PostedRecord& b) {
                        return std::tie(a.m_row, a.m_column, a.m_state) < std::tie(b.m_row, b.m_column, b.m_state);
                    });
                    outcomes.push_back(outcome);
                    if (SQL_NO_DATA == outcome.m_return)
                    {
                        break;
                    }
                }
                return outcomes;
            }

            /// The records posted for a row and column. The fixture has no message files, and
            /// the diagnostics say so once in a record of their own, which is left out.
            std::vector<PostedRecord> PlacedRecords()
            {
                std::vector<PostedRecord> placed;
                for (const PostedRecord& record : Posted())
                {
                    if (0 < record.m_row)
                    {
                        placed.push_back(record);
                    }
                }
                return placed;
            }

            /// The outcomes of the row path and of the bulk path over the same rows.
            std::pair<std::vector<RowsetOutcome>, std::vector<RowsetOutcome>> BothPaths(bool in_rowWise)
            {
                MixedResult();
                const std::vector<std::vector<CursorCell>> rows = m_bulkResult.m_rows;
                m_bulkResult.m_acceptBulk = false;
                std::vector<RowsetOutcome> rowPath = FetchAll(in_rowWise);
                EXPECT_EQ(0, m_bulkResult.m_bulkFetchCalls);

                SetBulkRows(rows);
                m_bulkResult.m_acceptBulk = true;
                m_bulkResult.m_retrieveCount = 0;
                std::vector<RowsetOutcome> bulkPath = FetchAll(in_rowWise);
                // No cell went through the row path.
                EXPECT_EQ(0, m_bulkResult.m_retrieveCount);
                EXPECT_LT(0, m_bulkResult.m_bulkFetchCalls);
                return {rowPath, bulkPath};
            }
        };

        /// Binding (row-wise or column-wise) and how the result cuts the rowset into blocks.
        struct BulkShape
        {
            const char* m_name;
            bool m_rowWise;
            std::uint32_t m_blockRows;
            bool m_splitBlocks;

            friend void PrintTo(const BulkShape& in_shape, std::ostream* io_stream)
            {
                *io_stream << in_shape.m_name;
            }
        };

        class BulkColumnFetcherShapeTest : public BulkColumnFetcherTest, public ::testing::WithParamInterface<BulkShape>
        {
        };

        INSTANTIATE_TEST_SUITE_P(
            Shapes,
            BulkColumnFetcherShapeTest,
            ::testing::Values(
                BulkShape{"ColumnWise", false, 0, false},
                BulkShape{"RowWise", true, 0, false},
                BulkShape{"ColumnWiseInPieces", false, 3, true},
                BulkShape{"RowWiseInPieces", true, 3, true}),
            [](const ::testing::TestParamInfo<BulkShape>& in_info) { return std::string(in_info.param.m_name); });

        TEST_P(BulkColumnFetcherShapeTest, RowPathAndBulkPathFillIdenticalBuffers)
        {
            m_bulkResult.m_blockRows = GetParam().m_blockRows;
            m_bulkResult.m_splitBlocks = GetParam().m_splitBlocks;
            const auto [rowPath, bulkPath] = BothPaths(GetParam().m_rowWise);

            ASSERT_EQ(3u, rowPath.size());
            ASSERT_EQ(rowPath.size(), bulkPath.size());
            for (std::size_t i = 0; i < rowPath.size(); ++i)
            {
                EXPECT_EQ(rowPath[i].m_return, bulkPath[i].m_return) << "fetch " << i;
                EXPECT_EQ(rowPath[i].m_fetched, bulkPath[i].m_fetched) << "fetch " << i;
                EXPECT_EQ(rowPath[i].m_statuses, bulkPath[i].m_statuses) << "fetch " << i;
                EXPECT_EQ(rowPath[i].m_posted, bulkPath[i].m_posted) << "fetch " << i;
                EXPECT_TRUE(rowPath[i].m_bytes == bulkPath[i].m_bytes) << "fetch " << i;
            }

            // What both wrote, spelled out for the first rowset.
            const RowsetOutcome& first = bulkPath[0];
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, first.m_return);
            EXPECT_EQ(4u, first.m_fetched);
            EXPECT_EQ((std::vector<SQLUSMALLINT>{SQL_ROW_SUCCESS, SQL_ROW_ERROR, SQL_ROW_ERROR, SQL_ROW_SUCCESS}), first.m_statuses);
            const std::vector<PostedRecord> expected = {
                {"01004", 2, 2}, {"01004", 2, 3}, {"22003", 2, 4}, {"22002", 3, 4}, {"22002", 3, 5}};
            EXPECT_EQ(expected, first.m_posted);
            EXPECT_EQ(3u, bulkPath[1].m_fetched);
            EXPECT_EQ(SQL_ROW_NOROW, bulkPath[1].m_statuses[3]);
            EXPECT_EQ(SQL_NO_DATA, bulkPath[2].m_return);
        }
    }
}
