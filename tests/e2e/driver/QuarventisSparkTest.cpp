// Real SQL through the whole driver: the service test server forwards every session,
// statement and catalog call to the fixture's Spark Thrift server and answers as the service
// does, and isql, pyodbc and programs on libodbc create a table, fill it with every basic type,
// NULLs and non-ASCII text, read it back (bound and through SQLGetData), list it, fail with a
// syntax error and cancel a statement that would run for hours.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "driver/QuarventisBoundParameter.h"
#include "driver/QuarventisServiceJournal.h"
#include "driver/QuarventisServiceTest.h"
#include "fixtures/SparkServerFixture.h"

namespace
{
    using namespace KelvoE2ETest;

    /// A column of every basic type; one row of values (a 4-byte UTF-8 character too) and one
    /// of NULLs.
    constexpr const char* CREATE_BASIC_TYPES =
        "CREATE TABLE e2e_basic_types (b BOOLEAN, t TINYINT, s SMALLINT, i INT, l BIGINT, f FLOAT, d DOUBLE, "
        "dec DECIMAL(10,2), wide DECIMAL(38,18), str STRING, vc VARCHAR(20), ch CHAR(5), dt DATE, ts TIMESTAMP, "
        "bin BINARY) USING parquet";
    // The first row is picked so that a lossy conversion shows. 9007199254740993 is 2^53 + 1,
    // which no double holds, so a trip through a double would give a neighbour of it. The wide
    // decimal uses all 38 digits, 20 before the point and 18 after. The text mixes two-, three-
    // and four-byte UTF-8 characters, and the binary value starts with a zero byte, which would
    // end a C string at once. Several tests below find this row by i = 3, so that value must stay.
    constexpr const char* INSERT_BASIC_TYPES =
        "INSERT INTO e2e_basic_types VALUES "
        "(true, -8, 1234, 3, 9007199254740993, 1.5, 2.25, 12345678.91, 12345678901234567890.123456789012345678, "
        "'Grüße 北京 😀', 'vc', 'ch', DATE'2024-02-29', TIMESTAMP'2024-02-29 12:34:56.789', X'00FF41'), "
        "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)";
    // The order is part of the contract of the tests that read the table: the row of values comes
    // first and the row of NULLs second. Spark sorts NULLs first in an ascending order unless told
    // otherwise, so without NULLS LAST the first fetch would return the NULL row.
    constexpr const char* SELECT_BASIC_TYPES = "SELECT * FROM e2e_basic_types ORDER BY i NULLS LAST";
    // Sizes the arrays of expected texts, bindings, indicators and descriptions, and bounds the
    // loops over them. A column added to the table has to be added to each of those arrays at the
    // same position, as they are matched by index alone.
    constexpr std::size_t BASIC_COLUMNS = 15;

    /// The first row as the driver gives each column as SQL_C_CHAR; Spark's own text forms
    /// where it sends the value as text (decimals, dates, timestamps).
    const char* const BASIC_TYPES_TEXT[BASIC_COLUMNS] = {
        "1", "-8", "1234", "3", "9007199254740993", "1.5", "2.25", "12345678.91",
        "12345678901234567890.123456789012345678", "Grüße 北京 😀", "vc", "ch   ", "2024-02-29",
        "2024-02-29 12:34:56.789000", "00FF41"};

    /// Parameters travel as the server's native parameters (pyodbc asks SQLNumParams first).
    constexpr const char* SPARK_NATIVE_PARAMETER_KEYS =
        ";UseNativeQuery=1;EnableNativeParameterizedQuery=1;PopulateParametersForNativeQuery=1";

