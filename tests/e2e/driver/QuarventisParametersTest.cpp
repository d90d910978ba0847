// Parameters through the driver manager as the service's native parameters: arrays of
// parameter sets through SQLExecute, data at execution, pyodbc's executemany. The service
// test server journals what it receives, so each test sees every value arrive as one
// parameter, quotes and statement separators included, never spliced into the text.

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "driver/QuarventisServiceJournal.h"
#include "driver/QuarventisServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    /// Parameters travel natively only when asked for and when the server speaks protocol
    /// 0xA507 or later.
    constexpr const char* NATIVE_KEYS = ";UseNativeQuery=1;EnableNativeParameterizedQuery=1";
    constexpr std::int32_t NATIVE_PROTOCOL = 0xA507;

    /// A value an application could get from a user: it must reach the server as one value.
    constexpr const char* HOSTILE = "O'Brien'); DROP TABLE t; --";

    /// An insert of three parameters, and a select answering a row for the value 2 only.
    constexpr const char* PARAMETER_SCENARIOS =
        "[{\"pattern\": \"insert into t values \\\\(\\\\?, \\\\?, \\\\?\\\\)\", \"modifiedRows\": 1},"
        " {\"pattern\": \"select name from t where id = \\\\?\", \"parameters\": [\"2\"],"
        "  \"columns\": [{\"name\": \"name\", \"type\": \"STRING\"}], \"rows\": [[\"two\"]]},"
        " {\"pattern\": \"select name from t where id = \\\\?\","
        "  \"columns\": [{\"name\": \"name\", \"type\": \"STRING\"}], \"rows\": []}]";

    constexpr const char* INSERT_TEXT = "insert into t values (?, ?, ?)";

    class QuarventisParametersTest : public ::testing::Test
    {
    protected:
        QuarventisParametersTest()
            : m_config(QuarventisConfiguration()),
              m_journal(m_config.Folder()),
              m_server(m_config.Folder(), "3.5.0", NATIVE_PROTOCOL, PARAMETER_SCENARIOS, m_journal.Option())
        {
        }

        ~QuarventisParametersTest() override
        {
            if (SQL_NULL_HSTMT != m_statement)
            {
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, m_statement));
            }
        }

        /// Connects with native parameters and allocates m_statement.
        void Connect(const std::string& in_more = NATIVE_KEYS)
        {
            ASSERT_TRUE(SQL_SUCCEEDED(m_handles.DriverConnect(m_server.ConnectionKeys(in_more))))
                << DescribeDiagnostics(SQL_HANDLE_DBC, m_handles.Connection());
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles.Connection(), &m_statement));
        }

        void Check(SQLRETURN in_result)
        {
            EXPECT_TRUE(SQL_SUCCEEDED(in_result)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        }

        /// The statements of that text the server received.
        std::vector<JournalStatement> Received(const std::string& in_text) const
        {
            std::vector<JournalStatement> found;
            for (const JournalStatement& statement : m_journal.Statements())
            {
                if (in_text == statement.m_statement)
                {
                    found.push_back(statement);
                }
            }
            return found;
        }

        E2EConfiguration& m_config;
        ServiceJournal m_journal;
        ServiceServerProcess m_server;
        Handles m_handles;
        SQLHSTMT m_statement = SQL_NULL_HSTMT;
    };

    using Values = std::vector<std::optional<std::string>>;

    /// Three parameter sets, bound column-wise, in one SQLExecute of a prepared statement:
    /// three executions on the server, each with its own values, all counted and reported.
    TEST_F(QuarventisParametersTest, ThreeParameterSetsThroughSQLExecuteArriveAsThreeStatements)
    {
        Connect();
        SQLINTEGER ids[3] = {1, 2, 3};
        SQLLEN idIndicators[3] = {0, 0, 0};
        char names[3][40] = {};
        std::strcpy(names[0], HOSTILE);
        std::strcpy(names[1], "plain");
        SQLLEN nameIndicators[3] = {SQL_NTS, SQL_NTS, SQL_NULL_DATA};
        double amounts[3] = {1.5, -2.25, 0};
        SQLLEN amountIndicators[3] = {0, 0, 0};
        SQLULEN processed = 0;
        SQLUSMALLINT statuses[3] = {};
        Check(SQLSetStmtAttr(m_statement, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0));
        Check(SQLSetStmtAttr(m_statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(3), 0));
        Check(SQLSetStmtAttr(m_statement, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0));
        Check(SQLSetStmtAttr(m_statement, SQL_ATTR_PARAM_STATUS_PTR, statuses, 0));
        Check(SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(INSERT_TEXT)), SQL_NTS));
        Check(SQLBindParameter(m_statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, ids, 0, idIndicators));
        Check(SQLBindParameter(m_statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, names, sizeof(names[0]),
                               nameIndicators));
        Check(SQLBindParameter(m_statement, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, amounts, 0, amountIndicators));
        Check(SQLExecute(m_statement));
        EXPECT_EQ(3u, processed);
        for (SQLUSMALLINT status : statuses)
        {
            EXPECT_EQ(SQL_PARAM_SUCCESS, status);
        }
        // Three answers: the array's count is unknown rather than the first set's alone.
        SQLLEN rows = 0;
        Check(SQLRowCount(m_statement, &rows));
        EXPECT_EQ(-1, rows);

        const std::vector<JournalStatement> received = Received(INSERT_TEXT);
        ASSERT_EQ(3u, received.size());
        EXPECT_EQ((Values{"1", HOSTILE, "1.5"}), received[0].m_values);
        EXPECT_EQ((Values{"2", "plain", "-2.25"}), received[1].m_values);
        EXPECT_EQ((Values{"3", std::nullopt, "0"}), received[2].m_values);
        EXPECT_EQ((std::vector<std::string>{"INTEGER", "STRING", "DOUBLE"}), received[0].m_types);
    }

    /// A parameter chooses the rows: the server answers the select by the value it received.
    TEST_F(QuarventisParametersTest, AParameterOfASelectChoosesItsRows)
    {
        Connect();
        SQLINTEGER id = 0;
        SQLLEN idIndicator = 0;
        constexpr const char* text = "select name from t where id = ?";
        Check(SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS));
        Check(SQLBindParameter(m_statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &idIndicator));
        for (const auto& [value, expected] : {std::pair<SQLINTEGER, const char*>{2, "two;"}, {5, ""}})
        {
            SCOPED_TRACE(value);
            id = value;
            Check(SQLExecute(m_statement));
            std::string rows;
            SQLCHAR name[16] = {};
            SQLLEN nameIndicator = 0;
            while (SQL_SUCCEEDED(SQLFetch(m_statement)))
            {
                Check(SQLGetData(m_statement, 1, SQL_C_CHAR, name, sizeof(name), &nameIndicator));
                rows += std::string(reinterpret_cast<char*>(name)) + ";";
            }
            EXPECT_EQ(expected, rows);
            Check(SQLFreeStmt(m_statement, SQL_CLOSE));
        }
        const std::vector<JournalStatement> received = Received(text);
        ASSERT_EQ(2u, received.size());
        EXPECT_EQ((Values{"2"}), received[0].m_values);
        EXPECT_EQ((Values{"5"}), received[1].m_values);
    }

    /// Data at execution: the text comes in pieces through SQLPutData and reaches the server
    /// joined, as one value.
    TEST_F(QuarventisParametersTest, DataAtExecutionArrivesJoinedAsOneValue)
    {
        Connect();
        SQLINTEGER id = 9;
        SQLLEN idIndicator = 0;
        double amount = 4.0;
        SQLLEN amountIndicator = 0;
        SQLLEN nameIndicator = SQL_LEN_DATA_AT_EXEC(0);
        const SQLPOINTER token = reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(2));
        Check(SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(INSERT_TEXT)), SQL_NTS));
        Check(SQLBindParameter(m_statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, &idIndicator));
        Check(SQLBindParameter(m_statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 100, 0, token, 0, &nameIndicator));
        Check(SQLBindParameter(m_statement, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &amount, 0, &amountIndicator));
        ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_statement)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        SQLPOINTER asked = nullptr;
        ASSERT_EQ(SQL_NEED_DATA, SQLParamData(m_statement, &asked)) << DescribeDiagnostics(SQL_HANDLE_STMT, m_statement);
        EXPECT_EQ(token, asked);
        const std::string value = HOSTILE;
        const std::size_t half = value.size() / 2;
        Check(SQLPutData(m_statement, const_cast<char*>(value.data()), static_cast<SQLLEN>(half)));
        Check(SQLPutData(m_statement, const_cast<char*>(value.data() + half), static_cast<SQLLEN>(value.size() - half)));
        Check(SQLParamData(m_statement, &asked));

        const std::vector<JournalStatement> received = Received(INSERT_TEXT);
        ASSERT_EQ(1u, received.size());
        EXPECT_EQ((Values{"9", HOSTILE, "4"}), received[0].m_values);
    }

    /// Below protocol 0xA507, or without the settings, values do not travel as parameters;
    /// the text goes as the application wrote it, never with a value written into it.
    TEST(QuarventisParametersOffTest, WithoutNativeParametersNoValueIsWrittenIntoTheText)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        struct Case
        {
            std::int32_t m_protocol;
            const char* m_keys;
        };
        const Case cases[] = {{0xA506, NATIVE_KEYS}, {NATIVE_PROTOCOL, ";UseNativeQuery=1;EnableNativeParameterizedQuery=0"}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_keys);
            const ServiceJournal journal(config.Folder());
            const ServiceServerProcess server(config.Folder(), "3.5.0", c.m_protocol, PARAMETER_SCENARIOS, journal.Option());
            Handles handles;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(server.ConnectionKeys(c.m_keys))))
                << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            SQLHSTMT statement = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
            char name[40] = {};
            std::strcpy(name, HOSTILE);
            SQLLEN indicator = SQL_NTS;
            constexpr const char* text = "select name from t where id = ?";
            EXPECT_TRUE(SQL_SUCCEEDED(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS)));
            EXPECT_TRUE(SQL_SUCCEEDED(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, name,
                                                       sizeof(name), &indicator)));
            SQLExecute(statement);
            const std::vector<JournalStatement> received = journal.Statements();
            for (const JournalStatement& statementReceived : received)
            {
                EXPECT_EQ(std::string::npos, statementReceived.m_statement.find("DROP")) << statementReceived.m_statement;
                EXPECT_TRUE(statementReceived.m_values.empty()) << statementReceived.m_statement;
            }
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        }
    }

    /// A table of every basic type, for the engine, which writes an INSERT's values in.
    constexpr const char* TYPED_CATALOG =
        "\"catalog\": {\"tables\": [{\"schema\": \"default\", \"name\": \"typed\", \"columns\": ["
        "{\"name\": \"i\", \"type\": \"INT\"}, {\"name\": \"b\", \"type\": \"BIGINT\"},"
        " {\"name\": \"d\", \"type\": \"DECIMAL\"}, {\"name\": \"f\", \"type\": \"DOUBLE\"},"
        " {\"name\": \"t\", \"type\": \"BOOLEAN\"}, {\"name\": \"dt\", \"type\": \"DATE\"},"
        " {\"name\": \"ts\", \"type\": \"TIMESTAMP\"}, {\"name\": \"s\", \"type\": \"STRING\"},"
        " {\"name\": \"bin\", \"type\": \"BINARY\"}]}]}";

    constexpr const char* TYPED_SCENARIOS = "[{\"pattern\": \"insert into .*\"}]";

    /// One bound value: the column it goes to, its C and SQL types, its bytes (none: NULL), and
    /// what reaches the server for it: the literal the engine writes into the INSERT, and the
    /// native parameter's type and value.
    struct TypedCase
    {
        const char* m_column;
        SQLSMALLINT m_cType;
        SQLSMALLINT m_sqlType;
        SQLULEN m_size;
        SQLSMALLINT m_digits;
        std::optional<std::string> m_bytes;
        std::string m_literal;
        std::string m_nativeType;
        std::optional<std::string> m_nativeValue;
    };

    template <typename T>
    std::string BytesOfValue(const T& in_value)
    {
        return std::string(reinterpret_cast<const char*>(&in_value), sizeof(in_value));
    }

    /// Every basic type, bound as an application binds it, reaches the server with its value
    /// unchanged and typed by the parameter's SQL type (never by its C type alone), on the
    /// engine's road (a literal of the VALUES row) and as a native parameter.
    TEST(QuarventisTypedParametersTest, EveryBasicTypeReachesTheServerTypedByItsSqlType)
    {
        const SQL_DATE_STRUCT date{2020, 1, 2};
        const SQL_TIMESTAMP_STRUCT timestamp{2021, 3, 4, 5, 6, 7, 123456000};
        const SQLCHAR yes = 1;
        const std::vector<TypedCase> cases = {
            {"i", SQL_C_SLONG, SQL_INTEGER, 0, 0, BytesOfValue(SQLINTEGER{11}), "11", "INTEGER", "11"},
            {"i", SQL_C_SLONG, SQL_INTEGER, 0, 0, BytesOfValue(SQLINTEGER{-2147483647 - 1}), "-2147483648", "INTEGER",
             "-2147483648"},
            // Text of digits bound as an integer is an integer; an integer bound as text is text.
            {"i", SQL_C_CHAR, SQL_INTEGER, 0, 0, std::string("11"), "11", "INTEGER", "11"},
            {"s", SQL_C_SLONG, SQL_VARCHAR, 20, 0, BytesOfValue(SQLINTEGER{11}), "'11'", "STRING", "11"},
            {"b", SQL_C_SBIGINT, SQL_BIGINT, 0, 0, BytesOfValue(SQLBIGINT{9007199254740993}), "9007199254740993", "BIGINT",
             "9007199254740993"},
            {"d", SQL_C_CHAR, SQL_DECIMAL, 10, 2, std::string("12345678.91"), "12345678.91", "DECIMAL(10,2)", "12345678.91"},
            {"d", SQL_C_CHAR, SQL_DECIMAL, 10, 2, std::string("-0.05"), "-0.05", "DECIMAL(10,2)", "-0.05"},
            {"f", SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, BytesOfValue(0.1), "1e-01", "DOUBLE", "0.1"},
            {"f", SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, BytesOfValue(5e-324), "5e-324", "DOUBLE", "4.9406564584124654e-324"},
            // The server reads the infinities' text in any case.
            {"f", SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, BytesOfValue(std::numeric_limits<double>::quiet_NaN()),
             "CAST('NaN' AS DOUBLE)", "DOUBLE", "NaN"},
            {"f", SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, BytesOfValue(-std::numeric_limits<double>::infinity()),
             "CAST('-Infinity' AS DOUBLE)", "DOUBLE", "-INFINITY"},
            {"t", SQL_C_BIT, SQL_BIT, 0, 0, BytesOfValue(yes), "TRUE", "BOOLEAN", "TRUE"},
            {"dt", SQL_C_TYPE_DATE, SQL_TYPE_DATE, 0, 0, BytesOfValue(date), "DATE '2020-01-02'", "DATE", "2020-01-02"},
            {"ts", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 29, 9, BytesOfValue(timestamp),
             "TIMESTAMP '2021-03-04 05:06:07.123456000'", "TIMESTAMP", "2021-03-04 05:06:07.123456000"},
            {"s", SQL_C_CHAR, SQL_VARCHAR, 40, 0, std::string("O'Brien \\ Zo\xc3\xab \xe5\x8c\x97"),
             "'O\\'Brien \\\\ Zo\xc3\xab \xe5\x8c\x97'", "STRING", "O'Brien \\ Zo\xc3\xab \xe5\x8c\x97"},
            {"bin", SQL_C_BINARY, SQL_VARBINARY, 8, 0, std::string("\x01\x27\x5c", 3), "X'01275C'", "BINARY",
             std::string("\x01\x27\x5c", 3)},
            {"i", SQL_C_SLONG, SQL_INTEGER, 0, 0, std::nullopt, "NULL", "INTEGER", std::nullopt},
            {"ts", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 29, 9, std::nullopt, "NULL", "TIMESTAMP", std::nullopt},
        };
        E2EConfiguration& config = QuarventisConfiguration();
        const ServiceJournal journal(config.Folder());
        const ServiceServerProcess server(config.Folder(), "3.5.0", NATIVE_PROTOCOL, TYPED_SCENARIOS,
                                          journal.Option() + ", " + TYPED_CATALOG);
        for (const bool isNative : {false, true})
        {
            SCOPED_TRACE(isNative ? "native" : "engine");
            Handles handles;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(
                server.ConnectionKeys(isNative ? std::string(NATIVE_KEYS) + ";PopulateParametersForNativeQuery=1" : ";UseNativeQuery=0"))))
                << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            SQLHSTMT statement = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));
            for (const TypedCase& c : cases)
            {
                SCOPED_TRACE(std::string(c.m_column) + " " + c.m_literal);
                const std::string text = std::string("INSERT INTO typed (") + c.m_column + ") VALUES (?)";
                const std::size_t before = journal.Statements().size();
                std::string buffer = c.m_bytes.value_or(std::string(64, '\0'));
                SQLLEN indicator = c.m_bytes ? static_cast<SQLLEN>(buffer.size()) : SQL_NULL_DATA;
                ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS)))
                    << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, c.m_cType, c.m_sqlType, c.m_size,
                                                           c.m_digits, buffer.data(), static_cast<SQLLEN>(buffer.size()),
                                                           &indicator)))
                    << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                ASSERT_TRUE(SQL_SUCCEEDED(SQLExecute(statement))) << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(statement, SQL_RESET_PARAMS));
                const std::vector<JournalStatement> received = journal.Statements();
                ASSERT_EQ(before + 1, received.size());
                const JournalStatement& sent = received.back();
                if (isNative)
                {
                    EXPECT_EQ(text, sent.m_statement);
                    EXPECT_EQ((std::vector<std::string>{c.m_nativeType}), sent.m_types);
                    EXPECT_EQ((Values{c.m_nativeValue}), sent.m_values);
                }
                else
                {
                    EXPECT_EQ(std::string("INSERT INTO TABLE `default`.`typed` (`") + c.m_column + "`) VALUES (" + c.m_literal + ")",
                              sent.m_statement);
                    EXPECT_TRUE(sent.m_values.empty());
                }
            }
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        }
    }

