/*
 * Drives connections through the exported ODBC functions and, where a test needs finer control,
 * through the connection object itself. A script shared with the data source counts connects,
 * begins and commits and can make an end fail, so a step is judged by its return code, its
 * diagnostic records, the state name and those counts. The usual path is connect, allocate a
 * statement, execute, end the transaction, disconnect, and a step relies on the state the one
 * before it left. Records belong to the last call on a handle, so they are read directly after it.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "ODBC/Attributes/ConnectionAttributes.h"
#include "ODBC/CInterface/CInterfaceUtilities.h"
#include "DSI/OdbcIniTestSupport.h"
#include "ODBC/Connection/ConnectionState.h"
#include "ODBC/Environment/Environment.h"

namespace
{
    using Kelvo::ODBC::ConnectionState;
    using Kelvo::ODBC::ConnectionState2;
    using Kelvo::ODBC::ConnectionState3;
    using Kelvo::ODBC::ConnectionState4;
    using Kelvo::ODBC::ConnectionState5;
    using Kelvo::ODBC::ConnectionState6;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::StandInStatement;
    using KelvoTest::Utf8;
    using KelvoTest::Wide;
    using ::testing::ElementsAre;
    using ::testing::HasSubstr;

    class ConnectionTest : public KelvoTest::ConnectionFixtureBase
    {
    protected:
        // Ask again after each step instead of keeping the reference, because a different state
        // may be current by then.
        ConnectionState& Current()
        {
            return m_connection->GetStateManager().GetCurrentState();
        }

        // The value travels inside the pointer argument, as ODBC does for integer attributes, so
        // the length of 0 plays no part.
        SQLRETURN SetAutocommit(SQLHANDLE in_handle, SQLULEN in_value)
        {
            return SQLSetConnectAttrW(in_handle, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(in_value), 0);
        }

        // Returns void because ASSERT_EQ needs that. A failed assertion leaves this helper only,
        // and the calling test goes on.
        void Connect(SQLHANDLE in_handle)
        {
            ASSERT_EQ(SQL_SUCCESS, DriverConnect(in_handle, u"HOST=h;UID=u;PWD=secret"));
        }

        /// Connected, a statement, autocommit off and one execution: a transaction runs.
        StandInStatement& StartManualTransaction()
        {
            // The order matters: a statement can be allocated only once connected, and it is the
            // execution, not switching autocommit off, that begins the transaction. EXPECT is used
            // because ASSERT does not compile in a method that returns a value.
            Connect(m_handle);
            StandInStatement& statement = AllocateStatement();
            EXPECT_EQ(SQL_SUCCESS, SetAutocommit(m_handle, SQL_AUTOCOMMIT_OFF));
            EXPECT_EQ(SQL_SUCCESS, ExecDirect(statement));
            EXPECT_TRUE(m_connection->IsInTransaction());
            return statement;
        }

        // Calls the connection object directly, past the exported function and its handle lookup.
        // The text sits in a local vector because the parameter is not const.
        SQLRETURN ExecDirect(StandInStatement& in_statement)
        {
            std::vector<SQLWCHAR> text = Wide(u"SELECT 1");
            return m_connection->SQLExecDirectW(in_statement, text.data(), SQL_NTS);
        }
    };

    // State selection ------------------------------------------------------------------------

    struct StateRow
    {
        bool m_connected;
        bool m_browsing;
        bool m_statement;
        bool m_cursor;
        bool m_inTransaction;
        bool m_autoCommit;
        const char* m_expected;
    };

    // Each row sets its flags, compares the state name and takes its cursor, statement and
    // transaction back, so that nothing carries over to the next. Connected outweighs browsing:
    // with both flags set the state is ConnectionState4, not ConnectionState3.
    TEST_F(ConnectionTest, TheStateFollowsTheFlagsAndCounts)
    {
        const StateRow rows[] = {
            {false, false, false, false, false, true, "ConnectionState2"},
            {false, true, false, false, false, true, "ConnectionState3"},
            // Unconnected, transaction flags do not count.
            {false, false, false, false, true, false, "ConnectionState2"},
            {true, false, false, false, false, true, "ConnectionState4"},
            {true, true, false, false, false, true, "ConnectionState4"},
            {true, false, true, false, false, true, "ConnectionState5"},
            {true, false, true, false, false, false, "ConnectionState5"},
            {true, false, true, false, true, false, "ConnectionState6"},
            {true, false, false, false, true, false, "ConnectionState6"},
            // A cursor open under autocommit is C6; in manual commit without a transaction C5.
            {true, false, true, true, false, true, "ConnectionState6"},
            {true, false, true, true, false, false, "ConnectionState5"},
        };
        // Connected first, so that the data source has transactions; the flags are then set
        // directly.
        Connect(m_handle);
        auto& manager = m_connection->GetStateManager();
        auto& transactions = m_connection->GetTransactionManager();
        for (const StateRow& row : rows)
        {
            // Clears the connected flag left by Connect or by the row before; without it the
            // unconnected rows could not be reached.
            manager.ResetConnection();
            if (row.m_connected)
            {
                manager.SetConnected();
            }
            if (row.m_browsing)
            {
                manager.SetBrowseConnectInProgress();
            }
            if (row.m_statement)
            {
                manager.NotifyStatementAdded();
            }
            if (row.m_cursor)
            {
                manager.NotifyCursorOpened();
            }
            transactions.SetAutoCommit(row.m_autoCommit);
            // Flags set directly: the environment's count is not involved here.
            if (row.m_inTransaction)
            {
                m_connection->GetEnvironment().BeginTransaction(*m_connection);
            }
            transactions.SetInTransaction(row.m_inTransaction);
            EXPECT_STREQ(row.m_expected, Current().GetName())
                << row.m_connected << row.m_browsing << row.m_statement << row.m_cursor << row.m_inTransaction << row.m_autoCommit;
            // Runs for every row, also where the flag was not set. It has to undo the begin above,
            // as the open count of 0 after the loop checks.
            transactions.SetInTransaction(false);
            if (row.m_cursor)
            {
                manager.NotifyCursorClosed(1);
            }
            if (row.m_statement)
            {
                manager.NotifyStatementFreed(1);
            }
        }
        // The last row leaves the connection marked as connected with autocommit off, so both are
        // put back before the fixture takes over.
        manager.ResetConnection();
        transactions.SetAutoCommit(true);
        EXPECT_EQ(0, m_connection->GetEnvironment().GetOpenTransactionCount());
    }

    // The refusals differ by function: SQLGetFunctions answers the sequence error HY010, while
    // calls that need an open connection answer 08003. SQLConnectW is allowed in this state and
    // fails later, with IM002, because an empty name finds no data source. None of it reaches the
    // data source, so the connect count stays 0.
    TEST_F(ConnectionTest, AFreshConnectionRefusesWhatNeedsAConnection)
    {
        EXPECT_STREQ("ConnectionState2", Current().GetName());
        SQLUSMALLINT supported = 0;
        EXPECT_EQ(SQL_ERROR, SQLGetFunctions(m_handle, SQL_API_SQLFETCH, &supported));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("HY010"));
        EXPECT_EQ(SQL_ERROR, SQLDisconnect(m_handle));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("08003"));
        SQLWCHAR out[16];
        SQLINTEGER length = 0;
        std::vector<SQLWCHAR> text = Wide(u"SELECT 1");
        EXPECT_EQ(SQL_ERROR, SQLNativeSqlW(m_handle, text.data(), SQL_NTS, out, 16, &length));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("08003"));
        SQLHANDLE statement = nullptr;
        EXPECT_EQ(SQL_ERROR, SQLAllocHandle(SQL_HANDLE_STMT, m_handle, &statement));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("08003"));
        // SQL_ATTR_TRANSLATE_LIB before connecting; SQL_ATTR_PACKET_SIZE read answers no data.
        EXPECT_EQ(SQL_ERROR, SQLSetConnectAttrW(m_handle, SQL_ATTR_TRANSLATE_LIB, nullptr, 0));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("08003"));
        std::vector<SQLWCHAR> server = Wide(u"");
        EXPECT_EQ(SQL_ERROR, SQLConnectW(m_handle, server.data(), SQL_NTS, nullptr, 0, nullptr, 0));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("IM002"));
        EXPECT_EQ(0, m_script.m_connects);
    }

    // Connect flows ---------------------------------------------------------------------------

    TEST_F(ConnectionTest, NoPromptWithAMissingCredentialGivesCredentialMissingThenUnableToConnect)
    {
        // The missing PWD is noticed before the data source is called. As a credential it adds
        // 28000 ahead of the general 08001, while the missing HOST further down gives the general
        // record alone.
        EXPECT_EQ(SQL_ERROR, DriverConnect(m_handle, u"HOST=h;UID=u"));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("28000", "08001"));
        EXPECT_EQ(0, m_script.m_connects);
        EXPECT_STREQ("ConnectionState2", Current().GetName());
        // A missing key that is no credential: 08001 alone.
        EXPECT_EQ(SQL_ERROR, DriverConnect(m_handle, u"UID=u;PWD=secret"));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("08001"));
    }

    TEST_F(ConnectionTest, CompletionWithoutADialogProviderGivesIM008AndNeverBlocks)
    {
        for (SQLUSMALLINT completion : {SQL_DRIVER_COMPLETE, SQL_DRIVER_COMPLETE_REQUIRED, SQL_DRIVER_PROMPT})
        {
            EXPECT_EQ(SQL_ERROR, DriverConnect(m_handle, u"HOST=h", completion)) << completion;
            const std::vector<std::string> states = States(SQL_HANDLE_DBC, m_handle);
            ASSERT_FALSE(states.empty());
            // Only the last record is fixed; others may stand before it, so their number is left
            // open.
            EXPECT_EQ("IM008", states.back()) << completion;
        }
        EXPECT_EQ(0, m_script.m_connects);
        // With every key given, COMPLETE and PROMPT connect without a dialog.
        EXPECT_EQ(SQL_SUCCESS, DriverConnect(m_handle, u"HOST=h;UID=u;PWD=secret", SQL_DRIVER_COMPLETE));
        EXPECT_STREQ("ConnectionState4", Current().GetName());
        // Needed before the next connect, which would otherwise be refused with 08002.
        EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(m_handle));
        EXPECT_EQ(SQL_SUCCESS, DriverConnect(m_handle, u"HOST=h;UID=u;PWD=secret", SQL_DRIVER_PROMPT));
        EXPECT_EQ(2, m_script.m_connects);
    }

    // The script offers a dialog and then declines it. UID and PWD are missing from the string,
    // which is what makes SQL_DRIVER_COMPLETE ask. A cancel is SQL_NO_DATA rather than an error,
    // and the handle can be used to connect again.
    TEST_F(ConnectionTest, ACancelledDialogAnswersNoDataAndStaysUnconnected)
    {
        m_script.m_canPrompt = true;
        m_script.m_confirmDialog = false;
        EXPECT_EQ(SQL_NO_DATA, DriverConnect(m_handle, u"HOST=h", SQL_DRIVER_COMPLETE));
        EXPECT_EQ(0, m_script.m_connects);
        EXPECT_STREQ("ConnectionState2", Current().GetName());
    }

    // Room for 10 characters means 9 plus the terminator, so the buffer holds DRIVER={Q while the
    // reported length is the full 44. The cut is only a warning: the connection stands, which the
    // refused second connect confirms.
    TEST_F(ConnectionTest, ATruncatedOutStringWarnsAndConnects)
    {
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, DriverConnect(m_handle, u"HOST=h;UID=u;PWD=secret", SQL_DRIVER_NOPROMPT, 10));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("01004"));
        // The reply is built from the settings, not copied from the input: it adds the driver and
        // a closing semicolon.
        const std::string full = "DRIVER={Quarventis};HOST=h;UID=u;PWD=secret;";
        EXPECT_EQ(static_cast<SQLSMALLINT>(full.size()), m_outLength);
        EXPECT_EQ(full.substr(0, 9), Utf8(m_out.data()));
        EXPECT_EQ(1, m_script.m_connects);
        EXPECT_STREQ("ConnectionState4", Current().GetName());
        // A second connect is refused.
        EXPECT_EQ(SQL_ERROR, DriverConnect(m_handle, u"HOST=h;UID=u;PWD=secret"));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("08002"));
        EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(m_handle));
        EXPECT_STREQ("ConnectionState2", Current().GetName());
        EXPECT_EQ(1, m_script.m_disconnects);
    }

    TEST_F(ConnectionTest, TheAnsiDriverConnectReportsTheFullLengthOfACutOutString)
    {
        std::string in = "DRIVER={Quarventis};HOST=h;UID=u;PWD=secret";
        char out[12];
        // Filled with a visible character, so that the length of 11 measured below proves a
        // terminator in the twelfth and last byte.
        std::memset(out, 'x', sizeof(out));
        SQLSMALLINT length = 0;
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLDriverConnect(m_handle, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS,
                                                           reinterpret_cast<SQLCHAR*>(out), sizeof(out), &length, SQL_DRIVER_NOPROMPT));
        // The closing semicolon makes the reply one longer than the input: 43 + 1 = 44.
        EXPECT_EQ(static_cast<SQLSMALLINT>(in.size() + 1), length);
        EXPECT_EQ(std::string("DRIVER={Qu"), std::string(out).substr(0, 10));
        EXPECT_EQ(std::string::size_type(11), std::strlen(out));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("01004"));
    }

    TEST_F(ConnectionTest, BrowseConnectAsksForWhatIsMissingAndRetriesAWrongPassword)
    {
        std::vector<SQLWCHAR> first = Wide(u"DRIVER={Quarventis}");
        SQLWCHAR out[256];
        SQLSMALLINT length = 0;
        // SQL_NEED_DATA keeps the browse open and its settings remembered. The later strings leave
        // DRIVER out, yet the final reply contains it. The reply lists the keys still missing,
        // sorted by name.
        ASSERT_EQ(SQL_NEED_DATA, SQLBrowseConnectW(m_handle, first.data(), SQL_NTS, out, 256, &length));
        EXPECT_EQ("HOST:Host=?;PWD:PWD=?;UID:UID=?;", Utf8(out));
        EXPECT_STREQ("ConnectionState3", Current().GetName());

        std::vector<SQLWCHAR> wrong = Wide(u"HOST=h;UID=u;PWD=bad");
        // A wrong password does not end the browse: 28000 is posted, the state stays
        // ConnectionState3 and the reply asks again, so the next call can give corrected values.
        ASSERT_EQ(SQL_NEED_DATA, SQLBrowseConnectW(m_handle, wrong.data(), SQL_NTS, out, 256, &length));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("28000"));
        EXPECT_STREQ("ConnectionState3", Current().GetName());
        EXPECT_THAT(Utf8(out), HasSubstr("UID"));

        std::vector<SQLWCHAR> right = Wide(u"HOST=h;UID=u;PWD=secret");
        ASSERT_EQ(SQL_SUCCESS, SQLBrowseConnectW(m_handle, right.data(), SQL_NTS, out, 256, &length));
        EXPECT_EQ("DRIVER={Quarventis};HOST=h;PWD=secret;UID=u;", Utf8(out));
        EXPECT_STREQ("ConnectionState4", Current().GetName());
        // The attempt with the wrong password is not counted as a connect.
        EXPECT_EQ(1, m_script.m_connects);
    }

    TEST_F(ConnectionTest, ADisconnectDuringABrowseStartsOver)
    {
        std::vector<SQLWCHAR> first = Wide(u"DRIVER={Quarventis};HOST=h");
        SQLWCHAR out[8];
        SQLSMALLINT length = 0;
        // Eight characters cannot hold the reply. The cut adds the record 01004 but the code stays
        // SQL_NEED_DATA, since the browse is still waiting for values.
        ASSERT_EQ(SQL_NEED_DATA, SQLBrowseConnectW(m_handle, first.data(), SQL_NTS, out, 8, &length));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("01004"));
        EXPECT_STREQ("ConnectionState3", Current().GetName());
        // Succeeds although no connection was made, unlike on a fresh handle, where it gives
        // 08003. It drops the browse, so the same first string is asked about anew.
        EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(m_handle));
        EXPECT_STREQ("ConnectionState2", Current().GetName());
        EXPECT_EQ(SQL_NEED_DATA, SQLBrowseConnectW(m_handle, first.data(), SQL_NTS, out, 8, &length));
    }

    // Disconnect ------------------------------------------------------------------------------

    TEST_F(ConnectionTest, DisconnectUnderAutocommitClosesAnOpenCursorAndSucceeds)
    {
        Connect(m_handle);
        StandInStatement& statement = AllocateStatement();
        EXPECT_STREQ("ConnectionState5", Current().GetName());
        // Under autocommit an open cursor gives the same state as a running transaction, but it
        // does not hold back the disconnect the way a manual transaction does with 25000.
        statement.OpenCursor();
        EXPECT_STREQ("ConnectionState6", Current().GetName());
        EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(m_handle));
        EXPECT_STREQ("ConnectionState2", Current().GetName());
        // The disconnect takes the statements with it, so the reference above must not be used
        // after that call.
        EXPECT_FALSE(m_connection->HasStatements());
        EXPECT_EQ(1, m_script.m_disconnects);
    }

    // Transactions ----------------------------------------------------------------------------

    TEST_F(ConnectionTest, ManualCommitBeginsOnceAndEndTranEndsThroughTheDataSource)
    {
        Connect(m_handle);
        StandInStatement& statement = AllocateStatement();
        // Autocommit: nothing to end, nothing called.
        EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, m_handle, SQL_COMMIT));
        EXPECT_EQ(0, m_script.m_commits);

        ASSERT_EQ(SQL_SUCCESS, SetAutocommit(m_handle, SQL_AUTOCOMMIT_OFF));
        EXPECT_EQ(SQL_SUCCESS, ExecDirect(statement));
        EXPECT_EQ(SQL_SUCCESS, ExecDirect(statement));
        // Two executions but one begin: the second joins the transaction already running.
        EXPECT_EQ(1, m_script.m_begins);
        EXPECT_STREQ("ConnectionState6", Current().GetName());
        EXPECT_EQ(1, m_connection->GetEnvironment().GetOpenTransactionCount());
        // Refused until the transaction is ended. The connection stays open and the transaction
        // untouched, as the commit below shows.
        EXPECT_EQ(SQL_ERROR, SQLDisconnect(m_handle));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("25000"));

        // 2 is neither SQL_COMMIT, which is 0, nor SQL_ROLLBACK, which is 1. The refused call
        // leaves the transaction open for the valid one.
        EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_DBC, m_handle, 2));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("HY012"));
        EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, m_handle, SQL_COMMIT));
        EXPECT_EQ(1, m_script.m_commits);
        // The statement was told once, with 0 for a commit; a rollback arrives as 1.
        EXPECT_THAT(statement.EndKinds(), ElementsAre(0));
        EXPECT_EQ(0, m_connection->GetEnvironment().GetOpenTransactionCount());
        EXPECT_STREQ("ConnectionState5", Current().GetName());

        // Switching autocommit on during a transaction commits it first.
        EXPECT_EQ(SQL_SUCCESS, ExecDirect(statement));
        ASSERT_EQ(SQL_SUCCESS, SetAutocommit(m_handle, SQL_AUTOCOMMIT_ON));
        EXPECT_EQ(2, m_script.m_commits);
        EXPECT_FALSE(m_connection->IsInTransaction());
    }

    TEST_F(ConnectionTest, ACommitFailingWithASerializationFailureEndsRolledBackAndTellsTheStatements)
    {
        StandInStatement& statement = StartManualTransaction();
        // Set after the transaction has begun, so that it is the end that fails.
        m_script.m_endFailure = Kelvo::Support::DIAG_TRANSACTION_SERIALIZATION_FAILURE;
        EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_DBC, m_handle, SQL_COMMIT));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("40001"));
        EXPECT_FALSE(m_connection->IsInTransaction());
        // A commit was asked for, but a serialization failure means the work is lost, so the
        // statement hears 1, a rollback. The transaction counts as ended and its place in the
        // environment is free, although the call returned an error.
        EXPECT_THAT(statement.EndKinds(), ElementsAre(1));
        EXPECT_EQ(0, m_connection->GetEnvironment().GetOpenTransactionCount());
        EXPECT_STREQ("ConnectionState5", Current().GetName());
    }

    TEST_F(ConnectionTest, ALinkFailureSuspendsAndStillLetsTheConnectionGoAndOthersBegin)
    {
        StandInStatement& statement = StartManualTransaction();
        m_script.m_endFailure = Kelvo::Support::DIAG_COMM_LINK_FAILURE;
        EXPECT_EQ(SQL_ERROR, SQLEndTran(SQL_HANDLE_DBC, m_handle, SQL_ROLLBACK));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("08S01"));
        // Suspended is a third outcome beside committed and rolled back: the failed link leaves no
        // way to learn what became of the work.
        EXPECT_TRUE(m_connection->GetTransactionManager().IsInSuspendedTransaction());
        // The transaction's fate is unknown: the statements are not told of an end.
        EXPECT_TRUE(statement.EndKinds().empty());
        SQLUINTEGER dead = SQL_CD_FALSE;
        EXPECT_EQ(SQL_SUCCESS, SQLGetConnectAttrW(m_handle, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr));
        EXPECT_EQ(static_cast<SQLUINTEGER>(SQL_CD_TRUE), dead);

        // A running transaction would answer 25000 here; a suspended one lets the connection go,
        // and the disconnect gives its place in the environment back.
        EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(m_handle));
        EXPECT_EQ(0, m_connection->GetEnvironment().GetOpenTransactionCount());

        // Another connection of the environment can still begin a transaction.
        const SQLHANDLE other = AllocateConnection();
        Connect(other);
        SQLHANDLE otherStatement = nullptr;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, other, &otherStatement));
        ASSERT_EQ(SQL_SUCCESS, SetAutocommit(other, SQL_AUTOCOMMIT_OFF));
        Kelvo::ODBC::Connection& second = *Kelvo::ODBC::ConnectionCalls::Find(other);
        auto& secondStatement = *Kelvo::ODBC::DriverSingleton::GetInstanceUnlocked()->GetStatement<StandInStatement>(otherStatement);
        std::vector<SQLWCHAR> text = Wide(u"SELECT 1");
        EXPECT_EQ(SQL_SUCCESS, second.SQLExecDirectW(secondStatement, text.data(), SQL_NTS));
        EXPECT_TRUE(second.IsInTransaction());
        // Ending on the environment handle reaches its connections. The first one is already
        // disconnected, so the second is the one with a transaction to end.
        EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_ENV, m_environment.Get(), SQL_COMMIT));
        EXPECT_FALSE(second.IsInTransaction());
    }

    TEST_F(ConnectionTest, AutocommitOffBeforeConnectingIsAppliedOnceTheDataSourceHasTransactions)
    {
        // The call is refused, yet the wish is kept: whether the data source has transactions is
        // known only after connecting, and then autocommit reads as off.
        EXPECT_EQ(SQL_ERROR, SetAutocommit(m_handle, SQL_AUTOCOMMIT_OFF));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("HYC00"));
        Connect(m_handle);
        // 77 is neither on nor off, so the comparison below can hold only if the call wrote the
        // value.
        SQLUINTEGER autocommit = 77;
        EXPECT_EQ(SQL_SUCCESS, SQLGetConnectAttrW(m_handle, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr));
        EXPECT_EQ(static_cast<SQLUINTEGER>(SQL_AUTOCOMMIT_OFF), autocommit);
        EXPECT_FALSE(m_connection->GetTransactionManager().IsAutoCommit());

        // A data source without transactions keeps autocommit on.
        m_script.m_txnCapableAfterConnect = SQL_TC_NONE;
        // Takes a new connection, because the first is already connected and the changed
        // capability applies from a connect onwards.
        const SQLHANDLE other = AllocateConnection();
        EXPECT_EQ(SQL_ERROR, SetAutocommit(other, SQL_AUTOCOMMIT_OFF));
        Connect(other);
        EXPECT_TRUE(Kelvo::ODBC::ConnectionCalls::Find(other)->GetTransactionManager().IsAutoCommit());
        // Once connected, autocommit off is refused unless the data source is read only (or
        // ignores transactions), where it is accepted and changes nothing.
        Kelvo::ODBC::Connection& second = *Kelvo::ODBC::ConnectionCalls::Find(other);
        // Changes the property on the live connection, so that both answers can be tested without
        // connecting again.
        const auto setReadOnly = [&](const char16_t* in_value) {
            second.GetDSIConnection().SetProperty(
                Kelvo::DSI::DSI_CONN_DATA_SOURCE_READ_ONLY, Kelvo::Support::AttributeData::MakeNewWStringAttributeData(kelvo_wstring(in_value)));
        };
        setReadOnly(u"N");
        EXPECT_EQ(SQL_ERROR, SetAutocommit(other, SQL_AUTOCOMMIT_OFF));
        EXPECT_THAT(States(SQL_HANDLE_DBC, other), ElementsAre("HYC00"));
        setReadOnly(u"Y");
        EXPECT_EQ(SQL_SUCCESS, SetAutocommit(other, SQL_AUTOCOMMIT_OFF));
        // The success above is only an acceptance: autocommit stays on because there is nothing to
        // commit.
        EXPECT_TRUE(second.GetTransactionManager().IsAutoCommit());
    }

    // Two different reasons to refuse: the packet size is fixed once connected and gives HY011,
    // while the login timeout is refused because a statement is waiting for data, which gives the
    // sequence error HY010.
    TEST_F(ConnectionTest, AttributesRefusedInTheStatesThatFixThem)
    {
        Connect(m_handle);
        EXPECT_EQ(SQL_ERROR, SQLSetConnectAttrW(m_handle, SQL_ATTR_PACKET_SIZE, reinterpret_cast<SQLPOINTER>(4096), 0));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("HY011"));
        m_connection->OnChildStatementEnteringNeedData();
        EXPECT_EQ(SQL_ERROR, SQLSetConnectAttrW(m_handle, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("HY010"));
        m_connection->OnChildStatementExitingNeedData();
        // Each exit must match one entry. The pair above is complete, so one more exit has nothing
        // to undo and throws.
        EXPECT_ANY_THROW(m_connection->OnChildStatementExitingNeedData());
    }

    TEST_F(ConnectionTest, AStatementsCallLeavesTheConnectionsDiagnosticsAlone)
    {
        Connect(m_handle);
        StandInStatement& statement = AllocateStatement();
        char value[16] = {};
        ASSERT_EQ(SQL_ERROR, SQLSetConnectAttr(m_handle, 123456, value, SQL_NTS));
        ASSERT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("HY092"));
        // A statement's execution, direct and prepared, runs through its connection: the
        // connection's record stays until a call on the connection, and a success of the
        // statement is not turned into one with information by it.
        EXPECT_EQ(SQL_SUCCESS, ExecDirect(statement));
        EXPECT_EQ(SQL_SUCCESS, m_connection->SQLExecute(statement));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("HY092"));
        // A call on the connection itself clears the old record. ElementsAre without arguments
        // demands an empty list.
        EXPECT_EQ(SQL_SUCCESS, SetAutocommit(m_handle, SQL_AUTOCOMMIT_ON));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre());
    }

    // The limit is 4, so abcd fits and abcde is refused as invalid. A statement may set its own
    // name again, and names are compared with case, so ABCD passes beside abcd while a second abcd
    // is a duplicate.
    TEST_F(ConnectionTest, CursorNamesAreUniqueAndBoundedByTheDataSourcesLimit)
    {
        Connect(m_handle);
        StandInStatement& first = AllocateStatement();
        StandInStatement& second = AllocateStatement();
        m_connection->GetDSIConnection().SetProperty(
            Kelvo::DSI::DSI_CONN_MAX_CURSOR_NAME_LEN, Kelvo::Support::AttributeData::MakeNewUInt16AttributeData(4));
        m_connection->SetCursorNameForStatement(kelvo_wstring(u"abcd"), &first);
        m_connection->SetCursorNameForStatement(kelvo_wstring(u"abcd"), &first);
        m_connection->SetCursorNameForStatement(kelvo_wstring(u"ABCD"), &second);
        const auto failure = [&](const char16_t* in_name) {
            // Returns the diagnostic state of the captured failure, always for the second
            // statement, whose own name is ABCD by now.
            return KelvoTest::CaptureFailure([&]() { m_connection->SetCursorNameForStatement(kelvo_wstring(in_name), &second); }).m_state;
        };
        EXPECT_EQ(Kelvo::Support::DIAG_DUPLICATE_CURSOR_NAME, failure(u"abcd"));
        EXPECT_EQ(Kelvo::Support::DIAG_INVALID_CURSOR_NAME, failure(u"abcde"));
    }

    // SQLGetInfoW ---------------------------------------------------------------------------

    TEST_F(ConnectionTest, GetInfoWritesExactlyTheOdbcWidthOfEveryTypeItAnswers)
    {
        Connect(m_handle);
        std::vector<SQLUSMALLINT> types;
        // Walks whole number ranges instead of a list of names, so a type that gains an answer
        // later is checked without touching the test.
        for (SQLUSMALLINT type = 0; type <= 200; ++type)
        {
            types.push_back(type);
        }
        for (SQLUSMALLINT type = 10000; type <= 10023; ++type)
        {
            types.push_back(type);
        }
        int answered = 0;
        for (const SQLUSMALLINT type : types)
        {
            // Types without a value are skipped here; the lower bound on the count after the loop
            // keeps it from passing with nothing checked.
            if (nullptr == m_connection->GetInfoValue(type))
            {
                continue;
            }
            ++answered;
            // Larger than the 512 bytes told to the function, so the byte just behind a value that
            // fills those 512 can still be inspected. The fill of 0xAB shows whether it was
            // written.
            unsigned char buffer[600];
            std::memset(buffer, 0xAB, sizeof(buffer));
            SQLSMALLINT length = -1;
            ASSERT_TRUE(SQL_SUCCEEDED(SQLGetInfoW(m_handle, type, buffer, 512, &length))) << type;
            const Kelvo::Support::AttributeType kind = Kelvo::ODBC::CInterfaceUtilities::GetInfoSqlType(type);
            std::size_t width = 0;
            switch (kind)
            {
                case Kelvo::Support::ATTR_INT16:
                case Kelvo::Support::ATTR_UINT16:
                    width = 2;
                    break;
                case Kelvo::Support::ATTR_INT32:
                case Kelvo::Support::ATTR_UINT32:
                    width = 4;
                    break;
                case Kelvo::Support::ATTR_WSTRING:
                    // The reported length is in bytes and leaves the terminator out. With a
                    // two-byte SQLWCHAR a text of 3 characters reports 6 and takes 8, so buffer[8]
                    // must still hold 0xAB.
                    width = static_cast<std::size_t>(length) + sizeof(SQLWCHAR);
                    break;
                // All remaining kinds are taken to be eight bytes wide; a kind of another width
                // needs a case of its own.
                default:
                    width = 8;
                    break;
            }
            // A text's length is what the width was computed from, so comparing the two would
            // prove nothing.
            if (Kelvo::Support::ATTR_WSTRING != kind)
            {
                EXPECT_EQ(static_cast<SQLSMALLINT>(width), length) << type;
            }
            EXPECT_EQ(0xAB, buffer[width]) << "type " << type << " wrote past its width " << width;
        }
        EXPECT_GT(answered, 100);
        // These two types are checked byte by byte: a length of 4, the value 0 and an untouched
        // fifth byte.
        for (const SQLUSMALLINT type : {SQLUSMALLINT(10024), SQLUSMALLINT(10025)})
        {
            unsigned char buffer[8];
            std::memset(buffer, 0xAB, sizeof(buffer));
            SQLSMALLINT length = -1;
            EXPECT_EQ(SQL_SUCCESS, SQLGetInfoW(m_handle, type, buffer, 8, &length));
            EXPECT_EQ(4, length);
            // Starts at 1, so that the 0 expected below must come from the copied bytes.
            SQLUINTEGER value = 1;
            std::memcpy(&value, buffer, 4);
            EXPECT_EQ(0u, value);
            EXPECT_EQ(0xAB, buffer[4]);
        }
        SQLUINTEGER value = 0;
        // A type that is not known gives HY096, whereas one that is known but not supported gives
        // HYC00.
        EXPECT_EQ(SQL_ERROR, SQLGetInfoW(m_handle, 9999, &value, 4, nullptr));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("HY096"));
        EXPECT_EQ(SQL_ERROR, SQLGetInfoW(m_handle, SQL_DTC_TRANSITION_COST, &value, 4, nullptr));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("HYC00"));
    }

    TEST_F(ConnectionTest, GetInfoAnswersBeforeConnectingAndTheDataSourceNameAfter)
    {
        SQLWCHAR text[8] = {};
        SQLSMALLINT length = 0;
        // Some answers do not depend on the data source and are there before connecting; the data
        // source name has no value until then.
        EXPECT_EQ(SQL_SUCCESS, SQLGetInfoW(m_handle, SQL_NEED_LONG_DATA_LEN, text, sizeof(text), &length));
        EXPECT_EQ("N", Utf8(text));
        EXPECT_EQ(nullptr, m_connection->GetInfoValue(SQL_DATA_SOURCE_NAME));
        Connect(m_handle);
        EXPECT_NE(nullptr, m_connection->GetInfoValue(SQL_DATA_SOURCE_NAME));
        // The ANSI form cuts a text and reports its full length.
        char dbms[4];
        // One byte holds just the terminator, so the single character N is cut completely and the
        // length still reports 1.
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetInfo(m_handle, SQL_NEED_LONG_DATA_LEN, dbms, 1, &length));
        EXPECT_EQ(1, length);
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("01004"));
        SQLUSMALLINT bitmap[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE] = {};
        // This form answers one bit per function, so it needs the whole array, where a query for a
        // single function writes one SQLUSMALLINT.
        EXPECT_EQ(SQL_SUCCESS, SQLGetFunctions(m_handle, SQL_API_ODBC3_ALL_FUNCTIONS, bitmap));
        EXPECT_TRUE(SQL_FUNC_EXISTS(bitmap, SQL_API_SQLGETINFO));
    }
}

namespace
{
    // The ANSI SQLConnect road (isql's), with a DSN in a temporary odbc.ini.
    TEST_F(ConnectionTest, AnsiConnectReadsTheDsnChecksThePasswordAndNamesTheDataSource)
    {
        // The ini folder is shared through Get, so a fresh name keeps this entry apart from those
        // of other tests.
        const std::string dsn = KelvoTest::OdbcIniFolder::FreshName("ConnDsn");
        // Only HOST comes from the DSN; the user and the password are arguments of the call, so
        // each attempt below can vary them.
        KelvoTest::OdbcIniFolder::Get().AddDsn(dsn, "HOST=dsnhost\n");
        std::string name = dsn;
        std::string user = "u";
        std::string wrong = "bad";
        // The lengths are SQL_NTS, so the function finds the ends itself. All settings are present
        // here, and the attempt fails on the password's value.
        EXPECT_EQ(SQL_ERROR, SQLConnect(m_handle, reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS, reinterpret_cast<SQLCHAR*>(user.data()),
                                        SQL_NTS, reinterpret_cast<SQLCHAR*>(wrong.data()), SQL_NTS));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("28000"));
        EXPECT_STREQ("ConnectionState2", Current().GetName());
        // A missing password is a missing required setting.
        EXPECT_EQ(SQL_ERROR, SQLConnect(m_handle, reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS, reinterpret_cast<SQLCHAR*>(user.data()),
                                        SQL_NTS, nullptr, 0));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("08001"));

        std::string password = "secret";
        // The same handle is used a third time: a refused connect leaves it unconnected and ready
        // for another try.
        ASSERT_EQ(SQL_SUCCESS, SQLConnect(m_handle, reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS, reinterpret_cast<SQLCHAR*>(user.data()),
                                          SQL_NTS, reinterpret_cast<SQLCHAR*>(password.data()), SQL_NTS));
        EXPECT_STREQ("ConnectionState4", Current().GetName());
        char dataSource[64] = {};
        SQLSMALLINT length = 0;
        EXPECT_EQ(SQL_SUCCESS, SQLGetInfo(m_handle, SQL_DATA_SOURCE_NAME, dataSource, sizeof(dataSource), &length));
        // The name reported is the DSN passed to SQLConnect, not the host behind it.
        EXPECT_EQ(dsn, std::string(dataSource));
        EXPECT_EQ(static_cast<SQLSMALLINT>(dsn.size()), length);
    }
}

namespace
{
    // The connection functions through the call frame.

    class ConnectionFrameTest : public KelvoTest::ConnectionFixtureBase
    {
    };

    // Reads the full name through the wide form first, so the expected text is not written down
    // here. Four bytes then hold 3 characters and the terminator, while the length reports the
    // whole name.
    TEST_F(ConnectionFrameTest, AnsiDbmsNameIntoFourBytesIsCutWithTheFullLength)
    {
        ASSERT_EQ(SQL_SUCCESS, DriverConnect(m_handle, u"HOST=h;UID=u;PWD=secret"));
        SQLWCHAR wide[128] = {};
        SQLSMALLINT wideLength = 0;
        ASSERT_EQ(SQL_SUCCESS, SQLGetInfoW(m_handle, SQL_DBMS_NAME, wide, sizeof(wide), &wideLength));
        const std::string full = Utf8(wide);
        // A name of 3 characters or fewer would fit into the four bytes, and there would be no cut
        // to test.
        ASSERT_GT(full.size(), 3u);
        char dbms[4];
        // Without a terminator in the last byte the comparison below would run past the array's
        // end, so the fill leaves no zero there by accident.
        std::memset(dbms, 'x', sizeof(dbms));
        SQLSMALLINT length = 0;
        EXPECT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetInfo(m_handle, SQL_DBMS_NAME, dbms, sizeof(dbms), &length));
        EXPECT_EQ(full.substr(0, 3), std::string(dbms));
        EXPECT_EQ(static_cast<SQLSMALLINT>(full.size()), length);
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("01004"));
    }

    // The second call replaces the record of the first, so each check expects exactly one.
    TEST_F(ConnectionFrameTest, AnUnknownConnectionAttributeIsHY092InBothForms)
    {
        char value[16] = {};
        SQLINTEGER length = 0;
        EXPECT_EQ(SQL_ERROR, SQLGetConnectAttr(m_handle, 123456, value, sizeof(value), &length));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("HY092"));
        EXPECT_EQ(SQL_ERROR, SQLSetConnectAttr(m_handle, 123456, value, SQL_NTS));
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre("HY092"));
    }

    // The handle is not connected in this test: attributes meant for later statements are taken
    // before there is a connection. The empty record list also rules out a warning about a changed
    // value.
    TEST_F(ConnectionFrameTest, StatementAttributesAConnectionSetsForItsStatementsAreTakenInBothForms)
    {
        const struct
        {
            SQLINTEGER m_attribute;
            SQLULEN m_value;
        } cases[] = {
            {SQL_ATTR_QUERY_TIMEOUT, 30},
            {SQL_ATTR_MAX_ROWS, 100},
            {SQL_ATTR_NOSCAN, SQL_NOSCAN_ON},
            {SQL_ATTR_MAX_LENGTH, 4096},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.m_attribute);
            // The number itself is passed as the pointer. The ANSI form must hand it on as it is
            // and not read it as the address of a text.
            const auto value = reinterpret_cast<SQLPOINTER>(c.m_value);
            EXPECT_EQ(SQL_SUCCESS, SQLSetConnectAttr(m_handle, c.m_attribute, value, SQL_IS_UINTEGER));
            EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre());
            EXPECT_EQ(SQL_SUCCESS, SQLSetConnectAttrW(m_handle, c.m_attribute, value, SQL_IS_UINTEGER));
            EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre());
        }
    }

    TEST_F(ConnectionFrameTest, HandleTypesTheFunctionsDoNotTakeAreRefused)
    {
        // SQLEndTran takes environment and connection handles only. The wrong type makes the
        // handle invalid for the call, although it is a valid connection handle.
        EXPECT_EQ(SQL_INVALID_HANDLE, SQLEndTran(SQL_HANDLE_STMT, m_handle, SQL_COMMIT));
        // Starts as something other than null, so that the null found afterwards must have been
        // written by the failing call.
        SQLHANDLE output = reinterpret_cast<SQLHANDLE>(0x1);
        // The environment, connection, statement and descriptor types have the values 1 to 4, so 5
        // is none of them.
        EXPECT_EQ(SQL_ERROR, SQLAllocHandle(5, m_handle, &output));
        EXPECT_EQ(nullptr, output);
        EXPECT_THAT(States(SQL_HANDLE_DBC, m_handle), ElementsAre());
    }

    // The first call starts a task and answers SQL_STILL_EXECUTING; repeating the same function
    // polls it until the real result is collected. The wide form is started and collected first by
    // itself and then by its ANSI counterpart.
    TEST_F(ConnectionFrameTest, AsynchronousConnectionFunctionsArePolledAndOthersRefusedMeanwhile)
    {
        // Asynchronous connection functions are an ODBC 3.80 feature: an environment of its own.
        KelvoTest::ScopedEnvironment environment;
        // The version has to be set before the connection is allocated and before asynchronous
        // functions are switched on, as they depend on it.
        ASSERT_EQ(SQL_SUCCESS, SQLSetEnvAttr(environment.Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3_80), 0));
        SQLHANDLE handle = nullptr;
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, environment.Get(), &handle));
        Kelvo::ODBC::Connection* const connection = Kelvo::ODBC::ConnectionCalls::Find(handle);
        ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttrW(handle, SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE,
                                                  reinterpret_cast<SQLPOINTER>(SQL_ASYNC_DBC_ENABLE_ON), 0))
            << ::testing::PrintToString(States(SQL_HANDLE_DBC, handle));
        std::vector<SQLWCHAR> in = Wide(u"DRIVER={Quarventis};HOST=h;UID=u;PWD=secret");
        SQLWCHAR out[256] = {};
        SQLSMALLINT length = 0;
        SQLRETURN result = SQLDriverConnectW(handle, nullptr, in.data(), SQL_NTS, out, 256, &length, SQL_DRIVER_NOPROMPT);
        // Relies on the starting call giving this answer however fast the task runs; otherwise the
        // test would depend on timing.
        ASSERT_EQ(SQL_STILL_EXECUTING, result);
        // Whatever the task's progress, another function is refused without a record.
        EXPECT_EQ(SQL_ERROR, SQLSetConnectAttrW(handle, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
        while (SQL_STILL_EXECUTING == result)
        {
            // Repeats the call with the same arguments. Each poll returns at once, so the loop
            // spins until the task is done.
            result = SQLDriverConnectW(handle, nullptr, in.data(), SQL_NTS, out, 256, &length, SQL_DRIVER_NOPROMPT);
        }
        EXPECT_EQ(SQL_SUCCESS, result);
        // The owned output reached the collecting call's buffer.
        EXPECT_THAT(Utf8(out), HasSubstr("HOST=h"));
        EXPECT_EQ(static_cast<SQLSMALLINT>(Utf8(out).size()), length);
        // Collecting the result also releases the task, which makes room for the next function to
        // start one.
        EXPECT_EQ(nullptr, connection->GetTask());
        EXPECT_EQ(SQL_STILL_EXECUTING, SQLDisconnect(handle));
        // The result still holds the success of the connect, so it is set back to enter the loop.
        result = SQL_STILL_EXECUTING;
        while (SQL_STILL_EXECUTING == result)
        {
            result = SQLDisconnect(handle);
        }
        EXPECT_EQ(SQL_SUCCESS, result);

        // A wide task collected by the ANSI form still delivers its output, converted.
        ASSERT_EQ(SQL_STILL_EXECUTING, SQLDriverConnectW(handle, nullptr, in.data(), SQL_NTS, out, 256, &length, SQL_DRIVER_NOPROMPT));
        std::string ansiIn = "DRIVER={Quarventis};HOST=h;UID=u;PWD=secret";
        char ansiOut[256];
        // The fill makes the text and length checks below depend on a terminator the call wrote.
        std::memset(ansiOut, 'x', sizeof(ansiOut));
        SQLSMALLINT ansiLength = 0;
        result = SQL_STILL_EXECUTING;
        while (SQL_STILL_EXECUTING == result)
        {
            // The buffers given here are the ones filled, not those of the wide call that started
            // the task, and the length counts bytes of the converted text.
            result = SQLDriverConnect(handle, nullptr, reinterpret_cast<SQLCHAR*>(ansiIn.data()), SQL_NTS,
                                      reinterpret_cast<SQLCHAR*>(ansiOut), sizeof(ansiOut), &ansiLength, SQL_DRIVER_NOPROMPT);
        }
        EXPECT_EQ(SQL_SUCCESS, result);
        EXPECT_THAT(std::string(ansiOut), HasSubstr("HOST=h"));
        EXPECT_EQ(static_cast<SQLSMALLINT>(std::strlen(ansiOut)), ansiLength);
        // No separate first call this time: the first pass through the loop starts the disconnect
        // and later passes collect it.
        result = SQL_STILL_EXECUTING;
        while (SQL_STILL_EXECUTING == result)
        {
            result = SQLDisconnect(handle);
        }
        // Only a disconnected handle can be freed, and it has to go before the environment does at
        // the end of the scope.
        EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DBC, handle));
    }
}