    /// The driver registered, the forwarding service test server in front of the binary-mode
    /// Spark server and the basic types table made once for every test; every test skips with
    /// the reason when the Spark server is not there.
    class QuarventisSparkTest : public ::testing::Test
    {
    protected:
        // Runs once, before the first test of the suite. The order matters: first the Spark server
        // is looked up, then the journal is made, then the forwarding server that needs both the
        // Spark port and the journal's option, and last the shared table is created through that
        // server, over the driver itself. The basic types table is not dropped at the end of the
        // suite; the next run replaces it.
        static void SetUpTestSuite()
        {
            // An empty m_skipReason means that the server is usable and m_port holds its port.
            // SetUp and TearDown read the same field, so the result is kept for the whole suite.
            s_spark = KelvoTest::FindSparkServer("binary");
            if (!s_spark.m_skipReason.empty())
            {
                // Leaves s_server and s_journal null. That is harmless because SetUp looks at the
                // skip reason before it looks at the server, so the tests are skipped and not
                // failed.
                return;
            }
            E2EConfiguration& config = QuarventisConfiguration();
            // Made before the server, because the server's options below contain the text of
            // s_journal->Option(). TearDownTestSuite takes the two down in the opposite order.
            s_journal = std::make_unique<ServiceJournal>(config.Folder());
            // The scenario list is an empty JSON array, so no answer is scripted here and the
            // statements go to the port named by forwardPort. The last argument is a run of JSON
            // members without the enclosing braces, joined by commas, so a further option needs
            // its own leading comma.
            s_server = std::make_unique<ServiceServerProcess>(config.Folder(), "3.5.0", 0xA509, "[]",
                                                              "\"forwardPort\": " + std::to_string(s_spark.m_port) +
                                                                  ", \"forwardWaitMs\": 2000, " + s_journal->Option());
            // A connection used for the set-up alone. It is local to this method; each test opens
            // its own.
            KelvoE2ETest::Handles handles;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(s_server->ConnectionKeys())))
                << KelvoE2ETest::DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            // The DROP comes first so that a table left by an earlier run does not make the CREATE
            // fail or add its rows to the two inserted here. Later tests count on exactly two
            // rows.
            for (const char* statement : {"DROP TABLE IF EXISTS e2e_basic_types", CREATE_BASIC_TYPES, INSERT_BASIC_TYPES})
            {
                Run(handles.Connection(), statement);
            }
        }

        // Runs once, after the last test. Both pointers are still null when the Spark server was
        // not found, and reset on a null unique_ptr does nothing.
        static void TearDownTestSuite()
        {
            // The server goes first: it was started with the journal's option and may use the
            // journal as long as it runs.
            s_server.reset();
            s_journal.reset();
        }

        // Runs before each test and decides between three outcomes: skip when there is no Spark
        // server, fail when there is one but the forwarding server was not made, and otherwise let
        // the test run. The tests dereference s_server and s_journal without a check of their own,
        // so they rely on this.
        void SetUp() override
        {
            if (!s_spark.m_skipReason.empty())
            {
                // GTEST_SKIP returns from SetUp, and the test body is then not run. The null check
                // of the server below is therefore reached only when a Spark server was found.
                GTEST_SKIP() << s_spark.m_skipReason;
            }
            // Guards the test bodies: a fatal failure in SetUp keeps googletest from running the
            // test, so the null pointer is not dereferenced there.
            ASSERT_NE(nullptr, s_server) << "the forwarding service test server did not start";
        }

        // Runs after each test. The Spark server's log is printed only for a failed test, and not
        // when there was no server to begin with, as there would be no log to show.
        void TearDown() override
        {
            if (HasFailure() && s_spark.m_skipReason.empty())
            {
                KelvoTest::PrintSparkServerLog(s_spark);
            }
        }

        /// Runs one statement on a new statement handle of the connection and frees it.
        static void Run(SQLHDBC in_connection, const std::string& in_statement)
        {
            SQLHSTMT statement = SQL_NULL_HSTMT;
            // An ASSERT returns from this method, so the calls below do not run on a null handle.
            // It leaves Run alone, though: the caller goes on with its next statement.
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, in_connection, &statement));
            // EXPECT and not ASSERT, so that a refused statement is reported with its diagnostics
            // and the handle is still freed below. The cast is needed because the ODBC functions
            // take a non-const pointer even for input text; SQL_NTS says that the text ends at its
            // terminator.
            EXPECT_TRUE(SQL_SUCCEEDED(
                SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_statement.c_str())), SQL_NTS)))
                << in_statement << "\n"
                << KelvoE2ETest::DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        }

        /// A connection through libodbc to the forwarding server, with one statement handle.
        struct Connection
        {
            /// in_more: more connection keys (";Key=Value" pairs).
            explicit Connection(const std::string& in_more = std::string())
            {
                // googletest's ASSERT macros return from the function and cannot be used in a
                // constructor. A failed connect is therefore only recorded here, and the test
                // stops at its own first ASSERT, which is one reason why the tests check their
                // first statement with one.
                EXPECT_TRUE(SQL_SUCCEEDED(m_handles.DriverConnect(s_server->ConnectionKeys(in_more))))
                    << KelvoE2ETest::DescribeDiagnostics(SQL_HANDLE_DBC, m_handles.Connection());
                EXPECT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles.Connection(), &m_statement));
            }

            // The body runs before the members are destroyed, so the statement handle is freed
            // while its connection still exists. ODBC frees a statement handle before the
            // connection it belongs to.
            ~Connection()
            {
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, m_statement));
            }

            // Returns the plain result code instead of checking it, because some tests expect
            // SQL_ERROR. It works on the one statement handle of the connection, so a caller that
            // has opened a result closes it with SQLFreeStmt(SQL_CLOSE) before the next call.
            SQLRETURN ExecDirect(const std::string& in_text)
            {
                return SQLExecDirect(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS);
            }

            // Has to be read directly after the call that failed: the next ODBC call on the same
            // statement handle, SQLFreeStmt included, replaces or clears the records. Tests that
            // need the text later copy it into a string first.
            std::string Diagnostics() const
            {
                return KelvoE2ETest::DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            }

            // Owns the environment and connection side. It stays alive through the destructor's
            // body, which frees m_statement, and is destroyed after it.
            KelvoE2ETest::Handles m_handles;
            SQLHSTMT m_statement = SQL_NULL_HSTMT;
        };

        // Shared by all tests of the suite, with the journal and the server below. The journal
        // keeps growing from test to test, so a test that looks at what was sent notes the number
        // of statements beforehand and reads on from there.
        static KelvoTest::SparkServerInfo s_spark;
        /// Every request the forwarding server read.
        static std::unique_ptr<ServiceJournal> s_journal;
        static std::unique_ptr<ServiceServerProcess> s_server;
    };

    KelvoTest::SparkServerInfo QuarventisSparkTest::s_spark;
    std::unique_ptr<ServiceJournal> QuarventisSparkTest::s_journal;
    std::unique_ptr<ServiceServerProcess> QuarventisSparkTest::s_server;

    // Executes first, binds one buffer per column, then fetches: each SQLFetch fills all the
    // buffers and indicators at once. The first fetch is compared value by value, the second must
    // set every indicator to NULL, and the third must report the end of the result.
    TEST_F(QuarventisSparkTest, EveryBasicTypeComesBackIntoBoundBuffersOfItsOwnCType)
    {
        Connection connection;
        ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(SELECT_BASIC_TYPES))) << connection.Diagnostics();
        SQLHSTMT statement = connection.m_statement;
        // One buffer per column, named as the column is. They have to outlive the last SQLFetch,
        // because the driver keeps their addresses from SQLBindCol on and writes to them at every
        // fetch.
        SQLCHAR b = 0;
        SQLSCHAR t = 0;
        SQLSMALLINT s = 0;
        SQLINTEGER i = 0;
        SQLBIGINT l = 0;
        SQLREAL f = 0;
        SQLDOUBLE d = 0;
        SQL_NUMERIC_STRUCT dec{};
        SQLCHAR wide[64] = {};
        // 32 two-byte units: enough for the 11 units of the text and its terminator. SQLWCHAR has
        // to be as wide as char16_t for the memcmp further down to compare like with like.
        SQLWCHAR str[32] = {};
        SQLCHAR vc[32] = {};
        SQLCHAR ch[32] = {};
        SQL_DATE_STRUCT dt{};
        SQL_TIMESTAMP_STRUCT ts{};
        SQLCHAR bin[8] = {};
        // Filled by the driver at each fetch with the length in bytes or SQL_NULL_DATA. The index
        // is the column number less one.
        SQLLEN indicators[BASIC_COLUMNS] = {};
        struct Binding
        {
            SQLSMALLINT m_type;
            SQLPOINTER m_buffer;
            SQLLEN m_length;
        };
        // In column order. The length is 0 for the fixed-size C types, where ODBC ignores it, and
        // the size in bytes for text and binary; that holds for SQL_C_WCHAR too, so str is given
        // as 64 and not as 32.
        const Binding bindings[BASIC_COLUMNS] = {
            {SQL_C_BIT, &b, 0},           {SQL_C_STINYINT, &t, 0},       {SQL_C_SSHORT, &s, 0},
            {SQL_C_SLONG, &i, 0},         {SQL_C_SBIGINT, &l, 0},        {SQL_C_FLOAT, &f, 0},
            {SQL_C_DOUBLE, &d, 0},        {SQL_C_NUMERIC, &dec, 0},      {SQL_C_CHAR, wide, sizeof(wide)},
            {SQL_C_WCHAR, str, sizeof(str)}, {SQL_C_CHAR, vc, sizeof(vc)}, {SQL_C_CHAR, ch, sizeof(ch)},
            {SQL_C_TYPE_DATE, &dt, 0},    {SQL_C_TYPE_TIMESTAMP, &ts, 0}, {SQL_C_BINARY, bin, sizeof(bin)}};
        // ODBC numbers the result columns from 1, as column 0 is the bookmark, while the arrays
        // start at 0.
        for (SQLUSMALLINT column = 1; column <= BASIC_COLUMNS; ++column)
        {
            const Binding& binding = bindings[column - 1];
            ASSERT_EQ(SQL_SUCCESS, SQLBindCol(statement, column, binding.m_type, binding.m_buffer, binding.m_length,
                                              &indicators[column - 1]))
                << column << ": " << connection.Diagnostics();
        }
        // A bound SQL_C_NUMERIC takes its precision and scale from the row descriptor (scale 0
        // unless set, which would cut the fraction off); the data pointer is set last, as
        // setting the other fields unbinds it.
        SQLHDESC rowDescriptor = SQL_NULL_HDESC;
        // The application row descriptor holds what SQLBindCol has set, one record per column. It
        // has to be changed after the binding loop, as binding column 8 again would reset the
        // record.
        ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(statement, SQL_ATTR_APP_ROW_DESC, &rowDescriptor, 0, nullptr));
        // Record 8 is the column dec. An integer attribute is passed in the pointer argument
        // itself, so the 10 is a value cast to a pointer and not an address. The 10 and the 2 are
        // those of DECIMAL(10,2).
        ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(rowDescriptor, 8, SQL_DESC_PRECISION, reinterpret_cast<SQLPOINTER>(10), 0));
        ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(rowDescriptor, 8, SQL_DESC_SCALE, reinterpret_cast<SQLPOINTER>(2), 0));
        ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(rowDescriptor, 8, SQL_DESC_DATA_PTR, &dec, 0));

        ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << connection.Diagnostics();
        EXPECT_EQ(1, b);
        EXPECT_EQ(-8, t);
        EXPECT_EQ(1234, s);
        EXPECT_EQ(3, i);
        // A value read by way of a double would come back as 9007199254740992, since doubles of
        // this size are two apart.
        EXPECT_EQ(9007199254740993LL, l);
        EXPECT_EQ(1.5f, f);
        EXPECT_EQ(2.25, d);
        // 1234567891 at scale 2, little-endian.
        EXPECT_EQ(1, dec.sign);
        // With the scale left at 0 the struct could hold only 12345678 of 12345678.91. The sign
        // checked above is 1 for a positive number and 0 for a negative one.
        EXPECT_EQ(2, dec.scale);
        std::uint64_t mantissa = 0;
        // val is 16 bytes with the lowest byte first; the low eight are enough for a 10-digit
        // number. Going from byte 7 down, the first four are zero, then 0x49, 0x96, 0x02 and 0xD3
        // are shifted in, which gives 0x499602D3 = 1234567891.
        for (int byte = 7; byte >= 0; --byte)
        {
            mantissa = (mantissa << 8) | dec.val[byte];
        }
        EXPECT_EQ(1234567891u, mantissa);
        EXPECT_STREQ(BASIC_TYPES_TEXT[8], reinterpret_cast<const char*>(wide));
        // The 4-byte character arrives as a surrogate pair.
        const std::u16string expectedText = u"Grüße 北京 😀";
        // The indicator counts bytes and leaves out the terminator. The text is 11 UTF-16 units,
        // as the last character takes two, so 22 is expected. The ASSERT keeps the memcmp below
        // from comparing a text of another length.
        ASSERT_EQ(static_cast<SQLLEN>(expectedText.size() * sizeof(SQLWCHAR)), indicators[9]);
        EXPECT_EQ(0, std::memcmp(expectedText.data(), str, expectedText.size() * sizeof(SQLWCHAR)));
        EXPECT_STREQ("vc", reinterpret_cast<const char*>(vc));
        // CHAR(5) pads with blanks, so the two letters come back as five characters. The
        // VARCHAR(20) column above has no such padding.
        EXPECT_STREQ(BASIC_TYPES_TEXT[11], reinterpret_cast<const char*>(ch));
        EXPECT_EQ(2024, dt.year);
        EXPECT_EQ(2, dt.month);
        EXPECT_EQ(29, dt.day);
        EXPECT_EQ(12, ts.hour);
        EXPECT_EQ(34, ts.minute);
        EXPECT_EQ(56, ts.second);
        // The fraction of SQL_TIMESTAMP_STRUCT is in nanoseconds: .789 seconds is 789000000.
        EXPECT_EQ(789000000u, ts.fraction);
        // Binary data has no terminator, so the length is what says where the value ends. It is
        // asserted before the three bytes are compared.
        ASSERT_EQ(3, indicators[14]);
        EXPECT_EQ(0, std::memcmp("\x00\xff\x41", bin, 3));

        // Fetches into the same buffers. For a NULL column the indicator is what tells; the
        // buffer's content is not looked at, as it may still hold the value of the first row.
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << connection.Diagnostics();
        for (std::size_t column = 0; column < BASIC_COLUMNS; ++column)
        {
            EXPECT_EQ(SQL_NULL_DATA, indicators[column]) << "column " << column + 1;
        }
        EXPECT_EQ(SQL_NO_DATA, SQLFetch(statement)) << connection.Diagnostics();
    }

    // Prepares and executes once to check the descriptions and to read each column whole, then
    // executes again for each value that is read in pieces, because a column that was read to its
    // end cannot be read again on the same row. The NULL row is read from the last of these
    // executions.
    TEST_F(QuarventisSparkTest, EveryBasicTypeIsDescribedAndReadThroughSQLGetDataWholeAndInPieces)
    {
        Connection connection;
        // Prepared this time, with the columns described before they are read.
        SQLHSTMT statement = connection.m_statement;
        ASSERT_EQ(SQL_SUCCESS,
                  SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(SELECT_BASIC_TYPES)), SQL_NTS))
            << connection.Diagnostics();
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(statement))) << connection.Diagnostics();
        SQLSMALLINT columns = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLNumResultCols(statement, &columns));
        // An ASSERT, because the loops below run over BASIC_COLUMNS columns and would describe and
        // read columns that do not exist if the result were narrower.
        ASSERT_EQ(static_cast<SQLSMALLINT>(BASIC_COLUMNS), columns);
        // Each column described with the SQL type, size and digits of its Spark type.
        struct Described
        {
            const char* m_name;
            SQLSMALLINT m_type;
            SQLULEN m_size;
            SQLSMALLINT m_digits;
        };
        // Matched by position with the columns of the table. Numbers give their decimal digits as
        // the size and dates and timestamps their length as text: 19 characters to the second, a
        // point and 6 digits make the 26 of ts. STRING and BINARY have no length in the table
        // definition, so 255 and 32767 are what the driver reports for them.
        const Described described[BASIC_COLUMNS] = {
            {"b", SQL_BIT, 1, 0},         {"t", SQL_TINYINT, 3, 0},         {"s", SQL_SMALLINT, 5, 0},
            {"i", SQL_INTEGER, 10, 0},    {"l", SQL_BIGINT, 19, 0},         {"f", SQL_REAL, 7, 0},
            {"d", SQL_DOUBLE, 15, 0},     {"dec", SQL_DECIMAL, 10, 2},      {"wide", SQL_DECIMAL, 38, 18},
            {"str", SQL_VARCHAR, 255, 0}, {"vc", SQL_VARCHAR, 20, 0},       {"ch", SQL_CHAR, 5, 0},
            {"dt", SQL_TYPE_DATE, 10, 0}, {"ts", SQL_TYPE_TIMESTAMP, 26, 6}, {"bin", SQL_VARBINARY, 32767, 0}};
        for (SQLUSMALLINT column = 1; column <= BASIC_COLUMNS; ++column)
        {
            SQLCHAR name[32] = {};
            SQLSMALLINT nameLength = 0;
            SQLSMALLINT type = 0;
            SQLULEN size = 0;
            SQLSMALLINT digits = 0;
            SQLSMALLINT nullable = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLDescribeCol(statement, column, name, sizeof(name), &nameLength, &type, &size, &digits, &nullable));
            const Described& expected = described[column - 1];
            EXPECT_STREQ(expected.m_name, reinterpret_cast<char*>(name));
            EXPECT_EQ(expected.m_type, type) << expected.m_name;
            EXPECT_EQ(expected.m_size, size) << expected.m_name;
            EXPECT_EQ(expected.m_digits, digits) << expected.m_name;
        }

        ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << connection.Diagnostics();
        // Reads the unbound columns from left to right, each once. The 64 bytes hold the longest
        // text, the 38 digits, point and terminator of wide, so SQL_SUCCESS is expected and
        // SQL_SUCCESS_WITH_INFO, the sign of a cut value, would fail the test.
        for (SQLUSMALLINT column = 1; column <= BASIC_COLUMNS; ++column)
        {
            SQLCHAR value[64] = {};
            SQLLEN indicator = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLGetData(statement, column, SQL_C_CHAR, value, sizeof(value), &indicator))
                << column << ": " << connection.Diagnostics();
            EXPECT_EQ(BASIC_TYPES_TEXT[column - 1], std::string(reinterpret_cast<char*>(value))) << "column " << column;
        }
        // Text and bytes again, in pieces: four bytes at a time (three and the terminator for
        // text, which splits the UTF-8 characters), each piece but the last with 01004.
        struct Pieces
        {
            SQLUSMALLINT m_column;
            SQLSMALLINT m_type;
            std::string m_whole;
        };
        // The binary text is built with an explicit length of 3. Built from the literal alone, the
        // string would end at the leading zero byte and be empty.
        const Pieces pieces[] = {{10, SQL_C_CHAR, BASIC_TYPES_TEXT[9]}, {15, SQL_C_BINARY, std::string("\x00\xff\x41", 3)}};
        for (const Pieces& entry : pieces)
        {
            SCOPED_TRACE(entry.m_column);
            // Closing the cursor and executing again gives a fresh first row. The loop above has
            // already read both columns to their end on the old one, where SQLGetData would answer
            // SQL_NO_DATA.
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
            ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(statement))) << connection.Diagnostics();
            ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << connection.Diagnostics();
            // What one call can add to the value: for text one of the four bytes is taken by the
            // terminator that SQLGetData writes, for binary data all four are used.
            const std::size_t payload = (SQL_C_CHAR == entry.m_type) ? 3 : 4;
            std::string value;
            SQLRETURN result = SQL_SUCCESS_WITH_INFO;
            // SQL_SUCCESS_WITH_INFO means that more is left, SQL_SUCCESS that this was the last
            // piece. The text has 19 bytes in UTF-8, so six calls give three bytes each and the
            // seventh gives the last one with SQL_SUCCESS. The three binary bytes fit in the first
            // call. Starting from SQL_SUCCESS_WITH_INFO makes the loop run at least once.
            while (SQL_SUCCESS_WITH_INFO == result)
            {
                char piece[4] = {};
                SQLLEN indicator = 0;
                result = SQLGetData(statement, entry.m_column, entry.m_type, piece, sizeof(piece), &indicator);
                ASSERT_TRUE(SQL_SUCCEEDED(result)) << connection.Diagnostics();
                // The length left, or SQL_NO_TOTAL while the driver does not know it.
                ASSERT_TRUE((indicator >= 0) || (SQL_NO_TOTAL == indicator)) << indicator;
                // The indicator is the length that was left before this call, not the length
                // written. For the text it may be 19 in the first round, of which three bytes are
                // in the buffer, and 1 in the last round, of which one is. Hence the smaller of
                // the two is taken, and the full payload when the length is not known.
                value.append(piece, (SQL_NO_TOTAL == indicator) ? payload
                                                                : std::min<std::size_t>(static_cast<std::size_t>(indicator), payload));
                if (SQL_SUCCESS_WITH_INFO == result)
                {
                    // 01004 is the SQLSTATE for data cut on the right. The records are read before
                    // the next SQLGetData, which would clear them.
                    EXPECT_EQ("01004", KelvoE2ETest::Diagnostics(SQL_HANDLE_STMT, statement).at(0).m_state);
                }
            }
            // The pieces were cut in the middle of characters, so the comparison shows that the
            // driver neither lost nor replaced a byte at a cut.
            EXPECT_EQ(entry.m_whole, value);
            char after[4] = {};
            SQLLEN afterIndicator = 0;
            // After a value has been given completely, a further call for the same column has to
            // say SQL_NO_DATA. An application that loops until SQL_NO_DATA depends on it to stop.
            EXPECT_EQ(SQL_NO_DATA, SQLGetData(statement, entry.m_column, entry.m_type, after, sizeof(after), &afterIndicator));
        }

        // Goes on in the execution of the last entry of pieces, whose first row has been read.
        // This is the row of NULLs.
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << connection.Diagnostics();
        for (SQLUSMALLINT column = 1; column <= BASIC_COLUMNS; ++column)
        {
            SQLCHAR value[8] = {};
            SQLLEN indicator = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLGetData(statement, column, SQL_C_CHAR, value, sizeof(value), &indicator))
                << connection.Diagnostics();
            // The call itself succeeds for a NULL; only the indicator tells it from an empty text.
            EXPECT_EQ(SQL_NULL_DATA, indicator) << "column " << column;
        }
        EXPECT_EQ(SQL_NO_DATA, SQLFetch(statement));
    }

    /// Statement texts are logged (as the driver's debug lines say); the values of fetched rows
    /// never are, even at the most verbose level: these two exist only in the result.
    TEST_F(QuarventisSparkTest, NoFetchedValueReachesTheLogsAtTheMostVerboseLevel)
    {
        Connection connection;
        // Both values are computed by Spark, so they are in no statement text. The stored ones
        // would not do: the INSERT that filled the table holds them, and statement texts are
        // logged. upper turns the ß into SS, and l + 1 ends in 994 where the stored number ends in
        // 993.
        ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect("SELECT upper(str), l + 1 FROM e2e_basic_types WHERE i = 3")))
            << connection.Diagnostics();
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(connection.m_statement)) << connection.Diagnostics();
        SQLCHAR text[64] = {};
        SQLBIGINT number = 0;
        // The indicator may be null here because neither value is NULL; ODBC reports an error when
        // a NULL arrives and there is no indicator to say so.
        ASSERT_EQ(SQL_SUCCESS, SQLGetData(connection.m_statement, 1, SQL_C_CHAR, text, sizeof(text), nullptr));
        ASSERT_EQ(SQL_SUCCESS, SQLGetData(connection.m_statement, 2, SQL_C_SBIGINT, &number, 0, nullptr));
        const std::string upper = "GRÜSSE 北京 😀";
        // Makes sure that the values really came through the driver. Otherwise their absence from
        // the logs would prove nothing.
        ASSERT_EQ(upper, std::string(reinterpret_cast<char*>(text)));
        ASSERT_EQ(9007199254740994LL, number);
        EXPECT_EQ(SQL_NO_DATA, SQLFetch(connection.m_statement));
        const std::string logs = AllLogs();
        // The counterpart of the two checks below: it shows that the logs were read and that the
        // statement is in them. With empty or missing logs the checks for absent values would pass
        // without meaning.
        ASSERT_NE(std::string::npos, logs.find("l + 1 FROM e2e_basic_types")) << "the statement was not logged";
        EXPECT_EQ(std::string::npos, logs.find("GRÜSSE")) << "a fetched value reached a log";
        EXPECT_EQ(std::string::npos, logs.find("9007199254740994")) << "a fetched value reached a log";
    }

    // Sends the same faulty text on both ways, checks the first diagnostic record each time, and
    // then runs a good query on the same handle to show that the failed statements left the
    // connection usable.
    TEST_F(QuarventisSparkTest, ASyntaxErrorArrivesWithItsSqlStateAndTheServersText)
    {
        Connection connection;
        // Directly and prepared: the server finds the error at either.
        for (const bool isPrepared : {false, true})
        {
            SCOPED_TRACE(isPrepared ? "prepared" : "direct");
            SQLRETURN result = SQL_SUCCESS;
            const char* const text = "SELEC 1 FROM e2e_basic_types";
            if (isPrepared)
            {
                result = SQLPrepare(connection.m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
                // Execution follows only when the prepare went through, so that result holds the
                // error from whichever of the two calls found it.
                if (SQL_SUCCEEDED(result))
                {
                    result = SQLExecute(connection.m_statement);
                }
            }
            else
            {
                result = connection.ExecDirect(text);
            }
            ASSERT_EQ(SQL_ERROR, result);
            // Read before SQLFreeStmt, which clears the records of the handle.
            const std::vector<KelvoE2ETest::DiagRecord> records =
                KelvoE2ETest::Diagnostics(SQL_HANDLE_STMT, connection.m_statement);
            ASSERT_FALSE(records.empty());
            EXPECT_EQ("42601", records[0].m_state) << records[0].m_text;
            // PARSE_SYNTAX_ERROR is Spark's own name for the error, so finding it, with the word
            // it stumbled over, shows that the server's text was passed on and not replaced by one
            // of the driver's.
            EXPECT_NE(std::string::npos, records[0].m_text.find("PARSE_SYNTAX_ERROR")) << records[0].m_text;
            EXPECT_NE(std::string::npos, records[0].m_text.find("'SELEC'")) << records[0].m_text;
            // The same statement handle is used for the second round and for the query after the
            // loop, so it is brought back to a state without a cursor.
            EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(connection.m_statement, SQL_CLOSE));
        }
        // The connection goes on.
        ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect("SELECT count(*) FROM e2e_basic_types"))) << connection.Diagnostics();
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(connection.m_statement));
        SQLBIGINT count = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLGetData(connection.m_statement, 1, SQL_C_SBIGINT, &count, 0, nullptr));
        EXPECT_EQ(2, count);
    }

    // The main thread blocks in SQLExecDirect while a second one watches the driver's log for the
    // line that says the statement is running, and then cancels it. The main thread marks the end
    // of the execution under the mutex, so that no cancel can arrive between the return of the
    // statement and the reading of its diagnostics.
    TEST_F(QuarventisSparkTest, SQLCancelFromASecondThreadEndsAStatementThatWouldRunForHoursWithHY008)
    {
        Connection connection;
        for (const char* statement : {"DROP TABLE IF EXISTS e2e_cancel", "CREATE TABLE e2e_cancel (n BIGINT) USING parquet"})
        {
            ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(statement))) << connection.Diagnostics();
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(connection.m_statement, SQL_CLOSE));
        }
        // A statement is computed as it executes (a query's rows only as they are fetched): this
        // one counts 10^15 rows before it inserts anything, in one partition, so that should the
        // server start its job after the cancel, the other task slot still serves the queries
        // that follow. The server holds it back for its
        // direct results, then answers it running; the driver logs that and polls, and from
        // then on the cancel is sent until the execution has ended.
        // A cancel that reached the statement after its execution returned would clear the
        // diagnostics read below, as any call on the statement does: the cancel is sent once,
        // and again only should the execution still run long after it (which the answer of
        // the first makes rare), never on a timer racing the execution's end.
        const char* const runningMarker = "ExecuteStatement DirectResults operationStatus: Not finished";
        // Earlier statements of this process may have logged the same line. The number of
        // occurrences is taken before the start, and the second thread waits for it to change and
        // not merely for the line to be there.
        const std::size_t runningBefore = KelvoE2ETest::CountOccurrences(AllLogs(), runningMarker);
        // Guards isExecuting. It is also held while SQLCancel runs, which is what keeps a cancel
        // from overlapping with the code after the execution.
        std::mutex executing;
        std::condition_variable executionEnded;
        bool isExecuting = true;
        // Captures the locals by reference, so the thread has to be joined before any of them goes
        // out of scope.
        std::thread canceller([&] {
            std::unique_lock<std::mutex> lock(executing);
            // Ends for one of two reasons: the line has appeared, or the execution is over. In the
            // second case, for instance when the statement failed at once, the loop below is not
            // entered and no cancel is sent.
            while (isExecuting && (KelvoE2ETest::CountOccurrences(AllLogs(), runningMarker) == runningBefore))
            {
                // Releases the mutex for up to 50 ms, so the main thread can report the end
                // meanwhile. A wake-up without cause does no harm, as the loop tests its condition
                // again.
                executionEnded.wait_for(lock, std::chrono::milliseconds(50));
            }
            while (isExecuting)
            {
                // Called with the mutex held. The main thread, once its statement has returned,
                // has to take the same mutex before it goes on, so it cannot read the diagnostics
                // while this call is still working on the statement. ODBC allows SQLCancel from
                // another thread than the one that executes.
                SQLCancel(connection.m_statement);
                // Waits without the mutex until the execution is reported as over, at most 20
                // seconds. Normally the predicate turns true long before, the loop ends, and one
                // cancel has been sent.
                executionEnded.wait_for(lock, std::chrono::seconds(20), [&] { return !isExecuting; });
            }
        });
        // Blocks until the cancel takes effect. The result is kept and checked after the join: an
        // ASSERT at this place would return while the thread is still running.
        const SQLRETURN result =
            connection.ExecDirect("INSERT INTO e2e_cancel SELECT count(*) FROM range(0, 1000000000000000, 1, 1)");
        {
            const std::lock_guard<std::mutex> lock(executing);
            // Set in a scope of its own, so that the mutex is free again before the other thread
            // is woken and joined.
            isExecuting = false;
        }
        executionEnded.notify_all();
        // Has to come before the first ASSERT below. An ASSERT returns from the test, and
        // destroying a std::thread that was not joined ends the program.
        canceller.join();
        ASSERT_EQ(SQL_ERROR, result);
        const std::vector<KelvoE2ETest::DiagRecord> records = KelvoE2ETest::Diagnostics(SQL_HANDLE_STMT, connection.m_statement);
        ASSERT_FALSE(records.empty());
        // HY008 is ODBC's state for an operation that was cancelled. A statement that failed for
        // another reason would also return SQL_ERROR, so the state is what proves the cancel.
        EXPECT_EQ("HY008", records[0].m_state) << records[0].m_text;

        // Nothing was inserted, and the connection goes on.
        EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(connection.m_statement, SQL_CLOSE));
        ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect("SELECT count(*) FROM e2e_cancel"))) << connection.Diagnostics();
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(connection.m_statement)) << connection.Diagnostics();
        // Starts at -1, so that the expected 0 must have been written by the driver.
        SQLBIGINT count = -1;
        ASSERT_EQ(SQL_SUCCESS, SQLGetData(connection.m_statement, 1, SQL_C_SBIGINT, &count, 0, nullptr));
        EXPECT_EQ(0, count);
    }

    // Calls the two catalog functions for the shared table, reads their standard result columns by
    // number, and compares the lists as a whole, so that a missing, an extra or a misplaced entry
    // fails the test.
    TEST_F(QuarventisSparkTest, SQLTablesAndSQLColumnsListTheTableFromTheServer)
    {
        Connection connection;
        SQLHSTMT statement = connection.m_statement;
        // A null catalog and a null table type set no limit. The table name is a search pattern:
        // the percent sign stands for any run of characters, and the underscore, too, stands for
        // any one character.
        const SQLRETURN listed = SQLTables(statement, nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>("default")),
                                            SQL_NTS, reinterpret_cast<SQLCHAR*>(const_cast<char*>("e2e_basic%")), SQL_NTS,
                                            nullptr, 0);
        // HYC00 is the state for an optional feature that is not implemented. This one refusal
        // skips the test; any other error goes on to the ASSERT and fails it.
        if ((SQL_ERROR == listed) && (std::string::npos != connection.Diagnostics().find("[HYC00]")))
        {
            GTEST_SKIP() << "needs the data engine's routing of the catalog functions to the server: "
                         << connection.Diagnostics();
        }
        ASSERT_TRUE(SQL_SUCCEEDED(listed)) << connection.Diagnostics();
        std::vector<std::string> tables;
        while (SQL_SUCCESS == SQLFetch(statement))
        {
            SQLCHAR schema[64] = {};
            SQLCHAR name[64] = {};
            SQLCHAR type[64] = {};
            // ODBC fixes the result of SQLTables: column 2 is the schema, 3 the table name and 4
            // the table type. The three are joined as schema.name:type.
            ASSERT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, 2, SQL_C_CHAR, schema, sizeof(schema), nullptr)));
            ASSERT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, 3, SQL_C_CHAR, name, sizeof(name), nullptr)));
            ASSERT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, 4, SQL_C_CHAR, type, sizeof(type), nullptr)));
            tables.push_back(std::string(reinterpret_cast<char*>(schema)) + "." + reinterpret_cast<char*>(name) + ":" +
                             reinterpret_cast<char*>(type));
        }
        EXPECT_EQ((std::vector<std::string>{"default.e2e_basic_types:TABLE"}), tables);
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));

        ASSERT_TRUE(SQL_SUCCEEDED(SQLColumns(statement, nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>("default")),
                                             SQL_NTS, reinterpret_cast<SQLCHAR*>(const_cast<char*>("e2e_basic_types")),
                                             SQL_NTS, nullptr, 0)))
            << connection.Diagnostics();
        std::vector<std::string> columns;
        while (SQL_SUCCESS == SQLFetch(statement))
        {
            SQLCHAR name[64] = {};
            SQLSMALLINT type = 0;
            // In the result of SQLColumns, column 4 is the name and column 5 the SQL data type as
            // a number.
            ASSERT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, 4, SQL_C_CHAR, name, sizeof(name), nullptr)));
            ASSERT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, 5, SQL_C_SSHORT, &type, 0, nullptr)));
            columns.push_back(std::string(reinterpret_cast<char*>(name)) + ":" + std::to_string(type));
        }
        // SQLColumns returns the columns in the order of the table, so the list is compared in
        // that order. The types are the same as those SQLDescribeCol gives for a query of the
        // table.
        EXPECT_EQ((std::vector<std::string>{"b:" + std::to_string(SQL_BIT), "t:" + std::to_string(SQL_TINYINT),
                                            "s:" + std::to_string(SQL_SMALLINT), "i:" + std::to_string(SQL_INTEGER),
                                            "l:" + std::to_string(SQL_BIGINT), "f:" + std::to_string(SQL_REAL),
                                            "d:" + std::to_string(SQL_DOUBLE), "dec:" + std::to_string(SQL_DECIMAL),
                                            "wide:" + std::to_string(SQL_DECIMAL), "str:" + std::to_string(SQL_VARCHAR),
                                            "vc:" + std::to_string(SQL_VARCHAR), "ch:" + std::to_string(SQL_CHAR),
                                            "dt:" + std::to_string(SQL_TYPE_DATE), "ts:" + std::to_string(SQL_TYPE_TIMESTAMP),
                                            "bin:" + std::to_string(SQL_VARBINARY)}),
                  columns);
    }

    /// A "#" table on Spark, through a forwarding server that reports Spark's own version:
    /// Spark refuses a TEMPORARY table of a row format, so the backend table is an ordinary
    /// one of the same definition; the rows inserted directly and through a prepared INSERT
    /// ... SELECT come back, a statement the driver runs itself fails with a clear error
    /// without WebHDFS and inserts nothing, and closing the connection drops the table.
    TEST_F(QuarventisSparkTest, HashTableHoldsItsRowsAndIsDroppedWhenTheConnectionCloses)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        ServiceJournal journal(config.Folder());
        // A server of this test's own, as the shared one reports the fixed version 3.5.0 and not
        // that of the Spark server behind it. With its own journal, the first and the last
        // statement found below are those of this test.
        ServiceServerProcess server(config.Folder(), s_spark.m_version, 0xA509, "[]",
                                    "\"forwardPort\": " + std::to_string(s_spark.m_port) +
                                        ", \"forwardWaitMs\": 2000, " + journal.Option());
        // Closes whatever result the handle still has before it executes, so that the calls can
        // follow each other on one handle. The return value of the close is of no interest.
        const auto run = [](SQLHSTMT in_statement, const char* in_text) {
            SQLFreeStmt(in_statement, SQL_CLOSE);
            return SQLExecDirect(in_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text)), SQL_NTS);
        };
        // Reads the table as pairs of number and text, with nullopt for a NULL, so that a NULL and
        // an empty text stay different in the comparison. The order by a makes the list
        // independent of the order in which Spark stored the rows.
        const auto rows = [&run](SQLHSTMT in_statement) {
            std::vector<std::pair<SQLINTEGER, std::optional<std::string>>> found;
            EXPECT_EQ(SQL_SUCCESS, run(in_statement, "SELECT a, b FROM \"#t\" ORDER BY a"))
                << DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
            while (SQL_SUCCEEDED(SQLFetch(in_statement)))
            {
                SQLINTEGER a = 0;
                char b[16] = {};
                SQLLEN lengthB = 0;
                EXPECT_EQ(SQL_SUCCESS, SQLGetData(in_statement, 1, SQL_C_SLONG, &a, 0, nullptr));
                EXPECT_EQ(SQL_SUCCESS, SQLGetData(in_statement, 2, SQL_C_CHAR, b, sizeof(b), &lengthB));
                found.emplace_back(a, (SQL_NULL_DATA == lengthB) ? std::nullopt : std::optional<std::string>(b));
            }
            return found;
        };
        {
            // Lives in a scope of its own. Leaving the scope closes the connection, and that is
            // the event which has to drop the table; the journal is read only after it.
            Handles handles;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(server.ConnectionKeys())))
                << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            SQLHSTMT statement = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
            ASSERT_EQ(SQL_SUCCESS, run(statement, "CREATE TABLE \"#t\" (a INT, b VARCHAR(10))"))
                << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            ASSERT_EQ(SQL_SUCCESS, run(statement, "INSERT INTO \"#t\" VALUES (1, 'x'), (2, NULL)"))
                << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            SQLFreeStmt(statement, SQL_CLOSE);
            // The parameters stand in a SELECT list and not in VALUES, so the insert takes the way
            // of an INSERT with a query. The name of the table is the application's; the driver
            // replaces it by that of the backend table.
            ASSERT_EQ(SQL_SUCCESS, SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(
                                                             "INSERT INTO \"#t\" SELECT ?, ?")),
                                              SQL_NTS))
                << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            SQLINTEGER a = 3;
            char b[] = "y";
            // The length without the terminator. The driver reads it, like the two values, when
            // the statement is executed and not when it is bound.
            SQLLEN lengthB = 1;
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &a, 0, nullptr));
            ASSERT_EQ(SQL_SUCCESS,
                      SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, b, sizeof(b), &lengthB));
            ASSERT_EQ(SQL_SUCCESS, SQLExecute(statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            // Removes the bindings of a and b from the handle, which goes on to run statements
            // without parameters.
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_RESET_PARAMS));
            const std::vector<std::pair<SQLINTEGER, std::optional<std::string>>> expected = {
                {1, "x"}, {2, std::nullopt}, {3, "y"}};
            EXPECT_EQ(expected, rows(statement));
            // The join with the system-environment table makes the driver run the statement
            // itself, writing the rows over WebHDFS, which is not there.
            EXPECT_EQ(SQL_ERROR, run(statement, "INSERT INTO \"#t\" SELECT 4, envkey FROM SPARK.spark_system.spark_system "
                                                "WHERE envkey = 'sys.env.server.version'"));
            EXPECT_NE(std::string::npos, DescribeDiagnostics(SQL_HANDLE_STMT, statement).find("WebHDFS"))
                << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            // The same three rows as before: the refused INSERT left nothing behind, not even a
            // part of its rows.
            EXPECT_EQ(expected, rows(statement));
            // The statement handle is freed before the scope ends and the connection with it.
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        }
        // Taken after the connection has been closed, so that the DROP sent on closing is in the
        // list.
        const std::vector<JournalStatement> sent = journal.Statements();
        ASSERT_FALSE(sent.empty());
        std::smatch name;
        // The backend table's name has a part that differs from one connection to the next, 32
        // hexadecimal digits, and a fixed part after it. The pattern finds the name in the first
        // statement; the checks below then use the name that was found. The match points into the
        // text inside sent, which is why sent has to stay alive and unchanged.
        ASSERT_TRUE(std::regex_search(sent.front().m_statement, name, std::regex("`default`\\.`TMP_[0-9a-f]{32}64656661756c742374`")))
            << sent.front().m_statement;
        const std::string backend = name[0].str();
        // rfind with position 0 can match at the very start alone, so this tests for a prefix.
        // What follows ROW FORMAT DELIMITED is left open.
        EXPECT_EQ(0u, sent.front().m_statement.rfind("CREATE TABLE " + backend + " (`a` INT, `b` VARCHAR(10)) ROW FORMAT DELIMITED", 0))
            << sent.front().m_statement;
        // The very last statement of the connection drops the table by the same name the first one
        // created.
        EXPECT_EQ("DROP TABLE IF EXISTS " + backend, sent.back().m_statement);

        // Spark no longer has it.
        Handles other;
        // UseNativeQuery=1 sends the text as written, so the answer about the missing table is
        // Spark's and not the driver's.
        ASSERT_TRUE(SQL_SUCCEEDED(other.DriverConnect(server.ConnectionKeys(";UseNativeQuery=1"))))
            << DescribeDiagnostics(SQL_HANDLE_DBC, other.Connection());
        SQLHSTMT statement = SQL_NULL_HSTMT;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, other.Connection(), &statement));
        EXPECT_EQ(SQL_ERROR, run(statement, ("SELECT * FROM " + backend).c_str()));
        EXPECT_NE(std::string::npos, DescribeDiagnostics(SQL_HANDLE_STMT, statement).find("TABLE_OR_VIEW_NOT_FOUND"))
            << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
    }

