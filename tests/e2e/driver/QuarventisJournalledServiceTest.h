#pragma once

// A fixture of driver tests against one standalone service test server whose requests are
// journalled: a connection through the driver manager, one statement handle, and the
// statement texts the server received.

#include <string>
#include <vector>

#include "driver/QuarventisServiceJournal.h"
#include "driver/QuarventisServiceTest.h"

#ifdef KELVO_SERVICE_TEST_SERVER_PROGRAM
namespace KelvoE2ETest
{
    class JournalledServiceTest : public ::testing::Test
    {
    protected:
        /// in_scenarios: the server's statements; in_options: more members of its document.
        JournalledServiceTest(const std::string& in_scenarios, const std::string& in_options)
            : m_config(QuarventisConfiguration()),
              m_journal(m_config.Folder()),
              m_server(m_config.Folder(), "3.5.0", 0xA507, in_scenarios, m_journal.Option() + ", " + in_options)
        {
        }

        ~JournalledServiceTest() override
        {
            if (SQL_NULL_HSTMT != m_statement)
            {
                EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, m_statement));
            }
        }

        /// Connects with the fixture's keys and in_keys (";Key=Value" pairs; the first value
        /// of a key wins) and allocates the statement.
        void Connect(const std::string& in_keys)
        {
            ASSERT_TRUE(SQL_SUCCEEDED(m_handles.DriverConnect(m_server.ConnectionKeys(in_keys))))
                << DescribeDiagnostics(SQL_HANDLE_DBC, m_handles.Connection());
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_handles.Connection(), &m_statement));
        }

        SQLRETURN Run(const std::string& in_text)
        {
            SQLFreeStmt(m_statement, SQL_CLOSE);
            return SQLExecDirect(m_statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in_text.c_str())), SQL_NTS);
        }

        /// The rows of the statement's current result, cells read as text and joined by "|".
        std::vector<std::string> Rows()
        {
            SQLSMALLINT columns = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLNumResultCols(m_statement, &columns));
            std::vector<std::string> rows;
            while (SQL_SUCCEEDED(SQLFetch(m_statement)))
            {
                std::string row;
                for (SQLSMALLINT column = 1; column <= columns; ++column)
                {
                    char cell[128] = {};
                    SQLLEN length = 0;
                    EXPECT_TRUE(SQL_SUCCEEDED(SQLGetData(m_statement, column, SQL_C_CHAR, cell, sizeof(cell), &length)));
                    row += (1 == column ? "" : "|") + std::string(cell);
                }
                rows.push_back(row);
            }
            return rows;
        }

        /// Every statement text the server received so far.
        std::vector<std::string> Received() const
        {
            std::vector<std::string> texts;
            for (const JournalStatement& statement : m_journal.Statements())
            {
                texts.push_back(statement.m_statement);
            }
            return texts;
        }

        E2EConfiguration& m_config;
        ServiceJournal m_journal;
        ServiceServerProcess m_server;
        Handles m_handles;
        SQLHSTMT m_statement = SQL_NULL_HSTMT;
    };
}
#endif
