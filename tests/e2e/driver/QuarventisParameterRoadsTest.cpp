// Parameter values on the driver's roads, through the driver manager against the service test
// server, which journals what it receives: every (C type, SQL type) pair reaches the server
// as the same value whether the SQL engine writes it into its text or the engine refuses the
// statement and the driver sends it as the server's parameter or writes it in; values sent at
// execution (SQLPutData) reach the server through the SQL engine as they do natively,
// whatever their type, in one piece or many, beside values bound as usual and in parameter
// arrays.

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "driver/QuarventisBoundParameter.h"
#include "driver/QuarventisJournalledServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    /// The engine's road (the first value of a key wins over the fixture's native default).
    constexpr const char* ROADS_ENGINE_KEYS = ";UseNativeQuery=0";
    /// The server's own text with native parameters.
    constexpr const char* ROADS_NATIVE_KEYS = ";UseNativeQuery=1;EnableNativeParameterizedQuery=1";

    constexpr const char* ROAD_SCENARIOS =
        "[{\"pattern\": \"select length\\\\(.*\", \"columns\": [{\"name\": \"n\", \"type\": \"INT\"}], \"rows\": [[\"100000\"]]},"
        " {\"pattern\": \"\\\\s*call .*\"},"
        " {\"pattern\": \"(select|insert) .*\", \"columns\": [{\"name\": \"n\", \"type\": \"INT\"},"
        "  {\"name\": \"v\", \"type\": \"STRING\"}], \"rows\": [[\"7\", \"x\"]]}]";
    constexpr const char* ROAD_CATALOG =
        "\"catalog\": {\"schemas\": {\"spark_catalog\": [\"default\"]},"
        " \"tables\": [{\"catalog\": \"spark_catalog\", \"schema\": \"default\", \"name\": \"t\","
        "  \"columns\": [{\"name\": \"k\", \"type\": \"INT\"}, {\"name\": \"d\", \"type\": \"DECIMAL\"}]}]}";

    class QuarventisParameterRoadsTest : public JournalledServiceTest
    {
    protected:
        QuarventisParameterRoadsTest() : JournalledServiceTest(ROAD_SCENARIOS, ROAD_CATALOG)
        {
        }

    public:
        const ServiceJournal& Journal() const
        {
            return m_journal;
        }

        SQLHSTMT Statement() const
        {
            return m_statement;
        }

        /// The statements received since in_before.
        std::vector<JournalStatement> ReceivedSince(std::size_t in_before) const
        {
            const std::vector<JournalStatement> statements = m_journal.Statements();
            return std::vector<JournalStatement>(statements.begin() + static_cast<std::ptrdiff_t>(std::min(in_before, statements.size())),
                                                 statements.end());
        }
    };

    /// One value sent at execution: its binding, its pieces, what the server receives.
    struct PushedCase
    {
        const char* m_name;
        SQLSMALLINT m_cType;
        SQLSMALLINT m_sqlType;
        std::vector<std::string> m_pieces;
        /// The literal the engine writes into the text.
        std::string m_literal;
        /// The native parameter's value.
        std::string m_value;
        /// The native parameter's type.
        std::string m_type;
        /// The ColumnSize bound (0: the value's length in bytes).
        SQLULEN m_columnSize = 0;
    };

    std::string Utf16(const std::u16string& in_text)
    {
        return std::string(reinterpret_cast<const char*>(in_text.data()), in_text.size() * sizeof(char16_t));
    }

    constexpr const char* ZURICH = "Z\xC3\xBCrich \xE5\x8C\x97\xE4\xBA\xAC \xF0\x9F\x98\x80 x";

    std::vector<PushedCase> PushedCases()
    {
        const std::string longText = std::string(70000, 'a') + "\xC3\xA9" + std::string(70000, 'b');
        const std::string longBytes(100000, '\x01');
        return {
            {"varchar, one piece", SQL_C_CHAR, SQL_VARCHAR, {"O'Brien"}, "'O\\'Brien'", "O'Brien", "STRING"},
            {"char, pieces", SQL_C_CHAR, SQL_CHAR, {"ab", "", "cd"}, "'abcd'", "abcd", "CHAR"},
            // The two bytes of an "é" in two pieces.
            {"wvarchar, pieces", SQL_C_CHAR, SQL_WVARCHAR, {"Zo\xC3", "\xAB!"}, "'Zo\xC3\xAB!'", "Zo\xC3\xAB!", "STRING"},
            {"long varchar, long pieces", SQL_C_CHAR, SQL_LONGVARCHAR,
             {longText.substr(0, 70001), longText.substr(70001)}, "'" + longText + "'", longText, "STRING"},
            {"wide into wvarchar, pieces", SQL_C_WCHAR, SQL_WVARCHAR, {Utf16(u"\u20ac1"), Utf16(u"\u00e92")},
             "'\xE2\x82\xAC" "1\xC3\xA9" "2'", "\xE2\x82\xAC" "1\xC3\xA9" "2", "STRING"},
            // 13 characters (14 UTF-16 units, 21 UTF-8 bytes): the column size counts
            // characters, as it does for a bound value.
            {"wide into wvarchar, size in characters", SQL_C_WCHAR, SQL_WVARCHAR,
             {Utf16(u"Z\u00FCrich \u5317\u4EAC \xD83D"), Utf16(u"\xDE00 x")}, "'" + std::string(ZURICH) + "'", ZURICH, "STRING", 14},
            {"wide into wlongvarchar, size in characters", SQL_C_WCHAR, SQL_WLONGVARCHAR,
             {Utf16(u"Z\u00FCrich \u5317\u4EAC \U0001F600 x")}, "'" + std::string(ZURICH) + "'", ZURICH, "STRING", 13},
            {"varchar, size in characters", SQL_C_CHAR, SQL_VARCHAR, {std::string(ZURICH).substr(0, 17), std::string(ZURICH).substr(17)},
             "'" + std::string(ZURICH) + "'", ZURICH, "STRING", 13},
            {"binary, pieces", SQL_C_BINARY, SQL_VARBINARY, {std::string("\x01\x02", 2), std::string("\xFF", 1)}, "X'0102FF'",
             "\x01\x02\xFF", "BINARY"},
            {"long binary, one piece", SQL_C_BINARY, SQL_LONGVARBINARY, {longBytes},
             "X'" + [&]() {
                 std::string hex;
                 for (std::size_t i = 0; i < longBytes.size(); ++i)
                 {
                     hex += "01";
                 }
                 return hex;
             }() + "'",
             longBytes, "BINARY"},
            // Bytes that are not UTF-8, in every binary type.
            {"binary into binary, pieces", SQL_C_BINARY, SQL_BINARY, {std::string("\x00\x80", 2), "\xFF"}, "X'0080FF'",
             std::string("\x00\x80\xFF", 3), "BINARY"},
            {"binary into long varbinary, pieces", SQL_C_BINARY, SQL_LONGVARBINARY, {"\xC3", "\x28\xFE"}, "X'C328FE'",
             "\xC3\x28\xFE", "BINARY"},
            {"char hex into varbinary, pieces", SQL_C_CHAR, SQL_VARBINARY, {"80", "FF"}, "X'80FF'", "\x80\xFF", "BINARY"},
            {"unsigned tinyint 200 into tinyint", SQL_C_UTINYINT, SQL_TINYINT, {"\xC8"}, "CAST(200 AS SMALLINT)", "200", "SMALLINT"},
            // Text goes to a number in one piece only (HY019 otherwise).
            {"char -0.0 into double", SQL_C_CHAR, SQL_DOUBLE, {"-0.0"}, "CAST('-0.0' AS DOUBLE)", "-0", "DOUBLE"},
            {"char -0.0 into real", SQL_C_CHAR, SQL_REAL, {"-0.0"}, "CAST('-0' AS FLOAT)", "-0", "FLOAT"},
        };
    }

    /// One bound value: its binding, the literal the SQL engine writes for it, and the
    /// server's parameter that carries it when the engine refuses the statement (none: the
    /// value is written in there too, as the engine writes it).
    struct BoundCase : BoundParameter
    {
        std::string m_literal;
        std::optional<std::pair<std::string, std::string>> m_native;
    };

    std::vector<BoundCase> BoundCases()
    {
        SQL_NUMERIC_STRUCT numeric{};
        numeric.precision = 10;
        numeric.scale = 3;
        numeric.sign = 1;
        // 123.456 as the little-endian unscaled 123456.
        numeric.val[0] = 0x40;
        numeric.val[1] = 0xE2;
        numeric.val[2] = 0x01;
        SQL_INTERVAL_STRUCT days{};
        days.interval_type = SQL_IS_DAY;
        days.intval.day_second.day = 3;
        const SQL_DATE_STRUCT date{2026, 12, 31};
        const SQL_TIME_STRUCT time{13, 45, 30};
        const SQL_TIMESTAMP_STRUCT timestamp{2026, 12, 31, 13, 45, 30, 123000000};
        const SQLGUID guid{0x01234567, 0x89ab, 0xcdef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
        using Native = std::pair<std::string, std::string>;
        return {
            {"char into char", SQL_C_CHAR, SQL_CHAR, 5, 0, "it's", "'it\\'s'", Native{"CHAR", "it's"}},
            {"char into varchar", SQL_C_CHAR, SQL_VARCHAR, 10, 0, "O'Brien", "'O\\'Brien'", Native{"STRING", "O'Brien"}},
            {"char into wvarchar", SQL_C_CHAR, SQL_WVARCHAR, 10, 0, "Zo\xC3\xAB", "'Zo\xC3\xAB'", Native{"STRING", "Zo\xC3\xAB"}},
            {"wide into wvarchar", SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, Utf16(u"\u20ac1"), "'\xE2\x82\xAC" "1'", Native{"STRING", "\xE2\x82\xAC" "1"}},
            {"char into decimal", SQL_C_CHAR, SQL_DECIMAL, 10, 2, "1.50", "CAST(1.50 AS DECIMAL(10,2))", Native{"DECIMAL(10,2)", "1.50"}},
            {"char into integer", SQL_C_CHAR, SQL_INTEGER, 0, 0, "-12", "-12", Native{"INTEGER", "-12"}},
            {"numeric into numeric", SQL_C_NUMERIC, SQL_NUMERIC, 10, 3, BytesOf(numeric), "CAST(123.456 AS DECIMAL(10,3))", Native{"DECIMAL(10,3)", "123.456"}},
            {"numeric into decimal", SQL_C_NUMERIC, SQL_DECIMAL, 10, 3, BytesOf(numeric), "CAST(123.456 AS DECIMAL(10,3))", Native{"DECIMAL(10,3)", "123.456"}},
            // The declared precision goes too: a quotient's digits follow from it.
            {"char into decimal(38,10)", SQL_C_CHAR, SQL_DECIMAL, 38, 10, "1.5", "CAST(1.5000000000 AS DECIMAL(38,10))",
             Native{"DECIMAL(38,10)", "1.5000000000"}},
            // A precision beyond the server's DECIMAL leaves the digits as they are.
            {"char into decimal(40,2)", SQL_C_CHAR, SQL_DECIMAL, 40, 2, "1.5", "1.50", Native{"DECIMAL(40,2)", "1.50"}},
            {"long into integer", SQL_C_SLONG, SQL_INTEGER, 0, 0, BytesOf(SQLINTEGER{-5}), "-5", Native{"INTEGER", "-5"}},
            {"short into smallint", SQL_C_SSHORT, SQL_SMALLINT, 0, 0, BytesOf(SQLSMALLINT{7}), "CAST(7 AS SMALLINT)", Native{"SMALLINT", "7"}},
            {"tinyint into tinyint", SQL_C_STINYINT, SQL_TINYINT, 0, 0, BytesOf(SQLSCHAR{7}), "CAST(7 AS TINYINT)", Native{"TINYINT", "7"}},
            {"unsigned tinyint into tinyint", SQL_C_UTINYINT, SQL_TINYINT, 0, 0, BytesOf(SQLCHAR{7}), "CAST(7 AS TINYINT)", Native{"TINYINT", "7"}},
            // Above the server's TINYINT: the next wider type holds it on every road.
            {"unsigned tinyint 200 into tinyint", SQL_C_UTINYINT, SQL_TINYINT, 0, 0, BytesOf(SQLCHAR{200}), "CAST(200 AS SMALLINT)",
             Native{"SMALLINT", "200"}},
            {"unsigned short 40000 into smallint", SQL_C_USHORT, SQL_SMALLINT, 0, 0, BytesOf(SQLUSMALLINT{40000}), "40000",
             Native{"INTEGER", "40000"}},
            {"unsigned long 3000000000 into integer", SQL_C_ULONG, SQL_INTEGER, 0, 0, BytesOf(SQLUINTEGER{3000000000u}), "3000000000",
             Native{"BIGINT", "3000000000"}},
            {"unsigned bigint 2^64-1 into bigint", SQL_C_UBIGINT, SQL_BIGINT, 0, 0, BytesOf(SQLUBIGINT{18446744073709551615ull}),
             "18446744073709551615", Native{"DECIMAL(20,0)", "18446744073709551615"}},
            {"long into tinyint", SQL_C_SLONG, SQL_TINYINT, 0, 0, BytesOf(SQLINTEGER{7}), "CAST(7 AS TINYINT)", Native{"TINYINT", "7"}},
            {"bigint into bigint", SQL_C_SBIGINT, SQL_BIGINT, 0, 0, BytesOf(SQLBIGINT{-9000000000}), "-9000000000", Native{"BIGINT", "-9000000000"}},
            // Within INT's range a bare number would be an INT, whose arithmetic wraps or fails.
            {"bigint 2^31-1 into bigint", SQL_C_SBIGINT, SQL_BIGINT, 0, 0, BytesOf(SQLBIGINT{2147483647}), "CAST(2147483647 AS BIGINT)",
             Native{"BIGINT", "2147483647"}},
            {"long into bigint", SQL_C_SLONG, SQL_BIGINT, 0, 0, BytesOf(SQLINTEGER{-5}), "CAST(-5 AS BIGINT)", Native{"BIGINT", "-5"}},
            {"double into double", SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, BytesOf(1.5), "1.5e+00", Native{"DOUBLE", "1.5"}},
            {"negative zero into double", SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, BytesOf(-0.0), "CAST('-0.0' AS DOUBLE)", Native{"DOUBLE", "-0"}},
            {"double into float", SQL_C_DOUBLE, SQL_FLOAT, 0, 0, BytesOf(0.1), "1e-01", Native{"DOUBLE", "0.1"}},
            {"float into real", SQL_C_FLOAT, SQL_REAL, 0, 0, BytesOf(-2.25f), "CAST('-2.25' AS FLOAT)", Native{"FLOAT", "-2.25"}},
            // A negative zero given as text keeps its sign, as the binary one does.
            {"char -0.0 into double", SQL_C_CHAR, SQL_DOUBLE, 0, 0, "-0.0", "CAST('-0.0' AS DOUBLE)", Native{"DOUBLE", "-0"}},
            {"char -0.0 into float", SQL_C_CHAR, SQL_FLOAT, 0, 0, "-0.0", "CAST('-0.0' AS DOUBLE)", Native{"DOUBLE", "-0"}},
            {"char -0.0 into real", SQL_C_CHAR, SQL_REAL, 0, 0, "-0.0", "CAST('-0' AS FLOAT)", Native{"FLOAT", "-0"}},
            {"wide -0e0 into double", SQL_C_WCHAR, SQL_DOUBLE, 0, 0, Utf16(u"-0e0"), "CAST('-0.0' AS DOUBLE)", Native{"DOUBLE", "-0"}},
            {"bit into bit", SQL_C_BIT, SQL_BIT, 0, 0, std::string(1, '\1'), "TRUE", Native{"BOOLEAN", "TRUE"}},
            {"date into date", SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, BytesOf(date), "DATE '2026-12-31'", Native{"DATE", "2026-12-31"}},
            {"time into time", SQL_C_TYPE_TIME, SQL_TYPE_TIME, 8, 0, BytesOf(time), "'13:45:30'", Native{"STRING", "13:45:30"}},
            {"timestamp into timestamp", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, BytesOf(timestamp),
             "TIMESTAMP '2026-12-31 13:45:30.123000000'", Native{"TIMESTAMP", "2026-12-31 13:45:30.123000000"}},
            {"guid into guid", SQL_C_GUID, SQL_GUID, 36, 0, BytesOf(guid), "'01234567-89AB-CDEF-0123-456789ABCDEF'",
             Native{"STRING", "01234567-89AB-CDEF-0123-456789ABCDEF"}},
            {"binary into varbinary", SQL_C_BINARY, SQL_VARBINARY, 3, 0, std::string("\x01\x02\xFF", 3), "X'0102FF'",
             Native{"BINARY", "\x01\x02\xFF"}},
            // Every binary SQL type travels as bytes, every byte as it was.
            {"binary into binary", SQL_C_BINARY, SQL_BINARY, 3, 0, std::string("\x00\x80\xFF", 3), "X'0080FF'",
             Native{"BINARY", std::string("\x00\x80\xFF", 3)}},
            {"binary into long varbinary", SQL_C_BINARY, SQL_LONGVARBINARY, 3, 0, std::string("\xC3\x28\x80", 3), "X'C32880'",
             Native{"BINARY", "\xC3\x28\x80"}},
            {"char hex into binary", SQL_C_CHAR, SQL_BINARY, 2, 0, "80FF", "X'80FF'", Native{"BINARY", "\x80\xFF"}},
            // An interval parameter would be read as its text: it is written in.
            {"interval into interval", SQL_C_INTERVAL_DAY, SQL_INTERVAL_DAY, 2, 0, BytesOf(days), "INTERVAL '3' DAY", std::nullopt},
            {"char into interval", SQL_C_CHAR, SQL_INTERVAL_DAY, 2, 0, "3", "INTERVAL '3' DAY", std::nullopt},
            {"char into year-month interval", SQL_C_CHAR, SQL_INTERVAL_YEAR_TO_MONTH, 2, 0, "1-2", "INTERVAL '1-02' YEAR TO MONTH",
             std::nullopt},
        };
    }

    /// Binds the case as parameter 1 and executes the prepared text.
    void ExecuteWithBoundValue(SQLHSTMT in_statement, const char* in_text, const BoundCase& in_case)
    {
        std::string bytes = in_case.m_bytes;
        SQLLEN indicator = static_cast<SQLLEN>(bytes.size());
        ASSERT_EQ(SQL_SUCCESS, SQLPrepare(in_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text)), SQL_NTS))
            << DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(in_statement, 1, SQL_PARAM_INPUT, in_case.m_cType, in_case.m_sqlType,
                                                in_case.m_columnSize, in_case.m_digits, bytes.data(),
                                                static_cast<SQLLEN>(bytes.size()), &indicator))
            << DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
        if (SQL_C_NUMERIC == in_case.m_cType)
        {
            // A bound SQL_C_NUMERIC takes its precision and scale from the application's
            // descriptor, not from the SQL type's digits.
            SQLHDESC descriptor = SQL_NULL_HDESC;
            ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(in_statement, SQL_ATTR_APP_PARAM_DESC, &descriptor, 0, nullptr));
            ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(descriptor, 1, SQL_DESC_PRECISION, reinterpret_cast<SQLPOINTER>(10), 0));
            ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(descriptor, 1, SQL_DESC_SCALE, reinterpret_cast<SQLPOINTER>(3), 0));
            ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(descriptor, 1, SQL_DESC_DATA_PTR, bytes.data(), 0));
        }
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecute(in_statement))) << DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(in_statement, SQL_CLOSE));
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(in_statement, SQL_RESET_PARAMS));
    }

    /// The literal the form's group finds in the only statement received since in_before.
    std::string LiteralBetween(const QuarventisParameterRoadsTest& in_test, std::size_t in_before, const std::regex& in_form)
    {
        const std::vector<JournalStatement> received = in_test.ReceivedSince(in_before);
        EXPECT_EQ(1u, received.size());
        std::smatch match;
        if (received.empty() || !std::regex_match(received.back().m_statement, match, in_form))
        {
            ADD_FAILURE() << (received.empty() ? std::string("nothing received") : received.back().m_statement);
            return std::string();
        }
        return match[1];
    }

    /// Every (C type, SQL type) pair reaches the server as one value on every road: the
    /// engine's literal; for a text the engine refuses, the server's parameter of the same
    /// type (or, where none reads as that type, the engine's literal written in), and the
    /// engine's literal written in when the session has no parameters.
    /// A road of a statement the engine refuses: the keys, and whether values travel as the
    /// server's parameters there.
    struct RefusedRoad
    {
        const char* m_name;
        const char* m_keys;
        bool m_isNative;
    };

    class QuarventisParameterRoadsTableTest : public QuarventisParameterRoadsTest, public ::testing::WithParamInterface<RefusedRoad>
    {
    };

    TEST_P(QuarventisParameterRoadsTableTest, EveryBoundTypeReachesTheServerAsTheSameValueOnEveryRoad)
    {
        Connect(GetParam().m_keys);
        const std::regex engineForm(R"(SELECT (.*) AS `C_[0-9a-f]+`\s*)");
        const std::regex refusedForm(R"(SELECT (.*) FROM t LIMIT 5 OFFSET 0)");
        for (const BoundCase& c : BoundCases())
        {
            SCOPED_TRACE(c.m_name);
            std::size_t before = m_journal.Statements().size();
            ExecuteWithBoundValue(m_statement, "SELECT ?", c);
            EXPECT_EQ(c.m_literal, LiteralBetween(*this, before, engineForm));

            before = m_journal.Statements().size();
            ExecuteWithBoundValue(m_statement, "SELECT ? FROM t LIMIT 5 OFFSET 0", c);
            const std::vector<JournalStatement> received = ReceivedSince(before);
            ASSERT_EQ(1u, received.size());
            if (GetParam().m_isNative && c.m_native)
            {
                EXPECT_EQ("SELECT ? FROM t LIMIT 5 OFFSET 0", received[0].m_statement);
                ASSERT_EQ(1u, received[0].m_types.size());
                EXPECT_EQ(c.m_native->first, received[0].m_types[0]);
                EXPECT_EQ(c.m_native->second, received[0].m_values[0].value_or("NULL"));
                continue;
            }
            EXPECT_TRUE(received[0].m_values.empty());
            EXPECT_EQ(c.m_literal, LiteralBetween(*this, before, refusedForm));
        }
    }

    INSTANTIATE_TEST_SUITE_P(Roads, QuarventisParameterRoadsTableTest,
                             ::testing::Values(RefusedRoad{"NativeParameters", ROADS_ENGINE_KEYS, true},
                                               RefusedRoad{"ValuesWrittenIn", ";UseNativeQuery=0;EnableNativeParameterizedQuery=0", false}),
                             [](const ::testing::TestParamInfo<RefusedRoad>& in_info) { return std::string(in_info.param.m_name); });

    /// A road of a call: the keys, and whether its values are written in.
    struct CallRoad
    {
        const char* m_name;
        const char* m_keys;
        bool m_isWrittenIn;
    };

    class QuarventisCallRoadsTest : public QuarventisParameterRoadsTest, public ::testing::WithParamInterface<CallRoad>
    {
    };

    /// A call with markers goes to the server as written on every road, described with its
    /// parameters: with the engine on (which runs no calls) its values go beside the text
    /// where the session takes native parameters, else written in; with the server's own
    /// text as native parameters.
    TEST_P(QuarventisCallRoadsTest, ACallWithMarkersRunsWithItsParameters)
    {
        Connect(GetParam().m_keys);
        const std::pair<const char*, std::pair<std::string, std::string>> texts[] = {
            {"{call db.proc(?, ?)}", {"call db.proc(?, ?)", "call db.proc(7, 'x')"}},
            {"{ CALL db.proc(?, ?) }", {" CALL db.proc(?, ?) ", " CALL db.proc(7, 'x') "}},
        };
        for (const auto& [text, sent] : texts)
        {
            SCOPED_TRACE(text);
            ASSERT_EQ(SQL_SUCCESS, SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS))
                << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            SQLSMALLINT count = -1;
            ASSERT_EQ(SQL_SUCCESS, SQLNumParams(m_statement, &count));
            EXPECT_EQ(2, count);
            SQLINTEGER number = 7;
            char word[] = "x";
            SQLLEN wordLength = SQL_NTS;
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &number, 0, nullptr));
            ASSERT_EQ(SQL_SUCCESS,
                      SQLBindParameter(m_statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, word, sizeof(word), &wordLength));
            const std::size_t before = m_journal.Statements().size();
            EXPECT_TRUE(SQL_SUCCEEDED(SQLExecute(m_statement))) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
            const std::vector<JournalStatement> received = ReceivedSince(before);
            ASSERT_EQ(1u, received.size());
            if (GetParam().m_isWrittenIn)
            {
                EXPECT_EQ(sent.second, received[0].m_statement);
                EXPECT_TRUE(received[0].m_values.empty());
            }
            else
            {
                EXPECT_EQ(sent.first, received[0].m_statement);
                EXPECT_EQ((std::vector<std::string>{"INTEGER", "STRING"}), received[0].m_types);
                ASSERT_EQ(2u, received[0].m_values.size());
                EXPECT_EQ("7", received[0].m_values[0].value_or("NULL"));
                EXPECT_EQ("x", received[0].m_values[1].value_or("NULL"));
            }
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_statement, SQL_CLOSE));
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_statement, SQL_RESET_PARAMS));
        }
    }

    INSTANTIATE_TEST_SUITE_P(Roads, QuarventisCallRoadsTest,
                             ::testing::Values(CallRoad{"EngineNativeParameters", ROADS_ENGINE_KEYS, false},
                                               CallRoad{"EngineValuesWrittenIn", ";UseNativeQuery=0;EnableNativeParameterizedQuery=0", true},
                                               // Native text describes its markers where the keys ask for it.
                                               CallRoad{"Native", ";UseNativeQuery=1;EnableNativeParameterizedQuery=1;PopulateParametersForNativeQuery=1", false}),
                             [](const ::testing::TestParamInfo<CallRoad>& in_info) { return std::string(in_info.param.m_name); });

    /// Binds parameter 1 as usual (the number 7 in every set) and parameter 2 for data at
    /// execution in every set of in_sets, executes the prepared text and sends each value's
    /// pieces when the driver asks for it.
    void ExecuteWithPushedValue(SQLHSTMT in_statement, const char* in_text, const PushedCase& in_case, SQLULEN in_sets)
    {
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(in_statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(in_sets), 0));
        ASSERT_EQ(SQL_SUCCESS, SQLPrepare(in_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text)), SQL_NTS))
            << DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
        std::vector<SQLINTEGER> numbers(in_sets, 7);
        std::vector<SQLLEN> numberIndicators(in_sets, 0);
        // The token names the parameter, whichever set's element the driver hands back.
        std::vector<SQLLEN> tokens(in_sets, 0);
        SQLLEN total = 0;
        for (const std::string& piece : in_case.m_pieces)
        {
            total += static_cast<SQLLEN>(piece.size());
        }
        std::vector<SQLLEN> pushedIndicators(in_sets, SQL_LEN_DATA_AT_EXEC(total));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(in_statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, numbers.data(), 0,
                                                numberIndicators.data()));
        ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(in_statement, 2, SQL_PARAM_INPUT, in_case.m_cType, in_case.m_sqlType,
                                                (0 != in_case.m_columnSize) ? in_case.m_columnSize
                                                                            : static_cast<SQLULEN>(std::max<SQLLEN>(total, 1)),
                                                0, tokens.data(), sizeof(SQLLEN),
                                                pushedIndicators.data()));
        ASSERT_EQ(SQL_NEED_DATA, SQLExecute(in_statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
        SQLPOINTER token = nullptr;
        SQLRETURN rc = SQL_ERROR;
        std::size_t asked = 0;
        while (SQL_NEED_DATA == (rc = SQLParamData(in_statement, &token)))
        {
            ASSERT_TRUE((token >= static_cast<void*>(tokens.data())) && (token < static_cast<void*>(tokens.data() + in_sets)));
            ++asked;
            for (const std::string& piece : in_case.m_pieces)
            {
                ASSERT_EQ(SQL_SUCCESS, SQLPutData(in_statement, const_cast<char*>(piece.data()), static_cast<SQLLEN>(piece.size())))
                    << DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
            }
        }
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << DescribeDiagnostics(SQL_HANDLE_STMT, in_statement);
        EXPECT_EQ(in_sets, asked);
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(in_statement, SQL_CLOSE));
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(in_statement, SQL_RESET_PARAMS));
        ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(in_statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0));
    }

    /// Every case of the table, in one parameter set and in two, on the road the keys choose:
    /// one statement per set, each checked by in_check.
    void RunPushedCases(QuarventisParameterRoadsTest& io_test,
                        const std::function<void(const PushedCase&, const JournalStatement&)>& in_check,
                        const char* in_text = "SELECT ?, ?")
    {
        for (const PushedCase& c : PushedCases())
        {
            for (const SQLULEN sets : {SQLULEN{1}, SQLULEN{2}})
            {
                SCOPED_TRACE(std::string(c.m_name) + ", sets " + std::to_string(sets));
                const std::size_t before = io_test.Journal().Statements().size();
                ExecuteWithPushedValue(io_test.Statement(), in_text, c, sets);
                const std::vector<JournalStatement> received = io_test.ReceivedSince(before);
                ASSERT_EQ(sets, received.size());
                for (const JournalStatement& statement : received)
                {
                    in_check(c, statement);
                }
            }
        }
    }

    /// Through the SQL engine a value sent at execution is written into the text as a value
    /// bound as usual is, one text per parameter set.
    TEST_F(QuarventisParameterRoadsTest, ValuesSentAtExecutionReachTheServerThroughTheEngine)
    {
        Connect(ROADS_ENGINE_KEYS);
        RunPushedCases(*this, [](const PushedCase& in_case, const JournalStatement& in_statement) {
            const std::string& text = in_statement.m_statement;
            EXPECT_EQ(0u, text.rfind("SELECT 7 AS `", 0)) << text.substr(0, 200);
            EXPECT_NE(std::string::npos, text.find(", " + in_case.m_literal + " AS `")) << text.substr(0, 200);
            EXPECT_TRUE(in_statement.m_values.empty());
        });
    }

    /// A row count of 5 bound as each integer type; its native form outside a row count.
    std::vector<BoundCase> RowCountCases()
    {
        return {
            {"bigint", SQL_C_SBIGINT, SQL_BIGINT, 0, 0, BytesOf(SQLBIGINT{5}), "5", std::pair{"BIGINT", "5"}},
            {"integer", SQL_C_SLONG, SQL_INTEGER, 0, 0, BytesOf(SQLINTEGER{5}), "5", std::pair{"INTEGER", "5"}},
            {"smallint", SQL_C_SSHORT, SQL_SMALLINT, 0, 0, BytesOf(SQLSMALLINT{5}), "5", std::pair{"SMALLINT", "5"}},
            {"tinyint", SQL_C_STINYINT, SQL_TINYINT, 0, 0, BytesOf(SQLSCHAR{5}), "5", std::pair{"TINYINT", "5"}},
            {"long into bigint", SQL_C_SLONG, SQL_BIGINT, 0, 0, BytesOf(SQLINTEGER{5}), "5", std::pair{"BIGINT", "5"}},
        };
    }

    /// The server takes a row count as an INT only: through the engine a LIMIT's value is
    /// written bare, whatever integer type it was bound as (a cast to that type elsewhere).
    TEST_F(QuarventisParameterRoadsTest, ARowCountBoundAsAnyIntegerTypeIsWrittenBare)
    {
        Connect(ROADS_ENGINE_KEYS);
        const std::regex limitForm(R"(SELECT .* FROM .* LIMIT (.*?)\s*)");
        for (const BoundCase& c : RowCountCases())
        {
            SCOPED_TRACE(c.m_name);
            std::size_t before = m_journal.Statements().size();
            ExecuteWithBoundValue(m_statement, "SELECT k FROM t ORDER BY k LIMIT ?", c);
            EXPECT_EQ(c.m_literal, LiteralBetween(*this, before, limitForm));
            if (SQL_INTEGER == c.m_sqlType)
            {
                continue;
            }
            // The same value in the select list keeps its type.
            before = m_journal.Statements().size();
            ExecuteWithBoundValue(m_statement, "SELECT ?", c);
            EXPECT_NE(c.m_literal, LiteralBetween(*this, before, std::regex(R"(SELECT (.*) AS `C_[0-9a-f]+`\s*)")));
        }
    }

    class QuarventisRowCountRoadsTest : public QuarventisParameterRoadsTest, public ::testing::WithParamInterface<RefusedRoad>
    {
    };

    /// A statement the engine refuses, and the server's own text: a row count (LIMIT and
    /// OFFSET) is written bare, whatever integer type it was bound as, or sent beside the text
    /// as an INT; a value elsewhere keeps its type.
    TEST_P(QuarventisRowCountRoadsTest, ARowCountIsAnIntWhateverIntegerTypeItWasBoundAs)
    {
        Connect(GetParam().m_keys);
        for (const BoundCase& c : RowCountCases())
        {
            SCOPED_TRACE(c.m_name);
            for (const char* text : {"SELECT ? FROM t LIMIT ? OFFSET ?", "SELECT ? FROM t limit/* n */? OFFSET\n?"})
            {
                SCOPED_TRACE(text);
                const std::size_t before = m_journal.Statements().size();
                SQLFreeStmt(m_statement, SQL_CLOSE);
                SQLFreeStmt(m_statement, SQL_RESET_PARAMS);
                std::string values[3] = {c.m_bytes, c.m_bytes, c.m_bytes};
                SQLLEN lengths[3] = {0, 0, 0};
                for (SQLUSMALLINT number = 1; number <= 3; ++number)
                {
                    lengths[number - 1] = static_cast<SQLLEN>(values[number - 1].size());
                    ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(m_statement, number, SQL_PARAM_INPUT, c.m_cType, c.m_sqlType, 0, 0,
                                                               values[number - 1].data(), lengths[number - 1],
                                                               &lengths[number - 1])));
                }
                ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS)))
                    << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
                const std::vector<JournalStatement> received = ReceivedSince(before);
                ASSERT_EQ(1u, received.size());
                if (GetParam().m_isNative)
                {
                    EXPECT_EQ(text, received[0].m_statement);
                    EXPECT_EQ((std::vector<std::string>{c.m_native->first, "INTEGER", "INTEGER"}), received[0].m_types);
                    EXPECT_EQ((std::vector<std::optional<std::string>>{"5", "5", "5"}), received[0].m_values);
                    continue;
                }
                EXPECT_TRUE(received[0].m_values.empty());
                std::smatch match;
                const std::string normalised = std::regex_replace(received[0].m_statement, std::regex(R"(limit/\* n \*/)"), "LIMIT ");
                ASSERT_TRUE(std::regex_match(normalised, match, std::regex(R"(SELECT (.*?) FROM t LIMIT (.*?) OFFSET\s(.*?)\s*)")))
                    << received[0].m_statement;
                EXPECT_EQ("5", match[2].str());
                EXPECT_EQ("5", match[3].str());
                EXPECT_EQ((SQL_INTEGER == c.m_sqlType), ("5" == match[1].str())) << match[1].str();
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P(Roads, QuarventisRowCountRoadsTest,
                             ::testing::Values(RefusedRoad{"ValuesWrittenIn", ";UseNativeQuery=0;EnableNativeParameterizedQuery=0", false},
                                               RefusedRoad{"NativeParameters", ROADS_ENGINE_KEYS, true},
                                               RefusedRoad{"TextAsWritten", ROADS_NATIVE_KEYS, true}),
                             [](const ::testing::TestParamInfo<RefusedRoad>& in_info) { return std::string(in_info.param.m_name); });

    /// An INSERT of VALUES rows through the engine writes each set's row with the value sent
    /// at execution.
    TEST_F(QuarventisParameterRoadsTest, ValuesSentAtExecutionFillTheRowsOfAnInsertThroughTheEngine)
    {
        Connect(ROADS_ENGINE_KEYS);
        const PushedCase c{"varchar, pieces", SQL_C_CHAR, SQL_VARCHAR, {"1", "2.5"}, "'12.5'", "12.5"};
        const std::size_t before = m_journal.Statements().size();
        ExecuteWithPushedValue(m_statement, "INSERT INTO t (k, d) VALUES (?, ?)", c, 2);
        const std::vector<JournalStatement> received = ReceivedSince(before);
        ASSERT_EQ(1u, received.size());
        EXPECT_NE(std::string::npos, received[0].m_statement.find("(7, '12.5'), (7, '12.5')")) << received[0].m_statement;
    }

    /// With the server's own text the same values travel as native parameters.
    TEST_F(QuarventisParameterRoadsTest, ValuesSentAtExecutionReachTheServerAsNativeParameters)
    {
        Connect(ROADS_NATIVE_KEYS);
        RunPushedCases(*this, [](const PushedCase& in_case, const JournalStatement& in_statement) {
            EXPECT_EQ("SELECT ?, ?", in_statement.m_statement);
            ASSERT_EQ(2u, in_statement.m_values.size());
            EXPECT_EQ("7", in_statement.m_values[0].value_or("NULL"));
            ASSERT_EQ(2u, in_statement.m_types.size());
            EXPECT_EQ(in_case.m_type, in_statement.m_types[1]);
            EXPECT_TRUE(in_case.m_value == in_statement.m_values[1].value_or("NULL"))
                << in_statement.m_values[1].value_or("NULL").substr(0, 80);
        });
    }
    /// Text the engine refuses takes values sent at execution as it takes bound ones: beside
    /// the text as the server's parameters of the same type, or written in as the engine
    /// writes them.
    TEST_P(QuarventisParameterRoadsTableTest, ValuesSentAtExecutionReachTheServerForRefusedText)
    {
        Connect(GetParam().m_keys);
        const char* const text = "SELECT ?, ? FROM t LIMIT 5 OFFSET 0";
        const bool isNative = GetParam().m_isNative;
        RunPushedCases(
            *this,
            [&](const PushedCase& in_case, const JournalStatement& in_statement) {
                if (isNative)
                {
                    EXPECT_EQ(text, in_statement.m_statement);
                    ASSERT_EQ(2u, in_statement.m_values.size());
                    EXPECT_EQ((std::vector<std::string>{"INTEGER", in_case.m_type}), in_statement.m_types);
                    EXPECT_TRUE(in_case.m_value == in_statement.m_values[1].value_or("NULL"))
                        << in_statement.m_values[1].value_or("NULL").substr(0, 80);
                    return;
                }
                EXPECT_TRUE(in_statement.m_values.empty());
                EXPECT_TRUE("SELECT 7, " + in_case.m_literal + " FROM t LIMIT 5 OFFSET 0" == in_statement.m_statement)
                    << in_statement.m_statement.substr(0, 200);
            },
            text);
    }