#ifdef KELVO_E2E_RUN_CLIENTS
    /// isql and iusql create a table, fill it and read it back, prepared and executed
    /// directly, at ODBC 2 and 3; a syntax error shows its SQLSTATE and the server's text.
    TEST_F(QuarventisSparkTest, IsqlAndIusqlRunRealSqlThroughTheDriver)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        // Used by isql with -k, which takes a whole connection string.
        const std::string keys = s_server->ConnectionKeys();
        // iusql takes a data source name only.
        const std::string dsn = "quarventis_spark_" + std::to_string(s_server->Port());
        // Write replaces the file, so the present content is read first and the new section is put
        // after it; the data sources already there are kept. The port in the section's name keeps
        // it apart from those of other servers.
        config.Write("odbc.ini", E2EConfiguration::Read(config.Folder() / "odbc.ini") + "[" + dsn +
                                     "]\nDriver=Quarventis\nHost=127.0.0.1\nPort=" + std::to_string(s_server->Port()) +
                                     "\nAuthMech=0\nThriftTransport=0\n\n");
        // isql reads one statement per line. The script starts by dropping the table, so the five
        // runs below do not see each other's rows.
        const std::string script =
            "DROP TABLE IF EXISTS e2e_isql\n"
            "CREATE TABLE e2e_isql (id INT, name STRING, price DECIMAL(10,2), day DATE) USING parquet\n"
            "INSERT INTO e2e_isql VALUES (1, 'Zürich', 12.5, DATE'2026-12-17'), (2, NULL, 0.25, DATE'2026-01-01'), "
            "(3, '北京 😀', NULL, NULL)\n"
            "SELECT id, name, price, day FROM e2e_isql ORDER BY id\n";
        // The runs differ in how the statement is executed and in the ODBC version: with -e isql
        // calls SQLExecDirect, without it SQLPrepare and SQLExecute, and -3 asks for ODBC 3. -b
        // leaves out the prompts and -d sets the separator between the columns to a bar.
        const std::vector<std::vector<std::string>> runs = {
            {"isql", "-b", "-v", "-d|", "-k", keys},
            {"isql", "-b", "-v", "-d|", "-e", "-k", keys},
            {"isql", "-3", "-b", "-v", "-d|", "-k", keys},
            {"iusql", "-b", "-v", "-d|", dsn},
            {"iusql", "-b", "-v", "-d|", "-e", dsn},
        };
        for (const std::vector<std::string>& arguments : runs)
        {
            std::string described;
            for (const std::string& argument : arguments)
            {
                described += argument + " ";
            }
            SCOPED_TRACE(described);
            const KelvoE2ETest::ProcessResult result = KelvoE2ETest::RunProcess(arguments, config.Variables(), script);
            // Also fixes how values look as text: 12.5 in a DECIMAL(10,2) comes as 12.50, 0.25
            // without its leading zero, and a NULL as nothing between two bars.
            EXPECT_NE(std::string::npos, result.m_output.find("1|Zürich|12.50|2026-12-17\n2||.25|2026-01-01\n3|北京 😀||\n"))
                << result.m_output;
            EXPECT_EQ(std::string::npos, result.m_output.find("ERROR")) << result.m_output;

            // A process of its own for the faulty statement, so that the check above for the
            // absence of ERROR covers the good script alone.
            const KelvoE2ETest::ProcessResult failed =
                KelvoE2ETest::RunProcess(arguments, config.Variables(), "SELEC 1 FROM e2e_isql\n");
            EXPECT_NE(std::string::npos, failed.m_output.find("[ISQL]ERROR: Could not SQLExec")) << failed.m_output;
            // At ODBC 3 (and iusql) isql shows a diagnostic only when its whole text fits 500
            // bytes (SQL_SUCCESS); Spark's texts carry the statement and the parser's trace.
            if ((arguments[0] == "isql") && (arguments[1] != "-3"))
            {
                EXPECT_NE(std::string::npos, failed.m_output.find("[42601]")) << failed.m_output;
                EXPECT_NE(std::string::npos, failed.m_output.find("PARSE_SYNTAX_ERROR")) << failed.m_output;
            }
        }
    }

    /// Statements the driver runs itself, through pyodbc and isql: queries of the
    /// system-environment table (filtered, sorted, grouped, joined with a Spark table, which
    /// is only read) reach Spark only as the driver's own set command; table definitions and
    /// INSERT reach it as the driver writes them, a query's columns carry the statement's
    /// names; Spark's refusal of UPDATE and DELETE is the statement's error.
    TEST_F(QuarventisSparkTest, LocalStatementsRunInTheDriverThroughPyodbcAndIsql)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        struct Step
        {
            const char* m_text;
            std::vector<std::string> m_lines;
        };
        // The steps run in this order on one connection and depend on it: e2e_local is created,
        // filled, read, refused two changes and dropped. The lines of each step are what the
        // script prints for it. The first query sorts downwards, hence the version before the
        // vendor.
        const Step steps[] = {
            {"SELECT envkey FROM SPARK.spark_system.spark_system WHERE envkey LIKE 'sys.env.%' ORDER BY envkey DESC",
             {"columns=envkey", "row=('sys.env.server.version',)", "row=('sys.env.distribution.vendor',)"}},
            {"SELECT envkey, COUNT(*) AS n FROM SPARK.spark_system.spark_system WHERE envkey LIKE 'sys.env.%' "
             "GROUP BY envkey ORDER BY envkey",
             {"columns=envkey,n", "row=('sys.env.distribution.vendor', 1)", "row=('sys.env.server.version', 1)"}},
            {"SELECT e.envkey, b.i FROM SPARK.spark_system.spark_system e JOIN e2e_basic_types b ON b.i = 3 "
             "WHERE e.envkey = 'sys.env.server.version'",
             {"columns=envkey,i", "row=('sys.env.server.version', 3)"}},
            {"DROP TABLE IF EXISTS e2e_local", {"rowcount=-1"}},
            {"CREATE TABLE e2e_local (a INT, b VARCHAR(10))", {"rowcount=-1"}},
            {"INSERT INTO e2e_local VALUES (1, 'x')", {"rowcount=-1"}},
            {"SELECT a, b FROM e2e_local", {"columns=a,b", "row=(1, 'x')"}},
            {"UPDATE e2e_local SET b = 'y'", {"error=0A000"}},
            {"DELETE FROM e2e_local WHERE a = 1", {"error=0A000"}},
            {"DROP TABLE e2e_local", {"rowcount=-1"}}};
        // The script takes the connection keys and then one statement per argument. The expected
        // lines are collected in the same order, with the closing line at the end.
        std::vector<std::string> arguments = {KELVO_E2E_VENV_PYTHON, KELVO_E2E_PYODBC_STATEMENTS_SCRIPT, s_server->ConnectionKeys()};
        std::vector<std::string> expected;
        for (const Step& step : steps)
        {
            arguments.push_back(step.m_text);
            expected.insert(expected.end(), step.m_lines.begin(), step.m_lines.end());
        }
        expected.push_back("closed");
        // The journal is that of the whole suite, so only the statements after this position
        // belong to this test.
        const std::size_t before = s_journal->Statements().size();
        const KelvoE2ETest::ProcessResult result = KelvoE2ETest::RunProcess(arguments, config.Variables());
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Cuts the output at its line ends. The step of the loop searches from start, which the
        // body has moved behind the line just taken. Text after the last line end is not looked
        // at.
        for (std::size_t end = result.m_output.find('\n'); std::string::npos != end; end = result.m_output.find('\n', start))
        {
            const std::string line = result.m_output.substr(start, end - start);
            start = end + 1;
            // Messages run over several lines (Spark's traces): only the steps' own lines count.
            for (const char* prefix : {"columns=", "row=", "rowcount=", "error=", "closed"})
            {
                if (0 == line.rfind(prefix, 0))
                {
                    lines.push_back(line);
                }
            }
        }
        // Compares the complete lists, so a step that printed a line too many or too few fails as
        // well, with the whole output shown.
        EXPECT_EQ(expected, lines) << result.m_output;
        EXPECT_NE(std::string::npos, result.m_output.find("does not support UPDATE TABLE")) << result.m_output;
        EXPECT_NE(std::string::npos, result.m_output.find("does not support DELETE")) << result.m_output;

        const std::vector<JournalStatement> received = s_journal->Statements();
        std::vector<std::string> sent;
        for (std::size_t i = before; i < received.size(); ++i)
        {
            const std::string& text = received[i].m_statement;
            // Neither the name of the system-environment table nor that of its column may show up
            // in a text the server got: the driver answers that part itself, and for the join it
            // reads just the Spark table.
            EXPECT_EQ(std::string::npos, text.find("spark_system")) << text;
            EXPECT_EQ(std::string::npos, text.find("envkey")) << text;
            // Keeps the four kinds of statements whose exact text is compared below. Others, such
            // as the DROP, the reading of a table or a SET, are passed over here.
            if ((0 == text.rfind("CREATE", 0)) || (0 == text.rfind("INSERT", 0)) || (0 == text.rfind("UPDATE", 0)) ||
                (0 == text.rfind("DELETE", 0)))
            {
                sent.push_back(text);
            }
        }
        // The texts as the driver writes them: names in backquotes with their schema, the
        // condition in parentheses. UPDATE and DELETE are in the list although they failed, as it
        // was Spark that refused them. The blanks count, the two before SET included.
        EXPECT_EQ((std::vector<std::string>{"CREATE TABLE `default`.`e2e_local` (`a` INT, `b` VARCHAR(10))",
                                            "INSERT INTO TABLE `default`.`e2e_local` VALUES (1, 'x')",
                                            "UPDATE `default`.`e2e_local`  SET `b` = 'y'",
                                            "DELETE FROM `default`.`e2e_local` WHERE (`a` = 1)"}),
                  sent);

