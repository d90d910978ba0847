/*
 * Fetches rowsets through ForwardOnlyCursor from a scripted in-memory result and checks everything
 * a fetch leaves behind: return code, row count, statuses, buffers, lengths and posted records.
 * The first half runs the same rows through the row path and the bulk path and compares the
 * outcomes byte for byte. The second half pins down when the cursor asks the result for bulk
 * columns, when it falls back to rows, and how its position and limits behave. The tests share the
 * fixture's m_bulkResult, m_ard and m_diagnostics: columns and rows are scripted first, then
 * buffers bound, then fetches made. The counters in m_bulkResult tell which path ran.
 */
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

        // Smaller than the seven rows of MixedResult, so that reading them takes one full rowset
        // (rows 1 to 4), one partial rowset (rows 5 to 7) and one fetch that finds the end.
        constexpr SQLULEN BULK_ROWSET = 4;

        /// Every bound buffer of the mixed rowset, row-wise: one structure per row. The tiny
        /// integer column, whose row 2 fails conversion, has no length: what a failed cell
        /// leaves there is not defined, and the row path leaves it alone.
        struct MixedRow
        {
            SQLINTEGER m_int;
            SQLLEN m_intLength;
            // Five characters and a terminator: "abcde" just fits, "abcdefgh" is truncated.
            char m_text[6];
            SQLLEN m_textLength;
            // Four characters and a terminator, one fewer than m_text. "abcde" therefore fits the
            // narrow buffer and is truncated in this one, although both columns carry the same
            // value.
            SQLWCHAR m_wide[5];
            SQLLEN m_wideLength;
            SQLSCHAR m_tiny;
            SQLINTEGER m_small;
            // Eleven characters and a terminator, while 123456789.125 takes thirteen, so
            // number-to-text also meets a buffer too small for the whole value.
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

        // Takes the size explicitly, so zero bytes do not end the copy. The result also holds
        // structure padding and whatever lies behind a string's terminator, which makes a stray
        // write there visible to a comparison.
        std::string BulkBytesOf(const void* in_buffer, std::size_t in_size)
        {
            return std::string(static_cast<const char*>(in_buffer), in_size);
        }

        // Fixture that runs one scripted result twice, first with bulk refused and then with bulk
        // accepted, and keeps a snapshot after every fetch. The snapshots are copies, so they stay
        // valid after the bound buffers are gone.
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
                // The text goes into columns 2 and 3 alike, so one value is converted to both
                // narrow and wide characters. The tiny value is stored as a 32-bit integer and
                // narrowed only by the conversion to SQLSCHAR: 127 and -128 are the limits that
                // still fit, 300 and -300 are out of range.
                const auto row = [](std::int32_t in_int, CursorCell in_text, std::int32_t in_tiny, CursorCell in_small, CursorCell in_double) {
                    return std::vector<CursorCell>{CursorFixedCell(in_int), in_text, in_text, CursorFixedCell(in_tiny), in_small, in_double};
                };
                // The row order matters to the expectations, because the first rowset is spelled
                // out in the test. Row 2 combines truncation with a range error, and row 3 is NULL
                // in every column. Row 5 combines a range error with a NULL in a column bound
                // without an indicator, which puts failures into the second, partial rowset too.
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
                // Field 0 is the descriptor header, and the bind type carries the row size as an
                // integer inside a pointer argument. With it, the address for row n is the bound
                // address plus n times sizeof(MixedRow), for data and lengths alike, so binding
                // the members of the first structure is enough. ASSERT_EQ leaves by a plain
                // return, which is why this helper has to return void.
                ASSERT_EQ(SQL_SUCCESS, m_ard.SQLSetDescFieldW(0, SQL_DESC_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(MixedRow)), 0));
                MixedRow& r = io_rows[0];
                // Length and indicator share one address here, so a NULL shows up as SQL_NULL_DATA
                // in the length member and is no error.
                m_ard.BindColumn(1, SQL_C_SLONG, 0, &r.m_int, &r.m_intLength, &r.m_intLength);
                m_ard.BindColumn(2, SQL_C_CHAR, sizeof(r.m_text), r.m_text, &r.m_textLength, &r.m_textLength);
                m_ard.BindColumn(3, SQL_C_WCHAR, sizeof(r.m_wide), r.m_wide, &r.m_wideLength, &r.m_wideLength);
                // No indicator is bound for columns 4 and 5, so a NULL has nowhere to be reported
                // and fails the cell with 22002, as in row 3.
                m_ard.BindColumn(4, SQL_C_STINYINT, 0, &r.m_tiny, nullptr, nullptr);
                m_ard.BindColumn(5, SQL_C_SLONG, 0, &r.m_small, nullptr, nullptr);
                m_ard.BindColumn(6, SQL_C_CHAR, sizeof(r.m_double), r.m_double, &r.m_doubleLength, &r.m_doubleLength);
            }

            void BindColumnWise(MixedColumns& io_columns)
            {
                // Leaves the bind type alone and so relies on m_ard still being column-wise, the
                // ODBC default.
                MixedColumns& c = io_columns;
                m_ard.BindColumn(1, SQL_C_SLONG, 0, c.m_int, c.m_intLength, c.m_intLength);
                // The buffer length is that of one element, not of the whole array. Column-wise it
                // is also the step between rows: the text of row 3 starts 2 * 6 = 12 bytes into
                // m_text.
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
                // m_ard keeps the addresses of these locals after the function returns. Each call
                // therefore binds again before it fetches, and nothing may fetch through the old
                // bindings in between.
                MixedRow rows[BULK_ROWSET];
                MixedColumns columns;
                // The fill covers padding and unused tails too, so two runs can only differ where
                // a fetch wrote something different. It happens once, before the first fetch: in
                // the second rowset the fourth slot still holds row 4 from the first, and a path
                // that touched it would stand out.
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
                // Seven rows need three fetches, the last answering SQL_NO_DATA. The bound of four
                // keeps a cursor that never reports the end from looping forever, and the extra
                // outcome then fails the size check in the test.
                for (int fetch = 0; fetch < 4; ++fetch)
                {
                    // Without this, the records of earlier fetches would be counted again in each
                    // later outcome.
                    m_diagnostics.Clear();
                    RowsetOutcome outcome{};
                    outcome.m_statuses.assign(BULK_ROWSET, 0xA5A5);
                    // The initializer above set the count to zero, which would hide a write of its
                    // low half only. With the pattern, the upper bytes have to be written as well
                    // for the count to come out right.
                    std::memset(&outcome.m_fetched, 0xA5, sizeof(outcome.m_fetched));
                    outcome.m_return = cursor.FetchRowset(m_ard, BULK_ROWSET, outcome.m_statuses.data(), &outcome.m_fetched);
                    outcome.m_bytes = in_rowWise ? BulkBytesOf(rows, sizeof(rows)) : BulkBytesOf(&columns, sizeof(columns));
                    outcome.m_posted = PlacedRecords();
                    // Sorting takes the posting order out of the comparison: working row by row
                    // and working column by column can report the same failures in a different
                    // sequence. The state is part of the key, so several records for one cell also
                    // end up in a fixed order.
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
                    // Rows are numbered from 1 in records that belong to a cell.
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
                // Copied before the first pass so that the second can be given the same rows again
                // and start at the first one. The columns are added once and serve both passes.
                const std::vector<std::vector<CursorCell>> rows = m_bulkResult.m_rows;
                // A result that refuses bulk forces every rowset onto the row path. The call count
                // checked after the pass proves that it did.
                m_bulkResult.m_acceptBulk = false;
                std::vector<RowsetOutcome> rowPath = FetchAll(in_rowWise);
                EXPECT_EQ(0, m_bulkResult.m_bulkFetchCalls);

                SetBulkRows(rows);
                m_bulkResult.m_acceptBulk = true;
                // The first pass read its cells one at a time and left the counter above zero. It
                // has to restart here for the check after the second pass to mean anything.
                m_bulkResult.m_retrieveCount = 0;
                std::vector<RowsetOutcome> bulkPath = FetchAll(in_rowWise);
                // No cell went through the row path.
                EXPECT_EQ(0, m_bulkResult.m_retrieveCount);
                // Guards the comparison itself: if the second pass had quietly fallen back to
                // rows, both outcomes would agree without the bulk path having run.
                EXPECT_LT(0, m_bulkResult.m_bulkFetchCalls);
                return {rowPath, bulkPath};
            }
        };

        /// Binding (row-wise or column-wise) and how the result cuts the rowset into blocks.
        struct BulkShape
        {
            const char* m_name;
            bool m_rowWise;
            // The most rows the result hands over in one bulk call; 0 sets no such limit. With 3,
            // a rowset of four arrives as blocks of three and one, so the second block has to land
            // behind the first in the bound buffers.
            std::uint32_t m_blockRows;
            bool m_splitBlocks;

            // GoogleTest finds this by argument-dependent lookup and prints the name in failure
            // messages instead of the bytes of the structure.
            friend void PrintTo(const BulkShape& in_shape, std::ostream* io_stream)
            {
                *io_stream << in_shape.m_name;
            }
        };

        // Adds the shape parameter to the fixture; kept apart from it because TEST_P needs a class
        // with a parameter.
        class BulkColumnFetcherShapeTest : public BulkColumnFetcherTest, public ::testing::WithParamInterface<BulkShape>
        {
        };

        // The function at the end turns m_name into the test's suffix, so each name has to be
        // unique and consist of letters, digits or underscores.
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
            // The driver's own sizes: the row path reads ahead to report whole lengths of
            // re-encoded values, as the bulk converters do.
            const KelvoTest::ScopedRetrieveSizes sizes(65532, 65532);
            // Both settings are made before BothPaths, which leaves them as they are, so the one
            // shape holds for both passes.
            m_bulkResult.m_blockRows = GetParam().m_blockRows;
            m_bulkResult.m_splitBlocks = GetParam().m_splitBlocks;
            const auto [rowPath, bulkPath] = BothPaths(GetParam().m_rowWise);

            // Rows 1 to 4, rows 5 to 7, then SQL_NO_DATA. These checks are fatal because the loop
            // and the lines after it index both vectors by these sizes.
            ASSERT_EQ(3u, rowPath.size());
            ASSERT_EQ(rowPath.size(), bulkPath.size());
            for (std::size_t i = 0; i < rowPath.size(); ++i)
            {
                EXPECT_EQ(rowPath[i].m_return, bulkPath[i].m_return) << "fetch " << i;
                EXPECT_EQ(rowPath[i].m_fetched, bulkPath[i].m_fetched) << "fetch " << i;
                EXPECT_EQ(rowPath[i].m_statuses, bulkPath[i].m_statuses) << "fetch " << i;
                EXPECT_EQ(rowPath[i].m_posted, bulkPath[i].m_posted) << "fetch " << i;
                // Finds the offset of the first differing byte, which leads back to a member of
                // MixedRow or MixedColumns. The form with both end iterators copes with unequal
                // sizes.
                const auto differ = std::mismatch(rowPath[i].m_bytes.begin(), rowPath[i].m_bytes.end(),
                                                  bulkPath[i].m_bytes.begin(), bulkPath[i].m_bytes.end());
                EXPECT_TRUE(rowPath[i].m_bytes == bulkPath[i].m_bytes)
                    << "fetch " << i << ", first difference at byte "
                    << (differ.first - rowPath[i].m_bytes.begin());
            }

            // What both wrote, spelled out for the first rowset.
            const RowsetOutcome& first = bulkPath[0];
            // Two of four rows failed, yet the fetch as a whole succeeded with information.
            // SQL_ERROR is kept for a rowset in which every row fails, see
            // EveryRowFailingFailsTheFetch.
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, first.m_return);
            EXPECT_EQ(4u, first.m_fetched);
            // Row 2 has two truncation warnings and one error, and the error decides its status.
            EXPECT_EQ((std::vector<SQLUSMALLINT>{SQL_ROW_SUCCESS, SQL_ROW_ERROR, SQL_ROW_ERROR, SQL_ROW_SUCCESS}), first.m_statuses);
            // "abcdefgh" fits neither five narrow nor four wide characters, hence 01004 twice, and
            // 300 does not fit a signed 8-bit integer, hence 22003. Row 3 is NULL throughout, but
            // only columns 4 and 5 lack an indicator, so only they post 22002.
            const std::vector<PostedRecord> expected = {
                {"01004", 2, 2}, {"01004", 2, 3}, {"22003", 2, 4}, {"22002", 3, 4}, {"22002", 3, 5}};
            EXPECT_EQ(expected, first.m_posted);
            EXPECT_EQ(3u, bulkPath[1].m_fetched);
            EXPECT_EQ(SQL_ROW_NOROW, bulkPath[1].m_statuses[3]);
            EXPECT_EQ(SQL_NO_DATA, bulkPath[2].m_return);
        }
    }
}

