#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ODBC/CInterface/ConnectionTasks.h"
#include "ODBC/CInterface/StatementTasks.h"
#include "ODBC/TaskTestSupport.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"

namespace
{
    using Kelvo::ODBC::SQLDisconnectTask;
    using Kelvo::ODBC::SQLFetchTask;
    using Kelvo::Support::ErrorException;
    using Kelvo::Support::kelvo_wstring;
    using ::testing::ElementsAre;
    using ::testing::HasSubstr;
    using ::testing::Not;

    /// Events the driver's handler received, with the thread they arrived on.
    struct ReceivedEvent
    {
        int m_event;
        void* m_context;
    };
    // Shared by the handler, a plain function, and the tests. It has no lock, which holds only as
    // long as the tasks run on the test's own thread.
    std::vector<ReceivedEvent> s_taskRunEvents;

    void RecordTaskRunEvent(int in_event, void* in_context)
    {
        s_taskRunEvents.push_back({in_event, in_context});
    }

    class ODBCTaskRunTest : public KelvoTest::TaskDriverFixture
    {
    protected:
        ODBCTaskRunTest() : TaskDriverFixture(Kelvo::Support::LOG_TRACE)
        {
        }

        /// Runs a fetch task on the statement after it posted a warning of its own.
        SQLRETURN RunFetch()
        {
            // Gives the run an existing record, 01004, so that a test can tell whether the run
            // kept the records it found or cleared them.
            m_statement.m_diagnostics.PostWarning(
                Kelvo::Support::DIAG_STR_RIGHT_TRUNC_WARNING, Kelvo::Support::ODBC_ERROR,
                kelvo_wstring(u"StrRightTruncWarn"), -1, -1);
            SQLFetchTask task(m_statement, SQLFetchTask::Parameters{});
            // Holds a success beforehand, so SQL_STILL_EXECUTING below can only have been written
            // by IsCompleted.
            SQLRETURN result = SQL_SUCCESS;
            EXPECT_FALSE(task.IsCompleted(result));
            EXPECT_EQ(SQL_STILL_EXECUTING, result);
            task.Run();
            EXPECT_TRUE(task.IsCompleted(result));
            return result;
        }

        KelvoTest::StandInTaskStatement m_statement;
    };

    struct TaskOutcome
    {
        const char* m_name;
        // A behaviour that only throws must spell out its SQLRETURN return type, because the
        // deduced type would be void and would not convert to this function type.
        std::function<SQLRETURN()> m_behaviour;
        SQLRETURN m_result;
        // The states expected after the run, including the 01004 that RunFetch posts first. A
        // returned code, even SQL_ERROR, leaves it in place, while an exception replaces it with a
        // single record.
        std::vector<std::string> m_states;
        const char* m_messagePart;
    };

    TEST_F(ODBCTaskRunTest, OutcomesAreStoredAndFailuresLeaveExactlyTheirRecord)
    {
        const std::vector<TaskOutcome> outcomes = {
            // Return codes are stored unchanged and the operation's records stay.
            {"need data", [] { return SQLRETURN{SQL_NEED_DATA}; }, SQL_NEED_DATA, {"01004"}, ""},
            {"no data", [] { return SQLRETURN{SQL_NO_DATA}; }, SQL_NO_DATA, {"01004"}, ""},
            {"with info", [] { return SQLRETURN{SQL_SUCCESS_WITH_INFO}; }, SQL_SUCCESS_WITH_INFO, {"01004"}, ""},
            {"error code", [] { return SQLRETURN{SQL_ERROR}; }, SQL_ERROR, {"01004"}, ""},
            // A failure clears what was posted and leaves its own record alone.
            {"ErrorException",
             []() -> SQLRETURN {
                 throw ErrorException(
                     Kelvo::Support::DIAG_INVALID_ATTR_VAL, Kelvo::Support::ODBC_ERROR, kelvo_wstring(u"InvalidAttrVal"));
             },
             SQL_ERROR, {"HY024"}, "Invalid attribute value."},
            {"bad_alloc", []() -> SQLRETURN { throw std::bad_alloc(); }, SQL_ERROR, {"HY001"}, "Memory allocation error."},
            {"runtime_error", []() -> SQLRETURN { throw std::runtime_error("disk on fire"); }, SQL_ERROR, {"HY000"},
             "disk on fire"},
            {"not an exception class", []() -> SQLRETURN { throw 42; }, SQL_ERROR, {"HY000"}, "General error"},
        };
        for (const TaskOutcome& outcome : outcomes)
        {
            SCOPED_TRACE(outcome.m_name);
            m_statement.m_behaviour = outcome.m_behaviour;
            EXPECT_EQ(outcome.m_result, RunFetch());
            EXPECT_EQ(outcome.m_states, KelvoTest::States(m_statement.m_diagnostics));
            EXPECT_THAT(KelvoTest::FirstMessage(m_statement.m_diagnostics), HasSubstr(outcome.m_messagePart));
            // The statement is shared by the rows. Without this, the 01004 left by the first row
            // would still be there in the second, which would then find two records instead of
            // one.
            m_statement.m_diagnostics.Clear();
        }
    }

