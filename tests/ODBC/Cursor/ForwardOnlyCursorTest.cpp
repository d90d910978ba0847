/*
 * Drives a forward-only cursor over rows the tests supply and checks what an ODBC application
 * would see. FetchRowset moves the result forward, converts the columns bound in the descriptor
 * m_ard and reports row statuses and a row count; GetData then reads columns of a single current
 * row, long values in pieces over several calls. Result, descriptor and diagnostics are shared
 * through the fixture, so counters and posted records can be checked after a call. The result has
 * to stand before its first row when a cursor starts, which is why the tests set its position to
 * -1. Refused requests arrive as exceptions, failures of single cells as posted records.
 */
#include "ODBC/Cursor/ForwardOnlyCursor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CursorTestSupport.h"
#include "DSI/DSIDriverSingleton.h"
#include "DSI/ODBCSemantics.h"

namespace KelvoTest
{
    namespace
    {
        using Kelvo::ODBC::ForwardOnlyCursor;

        class ForwardOnlyCursorTest : public CursorFixture
        {
        protected:
            /// One INTEGER column holding 1 .. in_count.
            void IntegerRows(int in_count)
            {
                AddColumn(SQL_INTEGER);
                std::vector<std::vector<CursorCell>> rows;
                for (int i = 1; i <= in_count; ++i)
                {
                    rows.push_back({CursorFixedCell<std::int32_t>(i)});
                }
                // SetRows by itself leaves the result standing on its first row, which is where
                // the converter tests start. Positions count from 0, so -1 is the place before the
                // first row.
                SetRows(std::move(rows));
                // The cursor moves onto the first row itself.
                m_result.m_current = -1;
            }

            // Reads up to the first zero byte, so the buffer has to be terminated.
            static std::string Chars(const char* in_buffer)
            {
                return std::string(in_buffer);
            }
        };