namespace KelvoTest
{
    namespace
    {
        using Kelvo::ODBC::ForwardOnlyCursor;

        // Base of the tests that look at single aspects of a bulk fetch. Unlike the comparison
        // fixture it binds nothing itself: each test scripts its rows, binds its own buffers and
        // builds its own cursor.
        class BulkFetchTest : public BulkCursorFixture
        {
        protected:
            /// The records posted for a row and column (see PlacedRecords above).
            std::vector<PostedRecord> PlacedPosted()
            {
                std::vector<PostedRecord> placed;
                for (const PostedRecord& record : Posted())
                {
                    if (0 < record.m_row)
                    {
                        placed.push_back(record);
                    }
                }
                // The state is not part of the key, so two records for one cell would come out in
                // no fixed order. The tests using this expect at most one record per cell.
                std::sort(placed.begin(), placed.end(), [](const PostedRecord& a, const PostedRecord& b) {
                    return std::tie(a.m_row, a.m_column) < std::tie(b.m_row, b.m_column);
                });
                return placed;
            }
        };

        class BulkFetchBlockTest : public BulkFetchTest, public ::testing::WithParamInterface<std::uint32_t>
        {
        };

        // The parameter goes into m_blockRows: 0 lets the whole rowset come in one call, 3 cuts it
        // up.
        INSTANTIATE_TEST_SUITE_P(BlockRows, BulkFetchBlockTest, ::testing::Values(0u, 3u));

