/*
 * The tests call the ODBC exports on one statement handle and check the return code, the SQLSTATEs
 * and what the statement keeps afterwards. Many install a scripted state that decides what a call
 * answers, so that the statement's own part can be seen apart from it: checking lengths, turning
 * exceptions into diagnostics, installing the next state. The rest look at cursor names,
 * descriptors, bound columns and the hold a statement has on its connection. Records are read
 * right after the call they explain, because a new call on the handle normally clears them.
 */
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/IStatement.h"
#include "ODBC/Descriptor/AppDescriptor.h"
#include "ODBC/Statement/StatementTestSupport.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"

namespace KelvoTest
{
    namespace
    {
        using ::testing::ElementsAre;
        using ::testing::IsEmpty;
        using Result = Kelvo::ODBC::StatementStateResult;

        class StatementTest : public StatementFixture
        {
        protected:
            std::string CursorName(SQLHANDLE in_handle)
            {
                // Room for the default name, whose prefix and decimal handle value stay well under
                // 64 units. The zeroed buffer is still a terminated string if the call fails and
                // writes nothing, as EXPECT does not stop here.
                SQLWCHAR name[64] = {};
                SQLSMALLINT length = 0;
                EXPECT_EQ(SQL_SUCCESS, SQLGetCursorNameW(in_handle, name, 64, &length));
                return Utf8(name);
            }

            SQLRETURN SetCursorName(SQLHANDLE in_handle, const std::u16string& in_name)
            {
                std::vector<SQLWCHAR> name = Wide(in_name);
                return SQLSetCursorNameW(in_handle, name.data(), SQL_NTS);
            }

            // The length is passed on unchecked so that a test can send a bad one. The text has 8
            // characters, so 8 and SQL_NTS mean the same text.
            SQLRETURN ExecDirect(SQLINTEGER in_length)
            {
                std::vector<SQLWCHAR> text = Wide(u"SELECT 1");
                return SQLExecDirectW(m_stmt, text.data(), in_length);
            }
        };

        TEST_F(StatementTest, TheDefaultCursorNameCarriesTheHandle)
        {
            EXPECT_EQ("SQL_CUR" + std::to_string(HandleValue(m_stmt)), CursorName(m_stmt));
        }

        TEST_F(StatementTest, CursorNamesWithReservedPrefixesOrTakenByAnotherStatementAreRefused)
        {
            struct NameCase
            {
                // The name to set, the return code expected and the SQLSTATE expected, where an
                // empty string stands for no record at all.
                std::u16string m_name;
                SQLRETURN m_result;
                const char* m_state;
            };
            const SQLHANDLE other = AllocateStatementHandle();
            // Has to be in place before the loop, as the third case is refused only because
            // another statement holds the name.
            ASSERT_EQ(SQL_SUCCESS, SetCursorName(other, u"taken"));
            // 34000 is an invalid cursor name and 3C000 a duplicate one. The lower-case prefix is
            // accepted, so the reserved prefixes are compared by case; being last, it is the name
            // left at the end.
            const NameCase cases[] = {
                {u"SQL_CUR1", SQL_ERROR, "34000"},
                {u"SQLCURSOR", SQL_ERROR, "34000"},
                {u"taken", SQL_ERROR, "3C000"},
                {u"sql_cur1", SQL_SUCCESS, ""},
            };
            for (const NameCase& entry : cases)
            {
                EXPECT_EQ(entry.m_result, SetCursorName(m_stmt, entry.m_name));
                if ('\0' == entry.m_state[0])
                {
                    EXPECT_THAT(StatementStates(), IsEmpty());
                }
                else
                {
                    EXPECT_THAT(StatementStates(), ElementsAre(entry.m_state));
                }
            }
            // The refused attempt at "taken" must not have moved the name away from the statement
            // that holds it.
            EXPECT_EQ("sql_cur1", CursorName(m_stmt));
            EXPECT_EQ("taken", CursorName(other));
        }