        TEST_F(ForwardOnlyCursorTest, ShortLastRowsetCountsRowsAndMarksTheRestNoRow)
        {
            IntegerRows(7);
            SQLINTEGER values[10] = {};
            SQLLEN indicators[10] = {};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, values, indicators, indicators);
            SQLUSMALLINT statuses[10];
            // SQL_ROW_SUCCESS is 0, so zeroed statuses would pass without being written; the 0xA5
            // fill shows an element the cursor left out.
            std::memset(statuses, 0xA5, sizeof(statuses));
            // Every byte of the count is written, not only the low 32 bits.
            SQLULEN fetched = 0;
            std::memset(&fetched, 0xA5, sizeof(fetched));

            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            // Fewer rows than asked for is still SQL_SUCCESS: the count of 7 and the statuses tell
            // the application. Rows 8 to 10 are SQL_ROW_NOROW, and having met the end the cursor
            // already stands after the result set.
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 10, statuses, &fetched));
            EXPECT_EQ(static_cast<SQLULEN>(7), fetched);
            for (int i = 0; i < 10; ++i)
            {
                EXPECT_EQ((i < 7) ? SQL_ROW_SUCCESS : SQL_ROW_NOROW, statuses[i]) << i;
                if (i < 7)
                {
                    EXPECT_EQ(i + 1, values[i]);
                    EXPECT_EQ(static_cast<SQLLEN>(sizeof(SQLINTEGER)), indicators[i]);
                }
            }
            EXPECT_EQ(ForwardOnlyCursor::AFTER_RESULT_SET, cursor.GetLocation());

            std::memset(&fetched, 0xA5, sizeof(fetched));
            // SQL_NO_DATA is for a fetch that finds no row at all. It still writes its outputs, so
            // the 7 of the fetch before cannot be taken for new rows.
            EXPECT_EQ(SQL_NO_DATA, cursor.FetchRowset(m_ard, 10, statuses, &fetched));
            EXPECT_EQ(static_cast<SQLULEN>(0), fetched);
            EXPECT_EQ(SQL_ROW_NOROW, statuses[0]);
        }

        TEST_F(ForwardOnlyCursorTest, ColumnWiseIndicatorsAreWholeSqllensAndABindOffsetAbove4GiBIsExact)
        {
            IntegerRows(3);
            // The buffers the application means, reached only through a bind offset above
            // 2^32: the bound addresses are that far below them.
            constexpr SQLLEN OFFSET = (SQLLEN{1} << 32) + 24;
            // The fourth element is a guard: three rows are fetched, and it has to keep its 0xAA
            // pattern. An indicator written four bytes wide, or spaced four bytes apart, would
            // show in the checks below.
            SQLINTEGER values[4];
            SQLLEN indicators[4];
            std::memset(values, 0xAA, sizeof(values));
            std::memset(indicators, 0xAA, sizeof(indicators));
            // The subtraction is done on integers because a pointer may not be moved that far
            // outside its array. A bound address is not usable by itself; it reaches the buffer
            // once OFFSET is added back. Cut to 32 bits, the offset would be 24 and the write
            // would land 4 GiB too low.
            const auto below = [](void* in_buffer) {
                return reinterpret_cast<SQLPOINTER>(reinterpret_cast<std::uintptr_t>(in_buffer) - static_cast<std::uintptr_t>(OFFSET));
            };
            m_ard.BindColumn(1, SQL_C_SLONG, 0, below(values), static_cast<SQLLEN*>(below(indicators)), static_cast<SQLLEN*>(below(indicators)));
            SQLLEN offset = OFFSET;
            // The descriptor header takes the address of the offset, not its value, so offset has
            // to stay alive through the fetch.
            m_ard.SetField(0, SQL_DESC_BIND_OFFSET_PTR, &offset, SQL_IS_POINTER);

            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            SQLULEN fetched = 0;
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 3, nullptr, &fetched));
            EXPECT_EQ(3u, fetched);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ(i + 1, values[i]) << i;
                // All 8 bytes of each indicator, 8 bytes apart.
                EXPECT_EQ(static_cast<SQLLEN>(sizeof(SQLINTEGER)), indicators[i]) << i;
            }
            SQLLEN untouched;
            std::memset(&untouched, 0xAA, sizeof(untouched));
            EXPECT_EQ(untouched, indicators[3]);
            EXPECT_EQ(static_cast<SQLINTEGER>(0xAAAAAAAA), values[3]);
        }

        TEST_F(ForwardOnlyCursorTest, MaxRowsEndsTheResultEarly)
        {
            IntegerRows(9);
            SQLINTEGER values[2] = {};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, values, nullptr, nullptr);
            // The last argument limits the result to 5 of its 9 rows; the 0 in other tests sets no
            // limit.
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 5);

            // Rowsets of two rows start at rows 1, 3 and 5. The third holds one row although the
            // result has more, because 4 rows are used up and the limit leaves one.
            const struct
            {
                SQLRETURN m_return;
                SQLULEN m_fetched;
                std::uint64_t m_currentRow;
                SQLINTEGER m_first;
            } steps[] = {{SQL_SUCCESS, 2, 1, 1}, {SQL_SUCCESS, 2, 3, 3}, {SQL_SUCCESS, 1, 5, 5}};
            for (const auto& step : steps)
            {
                SQLULEN fetched = 99;
                ASSERT_EQ(step.m_return, cursor.FetchRowset(m_ard, 2, nullptr, &fetched));
                EXPECT_EQ(step.m_fetched, fetched);
                EXPECT_EQ(step.m_currentRow, cursor.GetCurrentRow());
                EXPECT_EQ(step.m_first, values[0]);
            }
            SQLULEN fetched = 99;
            EXPECT_EQ(SQL_NO_DATA, cursor.FetchRowset(m_ard, 2, nullptr, &fetched));
            EXPECT_EQ(static_cast<SQLULEN>(0), fetched);
            // Rows 6 and 7 were never read.
            EXPECT_EQ(4, m_result.m_current);
        }

        TEST_F(ForwardOnlyCursorTest, RowWiseRowsetReportsEachCellsWarningOrError)
        {
            AddColumn(SQL_INTEGER);
            AddColumn(SQL_VARCHAR, 20);
            AddColumn(SQL_INTEGER);
            SetRows({{CursorFixedCell<std::int32_t>(1), std::string("ab"), CursorFixedCell<std::int32_t>(10)},
                {CursorFixedCell<std::int32_t>(2), std::string("abcdef"), CursorFixedCell<std::int32_t>(20)},
                {CursorFixedCell<std::int32_t>(3), std::string("xy"), CursorCell()},
                {CursorFixedCell<std::int32_t>(4), std::string("toolong"), CursorFixedCell<std::int32_t>(40)}});
            m_result.m_current = -1;

            // One application row with values and indicators side by side. m_b holds three
            // characters and a terminator, so "abcdef" is cut to "abc" while m_bLength gets the
            // full 6.
            struct Row
            {
                SQLINTEGER m_a;
                SQLLEN m_aIndicator;
                char m_b[4];
                SQLLEN m_bLength;
                SQLINTEGER m_c;
            } rows[4] = {};
            // The bind type is the distance in bytes from one row to the next, passed as a
            // pointer-sized integer. With it the addresses bound below for rows[0] reach row i by
            // adding i * sizeof(Row), for buffers and lengths alike.
            ASSERT_EQ(SQL_SUCCESS, m_ard.SQLSetDescFieldW(0, SQL_DESC_BIND_TYPE, reinterpret_cast<SQLPOINTER>(sizeof(Row)), 0));
            m_ard.BindColumn(1, SQL_C_SLONG, 0, &rows[0].m_a, &rows[0].m_aIndicator, &rows[0].m_aIndicator);
            m_ard.BindColumn(2, SQL_C_CHAR, sizeof(rows[0].m_b), rows[0].m_b, &rows[0].m_bLength, &rows[0].m_bLength);
            // No indicator: a NULL fails its row.
            m_ard.BindColumn(3, SQL_C_SLONG, 0, &rows[0].m_c, nullptr, nullptr);
            SQLUSMALLINT statuses[4] = {};
            SQLULEN fetched = 0;

            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            // A row that fails does not fail the rowset while others succeed: the return is
            // SQL_SUCCESS_WITH_INFO and all 4 rows count as fetched, row 3 with SQL_ROW_ERROR.
            ASSERT_EQ(SQL_SUCCESS_WITH_INFO, cursor.FetchRowset(m_ard, 4, statuses, &fetched));
            EXPECT_EQ(static_cast<SQLULEN>(4), fetched);
            const SQLUSMALLINT expectedStatuses[] = {
                SQL_ROW_SUCCESS, SQL_ROW_SUCCESS_WITH_INFO, SQL_ROW_ERROR, SQL_ROW_SUCCESS_WITH_INFO};
            // The NULL in column 3 makes row 3 an error, yet columns 1 and 2 of that row are still
            // delivered.
            const char* const expectedText[] = {"ab", "abc", "xy", "too"};
            const SQLLEN expectedLength[] = {2, 6, 2, 7};
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(expectedStatuses[i], statuses[i]) << i;
                EXPECT_EQ(i + 1, rows[i].m_a);
                EXPECT_EQ(expectedText[i], Chars(rows[i].m_b)) << i;
                EXPECT_EQ(expectedLength[i], rows[i].m_bLength) << i;
            }
            EXPECT_EQ(20, rows[1].m_c);
            EXPECT_EQ(40, rows[3].m_c);

            std::vector<PostedRecord> posted = Posted();
            // The order in which records are posted is not part of what is checked. One record a
            // row is expected at most, so the row number alone gives a fixed order.
            std::sort(posted.begin(), posted.end(), [](const PostedRecord& a, const PostedRecord& b) { return a.m_row < b.m_row; });
            // The fields are state, row within the rowset and column.
            const std::vector<PostedRecord> expected = {{"01004", 2, 2}, {"22002", 3, 3}, {"01004", 4, 2}};
            EXPECT_EQ(expected, posted);
        }

        TEST_F(ForwardOnlyCursorTest, EveryRowFailingFailsTheFetch)
        {
            AddColumn(SQL_INTEGER);
            SetRows({{CursorCell()}, {CursorCell()}});
            m_result.m_current = -1;
            SQLINTEGER values[2] = {};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, values, nullptr, nullptr);
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            SQLUSMALLINT statuses[2] = {};
            // With both rows in error nothing was delivered, so the whole fetch is SQL_ERROR; in
            // the test before, one failing row among four gave SQL_SUCCESS_WITH_INFO. The statuses
            // are written all the same, and the row count pointer may be null.
            EXPECT_EQ(SQL_ERROR, cursor.FetchRowset(m_ard, 2, statuses, nullptr));
            EXPECT_EQ(SQL_ROW_ERROR, statuses[0]);
            EXPECT_EQ(SQL_ROW_ERROR, statuses[1]);
        }

        TEST_F(ForwardOnlyCursorTest, BindingThatCannotConvertIsRefused)
        {
            IntegerRows(1);
            SQL_DATE_STRUCT date{};
            m_ard.BindColumn(1, SQL_C_TYPE_DATE, 0, &date, nullptr, nullptr);
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            // BindColumn takes the pair of INTEGER and date without complaint; the refusal comes
            // from the fetch, where the column's SQL type meets the bound C type. It is an
            // exception for the whole call and not a row status.
            const Failure failure = CaptureFailure([&]() { cursor.FetchRowset(m_ard, 1, nullptr, nullptr); });
            EXPECT_EQ(Kelvo::Support::DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, failure.m_state);
            EXPECT_EQ("DataConvNotSupported", failure.m_keyOrText);
        }

        TEST_F(ForwardOnlyCursorTest, GetDataReadsColumnsOfTheCurrentRowOnce)
        {
            AddColumn(SQL_INTEGER);
            AddColumn(SQL_VARCHAR, 20);
            SetRows({{CursorFixedCell<std::int32_t>(7), std::string("hello")}, {CursorCell(), std::string()}});
            m_result.m_current = -1;
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            SQLINTEGER value = 0;
            SQLLEN length = 0;
            // Before the first fetch there is no row to read from.
            EXPECT_EQ("InvalidCursorPos", CaptureFailure([&]() { cursor.GetData(m_ard, 1, SQL_C_SLONG, &value, 0, &length); }).m_keyOrText);

            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            EXPECT_EQ(SQL_SUCCESS, cursor.GetData(m_ard, 1, SQL_C_SLONG, &value, 0, &length));
            EXPECT_EQ(7, value);
            // A fixed-width value comes out whole in one call, so a second call in a row for the
            // same column finds it used up.
            EXPECT_EQ(SQL_NO_DATA, cursor.GetData(m_ard, 1, SQL_C_SLONG, &value, 0, &length));

            // A zero-length probe reports the length; the value still comes afterwards.
            char text[10] = {};
            // No byte fits, so the call counts as truncated; 5 is the length of "hello" without a
            // terminator.
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, cursor.GetData(m_ard, 2, SQL_C_CHAR, text, 0, &length));
            EXPECT_EQ(5, length);
            EXPECT_EQ(SQL_SUCCESS, cursor.GetData(m_ard, 2, SQL_C_CHAR, text, sizeof(text), &length));
            EXPECT_EQ("hello", Chars(text));
            EXPECT_EQ(SQL_NO_DATA, cursor.GetData(m_ard, 2, SQL_C_CHAR, text, sizeof(text), &length));
            // Another column resets the used-up state of the first.
            EXPECT_EQ(SQL_SUCCESS, cursor.GetData(m_ard, 1, SQL_C_SLONG, &value, 0, &length));

            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            // What the probe posted is gone, as the next call's frame would clear it.
            m_diagnostics.Clear();
            // The second row has a NULL in column 1. Without a length pointer it cannot be
            // reported, so the call posts 22002 and returns SQL_ERROR. The record names row 1
            // because rows are counted within the rowset, not within the result.
            EXPECT_EQ(SQL_ERROR, cursor.GetData(m_ard, 1, SQL_C_SLONG, &value, 0, nullptr));
            EXPECT_EQ((std::vector<PostedRecord>{{"22002", 1, 1}}), Posted());
            // An empty value into a one-byte buffer fits: only the terminator.
            char one[1] = {'x'};
            EXPECT_EQ(SQL_SUCCESS, cursor.GetData(m_ard, 2, SQL_C_CHAR, one, sizeof(one), &length));
            EXPECT_EQ(0, length);
            EXPECT_EQ('\0', one[0]);
        }

        /// One piece of a value read with SQLGetData: the return code, the length reported
        /// and the bytes the buffer received (without the terminator).
        struct GetDataPiece
        {
            SQLRETURN m_return;
            SQLLEN m_length;
            std::string m_bytes;

            // Lets EXPECT_EQ compare the expected and received vectors of pieces in one step.
            bool operator==(const GetDataPiece& in_other) const
            {
                return (m_return == in_other.m_return) && (m_length == in_other.m_length) && (m_bytes == in_other.m_bytes);
            }

            friend std::ostream& operator<<(std::ostream& io_stream, const GetDataPiece& in_piece)
            {
                io_stream << "{" << in_piece.m_return << ", " << in_piece.m_length << ", [";
                // Printed as numbers because a piece may hold half a character or zero bytes. The
                // unsigned type matters: 0xC3 prints as 195, not as -61.
                for (const unsigned char byte : in_piece.m_bytes)
                {
                    io_stream << static_cast<int>(byte) << " ";
                }
                return io_stream << "]}";
            }
        };

        struct PiecewiseCase
        {
            const char* m_name;
            SQLSMALLINT m_sqlType;
            // The cell's raw bytes as the result holds them: UTF-8 for SQL_VARCHAR, UTF-16 for
            // SQL_WVARCHAR.
            std::string m_cell;
            SQLSMALLINT m_cType;
            // In bytes, also for SQL_C_WCHAR.
            SQLLEN m_bufferLength;
            // In the order of the calls. A piece's length is what was left before that call, not
            // what the call wrote, or SQL_NO_TOTAL where that is not known.
            std::vector<GetDataPiece> m_pieces;
        };

        std::string Utf16(const std::u16string& in_text)
        {
            // The size counts code units, so it is multiplied to get bytes: u"abc" gives 6, in the
            // machine's own byte order and without a terminator. The explicit length keeps the
            // zero bytes inside.
            return std::string(reinterpret_cast<const char*>(in_text.data()), in_text.size() * sizeof(char16_t));
        }

        // What a call returns while more of the value remains.
        const SQLRETURN PIECE_MORE = SQL_SUCCESS_WITH_INFO;

        class ForwardOnlyCursorPiecewiseTest : public CursorFixture, public ::testing::WithParamInterface<PiecewiseCase>
        {
        };

        // The buffers are small enough to cut the values at telling places. In "Narrow" four bytes
        // carry three characters and a terminator, so ten characters come as 3, 3, 3 and 1 with
        // the lengths 10, 7, 4 and 1. A binary target has no terminator and uses the whole buffer.
        // Hex text doubles the length: three bytes count as 6 digits, and a 5-byte buffer carries
        // the digits of two.
        INSTANTIATE_TEST_SUITE_P(
            Targets,
            ForwardOnlyCursorPiecewiseTest,
            ::testing::ValuesIn(std::vector<PiecewiseCase>{
                {"Narrow",
                 SQL_VARCHAR,
                 "abcdefghij",
                 SQL_C_CHAR,
                 4,
                 {{PIECE_MORE, 10, "abc"}, {PIECE_MORE, 7, "def"}, {PIECE_MORE, 4, "ghi"}, {SQL_SUCCESS, 1, "j"}}},
                {"Binary",
                 SQL_VARBINARY,
                 "0123456789",
                 SQL_C_BINARY,
                 3,
                 {{PIECE_MORE, 10, "012"}, {PIECE_MORE, 7, "345"}, {PIECE_MORE, 4, "678"}, {SQL_SUCCESS, 1, "9"}}},
                // Seven bytes hold two UTF-16 code units and the terminator. Re-encoded text
                // streams through: what is left is not measured while pieces remain.
                {"Wide",
                 SQL_VARCHAR,
                 "abcde",
                 SQL_C_WCHAR,
                 7,
                 {{PIECE_MORE, SQL_NO_TOTAL, Utf16(u"ab")},
                  {PIECE_MORE, SQL_NO_TOTAL, Utf16(u"cd")},
                  {SQL_SUCCESS, 2, Utf16(u"e")}}},
                // Wide text already in the driver manager's encoding is copied: exact lengths.
                {"WideCopy",
                 SQL_WVARCHAR,
                 Utf16(u"abcdefghij"),
                 SQL_C_WCHAR,
                 8,
                 {{PIECE_MORE, 20, Utf16(u"abc")},
                  {PIECE_MORE, 14, Utf16(u"def")},
                  {PIECE_MORE, 8, Utf16(u"ghi")},
                  {SQL_SUCCESS, 2, Utf16(u"j")}}},
                // The two bytes of a UTF-8 character land in two pieces.
                {"Utf8Straddles",
                 SQL_VARCHAR,
                 "a\xC3\xA9"
                 "b",
                 SQL_C_CHAR,
                 3,
                 {{PIECE_MORE, 4, "a\xC3"},
                  {SQL_SUCCESS,
                   2,
                   "\xA9"
                   "b"}}},
                // Re-encoding fills the piece too: the pair is split, its low half first in
                // the next piece, so a piece of unknown total always holds the buffer less NUL.
                {"SurrogateStraddles",
                 SQL_VARCHAR,
                 "a\xF0\x9F\x98\x80",
                 SQL_C_WCHAR,
                 6,
                 {{PIECE_MORE, SQL_NO_TOTAL, Utf16(u"a\xD83D")}, {SQL_SUCCESS, 2, Utf16(u"\xDE00")}}},
                // A byte copy cuts between the two halves of a pair; the pieces join up.
                {"SurrogateCopyStraddles",
                 SQL_WVARCHAR,
                 Utf16(u"a\xD83D\xDE00"),
                 SQL_C_WCHAR,
                 6,
                 {{PIECE_MORE, 6, Utf16(u"a\xD83D")}, {SQL_SUCCESS, 2, Utf16(u"\xDE00")}}},
                {"Hex",
                 SQL_VARBINARY,
                 "\x01\xAB\xFF",
                 SQL_C_CHAR,
                 5,
                 {{PIECE_MORE, 6, "01AB"}, {SQL_SUCCESS, 2, "FF"}}},
            }),
            [](const ::testing::TestParamInfo<PiecewiseCase>& in_info) { return std::string(in_info.param.m_name); });

        TEST_P(ForwardOnlyCursorPiecewiseTest, GetDataReturnsLongValuesInPieces)
        {
            const PiecewiseCase& c = GetParam();
            {
                AddColumn(c.m_sqlType, 40);
                SetRows({{c.m_cell}});
                m_result.m_current = -1;
                ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
                ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
                m_diagnostics.Clear();

                std::vector<GetDataPiece> pieces;
                for (std::size_t i = 0; i < c.m_pieces.size(); ++i)
                {
                    // The 0x7F fill is not a terminator, so one that the cursor failed to write is
                    // seen below.
                    std::string buffer(static_cast<std::size_t>(c.m_bufferLength), '\x7F');
                    SQLLEN length = 0;
                    const SQLRETURN rc = cursor.GetData(m_ard, 1, c.m_cType, buffer.data(), c.m_bufferLength, &length);
                    // Pieces and terminators are whole code units.
                    const std::size_t unit = (SQL_C_WCHAR == c.m_cType) ? 2 : 1;
                    const std::size_t terminator = (SQL_C_BINARY == c.m_cType) ? 0 : unit;
                    // The bytes of the value that fit: an odd byte and the terminator come off.
                    // For "Wide" that is 7 - 1 - 2 = 4 bytes, two code units.
                    const std::size_t room = buffer.size() - (buffer.size() % unit) - terminator;
                    // The length tells what was left, so the bytes written are the smaller of it
                    // and the room. For "Narrow", length 10 and room 3 give 3, and the last piece
                    // with length 1 gives 1. SQL_NO_TOTAL is negative and is raised to 0 before
                    // the cast to an unsigned size.
                    std::size_t written = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLLEN>(length, 0)), room);
                    if (SQL_NO_TOTAL == length)
                    {
                        // The piece ends at its terminator.
                        written = 0;
                        // The step is a whole code unit: in little-endian UTF-16 the letter a is
                        // 61 00, and a search by bytes would stop inside it. A full piece has no
                        // terminator within room, so the bound ends the search.
                        while ((written < room) && (buffer.substr(written, unit) != std::string(unit, '\0')))
                        {
                            written += unit;
                        }
                    }
                    // For a binary target terminator is 0 and this compares two empty strings.
                    EXPECT_EQ(std::string(terminator, '\0'), buffer.substr(written, terminator));
                    pieces.push_back({rc, length, buffer.substr(0, written)});
                }
                EXPECT_EQ(c.m_pieces, pieces);
                // Every piece but the last posted one truncation warning for row 1.
                EXPECT_EQ(std::vector<PostedRecord>(c.m_pieces.size() - 1, PostedRecord{"01004", 1, 1}), Posted());
                SQLLEN length = 0;
                char rest[8] = {};
                // The last piece returned SQL_SUCCESS, and with it the value was used up, so one
                // more call finds nothing even with a larger buffer.
                EXPECT_EQ(SQL_NO_DATA, cursor.GetData(m_ard, 1, c.m_cType, rest, sizeof(rest), &length));
            }
        }

        TEST_F(ForwardOnlyCursorTest, GetDataKeepsTheCTypeOfAValueReadInPieces)
        {
            AddColumn(SQL_VARCHAR, 20);
            AddColumn(SQL_VARCHAR, 20);
            SetRows({{std::string("abcdef"), std::string("xyz")}});
            m_result.m_current = -1;
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            char text[4] = {};
            SQLWCHAR wide[8] = {};
            SQLLEN length = 0;
            // Four bytes take "abc" and leave "def" unread.
            ASSERT_EQ(SQL_SUCCESS_WITH_INFO, cursor.GetData(m_ard, 1, SQL_C_CHAR, text, sizeof(text), &length));
            // The value is half read as narrow text at this point, and asking for the rest as wide
            // text is refused by an exception.
            const Failure failure = CaptureFailure([&]() { cursor.GetData(m_ard, 1, SQL_C_WCHAR, wide, sizeof(wide), &length); });
            EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, failure.m_state);
            EXPECT_EQ("ChangeTypesInMultipartSQLGetDataNotSupported", failure.m_keyOrText);
            // The refused call leaves the value where it was.
            EXPECT_EQ(SQL_SUCCESS, cursor.GetData(m_ard, 1, SQL_C_CHAR, text, sizeof(text), &length));
            EXPECT_EQ(3, length);
            EXPECT_EQ("def", Chars(text));

            // Moving to another column drops the rest of a value; coming back starts it anew
            // in any type.
            ASSERT_EQ(SQL_SUCCESS_WITH_INFO, cursor.GetData(m_ard, 2, SQL_C_CHAR, text, 2, &length));
            // Column 1 had been read to its end as narrow text, yet it starts over here because
            // column 2 was read in between: six characters of two bytes make the length 12.
            EXPECT_EQ(SQL_SUCCESS, cursor.GetData(m_ard, 1, SQL_C_WCHAR, wide, sizeof(wide), &length));
            EXPECT_EQ(12, length);
        }

        TEST_F(ForwardOnlyCursorTest, GetDataOfANullCharacterValue)
        {
            AddColumn(SQL_VARCHAR, 20);
            SetRows({{CursorCell()}, {CursorCell()}});
            m_result.m_current = -1;
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            char text[4] = {'x'};
            SQLLEN length = 0;
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            // A NULL is a complete answer: the call succeeds, the length becomes SQL_NULL_DATA and
            // the value is used up, so the next call returns SQL_NO_DATA.
            EXPECT_EQ(SQL_SUCCESS, cursor.GetData(m_ard, 1, SQL_C_CHAR, text, sizeof(text), &length));
            EXPECT_EQ(SQL_NULL_DATA, length);
            EXPECT_EQ(SQL_NO_DATA, cursor.GetData(m_ard, 1, SQL_C_CHAR, text, sizeof(text), &length));

            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            m_diagnostics.Clear();
            // The binary target follows the same rule as a fixed-width one: no place for
            // SQL_NULL_DATA means 22002 and SQL_ERROR.
            EXPECT_EQ(SQL_ERROR, cursor.GetData(m_ard, 1, SQL_C_BINARY, text, sizeof(text), nullptr));
            EXPECT_EQ((std::vector<PostedRecord>{{"22002", 1, 1}}), Posted());
        }

        /// Rows of one column read row after row with SQLGetData, every value to its end and
        /// once more: each call's return, length and whole buffer, and the records posted per
        /// row.
        struct TextReadCase
        {
            const char* m_name;
            SQLSMALLINT m_sqlType;
            SQLSMALLINT m_cType;
            SQLLEN m_bufferLength;
            bool m_withIndicator;
            /// Whether some value is written from where the result holds it.
            bool m_takesInPlace;
        };

        class ForwardOnlyCursorTextInPlaceTest : public CursorFixture, public ::testing::WithParamInterface<TextReadCase>
        {
        protected:
            // Reads the same rows from the start with a new cursor, with the result's in-place
            // flag on or off. The two transcripts are compared as lines of text, so whatever a
            // call leaves behind has to appear in a line to be checked.
            std::vector<std::string> Transcript(bool in_textInPlace)
            {
                m_result.m_textInPlace = in_textInPlace;
                m_result.m_current = -1;
                const TextReadCase& c = GetParam();
                ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
                std::vector<std::string> lines;
                // Ends on the SQL_NO_DATA after the last row; row counts from 1 to pick out the
                // second.
                for (int row = 1; SQL_SUCCESS == cursor.FetchRowset(m_ard, 1, nullptr, nullptr); ++row)
                {
                    m_diagnostics.Clear();
                    // The second row's value is left after its first piece.
                    const bool leftUnfinished = (2 == row);
                    // A buffer that holds only the terminator never moves on: a few calls tell.
                    SQLRETURN rc = SQL_SUCCESS_WITH_INFO;
                    // Twelve calls are enough for the longest value in the smallest useful buffer:
                    // "abcdefghijk" has 11 characters and "WideRoomForOne" passes one a call.
                    for (int piece = 0; (SQL_SUCCESS_WITH_INFO == rc) && (piece < 12); ++piece)
                    {
                        std::string buffer(static_cast<std::size_t>(c.m_bufferLength), '\x7F');
                        // -7 is neither a length nor SQL_NULL_DATA nor SQL_NO_TOTAL. In the case
                        // without an indicator it stays in the line as it is.
                        SQLLEN length = -7;
                        rc = cursor.GetData(m_ard, 1, c.m_cType, buffer.data(), c.m_bufferLength, c.m_withIndicator ? &length : nullptr);
                        // The whole buffer goes into the line, with the 0x7F bytes behind the
                        // terminator, so a write past the end of the piece would make a difference
                        // as well.
                        lines.push_back(std::to_string(rc) + " " + std::to_string(length) + " [" + buffer + "]");
                        if (leftUnfinished)
                        {
                            break;
                        }
                    }
                    if (leftUnfinished)
                    {
                        // Unless the value fitted in one piece, its rest is unread here, and the
                        // next fetch has to drop that rest and not carry it into row 3. The
                        // records posted for this row stay out of the transcript.
                        continue;
                    }
                    char rest[8] = {};
                    SQLLEN length = 0;
                    // Once a value is used up this gives 100, which is SQL_NO_DATA. In
                    // "CharTerminatorOnly" the value has not moved on, so this larger buffer
                    // receives data.
                    lines.push_back("after " + std::to_string(cursor.GetData(m_ard, 1, c.m_cType, rest, sizeof(rest), &length)));
                    for (const PostedRecord& record : Posted())
                    {
                        lines.push_back(record.m_state + " row " + std::to_string(record.m_row));
                    }
                }
                return lines;
            }
        };

        // The buffers sit on the edges of the values: 5 bytes take "abcd" with its terminator
        // exactly, 12 take the 11 letters of the longest value, and 5 bytes of wide text hold one
        // code unit and a terminator with a byte to spare. The last two entries are pairs that
        // have to go through the strategy.
        INSTANTIATE_TEST_SUITE_P(
            Targets,
            ForwardOnlyCursorTextInPlaceTest,
            ::testing::ValuesIn(std::vector<TextReadCase>{
                {"CharRoomForFour", SQL_VARCHAR, SQL_C_CHAR, 5, true, true},
                {"CharTerminatorOnly", SQL_VARCHAR, SQL_C_CHAR, 1, true, true},
                {"CharWithoutIndicator", SQL_VARCHAR, SQL_C_CHAR, 12, false, true},
                // Four UTF-16 code units with the terminator: "xyz" fits, "abcd" does not.
                {"WideFromText", SQL_VARCHAR, SQL_C_WCHAR, 8, true, true},
                {"WideRoomForOne", SQL_VARCHAR, SQL_C_WCHAR, 5, true, true},
                {"BytesFromText", SQL_VARCHAR, SQL_C_BINARY, 4, true, false},
                {"HexFromBytes", SQL_VARBINARY, SQL_C_CHAR, 5, true, false},
            }),
            [](const ::testing::TestParamInfo<TextReadCase>& in_info) { return std::string(in_info.param.m_name); });

        // A text cell written from where the result holds it (copied into SQL_C_CHAR,
        // transcoded into SQL_C_WCHAR) leaves what the strategy leaves: bytes, terminator,
        // lengths, truncation warnings, the used-up value and NULLs (with and without an
        // indicator), also after a value left unfinished on the row before; binary targets and
        // hex text never take the bytes as they lie.
        TEST_P(ForwardOnlyCursorTextInPlaceTest, ACellTakenWhereItLiesReadsAsThroughTheStrategy)
        {
            AddColumn(GetParam().m_sqlType, 40);
            SetRows({{std::string("abcd")},
                     {std::string("abcdefghij")},
                     {std::string("xyz")},
                     {std::string()},
                     {CursorCell()},
                     {std::string("a\0b")},
                     {std::string("\xC3\xA9t")},
                     {std::string("abcdefghijk")},
                     {std::string("q")}});
            // The run with the flag off is the reference, and the in-place count of 0 confirms
            // that it went through the strategy alone.
            const std::vector<std::string> throughStrategy = Transcript(false);
            EXPECT_EQ(0, m_result.m_inPlaceCount);
            const int retrievesThroughStrategy = m_result.m_retrieveCount;
            // Reset so that the second run is counted on its own.
            m_result.m_retrieveCount = 0;
            EXPECT_EQ(throughStrategy, Transcript(true));
            // The values written in place were not read through the holder.
            EXPECT_EQ(GetParam().m_takesInPlace, m_result.m_retrieveCount < retrievesThroughStrategy);
        }

        TEST_F(ForwardOnlyCursorTest, GetDataRefusals)
        {
            IntegerRows(3);
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            SQLINTEGER value = 0;
            SQL_DATE_STRUCT date{};
            SQLLEN length = 0;
            // The four are refused for different reasons: column 0 is the bookmark, column 2 is
            // beyond the one column, SQL_ARD_TYPE takes its type from the row descriptor, where
            // nothing is bound here, and INTEGER has no conversion to a date. The first three
            // share a state, so the message key tells them apart.
            const struct
            {
                SQLUSMALLINT m_column;
                SQLSMALLINT m_type;
                void* m_target;
                Kelvo::Support::DiagState m_state;
                const char* m_key;
            } cases[] = {
                {0, SQL_C_SLONG, &value, Kelvo::Support::DIAG_INVALID_DSCPTR_INDEX, "BookmarkColumnNotSupported"},
                {2, SQL_C_SLONG, &value, Kelvo::Support::DIAG_INVALID_DSCPTR_INDEX, "InvalidColNumInResultSet"},
                {1, SQL_ARD_TYPE, &value, Kelvo::Support::DIAG_INVALID_DSCPTR_INDEX, "InvalidDescIndex"},
                {1, SQL_C_TYPE_DATE, &date, Kelvo::Support::DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION, "DataConvNotSupported"},
            };
            for (const auto& c : cases)
            {
                const Failure failure =
                    CaptureFailure([&]() { cursor.GetData(m_ard, c.m_column, c.m_type, c.m_target, 0, &length); });
                EXPECT_EQ(c.m_state, failure.m_state) << c.m_key;
                EXPECT_EQ(c.m_key, failure.m_keyOrText);
            }

            // A rowset of two rows has no single row to read from.
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 2, nullptr, nullptr));
            const Failure failure = CaptureFailure([&]() { cursor.GetData(m_ard, 1, SQL_C_SLONG, &value, 0, &length); });
            EXPECT_EQ(Kelvo::Support::DIAG_INVALID_CURSOR_POS, failure.m_state);
            // A single row after it is readable again, with the bindings unchanged.
            m_result.m_rows.push_back({CursorFixedCell<std::int32_t>(4)});
            // The fetches so far used up rows 1 to 3, hence the added row. The rowset of two was
            // full, so the cursor has not met the end and can still find a row appended to the
            // result.
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            EXPECT_EQ(SQL_SUCCESS, cursor.GetData(m_ard, 1, SQL_C_SLONG, &value, 0, &length));
            EXPECT_EQ(4, value);
        }

        TEST_F(ForwardOnlyCursorTest, ClosesTheResultWhenDestroyed)
        {
            IntegerRows(1);
            {
                ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            }
            // No fetch took place and the test closed nothing itself: the end of the cursor's life
            // did it, and did it once.
            EXPECT_EQ(1, m_result.m_closeCount);
        }

        TEST_F(ForwardOnlyCursorTest, AResultFailingToCloseAtDestructionIsReportedWithItsText)
        {
            // (what closing throws, the record's state and severity, text the record must hold)
            struct Case
            {
                std::exception_ptr m_failure;
                const char* m_state;
                bool m_isError;
                const char* m_text;
            };
            // An ordinary exception has no state of its own, so it becomes the general error HY000
            // with its text. An ErrorException keeps its state: 01000 is of the warning class, so
            // HasError stays false even though closing threw.
            const Case cases[] = {
                {std::make_exception_ptr(std::runtime_error("swap disk gone")), "HY000", true, "swap disk gone"},
                {std::make_exception_ptr(Kelvo::Support::ErrorException(
                     Kelvo::Support::DIAG_GENERAL_WARNING, Kelvo::Support::ODBC_ERROR, Kelvo::Support::kelvo_wstring(u"GenErr1"),
                     {Kelvo::Support::LocalizableString(Kelvo::Support::kelvo_wstring(u"closed twice"))}, -1, -1)),
                 "01000", false, "closed twice"},
            };
            IntegerRows(1);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.m_text);
                m_diagnostics.Clear();
                // The result throws this when the cursor closes it. A destructor that let an
                // exception out would end the program, so the failure has to become a diagnostic
                // record instead.
                m_result.m_closeFailure = c.m_failure;
                {
                    ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
                }
                // Five characters and the terminator.
                SQLWCHAR state[6] = {};
                SQLWCHAR text[512] = {};
                SQLSMALLINT length = 0;
                ASSERT_EQ(SQL_SUCCESS, m_diagnostics.SQLGetDiagRecW(1, state, nullptr, text, 512, &length));
                EXPECT_EQ(c.m_state, Utf8(state));
                // The text is searched and not compared, since the message may hold more around
                // it.
                EXPECT_NE(std::string::npos, Utf8(text).find(c.m_text)) << Utf8(text);
                EXPECT_EQ(c.m_isError, m_diagnostics.HasError());
            }
        }
    }
}