#ifdef KELVO_E2E_RUN_CLIENTS
    /// pyodbc sends a long value at execution: through the engine, by default, it reaches the
    /// server written into the text whole, for bytes and for text.
    TEST_F(QuarventisParameterRoadsTest, PyodbcSendsLongValuesAtExecutionThroughTheEngine)
    {
        std::vector<std::string> pythons;
        for (const char* python : {"/usr/bin/python3", KELVO_E2E_VENV_PYTHON})
        {
            if (std::filesystem::exists(python))
            {
                pythons.emplace_back(python);
            }
        }
        ASSERT_FALSE(pythons.empty());
        std::string bytes = "X'";
        for (int i = 0; i < 100000; ++i)
        {
            bytes += "01";
        }
        bytes += "'";
        std::string text = "'";
        for (int i = 0; i < 100000; ++i)
        {
            text += "\xC3\xA9";
        }
        text += "'";
        for (const std::string& python : pythons)
        {
            SCOPED_TRACE(python);
            const std::size_t before = m_journal.Statements().size();
            const ProcessResult result = RunProcess({python, KELVO_E2E_PYODBC_PARAMETERS_SCRIPT, "long", m_server.ConnectionKeys(ROADS_ENGINE_KEYS)},
                                                    m_config.Variables());
            EXPECT_EQ("long=100000\nlong=100000\n", result.m_output);
            const std::vector<JournalStatement> received = ReceivedSince(before);
            // The texts are too long for a regular expression's recursion. A bare length is the
            // server's, sent by the name written.
            const std::string head = "SELECT length(";
            const std::string tail = ") AS `C_";
            std::vector<std::string> literals;
            for (const JournalStatement& statement : received)
            {
                const std::string& sent = statement.m_statement;
                const std::size_t end = sent.rfind(tail);
                if ((0 == sent.rfind(head, 0)) && (std::string::npos != end) && (end >= head.size()))
                {
                    literals.push_back(sent.substr(head.size(), end - head.size()));
                }
            }
            // Compared whole, reported by size: each text is some hundred thousand bytes.
            ASSERT_EQ(2u, literals.size()) << received.size() << " statements received";
            EXPECT_TRUE(bytes == literals[0]) << literals[0].size() << " bytes written for the bytes";
            EXPECT_TRUE(text == literals[1]) << literals[1].size() << " bytes written for the text";
        }
    }
#endif
}
#endif