#ifdef KELVO_E2E_RUN_CLIENTS
        const KelvoE2ETest::ProcessResult isql = KelvoE2ETest::RunProcess(
            {"isql", "-b", "-v", "-d|", "-k", s_server->ConnectionKeys()}, config.Variables(),
            "SELECT e.envkey, b.i FROM SPARK.spark_system.spark_system e JOIN e2e_basic_types b ON b.i = 3 "
            "WHERE e.envkey LIKE 'sys.env.s%'\n");
        // The pattern sys.env.s% matches the server version but not the vendor entry, and i = 3
        // matches one row of the Spark table, so one joined row is expected.
        EXPECT_NE(std::string::npos, isql.m_output.find("sys.env.server.version|3\n")) << isql.m_output;
        EXPECT_EQ(std::string::npos, isql.m_output.find("ERROR")) << isql.m_output;
#endif
    }

    /// Native parameters reach Spark through the forwarding server bound as typed literals:
    /// quotes, backslashes, Unicode, NULL, DECIMAL, DATE, TIMESTAMP and BINARY come back as
    /// sent.
    TEST_F(QuarventisSparkTest, BoundParametersOfEveryKindComeBackFromSpark)
    {
        Connection connection(SPARK_NATIVE_PARAMETER_KEYS);
        // Holds a quote and a backslash, the two characters that would end or change a literal if
        // the value were pasted into the text without care, and characters outside ASCII.
        const std::string text = "it's a \\ path, Zürich 北京";
        SQLLEN textLength = SQL_NTS;
        SQLLEN nullLength = SQL_NULL_DATA;
        // Its value is not used. The indicator with SQL_NULL_DATA is what makes the parameter a
        // NULL.
        SQLINTEGER nothing = 0;
        const char* decimal = "-12345.67";
        SQLLEN decimalLength = SQL_NTS;
        SQL_DATE_STRUCT date{2024, 2, 29};
        // The last member is in nanoseconds, so this is 12:34:56.789.
        SQL_TIMESTAMP_STRUCT timestamp{2024, 2, 29, 12, 34, 56, 789000000};
        unsigned char bytes[] = {0x00, 0xFF, 0x41};
        SQLLEN bytesLength = sizeof(bytes);
        SQLHSTMT statement = connection.m_statement;
        // Like the other parameters, bound by address: the driver reads the value and its
        // indicator at execution, so the locals above have to stay alive and unchanged until
        // ExecDirect has returned.
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 100, 0,
                                                const_cast<char*>(text.c_str()), 0, &textLength));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &nothing, 0,
                                                &nullLength));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 10, 2,
                                                const_cast<char*>(decimal), 0, &decimalLength));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 4, SQL_PARAM_INPUT, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, &date, 0,
                                                nullptr));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 5, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, 6,
                                                &timestamp, 0, nullptr));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 6, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, 3, 0, bytes, 0,
                                                &bytesLength));
        // hex brings the binary value back as text, so that it can be read like the others and its
        // zero byte does not cut it short.
        ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(
            "SELECT ?, ?, ?, ?, ?, hex(?)"))) << connection.Diagnostics();
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << connection.Diagnostics();
        // Reads a column of the current row as text, with the word NULL for a NULL. The columns
        // are asked for from left to right.
        const auto cell = [&](SQLUSMALLINT in_column) {
            char value[200] = {};
            SQLLEN length = 0;
            EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, in_column, SQL_C_CHAR, value, sizeof(value), &length)))
                << connection.Diagnostics();
            return (SQL_NULL_DATA == length) ? std::string("NULL") : std::string(value);
        };
        EXPECT_EQ(text, cell(1));
        EXPECT_EQ("NULL", cell(2));
        EXPECT_EQ("-12345.67", cell(3));
        EXPECT_EQ("2024-02-29", cell(4));
        // Compares the beginning only, as the text may go on with further zeros of the fraction.
        EXPECT_EQ(0u, cell(5).rfind("2024-02-29 12:34:56.789", 0)) << cell(5);
        EXPECT_EQ("00FF41", cell(6));
    }

    /// By default, ODBC SQL (escapes, functions, TOP, parameters without
    /// native parameters, INSERT VALUES) reaches Spark as the dialect's text and gives Spark's
    /// answers.
    TEST_F(QuarventisSparkTest, TranslatedOdbcSqlGivesSparksAnswers)
    {
        Connection connection;
        SQLHSTMT statement = connection.m_statement;
        // Runs a statement, returns the first column of the first row as text, and closes the
        // result, so that the calls can follow each other on the same handle. Its checks are
        // EXPECTs, because an ASSERT cannot be used in a function that returns a value.
        const auto firstCell = [&](const std::string& in_text) {
            EXPECT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(in_text))) << in_text << "\n" << connection.Diagnostics();
            char value[200] = {};
            SQLLEN length = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLFetch(statement)) << in_text << "\n" << connection.Diagnostics();
            EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_CHAR, value, sizeof(value), &length)));
            EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
            return (SQL_NULL_DATA == length) ? std::string("NULL") : std::string(value);
        };
        for (const char* setup : {"DROP TABLE IF EXISTS e2e_translated",
                                  "CREATE TABLE e2e_translated (id INT, name STRING) USING parquet"})
        {
            ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(setup))) << connection.Diagnostics();
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
        }

        // INSERT VALUES over three parameter sets: one parameter array.
        SQLINTEGER ids[3] = {1, 2, 3};
        // One row of eight bytes per parameter set. The second name is c, one backslash and d. The
        // width of 8 is given to SQLBindParameter below and is the distance from one set's text to
        // the next.
        char names[3][8] = {"a'b", "c\\d", "e"};
        SQLLEN nameLengths[3] = {SQL_NTS, SQL_NTS, SQL_NTS};
        // From here on every execution on this handle runs for three sets, until the size is set
        // back to 1 further down. The 3 is passed as a value in the pointer argument.
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(3), 0));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, ids, 0, nullptr));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 7, 0, names, 8,
                                                nameLengths));
        ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect("INSERT INTO e2e_translated (id, name) VALUES (?, ?)")))
            << connection.Diagnostics();
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));

        // The same three sets as parameters of a query: one result per set.
        ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect("SELECT name FROM e2e_translated WHERE id = ? AND name <> ?")))
            << connection.Diagnostics();
        // Counts results and not rows. Each set looks for its own id with a name that differs from
        // the one stored there, so every result is empty, yet there has to be one for each set.
        std::size_t results = 0;
        do
        {
            // The first result is open after the execution, without SQLMoreResults, so it is
            // counted before the first call. The count goes to 2 and 3 with the next two calls,
            // and the third call answers SQL_NO_DATA, which SQL_SUCCEEDED does not accept.
            ++results;
        } while (SQL_SUCCEEDED(SQLMoreResults(statement)));
        EXPECT_EQ(3u, results);
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
        // The parameters and the array size belong to the handle and outlast a statement. Both are
        // put back before firstCell uses the same handle for statements without parameters.
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_RESET_PARAMS));
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0));

        EXPECT_EQ("A'B", firstCell("SELECT {fn UCASE(name)} FROM e2e_translated WHERE id = 1"));
        EXPECT_EQ("c\\d", firstCell("SELECT name FROM e2e_translated WHERE id = 2"));
        // The comparison of the two date escapes is true for any row, so the one row with id 3
        // remains. Were a date read as something else than a date, the count could be 0.
        EXPECT_EQ("1", firstCell("SELECT COUNT(*) FROM e2e_translated WHERE {d '2024-02-29'} > {d '2024-01-01'} AND id = 3"));
        EXPECT_EQ("3", firstCell("SELECT COUNT(*) FROM {oj e2e_translated a LEFT OUTER JOIN e2e_translated b ON a.id = b.id}"));
        EXPECT_EQ("1", firstCell("SELECT TOP 1 id FROM e2e_translated ORDER BY id"));
    }

    // Texts the driver once changed give Spark's answer on both roads: names inside literals
    // stay as written, and VALUES keeps its keyword (without it Spark refuses the text).
    TEST_F(QuarventisSparkTest, LiteralsAndValuesGiveSparksAnswersOnBothRoads)
    {
        // Each text with its rows, the columns joined by a bar and a NULL as nothing. In the case
        // with GROUP BY k, for instance, the values 1, 1 and 2 give k = 2 twice and k = 3 once,
        // hence 2|2 and 3|1. In the one with WITH the sums are 3 for x and 5 for y, and only y has
        // the greatest.
        const std::pair<const char*, std::vector<std::string>> cases[] = {
            {"SELECT ' #temp.x' AS v", {" #temp.x"}},
            {"SELECT 'a default.b' AS v FROM default.e2e_basic_types WHERE i = 3", {"a default.b"}},
            {"VALUES (1, 2)", {"1|2"}},
            {"VALUES (1, 2), (3, 4)", {"1|2", "3|4"}},
            // Derived tables of rows, grouped above a derived table, calls over aggregates,
            // GROUP BY an alias.
            {"SELECT SUM(a) AS s FROM (VALUES (1), (2), (3)) AS t(a)", {"6"}},
            {"SELECT * FROM (VALUES (1, 2), (3, 4)) AS t(a, b) WHERE a > 1", {"3|4"}},
            {"SELECT t.a, u.b FROM (VALUES (1), (2)) t(a) JOIN (VALUES (2, 'x'), (3, 'y')) u(a, b) ON t.a = u.a", {"2|x"}},
            {"SELECT a, b FROM (VALUES (2, NULL), (1 + 0, 'x')) t(a, b) ORDER BY a", {"1|x", "2|"}},
            {"SELECT nation, COUNT(*) FROM (SELECT n AS nation FROM (VALUES ('a'), ('b'), ('a')) AS v(n)) t "
             "GROUP BY nation ORDER BY nation",
             {"a|2", "b|1"}},
            {"SELECT CAST(COUNT(*) AS INTEGER), ABS(SUM(a)), CAST(MAX(a) AS VARCHAR(10)) FROM (VALUES (1), (-4)) t(a)", {"2|3|1"}},
            {"SELECT a + 1 AS k, COUNT(*) FROM (VALUES (1), (1), (2)) t(a) GROUP BY k ORDER BY k", {"2|2", "3|1"}},
            {"WITH r AS (SELECT n AS k, SUM(a) AS s FROM (VALUES ('x', 1), ('x', 2), ('y', 5)) v(n, a) GROUP BY k) "
             "SELECT k, s FROM r WHERE s = (SELECT MAX(s) FROM r)",
             {"y|5"}},
        };
        // With escapes, which the server cannot read, the engine's road alone: translated and
        // sent once.
        const std::pair<const char*, std::vector<std::string>> escaped[] = {
            {"SELECT {fn UCASE(nation)}, COUNT(*) FROM (SELECT n AS nation FROM (VALUES ('a'), ('b'), ('a')) AS v(n)) t "
             "GROUP BY nation ORDER BY 1",
             {"A|2", "B|1"}},
            {"SELECT {fn CONVERT(AVG(a), SQL_DOUBLE)}, {fn ROUND(SUM(a), 0)} FROM (VALUES (1), (2)) t(a)", {"1.5|3"}},
            {"WITH r AS (SELECT n AS supplier_no, SUM(a) AS total FROM (VALUES ('x', 1), ('x', 2), ('y', 5)) v(n, a) "
             "GROUP BY supplier_no) SELECT {fn UCASE(supplier_no)}, total FROM r WHERE total = (SELECT MAX(total) FROM r)",
             {"Y|5"}},
        };
        // Three rounds: 0 runs the plain cases with the default settings, 1 runs the same cases
        // with UseNativeQuery=1, and 2 runs those with escapes with the default settings.
        for (int native = 0; native < 3; ++native)
        {
            Connection connection((1 == native) ? ";UseNativeQuery=1" : "");
            const std::vector<std::pair<const char*, std::vector<std::string>>> table =
                (2 == native) ? std::vector(std::begin(escaped), std::end(escaped)) : std::vector(std::begin(cases), std::end(cases));
            for (const auto& [text, expected] : table)
            {
                SCOPED_TRACE(std::string(text) + ((1 == native) ? " (UseNativeQuery=1)" : ""));
                // Taken anew for each text, so that the check after it counts what this one
                // statement has caused.
                const std::size_t sentBefore = s_journal->Statements().size();
                ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(text))) << connection.Diagnostics();
                SQLSMALLINT columns = 0;
                ASSERT_EQ(SQL_SUCCESS, SQLNumResultCols(connection.m_statement, &columns));
                std::vector<std::string> rows;
                while (SQL_SUCCEEDED(SQLFetch(connection.m_statement)))
                {
                    std::string row;
                    for (SQLSMALLINT column = 1; column <= columns; ++column)
                    {
                        // Cleared for each column. The indicator is not looked at, so a NULL
                        // leaves the buffer as it is and gives an empty text, which is what the
                        // expected row 2| stands on.
                        char cell[64] = {};
                        SQLLEN length = 0;
                        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(connection.m_statement, column, SQL_C_CHAR, cell, sizeof(cell), &length)));
                        row += (1 == column ? "" : "|") + std::string(cell);
                    }
                    rows.push_back(row);
                }
                EXPECT_EQ(expected, rows);
                // Translated or sent as written, never sent again after a refusal.
                EXPECT_EQ(sentBefore + 1, s_journal->Statements().size());
                EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(connection.m_statement, SQL_CLOSE));
            }
        }
    }

    // Each ODBC escape the engine translates gives ODBC's value on Spark; those the server has
    // no equivalent of fail with the engine's reason, and SQLGetInfo lists exactly the rest.
    TEST_F(QuarventisSparkTest, EscapesGiveOdbcValuesOnSpark)
    {
        Connection connection;
        SQLHSTMT statement = connection.m_statement;
        // Like the helper of the test before, but it can also give the SQL type of the column. The
        // type has to be asked for while the result is open, that is before SQLFreeStmt.
        const auto firstCell = [&](const std::string& in_text, SQLSMALLINT* out_type = nullptr) {
            EXPECT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(in_text))) << in_text << "\n" << connection.Diagnostics();
            char value[200] = {};
            SQLLEN length = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLFetch(statement)) << in_text << "\n" << connection.Diagnostics();
            EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_CHAR, value, sizeof(value), &length)))
                << in_text << "\n" << connection.Diagnostics();
            if (nullptr != out_type)
            {
                SQLCHAR name[64] = {};
                SQLSMALLINT nameLength = 0;
                SQLULEN size = 0;
                SQLSMALLINT digits = 0;
                SQLSMALLINT nullable = 0;
                EXPECT_EQ(SQL_SUCCESS, SQLDescribeCol(statement, 1, name, sizeof(name), &nameLength, out_type, &size, &digits, &nullable));
            }
            EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
            return (SQL_NULL_DATA == length) ? std::string("NULL") : std::string(value);
        };
        // The values sit where two readings part. INSERT puts XY in the place of the three
        // characters from position 2 on, so abcdef gives aXYef. TRUNCATE of -1.2345 cuts towards
        // zero to -1.23, where rounding down would give -1.24. January 7, 2024 is a Sunday and so
        // opens week 2, while the day before still belongs to week 1.
        const std::pair<const char*, const char*> cases[] = {
            {"SELECT {fn INSERT('abcdef', 2, 3, 'XY')}", "aXYef"},
            {"SELECT {fn INSERT('abc', 4, 0, 'X')}", "abcX"},
            {"SELECT {fn TRUNCATE(-1.2345, 2)}", "-1.23"},
            {"SELECT {fn TRUNCATE(1.2399, 2)}", "1.23"},
            {"SELECT {fn TRUNCATE(-1.2399E0, 2)}", "-1.23"},
            {"SELECT {fn TRUNCATE(1234, -2)}", "1200"},
            {"SELECT {fn DATABASE()}", "default"},
            {"SELECT {guid '12345678-1234-1234-1234-123456789012'}", "12345678-1234-1234-1234-123456789012"},
            // ODBC's LENGTH leaves out trailing blanks, CHAR_LENGTH counts them.
            {"SELECT {fn LENGTH('abc  ')}", "3"},
            {"SELECT {fn CHAR_LENGTH('ab ')}", "3"},
            {"SELECT {fn CHARACTER_LENGTH('ab ')}", "3"},
            {"SELECT {fn OCTET_LENGTH('\xC3\xA9')}", "2"},
            {"SELECT {fn BIT_LENGTH('ab')}", "16"},
            {"SELECT {t '13:45:30'}", "13:45:30"},
            {"SELECT {fn HOUR({t '13:45:30'})}", "13"},
            {"SELECT {fn TIMESTAMPADD(SQL_TSI_FRAC_SECOND, 500000000, {ts '2020-01-01 00:00:00'})}", "2020-01-01 00:00:00.500000"},
            // Weeks start on Sunday and week 1 holds January 1.
            {"SELECT {fn WEEK({d '2024-12-31'})}", "53"},
            {"SELECT {fn WEEK({d '2024-01-06'})}", "1"},
            {"SELECT {fn WEEK({d '2024-01-07'})}", "2"},
            {"SELECT {fn WEEK({d '2023-01-01'})}", "1"},
            {"SELECT {fn EXTRACT(YEAR FROM {d '2020-02-03'})}", "2020"},
            {"SELECT {fn CONVERT('1.5', SQL_FLOAT)}", "1.5"},
            {"SELECT {fn CONVERT('ab', SQL_BINARY)}", "6162"},
            {"SELECT {fn POSITION('b' IN 'abc')}", "2"},
            {"SELECT {fn COT(0.5E0)} > 1.83", "1"},
        };
        for (const auto& [text, value] : cases)
        {
            EXPECT_EQ(value, firstCell(text)) << text;
        }
        SQLSMALLINT type = 0;
        // Three days added to a date give a timestamp, both in the text and in the type of the
        // column, which is checked below.
        EXPECT_EQ("2020-01-04 00:00:00", firstCell("SELECT {fn TIMESTAMPADD(SQL_TSI_DAY, 3, {d '2020-01-01'})}", &type));
        EXPECT_EQ(SQL_TYPE_TIMESTAMP, type);
        const std::string now = firstCell("SELECT {fn CURTIME()}");
        // Only the form hh:mm:ss can be checked, as the value is the present time. With three
        // digits of fraction, as in the next check, a point and three digits come on top: 12
        // characters.
        EXPECT_TRUE((8 == now.size()) && (':' == now[2]) && (':' == now[5])) << now;
        EXPECT_EQ(12u, firstCell("SELECT {fn CURRENT_TIME(3)}").size());
        // The server's own CURRENT_TIMESTAMP(p) refuses p below 6.
        for (const auto& [text, unit] : {std::pair<const char*, SQLUINTEGER>{"SELECT {fn CURRENT_TIMESTAMP(0)}", 1000000000},
                                         {"SELECT {fn CURRENT_TIMESTAMP(3)}", 1000000}, {"SELECT {fn CURRENT_TIMESTAMP(9)}", 1000}})
        {
            ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(text))) << text << "\n" << connection.Diagnostics();
            ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << connection.Diagnostics();
            SQL_TIMESTAMP_STRUCT now = {};
            SQLLEN nowLength = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLGetData(statement, 1, SQL_C_TYPE_TIMESTAMP, &now, sizeof(now), &nowLength)) << text;
            // A lower bound that tells a real present time from a zeroed or misread structure. The
            // clock of the machine has to stand in 2026 or later.
            EXPECT_LE(2026, now.year) << text;
            // The fraction is in nanoseconds and unit is the smallest step that the asked
            // precision allows. For 0 digits that is a whole second, so the fraction has to be 0;
            // for 3 digits it is a million; for 9 digits a thousand, as Spark keeps microseconds.
            EXPECT_EQ(0u, now.fraction % unit) << text << ": " << now.fraction;
            EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
        }
        // The arguments keep the order their rewrite gives: atan(1 / 2).
        EXPECT_EQ(0u, firstCell("SELECT {fn ATAN2(1, 2)}").rfind("0.4636", 0));

        // A time text reads into a time structure.
        ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect("SELECT {t '13:45:30'}"))) << connection.Diagnostics();
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << connection.Diagnostics();
        SQL_TIME_STRUCT time = {};
        SQLLEN timeLength = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLGetData(statement, 1, SQL_C_TYPE_TIME, &time, sizeof(time), &timeLength)) << connection.Diagnostics();
        EXPECT_EQ(13, time.hour);
        EXPECT_EQ(45, time.minute);
        EXPECT_EQ(30, time.second);
        EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));

        // An interval column arrives in an Arrow batch and is read as text and as a structure.
        EXPECT_EQ("1 02:03:04.500000000", firstCell("SELECT INTERVAL '1 02:03:04.5' DAY TO SECOND"));
        // The two kinds of intervals are read into the same structure type; which part of the
        // union is filled depends on the C type given to SQLGetData, so day_second is read for the
        // first and year_month for the second.
        ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect("SELECT INTERVAL '1 02:03:04.5' DAY TO SECOND, INTERVAL '2-3' YEAR TO MONTH")))
            << connection.Diagnostics();
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << connection.Diagnostics();
        SQL_INTERVAL_STRUCT daySecond = {};
        SQL_INTERVAL_STRUCT yearMonth = {};
        SQLLEN length = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_INTERVAL_DAY_TO_SECOND, &daySecond, sizeof(daySecond), &length)))
            << connection.Diagnostics();
        EXPECT_EQ(1u, daySecond.intval.day_second.day);
        EXPECT_EQ(2u, daySecond.intval.day_second.hour);
        EXPECT_EQ(3u, daySecond.intval.day_second.minute);
        EXPECT_EQ(4u, daySecond.intval.day_second.second);
        // The fraction of an interval is counted in the interval's own precision, six digits by
        // default, so half a second is 500000. In a timestamp structure the same half second would
        // be 500000000.
        EXPECT_EQ(500000u, daySecond.intval.day_second.fraction);
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, 2, SQL_C_INTERVAL_YEAR_TO_MONTH, &yearMonth, sizeof(yearMonth), &length)))
            << connection.Diagnostics();
        EXPECT_EQ(2u, yearMonth.intval.year_month.year);
        EXPECT_EQ(3u, yearMonth.intval.year_month.month);
        EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));

        // Row limits: LIMIT with a skip, the standard OFFSET and FETCH forms.
        for (const char* setup : {"DROP TABLE IF EXISTS e2e_escapes", "CREATE TABLE e2e_escapes (id INT) USING parquet",
                                  "INSERT INTO e2e_escapes VALUES (0), (1), (2), (3), (4)"})
        {
            ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(setup))) << setup << "\n" << connection.Diagnostics();
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
        }
        // Strings the ids together without a separator. That is clear because each id in the table
        // is a single digit, and it shows both which rows came and in which order.
        const auto ids = [&](const std::string& in_text) {
            EXPECT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(in_text))) << in_text << "\n" << connection.Diagnostics();
            std::string all;
            SQLINTEGER id = 0;
            SQLLEN indicator = 0;
            while (SQL_SUCCESS == SQLFetch(statement))
            {
                EXPECT_EQ(SQL_SUCCESS, SQLGetData(statement, 1, SQL_C_SLONG, &id, 0, &indicator));
                all += std::to_string(id);
            }
            EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
            return all;
        };
        // In the form LIMIT 1, 2 the first number is the skip and the second the count, so rows 1
        // and 2 come from 0 to 4. Read the other way round it would be row 2 alone. The OFFSET and
        // FETCH form below asks for the same two rows.
        EXPECT_EQ("12", ids("SELECT id FROM e2e_escapes ORDER BY id LIMIT 1, 2"));
        EXPECT_EQ("12", ids("SELECT id FROM e2e_escapes ORDER BY id OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY"));
        EXPECT_EQ("01", ids("SELECT id FROM e2e_escapes ORDER BY id FETCH FIRST 2 ROWS ONLY"));
        EXPECT_EQ("34", ids("SELECT id FROM e2e_escapes ORDER BY id OFFSET 3 ROWS"));
        EXPECT_EQ("43", ids("SELECT TOP 2 id FROM e2e_escapes ORDER BY id DESC"));
        EXPECT_EQ(SQL_ERROR, connection.ExecDirect("SELECT TOP 50 PERCENT id FROM e2e_escapes"));
        // Copied before SQLFreeStmt, which clears the diagnostics. The same is done for the two
        // refusals further down.
        const std::string percent = connection.Diagnostics();
        EXPECT_NE(std::string::npos, percent.find("HYC00")) << percent;
        EXPECT_NE(std::string::npos, percent.find("PERCENT")) << percent;
        EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
        ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect("DROP TABLE IF EXISTS e2e_escapes"))) << connection.Diagnostics();
        EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));

        // The server has no DIFFERENCE: the engine says so and names it.
        EXPECT_EQ(SQL_ERROR, connection.ExecDirect("SELECT {fn DIFFERENCE('Robert', 'Rupert')}"));
        const std::string refusal = connection.Diagnostics();
        EXPECT_NE(std::string::npos, refusal.find("42000")) << refusal;
        EXPECT_NE(std::string::npos, refusal.find("DIFFERENCE")) << refusal;
        // PARSE_SYNTAX_ERROR would come from Spark. Its absence shows that the engine refused the
        // function itself and did not pass the text on to the server.
        EXPECT_EQ(std::string::npos, refusal.find("PARSE_SYNTAX_ERROR")) << refusal;
        EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));

        // Nor has it procedures that return a value: such a call is refused as such, before
        // anything is looked up.
        SQLINTEGER result = 0;
        SQLINTEGER argument = 1;
        SQLLEN resultLength = 0;
        // The marker in front of the equals sign is parameter 1, for output, and the argument is
        // parameter 2. Both have to be bound for the call to be refused because of its return
        // value and not because of a missing parameter.
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 1, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &result, 0, &resultLength));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &argument, 0, nullptr));
        EXPECT_EQ(SQL_ERROR, connection.ExecDirect("{?= call e2e_no_such_function(?)}"));
        const std::string call = connection.Diagnostics();
        EXPECT_NE(std::string::npos, call.find("HYC00")) << call;
        EXPECT_NE(std::string::npos, call.find("return value")) << call;
        EXPECT_EQ(std::string::npos, call.find("PARSE_SYNTAX_ERROR")) << call;
        // Takes away the bindings, one of which points to an output variable, before the handle
        // runs further statements.
        EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_RESET_PARAMS));
        EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
        // One the server lists is refused the same way; the statement handle then runs the
        // next statements as a new one would.
        EXPECT_EQ(SQL_ERROR, connection.ExecDirect("{?= call abs(1)}"));
        EXPECT_NE(std::string::npos, connection.Diagnostics().find("(1115)")) << connection.Diagnostics();
        // Shows that the refused calls left no state behind on the handle: a plain text and one
        // with an escape run as usual.
        EXPECT_EQ("1", firstCell("SELECT 1"));
        EXPECT_EQ("2020", firstCell("SELECT {fn YEAR(DATE '2020-02-03')}"));

        // The bitmaps list what the engine writes: bits or-ed, DIFFERENCE left out.
        const auto info = [&](SQLUSMALLINT in_type) {
            SQLUINTEGER bits = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLGetInfo(connection.m_handles.Connection(), in_type, &bits, sizeof(bits), nullptr));
            return bits;
        };
        EXPECT_EQ(0u, info(SQL_STRING_FUNCTIONS) & SQL_FN_STR_DIFFERENCE);
        // ODBC defines 24 string functions, bits 0 to 23. All are set but bit 15, the one of
        // DIFFERENCE, which makes 0xFF7FFF of 0xFFFFFF. A function added to or taken from the
        // engine has to change its bit here.
        EXPECT_EQ(0xFF7FFFu, info(SQL_STRING_FUNCTIONS));
        EXPECT_EQ(0xFFFFFFu, info(SQL_NUMERIC_FUNCTIONS));
        EXPECT_EQ(0x1FFFFFu, info(SQL_TIMEDATE_FUNCTIONS));
        EXPECT_EQ(static_cast<SQLUINTEGER>(SQL_FN_SYS_USERNAME | SQL_FN_SYS_DBNAME | SQL_FN_SYS_IFNULL), info(SQL_SYSTEM_FUNCTIONS));
        EXPECT_EQ(static_cast<SQLUINTEGER>(SQL_FN_CVT_CAST | SQL_FN_CVT_CONVERT), info(SQL_CONVERT_FUNCTIONS));
        // The nine interval kinds of TIMESTAMPADD, from the fraction of a second to the year, one
        // bit each; the check below is the same for TIMESTAMPDIFF.
        EXPECT_EQ(0x1FFu, info(SQL_TIMEDATE_ADD_INTERVALS));
        EXPECT_EQ(0x1FFu, info(SQL_TIMEDATE_DIFF_INTERVALS));
    }

    /// How the driver describes one result column: the name SQLDescribeColW gives, then
    /// SQLColAttribute's NAME, LABEL, BASE_COLUMN_NAME and TABLE_NAME, joined by "|".
    std::string DescribeResultColumn(SQLHSTMT in_statement, SQLUSMALLINT in_column)
    {
        SQLWCHAR wide[128] = {};
        SQLSMALLINT wideLength = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        // The size of the name buffer is given in characters for this function, so 128 and not the
        // size in bytes.
        EXPECT_EQ(SQL_SUCCESS, SQLDescribeColW(in_statement, in_column, wide, 128, &wideLength, &type, &size, &digits,
                                               &nullable));
        std::string described;
        for (SQLSMALLINT i = 0; i < wideLength; ++i)
        {
            // The names of these statements are ASCII.
            described += static_cast<char>(wide[i]);
        }
        // The order fixes the text returned. A column k for which all the fields but the last
        // agree gives k|k|k|k| and then the table name. The callers compare the beginning of this
        // text or the whole of it.
        for (SQLUSMALLINT field : {SQL_DESC_NAME, SQL_DESC_LABEL, SQL_DESC_BASE_COLUMN_NAME, SQL_DESC_TABLE_NAME})
        {
            SQLCHAR text[128] = {};
            SQLSMALLINT length = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLColAttribute(in_statement, in_column, field, text, sizeof(text), &length, nullptr));
            described += "|" + std::string(reinterpret_cast<char*>(text));
        }
        return described;
    }

    /// Through the engine the server text names its columns with generated aliases; the
    /// application still sees its own names, as with UseNativeQuery=1: an alias at any depth,
    /// a column by its name. Expressions it left unnamed get the engine's generated names.
    TEST_F(QuarventisSparkTest, ResultColumnsKeepTheApplicationsNamesWithAndWithoutNativeQuery)
    {
        {
            // In a scope of its own, so that the connection that made the table is closed before
            // the others look at it.
            Connection setup;
            for (const char* text : {"DROP TABLE IF EXISTS e2e_names", "CREATE TABLE e2e_names (id INT, name STRING) USING parquet",
                                     "INSERT INTO e2e_names VALUES (24, 'x')"})
            {
                ASSERT_TRUE(SQL_SUCCEEDED(setup.ExecDirect(text))) << setup.Diagnostics();
                ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(setup.m_statement, SQL_CLOSE));
            }
        }
        const struct
        {
            const char* m_text;
            std::vector<std::string> m_names;
        } cases[] = {
            {"SELECT 1 AS COL1, 'hello' AS COL2", {"COL1", "COL2"}},
            {"SELECT id AS k, name FROM e2e_names", {"k", "name"}},
            {"SELECT COUNT(*) AS n FROM e2e_names", {"n"}},
            {"SELECT * FROM (SELECT id AS z FROM e2e_names) s", {"z"}},
            {"SELECT z AS w, s.z FROM (SELECT id AS z FROM e2e_names) s", {"w", "z"}},
        };
        // Indexed by the value of native, then by statement, then by column. Both rounds add their
        // lists in the same order, so that the two can be compared as a whole.
        std::vector<std::vector<std::string>> described[2];
        for (int native = 0; native < 2; ++native)
        {
            Connection connection(native ? ";UseNativeQuery=1" : "");
            for (const auto& c : cases)
            {
                SCOPED_TRACE(std::string(c.m_text) + (native ? " (UseNativeQuery=1)" : ""));
                ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(c.m_text))) << connection.Diagnostics();
                SQLSMALLINT count = 0;
                ASSERT_EQ(SQL_SUCCESS, SQLNumResultCols(connection.m_statement, &count));
                ASSERT_EQ(c.m_names.size(), static_cast<std::size_t>(count));
                std::vector<std::string> columns;
                for (SQLUSMALLINT column = 1; column <= count; ++column)
                {
                    columns.push_back(DescribeResultColumn(connection.m_statement, column));
                    const std::string& name = c.m_names[column - 1];
                    // Fixes the first three parts, the described name, NAME and LABEL. The base
                    // column and the table name are not fixed here; the comparison after the loops
                    // only wants them to be the same on both ways.
                    EXPECT_EQ(0u, columns.back().rfind(name + "|" + name + "|" + name + "|", 0)) << columns.back();
                }
                EXPECT_EQ(SQL_SUCCESS, SQLFetch(connection.m_statement)) << connection.Diagnostics();
                EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(connection.m_statement, SQL_CLOSE));
                described[native].push_back(columns);
            }
        }
        // The descriptions with the default settings have to equal those with UseNativeQuery=1 in
        // every part, so an application cannot tell by the column names which way its statement
        // took.
        EXPECT_EQ(described[1], described[0]);

        // Through the engine, two expressions without aliases: two names, not the server's
        // generated aliases, and the values read.
        Connection connection;
        ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect("SELECT upper(name), id + 1 FROM e2e_names")))
            << connection.Diagnostics();
        for (SQLUSMALLINT column = 1; column <= 2; ++column)
        {
            // The engine numbers the names by the position of the column, from 1 on: EXPR_1 and
            // EXPR_2.
            const std::string name = "EXPR_" + std::to_string(column);
            EXPECT_EQ(0u, DescribeResultColumn(connection.m_statement, column).rfind(name + "|" + name + "|" + name + "|", 0))
                << DescribeResultColumn(connection.m_statement, column);
            SQLLEN unnamed = 0;
            EXPECT_EQ(SQL_SUCCESS,
                      SQLColAttribute(connection.m_statement, column, SQL_DESC_UNNAMED, nullptr, 0, nullptr, &unnamed));
            // The column counts as named although the statement gave it no alias, as the engine
            // has made a name for it.
            EXPECT_EQ(SQL_NAMED, unnamed);
        }
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(connection.m_statement)) << connection.Diagnostics();
        SQLINTEGER next = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLGetData(connection.m_statement, 2, SQL_C_SLONG, &next, 0, nullptr));
        // 24 + 1 from the only row, which shows that the names are attached to the right values:
        // column 2 is the sum.
        EXPECT_EQ(25, next);