namespace KelvoTest
{
    namespace
    {
        using Kelvo::ODBC::ForwardOnlyCursor;

        class ForwardOnlyCursorRowPathTest : public CursorFixture
        {
        protected:
            /// in_count rows of one VARCHAR column holding in_text (the cursor moves onto the
            /// first row itself).
            void TextRows(int in_count, const std::string& in_text, SQLSMALLINT in_sqlType = SQL_VARCHAR)
            {
                AddColumn(in_sqlType, 100);
                // Copies of one row that has a single cell; the inner braces make the row.
                std::vector<std::vector<CursorCell>> rows(static_cast<std::size_t>(in_count), {CursorCell(in_text)});
                SetRows(std::move(rows));
                m_result.m_current = -1;
            }

            /// Bytes read until SQL_NO_DATA with in_bufferLength-byte buffers of in_cType.
            std::vector<std::pair<SQLRETURN, SQLLEN>> ReadPieces(
                ForwardOnlyCursor& io_cursor,
                SQLSMALLINT in_cType,
                SQLLEN in_bufferLength,
                std::string& out_bytes)
            {
                std::vector<std::pair<SQLRETURN, SQLLEN>> pieces;
                // The limit ends a loop in which SQL_NO_DATA does not come; the value read this
                // way needs three pieces.
                for (int i = 0; i < 50; ++i)
                {
                    std::string buffer(static_cast<std::size_t>(in_bufferLength), '\0');
                    SQLLEN length = 0;
                    const SQLRETURN rc = io_cursor.GetData(m_ard, 1, in_cType, buffer.data(), in_bufferLength, &length);
                    if (SQL_NO_DATA == rc)
                    {
                        // The closing SQL_NO_DATA is not one of the pieces, so the last entry is
                        // that of the final piece.
                        return pieces;
                    }
                    pieces.emplace_back(rc, length);
                    // Takes the bytes up to the first zero, which suits narrow text: wide text, or
                    // bytes with zeros in them, would be cut short. out_bytes is appended to, so
                    // the caller passes an empty string.
                    out_bytes += buffer.c_str();
                }
                ADD_FAILURE() << "no end";
                return pieces;
            }
        };