        // A rowset larger than the result: the rows there are succeed, the three slots left over
        // are marked as holding no row, and the end shows in the cursor's location rather than in
        // the return code.
        TEST_P(BulkFetchBlockTest, RowsetOfTenOverSevenRows)
        {
            BulkIntegerRows(7);
            m_bulkResult.m_blockRows = GetParam();
            SQLINTEGER values[10];
            SQLLEN lengths[10];
            std::memset(values, 0xA5, sizeof(values));
            std::memset(lengths, 0xA5, sizeof(lengths));
            m_ard.BindColumn(1, SQL_C_SLONG, 0, values, lengths, lengths);
            SQLUSMALLINT statuses[10];
            std::memset(statuses, 0xA5, sizeof(statuses));
            // Every byte of the count is written, not only the low 32 bits.
            SQLULEN fetched;
            std::memset(&fetched, 0xA5, sizeof(fetched));

            ForwardOnlyCursor cursor(*m_connection, m_bulkResult, m_diagnostics, 0);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 10, statuses, &fetched));
            EXPECT_EQ(static_cast<SQLULEN>(7), fetched);
            std::vector<SQLUSMALLINT> expectedStatuses(10, SQL_ROW_NOROW);
            std::fill_n(expectedStatuses.begin(), 7, static_cast<SQLUSMALLINT>(SQL_ROW_SUCCESS));
            EXPECT_EQ(expectedStatuses, std::vector<SQLUSMALLINT>(statuses, statuses + 10));
            EXPECT_EQ((std::vector<SQLINTEGER>{1, 2, 3, 4, 5, 6, 7}), std::vector<SQLINTEGER>(values, values + 7));
            // A fixed-width value reports the size of its C type, 4 bytes here, for each row
            // fetched.
            EXPECT_EQ(std::vector<SQLLEN>(7, sizeof(SQLINTEGER)), std::vector<SQLLEN>(lengths, lengths + 7));
            // The rows past the result keep what the application left there.
            SQLLEN untouched;
            std::memset(&untouched, 0xA5, sizeof(untouched));
            EXPECT_EQ(untouched, lengths[7]);
            // The bulk path has already met the end while filling this rowset, so the cursor
            // stands behind the result although the fetch returned SQL_SUCCESS.
            EXPECT_EQ(ForwardOnlyCursor::AFTER_RESULT_SET, cursor.GetLocation());
            EXPECT_EQ(0, m_bulkResult.m_retrieveCount);
            // In one call, or in three of at most three rows (3, 3, 1); then one more that
            // finds the end.
            EXPECT_EQ((0 == GetParam()) ? 2 : 4, m_bulkResult.m_bulkFetchCalls);