        TEST_F(StatementTest, ExecDirectRefusesEmptyAndNegativeLengthsBeforeTheStateIsAsked)
        {
            ScriptedStatementState& state = InstallState();
            EXPECT_EQ(SQL_ERROR, ExecDirect(0));
            EXPECT_THAT(StatementStates(), ElementsAre("HY090"));
            // Negative, but not SQL_NTS, which is -3 and passes further down.
            EXPECT_EQ(SQL_ERROR, ExecDirect(-1));
            // Still 0 after two calls: both lengths were refused in front of the state, not by it.
            EXPECT_EQ(0, state.m_executions);
            EXPECT_EQ(SQL_SUCCESS, ExecDirect(SQL_NTS));
            EXPECT_EQ(SQL_SUCCESS, ExecDirect(8));
            EXPECT_EQ(2, state.m_executions);
        }

        TEST_F(StatementTest, AsynchronousExecDirectReadsAndChecksItsTextLengthAsTheSynchronousOne)
        {
            // "SELECT 1" and its NUL, then a second text the read must never reach.
            std::vector<SQLWCHAR> text = Wide(u"SELECT 1");
            text.push_back(u'x');
            text.push_back(0);
            // Negative values on both sides of SQL_NTS, zero, a prefix (3 gives "SEL"), the exact
            // length, one that takes in the NUL, and three far beyond the buffer, which holds 11
            // units. For those the read has to end at the first NUL.
            const SQLINTEGER lengths[] = {-5, -1, SQL_NTS, 0, 3, 8, 9, 1 << 24, 1 << 30, std::numeric_limits<SQLINTEGER>::max()};
            for (const SQLINTEGER length : lengths)
            {
                SCOPED_TRACE(length);
                // The synchronous run is the yardstick: no expected value is written down, and the
                // asynchronous run must match whatever this one gives.
                ScriptedStatementState& synchronous = InstallState();
                const SQLRETURN expected = SQLExecDirectW(m_stmt, text.data(), length);
                const std::vector<std::string> expectedStates = StatementStates();
                // Copied now, because the second InstallState replaces the state this reference
                // names.
                const std::u16string expectedText = synchronous.m_lastText;
                const int expectedExecutions = synchronous.m_executions;

                ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON));
                ScriptedStatementState& asynchronous = InstallState();
                SQLRETURN result = SQL_STILL_EXECUTING;
                // An asynchronous call is polled by repeating it with the same arguments. The
                // bound turns a task that never ends into a failed comparison instead of a hang.
                for (int poll = 0; (SQL_STILL_EXECUTING == result) && (poll < 100000); ++poll)
                {
                    result = SQLExecDirectW(m_stmt, text.data(), length);
                }
                EXPECT_EQ(expected, result);
                EXPECT_EQ(expectedStates, StatementStates());
                EXPECT_EQ(expectedExecutions, asynchronous.m_executions);
                EXPECT_EQ(expectedText, asynchronous.m_lastText);
                // Switched off again so that the next length starts with a synchronous run.
                ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_OFF));
            }
        }

        TEST_F(StatementTest, ResultsAndFailuresOfTheState)
        {
            struct FrameCase
            {
                // Names the row in failure messages, since the rows share one loop.
                const char* m_what;
                // Runs in place of the execution: it returns a result, with or without a warning
                // posted first, or throws.
                std::function<Result()> m_body;
                SQLRETURN m_result;
                const char* m_state;
            };
            Kelvo::ODBC::DiagManager& diagnostics = m_statement->GetDiagManager();
            // Posts a record without throwing, as code does that warns and then carries on.
            const auto warn = [&diagnostics]() {
                diagnostics.PostWarning(
                    Kelvo::Support::DIAG_GENERAL_WARNING, Kelvo::Support::ODBC_ERROR, kelvo_wstring(u"StrRightTruncWarn"), -1, -1);
            };
            // A warning turns success into SQL_SUCCESS_WITH_INFO but leaves SQL_NO_DATA as it is.
            // Exceptions end as SQL_ERROR: the driver's own keeps its SQLSTATE, a failed
            // allocation becomes HY001 and any other one HY000.
            const FrameCase cases[] = {
                {"success", []() { return Result{}; }, SQL_SUCCESS, ""},
                {"warning", [&]() { warn(); return Result{}; }, SQL_SUCCESS_WITH_INFO, "01000"},
                {"no data with a warning", [&]() { warn(); return Result{nullptr, SQL_NO_DATA}; }, SQL_NO_DATA, "01000"},
                {"need data", []() { return Result{nullptr, SQL_NEED_DATA}; }, SQL_NEED_DATA, ""},
                {"error exception",
                 []() -> Result {
                     throw Kelvo::Support::ErrorException(
                         Kelvo::Support::DIAG_INVALID_CURSOR_STATE, Kelvo::Support::ODBC_ERROR, kelvo_wstring(u"InvalidCursorState"));
                 },
                 SQL_ERROR, "24000"},
                {"allocation failure", []() -> Result { throw std::bad_alloc(); }, SQL_ERROR, "HY001"},
                {"other failure", []() -> Result { throw std::runtime_error("broken"); }, SQL_ERROR, "HY000"},
            };
            // One state serves all the rows, since no body returns a next state that would replace
            // it.
            ScriptedStatementState& state = InstallState();
            for (const FrameCase& entry : cases)
            {
                state.m_execution = entry.m_body;
                // The rows run on the same statement, so the empty list of "need data" also shows
                // that the warning of the row before it was cleared.
                EXPECT_EQ(entry.m_result, ExecDirect(SQL_NTS)) << entry.m_what;
                if ('\0' == entry.m_state[0])
                {
                    EXPECT_THAT(StatementStates(), IsEmpty()) << entry.m_what;
                }
                else
                {
                    EXPECT_THAT(StatementStates(), ElementsAre(entry.m_state)) << entry.m_what;
                }
            }
            // A call without a state result answers only success, with or without info.
            EXPECT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_MAX_ROWS, 3));
        }

        TEST_F(StatementTest, AFailedCallKeepsTheStateAndASuccessfulOneInstallsTheNext)
        {
            ScriptedStatementState& first = InstallState();
            // The first flag gives the new state an open cursor; the second, false, says that it
            // is not on a row yet.
            first.m_execution = [this]() {
                return Result{std::make_unique<ScriptedStatementState>(*m_statement, true, false), SQL_SUCCESS};
            };
            // The returned state has taken over, so the reference named first must not be used
            // after this call.
            ASSERT_EQ(SQL_SUCCESS, ExecDirect(SQL_NTS));
            EXPECT_TRUE(m_statement->HasOpenCursor());
            EXPECT_TRUE(m_connection->HasOpenCursors());
            // Before a fetch SQLGetData is a cursor-state error and nothing changes.
            SQLINTEGER value = 0;
            EXPECT_EQ(SQL_ERROR, SQLGetData(m_stmt, 1, SQL_C_SLONG, &value, 0, nullptr));
            EXPECT_THAT(StatementStates(), ElementsAre("24000"));
            EXPECT_TRUE(m_statement->HasOpenCursor());
            // Closing through a replacement without a cursor tells the connection.
            m_statement->SetState(std::make_unique<ScriptedStatementState>(*m_statement));
            EXPECT_FALSE(m_connection->HasOpenCursors());
        }

        TEST_F(StatementTest, GetDataOnAFetchedRowReadsTheQueryManagersCursor)
        {
            // An open cursor on a row: here SQLGetData is answered by the query manager, whereas
            // before a fetch it is an error.
            ScriptedStatementState& cursor = InstallState(true, true);
            auto manager = std::make_unique<GatedQueryManager>(&cursor);
            m_statement->SetQueryManager(std::move(manager));
            SQLINTEGER value = 0;
            SQLLEN length = 0;
            EXPECT_EQ(SQL_SUCCESS, SQLGetData(m_stmt, 1, SQL_C_SLONG, &value, 0, &length));
            EXPECT_EQ(42, value);
            // The state counts the SQLGetData calls that come to it, and 0 shows that the value
            // came from the manager.
            EXPECT_EQ(0, cursor.m_stateGetData);
            // Leaves a state without a cursor behind, so the connection no longer counts one as
            // open.
            m_statement->SetState(std::make_unique<ScriptedStatementState>(*m_statement));
        }

        TEST_F(StatementTest, CancelOnAnIdleStatementInstallsWhatTheStateReturns)
        {
            ScriptedStatementState& state = InstallState();
            // Called during SQLCancel; the state it returns becomes the current one.
            state.m_cancelReplacement = [this]() { return std::make_unique<ScriptedStatementState>(*m_statement); };
            // Posted so that the empty list after the cancel proves something: on a synchronous
            // statement SQLCancel clears earlier records.
            m_statement->GetDiagManager().PostWarning(
                Kelvo::Support::DIAG_GENERAL_WARNING, Kelvo::Support::ODBC_ERROR, kelvo_wstring(u"StrRightTruncWarn"), -1, -1);
            EXPECT_EQ(SQL_SUCCESS, SQLCancel(m_stmt));
            EXPECT_THAT(StatementStates(), IsEmpty());
            // The state was replaced, and the request does not cancel the next call.
            ScriptedStatementState* const current = &InstallState();
            // Throws if a cancel request is still pending, so the success of the last call shows
            // that the SQLCancel before it left none behind.
            current->m_execution = [this]() {
                m_statement->CheckAndThrowCanceledOperation();
                return Result{};
            };
            EXPECT_EQ(SQL_SUCCESS, SQLCancel(m_stmt));
            EXPECT_EQ(SQL_SUCCESS, ExecDirect(SQL_NTS));
        }

        TEST_F(StatementTest, CancelAndEndOfTransactionKeepTheDiagnosticsWhereTheyMustStay)
        {
            const auto warn = [this]() {
                m_statement->GetDiagManager().PostWarning(
                    Kelvo::Support::DIAG_GENERAL_WARNING, Kelvo::Support::ODBC_ERROR, kelvo_wstring(u"StrRightTruncWarn"), -1, -1);
            };
            // An asynchronous statement's records belong to the task being collected.
            ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON));
            warn();
            // The kept record also raises the return code; on a synchronous statement the same
            // call clears it and answers plain SQL_SUCCESS.
            EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLCancel(m_stmt));
            EXPECT_THAT(StatementStates(), ElementsAre("01000"));
            ASSERT_EQ(SQL_SUCCESS, SetULen(SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_OFF));

            // The end of a transaction adds to the application's last diagnostics.
            ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttrW(m_handle, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
            InstallState();
            ASSERT_EQ(SQL_SUCCESS, ExecDirect(SQL_NTS));
            // Posted after the execution, which would have cleared it. The commit is called on the
            // connection, yet it must leave this statement's record alone.
            warn();
            ASSERT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, m_handle, SQL_COMMIT));
            EXPECT_THAT(StatementStates(), ElementsAre("01000"));
        }

        TEST_F(StatementTest, AnExplicitDescriptorUsedTwiceGoesBackToBothImplicitOnes)
        {
            SQLHANDLE descriptor = nullptr;
            ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DESC, m_handle, &descriptor));
            // SetAPD and SetARD take the driver's object, so the handle is looked up first.
            auto* const explicitDescriptor =
                Kelvo::ODBC::DriverSingleton::GetInstanceUnlocked()->GetAppDescriptor<Kelvo::ODBC::AppDescriptor>(descriptor);
            ASSERT_NE(nullptr, explicitDescriptor);
            // One descriptor in both roles: freeing it must put back both implicit ones and not
            // stop at the first match.
            m_statement->SetAPD(explicitDescriptor);
            m_statement->SetARD(explicitDescriptor);
            // The implicit descriptors cannot be dropped, nor can one the statement does not use.
            EXPECT_TRUE(CaptureFailure([&]() { m_statement->DropDescriptor(&m_statement->GetImplicitARD()); }).m_thrown);
            // The object dies with its handle, so a role still pointing at it would dangle;
            // explicitDescriptor must not be followed from here on.
            ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, descriptor));
            EXPECT_EQ(&m_statement->GetImplicitAPD(), &m_statement->GetCurrentAPD());
            EXPECT_EQ(&m_statement->GetImplicitARD(), &m_statement->GetCurrentARD());
        }

        TEST_F(StatementTest, AStatementLeavingNeedDataOrFreedInItReleasesTheConnection)
        {
            // Brings the statement into need-data without an execution. The flag is set first
            // because SetState takes the state over.
            const auto needData = [this]() {
                auto state = std::make_unique<ScriptedStatementState>(*m_statement);
                state->m_needData = true;
                m_statement->SetState(std::move(state));
            };
            // The probe of this test: it fails with HY010, a call out of sequence, while a
            // statement of the connection waits for data.
            const auto setConnectionAttribute = [this]() {
                return SQLSetConnectAttrW(m_handle, SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(5), 0);
            };
            needData();
            // A statement waiting for data holds the connection's attributes.
            EXPECT_EQ(SQL_ERROR, setConnectionAttribute());
            EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("HY010"));
            // Replacing the waiting state with an ordinary one must be enough to release the
            // connection.
            InstallState();
            EXPECT_EQ(SQL_SUCCESS, setConnectionAttribute());
            needData();
            // Confirms that the hold is back; otherwise the success after the handle is freed
            // would prove nothing.
            EXPECT_EQ(SQL_ERROR, setConnectionAttribute());
            ASSERT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, m_stmt));
            // The object is gone with its handle, so the pointer must not be used again.
            m_statement = nullptr;
            EXPECT_EQ(SQL_SUCCESS, setConnectionAttribute());
        }

        TEST_F(StatementTest, ColumnsBindAndUnbindInTheCurrentRowDescriptor)
        {
            SQLINTEGER value = 0;
            SQLLEN indicator = 0;
            ASSERT_EQ(SQL_SUCCESS, SQLBindCol(m_stmt, 2, SQL_C_SLONG, &value, 0, &indicator));
            EXPECT_TRUE(m_statement->GetCurrentARD().HasRecord(2));
            // The count is the highest bound column number, not the number of bindings: column 2
            // alone gives 2.
            EXPECT_EQ(2, m_statement->GetCurrentARD().GetHeader().GetCount());
            // In ODBC a null target pointer unbinds the column.
            ASSERT_EQ(SQL_SUCCESS, SQLBindCol(m_stmt, 2, SQL_C_SLONG, nullptr, 0, nullptr));
            EXPECT_FALSE(m_statement->GetCurrentARD().HasRecord(2));
            // 12345 is not a C data type, which is reported as HY003.
            EXPECT_EQ(SQL_ERROR, SQLBindCol(m_stmt, 1, 12345, &value, 0, &indicator));
            EXPECT_THAT(StatementStates(), ElementsAre("HY003"));
            ASSERT_EQ(SQL_SUCCESS, SQLBindCol(m_stmt, 1, SQL_C_SLONG, &value, 0, &indicator));
            // Drops the bindings of all columns at once, which brings the count back to 0.
            ASSERT_EQ(SQL_SUCCESS, SQLFreeStmt(m_stmt, SQL_UNBIND));
            EXPECT_EQ(0, m_statement->GetCurrentARD().GetHeader().GetCount());
        }

        TEST_F(StatementTest, WithoutADataEngineExecutionFailsAndTheStatementStaysAllocated)
        {
            // The test data source makes no data engine: a general error, nothing prepared.
            EXPECT_EQ(SQL_ERROR, ExecDirect(SQL_NTS));
            EXPECT_THAT(StatementStates(), ElementsAre("HY000"));
            // Nothing was prepared by the failed call above, so executing is out of sequence and
            // gives HY010, not the general error again.
            EXPECT_EQ(SQL_ERROR, SQLExecute(m_stmt));
            EXPECT_THAT(StatementStates(), ElementsAre("HY010"));
            // No cursor was opened either, and closing one that is not there is the cursor-state
            // error 24000.
            EXPECT_EQ(SQL_ERROR, SQLCloseCursor(m_stmt));
            EXPECT_THAT(StatementStates(), ElementsAre("24000"));
        }
    }
}
