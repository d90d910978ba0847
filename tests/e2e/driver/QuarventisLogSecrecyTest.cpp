// At the most verbose log level the driver's logs show what it does, never what it carries:
// no password or token of the connection string and no value of a row or a parameter,
// whether the sign-in used the secret or not.

#include <cstring>
#include <string>
#include <vector>

#include "driver/QuarventisServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace
{
    using namespace KelvoE2ETest;

    /// Every secret and value of the test carries this mark; the logs must not.
    constexpr const char* MARK = "e2e-marked-";

    /// Rows with recognisable values, chosen by a parameter.
    constexpr const char* SECRECY_SCENARIOS =
        "[{\"pattern\": \"select secret, amount from vault where owner = \\\\?\","
        " \"columns\": [{\"name\": \"secret\", \"type\": \"STRING\"}, {\"name\": \"amount\", \"type\": \"STRING\"}],"
        " \"rows\": [[\"e2e-marked-row-1\", \"e2e-marked-amount-1\"], [\"e2e-marked-row-2\", null]]},"
        " {\"pattern\": \"select secret from arrowvault\", \"format\": \"arrow\","
        " \"columns\": [{\"name\": \"secret\", \"type\": \"STRING\"}], \"rows\": [[\"e2e-marked-arrow-row\"]]}]";

    TEST(QuarventisLogSecrecyTest, TheMostVerboseLogsHoldNoSecretNoRowAndNoParameterValue)
    {
        E2EConfiguration& config = QuarventisConfiguration();
        struct Case
        {
            const char* m_transport;
            const char* m_keys;
        };
        const Case cases[] = {
            {"sasl", ";AuthMech=3;ThriftTransport=1;UID=e2e-user;PWD=e2e-marked-sasl-password"},
            // Secrets the sign-in does not use are still in the connection string, and so in
            // what the driver reads and may log.
            {"tcp", ";AuthMech=0;ThriftTransport=0;UID=e2e-user;PWD=e2e-marked-unused-password;"
                    "Auth_AccessToken=e2e-marked-token;Auth_Client_Secret=e2e-marked-client-secret"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_transport);
            const ServiceServerProcess server(config.Folder(), "3.5.0", 0xA509, SECRECY_SCENARIOS,
                                              std::string("\"transport\": \"") + c.m_transport +
                                                  "\", \"acceptAnyPassword\": true");
            Handles handles;
            // The later keys take the place of ConnectionKeys' own sign-in and transport.
            const std::string keys = "Driver=Quarventis;Host=127.0.0.1;Port=" + std::to_string(server.Port()) +
                                     ";UseNativeQuery=1;EnableNativeParameterizedQuery=1" + c.m_keys;
            ASSERT_TRUE(SQL_SUCCEEDED(handles.DriverConnect(keys))) << DescribeDiagnostics(SQL_HANDLE_DBC, handles.Connection());
            SQLHSTMT statement = SQL_NULL_HSTMT;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, handles.Connection(), &statement));

            char owner[32] = {};
            std::strcpy(owner, "e2e-marked-parameter");
            SQLLEN ownerIndicator = SQL_NTS;
            constexpr const char* query = "select secret, amount from vault where owner = ?";
            EXPECT_TRUE(SQL_SUCCEEDED(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 32, 0, owner,
                                                       sizeof(owner), &ownerIndicator)));
            EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query)), SQL_NTS)))
                << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
            std::string rows;
            for (const char* text : {"", "select secret from arrowvault"})
            {
                if (0 != std::strlen(text))
                {
                    SQLFreeStmt(statement, SQL_CLOSE);
                    SQLFreeStmt(statement, SQL_RESET_PARAMS);
                    EXPECT_TRUE(
                        SQL_SUCCEEDED(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS)))
                        << DescribeDiagnostics(SQL_HANDLE_STMT, statement);
                }
                while (SQL_SUCCEEDED(SQLFetch(statement)))
                {
                    char cell[64] = {};
                    SQLLEN indicator = 0;
                    SQLGetData(statement, 1, SQL_C_CHAR, cell, sizeof(cell), &indicator);
                    rows += std::string(cell) + ";";
                }
            }
            // The values did travel, so their absence from the logs means something.
            EXPECT_EQ("e2e-marked-row-1;e2e-marked-row-2;e2e-marked-arrow-row;", rows);
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, statement));
        }
        const std::string logs = AllLogs();
        // The logs are the most verbose ones: the statements and the calls are there.
        EXPECT_NE(std::string::npos, logs.find("select secret, amount from vault where owner = ?"));
        EXPECT_NE(std::string::npos, logs.find("FetchResults"));
        for (std::size_t at = logs.find(MARK); std::string::npos != at; at = logs.find(MARK, at + 1))
        {
            const std::size_t lineStart = logs.rfind('\n', at) + 1;
            ADD_FAILURE() << "a marked value reached a log: " << logs.substr(lineStart, logs.find('\n', at) - lineStart);
        }
    }
}
#endif
