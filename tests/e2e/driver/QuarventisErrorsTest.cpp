// Server errors through the driver manager: a server error reaches the application with the
// server's SQLSTATE and text, whether the execution refuses the statement or a poll reports
// it.

#include <string>
#include <vector>

#include "driver/QuarventisServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    constexpr const char* ERROR_MESSAGE = "[UNRESOLVED_COLUMN] A column named `nope` cannot be resolved.";

    /// Two failing statements: at the execution, and at the third poll.
    const std::string ERROR_SCENARIOS =
        std::string("[{\"pattern\": \"select nope from t\", \"error\": {\"sqlState\": \"42703\", \"errorCode\": 1234, "
                    "\"message\": \"") +
        ERROR_MESSAGE +
        "\"}},"
        " {\"pattern\": \"select late from t\", \"runningPolls\": 2, \"error\": {\"sqlState\": \"42703\", "
        "\"errorCode\": 1234, \"message\": \"" +
        ERROR_MESSAGE +
        "\", \"atPoll\": true}}]";

    class QuarventisErrorsTest : public ::testing::Test
    {
    protected:
        QuarventisErrorsTest()
            : m_config(QuarventisConfiguration()),
              m_server(m_config.Folder(), "3.5.0", 0xA509, ERROR_SCENARIOS)
        {
        }

        ~QuarventisErrorsTest() override
        {
            if (SQL_NULL_HSTMT != m_statement)
            {
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, m_statement));
            }
        }

        void Connect(SQLINTEGER in_version)
        {
            if (SQL_NULL_HSTMT != m_statement)
            {
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, m_statement));
                m_statement = SQL_NULL_HSTMT;
            }
            m_handles.reset();
            m_handles = std::make_unique<Handles>(in_version);
            ASSERT_TRUE(SQL_SUCCEEDED(m_handles->DriverConnect(m_server.ConnectionKeys())))
                << DescribeDiagnostics(SQL_HANDLE_DBC, m_handles->Connection());
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles->Connection(), &m_statement));
        }

        SQLRETURN ExecDirect(const char* in_text)
        {
            return SQLExecDirect(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text)), SQL_NTS);
        }

        E2EConfiguration& m_config;
        ServiceServerProcess m_server;
        std::unique_ptr<Handles> m_handles;
        SQLHSTMT m_statement = SQL_NULL_HSTMT;
    };

    /// The server's SQLSTATE and message reach the application, refused at the execution or
    /// reported by a poll, executed directly or prepared, at ODBC 3 and 2.
    TEST_F(QuarventisErrorsTest, AServerErrorArrivesWithItsSqlStateAndText)
    {
        struct Case
        {
            const char* m_text;
            bool m_prepared;
        };
        const Case cases[] = {
            {"select nope from t", false}, {"select late from t", false}, {"select nope from t", true}, {"select late from t", true}};
        for (const SQLINTEGER version : {SQL_OV_ODBC3, SQL_OV_ODBC2})
        {
            Connect(version);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(c.m_text) + (c.m_prepared ? " prepared" : " direct") + " ODBC " + std::to_string(version));
                SQLRETURN result = SQL_SUCCESS;
                if (c.m_prepared)
                {
                    // The prepare runs the statement to learn its columns: the error comes from
                    // whichever call runs it.
                    result = SQLPrepare(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(c.m_text)), SQL_NTS);
                    if (SQL_SUCCEEDED(result))
                    {
                        result = SQLExecute(m_statement);
                    }
                }
                else
                {
                    result = ExecDirect(c.m_text);
                }
                EXPECT_EQ(SQL_ERROR, result);
                const std::vector<DiagRecord> records = Diagnostics(SQL_HANDLE_STMT, m_statement);
                ASSERT_FALSE(records.empty());
                EXPECT_EQ("42703", records[0].m_state);
                EXPECT_NE(std::string::npos, records[0].m_text.find(ERROR_MESSAGE)) << records[0].m_text;
                EXPECT_NE(std::string::npos, records[0].m_text.find("[Kelvo]")) << records[0].m_text;
                SQLFreeStmt(m_statement, SQL_CLOSE);
            }
        }
    }
}
#endif
