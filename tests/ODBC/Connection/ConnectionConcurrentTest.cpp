/*
 * Races two threads on one connection: one loops over a connection function while the other
 * prepares, executes or sets attributes. Each test stops and joins its second thread before it
 * compares totals. The interleaving is left to chance, so the checks are written to hold for every
 * order of the two threads.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"

namespace
{
    using KelvoTest::StandInStatement;
    using KelvoTest::Wide;

    class ConnectionConcurrentTest : public KelvoTest::ConnectionFixtureBase
    {
    protected:
        // The base of the loop lengths: 300 transaction ends, 3000 refused calls and 100 connect
        // and disconnect pairs.
        static constexpr int ROUNDS = 300;

        SQLRETURN Connect()
        {
            return DriverConnect(m_handle, u"HOST=h;UID=u;PWD=secret");
        }
    };

    // Under manual commit a Prepare may begin a transaction, so one thread keeps opening what the
    // other keeps ending, by commit in even rounds and by rollback in odd ones. An end that finds
    // nothing open must succeed too.
    TEST_F(ConnectionConcurrentTest, EndTranAgainstAManualCommitPrepareOnAnotherThread)
    {
        ASSERT_EQ(SQL_SUCCESS, Connect());
        StandInStatement& statement = AllocateStatement();
        ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttrW(m_handle, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));

        std::atomic<int> failedBegins{0};
        std::thread preparer([&]() {
            for (int i = 0; i < ROUNDS; ++i)
            {
                if (!statement.Prepare())
                {
                    ++failedBegins;
                }
            }
        });
        std::vector<SQLRETURN> results;
        for (int i = 0; i < ROUNDS; ++i)
        {
            results.push_back(SQLEndTran(SQL_HANDLE_DBC, m_handle, (0 == i % 2) ? SQL_COMMIT : SQL_ROLLBACK));
        }
        preparer.join();
        for (const SQLRETURN result : results)
        {
            EXPECT_EQ(SQL_SUCCESS, result);
        }
        EXPECT_EQ(0, failedBegins.load());
        // The other thread may have begun a transaction after the last end in the loop, so one
        // more commit is needed before the counts can balance.
        EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, m_handle, SQL_COMMIT));
        EXPECT_FALSE(m_connection->IsInTransaction());
        // Every begun transaction ended, and gave its place in the environment back.
        EXPECT_EQ(m_script.m_begins.load(), m_script.m_commits.load() + m_script.m_rollbacks.load());
        EXPECT_EQ(0, m_connection->GetEnvironment().GetOpenTransactionCount());
    }

    TEST_F(ConnectionConcurrentTest, ARefusedSetConnectAttrKeepsItsRecordWhileAStatementExecutesOnAnotherThread)
    {
        ASSERT_EQ(SQL_SUCCESS, Connect());
        StandInStatement& statement = AllocateStatement();
        std::atomic<bool> done{false};
        std::thread executor([&]() {
            std::vector<SQLWCHAR> text = Wide(u"SELECT 1");
            while (!done.load())
            {
                m_connection->SQLExecDirectW(statement, text.data(), SQL_NTS);
            }
        });
        // Concurrent: an execution that lands between the refusal and the read must not take
        // the connection's record away.
        int missing = 0;
        char value[16] = {};
        for (int i = 0; i < 10 * ROUNDS; ++i)
        {
            EXPECT_EQ(SQL_ERROR, SQLSetConnectAttr(m_handle, 123456, value, SQL_NTS));
            if (States(SQL_HANDLE_DBC, m_handle) != std::vector<std::string>{"HY092"})
            {
                ++missing;
            }
        }
        // Must come before the join, since the executor loops until it sees the flag.
        done = true;
        executor.join();
        EXPECT_EQ(0, missing);
    }

    TEST_F(ConnectionConcurrentTest, DisconnectAgainstSetConnectAttrOnAnotherThread)
    {
        std::atomic<bool> done{false};
        std::atomic<int> unexpected{0};
        std::thread setter([&]() {
            while (!done.load())
            {
                const SQLRETURN result =
                    SQLSetConnectAttrW(m_handle, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(5)), 0);
                // An error is accepted because the setter can arrive at any moment of a connect or
                // disconnect. Other answers count as unexpected, SQL_SUCCESS_WITH_INFO and
                // SQL_INVALID_HANDLE among them.
                if ((SQL_SUCCESS != result) && (SQL_ERROR != result))
                {
                    ++unexpected;
                }
            }
        });
        for (int i = 0; i < ROUNDS / 3; ++i)
        {
            EXPECT_EQ(SQL_SUCCESS, Connect());
            EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(m_handle));
        }
        done = true;
        setter.join();
        EXPECT_EQ(0, unexpected.load());
        // Attributes set in between must not cause a second connect or swallow a disconnect.
        EXPECT_EQ(m_script.m_connects.load(), m_script.m_disconnects.load());
    }
}
