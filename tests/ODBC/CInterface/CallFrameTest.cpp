// The call frame's synchronous roads through the exports, on a stand-in statement.

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstring>

#include "ODBC/CallFrameTestSupport.h"
#include "Support/PlatformAbstraction/Threading/ThreadPool.h"
#include "Support/SingletonWrapperT.h"

namespace
{
    using KelvoTest::FrameStatement;

    // Adds nothing to the shared fixture. Tests that need driver settings in place before the
    // environment exists use plain TEST and build both themselves.
    class CallFrameTest : public KelvoTest::TaskDriverFixture
    {
    };

    TEST_F(CallFrameTest, SynchronousCallsReachTheStatementAndPassTheirCodeThrough)
    {
        FrameStatement statement;
        const SQLRETURN codes[] = {SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA, SQL_NEED_DATA, SQL_ERROR};
        for (const SQLRETURN code : codes)
        {
            // Each pass installs a behaviour that returns one code, and two different exports must
            // hand it on unchanged, SQL_ERROR included.
            statement.m_connection.m_behaviour = [code]() { return code; };
            SQLWCHAR text[] = {u'S', u'E', u'L', 0};
            EXPECT_EQ(code, ::SQLExecDirectW(statement.Handle(), text, SQL_NTS));
            EXPECT_EQ(code, ::SQLFetch(statement.Handle()));
        }
        // The mark of a running synchronous call is gone whatever code the operation returned;
        // left behind, it would make the next call wait.
        EXPECT_FALSE(statement.IsOperationExecutingSynchronously());
    }

    TEST_F(CallFrameTest, CountFunctionsRunSynchronouslyInAsynchronousMode)
    {
        FrameStatement statement;
        // Even with this mode on, the count function answers SQL_SUCCESS at once instead of
        // SQL_STILL_EXECUTING, and no task is left to collect.
        statement.SetExecutionModeAtomic(true);
        SQLSMALLINT count = 0;
        EXPECT_EQ(SQL_SUCCESS, ::SQLNumResultCols(statement.Handle(), &count));
        EXPECT_EQ(3, count);
        EXPECT_EQ(nullptr, statement.GetTask());
    }

    TEST_F(CallFrameTest, AnExceptionOfTheOperationBecomesTheStatementsRecordAndFreesTheHandle)
    {
        FrameStatement statement;
        statement.m_connection.m_behaviour = []() -> SQLRETURN {
            throw Kelvo::Support::ErrorException(
                Kelvo::Support::DIAG_GENERAL_ERROR, Kelvo::Support::ODBC_ERROR, Kelvo::Support::kelvo_wstring(u"GenErr"));
        };
        // The exception must not cross the C interface. The frame turns it into SQL_ERROR and one
        // record, where DIAG_GENERAL_ERROR shows as HY000.
        EXPECT_EQ(SQL_ERROR, ::SQLFetch(statement.Handle()));
        EXPECT_EQ(std::vector<std::string>{"HY000"}, KelvoTest::States(statement.m_diagnostics));
        EXPECT_FALSE(statement.IsOperationExecutingSynchronously());
    }

    TEST(CallFrameValidatedHandlesTest, UnknownStatementHandlesAnswerInvalidHandleAndResetOutputs)
    {
        // Only validated handles can be told apart from stale ones.
        KelvoTest::ODBCDriverEnvironment settings(KelvoTest::SettingMap{{"EnableODBCHandleValidation", "1"}});
        KelvoTest::ScopedEnvironment environment;
        SQLHSTMT stale = nullptr;
        {
            // The inner scope destroys the statement while its handle value lives on in stale,
            // which gives a handle that was valid once.
            FrameStatement statement;
            stale = statement.Handle();
        }
        EXPECT_EQ(SQL_INVALID_HANDLE, ::SQLFetch(stale));
        // Starts at 5 so that the -1 below proves the output was written although the handle was
        // refused. The length of 9 further down serves the same purpose.
        SQLLEN rows = 5;
        EXPECT_EQ(SQL_INVALID_HANDLE, ::SQLRowCount(stale, &rows));
        EXPECT_EQ(-1, rows);
        SQLSMALLINT length = 9;
        SQLWCHAR name[8] = {};
        EXPECT_EQ(SQL_INVALID_HANDLE, ::SQLGetCursorNameW(stale, name, 8, &length));
        EXPECT_EQ(0, length);
    }