    TEST_F(ODBCTaskRunTest, AFailureIsLoggedAsTheTasksRun)
    {
        m_statement.m_behaviour = []() -> SQLRETURN { throw std::runtime_error("lost"); };
        RunFetch();
        // Needed because the checks inside the loop run only for a matching entry; without the
        // flag, a log with no such entry would pass.
        bool logged = false;
        for (const auto& entry : KelvoTest::CountingDriver::LastLog()->Entries())
        {
            if (("LogErrorException" == entry.m_operation) && ("SQLFetchTask" == entry.m_className))
            {
                logged = true;
                EXPECT_EQ("Kelvo::ODBC", entry.m_namespace);
                EXPECT_EQ("Run", entry.m_functionName);
            }
        }
        EXPECT_TRUE(logged);
    }

    TEST_F(ODBCTaskRunTest, AThrowingLoggerStillLetsTheRecordBePosted)
    {
        // Throws only for LogErrorException, so the logger fails while the run is already dealing
        // with the operation's own exception.
        KelvoTest::CountingDriver::LastLog()->SetHook([](const KelvoTest::RecordingLogger::Entry& in_entry) {
            if ("LogErrorException" == in_entry.m_operation)
            {
                throw std::runtime_error("log full");
            }
        });
        m_statement.m_behaviour = []() -> SQLRETURN {
            throw ErrorException(
                Kelvo::Support::DIAG_INVALID_ATTR_VAL, Kelvo::Support::ODBC_ERROR, kelvo_wstring(u"InvalidAttrVal"));
        };
        EXPECT_EQ(SQL_ERROR, RunFetch());
        // HY024 belongs to the operation's exception. Had the logger's runtime_error taken its
        // place, the state would be HY000, as for the runtime_error in the outcomes table.
        EXPECT_THAT(KelvoTest::States(m_statement.m_diagnostics), ElementsAre("HY024"));
        // Removes the hook so that a failure logged later does not throw as well.
        KelvoTest::CountingDriver::LastLog()->SetHook(nullptr);
    }

    TEST_F(ODBCTaskRunTest, AConnectionTaskReportsOnTheConnection)
    {
        // The connection is a member of the statement, so the two sets of diagnostics can be
        // compared: the failure must be recorded on the object the task was built for and not on
        // the statement.
        KelvoTest::StandInTaskConnection& connection = m_statement.m_connection;
        connection.m_behaviour = []() -> SQLRETURN { throw std::bad_alloc(); };
        SQLDisconnectTask task(connection, SQLDisconnectTask::Parameters{});
        EXPECT_EQ(SQL_API_SQLDISCONNECT, task.GetFunctionID());
        task.Run();
        SQLRETURN result = SQL_SUCCESS;
        EXPECT_TRUE(task.IsCompleted(result));
        EXPECT_EQ(SQL_ERROR, result);
        EXPECT_THAT(KelvoTest::States(connection.m_diagnostics), ElementsAre("HY001"));
        EXPECT_TRUE(KelvoTest::States(m_statement.m_diagnostics).empty());
    }