        TEST_F(ForwardOnlyCursorRowPathTest, EveryTruncatedCellGetsItsOwnWarningAndANullWithoutIndicatorFailsItsRow)
        {
            // With 150 rows, 151 records are expected: a truncation of column 1 in each row and
            // the NULL in row 7.
            constexpr int ROWS = 150;
            AddColumn(SQL_VARCHAR, 20);
            AddColumn(SQL_VARCHAR, 20);
            std::vector<std::vector<CursorCell>> rows;
            for (int i = 1; i <= ROWS; ++i)
            {
                rows.push_back({CursorCell("abcdef"), (7 == i) ? CursorCell() : CursorCell("xy")});
            }
            SetRows(std::move(rows));
            m_result.m_current = -1;
            // Column-wise binding steps by the buffer length given to BindColumn, so row i starts
            // at (i - 1) * 4 here and at (i - 1) * 8 for the second column.
            std::vector<char> first(static_cast<std::size_t>(ROWS) * 4);
            std::vector<SQLLEN> lengths(ROWS);
            std::vector<char> second(static_cast<std::size_t>(ROWS) * 8);
            m_ard.BindColumn(1, SQL_C_CHAR, 4, first.data(), lengths.data(), lengths.data());
            // No indicator for the second column: its NULL fails row 7 alone.
            m_ard.BindColumn(2, SQL_C_CHAR, 8, second.data(), nullptr, nullptr);
            std::vector<SQLUSMALLINT> statuses(ROWS);
            SQLULEN fetched = 0;

            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            ASSERT_EQ(SQL_SUCCESS_WITH_INFO, cursor.FetchRowset(m_ard, ROWS, statuses.data(), &fetched));
            EXPECT_EQ(static_cast<SQLULEN>(ROWS), fetched);
            std::vector<PostedRecord> expected;
            for (int i = 1; i <= ROWS; ++i)
            {
                const std::size_t at = static_cast<std::size_t>(i - 1);
                // Row 7 fails because of its second column, but its first is still converted, cut
                // to "abc" and given the full length 6.
                EXPECT_EQ((7 == i) ? SQL_ROW_ERROR : SQL_ROW_SUCCESS_WITH_INFO, statuses[at]) << i;
                EXPECT_EQ("abc", std::string(&first[at * 4])) << i;
                EXPECT_EQ(6, lengths[at]) << i;
                if (7 != i)
                {
                    EXPECT_EQ("xy", std::string(&second[at * 8])) << i;
                }
                expected.push_back({"01004", i, 1});
                if (7 == i)
                {
                    expected.push_back({"22002", 7, 2});
                }
            }
            std::vector<PostedRecord> posted = Posted();
            // Row 7 has two records, so the column decides between them; by the row alone their
            // order would depend on the order of posting.
            std::stable_sort(posted.begin(), posted.end(), [](const PostedRecord& a, const PostedRecord& b) {
                return (a.m_row != b.m_row) ? (a.m_row < b.m_row) : (a.m_column < b.m_column);
            });
            EXPECT_EQ(expected, posted);
        }