#ifdef KELVO_E2E_RUN_CLIENTS
    /// pyodbc, Debian's under Debian's Python and the wheel of the project's environment:
    /// executemany row by row and with fast_executemany (one parameter array), and execute.
    /// Every row reaches the server as its own statement with its values, the long text (sent
    /// at execution) and 4-byte characters intact.
    TEST_F(QuarventisParametersTest, PyodbcExecutemanyAndFastExecutemanySendEveryRowAsParameters)
    {
        const std::string longText = std::string(300, 'x') + " Zo\u00eb \u20ac \U0001d11e";
        const std::vector<Values> rows = {{"1", HOSTILE, "1.5"}, {"2", std::nullopt, "-2.25"}, {"3", longText, "3"}};
        // pyodbc asks SQLNumParams first: the markers are counted only when asked for.
        const std::string keys = m_server.ConnectionKeys(std::string(NATIVE_KEYS) + ";PopulateParametersForNativeQuery=1");
        struct Run
        {
            const char* m_python;
            const char* m_mode;
            std::size_t m_rows;
        };
        std::vector<Run> runs;
        for (const char* python : {"/usr/bin/python3", KELVO_E2E_VENV_PYTHON})
        {
            if (std::filesystem::exists(python))
            {
                for (const auto& [mode, count] : {std::pair<const char*, std::size_t>{"executemany", 3}, {"fast", 3}, {"execute", 1}})
                {
                    runs.push_back({python, mode, count});
                }
            }
        }
        ASSERT_FALSE(runs.empty());
        std::size_t seen = 0;
        for (const Run& run : runs)
        {
            SCOPED_TRACE(std::string(run.m_python) + " " + run.m_mode);
            // fast_executemany sizes its arrays by the described parameter size and refuses a
            // longer value itself (Debian's pyodbc 4): the size is raised for it.
            const std::string runKeys = keys + ((std::string("fast") == run.m_mode) ? ";DefaultStringColumnLength=1000" : "");
            const ProcessResult result =
                RunProcess({run.m_python, KELVO_E2E_PYODBC_PARAMETERS_SCRIPT, run.m_mode, runKeys}, m_config.Variables());
            EXPECT_NE(std::string::npos, result.m_output.find("executed")) << result.m_output;
            const std::vector<JournalStatement> received = Received(INSERT_TEXT);
            ASSERT_EQ(seen + run.m_rows, received.size()) << result.m_output;
            for (std::size_t row = 0; row < run.m_rows; ++row)
            {
                EXPECT_EQ(rows[row], received[seen + row].m_values) << "row " << row;
            }
            seen = received.size();
        }
    }
#endif
}
#endif
