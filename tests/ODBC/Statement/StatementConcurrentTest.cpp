/*
 * Runs ODBC calls on several threads against one connection and checks that they neither disturb
 * nor block each other. In the first four tests a scripted state or query manager parks a call at
 * a known point, the test starts a second call meanwhile, then opens a gate and joins the threads.
 * The last two tests use no gates and repeat competing calls in loops instead. Results are written
 * by the worker threads and read by the test only after the joins, which is what makes the plain
 * variables usable. Calls that wait on each other would show up as a join that does not return.
 */
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ODBC/Statement/StatementTestSupport.h"

namespace KelvoTest
{
    namespace
    {
        using ::testing::ElementsAre;
        using Result = Kelvo::ODBC::StatementStateResult;

        class StatementConcurrentTest : public StatementFixture
        {
        };

        TEST_F(StatementConcurrentTest, ACancelReachesTheRunningExecutionAndNotTheNextCall)
        {
            StatementGate started;
            StatementGate release;
            ScriptedStatementState& state = InstallState();
            // The execution announces itself, stays parked until the test opens the second gate,
            // and only then looks for a cancel. That order guarantees that the cancel has been
            // issued by the time of the check, which throws and so ends the call with HY008.
            state.m_execution = [&]() {
                started.Open();
                release.Wait();
                m_statement->CheckAndThrowCanceledOperation();
                return Result{};
            };
            SQLRETURN executed = SQL_SUCCESS;
            std::thread runner([&]() {
                std::vector<SQLWCHAR> text = Wide(u"SELECT 1");
                executed = SQLExecDirectW(m_stmt, text.data(), SQL_NTS);
            });
            // Without this wait the cancel could arrive before the execution had begun and would
            // then meet an idle statement instead of a running one.
            started.Wait();
            // The running call owns the statement: the cancel answers at once.
            EXPECT_EQ(SQL_SUCCESS, SQLCancel(m_stmt));
            release.Open();
            runner.join();
            EXPECT_EQ(SQL_ERROR, executed);
            EXPECT_THAT(States(SQL_HANDLE_STMT, m_stmt), ElementsAre("HY008"));
            EXPECT_EQ(1, state.m_cancels);

            // The next call opens its section afresh and runs.
            state.m_execution = [&]() {
                // The same check now has to pass. If the earlier cancel were still pending, this
                // execution would fail with HY008 as well.
                m_statement->CheckAndThrowCanceledOperation();
                return Result{};
            };
            std::vector<SQLWCHAR> text = Wide(u"SELECT 1");
            EXPECT_EQ(SQL_SUCCESS, SQLExecDirectW(m_stmt, text.data(), SQL_NTS));
        }

        TEST_F(StatementConcurrentTest, ACancelMeetingGetDataLeavesItsStateAliveUntilItEnds)
        {
            ScriptedStatementState& cursor = InstallState(true, true);
            // Cancel closes the cursor, as it does for an ODBC 2 application.
            cursor.m_cancelReplacement = [this]() { return std::make_unique<ScriptedStatementState>(*m_statement); };
            auto owned = std::make_unique<GatedQueryManager>(&cursor);
            // The reference is taken before ownership moves to the statement. It stays valid only
            // while the statement keeps this manager, so the gates are used through it up to the
            // join and not afterwards.
            GatedQueryManager& manager = *owned;
            manager.m_gated = true;
            m_statement->SetQueryManager(std::move(owned));
            ASSERT_TRUE(m_connection->HasOpenCursors());

            SQLINTEGER value = 0;
            SQLRETURN read = SQL_ERROR;
            std::thread reader([&]() { read = SQLGetData(m_stmt, 1, SQL_C_SLONG, &value, 0, nullptr); });
            manager.m_started.Wait();
            // The cancel returns while the reader is still parked inside the manager, so it cannot
            // have waited for the read. Its effect, replacing the state through
            // m_cancelReplacement, is put off until the reader is done.
            EXPECT_EQ(SQL_SUCCESS, SQLCancel(m_stmt));
            // The reader still holds the state: it was not replaced under it.
            EXPECT_TRUE(m_statement->HasOpenCursor());
            manager.m_release.Open();
            reader.join();
            EXPECT_EQ(SQL_SUCCESS, read);
            EXPECT_EQ(42, value);
            // Once the read ended, the cancel took effect.
            EXPECT_FALSE(m_statement->HasOpenCursor());
            EXPECT_FALSE(m_connection->HasOpenCursors());
        }