            // Filled again so that the count of 0 and the ten statuses must come from the second
            // fetch, not be left over from the first.
            std::memset(&fetched, 0xA5, sizeof(fetched));
            std::memset(statuses, 0xA5, sizeof(statuses));
            EXPECT_EQ(SQL_NO_DATA, cursor.FetchRowset(m_ard, 10, statuses, &fetched));
            EXPECT_EQ(static_cast<SQLULEN>(0), fetched);
            for (const SQLUSMALLINT status : statuses)
            {
                EXPECT_EQ(SQL_ROW_NOROW, status);
            }
        }

        // An empty result ends at the first bulk call. The odd starting values 7 and 99 show that
        // the statuses and the count are written even when no row arrives.
        TEST_F(BulkFetchTest, ResultWithoutRowsAnswersNoData)
        {
            BulkIntegerRows(0);
            SQLINTEGER values[3] = {};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, values, nullptr, nullptr);
            SQLUSMALLINT statuses[3] = {7, 7, 7};
            SQLULEN fetched = 99;
            ForwardOnlyCursor cursor(*m_connection, m_bulkResult, m_diagnostics, 0);
            EXPECT_EQ(SQL_NO_DATA, cursor.FetchRowset(m_ard, 3, statuses, &fetched));
            EXPECT_EQ(static_cast<SQLULEN>(0), fetched);
            EXPECT_EQ(SQL_ROW_NOROW, statuses[0]);
            EXPECT_EQ(SQL_ROW_NOROW, statuses[2]);
            EXPECT_EQ(ForwardOnlyCursor::AFTER_RESULT_SET, cursor.GetLocation());
            EXPECT_EQ(1, m_bulkResult.m_bulkFetchCalls);
        }

        // The cursor's last argument limits the rows of the result, and 0, as used in the other
        // tests, means no limit. With a limit of 5 and rowsets of 3, the first fetch takes rows 1
        // to 3, and the second may take only 5 - 3 = 2 more.
        TEST_F(BulkFetchTest, MaxRowsCutsTheLastBulkRowsetShort)
        {
            BulkIntegerRows(9);
            SQLINTEGER values[3] = {};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, values, nullptr, nullptr);
            ForwardOnlyCursor cursor(*m_connection, m_bulkResult, m_diagnostics, 5);
            SQLUSMALLINT statuses[3] = {};
            SQLULEN fetched = 0;
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 3, statuses, &fetched));
            EXPECT_EQ(3u, fetched);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 3, statuses, &fetched));
            EXPECT_EQ(2u, fetched);
            EXPECT_EQ((std::vector<SQLINTEGER>{4, 5}), std::vector<SQLINTEGER>(values, values + 2));
            EXPECT_EQ(SQL_ROW_NOROW, statuses[2]);
            // The limit, not the result, ended the rowset: it is still current.
            EXPECT_EQ(4u, cursor.GetCurrentRow());
            EXPECT_EQ(SQL_NO_DATA, cursor.FetchRowset(m_ard, 3, statuses, &fetched));
            // Rows 6 to 9 were never read.
            EXPECT_EQ(4, m_bulkResult.m_current);
            // One call per rowset that returned rows. The cursor knows from the limit that nothing
            // may follow, so neither the short rowset nor the final fetch asks the result again.
            EXPECT_EQ(2, m_bulkResult.m_bulkFetchCalls);
        }

        // After a bulk rowset of several rows GetData has no single row to read from and fails
        // with an invalid cursor position.
        TEST_F(BulkFetchTest, GetDataAfterABulkRowsetOfTwoRowsIsRefused)
        {
            BulkIntegerRows(5);
            SQLINTEGER values[2] = {};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, values, nullptr, nullptr);
            ForwardOnlyCursor cursor(*m_connection, m_bulkResult, m_diagnostics, 0);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 2, nullptr, nullptr));
            EXPECT_EQ(1, m_bulkResult.m_bulkFetchCalls);
            // The current row is the last of the rowset, counted from 0: 1 after rows 1 and 2, and
            // 3 after the next two.
            EXPECT_EQ(1u, cursor.GetCurrentRow());
            SQLINTEGER value = 0;
            SQLLEN length = 0;
            const Failure failure = CaptureFailure([&]() { cursor.GetData(m_ard, 1, SQL_C_SLONG, &value, 0, &length); });
            EXPECT_EQ(Kelvo::Support::DIAG_INVALID_CURSOR_POS, failure.m_state);
            EXPECT_EQ("InvalidCursorPos", failure.m_keyOrText);

            // The refused call neither moved the cursor nor spoiled it: the next rowset continues
            // with rows 3 and 4.
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 2, nullptr, nullptr));
            EXPECT_EQ(3u, cursor.GetCurrentRow());
            EXPECT_EQ(3, values[0]);
            EXPECT_EQ(4, values[1]);
        }

        // Switches the rowset size between 1 and 3 on one cursor. No row may be lost or read twice
        // at a switch, so the sizes 1, 3, 1, 3 have to yield rows 1, 2 to 4, 5 and 6 to 8.
        TEST_F(BulkFetchTest, RowsetsOfOneRowStayOnTheRowPathSoThatGetDataWorks)
        {
            BulkIntegerRows(9);
            AddColumn(SQL_INTEGER);
            for (std::size_t i = 0; i < m_bulkResult.m_rows.size(); ++i)
            {
                // A second column that stays unbound, so GetData can be tried on a cell the fetch
                // did not deliver. Row 1 holds 100 and row 5 holds 104.
                m_bulkResult.m_rows[i].push_back(CursorFixedCell<std::int32_t>(static_cast<std::int32_t>(100 + i)));
            }
            SQLINTEGER values[3] = {};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, values, nullptr, nullptr);
            ForwardOnlyCursor cursor(*m_connection, m_bulkResult, m_diagnostics, 0);

            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            // A rowset of one row does not even ask the result whether it could serve the column
            // in bulk.
            EXPECT_EQ(0, m_bulkResult.m_bulkQuestions);
            SQLINTEGER second = 0;
            SQLLEN length = 0;
            EXPECT_EQ(SQL_SUCCESS, cursor.GetData(m_ard, 2, SQL_C_SLONG, &second, 0, &length));
            EXPECT_EQ(100, second);

            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 3, nullptr, nullptr));
            EXPECT_EQ(1, m_bulkResult.m_bulkQuestions);
            EXPECT_EQ(1, m_bulkResult.m_bulkFetchCalls);
            EXPECT_EQ(2, values[0]);
            EXPECT_EQ(4, values[2]);

            // Back to one row: the bulk path is left, and asked for again afterwards.
            const int reads = m_bulkResult.m_retrieveCount;
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            EXPECT_EQ(5, values[0]);
            EXPECT_EQ(1, m_bulkResult.m_bulkFetchCalls);
            // The cell counter grew, so this row came through the row path while the bulk call
            // count stood still.
            EXPECT_LT(reads, m_bulkResult.m_retrieveCount);
            EXPECT_EQ(SQL_SUCCESS, cursor.GetData(m_ard, 2, SQL_C_SLONG, &second, 0, &length));
            EXPECT_EQ(104, second);

            // The result is asked a second time because the fetch of one row in between ended the
            // earlier agreement. Consecutive bulk rowsets with unchanged types get by with one
            // question, as NewBuffersAreUsedAndNewTypesRebuildTheConverters shows.
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 3, nullptr, nullptr));
            EXPECT_EQ(2, m_bulkResult.m_bulkQuestions);
            EXPECT_EQ(2, m_bulkResult.m_bulkFetchCalls);
            EXPECT_EQ(6, values[0]);
        }

        /// How a column is bound for lengths and indicators, and what a NULL in row 2 of
        /// three leaves: the lengths, the indicators, the statuses and the records.
        struct NullBindingCase
        {
            BulkLengthBinding m_binding;
            SQLRETURN m_return;
            std::vector<SQLUSMALLINT> m_statuses;
            // One entry for each record the NULL cell is expected to post; the test adds row 2 and
            // column 1 itself.
            std::vector<std::string> m_states;

            friend void PrintTo(const NullBindingCase& in_case, std::ostream* io_stream)
            {
                *io_stream << in_case.m_binding.m_name;
            }
        };

        // Starting value of both arrays. It differs from the lengths and indicators a fetch is
        // expected to write (4, 0 and SQL_NULL_DATA), so an element nobody wrote can be told
        // apart.
        constexpr SQLLEN BULK_UNTOUCHED = 0x5A5A5A5A;

        class BulkFetchNullTest : public BulkFetchTest, public ::testing::WithParamInterface<NullBindingCase>
        {
        };

        // What decides between success and 22002 is whether an indicator is bound. "LengthOnly"
        // expects the error even though SQL_NULL_DATA is expected in its length array. With
        // separate arrays the indicator of a value that is not NULL is 0, and with an indicator
        // alone it receives the length, 4.
        INSTANTIATE_TEST_SUITE_P(
            Bindings,
            BulkFetchNullTest,
            ::testing::Values(
                NullBindingCase{{"Shared", true, true, true, {4, SQL_NULL_DATA, 4}, {}}, SQL_SUCCESS,
                                {SQL_ROW_SUCCESS, SQL_ROW_SUCCESS, SQL_ROW_SUCCESS}, {}},
                NullBindingCase{{"Separate", true, true, false, {4, 0, 4}, {0, SQL_NULL_DATA, 0}}, SQL_SUCCESS,
                                {SQL_ROW_SUCCESS, SQL_ROW_SUCCESS, SQL_ROW_SUCCESS}, {}},
                NullBindingCase{{"IndicatorOnly", false, true, false, {}, {4, SQL_NULL_DATA, 4}}, SQL_SUCCESS,
                                {SQL_ROW_SUCCESS, SQL_ROW_SUCCESS, SQL_ROW_SUCCESS}, {}},
                NullBindingCase{{"LengthOnly", true, false, false, {4, SQL_NULL_DATA, 4}, {}}, SQL_SUCCESS_WITH_INFO,
                                {SQL_ROW_SUCCESS, SQL_ROW_ERROR, SQL_ROW_SUCCESS}, {"22002"}},
                NullBindingCase{{"Neither", false, false, false, {}, {}}, SQL_SUCCESS_WITH_INFO,
                                {SQL_ROW_SUCCESS, SQL_ROW_ERROR, SQL_ROW_SUCCESS}, {"22002"}}),
            [](const ::testing::TestParamInfo<NullBindingCase>& in_info) { return std::string(in_info.param.m_binding.m_name); });

        // Fetches 1, NULL and 3 in one bulk rowset under each binding. The values around the NULL
        // must arrive in every case, so a failed cell does not stop the rows behind it.
        TEST_P(BulkFetchNullTest, NullValueAndTheLengthAndIndicatorArrays)
        {
            const NullBindingCase& c = GetParam();
            AddColumn(SQL_INTEGER);
            SetBulkRows({{CursorFixedCell<std::int32_t>(1)}, {CursorCell()}, {CursorFixedCell<std::int32_t>(3)}});
            SQLINTEGER values[3] = {};
            SQLLEN lengths[3] = {BULK_UNTOUCHED, BULK_UNTOUCHED, BULK_UNTOUCHED};
            SQLLEN indicators[3] = {BULK_UNTOUCHED, BULK_UNTOUCHED, BULK_UNTOUCHED};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, values, c.m_binding.LengthPointer(lengths), c.m_binding.IndicatorPointer(lengths, indicators));
            std::vector<SQLUSMALLINT> statuses(3, 0xA5A5);

            ForwardOnlyCursor cursor(*m_connection, m_bulkResult, m_diagnostics, 0);
            EXPECT_EQ(c.m_return, cursor.FetchRowset(m_ard, 3, statuses.data(), nullptr));
            EXPECT_EQ(1, m_bulkResult.m_bulkFetchCalls);
            EXPECT_EQ(c.m_statuses, statuses);
            EXPECT_EQ(1, values[0]);
            EXPECT_EQ(3, values[2]);
            c.m_binding.ExpectArrays(lengths, indicators, BULK_UNTOUCHED);
            std::vector<PostedRecord> expected;
            for (const std::string& state : c.m_states)
            {
                expected.push_back({state, 2, 1});
            }
            EXPECT_EQ(expected, PlacedPosted());
        }

        TEST_F(BulkFetchTest, EveryRowFailingFailsTheFetch)
        {
            AddColumn(SQL_INTEGER);
            AddColumn(SQL_INTEGER);
            // Row 1 fails in both columns, row 2 in one: each counts once.
            SetBulkRows({{CursorCell(), CursorCell()}, {CursorFixedCell<std::int32_t>(2), CursorCell()}});
            SQLINTEGER first[2] = {};
            SQLINTEGER second[2] = {};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, first, nullptr, nullptr);
            m_ard.BindColumn(2, SQL_C_SLONG, 0, second, nullptr, nullptr);
            SQLUSMALLINT statuses[2] = {};
            ForwardOnlyCursor cursor(*m_connection, m_bulkResult, m_diagnostics, 0);
            // Failures are counted by row, not by cell. Three cells fail in two rows; a count of
            // cells would give 3, which does not match the two rows fetched.
            EXPECT_EQ(SQL_ERROR, cursor.FetchRowset(m_ard, 2, statuses, nullptr));
            EXPECT_EQ(SQL_ROW_ERROR, statuses[0]);
            EXPECT_EQ(SQL_ROW_ERROR, statuses[1]);
            EXPECT_EQ((std::vector<PostedRecord>{{"22002", 1, 1}, {"22002", 1, 2}, {"22002", 2, 2}}), PlacedPosted());
        }

        // Truncates two cells in each of 150 rows, with an untroubled integer column between them,
        // and expects 300 separate warnings, none merged or dropped.
        TEST_F(BulkFetchTest, EveryTruncatedCellGetsItsOwnWarning)
        {
            constexpr int ROWS = 150;
            AddColumn(SQL_VARCHAR, 20);
            AddColumn(SQL_INTEGER);
            AddColumn(SQL_VARCHAR, 20);
            std::vector<std::vector<CursorCell>> rows;
            for (int i = 0; i < ROWS; ++i)
            {
                rows.push_back({std::string("abcdefgh"), CursorFixedCell<std::int32_t>(i), std::string("xyz")});
            }
            SetBulkRows(std::move(rows));
            char first[ROWS][4];
            SQLLEN firstLengths[ROWS];
            SQLINTEGER numbers[ROWS];
            // Two characters and a terminator, one short of "xyz", while the first column keeps
            // "abc" of eight characters. The lengths still report the whole values, 3 and 8, so an
            // application can see how much is missing.
            char third[ROWS][3];
            SQLLEN thirdLengths[ROWS];
            m_ard.BindColumn(1, SQL_C_CHAR, sizeof(first[0]), first, firstLengths, firstLengths);
            m_ard.BindColumn(2, SQL_C_SLONG, 0, numbers, nullptr, nullptr);
            m_ard.BindColumn(3, SQL_C_CHAR, sizeof(third[0]), third, thirdLengths, thirdLengths);
            std::vector<SQLUSMALLINT> statuses(ROWS);
            SQLULEN fetched = 0;

            ForwardOnlyCursor cursor(*m_connection, m_bulkResult, m_diagnostics, 0);
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, cursor.FetchRowset(m_ard, ROWS, statuses.data(), &fetched));
            EXPECT_EQ(static_cast<SQLULEN>(ROWS), fetched);
            std::vector<PostedRecord> expected;
            for (int row = 1; row <= ROWS; ++row)
            {
                // Pushed by row and then by column, the order in which PlacedPosted sorts.
                expected.push_back({"01004", row, 1});
                expected.push_back({"01004", row, 3});
                EXPECT_EQ(SQL_ROW_SUCCESS_WITH_INFO, statuses[row - 1]) << row;
                EXPECT_EQ("abc", std::string(first[row - 1])) << row;
                EXPECT_EQ(8, firstLengths[row - 1]) << row;
                EXPECT_EQ(3, thirdLengths[row - 1]) << row;
            }
            EXPECT_EQ(expected, PlacedPosted());
        }

        TEST_F(BulkFetchTest, PairWithoutBulkConversionFallsBackToTheRowPath)
        {
            // Stands in for the converter factory of m_bulkConnection, which is why this test
            // builds its cursor on that connection. Declared before the cursor, it is also
            // destroyed after it.
            ScriptedBulkFactory noConverters;
            m_bulkConnection->m_bulkFactory = &noConverters;
            AddColumn(SQL_VARCHAR, 20);
            SetBulkRows({{std::string("41")}, {std::string("42")}, {std::string("x")}, {std::string("44")}});
            SQLINTEGER values[2] = {};
            SQLLEN lengths[2] = {};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, values, lengths, lengths);
            SQLUSMALLINT statuses[2] = {};
            ForwardOnlyCursor cursor(*m_bulkConnection, m_bulkResult, m_diagnostics, 0);

            EXPECT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 2, statuses, nullptr));
            EXPECT_EQ(41, values[0]);
            EXPECT_EQ(42, values[1]);
            // The row path reports what it cannot convert, row by row; the missing bulk
            // converter is no diagnostic of the application's.
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, cursor.FetchRowset(m_ard, 2, statuses, nullptr));
            EXPECT_EQ(SQL_ROW_ERROR, statuses[0]);
            EXPECT_EQ(44, values[1]);
            // The failing text "x" is row 3 of the result but row 1 of the second rowset, and
            // records count within the rowset.
            EXPECT_EQ((std::vector<PostedRecord>{{"22018", 1, 1}}), PlacedPosted());
            EXPECT_EQ(0, m_bulkResult.m_bulkFetchCalls);
            // The result took the column but the converter could not be made: the next
            // fetch tries again.
            EXPECT_EQ(2, m_bulkResult.m_bulkQuestions);
            // One request per fetch, so the failed attempt is not remembered. The factory is
            // handed the cursor's own diagnostics as listener, yet the only record posted for a
            // cell is the 22018 from the row path.
            EXPECT_EQ(2, noConverters.m_requests);
            EXPECT_EQ(&m_diagnostics, noConverters.m_listener);
        }

        TEST_F(BulkFetchTest, ResultRefusingTheBoundColumnsIsAskedAtEveryFetch)
        {
            AddColumn(SQL_INTEGER);
            AddColumn(SQL_INTEGER);
            AddColumn(SQL_INTEGER);
            std::vector<std::vector<CursorCell>> rows;
            for (std::int32_t i = 1; i <= 6; ++i)
            {
                rows.push_back({CursorFixedCell(i), CursorFixedCell(10 * i), CursorFixedCell(100 * i)});
            }
            SetBulkRows(std::move(rows));
            m_bulkResult.m_acceptBulk = false;
            SQLINTEGER first[2] = {};
            // Column 2 is never bound, so the -1 has to survive all three fetches, on either path.
            SQLINTEGER second[2] = {-1, -1};
            SQLINTEGER third[2] = {};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, first, nullptr, nullptr);
            m_ard.BindColumn(3, SQL_C_SLONG, 0, third, nullptr, nullptr);
            ForwardOnlyCursor cursor(*m_connection, m_bulkResult, m_diagnostics, 0);

            for (int fetch = 1; fetch <= 2; ++fetch)
            {
                ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 2, nullptr, nullptr));
                EXPECT_EQ(fetch, m_bulkResult.m_bulkQuestions);
                // The result is asked about the bound columns only, numbered from 0: bound columns
                // 1 and 3 become 0 and 2.
                EXPECT_EQ((std::vector<std::uint16_t>{0, 2}), m_bulkResult.m_askedColumns);
            }
            EXPECT_EQ(0, m_bulkResult.m_bulkFetchCalls);
            // The loop's second fetch brought rows 3 and 4, so the first value is 3 and the last
            // is 100 * 4 = 400.
            EXPECT_EQ(3, first[0]);
            EXPECT_EQ(400, third[1]);

            // Once it takes them, the converters are built once and only re-pointed.
            m_bulkResult.m_acceptBulk = true;
            // The change from rows to bulk happens in the middle of the result, and the bulk call
            // picks up at row 5 where the row path stopped.
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 2, nullptr, nullptr));
            EXPECT_EQ(3, m_bulkResult.m_bulkQuestions);
            EXPECT_EQ(1, m_bulkResult.m_bulkFetchCalls);
            EXPECT_EQ(5, first[0]);
            EXPECT_EQ(600, third[1]);
            EXPECT_EQ(-1, second[0]);
        }

        // Rebinds column 1 between fetches of one cursor. A new address or offset keeps the
        // agreement with the result, while a new C type needs a new question; the rows keep
        // advancing by two throughout.
        TEST_F(BulkFetchTest, NewBuffersAreUsedAndNewTypesRebuildTheConverters)
        {
            BulkIntegerRows(8);
            SQLINTEGER firstBuffer[2] = {};
            SQLINTEGER secondBuffer[2] = {};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, firstBuffer, nullptr, nullptr);
            ForwardOnlyCursor cursor(*m_connection, m_bulkResult, m_diagnostics, 0);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 2, nullptr, nullptr));
            EXPECT_EQ(2, firstBuffer[1]);

            // Another buffer of the same type: the same converter, the new address.
            m_ard.BindColumn(1, SQL_C_SLONG, 0, secondBuffer, nullptr, nullptr);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 2, nullptr, nullptr));
            EXPECT_EQ(3, secondBuffer[0]);
            EXPECT_EQ(4, secondBuffer[1]);
            // The first buffer keeps row 2, so the second fetch wrote nothing through the old
            // address.
            EXPECT_EQ(2, firstBuffer[1]);
            EXPECT_EQ(1, m_bulkResult.m_bulkQuestions);

            // A bind offset moves every row of the rowset.
            SQLINTEGER shifted[3] = {};
            // An offset in bytes, here the size of one element. Rows 5 and 6 land in shifted[1]
            // and shifted[2], and shifted[0] keeps its 0. The descriptor stores a pointer to the
            // offset, so the variable has to live until the field is cleared.
            SQLLEN offset = static_cast<SQLLEN>(sizeof(SQLINTEGER));
            m_ard.BindColumn(1, SQL_C_SLONG, 0, shifted, nullptr, nullptr);
            m_ard.SetField(0, SQL_DESC_BIND_OFFSET_PTR, &offset, SQL_IS_POINTER);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 2, nullptr, nullptr));
            EXPECT_EQ((std::vector<SQLINTEGER>{0, 5, 6}), std::vector<SQLINTEGER>(shifted, shifted + 3));
            // An offset left in place would also move the text binding below: 4 bytes is one
            // element of text, so "7" would land in text[1] and "8" behind the array.
            m_ard.SetField(0, SQL_DESC_BIND_OFFSET_PTR, nullptr, SQL_IS_POINTER);

            // Another type: a new converter, asked for anew.
            char text[2][4] = {};
            SQLLEN lengths[2] = {};
            m_ard.BindColumn(1, SQL_C_CHAR, sizeof(text[0]), text, lengths, lengths);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 2, nullptr, nullptr));
            EXPECT_EQ(2, m_bulkResult.m_bulkQuestions);
            EXPECT_EQ("7", std::string(text[0]));
            EXPECT_EQ("8", std::string(text[1]));
            EXPECT_EQ(1, lengths[1]);
        }

        TEST_F(BulkFetchTest, BufferLengthBeyond32BitsIsClampedNotWrapped)
        {
            AddColumn(SQL_VARCHAR, 20);
            SetBulkRows({{std::string("abc")}, {std::string("defg")}});
            struct Row
            {
                char m_text[8];
                SQLLEN m_length;
            } rows[2] = {};
            // Row-wise, the stride is the structure's size whatever length the application
            // claims; 2^33 narrowed to 32 bits would be a capacity of 0.
            ASSERT_EQ(SQL_SUCCESS, m_ard.SQLSetDescFieldW(0, SQL_DESC_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(Row)), 0));
            // The claimed length no longer limits what is written into m_text; the data does.
            // "defg" and its terminator take five of the eight bytes.
            m_ard.BindColumn(1, SQL_C_CHAR, SQLLEN{1} << 33, rows[0].m_text, &rows[0].m_length, &rows[0].m_length);
            ForwardOnlyCursor cursor(*m_connection, m_bulkResult, m_diagnostics, 0);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 2, nullptr, nullptr));
            EXPECT_EQ(1, m_bulkResult.m_bulkFetchCalls);
            EXPECT_EQ("abc", std::string(rows[0].m_text));
            EXPECT_EQ("defg", std::string(rows[1].m_text));
            EXPECT_EQ(4, rows[1].m_length);
        }

        // An exception from the result's bulk fetch leaves FetchRowset as it is, and is not turned
        // into SQL_ERROR or a retry on the row path.
        TEST_F(BulkFetchTest, FailureOfTheResultsFetchPassesOn)
        {
            BulkIntegerRows(4);
            m_bulkResult.m_failBulkFetch = true;
            SQLINTEGER values[2] = {};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, values, nullptr, nullptr);
            ForwardOnlyCursor cursor(*m_connection, m_bulkResult, m_diagnostics, 0);
            EXPECT_THROW(cursor.FetchRowset(m_ard, 2, nullptr, nullptr), std::runtime_error);
        }
    }
}