        TEST_F(ForwardOnlyCursorRowPathTest, ABoundColumnMeasuresAValueOfUnknownLengthAndSQLGetDataStreamsIt)
        {
            const std::string text = "abcdefghijklmnopqrstuvwxyz";
            TextRows(2, text);
            m_result.m_lengthUnknown = true;
            // The setting is static and so shared by the whole process; its value is kept here and
            // put back once the pieces have been read.
            const std::int32_t savedAllowance = Kelvo::DSI::DSIDriverSingleton::RETRIEVE_DATA_FOR_LENGTH;
            // 65532 bytes may be read ahead to measure a value, far more than the 26 that this one
            // has.
            Kelvo::DSI::DSIDriverSingleton::RETRIEVE_DATA_FOR_LENGTH = 65532;
            char bound[6] = {};
            SQLLEN length = 0;
            m_ard.BindColumn(1, SQL_C_CHAR, sizeof(bound), bound, &length, &length);
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            ASSERT_EQ(SQL_SUCCESS_WITH_INFO, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            EXPECT_EQ("abcde", std::string(bound));
            // The bound column reads ahead for the whole length.
            EXPECT_EQ(26, length);

            // SQLGetData cannot read ahead without losing what comes next: SQL_NO_TOTAL until
            // the last piece, and every byte arrives.
            m_ard.BindColumn(1, SQL_C_CHAR, 0, nullptr, nullptr, nullptr);
            // The null target above unbinds the column, so this fetch has nothing to convert. It
            // returns plain SQL_SUCCESS and leaves the value whole for SQLGetData.
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            std::string bytes;
            // A 10-byte buffer carries 9 characters, so 26 come as 9, 9 and 8. The first length is
            // unknown; the second is 26 - 9 = 17 and the third 8.
            const std::vector<std::pair<SQLRETURN, SQLLEN>> pieces = ReadPieces(cursor, SQL_C_CHAR, 10, bytes);
            Kelvo::DSI::DSIDriverSingleton::RETRIEVE_DATA_FOR_LENGTH = savedAllowance;
            EXPECT_EQ(text, bytes);
            // The second piece's read reaches the end, so the source can say what is left.
            const std::vector<std::pair<SQLRETURN, SQLLEN>> expected = {
                {SQL_SUCCESS_WITH_INFO, SQL_NO_TOTAL}, {SQL_SUCCESS_WITH_INFO, 17}, {SQL_SUCCESS, 8}};
            EXPECT_EQ(expected, pieces);
        }

        TEST_F(ForwardOnlyCursorRowPathTest, GetDataWithTheDefaultCTypeReadsTextAndBytesInPieces)
        {
            AddColumn(SQL_VARCHAR, 20);
            AddColumn(SQL_VARBINARY, 20);
            SetRows({{CursorCell("abcdefghij"), CursorCell("0123456789")}});
            m_result.m_current = -1;
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            // Column 1 is text and column 2 bytes, both ten long, so the same four-byte buffer
            // shows how the two default types differ.
            for (const SQLUSMALLINT column : {1, 2})
            {
                // Text keeps a terminator (3 characters a piece); bytes fill the buffer.
                const bool text = (1 == column);
                std::string bytes;
                std::vector<std::pair<SQLRETURN, SQLLEN>> pieces;
                for (int i = 0; i < 10; ++i)
                {
                    char buffer[4] = {};
                    SQLLEN length = 0;
                    // SQL_C_DEFAULT picks the C type from the column's SQL type: SQL_C_CHAR for
                    // VARCHAR and SQL_C_BINARY for VARBINARY.
                    const SQLRETURN rc = cursor.GetData(m_ard, column, SQL_C_DEFAULT, buffer, sizeof(buffer), &length);
                    if (SQL_NO_DATA == rc)
                    {
                        break;
                    }
                    pieces.emplace_back(rc, length);
                    // Bytes have no terminator to look for. Their length is what was left before
                    // the call, so it is capped at the buffer size: 10 and 6 give 4, and the last
                    // 2 gives 2.
                    bytes.append(buffer, text ? std::strlen(buffer) : static_cast<std::size_t>(std::min<SQLLEN>(length, 4)));
                }
                // Text comes as 3 + 3 + 3 + 1 and bytes as 4 + 4 + 2; the lengths count down by
                // those steps.
                const std::vector<std::pair<SQLRETURN, SQLLEN>> expected = text
                    ? std::vector<std::pair<SQLRETURN, SQLLEN>>{{SQL_SUCCESS_WITH_INFO, 10}, {SQL_SUCCESS_WITH_INFO, 7},
                          {SQL_SUCCESS_WITH_INFO, 4}, {SQL_SUCCESS, 1}}
                    : std::vector<std::pair<SQLRETURN, SQLLEN>>{{SQL_SUCCESS_WITH_INFO, 10}, {SQL_SUCCESS_WITH_INFO, 6},
                          {SQL_SUCCESS, 2}};
                EXPECT_EQ(expected, pieces) << column;
                EXPECT_EQ(text ? "abcdefghij" : "0123456789", bytes) << column;
            }
        }

        TEST_F(ForwardOnlyCursorRowPathTest, RestrictedGetDataReadsOnlyUnboundColumnsInAscendingOrder)
        {
            AddColumn(SQL_INTEGER);
            AddColumn(SQL_INTEGER);
            AddColumn(SQL_INTEGER);
            AddColumn(SQL_VARCHAR, 20);
            SetRows({{CursorFixedCell<std::int32_t>(1), CursorFixedCell<std::int32_t>(2), CursorFixedCell<std::int32_t>(3),
                CursorCell("abcdef")}});
            m_result.m_current = -1;
            SQLINTEGER bound = 0;
            m_ard.BindColumn(1, SQL_C_SLONG, 0, &bound, nullptr, nullptr);
            ForwardOnlyCursor::Options options;
            // With this option a bound column may not be read, nor one to the left of the last
            // column read. Without it, an earlier test goes back from column 2 to column 1.
            options.m_restrictedGetData = true;
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, options);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));