        TEST_F(StatementConcurrentTest, FreeingTheStatementsDescriptorWaitsForTheCellBeingRead)
        {
            // The cell is read without the statement lock; a descriptor freed on another
            // handle reaches the statement without its call mark, so it waits for the reader.
            SQLHANDLE descriptor = nullptr;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, m_handle, &descriptor));
            ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttrW(m_stmt, SQL_ATTR_APP_ROW_DESC, descriptor, 0));
            ScriptedStatementState& cursor = InstallState(true, true);
            auto owned = std::make_unique<GatedQueryManager>(&cursor);
            GatedQueryManager& manager = *owned;
            manager.m_gated = true;
            m_statement->SetQueryManager(std::move(owned));

            SQLINTEGER value = 0;
            SQLRETURN read = SQL_ERROR;
            std::thread reader([&]() { read = SQLGetData(m_stmt, 1, SQL_C_SLONG, &value, 0, nullptr); });
            manager.m_started.Wait();
            SQLRETURN freed = SQL_ERROR;
            bool endedFirst = false;
            // The flag is copied right after the free returns, on the same thread. Whichever
            // thread runs first once the gate opens, the read must already have ended by then; a
            // free that did not wait could find m_ended still false.
            std::thread freer([&]() {
                freed = SQLFreeHandle(SQL_HANDLE_DESC, descriptor);
                endedFirst = manager.m_ended;
            });
            manager.m_release.Open();
            reader.join();
            freer.join();
            EXPECT_EQ(SQL_SUCCESS, read);
            EXPECT_EQ(42, value);
            EXPECT_EQ(SQL_SUCCESS, freed);
            EXPECT_TRUE(endedFirst);
            EXPECT_EQ(&m_statement->GetImplicitARD(), &m_statement->GetCurrentARD());
        }

        TEST_F(StatementConcurrentTest, SetCursorNameAndDisconnectDoNotWaitOnEachOther)
        {
            StatementGate naming;
            StatementGate proceed;
            ScriptedStatementState& state = InstallState();
            state.m_beforeCursorName = [&]() {
                naming.Open();
                proceed.Wait();
            };
            SQLRETURN named = SQL_ERROR;
            std::thread namer([&]() {
                std::vector<SQLWCHAR> name = Wide(u"orders");
                named = SQLSetCursorNameW(m_stmt, name.data(), SQL_NTS);
            });
            naming.Wait();
            SQLRETURN disconnected = SQL_ERROR;
            // The disconnect starts while the other thread is parked in the middle of setting the
            // cursor name. Both calls must finish and succeed, whichever gets ahead once the gate
            // is open.
            std::thread disconnecter([&]() { disconnected = SQLDisconnect(m_handle); });
            proceed.Open();
            namer.join();
            disconnecter.join();
            EXPECT_EQ(SQL_SUCCESS, named);
            EXPECT_EQ(SQL_SUCCESS, disconnected);
        }

        // Turning asynchronous execution on for a connection asks each statement, under the
        // connection's attribute lock, for the connection's setting (under its statement list
        // lock); freeing a statement leaves the connection's attribute listeners while the list
        // is changed. Both ways at once on two threads must never wait on each other.
        TEST_F(StatementConcurrentTest, AsyncEnableOnTheConnectionAndFreeingStatementsRunSideBySide)
        {
            constexpr int ROUNDS = 200;
            int set = 0;
            int freed = 0;
            std::thread setter([&]() {
                for (int i = 0; i < ROUNDS; ++i)
                {
                    // Even rounds turn the setting on and odd ones turn it off, so each call
                    // changes the value. The last round, 199, leaves it off.
                    const SQLULEN value = (0 == i % 2) ? SQL_ASYNC_ENABLE_ON : SQL_ASYNC_ENABLE_OFF;
                    set += (SQL_SUCCESS == SQLSetConnectAttrW(m_handle, SQL_ATTR_ASYNC_ENABLE, reinterpret_cast<SQLPOINTER>(value), 0)) ? 1 : 0;
                }
            });
            std::thread freer([&]() {
                for (int i = 0; i < ROUNDS; ++i)
                {
                    SQLHANDLE handle = SQL_NULL_HANDLE;
                    if (SQL_SUCCESS == SQLAllocHandle(SQL_HANDLE_STMT, m_handle, &handle))
                    {
                        freed += (SQL_SUCCESS == SQLFreeHandle(SQL_HANDLE_STMT, handle)) ? 1 : 0;
                    }
                }
            });
            setter.join();
            freer.join();
            EXPECT_EQ(ROUNDS, set);
            EXPECT_EQ(ROUNDS, freed);
        }

        TEST_F(StatementConcurrentTest, CursorNamesAndEndsOfTransactionsRunSideBySide)
        {
            ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttrW(m_handle, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
            const SQLHANDLE other = AllocateStatementHandle();
            InstallState();
            int namesSet = 0;
            int commits = 0;
            std::thread namer([&]() {
                for (int i = 0; i < 20; ++i)
                {
                    // The names run from "cursora" for 0 to "cursort" for 19, so no name is used
                    // twice.
                    std::vector<SQLWCHAR> name = Wide(u"cursor" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
                    namesSet += (SQL_SUCCESS == SQLSetCursorNameW(m_stmt, name.data(), SQL_NTS)) ? 1 : 0;
                }
            });
            std::thread committer([&]() {
                for (int i = 0; i < 20; ++i)
                {
                    std::vector<SQLWCHAR> text = Wide(u"UPDATE t SET c = 1");
                    // The result is not counted: the execution only gives the commit some work,
                    // and the test asserts on the names and the commits.
                    SQLExecDirectW(m_stmt, text.data(), SQL_NTS);
                    commits += (SQL_SUCCESS == SQLEndTran(SQL_HANDLE_DBC, m_handle, SQL_COMMIT)) ? 1 : 0;
                }
            });
            namer.join();
            committer.join();
            EXPECT_EQ(20, namesSet);
            EXPECT_EQ(20, commits);
            EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, other));
        }
    }
}