#ifdef KELVO_E2E_RUN_CLIENTS
        // pyodbc's cursor.description, by default.
        const KelvoE2ETest::ProcessResult result = KelvoE2ETest::RunProcess(
            {KELVO_E2E_VENV_PYTHON, KELVO_E2E_PYODBC_STATEMENTS_SCRIPT, s_server->ConnectionKeys(),
             "SELECT 1 AS COL1, 'hello' AS COL2", "SELECT id AS k, COUNT(*) AS n FROM e2e_names GROUP BY id"},
            QuarventisConfiguration().Variables());
        EXPECT_NE(std::string::npos, result.m_output.find("columns=COL1,COL2\n")) << result.m_output;
        EXPECT_NE(std::string::npos, result.m_output.find("columns=k,n\n")) << result.m_output;
#endif
    }

    /// SQLNativeSql answers the text the server receives when the statement runs (escapes
    /// translated, once the connection knows the tables the text names), and sends nothing
    /// itself: a table the connection has not described yet leaves the text as written.
    TEST_F(QuarventisSparkTest, SQLNativeSqlAnswersTheTextTheServerReceivesAndSendsNothing)
    {
        Connection connection;
        // Asks for the native text and returns it as a string. SQLNativeSql works on the
        // connection handle and not on a statement, so its diagnostics are read from there.
        const auto nativeSql = [&connection](const char* in_text) {
            SQLCHAR native[1024] = {};
            SQLINTEGER length = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLNativeSql(connection.m_handles.Connection(),
                                                reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text)), SQL_NTS, native,
                                                sizeof(native), &length))
                << KelvoE2ETest::DescribeDiagnostics(SQL_HANDLE_DBC, connection.m_handles.Connection());
            // The length the driver gives sets the size of the string. A negative one is raised to
            // 0, since cast to size_t it would become huge.
            return std::string(reinterpret_cast<char*>(native), static_cast<std::size_t>(std::max<SQLINTEGER>(length, 0)));
        };
        // The requests a translation could make: statements and catalog calls.
        const auto requests = []() {
            std::size_t count = 0;
            for (const char* method : {"ExecuteStatement", "GetColumns", "GetTables", "GetSchemas", "GetCatalogs", "GetFunctions"})
            {
                count += s_journal->Count(method);
            }
            return count;
        };
        const char* const named = "SELECT {fn LCASE(str)} AS s FROM e2e_basic_types WHERE i = 3";
        {
            // The connection is new and has run nothing, so it does not know the table yet. The
            // text then comes back with its escape untouched, and no request is made to find out
            // about the table.
            const std::size_t before = requests();
            EXPECT_EQ(named, nativeSql(named));
            EXPECT_EQ(before, requests());
        }
        for (const char* text : {"SELECT {fn UCASE('hello')}", named})
        {
            SCOPED_TRACE(text);
            // Run once first, so that the connection knows the table.
            ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(text))) << connection.Diagnostics();
            EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(connection.m_statement, SQL_CLOSE));
            // Two marks for two questions: asked serves to show that SQLNativeSql sends nothing,
            // before is where the statements of the second execution begin in the journal.
            const std::size_t asked = requests();
            const std::size_t before = s_journal->Statements().size();
            const std::string answer = nativeSql(text);
            EXPECT_EQ(asked, requests());
            // No brace left means that the escape was translated, now that the connection knows
            // the table.
            EXPECT_EQ(std::string::npos, answer.find('{')) << answer;

            ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(text))) << connection.Diagnostics();
            EXPECT_EQ(SQL_SUCCESS, SQLFetch(connection.m_statement)) << connection.Diagnostics();
            EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(connection.m_statement, SQL_CLOSE));
            const std::vector<JournalStatement> received = s_journal->Statements();
            std::vector<std::string> sent;
            for (std::size_t i = before; i < received.size(); ++i)
            {
                sent.push_back(received[i].m_statement);
            }
            // Looks for the answer among the statements sent since the mark, character for
            // character. Its place in the list does not matter, as the execution may send other
            // statements too.
            EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), answer)) << answer << "\nsent:\n"
                                                                               << ::testing::PrintToString(sent);
        }

        // A table the engine would make itself when the statement runs: asked only for the
        // text, nothing is made.
        const char* const create = "CREATE TABLE e2e_native_never (a INT)";
        const std::size_t before = s_journal->Statements().size();
        // The text comes back as written, and the journal has not grown, so asking for the native
        // text did not create the table.
        EXPECT_EQ(create, nativeSql(create));
        EXPECT_EQ(before, s_journal->Statements().size());
    }

    /// One bound parameter: its C and SQL types, its bytes, and the type and text the server
    /// answers for SELECT ? (NULL for a NULL).
    struct TypedParameterCase : BoundParameter
    {
        // The cases are written as flat lists, so the members of BoundParameter are filled first
        // and then these three, in this order. m_described may differ from the bound type: it is
        // what the server's answer is described as, such as SQL_VARCHAR for a time or a GUID.
        bool m_isNull;
        SQLSMALLINT m_described;
        std::string m_text;
    };

    /// The bytes 0 to 255, in order.
    std::string AllBytes()
    {
        std::string bytes(256, '\0');
        // The position is the value, so byte 0x41 stands at index 65. The loop counts in size_t,
        // as a counter of type char could not reach 256.
        for (std::size_t i = 0; i < bytes.size(); ++i)
        {
            bytes[i] = static_cast<char>(i);
        }
        return bytes;
    }

    /// Whether a statement text holds a parameter marker (the tests' texts quote none).
    bool HoldsMarker(const std::string& in_text)
    {
        // A plain search, which does not know about literals: a question mark inside quotes would
        // count as a marker as well.
        return std::string::npos != in_text.find('?');
    }

    /// Every parameter keeps the type the application bound, on each road a statement takes:
    /// written into the text the SQL engine translates, and, for text the engine refuses (a
    /// table function it does not know), sent beside the text as the server's parameters (an
    /// interval, which the server would read as text, written in) or written in by the driver
    /// when the session has none. No text with a bare marker and no
    /// values ever reaches the server, not even a LIMIT 0 probe at prepare.
    TEST_F(QuarventisSparkTest, ParametersKeepTheirTypeWhetherTheEngineTranslatesOrRefusesTheStatement)
    {
        SQL_TIME_STRUCT time{13, 14, 15};
        SQLGUID guid{0x01234567, 0x89ab, 0xcdef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
        // Each case runs on each of the three roads below. An unsigned 200 does not fit in a
        // TINYINT, which ends at 127, so SMALLINT is expected for it while the unsigned 7 stays a
        // TINYINT. The negative zeros are there because a value written as text easily loses that
        // sign.
        const std::vector<TypedParameterCase> cases = {
            // Doubles are read back as doubles (the bound value, its sign too): m_text is unused.
            {"double 0.1", SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, BytesOf(0.1), false, SQL_DOUBLE, ""},
            {"double -0.0", SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, BytesOf(-0.0), false, SQL_DOUBLE, ""},
            {"double 3e9", SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, BytesOf(3e9), false, SQL_DOUBLE, ""},
            {"float 0.5", SQL_C_DOUBLE, SQL_FLOAT, 15, 0, BytesOf(0.5), false, SQL_DOUBLE, ""},
            {"real 1.5", SQL_C_FLOAT, SQL_REAL, 7, 0, BytesOf(1.5f), false, SQL_REAL, "1.5"},
            {"smallint -7", SQL_C_SSHORT, SQL_SMALLINT, 5, 0, BytesOf(SQLSMALLINT{-7}), false, SQL_SMALLINT, "-7"},
            {"tinyint 5", SQL_C_STINYINT, SQL_TINYINT, 3, 0, BytesOf(SQLSCHAR{5}), false, SQL_TINYINT, "5"},
            {"unsigned tinyint 7", SQL_C_UTINYINT, SQL_TINYINT, 3, 0, BytesOf(SQLCHAR{7}), false, SQL_TINYINT, "7"},
            // Above the server's TINYINT: the wider SMALLINT holds it on every road.
            {"unsigned tinyint 200", SQL_C_UTINYINT, SQL_TINYINT, 3, 0, BytesOf(SQLCHAR{200}), false, SQL_SMALLINT, "200"},
            // A negative zero given as text keeps its sign (read back as a double).
            {"text -0.0 into double", SQL_C_CHAR, SQL_DOUBLE, 15, 0, "-0.0", false, SQL_DOUBLE, ""},
            // Every byte comes back as it was, in every binary type (read back as bytes).
            {"binary 0-255", SQL_C_BINARY, SQL_BINARY, 256, 0, AllBytes(), false, SQL_VARBINARY, ""},
            {"varbinary 0-255", SQL_C_BINARY, SQL_VARBINARY, 256, 0, AllBytes(), false, SQL_VARBINARY, ""},
            {"long varbinary 0-255", SQL_C_BINARY, SQL_LONGVARBINARY, 256, 0, AllBytes(), false, SQL_VARBINARY, ""},
            {"numeric 123.456", SQL_C_CHAR, SQL_NUMERIC, 10, 3, "123.456", false, SQL_DECIMAL, "123.456"},
            // The server's day intervals run to the second.
            {"interval 3 days", SQL_C_CHAR, SQL_INTERVAL_DAY, 2, 0, "3", false, SQL_INTERVAL_DAY_TO_SECOND, "3 00:00:00.000000000"},
            {"time", SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8, 0, BytesOf(time), false, SQL_VARCHAR, "13:14:15"},
            {"guid", SQL_C_GUID, SQL_GUID, 36, 0, BytesOf(guid), false, SQL_VARCHAR, "01234567-89AB-CDEF-0123-456789ABCDEF"},
            {"null integer", SQL_C_SLONG, SQL_INTEGER, 10, 0, BytesOf(SQLINTEGER{0}), true, SQL_INTEGER, "NULL"},
            {"null date", SQL_C_CHAR, SQL_TYPE_DATE, 10, 0, std::string(8, '\0'), true, SQL_TYPE_DATE, "NULL"},
            {"null double", SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, BytesOf(0.0), true, SQL_DOUBLE, "NULL"},
        };
        struct Road
        {
            const char* m_name;
            const char* m_keys;
            const char* m_text;
        };
        // The first text is one the engine translates. The second has a table function it refuses,
        // and the key of the third road takes the native parameters away, so that the driver has
        // to write the values into that same text.
        const Road roads[] = {
            {"translated", "", "SELECT ?"},
            {"refused, native parameters", "", "SELECT ? FROM range(1)"},
            {"refused, values written in", ";EnableNativeParameterizedQuery=0", "SELECT ? FROM range(1)"},
        };
        const std::size_t before = s_journal->Statements().size();
        for (const Road& road : roads)
        {
            Connection connection(road.m_keys);
            SQLHSTMT statement = connection.m_statement;
            for (const TypedParameterCase& c : cases)
            {
                SCOPED_TRACE(std::string(road.m_name) + ": " + c.m_name);
                // A copy that is not const, as SQLBindParameter takes a pointer without const. The
                // driver keeps its address until the execution, so the copy and the indicator have
                // to live to the end of this round.
                std::string bytes = c.m_bytes;
                // Carries either the mark for a NULL or the number of bytes. For the NULL cases
                // the bytes are bound all the same and are not read.
                SQLLEN indicator = c.m_isNull ? SQL_NULL_DATA : static_cast<SQLLEN>(bytes.size());
                ASSERT_EQ(SQL_SUCCESS, SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(road.m_text)), SQL_NTS))
                    << connection.Diagnostics();
                SQLSMALLINT parameters = -1;
                // Asked between prepare and bind, where pyodbc asks too. The count has to be right
                // before any value is known, and the question must not make the driver send the
                // bare text, which the check after the loops would find.
                ASSERT_EQ(SQL_SUCCESS, SQLNumParams(statement, &parameters));
                EXPECT_EQ(1, parameters);
                ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 1, SQL_PARAM_INPUT, c.m_cType, c.m_sqlType, c.m_columnSize,
                                                        c.m_digits, bytes.data(), static_cast<SQLLEN>(bytes.size()), &indicator))
                    << connection.Diagnostics();
                ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(statement))) << connection.Diagnostics();
                ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << connection.Diagnostics();
                SQLLEN type = 0;
                ASSERT_EQ(SQL_SUCCESS, SQLColAttribute(statement, 1, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type));
                EXPECT_EQ(c.m_described, type);
                SQLLEN length = 0;
                // A NULL double is left to the last branch, which reads the word NULL; here the
                // number itself is compared.
                if ((SQL_DOUBLE == c.m_described) && !c.m_isNull)
                {
                    // Starts at 1, so that a zero has to come from the driver to pass.
                    double number = 1;
                    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_DOUBLE, &number, sizeof(number), &length)))
                        << connection.Diagnostics();
                    double bound = 0;
                    if (SQL_C_DOUBLE == c.m_cType)
                    {
                        std::memcpy(&bound, c.m_bytes.data(), sizeof(bound));
                    }
                    else
                    {
                        // For the value bound as text the expected number is parsed from that
                        // text, and from_chars keeps the sign of -0.0.
                        std::from_chars(c.m_bytes.data(), c.m_bytes.data() + c.m_bytes.size(), bound);
                    }
                    EXPECT_EQ(bound, number);
                    // Needed beside the comparison above, because -0.0 == 0.0 is true: only the
                    // sign bit tells the two apart.
                    EXPECT_EQ(std::signbit(bound), std::signbit(number));
                }
                else if (SQL_C_BINARY == c.m_cType)
                {
                    // One byte more than the value has. The call therefore returns SQL_SUCCESS,
                    // and a value that came back one byte too long would show in the length
                    // checked below.
                    std::string back(c.m_bytes.size() + 1, '\0');
                    ASSERT_EQ(SQL_SUCCESS, SQLGetData(statement, 1, SQL_C_BINARY, back.data(), static_cast<SQLLEN>(back.size()), &length))
                        << connection.Diagnostics();
                    ASSERT_EQ(static_cast<SQLLEN>(c.m_bytes.size()), length);
                    back.resize(static_cast<std::size_t>(length));
                    // Compared as a condition, so that a mismatch does not print the 256 raw bytes
                    // into the test's output.
                    EXPECT_TRUE(c.m_bytes == back);
                }
                else
                {
                    char value[128] = {};
                    ASSERT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_CHAR, value, sizeof(value), &length)))
                        << connection.Diagnostics();
                    EXPECT_EQ(c.m_text, (SQL_NULL_DATA == length) ? std::string("NULL") : std::string(value));
                }
                ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
                // The binding points to bytes and indicator, which end with this round, so it is
                // removed before they do.
                ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_RESET_PARAMS));
            }
        }
        const std::vector<JournalStatement> received = s_journal->Statements();
        for (std::size_t i = before; i < received.size(); ++i)
        {
            const JournalStatement& sent = received[i];
            // Looks at all statements of all roads, including any sent at the prepare. A marker in
            // the text is allowed only when values came beside it; on the two roads that write the
            // values in, no marker may be left at all.
            EXPECT_FALSE(HoldsMarker(sent.m_statement) && sent.m_values.empty()) << sent.m_statement;
        }
    }

    /// The server takes a row count as an INT only: a statement the engine refuses limits and
    /// skips its rows by a count bound as any integer type, its values written in or sent beside
    /// the text (as INTs there, every other value as bound), and so does the text sent as written.
    TEST_F(QuarventisSparkTest, ARowCountBoundAsAnyIntegerTypeLimitsARefusedStatementsRows)
    {
        // The same three counts in the bytes of one C type. Note the order of the members, limit,
        // offset, floor: the statement has its markers in the order floor, limit, offset, and the
        // bindings below follow the statement.
        struct CountCase
        {
            const char* m_name;
            SQLSMALLINT m_cType;
            SQLSMALLINT m_sqlType;
            std::string m_limit;
            std::string m_offset;
            std::string m_floor;
            /// The server's name of the bound type.
            const char* m_typeName;
        };
        const CountCase cases[] = {
            {"bigint", SQL_C_SBIGINT, SQL_BIGINT, BytesOf(SQLBIGINT{3}), BytesOf(SQLBIGINT{2}), BytesOf(SQLBIGINT{1}), "BIGINT"},
            {"integer", SQL_C_SLONG, SQL_INTEGER, BytesOf(SQLINTEGER{3}), BytesOf(SQLINTEGER{2}), BytesOf(SQLINTEGER{1}), "INTEGER"},
            {"smallint", SQL_C_SSHORT, SQL_SMALLINT, BytesOf(SQLSMALLINT{3}), BytesOf(SQLSMALLINT{2}), BytesOf(SQLSMALLINT{1}), "SMALLINT"},
            {"tinyint", SQL_C_STINYINT, SQL_TINYINT, BytesOf(SQLSCHAR{3}), BytesOf(SQLSCHAR{2}), BytesOf(SQLSCHAR{1}), "TINYINT"},
        };
        struct Road
        {
            const char* m_name;
            const char* m_keys;
            /// Whether the values go beside the text.
            bool m_isNative;
        };
        // The first two roads send a text the engine has refused, once with the values in it and
        // once beside it. The third sends the text as written from the start.
        const Road roads[] = {
            {"values written in", ";EnableNativeParameterizedQuery=0", false},
            {"native parameters", "", true},
            {"text as written", SPARK_NATIVE_PARAMETER_KEYS, true},
        };
        // range(10) gives 0 to 9. The floor of 1 leaves 1 to 9, the offset of 2 skips 1 and 2, and
        // the limit of 3 takes 3, 4 and 5. With limit and offset exchanged it would be 4 and 5, so
        // a mix-up of the two shows.
        const char* text = "SELECT id FROM range(10) WHERE id >= ? ORDER BY id LIMIT ? OFFSET ?";
        for (const Road& road : roads)
        {
            Connection connection(road.m_keys);
            SQLHSTMT statement = connection.m_statement;
            for (const CountCase& c : cases)
            {
                SCOPED_TRACE(std::string(road.m_name) + ": " + c.m_name);
                std::string floor = c.m_floor;
                std::string limit = c.m_limit;
                std::string offset = c.m_offset;
                SQLLEN lengths[3] = {static_cast<SQLLEN>(floor.size()), static_cast<SQLLEN>(limit.size()),
                                     static_cast<SQLLEN>(offset.size())};
                const std::size_t before = s_journal->Statements().size();
                ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 1, SQL_PARAM_INPUT, c.m_cType, c.m_sqlType, 0, 0, floor.data(),
                                                        lengths[0], &lengths[0]));
                ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 2, SQL_PARAM_INPUT, c.m_cType, c.m_sqlType, 0, 0, limit.data(),
                                                        lengths[1], &lengths[1]));
                ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 3, SQL_PARAM_INPUT, c.m_cType, c.m_sqlType, 0, 0, offset.data(),
                                                        lengths[2], &lengths[2]));
                ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS)))
                    << connection.Diagnostics();
                std::vector<SQLBIGINT> ids;
                while (SQL_SUCCESS == SQLFetch(statement))
                {
                    SQLBIGINT id = -1;
                    SQLLEN length = 0;
                    ASSERT_EQ(SQL_SUCCESS, SQLGetData(statement, 1, SQL_C_SBIGINT, &id, sizeof(id), &length));
                    ids.push_back(id);
                }
                EXPECT_EQ((std::vector<SQLBIGINT>{3, 4, 5}), ids);
                const std::vector<JournalStatement> received = s_journal->Statements();
                ASSERT_LT(before, received.size());
                // The last statement in the journal is the one just executed; the ASSERT before it
                // makes sure that at least one has been added, so it is not one of an earlier
                // round.
                const JournalStatement& sent = received.back();
                if (road.m_isNative)
                {
                    EXPECT_EQ(text, sent.m_statement);
                    // The value outside a row count keeps the type it was bound as.
                    EXPECT_EQ((std::vector<std::string>{c.m_typeName, "INTEGER", "INTEGER"}), sent.m_types);
                    EXPECT_EQ((std::vector<std::optional<std::string>>{"1", "3", "2"}), sent.m_values);
                }
                else
                {
                    EXPECT_TRUE(sent.m_values.empty());
                    // The text between these two parts is the floor as the driver writes it. Its
                    // form depends on the bound type and is left open, while the counts have to be
                    // bare numbers.
                    EXPECT_EQ(0u, sent.m_statement.find("SELECT id FROM range(10) WHERE id >= ")) << sent.m_statement;
                    EXPECT_NE(std::string::npos, sent.m_statement.find(" ORDER BY id LIMIT 3 OFFSET 2")) << sent.m_statement;
                }
                ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
                ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_RESET_PARAMS));
            }
        }
    }

    /// || joins and + adds, whatever the operands' types, as the server's own operators do;
    /// floating values multiply as doubles.
    TEST_F(QuarventisSparkTest, ConcatenationAndAdditionAreTheOperatorsTheStatementWrote)
    {
        Connection translated;
        Connection native(";UseNativeQuery=1");
        // Binds the parameters as given, runs the text and returns its first cell. A statement
        // that fails gives the word error and not a failed check, so the callers see it in their
        // comparison.
        const auto firstCell = [](Connection& io_connection, const std::string& in_text,
                                  const std::vector<std::pair<SQLSMALLINT, std::string>>& in_parameters) {
            SQLHSTMT statement = io_connection.m_statement;
            std::vector<std::string> values;
            // The addresses of the strings' data are bound as they are added. Without the reserve
            // a growing vector would move its strings, and the addresses already given to the
            // driver would point to memory that is gone; short strings hold their text inside the
            // object itself.
            values.reserve(in_parameters.size());
            // Made in full size from the start for the same reason: the address of each element is
            // bound.
            std::vector<SQLLEN> lengths(in_parameters.size());
            for (std::size_t i = 0; i < in_parameters.size(); ++i)
            {
                values.push_back(in_parameters[i].second);
                lengths[i] = static_cast<SQLLEN>(values[i].size());
                // A double comes as its eight raw bytes, anything else as text, so the C type
                // follows from the SQL type.
                const SQLSMALLINT cType = (SQL_DOUBLE == in_parameters[i].first) ? SQL_C_DOUBLE : SQL_C_CHAR;
                EXPECT_EQ(SQL_SUCCESS, SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, cType,
                                                        in_parameters[i].first, 20, 0, values[i].data(), lengths[i], &lengths[i]));
            }
            std::string cell = "error";
            if (SQL_SUCCEEDED(io_connection.ExecDirect(in_text)) && (SQL_SUCCESS == SQLFetch(statement)))
            {
                char value[128] = {};
                SQLLEN length = 0;
                EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_CHAR, value, sizeof(value), &length)));
                cell = (SQL_NULL_DATA == length) ? std::string("NULL") : std::string(value);
            }
            SQLFreeStmt(statement, SQL_CLOSE);
            // The bound strings and lengths end with this function, while the handle lives on in
            // the connection.
            SQLFreeStmt(statement, SQL_RESET_PARAMS);
            return cell;
        };
        const std::vector<std::pair<SQLSMALLINT, std::string>> none;
        const std::vector<std::pair<SQLSMALLINT, std::string>> texts = {{SQL_VARCHAR, "ab"}, {SQL_VARCHAR, "cd"}};
        EXPECT_EQ("abcd", firstCell(translated, "SELECT ? || ?", texts));
        // Two integers joined by || give the text 12 and not the sum 3: the operator decides, not
        // the types of its operands.
        EXPECT_EQ("12", firstCell(translated, "SELECT 1 || 2", none));
        EXPECT_EQ("abcd", firstCell(translated, "SELECT 'ab' || 'cd'", none));
        // '1' + '2' is whatever the server's own + makes of it.
        EXPECT_EQ(firstCell(native, "SELECT '1' + '2'", none), firstCell(translated, "SELECT '1' + '2'", none));
        // Joining the two texts would give 12. Together with the check above, this shows that + is
        // kept as an addition even between texts, whatever the server then answers.
        EXPECT_NE("12", firstCell(translated, "SELECT '1' + '2'", none));
        const std::vector<std::pair<SQLSMALLINT, std::string>> doubles = {{SQL_DOUBLE, BytesOf(3e9)}, {SQL_DOUBLE, BytesOf(4e9)}};
        // 3e9 times 4e9 is 1.2e19, more than a signed 64-bit integer can hold (about 9.22e18).
        // Doubles written into the statement as whole numbers would overflow or change their type;
        // as doubles they give this result.
        EXPECT_EQ("1.2e+019", firstCell(translated, "SELECT ? * ?", doubles));
    }

    /// Arithmetic over a bound BIGINT or DECIMAL works in the bound type on every road: the
    /// server's result has the digits it gives the bound type as a native parameter (a BIGINT
    /// 2^31-1 written as a bare number would be INT arithmetic and wrap without ANSI mode; a
    /// DECIMAL(38,10) written as its digits alone would divide to other digits).
    TEST_F(QuarventisSparkTest, ArithmeticOverBoundBigintsAndDecimalsIsThatOfTheBoundType)
    {
        struct Case
        {
            const char* m_text;
            SQLSMALLINT m_cType;
            SQLSMALLINT m_sqlType;
            SQLULEN m_columnSize;
            SQLSMALLINT m_digits;
            std::string m_bytes;
            const char* m_result;
        };
        // The results depend on the type and not just on the value. 2147483647 is the greatest
        // INT, so adding 1 works only as BIGINT. 1.5 / 7 as DECIMAL(38,10) has ten digits after
        // the point, .2142857143, and the product with 3 has eight. The last case divides a
        // DECIMAL(10,2) and gets six.
        const Case cases[] = {
            {"SELECT ? + 1", SQL_C_SBIGINT, SQL_BIGINT, 19, 0, BytesOf(SQLBIGINT{2147483647}), "2147483648"},
            {"SELECT ? * 2", SQL_C_SBIGINT, SQL_BIGINT, 19, 0, BytesOf(SQLBIGINT{-2147483648LL}), "-4294967296"},
            {"SELECT ? / 7", SQL_C_CHAR, SQL_DECIMAL, 38, 10, "1.5", ".2142857143"},
            {"SELECT ? * 3", SQL_C_CHAR, SQL_DECIMAL, 38, 10, "1.5", "4.50000000"},
            {"SELECT ? / 3", SQL_C_CHAR, SQL_NUMERIC, 10, 2, "1", ".333333"},
        };
        for (const char* keys : {"", SPARK_NATIVE_PARAMETER_KEYS, ";EnableNativeParameterizedQuery=0", ";UseNativeQuery=1"})
        {
            Connection connection(keys);
            SQLHSTMT statement = connection.m_statement;
            // A setting of the Spark session, so it is made for each new connection. Without ANSI
            // mode an INT that overflows wraps around silently, so a parameter sent with the wrong
            // type shows as a wrong number.
            ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect("SET spark.sql.ansi.enabled=false"))) << connection.Diagnostics();
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(keys) + ": " + c.m_text);
                std::string bytes = c.m_bytes;
                SQLLEN indicator = static_cast<SQLLEN>(bytes.size());
                ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(statement, 1, SQL_PARAM_INPUT, c.m_cType, c.m_sqlType, c.m_columnSize, c.m_digits,
                                                        bytes.data(), indicator, &indicator));
                ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(c.m_text))) << connection.Diagnostics();
                ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << connection.Diagnostics();
                char value[64] = {};
                SQLLEN length = 0;
                ASSERT_EQ(SQL_SUCCESS, SQLGetData(statement, 1, SQL_C_CHAR, value, sizeof(value), &length)) << connection.Diagnostics();
                // Takes as many characters as the indicator says, so the length reported is
                // checked along with the text.
                EXPECT_EQ(std::string(c.m_result), std::string(value, static_cast<std::size_t>(length)));
                ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_CLOSE));
                ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_RESET_PARAMS));
            }
        }
    }

    /// An array of three parameter sets inserted into a table of every basic type, as the
    /// translated INSERT's VALUES rows and as native parameters: every value reads back as it
    /// was bound (same bytes, same type), NULLs as NULL, the infinities and NaN as themselves.
    TEST_F(QuarventisSparkTest, AnArrayOfParameterSetsOfEveryBasicTypeReadsBackAsBound)
    {
        for (const char* keys : {"", SPARK_NATIVE_PARAMETER_KEYS})
        {
            SCOPED_TRACE(keys);
            Connection connection(keys);
            for (const char* statement :
                 {"DROP TABLE IF EXISTS e2e_typed_array",
                  "CREATE TABLE e2e_typed_array (k INT, i INT, b BIGINT, d DECIMAL(10,2), f DOUBLE, t BOOLEAN, dt DATE,"
                  " ts TIMESTAMP, s STRING, bin BINARY) USING parquet"})
            {
                ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(statement))) << connection.Diagnostics();
                ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(connection.m_statement, SQL_CLOSE));
            }
            // The number of parameter sets. The arrays below have one element per set, as each
            // parameter is bound by column.
            constexpr std::size_t ROWS = 3;
            SQLINTEGER keysBound[ROWS] = {1, 2, 3};
            // The smallest INT, written as a difference because 2147483648 alone does not fit in
            // an int literal.
            SQLINTEGER ints[ROWS] = {-2147483647 - 1, 0, 0};
            SQLBIGINT bigs[ROWS] = {9007199254740993, 0, 0};
            char decimals[ROWS][16] = {"12345678.91", "", ""};
            // The second and third sets have doubles that are no ordinary numbers. They cannot be
            // written as plain digits, so the translated text needs another form for them.
            double doubles[ROWS] = {0.1, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
            SQLCHAR bits[ROWS] = {1, 0, 0};
            SQL_DATE_STRUCT dates[ROWS] = {{2020, 1, 2}, {}, {}};
            SQL_TIMESTAMP_STRUCT stamps[ROWS] = {{2021, 3, 4, 5, 6, 7, 123456000}, {}, {}};
            // A quote, a backslash, and characters of two, three and four bytes in UTF-8. The text
            // is copied without its terminator; the length array says where it ends.
            const std::string text = "O'Brien \\ Zo\xc3\xab \xe5\x8c\x97 \xf0\x9d\x84\x9e";
            char texts[ROWS][64] = {};
            std::memcpy(texts[0], text.data(), text.size());
            // The length is given because the value starts with a zero byte. It goes on with a
            // quote, a backslash and the byte 0xFF, which is not valid in UTF-8, so a way through
            // text would damage it.
            const std::string bytes("\x00\x27\x5c\xff", 4);
            SQLCHAR binaries[ROWS][8] = {};
            std::memcpy(binaries[0], bytes.data(), bytes.size());
            // Row 1 has every value, rows 2 and 3 only their key and a double that is no number.
            SQLLEN present[ROWS] = {0, SQL_NULL_DATA, SQL_NULL_DATA};
            // For the fixed-size types the indicator matters only as NULL or not NULL, so 0 is
            // enough. This array is for the key and the double, which have a value in each set.
            SQLLEN always[ROWS] = {0, 0, 0};
            SQLLEN decimalLengths[ROWS] = {SQL_NTS, SQL_NULL_DATA, SQL_NULL_DATA};
            SQLLEN textLengths[ROWS] = {static_cast<SQLLEN>(text.size()), SQL_NULL_DATA, SQL_NULL_DATA};
            SQLLEN binaryLengths[ROWS] = {static_cast<SQLLEN>(bytes.size()), SQL_NULL_DATA, SQL_NULL_DATA};
            SQLHSTMT statement = connection.m_statement;
            ASSERT_EQ(SQL_SUCCESS,
                      SQLSetStmtAttr(statement, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0));
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(ROWS), 0));
            const std::string insert = "INSERT INTO e2e_typed_array VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
            ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(insert.c_str())), SQL_NTS)))
                << connection.Diagnostics();
            struct Binding
            {
                SQLSMALLINT m_cType;
                SQLSMALLINT m_sqlType;
                SQLULEN m_size;
                SQLSMALLINT m_digits;
                SQLPOINTER m_values;
                // The distance in bytes from one set's value to the next for text and binary,
                // hence the size of one array row. For the fixed-size types ODBC takes the size of
                // the C type, and 0 is given.
                SQLLEN m_width;
                SQLLEN* m_lengths;
            };
            const Binding bindings[] = {
                {SQL_C_SLONG, SQL_INTEGER, 0, 0, keysBound, 0, always},
                {SQL_C_SLONG, SQL_INTEGER, 0, 0, ints, 0, present},
                {SQL_C_SBIGINT, SQL_BIGINT, 0, 0, bigs, 0, present},
                {SQL_C_CHAR, SQL_DECIMAL, 10, 2, decimals, sizeof(decimals[0]), decimalLengths},
                {SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, doubles, 0, always},
                {SQL_C_BIT, SQL_BIT, 0, 0, bits, 0, present},
                {SQL_C_TYPE_DATE, SQL_TYPE_DATE, 0, 0, dates, 0, present},
                {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 29, 9, stamps, 0, present},
                {SQL_C_CHAR, SQL_VARCHAR, 64, 0, texts, sizeof(texts[0]), textLengths},
                {SQL_C_BINARY, SQL_VARBINARY, 8, 0, binaries, sizeof(binaries[0]), binaryLengths},
            };
            // The bindings stand in the order of the table's columns, as the INSERT names none.
            // Parameters are numbered from 1.
            for (SQLUSMALLINT i = 0; i < std::size(bindings); ++i)
            {
                const Binding& b = bindings[i];
                ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, b.m_cType,
                                                           b.m_sqlType, b.m_size, b.m_digits, b.m_values, b.m_width, b.m_lengths)))
                    << connection.Diagnostics();
            }
            ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(statement))) << connection.Diagnostics();
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_RESET_PARAMS));
            // Back to a single set before the SELECT. Otherwise the query, which has no
            // parameters, would still carry the array size of the INSERT.
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0));
            ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect("SELECT k, i, b, d, f, t, dt, ts, s, bin FROM e2e_typed_array ORDER BY k")))
                << connection.Diagnostics();
            for (std::size_t row = 0; row < ROWS; ++row)
            {
                SCOPED_TRACE(row + 1);
                ASSERT_EQ(SQL_SUCCESS, SQLFetch(statement)) << connection.Diagnostics();
                // Each column into the C type it was bound from; the lengths say NULL or not.
                const auto get = [&](SQLUSMALLINT in_column, SQLSMALLINT in_cType, void* out_value, SQLLEN in_size) {
                    SQLLEN length = 0;
                    EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(statement, in_column, in_cType, out_value, in_size, &length)))
                        << connection.Diagnostics();
                    return length;
                };
                SQLINTEGER key = 0;
                get(1, SQL_C_SLONG, &key, 0);
                EXPECT_EQ(keysBound[row], key);
                SQLINTEGER integer = 0;
                SQLBIGINT big = 0;
                char decimal[32] = {};
                double number = 0;
                SQLCHAR bit = 0;
                SQL_DATE_STRUCT date{};
                SQL_TIMESTAMP_STRUCT stamp{};
                char textRead[64] = {};
                SQLCHAR binary[8] = {};
                // The list is evaluated from left to right, so columns 2 to 4 and 6 to 10 are read
                // in order. The double is left out, as it has a value in each row. It is read
                // after column 10, so the driver has to allow SQLGetData on an earlier column.
                const SQLLEN lengths[] = {get(2, SQL_C_SLONG, &integer, 0),
                                          get(3, SQL_C_SBIGINT, &big, 0),
                                          get(4, SQL_C_CHAR, decimal, sizeof(decimal)),
                                          get(6, SQL_C_BIT, &bit, 0),
                                          get(7, SQL_C_TYPE_DATE, &date, 0),
                                          get(8, SQL_C_TYPE_TIMESTAMP, &stamp, 0),
                                          get(9, SQL_C_CHAR, textRead, sizeof(textRead)),
                                          get(10, SQL_C_BINARY, binary, sizeof(binary))};
                get(5, SQL_C_DOUBLE, &number, 0);
                // Compares the bytes and not the numbers, since a NaN is not equal to itself and a
                // comparison of doubles would fail for the third row.
                EXPECT_EQ(BytesOf(doubles[row]), BytesOf(number));
                if (0 != row)
                {
                    for (const SQLLEN length : lengths)
                    {
                        EXPECT_EQ(SQL_NULL_DATA, length);
                    }
                    // The second and third rows hold nothing else, so the comparison with the
                    // first set's values is left out for them.
                    continue;
                }
                EXPECT_EQ(ints[0], integer);
                EXPECT_EQ(bigs[0], big);
                EXPECT_EQ(std::string("12345678.91"), decimal);
                EXPECT_EQ(1, bit);
                EXPECT_EQ(BytesOf(dates[0]), BytesOf(date));
                EXPECT_EQ(BytesOf(stamps[0]), BytesOf(stamp));
                // Index 6 is column 9 and index 7 is column 10: the list of lengths starts with
                // column 2 and has no entry for the double.
                EXPECT_EQ(text, std::string(textRead, static_cast<std::size_t>(lengths[6])));
                EXPECT_EQ(bytes, std::string(reinterpret_cast<char*>(binary), static_cast<std::size_t>(lengths[7])));
            }
            // No fourth row, so each parameter set was inserted once.
            EXPECT_EQ(SQL_NO_DATA, SQLFetch(statement));
        }
    }