            SQLINTEGER value = 0;
            SQLLEN length = 0;
            // Column 1 is bound and the fetch has already delivered it to bound, so reading it
            // again is refused.
            EXPECT_EQ("InvalidColNumInResultSet",
                CaptureFailure([&]() { cursor.GetData(m_ard, 1, SQL_C_SLONG, &value, 0, &length); }).m_keyOrText);
            EXPECT_EQ(SQL_SUCCESS, cursor.GetData(m_ard, 2, SQL_C_SLONG, &value, 0, &length));
            EXPECT_EQ(2, value);
            char text[4] = {};
            // Column 3 is skipped, which the order allows, and column 4 is left with "def" unread.
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, cursor.GetData(m_ard, 4, SQL_C_CHAR, text, sizeof(text), &length));
            // Column 3 has not been read yet; being to the left of column 4 is enough for the
            // refusal.
            const Failure back = CaptureFailure([&]() { cursor.GetData(m_ard, 3, SQL_C_SLONG, &value, 0, &length); });
            EXPECT_EQ(Kelvo::Support::DIAG_INVALID_DSCPTR_INDEX, back.m_state);
            EXPECT_EQ("NotAllowedToGetSpecifiedColumn", back.m_keyOrText);
            // The rest of column 4 still comes; once it is out, the refused step back means
            // the column cannot be read again.
            EXPECT_EQ(SQL_SUCCESS, cursor.GetData(m_ard, 4, SQL_C_CHAR, text, sizeof(text), &length));
            EXPECT_EQ("def", std::string(text));
            EXPECT_EQ(SQL_NO_DATA, cursor.GetData(m_ard, 4, SQL_C_CHAR, text, sizeof(text), &length));
            // That column 4 is used up does not open the way back: column 2 is refused with the
            // same key.
            EXPECT_EQ("NotAllowedToGetSpecifiedColumn",
                CaptureFailure([&]() { cursor.GetData(m_ard, 2, SQL_C_SLONG, &value, 0, &length); }).m_keyOrText);
        }

        /// A policy that lets forward-only cursors emulate forward moves.
        class AnyOrientationSemantics : public Kelvo::DSI::ODBCSemantics
        {
        public:
            // False lets FetchScroll take orientations other than SQL_FETCH_NEXT; the cursor still
            // checks where a move would lead.
            bool RequiresFetchNext(Kelvo::DSI::IConnection*) override
            {
                return false;
            }
        };

        TEST_F(ForwardOnlyCursorRowPathTest, ForwardOrientationsAreEmulatedWhenTheDriverAllowsThem)
        {
            AddColumn(SQL_INTEGER);
            std::vector<std::vector<CursorCell>> rows;
            for (int i = 1; i <= 10; ++i)
            {
                rows.push_back({CursorFixedCell<std::int32_t>(i)});
            }
            SetRows(std::move(rows));
            m_result.m_current = -1;
            SQLINTEGER values[2] = {};
            m_ard.BindColumn(1, SQL_C_SLONG, 0, values, nullptr, nullptr);

            // The plain policy takes SQL_FETCH_NEXT alone.
            {
                ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
                // Row 3 lies ahead, but here the kind of move is refused, not its target.
                EXPECT_EQ("FetchTypeNotSupported",
                    CaptureFailure([&]() { cursor.FetchScroll(SQL_FETCH_ABSOLUTE, 3, m_ard, 1, nullptr, nullptr); }).m_keyOrText);
            }
            m_result.m_current = -1;

            AnyOrientationSemantics semantics;
            ForwardOnlyCursor::Options options;
            // Options carries a bare pointer, so semantics is declared before the cursor and
            // outlives it.
            options.m_semantics = &semantics;
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, options);
            // The rowsets hold two rows. Absolute 3 gives rows 3 and 4; relative 2 counts from the
            // first row of that rowset and gives 5; next gives 7, the row after 5 and 6; absolute
            // 9 gives 9 and 10.
            const struct
            {
                SQLSMALLINT m_orientation;
                SQLLEN m_offset;
                std::uint64_t m_row;
            } moves[] = {{SQL_FETCH_ABSOLUTE, 3, 3}, {SQL_FETCH_RELATIVE, 2, 5}, {SQL_FETCH_NEXT, 0, 7}, {SQL_FETCH_ABSOLUTE, 9, 9}};
            for (const auto& move : moves)
            {
                SQLULEN fetched = 0;
                ASSERT_EQ(SQL_SUCCESS, cursor.FetchScroll(move.m_orientation, move.m_offset, m_ard, 2, nullptr, &fetched));
                EXPECT_EQ(move.m_row, cursor.GetCurrentRow());
                // A row holds its own number, so the buffer confirms which row was converted
                // independently of GetCurrentRow.
                EXPECT_EQ(static_cast<SQLINTEGER>(move.m_row), values[0]);
            }
            // Backwards, to the end, in place, or relative within the rowset: refused.
            const struct
            {
                // The rowset is rows 9 and 10 at this point. Relative 1 would start at row 10,
                // which the result has already reached, and a forward-only result cannot go back
                // to read it again.
                SQLSMALLINT m_orientation;
                SQLLEN m_offset;
            } refused[] = {{SQL_FETCH_PRIOR, 0}, {SQL_FETCH_LAST, 0}, {SQL_FETCH_ABSOLUTE, 2}, {SQL_FETCH_RELATIVE, 1},
                {SQL_FETCH_RELATIVE, -1}, {SQL_FETCH_FIRST, 0}};
            for (const auto& move : refused)
            {
                const Failure failure =
                    CaptureFailure([&]() { cursor.FetchScroll(move.m_orientation, move.m_offset, m_ard, 1, nullptr, nullptr); });
                EXPECT_EQ(Kelvo::Support::DIAG_FETCH_TYPE_OUT_OF_RANGE, failure.m_state) << move.m_orientation;
            }
            // Still 9: a refused move leaves the position as it was.
            EXPECT_EQ(9u, cursor.GetCurrentRow());
            // Skipping past the end leaves nothing to fetch.
            EXPECT_EQ(SQL_NO_DATA, cursor.FetchScroll(SQL_FETCH_ABSOLUTE, 30, m_ard, 1, nullptr, nullptr));
        }
    }
}

