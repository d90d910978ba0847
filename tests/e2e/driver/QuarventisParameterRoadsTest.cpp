// Parameter values on the driver's roads, through the driver manager against the service test
// server, which journals what it receives: values sent at execution (SQLPutData) reach the
// server through the SQL engine as they do natively, whatever their type, in one piece or
// many, beside values bound as usual and in parameter arrays.

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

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
        "[{\"pattern\": \"(select|insert) .*\", \"columns\": [{\"name\": \"n\", \"type\": \"INT\"},"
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
    };

    std::string Utf16(const std::u16string& in_text)
    {
        return std::string(reinterpret_cast<const char*>(in_text.data()), in_text.size() * sizeof(char16_t));
    }

    std::vector<PushedCase> PushedCases()
    {
        const std::string longText = std::string(70000, 'a') + "\xC3\xA9" + std::string(70000, 'b');
        const std::string longBytes(100000, '\x01');
        return {
            {"varchar, one piece", SQL_C_CHAR, SQL_VARCHAR, {"O'Brien"}, "'O\\'Brien'", "O'Brien"},
            {"char, pieces", SQL_C_CHAR, SQL_CHAR, {"ab", "", "cd"}, "'abcd'", "abcd"},
            // The two bytes of an "é" in two pieces.
            {"wvarchar, pieces", SQL_C_CHAR, SQL_WVARCHAR, {"Zo\xC3", "\xAB!"}, "'Zo\xC3\xAB!'", "Zo\xC3\xAB!"},
            {"long varchar, long pieces", SQL_C_CHAR, SQL_LONGVARCHAR,
             {longText.substr(0, 70001), longText.substr(70001)}, "'" + longText + "'", longText},
            {"wide into wvarchar, pieces", SQL_C_WCHAR, SQL_WVARCHAR, {Utf16(u"\u20ac1"), Utf16(u"\u00e92")},
             "'\xE2\x82\xAC" "1\xC3\xA9" "2'", "\xE2\x82\xAC" "1\xC3\xA9" "2"},
            {"binary, pieces", SQL_C_BINARY, SQL_VARBINARY, {std::string("\x01\x02", 2), std::string("\xFF", 1)}, "X'0102FF'",
             "\x01\x02\xFF"},
            {"long binary, one piece", SQL_C_BINARY, SQL_LONGVARBINARY, {longBytes},
             "X'" + [&]() {
                 std::string hex;
                 for (std::size_t i = 0; i < longBytes.size(); ++i)
                 {
                     hex += "01";
                 }
                 return hex;
             }() + "'",
             longBytes},
        };
    }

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
                                                static_cast<SQLULEN>(std::max<SQLLEN>(total, 1)), 0, tokens.data(), sizeof(SQLLEN),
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
                        const std::function<void(const PushedCase&, const JournalStatement&)>& in_check)
    {
        for (const PushedCase& c : PushedCases())
        {
            for (const SQLULEN sets : {SQLULEN{1}, SQLULEN{2}})
            {
                SCOPED_TRACE(std::string(c.m_name) + ", sets " + std::to_string(sets));
                const std::size_t before = io_test.Journal().Statements().size();
                ExecuteWithPushedValue(io_test.Statement(), "SELECT ?, ?", c, sets);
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
            EXPECT_TRUE(in_case.m_value == in_statement.m_values[1].value_or("NULL"))
                << in_statement.m_values[1].value_or("NULL").substr(0, 80);
        });
    }
}
#endif