    TEST_F(CallFrameTest, AnsiCursorNameIntoASmallBufferIsCutWithTheFullLength)
    {
        FrameStatement statement;
        SQLCHAR name[4] = {};
        SQLSMALLINT length = 0;
        // Four bytes hold three characters and the terminator, so the name is cut to "SQL". The
        // length still reports the full 12 characters without the terminator, which tells the
        // caller to provide 13 bytes.
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ::SQLGetCursorName(statement.Handle(), name, 4, &length));
        EXPECT_STREQ("SQL", reinterpret_cast<const char*>(name));
        EXPECT_EQ(12, length);
        EXPECT_EQ(std::vector<std::string>{"01004"}, KelvoTest::States(statement.m_diagnostics));
    }

    TEST_F(CallFrameTest, AnsiStringAttributeIntoFourBytesGivesThreeCharactersAndTheFullLength)
    {
        FrameStatement statement;
        char value[4] = {};
        SQLINTEGER length = 0;
        // Same rule as for the cursor name: BufferLength 4 counts the terminator, and the returned
        // length is that of the uncut value.
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ::SQLGetStmtAttr(statement.Handle(), 20000, value, 4, &length));
        EXPECT_STREQ("SQL", value);
        EXPECT_EQ(12, length);
    }

    TEST_F(CallFrameTest, AnUnknownStatementAttributeOfTheAnsiFormIsHY092)
    {
        FrameStatement statement;
        char value[16] = {};
        SQLINTEGER length = 0;
        // The buffer has room to spare, so the error comes from the identifier and not from
        // truncation.
        EXPECT_EQ(SQL_ERROR, ::SQLGetStmtAttr(statement.Handle(), 123456, value, 16, &length));
        EXPECT_EQ(std::vector<std::string>{"HY092"}, KelvoTest::States(statement.m_diagnostics));
    }

    TEST_F(CallFrameTest, BindParameterBufferLengths)
    {
        FrameStatement statement;
        char buffer[8] = {};
        // SQL_SETPARAM_VALUE_MAX is -1 in the ODBC headers, a negative length with a meaning of
        // its own. It is accepted and reaches the statement as 2147483647, the largest signed
        // 32-bit value.
        EXPECT_EQ(SQL_SUCCESS, ::SQLBindParameter(statement.Handle(), 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 8, 0, buffer, SQL_SETPARAM_VALUE_MAX, nullptr));
        EXPECT_EQ(2147483647, statement.m_bufferLengthSeen);
        // Another negative length is refused, and the message repeats the number so that the
        // caller can find the faulty bind.
        EXPECT_EQ(SQL_ERROR, ::SQLBindParameter(statement.Handle(), 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 8, 0, buffer, -5, nullptr));
        EXPECT_EQ(std::vector<std::string>{"HY000"}, KelvoTest::States(statement.m_diagnostics));
        EXPECT_NE(std::string::npos, KelvoTest::FirstMessage(statement.m_diagnostics).find("BufferLength was negative: -5"));
    }

    TEST_F(CallFrameTest, GetDataAndSetStmtAttrRefuseWhileAnUncollectedTaskIsOnTheStatement)
    {
        FrameStatement statement;
        statement.SetExecutionModeAtomic(true);
        statement.m_connection.m_behaviour = []() { return SQL_SUCCESS; };
        SQLWCHAR text[] = {u'S', 0};
        // Must be an ASSERT: without a task on the statement the refusals below would have nothing
        // to test and the polling loop no task to collect.
        ASSERT_EQ(SQL_STILL_EXECUTING, ::SQLExecDirectW(statement.Handle(), text, SQL_NTS));
        // Whether it finished or not, the task is not collected yet.
        char target[8] = {};
        SQLLEN indicator = 0;
        // SQLGetData is refused without a record, like a different function called while a task
        // runs.
        EXPECT_EQ(SQL_ERROR, ::SQLGetData(statement.Handle(), 1, SQL_C_CHAR, target, 8, &indicator));
        EXPECT_EQ(std::vector<std::string>{}, KelvoTest::States(statement.m_diagnostics));
        // With the statement prepared, the cursor type gives HY011, while the query timeout below
        // gives HY010 for the pending task. Each list holds one state, so the record of the
        // previous call is gone by then.
        statement.m_prepared = true;
        EXPECT_EQ(SQL_ERROR, ::SQLSetStmtAttr(statement.Handle(), SQL_ATTR_CURSOR_TYPE, nullptr, 0));
        EXPECT_EQ(std::vector<std::string>{"HY011"}, KelvoTest::States(statement.m_diagnostics));
        EXPECT_EQ(SQL_ERROR, ::SQLSetStmtAttrW(statement.Handle(), SQL_ATTR_QUERY_TIMEOUT, nullptr, 0));
        EXPECT_EQ(std::vector<std::string>{"HY010"}, KelvoTest::States(statement.m_diagnostics));
        SQLRETURN collected = SQL_STILL_EXECUTING;
        // The refused calls did not disturb the task: the function that started it can still
        // collect its result.
        while (SQL_STILL_EXECUTING == collected)
        {
            collected = ::SQLExecDirectW(statement.Handle(), text, SQL_NTS);
        }
        EXPECT_EQ(SQL_SUCCESS, collected);
        EXPECT_EQ(nullptr, statement.GetTask());
    }

    TEST_F(CallFrameTest, ReadingAStatementsRecordIntoAShortBufferAddsNoRecord)
    {
        FrameStatement statement;
        statement.m_connection.m_behaviour = []() -> SQLRETURN {
            throw Kelvo::Support::ErrorException(
                Kelvo::Support::DIAG_GENERAL_ERROR, Kelvo::Support::ODBC_ERROR, Kelvo::Support::kelvo_wstring(u"GenErr"));
        };
        ASSERT_EQ(SQL_ERROR, ::SQLFetch(statement.Handle()));
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR full[512] = {};
        SQLSMALLINT fullLength = 0;
        // Reads the whole message first, to have something to compare the cut one with.
        ASSERT_EQ(SQL_SUCCESS, ::SQLGetDiagRec(SQL_HANDLE_STMT, statement.Handle(), 1, state, &native, full, 512, &fullLength));
        // More than nine characters are needed for the 10-byte buffer below to truncate at all.
        ASSERT_GT(fullLength, 9);
        SQLCHAR text[10] = {};
        SQLSMALLINT length = 0;
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, ::SQLGetDiagRec(SQL_HANDLE_STMT, statement.Handle(), 1, state, &native, text, 10, &length));
        // Ten bytes give nine characters and the terminator; the length reported is still the full
        // one.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(full), 9), std::string(reinterpret_cast<char*>(text)));
        EXPECT_EQ(fullLength, length);
        EXPECT_STREQ("HY000", reinterpret_cast<char*>(state));
        // Truncation while reading diagnostics shows in the return code alone. A second record
        // here would mean that reading had changed the list being read.
        EXPECT_EQ(SQL_NO_DATA, ::SQLGetDiagRec(SQL_HANDLE_STMT, statement.Handle(), 2, state, &native, text, 10, &length));
        // A negative length fails and leaves the record in place.
        EXPECT_EQ(SQL_ERROR, ::SQLGetDiagRec(SQL_HANDLE_STMT, statement.Handle(), 1, state, &native, text, -1, &length));
        EXPECT_EQ(std::vector<std::string>{"HY000"}, KelvoTest::States(statement.m_diagnostics));
    }

    TEST(CallFrameDirectRunTest, WithAsynchronousExecutionDisabledCallsRunDirectlyWithoutAMark)
    {
        // Asynchronous execution is switched off for the whole driver, so the setting has to exist
        // before the environment is created.
        KelvoTest::ODBCDriverEnvironment settings(KelvoTest::SettingMap{{"DisableOdbcAsyncExecution", "1"}});
        KelvoTest::ScopedEnvironment environment;
        FrameStatement statement;
        // Asking for asynchronous mode throws instead of being ignored, and the fetch below then
        // runs directly on the calling thread.
        EXPECT_THROW(statement.SetExecutionModeAtomic(true), Kelvo::Support::ErrorException);
        // Starts as true so that the check fails if the behaviour is not run, as well as if the
        // statement was marked during the call.
        bool markedDuringTheCall = true;
        statement.m_connection.m_behaviour = [&statement, &markedDuringTheCall]() {
            markedDuringTheCall = statement.IsOperationExecutingSynchronously();
            return SQL_NO_DATA;
        };
        EXPECT_EQ(SQL_NO_DATA, ::SQLFetch(statement.Handle()));
        EXPECT_FALSE(markedDuringTheCall);
        EXPECT_EQ(nullptr, statement.GetTask());
    }

    TEST_F(CallFrameTest, ATaskThePoolRefusesLeavesTheStatementAgain)
    {
        FrameStatement statement;
        statement.SetExecutionModeAtomic(true);
        // The pool is a singleton shared by the process, so stopping it affects whatever else uses
        // it until Start is called.
        Kelvo::Support::ThreadPool* const pool = Kelvo::Support::SingletonWrapperT<Kelvo::Support::ThreadPool>::GetInstance();
        SQLWCHAR text[] = {u'S', 0};
        pool->Stop();
        const SQLRETURN refused = ::SQLExecDirectW(statement.Handle(), text, SQL_NTS);
        // Restarted before the result is checked, so that a failed expectation cannot leave later
        // tests with a stopped pool.
        pool->Start();
        EXPECT_EQ(SQL_ERROR, refused);
        // The refusal is reported by the call that tried to start the task, not by a later poll.
        EXPECT_EQ(std::vector<std::string>{"HY000"}, KelvoTest::States(statement.m_diagnostics));
        // No task stays behind: the next call starts one and collects it.
        EXPECT_EQ(nullptr, statement.GetTask());
        SQLRETURN result = ::SQLExecDirectW(statement.Handle(), text, SQL_NTS);
        EXPECT_EQ(SQL_STILL_EXECUTING, result);
        while (SQL_STILL_EXECUTING == result)
        {
            result = ::SQLExecDirectW(statement.Handle(), text, SQL_NTS);
        }
        EXPECT_EQ(SQL_SUCCESS, result);
    }
}