    TEST(ODBCTaskFunctionNameTest, TracesNameTheInstanceAsTheSystemWritesIt)
    {
        // A space separates the closing brackets when the task's name itself ends in one, giving
        // "<1> >". The second case ends in a plain name and has no space.
        EXPECT_EQ(
            "Kelvo::ODBC::ODBCTask<class Kelvo::ODBC::Connection,class Kelvo::ODBC::SQLBrowseConnectTask<1> >::LogError",
            Kelvo::ODBC::MakeTaskFunctionName("Connection", "SQLBrowseConnectTask<1>", "LogError"));
        EXPECT_EQ(
            "Kelvo::ODBC::ODBCTask<class Kelvo::ODBC::Statement,class Kelvo::ODBC::SQLPutDataTask>::LogErrorException",
            Kelvo::ODBC::MakeTaskFunctionName("Statement", "SQLPutDataTask", "LogErrorException"));
    }

    /// The driver gives an event handler.
    class ODBCTaskNotificationTest : public KelvoTest::TaskDriverFixture
    {
    protected:
        ODBCTaskNotificationTest() : TaskDriverFixture(Kelvo::Support::LOG_ERROR, &RecordTaskRunEvent)
        {
            // The list is static and outlives each fixture, so events of an earlier test must go
            // before the counts are checked.
            s_taskRunEvents.clear();
        }

        KelvoTest::StandInTaskStatement m_statement;
    };

    TEST_F(ODBCTaskNotificationTest, ARunIsAnnouncedBeforeAndAfterItsOperation)
    {
        m_statement.m_behaviour = [] {
            // Runs in the middle of the task: the start event has arrived and the end event has
            // not, so exactly one is recorded here and two after Run.
            EXPECT_EQ(1u, s_taskRunEvents.size());
            return SQLRETURN{SQL_SUCCESS};
        };
        SQLFetchTask task(m_statement, SQLFetchTask::Parameters{});
        task.Run();
        ASSERT_EQ(2u, s_taskRunEvents.size());
        EXPECT_EQ(4, s_taskRunEvents[0].m_event);
        EXPECT_EQ(m_statement.GetDSIStatementOrNull(), s_taskRunEvents[0].m_context);
        EXPECT_EQ(5, s_taskRunEvents[1].m_event);
        // The context of the end event is the function ID itself carried in the pointer, not an
        // address, so a handler must not dereference it. The start event carries the DSI statement
        // instead.
        EXPECT_EQ(SQL_API_SQLFETCH, reinterpret_cast<std::uintptr_t>(s_taskRunEvents[1].m_context));
    }

    TEST_F(ODBCTaskNotificationTest, AMissingDSIObjectFailsBeforeAnyNotification)
    {
        m_statement.m_hasDSIStatement = false;
        SQLFetchTask task(m_statement, SQLFetchTask::Parameters{});
        task.Run();
        SQLRETURN result = SQL_SUCCESS;
        // The run fails before calling the operation, yet the task still becomes complete with
        // SQL_ERROR, so a caller polling it does not wait forever.
        EXPECT_TRUE(task.IsCompleted(result));
        EXPECT_EQ(SQL_ERROR, result);
        EXPECT_TRUE(s_taskRunEvents.empty());
        EXPECT_TRUE(m_statement.m_calls.empty());
        EXPECT_THAT(KelvoTest::States(m_statement.m_diagnostics), ElementsAre("HY000"));
        // The failed check is traced; the application reads a fixed text without it.
        EXPECT_THAT(KelvoTest::FirstMessage(m_statement.m_diagnostics), HasSubstr("Internal error of the driver"));
        EXPECT_THAT(KelvoTest::FirstMessage(m_statement.m_diagnostics), Not(HasSubstr("in_statement")));
    }
}