namespace KelvoTest
{
    namespace
    {
        using Kelvo::ODBC::ForwardOnlyCursor;

        struct StreamCase
        {
            const char* m_name;
            SQLSMALLINT m_sqlType;
            SQLSMALLINT m_cType;
            // In bytes. Without the terminator each size leaves room for 24, more than the 16-byte
            // chunks set below, so a full piece of "Copy" or "Bytes" takes more than one read.
            SQLLEN m_bufferLength;
        };

        class ForwardOnlyCursorStreamTest : public CursorFixture, public ::testing::WithParamInterface<StreamCase>
        {
        };

        INSTANTIATE_TEST_SUITE_P(
            Strategies,
            ForwardOnlyCursorStreamTest,
            ::testing::ValuesIn(std::vector<StreamCase>{
                {"Copy", SQL_VARCHAR, SQL_C_CHAR, 25},
                {"ReEncode", SQL_VARCHAR, SQL_C_WCHAR, 26},
                {"Hex", SQL_VARBINARY, SQL_C_CHAR, 25},
                {"Bytes", SQL_VARBINARY, SQL_C_BINARY, 24},
            }),
            [](const ::testing::TestParamInfo<StreamCase>& in_info) { return std::string(in_info.param.m_name); });

        // A long value is read in chunks no larger than the driver's chunk size and arrives
        // whole, piece after piece, whatever the buffer.
        TEST_P(ForwardOnlyCursorStreamTest, LongValuesStreamThroughBoundedChunks)
        {
            const StreamCase& c = GetParam();
            // The first number is the largest chunk asked of the result, the second how far it may
            // be read ahead to measure a length.
            ScopedRetrieveSizes sizes(16, 65532);
            std::string value;
            // Every third character, from the first on, takes two bytes: 67 of them and 133 plain
            // letters make 267 bytes.
            for (int i = 0; i < 200; ++i)
            {
                // Two-byte characters land on every kind of cut.
                value += (0 == i % 3) ? "\xC3\xA9" : std::string(1, static_cast<char>('a' + i % 26));
            }
            AddColumn(c.m_sqlType, 1000);
            SetRows({{CursorCell(value)}});
            m_result.m_current = -1;
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            // Reset after the fetch, so that the requests counted are those made by GetData.
            m_result.m_largestRequest = 0;

            std::string bytes;
            SQLRETURN rc = SQL_SUCCESS_WITH_INFO;
            int pieces = 0;
            while (SQL_SUCCESS_WITH_INFO == rc)
            {
                std::string buffer(static_cast<std::size_t>(c.m_bufferLength), '\0');
                SQLLEN length = 0;
                rc = cursor.GetData(m_ard, 1, c.m_cType, buffer.data(), c.m_bufferLength, &length);
                ASSERT_TRUE((SQL_SUCCESS == rc) || (SQL_SUCCESS_WITH_INFO == rc)) << rc;
                std::size_t count = buffer.size();
                if (SQL_C_BINARY == c.m_cType)
                {
                    // The length is what was left before the call, so it is capped at the buffer
                    // size. SQL_NO_TOTAL, cast to an unsigned size, becomes huge and gives a full
                    // buffer too.
                    count = std::min<std::size_t>(count, static_cast<std::size_t>(length));
                }
                else
                {
                    // Up to the terminator (a zero code unit).
                    const std::size_t unit = (SQL_C_WCHAR == c.m_cType) ? 2 : 1;
                    count = 0;
                    // Moves by whole code units, so the zero half of a wide letter is not taken
                    // for the end. A full 25-byte buffer of narrow text gives 24.
                    while (buffer.substr(count, unit) != std::string(unit, '\0'))
                    {
                        count += unit;
                    }
                }
                bytes += buffer.substr(0, count);
                // Stops a value that does not end; the longest output, 534 hex digits, needs 23
                // pieces of up to 24.
                ASSERT_LT(++pieces, 500);
            }
            EXPECT_LE(m_result.m_largestRequest, 16);
            // A negative request would slip under the limit of 16, so it is ruled out separately.
            EXPECT_GE(m_result.m_largestRequest, 0);

            std::string expected = value;
            if (SQL_C_WCHAR == c.m_cType)
            {
                // The expected text is built apart from the cursor's own transcoding: 200
                // characters become 400 bytes of UTF-16.
                expected.clear();
                for (std::size_t i = 0; i < value.size(); ++i)
                {
                    const bool accented = '\xC3' == value[i];
                    // U+00E9 is E9 00 in little-endian UTF-16. The explicit length 2 is needed
                    // because a string made from the literal alone would end before its zero byte.
                    expected += accented ? std::string("\xE9\0", 2) : std::string(1, value[i]) + '\0';
                    // An accented character used two source bytes, so the second is stepped over
                    // here.
                    i += accented ? 1 : 0;
                }
            }
            else if (SQL_VARBINARY == c.m_sqlType && (SQL_C_CHAR == c.m_cType))
            {
                static const char HEX[] = "0123456789ABCDEF";
                expected.clear();
                // Unsigned, so that the shift gives 0 to 15: 0xC3 becomes C and 3. A negative char
                // would index before the table.
                for (const unsigned char byte : value)
                {
                    expected += HEX[byte >> 4];
                    expected += HEX[byte & 15];
                }
            }
            EXPECT_EQ(expected, bytes);
        }