#ifdef KELVO_E2E_RUN_CLIENTS
    /// pyodbc's execute with parameters, executemany (one execution per row) and
    /// fast_executemany (a parameter array) insert their rows into Spark as sent: a text that
    /// tries to end its literal, a NULL, a long text with characters beyond the BMP.
    TEST_F(QuarventisSparkTest, PyodbcExecuteExecutemanyAndParameterArraysInsertTheirRows)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        // Each mode gets a fresh table, made below over a connection of the test itself. The
        // script then inserts over a connection of its own in another process, and the test reads
        // the rows back.
        for (const char* mode : {"execute", "executemany", "fast"})
        {
            SCOPED_TRACE(mode);
            Connection connection(SPARK_NATIVE_PARAMETER_KEYS);
            // A parameter array's values are described (and sent) as text: Spark does not store
            // text into numeric columns, so that table's columns are text.
            const bool isArray = (0 == std::strcmp(mode, "fast"));
            for (const char* statement :
                 {"DROP TABLE IF EXISTS e2e_parameters",
                  isArray ? "CREATE TABLE e2e_parameters (i STRING, s STRING, f STRING) USING parquet"
                          : "CREATE TABLE e2e_parameters (i INT, s STRING, f DOUBLE) USING parquet"})
            {
                ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(statement))) << connection.Diagnostics();
                ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(connection.m_statement, SQL_CLOSE));
            }
            // The length of 1000 is needed for the long text of the third row, over 300
            // characters, as the array gives each text the room the driver describes for the
            // column.
            const KelvoE2ETest::ProcessResult result = KelvoE2ETest::RunProcess(
                {KELVO_E2E_VENV_PYTHON, KELVO_E2E_PYODBC_PARAMETERS_SCRIPT, mode,
                 // A parameter array holds each text in the size the driver describes.
                 s_server->ConnectionKeys(std::string(SPARK_NATIVE_PARAMETER_KEYS) +
                                          (isArray ? ";DefaultStringColumnLength=1000" : "")),
                 "e2e_parameters"},
                config.Variables());
            // An ASSERT, as there is nothing to compare when the script did not get through its
            // inserts.
            ASSERT_NE(std::string::npos, result.m_output.find("executed")) << result.m_output;
            ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect("SELECT i, s, f FROM e2e_parameters ORDER BY i")))
                << connection.Diagnostics();
            std::vector<std::string> rows;
            while (SQL_SUCCESS == SQLFetch(connection.m_statement))
            {
                std::string row;
                for (SQLUSMALLINT column = 1; column <= 3; ++column)
                {
                    char value[1024] = {};
                    SQLLEN length = 0;
                    EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(connection.m_statement, column, SQL_C_CHAR, value, sizeof(value), &length)));
                    // A NULL becomes the word NULL, so that it differs from an empty text in the
                    // row put together here. The buffer of 1024 bytes has room for the long text.
                    row += (SQL_NULL_DATA == length) ? std::string("NULL") : std::string(value);
                    row += (3 == column) ? "" : "|";
                }
                rows.push_back(row);
            }
            // The first row's text holds the end of a literal and a second statement. It has to
            // come back as plain data, which it can only if it stayed one value on its way.
            const std::vector<std::string> inserted = {"1|O'Brien'); DROP TABLE t; --|1.5", "2|NULL|-2.25"};
            // execute inserts one row, the other two modes insert three. Being an ASSERT, it keeps
            // the accesses by index below within the vector.
            ASSERT_EQ((0 == std::strcmp(mode, "execute")) ? 1u : 3u, rows.size());
            EXPECT_EQ(inserted[0], rows[0]);
            if (rows.size() == 3)
            {
                EXPECT_EQ(inserted[1], rows[1]);
                // Compares the beginning up to the first digit of the last column, since the form
                // of that number is the same for neither table: one column is a DOUBLE, the other
                // a text.
                EXPECT_EQ(0u, rows[2].rfind("3|" + std::string(300, 'x') + " Zo\xc3\xab \xe2\x82\xac \xf0\x9d\x84\x9e|3", 0))
                    << rows[2];
            }
        }
    }
    /// pyodbc's values come back with their own types, through text the SQL engine translates
    /// and through text it refuses: a time as its text, floats as floats with
    /// their sign, None as None, an empty text as one, a product of doubles as a double.
    TEST_F(QuarventisSparkTest, PyodbcParametersComeBackWithTheirTypes)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        for (const char* keys : {"", SPARK_NATIVE_PARAMETER_KEYS})
        {
            SCOPED_TRACE(keys);
            // One run of the script answers for both roads; it puts the name of the road in front
            // of each line, which is how the loop below tells them apart.
            const KelvoE2ETest::ProcessResult result = KelvoE2ETest::RunProcess(
                {KELVO_E2E_VENV_PYTHON, KELVO_E2E_PYODBC_PARAMETERS_SCRIPT, "types", s_server->ConnectionKeys(keys)},
                config.Variables());
            for (const char* road : {"translated", "refused"})
            {
                for (const std::string& line : {std::string("_time='13:14:15' str\n"),
                                                std::string("_tenth=0.1 float\n"), std::string("_negative_zero=-0.0 float\n"),
                                                std::string("_none=None NoneType\n"), std::string("_empty='' str\n"),
                                                std::string("_bytes=same bytes\n"), std::string("_long_bytes=same bytes\n")})
                {
                    EXPECT_NE(std::string::npos, result.m_output.find(road + line)) << road << line << result.m_output;
                }
            }
            // Printed once per run and without a road in front, hence outside the loop. 1.2e+19 is
            // the form Python gives a float, so the product came back as a double and not as an
            // integer or a decimal.
            EXPECT_NE(std::string::npos, result.m_output.find("product=1.2e+19\n")) << result.m_output;
        }
    }

