// SQLCancel from a second thread while a statement with data-at-execution parameters runs:
// while the data source executes, and while a piece sent with SQLPutData is being pushed.

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIResults.h"
#include "DSI/DSIRowCountResult.h"
#include "DSI/IParameterManager.h"
#include "DSI/IParameterSetIter.h"
#include "DSI/IParameterSetStatusSet.h"
#include "DSI/IParameterSource.h"
#include "DSI/IQueryExecutor.h"
#include "ODBC/QueryManager/QueryExecutorTestSupport.h"

namespace
{
    /// Where the gated executor stops, and the gates it stops at.
    struct GatedPushScript
    {
        // The hold flags are plain bools: a test sets them before it creates the second thread,
        // and the executor clears them on that thread. The counters are atomic because two threads
        // are at work.
        bool m_holdInExecute = false;
        bool m_holdInPush = false;
        KelvoTest::StatementGate m_reached;
        KelvoTest::StatementGate m_release;
        std::atomic<int> m_cancels{0};
        std::atomic<int> m_clears{0};
        std::atomic<int> m_pushes{0};
    };

    // Opens one gate when it arrives at the chosen call and waits at the other until the test lets
    // it go, which fixes the moment at which SQLCancel runs.
    class GatedPushExecutor : public KelvoTest::ScriptedQueryExecutorBase<GatedPushScript>
    {
    public:
        using ScriptedQueryExecutorBase::ScriptedQueryExecutorBase;

        std::uint16_t GetNumParams() override
        {
            return 1;
        }

        void PopulateParameters(Kelvo::DSI::IParameterManager* in_manager) override
        {
            in_manager->RegisterParameter(1)->SetSQLType(SQL_VARCHAR);
        }

        void PushParamData(std::uint32_t, Kelvo::DSI::IParameterSource*) override
        {
            ++m_script.m_pushes;
            if (m_script.m_holdInPush)
            {
                // Cleared before waiting, so a later push does not stop at the gate again.
                m_script.m_holdInPush = false;
                m_script.m_reached.Open();
                m_script.m_release.Wait();
            }
        }

        void Execute(
            Kelvo::Support::IWarningListener*,
            Kelvo::DSI::IParameterSetIter* in_input,
            Kelvo::DSI::IParameterSetIter*,
            Kelvo::DSI::IParameterSetStatusSet* in_statuses) override
        {
            if (m_script.m_holdInExecute)
            {
                // Holds one execution only; the SQLExecute that ends the test must run straight
                // through.
                m_script.m_holdInExecute = false;
                m_script.m_reached.Open();
                m_script.m_release.Wait();
            }
            in_statuses->SetStatus(1, Kelvo::DSI::PARAM_SET_SUCCESS);
            (void)in_input;
            m_results = std::make_unique<Kelvo::DSI::DSIResults>();
            m_results->AddResult(std::make_unique<Kelvo::DSI::DSIRowCountResult>(1));
        }

    };

    class DataAtExecutionConcurrentTest : public KelvoTest::ScriptedExecutorFixture<GatedPushExecutor, GatedPushScript>
    {
    protected:
        // The driver keeps the addresses of m_token and m_length and reads them at execution. A
        // test can therefore turn the parameter into an ordinary value by changing m_length,
        // without binding again.
        void PrepareAndBind()
        {
            std::vector<SQLWCHAR> text = KelvoTest::Wide(u"INSERT INTO t VALUES (?)");
            ASSERT_EQ(SQL_SUCCESS, SQLPrepareW(m_stmt, text.data(), SQL_NTS));
            ASSERT_EQ(SQL_SUCCESS, SQLBindParameter(m_stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 0, 0, m_token, 0, &m_length));
        }

        char m_token[1] = {};
        SQLLEN m_length = SQL_DATA_AT_EXEC;
    };

    TEST_F(DataAtExecutionConcurrentTest, ACancelDuringTheDataSourcesExecutionReachesItWithoutEndingIt)
    {
        PrepareAndBind();
        ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt));
        SQLPOINTER token = nullptr;
        ASSERT_EQ(SQL_NEED_DATA, SQLParamData(m_stmt, &token));
        char value[] = "abc";
        ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, value, SQL_NTS));
        m_script.m_holdInExecute = true;
        SQLRETURN completed = SQL_ERROR;
        std::thread runner([&]() { completed = SQLParamData(m_stmt, &token); });
        // Without this wait the cancel could arrive before the data source executes and would test
        // a different case.
        m_script.m_reached.Wait();
        // The executor is still held here, so a cancel that waited for the running call to finish
        // would hang the test.
        EXPECT_EQ(SQL_SUCCESS, SQLCancel(m_stmt));
        m_script.m_release.Open();
        runner.join();
        EXPECT_GE(m_script.m_cancels.load(), 1);
        // The execution the cancel reached was still the running call's: it completed or
        // reported the cancel, and the statement goes on.
        EXPECT_TRUE((SQL_SUCCESS == completed) || (SQL_ERROR == completed)) << completed;
        ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_CLOSE));
        // The parameter is now a bound, zero-terminated string, and the byte copied next makes it
        // empty. SQLExecute then completes without asking for data.
        m_length = SQL_NTS;
        std::memcpy(m_token, "", 1);
        EXPECT_EQ(SQL_SUCCESS, SQLExecute(m_stmt)) << testing::PrintToString(StatementStates());
    }

    TEST_F(DataAtExecutionConcurrentTest, ACancelWhileAPieceIsPushedAnswersAtOnceAndTheStatementExecutesAgain)
    {
        PrepareAndBind();
        ASSERT_EQ(SQL_NEED_DATA, SQLExecute(m_stmt));
        SQLPOINTER token = nullptr;
        ASSERT_EQ(SQL_NEED_DATA, SQLParamData(m_stmt, &token));
        // Set after SQLParamData and before the thread starts, so the first push, made inside
        // SQLPutData, is the one that stops.
        m_script.m_holdInPush = true;
        SQLRETURN put = SQL_ERROR;
        std::thread runner([&]() {
            char value[] = "abc";
            put = SQLPutData(m_stmt, value, SQL_NTS);
        });
        m_script.m_reached.Wait();
        // As in the execution case, the cancel has to return while the push is still held, because
        // the release gate opens only afterwards.
        EXPECT_EQ(SQL_SUCCESS, SQLCancel(m_stmt));
        m_script.m_release.Open();
        runner.join();
        EXPECT_EQ(1, m_script.m_pushes.load());
        // Either outcome is accepted, since the put may finish successfully or notice the cancel.
        // In the first case a second cancel is needed to leave the need-data state; in the other
        // the put itself reports HY008, operation canceled.
        if (SQL_SUCCESS == put)
        {
            // The piece went in before the cancel was seen: the sequence ends now.
            EXPECT_EQ(SQL_SUCCESS, SQLCancel(m_stmt));
        }
        else
        {
            EXPECT_EQ(std::vector<std::string>{"HY008"}, StatementStates());
        }
        // m_token still holds its initial zero byte, so the statement executes with an empty bound
        // string.
        m_length = SQL_NTS;
        EXPECT_EQ(SQL_SUCCESS, SQLExecute(m_stmt)) << testing::PrintToString(StatementStates());
    }
}