        class ForwardOnlyCursorLengthTest : public CursorFixture
        {
        };

        TEST_F(ForwardOnlyCursorLengthTest, BoundReEncodedTextReportsItsWholeLengthWithinTheLookAheadAllowance)
        {
            AddColumn(SQL_VARCHAR, 100);
            const std::string text = "abcdefghijklmnopqrst";
            // The same text three times, since each fetch below moves on to a row of its own.
            SetRows({{CursorCell(text)}, {CursorCell(text)}, {CursorCell(text)}});
            m_result.m_current = -1;
            SQLWCHAR wide[3] = {};
            SQLLEN length = 0;
            // Six bytes: two code units and the terminator.
            m_ard.BindColumn(1, SQL_C_WCHAR, sizeof(wide), wide, &length, &length);
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            {
                ScopedRetrieveSizes sizes(4, 65532);
                ASSERT_EQ(SQL_SUCCESS_WITH_INFO, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
                // 20 characters of two bytes each. Two of them fit, but the source is read on to
                // the end of the text, which the allowance of 65532 permits.
                EXPECT_EQ(40, length);
                EXPECT_EQ(u'a', wide[0]);
                EXPECT_EQ(u'b', wide[1]);
                EXPECT_EQ(0, wide[2]);
            }
            {
                // The value goes on beyond what may be read ahead: no total.
                ScopedRetrieveSizes sizes(4, 8);
                ASSERT_EQ(SQL_SUCCESS_WITH_INFO, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
                // The text is 20 bytes long in the source and 8 may be read ahead, so the end is
                // not met, and a partial count is not passed off as a total.
                EXPECT_EQ(SQL_NO_TOTAL, length);
            }
            {
                // Nothing may be read ahead: the piece's own length is no total either.
                ScopedRetrieveSizes sizes(4, 0);
                ASSERT_EQ(SQL_SUCCESS_WITH_INFO, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
                // Reporting the 4 bytes delivered would tell the application that it has the
                // entire value.
                EXPECT_EQ(SQL_NO_TOTAL, length);
            }
        }

        TEST_F(ForwardOnlyCursorLengthTest, ProbingReEncodedTextWithNoRoomLeavesTheValueWhole)
        {
            AddColumn(SQL_VARCHAR, 100);
            SetRows({{CursorCell("abc")}});
            m_result.m_current = -1;
            ForwardOnlyCursor cursor(*m_connection, m_result, m_diagnostics, 0);
            ASSERT_EQ(SQL_SUCCESS, cursor.FetchRowset(m_ard, 1, nullptr, nullptr));
            SQLLEN length = 0;
            SQLWCHAR wide[8] = {};
            // For such a probe narrow text reported its exact length, 5 for "hello". Text that is
            // re-encoded is not measured by SQLGetData while some of it remains, so SQL_NO_TOTAL
            // comes back here.
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, cursor.GetData(m_ard, 1, SQL_C_WCHAR, wide, 0, &length));
            EXPECT_EQ(SQL_NO_TOTAL, length);
            // Less than one code unit, then a buffer for the terminator alone: nothing of the
            // value, then all of it.
            wide[0] = u'x';
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, cursor.GetData(m_ard, 1, SQL_C_WCHAR, wide, 1, &length));
            EXPECT_EQ(SQL_NO_TOTAL, length);
            // Two bytes hold the terminator, so wide[0] turns from x to 0 and no character is
            // taken from the value.
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, cursor.GetData(m_ard, 1, SQL_C_WCHAR, wide, 2, &length));
            EXPECT_EQ(0, wide[0]);
            // After three calls without room the value still arrives from its first character: 6
            // bytes for "abc", with SQL_SUCCESS because its end is reached.
            EXPECT_EQ(SQL_SUCCESS, cursor.GetData(m_ard, 1, SQL_C_WCHAR, wide, sizeof(wide), &length));
            EXPECT_EQ(6, length);
            EXPECT_EQ(std::u16string(u"abc"), std::u16string(reinterpret_cast<const char16_t*>(wide)));
        }
    }
}