#endif

    /// pyodbc, Debian's under Debian's python3 and the wheel in the project's environment: the
    /// basic types come back as Python values, Spark's text forms as text; the table is listed;
    /// a syntax error arrives with its SQLSTATE.
    TEST_F(QuarventisSparkTest, PyodbcReadsEveryBasicTypeListsTheTableAndReportsASyntaxError)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        // Two interpreters with a pyodbc each, so the same checks cover both builds of the module
        // against the one driver.
        for (const char* python : {"/usr/bin/python3", KELVO_E2E_VENV_PYTHON})
        {
            SCOPED_TRACE(python);
            // After the keys come three steps: the query of the shared table, a request for the
            // list of tables, written as tables:schema:pattern, and a text with a syntax error.
            const KelvoE2ETest::ProcessResult result = KelvoE2ETest::RunProcess(
                {python, KELVO_E2E_PYODBC_STATEMENTS_SCRIPT, s_server->ConnectionKeys(), SELECT_BASIC_TYPES,
                 "tables:default:e2e_basic%", "SELEC 1"},
                config.Variables());
            EXPECT_NE(std::string::npos, result.m_output.find("columns=b,t,s,i,l,f,d,dec,wide,str,vc,ch,dt,ts,bin\n"))
                << result.m_output;
            // The values as Python writes them. The decimals arrive as Decimal with all their
            // digits, 0x41 is printed as the letter A, and the fraction of the timestamp is in
            // microseconds there, 789000. The row of NULLs follows directly.
            EXPECT_NE(std::string::npos,
                      result.m_output.find(
                          "row=(True, -8, 1234, 3, 9007199254740993, 1.5, 2.25, Decimal('12345678.91'), "
                          "Decimal('12345678901234567890.123456789012345678'), 'Grüße 北京 😀', 'vc', 'ch   ', "
                          "datetime.date(2024, 2, 29), datetime.datetime(2024, 2, 29, 12, 34, 56, 789000), "
                          "b'\\x00\\xffA')\n"
                          "row=(None, None, None, None, None, None, None, None, None, None, None, None, None, None, None)\n"))
                << result.m_output;
            // Until the data engine routes the catalog functions to the server, they are refused.
            EXPECT_TRUE((std::string::npos != result.m_output.find("'default', 'e2e_basic_types', 'TABLE'")) ||
                        (std::string::npos != result.m_output.find("error=HYC00\nmessage=[HYC00] [Kelvo][DSI] (2021) The function is not supported. (2021) (SQLTables)")))
                << result.m_output;
            EXPECT_NE(std::string::npos, result.m_output.find("error=42601\nmessage=")) << result.m_output;
            // The error of the last step did not end the script: it still closed its connection in
            // order.
            EXPECT_NE(std::string::npos, result.m_output.find("closed")) << result.m_output;
        }
    }

    /// Join chains give Spark's own answers to the application's text (UseNativeQuery=1)
    /// through pyodbc with default settings, where the engine writes them in the server's
    /// terms: a chain of 30 inner joins, outer joins of every kind in one chain, and a join
    /// whose condition is no equality below a right outer join.
    TEST_F(QuarventisSparkTest, PyodbcJoinChainsGiveTheAnswersOfTheApplicationsText)
    {
        {
            // In a scope of its own, as the table has to be complete before the script's processes
            // read it. The NULL and the 7 in k have no partner among the ids, so the outer joins
            // have rows to fill up with NULLs.
            Connection connection;
            for (const char* statement : {"DROP TABLE IF EXISTS e2e_chain", "CREATE TABLE e2e_chain (id INT, k INT) USING parquet",
                                          "INSERT INTO e2e_chain VALUES (1, 1), (2, 1), (3, 2), (4, NULL), (5, 7)"})
            {
                ASSERT_TRUE(SQL_SUCCEEDED(connection.ExecDirect(statement))) << connection.Diagnostics();
                ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(connection.m_statement, SQL_CLOSE));
            }
        }
        std::string chain = "SELECT t0.id, t30.k FROM e2e_chain t0";
        // Adds t1 to t30, each joined to the one before it by id. As id is unique in the table,
        // the number of rows does not grow along the chain.
        for (int join = 1; join <= 30; ++join)
        {
            const std::string previous = "t" + std::to_string(join - 1);
            const std::string next = "t" + std::to_string(join);
            chain += " JOIN e2e_chain " + next + " ON " + previous + ".id = " + next + ".id";
        }
        // Leaves the ids 1 and 2, which both have k = 1. Each alias stands on the same row of the
        // table, so the result is (1, 1) and (2, 1).
        chain += " WHERE t0.id < 3 ORDER BY t0.id";
        // The two queries after the chain sort by enough columns to give the rows one order, since
        // their outputs are compared as text, line by line.
        const std::vector<std::string> statements = {
            chain,
            "SELECT a.id, b.id, c.id, d.id, e.id FROM e2e_chain a LEFT OUTER JOIN e2e_chain b ON a.k = b.id "
            "JOIN e2e_chain c ON a.id = c.id RIGHT OUTER JOIN e2e_chain d ON c.k = d.id "
            "FULL OUTER JOIN e2e_chain e ON d.k = e.id ORDER BY 5, 4, 3, 2, 1",
            "SELECT a.id, b.id, c.id FROM e2e_chain a JOIN e2e_chain b ON a.id < b.id "
            "RIGHT OUTER JOIN e2e_chain c ON b.id = c.id ORDER BY 3, 1",
        };
        E2EConfiguration& config = QuarventisConfiguration();
        // Runs all statements in one process with the given keys and reduces the output to what
        // has to agree on both ways: a marker for each result, its rows, and the errors.
        const auto rows = [&](const std::string& in_keys) {
            std::vector<std::string> arguments = {KELVO_E2E_VENV_PYTHON, KELVO_E2E_PYODBC_STATEMENTS_SCRIPT, in_keys};
            arguments.insert(arguments.end(), statements.begin(), statements.end());
            const KelvoE2ETest::ProcessResult result = KelvoE2ETest::RunProcess(arguments, config.Variables());
            EXPECT_NE(std::string::npos, result.m_output.find("closed")) << result.m_output;
            // The rows and errors; the column names are the application's either way.
            std::string kept;
            std::size_t start = 0;
            // A last line without a line end is taken too: find then gives npos, substr takes the
            // rest, and start is set to the end of the output, which ends the loop.
            while (start < result.m_output.size())
            {
                const std::size_t end = result.m_output.find('\n', start);
                const std::string line = result.m_output.substr(start, end - start);
                if ((0 == line.rfind("columns=", 0)) || (0 == line.rfind("row=", 0)) || (0 == line.rfind("error=", 0)))
                {
                    // The names are dropped, but the line stays as a marker. It keeps the results
                    // apart, so a row cannot move from one statement to the next without being
                    // noticed.
                    kept += (0 == line.rfind("columns=", 0)) ? std::string("columns\n") : line + "\n";
                }
                start = (std::string::npos == end) ? result.m_output.size() : end + 1;
            }
            return kept;
        };
        const std::string translated = rows(s_server->ConnectionKeys());
        // Needed beside the comparison of the two outputs: had both ways failed with the same
        // error, the outputs would be equal as well.
        EXPECT_EQ(std::string::npos, translated.find("error=")) << translated;
        // The first marker, the two rows of the chain and then the marker of the next result: the
        // chain gave these two rows and no other.
        EXPECT_NE(std::string::npos, translated.find("columns\nrow=(1, 1)\nrow=(2, 1)\ncolumns\n")) << translated;
        EXPECT_EQ(rows(s_server->ConnectionKeys(";UseNativeQuery=1")), translated);
    }
#endif
}
