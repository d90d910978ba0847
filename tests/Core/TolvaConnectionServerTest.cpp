// The connect's last stages against the service test server: establishment under the
// login timeout, the server check and refusals, capabilities by version and protocol,
// asynchronous execution, the current catalog, transactions and the reset of a pooled
// connection.

#include <gtest/gtest.h>

#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/TolvaCoreTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "ProcessThreads.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace
{
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::ErrorException;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaConnection;
    using Kelvo::Tolva::TolvaSettings;
    namespace tcli = apache::hive::service::cli::thrift;

    using ServerKeys = std::map<std::u16string, std::string>;

    // Builds the options of a server that always settles on one protocol. The maximum is raised to
    // that protocol when it is lower, so the fixed protocol never lies above what the server
    // claims to support; a fixed protocol below the maximum leaves the maximum alone.
    KelvoTest::ServiceServerOptions ServerAnswering(const std::string& in_version, std::int32_t in_protocol)
    {
        KelvoTest::ServiceServerOptions options;
        options.m_fixedProtocol = in_protocol;
        options.m_maxProtocol = std::max<std::int32_t>(in_protocol, options.m_maxProtocol);
        options.m_infos[tcli::TGetInfoType::CLI_SERVER_NAME] = "Spark SQL";
        options.m_infos[tcli::TGetInfoType::CLI_DBMS_VER] = in_version;
        return options;
    }

    /// A driver core with messages and one connection, and the service test server.
    class ServerConnectFixture
    {
    public:
        // Prepares all that a connect needs but does not connect, so a test can still add gates,
        // set properties or change the catalog model first. Without arguments the server reports
        // version 3.5.0 and protocol 0xA508.
        explicit ServerConnectFixture(KelvoTest::ServiceServerOptions in_options = ServerAnswering("3.5.0", 0xA508))
            : m_server(std::move(in_options))
        {
            // The connect reads results of its own (the server's version by its query).
            Kelvo::Support::Testing::InstallTypedDataServices();
            // Statements that a connect or a later property change may send, answered without a
            // result set. The second pattern takes both spellings in use here: "set
            // spark.sql.ansi.enabled=true" and "SET AUTOCOMMIT=FALSE".
            m_server.AddScenario(ServiceAccepting("use .*"));
            m_server.AddScenario(ServiceAccepting("[sS][eE][tT] .*"));
            m_server.AddScenario(ServiceAccepting("ROLLBACK"));
            m_server.AddScenario(ServiceAccepting("COMMIT"));
            m_connection = m_core.MakeConnection();
        }

        // Static because it needs nothing of the fixture; the constructor uses it for statements
        // whose success is all that matters.
        static KelvoTest::ServiceScenario ServiceAccepting(const std::string& in_pattern)
        {
            KelvoTest::ServiceScenario scenario;
            scenario.m_pattern = in_pattern;
            scenario.m_hasResultSet = false;
            return scenario;
        }

        /// The connect's error key, "" when it succeeded.
        std::string Connect(const ServerKeys& in_keys = {}, std::uint16_t in_port = 0)
        {
            // The least a connect to the local server needs. A port of 0 stands for the fixture's
            // own server; a test passes another port to reach a listener that stays silent or a
            // port where nothing listens.
            ServerKeys keys{{u"Host", "127.0.0.1"},
                            {u"Port", std::to_string((0 == in_port) ? m_server.Port() : in_port)},
                            {u"AuthMech", "0"},
                            {u"ThriftTransport", "0"}};
            // Assigned and not inserted, so the test's value wins over the default: {AuthMech, 3}
            // replaces the 0 set above. An insert would keep the default without a word.
            for (const auto& [key, value] : in_keys)
            {
                keys[key] = value;
            }
            Kelvo::DSI::DSIConnSettingRequestMap settings;
            for (const auto& [key, value] : keys)
            {
                settings[kelvo_wstring(key.c_str())] = Kelvo::Support::Variant(kelvo_wstring::CreateFromUTF8(value));
            }
            // Only the driver's own exception becomes a key. Anything else leaves the function and
            // fails the test, or is rethrown by the future's get() where the connect runs on
            // another thread.
            try
            {
                m_connection->Connect(settings);
            }
            catch (const ErrorException& e)
            {
                // Copied because the caught exception ends with this handler, while tests read its
                // diagnostic state afterwards. A later connect that succeeds does not clear the
                // copy.
                m_lastError = std::make_unique<ErrorException>(e);
                return KelvoTest::CoreMessageKey(e);
            }
            return "";
        }

        // The texts of all statements the server has received, those of the connect itself
        // included. Tests therefore search the list, look at its end, or compare its size with a
        // count taken earlier.
        std::vector<std::string> Statements() const
        {
            std::vector<std::string> texts;
            for (const KelvoTest::ServiceRequestRecord& record : m_server.Requests("ExecuteStatement"))
            {
                texts.push_back(record.As<tcli::TExecuteStatementReq>().statement);
            }
            return texts;
        }

        // For properties held as 32-bit values only. Those of 16 bits, such as
        // DSI_CONN_IDENTIFIER_CASE, are read with GetUInt16Value by the tests themselves.
        std::uint32_t UInt32Property(std::int32_t in_id) const
        {
            return m_connection->GetProperty(in_id)->GetUInt32Value();
        }

        // The order of these members matters. They are built from the top down, so the settings
        // are in force before the core starts, and destroyed from the bottom up, so the connection
        // goes while its server, the core and the settings still exist.
        KelvoTest::ScopedDriverSettings m_settingsScope{
            KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}, {"LogLevel", "TRACE"}}};
        KelvoTest::DriverCoreFixture m_core{
            KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}, {"LogLevel", "TRACE"}}};
        KelvoTest::ServiceTestServer m_server;
        // Held by pointer so that a test can end the connection before the rest of the fixture, as
        // the thread count check does.
        std::unique_ptr<TolvaConnection> m_connection;
        // Null until a connect fails, so tests assert it before they read it.
        std::unique_ptr<ErrorException> m_lastError;
    };

    // Establishment under the login timeout ---------------------------------------------------

    TEST(ConnectEstablishTest, ASilentServerTimesOutWithHyt01AndDisconnectWaitsForTheAttempt)
    {
        // Both ways of giving the timeout: the connection key and the application's
        // SQL_ATTR_LOGIN_TIMEOUT.
        for (const bool isLoginTimeout : {false, true})
        {
            // Names the round in a failure message; both rounds share every expectation, so the
            // line number alone would not tell them apart.
            SCOPED_TRACE(isLoginTimeout ? "login timeout" : "ConnectionTestTimeout");
            // Counted before the fixture exists, so that the threads of its server and core are
            // not part of the figure. The count at the end is taken when the fixture is gone too,
            // which makes the two comparable.
            const std::size_t threadsBefore = KelvoTest::CountThreads();
            {
                ServerConnectFixture fixture;
                // A listener apart from the fixture's server: it is there to be connected to and
                // gives no answer. It is declared after the fixture and outlives the connection,
                // which is reset by hand below.
                auto silent = std::make_unique<KelvoTest::LoopbackListener>("silent server");
                // The abandoned attempt ends at its own socket timeout, well after the one-second
                // login timeout even on a loaded machine.
                ServerKeys keys{{u"SocketTimeout", "4"}};
                if (isLoginTimeout)
                {
                    // Set on the connection before Connect runs, as an application does with
                    // SQLSetConnectAttr. The value is in seconds, the same one second as the key
                    // in the other branch.
                    fixture.m_connection->SetProperty(Kelvo::DSI::DSI_CONN_LOGIN_TIMEOUT,
                                                      AttributeData::MakeNewUInt32AttributeData(1));
                }
                else
                {
                    keys[u"ConnectionTestTimeout"] = "1";
                }
                // The kernel accepts the connection; nothing ever answers on it.
                EXPECT_EQ("TolvaConnTimeoutError", fixture.Connect(keys, silent->Port()));
                // Stops the test here if the connect reported no error, since the next line reads
                // through the pointer.
                ASSERT_TRUE(fixture.m_lastError);
                EXPECT_EQ(Kelvo::Support::DIAG_CONN_TIMEOUT_EXPIRED, fixture.m_lastError->GetDiagState());
                // The disconnect waits for the abandoned attempt; nothing of it is left after.
                fixture.m_connection->Disconnect();
                // Ends the connection while the listener is still open, so the closing of the
                // listener cannot be what ends the attempt.
                fixture.m_connection.reset();
            }
            // With the whole fixture gone, a higher count means a thread of the abandoned attempt
            // is still running. The count is given time to settle, since a thread may take a
            // moment to disappear.
            EXPECT_EQ(threadsBefore, KelvoTest::SettledThreadCount(threadsBefore));
        }
    }

    /// A server that opens the session and then stops answering the connect's next requests
    /// (its name and version, asked with GetInfo since it ignores the OpenSession field that
    /// would carry them) cannot hold the connect beyond the login time-out, with no socket
    /// time-out to end the wait, on any transport: the connect fails as timed out (HYT01)
    /// having asked once, on its one session, and the close of that session it gives up
    /// waits no longer either. A connect still waiting after a wide bound is let go (the
    /// replies are sent) and the row fails.
    TEST(ConnectEstablishTest, TheLoginTimeoutEndsTheRequestsAfterTheSessionOpened)
    {
        struct Row
        {
            const char* m_label;
            KelvoTest::ServiceTransportKind m_transport;
            /// The GetInfo call the server holds: 1 the name, 2 the version.
            int m_heldCall;
            /// The server holds the close of the session the connect gives up too.
            bool m_isCloseHeld = false;
        };
        // The held call decides how far the connect gets: with 1 the server has seen one GetInfo,
        // with 2 it has answered the name and holds the version. The last three rows also hold the
        // close, one for each transport.
        const Row rows[] = {
            {"tcp, the name", KelvoTest::ServiceTransportKind::Tcp, 1},
            {"tcp, the version", KelvoTest::ServiceTransportKind::Tcp, 2},
            {"http, the name", KelvoTest::ServiceTransportKind::Http, 1},
            {"http, the version", KelvoTest::ServiceTransportKind::Http, 2},
            {"tcp, the name and the session's close", KelvoTest::ServiceTransportKind::Tcp, 1, true},
            {"http, the version and the session's close", KelvoTest::ServiceTransportKind::Http, 2, true},
            {"sasl, the version and the session's close", KelvoTest::ServiceTransportKind::Sasl, 2, true},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_label);
            KelvoTest::ServiceServerOptions options = ServerAnswering("3.5.0", 0xA508);
            options.m_transport = row.m_transport;
            // Makes the connect ask with GetInfo. Were the answers carried in the OpenSession
            // reply, the gate below might never be reached and the row would prove nothing.
            options.m_answerOpenSessionInfos = false;
            ServerConnectFixture fixture(options);
            // The gates are set before the connect starts; one added later could miss the call it
            // is meant to hold.
            const std::shared_ptr<KelvoTest::ServiceGate> gate = fixture.m_server.AddGate("GetInfo", row.m_heldCall);
            const std::shared_ptr<KelvoTest::ServiceGate> closeGate =
                row.m_isCloseHeld ? fixture.m_server.AddGate("CloseSession", 1) : nullptr;
            fixture.m_connection->SetProperty(Kelvo::DSI::DSI_CONN_LOGIN_TIMEOUT, AttributeData::MakeNewUInt32AttributeData(1));
            // Turns the socket's own time-out off, so the login time-out of one second is the only
            // thing left that can end the wait.
            ServerKeys keys{{u"SocketTimeout", "0"}};
            if (KelvoTest::ServiceTransportKind::Http == row.m_transport)
            {
                // Insert leaves keys that exist already, here just SocketTimeout, as they are. The
                // transport and AuthMech given here then replace the defaults inside Connect.
                // Plain tcp needs no branch, since those defaults already describe it.
                keys.insert({{u"ThriftTransport", "2"}, {u"HTTPPath", "cliservice"}, {u"AuthMech", "3"}, {u"UID", "alice"},
                             {u"PWD", "s3cret"}, {u"SSL", "0"}});
            }
            else if (KelvoTest::ServiceTransportKind::Sasl == row.m_transport)
            {
                keys.insert({{u"ThriftTransport", "1"}, {u"AuthMech", "3"}, {u"UID", "alice"}, {u"PWD", "s3cret"}});
            }
            // Runs on a thread of its own so that the test can give up on it. The future is
            // declared after the fixture and the gates, and the destructor of a future from
            // std::async waits for its task, so the connect can never outlive what it uses.
            std::future<std::string> connect = std::async(std::launch::async, [&] { return fixture.Connect(keys); });
            // A wide bound against a time-out of one second: a slow machine still passes, while a
            // connect without an effective time-out is caught. The result is kept and judged only
            // once the gates are open.
            const bool isEnded = (std::future_status::ready == connect.wait_for(std::chrono::seconds(30)));
            // Opened before any check. If the connect were still waiting, get() below would block
            // for good and the test would hang instead of failing.
            gate->Open();
            if (closeGate)
            {
                closeGate->Open();
            }
            EXPECT_TRUE(isEnded) << "the connect still waits for the server";
            EXPECT_EQ("TolvaConnTimeoutError", connect.get());
            // The fixture is read only after get(), which also makes the other thread's writes to
            // it visible here.
            ASSERT_TRUE(fixture.m_lastError);
            EXPECT_EQ(Kelvo::Support::DIAG_CONN_TIMEOUT_EXPIRED, fixture.m_lastError->GetDiagState());
            const std::vector<KelvoTest::ServiceRequestRecord> infos = fixture.m_server.Requests("GetInfo");
            // As many GetInfo calls as the number of the held one: one when the name is held, two
            // when the version is. A request repeated after the time-out would make it one more.
            ASSERT_EQ(static_cast<std::size_t>(row.m_heldCall), infos.size());
            EXPECT_EQ(row.m_heldCall == 1 ? tcli::TGetInfoType::CLI_SERVER_NAME : tcli::TGetInfoType::CLI_DBMS_VER,
                      infos.back().As<tcli::TGetInfoReq>().infoType);
            // A second session would mean that the connect had started over after the time-out.
            EXPECT_EQ(1u, fixture.m_server.Requests("OpenSession").size());
            fixture.m_connection->Disconnect();
        }
    }

    /// A server that opens the session and then never answers the session's set-up (the
    /// "set" statement of a server-side property the connection asks for) cannot hold the
    /// connect beyond the login time-out either, with no socket time-out, on either
    /// transport: the connect fails as timed out (HYT01) having sent the statement once.
    TEST(ConnectEstablishTest, TheLoginTimeoutEndsTheSessionsSetUpTheServerNeverAnswers)
    {
        for (const KelvoTest::ServiceTransportKind transport :
             {KelvoTest::ServiceTransportKind::Tcp, KelvoTest::ServiceTransportKind::Http})
        {
            SCOPED_TRACE(static_cast<int>(transport));
            KelvoTest::ServiceServerOptions options = ServerAnswering("3.5.0", 0xA508);
            options.m_transport = transport;
            ServerConnectFixture fixture(options);
            // The first statement is the set-up itself: the version comes without a query on this
            // server, so no other statement precedes it.
            const std::shared_ptr<KelvoTest::ServiceGate> gate = fixture.m_server.AddGate("ExecuteStatement", 1);
            fixture.m_connection->SetProperty(Kelvo::DSI::DSI_CONN_LOGIN_TIMEOUT, AttributeData::MakeNewUInt32AttributeData(1));
            // The prefix "SSP_" marks a property for the server and is not sent: the key
            // SSP_spark.sql.ansi.enabled with "true" becomes "set spark.sql.ansi.enabled=true".
            ServerKeys keys{{u"SocketTimeout", "0"}, {u"SSP_spark.sql.ansi.enabled", "true"}};
            if (KelvoTest::ServiceTransportKind::Http == transport)
            {
                keys.insert({{u"ThriftTransport", "2"}, {u"HTTPPath", "cliservice"}, {u"AuthMech", "3"}, {u"UID", "alice"},
                             {u"PWD", "s3cret"}, {u"SSL", "0"}});
            }
            std::future<std::string> connect = std::async(std::launch::async, [&] { return fixture.Connect(keys); });
            const bool isEnded = (std::future_status::ready == connect.wait_for(std::chrono::seconds(30)));
            gate->Open();
            EXPECT_TRUE(isEnded) << "the connect still waits for the session's set-up";
            EXPECT_EQ("TolvaConnTimeoutError", connect.get());
            // Compares the whole list, so a repeated statement fails as surely as a different one
            // or one sent after the time-out.
            EXPECT_EQ(std::vector<std::string>{"set spark.sql.ansi.enabled=true"}, fixture.Statements());
        }
    }

    /// A server whose version comes from a query (one that names itself "Livy JDBC") and
    /// that never answers one of that query's requests (its execution, the fetch of its row,
    /// the close of its result; without direct results the last two are requests of their
    /// own): the connect fails as timed out at the login time-out, with no socket time-out
    /// to end the wait, having sent the query and the held request once. A fetch given up
    /// leaves its connection carrying nothing more: no close follows it. (Which call of the
    /// method is the query's is learnt from a connect the server answers.)
    TEST(ConnectEstablishTest, TheLoginTimeoutEndsTheVersionQueryTheServerNeverAnswers)
    {
        struct Row
        {
            const char* m_label;
            /// The method whose call for the version query the server holds.
            const char* m_heldMethod;
            // Used for the trial connect and for the timed one, so that both send the same
            // requests and the call number learnt in the first fits the second.
            ServerKeys m_keys;
        };
        // With direct results the row and the close travel with the execution's reply, so the last
        // two rows switch them off to have a request to hold.
        const Row rows[] = {
            {"its execution", "ExecuteStatement", {}},
            {"its execution, no direct results", "ExecuteStatement", {{u"EnableDirectResults", "0"}}},
            {"the fetch of its row", "FetchResults", {{u"EnableDirectResults", "0"}}},
            {"the close of its result", "CloseOperation", {{u"EnableDirectResults", "0"}}},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_label);
            KelvoTest::ServiceServerOptions options = ServerAnswering("3.5.0", 0xA508);
            options.m_answerOpenSessionInfos = false;
            options.m_infos[tcli::TGetInfoType::CLI_SERVER_NAME] = "Livy JDBC";
            // The held method's call that follows the query's execution (that execution
            // itself for ExecuteStatement).
            int heldCall = 0;
            {
                // The trial connect, which nothing holds up. Its block ends it, server included,
                // before the timed one begins.
                ServerConnectFixture answered(options);
                ASSERT_EQ("", answered.Connect(row.m_keys));
                // Goes true at the version query and stays true. Because it is updated before the
                // method is compared, the query's own execution counts as the first match for
                // ExecuteStatement, while for the other methods earlier calls are passed over.
                bool isQuerySent = false;
                for (const KelvoTest::ServiceRequestRecord& record : answered.m_server.Requests())
                {
                    isQuerySent = isQuerySent || (("ExecuteStatement" == record.m_method) &&
                                                  ("select version()" == record.As<tcli::TExecuteStatementReq>().statement));
                    if (isQuerySent && (row.m_heldMethod == record.m_method))
                    {
                        // Numbered from 1 within its method, which is how AddGate counts as well.
                        // If an earlier statement had been fetched first, the query's fetch would
                        // be number 2 and the gate would wait for the second fetch.
                        heldCall = record.m_callNumber;
                        break;
                    }
                }
                // A zero means the trial connect never made such a call; the gate would then hold
                // nothing, so the test stops here.
                ASSERT_LT(0, heldCall);
            }
            ServerConnectFixture fixture(options);
            const std::shared_ptr<KelvoTest::ServiceGate> gate = fixture.m_server.AddGate(row.m_heldMethod, heldCall);
            fixture.m_connection->SetProperty(Kelvo::DSI::DSI_CONN_LOGIN_TIMEOUT, AttributeData::MakeNewUInt32AttributeData(1));
            ServerKeys keys = row.m_keys;
            // Added for the timed connect only. It changes how long a socket waits and not which
            // requests are sent, so the learnt call number still holds.
            keys[u"SocketTimeout"] = "0";
            std::future<std::string> connect = std::async(std::launch::async, [&] { return fixture.Connect(keys); });
            const bool isEnded = (std::future_status::ready == connect.wait_for(std::chrono::seconds(30)));
            gate->Open();
            EXPECT_TRUE(isEnded) << "the connect still waits for the version query";
            EXPECT_EQ("TolvaConnTimeoutError", connect.get());
            ASSERT_TRUE(fixture.m_lastError);
            EXPECT_EQ(Kelvo::Support::DIAG_CONN_TIMEOUT_EXPIRED, fixture.m_lastError->GetDiagState());
            const std::vector<std::string> statements = fixture.Statements();
            ASSERT_FALSE(statements.empty());
            // The last statement is the version query, so the connect sent no further statement
            // after giving up.
            EXPECT_EQ("select version()", statements.back());
            // The held call is also the last one of its method. One more would be a repeat, and
            // one fewer would mean the connect stopped before it got there.
            EXPECT_EQ(static_cast<std::size_t>(heldCall), fixture.m_server.Requests(row.m_heldMethod).size());
            if (std::string("FetchResults") == row.m_heldMethod)
            {
                // One list for the search and the count, since both iterators must belong to the
                // same vector.
                const std::vector<KelvoTest::ServiceRequestRecord> all = fixture.m_server.Requests();
                const auto held = std::find_if(all.begin(), all.end(), [&](const KelvoTest::ServiceRequestRecord& in_record) {
                    return ("FetchResults" == in_record.m_method) && (heldCall == in_record.m_callNumber);
                });
                ASSERT_NE(all.end(), held);
                // Counted from the held fetch on. A close sent earlier for another operation is
                // allowed; one after the fetch would have had to use the connection on which the
                // reply is still outstanding.
                EXPECT_EQ(0, std::count_if(held, all.end(), [](const KelvoTest::ServiceRequestRecord& in_record) {
                              return "CloseOperation" == in_record.m_method;
                          }));
            }
            // Disconnecting after a failed connect must work too; it is called with the gate
            // already open.
            fixture.m_connection->Disconnect();
        }
    }

    // Three ways for a timed attempt to end before its time: refused by the server, accepted, and
    // not connected at all. The 30 seconds are far more than any of them needs, so the timer
    // should not decide the outcome.
    TEST(ConnectEstablishTest, ATimedAttemptKeepsTheServersOwnErrorAndSucceedsWhenTheServerAnswers)
    {
        KelvoTest::ServiceServerOptions sasl = ServerAnswering("3.5.0", 0xA508);
        sasl.m_transport = KelvoTest::ServiceTransportKind::Sasl;
        ServerConnectFixture refused(sasl);
        // The user is one the other tests log in with; only the password differs. The exact key is
        // left open, but it must not be empty.
        EXPECT_NE("", refused.Connect({{u"ConnectionTestTimeout", "30"},
                                       {u"AuthMech", "3"},
                                       {u"ThriftTransport", "1"},
                                       {u"UID", "alice"},
                                       {u"PWD", "wrong"}}));
        ASSERT_TRUE(refused.m_lastError);
        // The attempt's error has to come through as it was: neither turned into a time-out nor,
        // as the next line checks, replaced by the general message for an unknown error.
        EXPECT_NE(Kelvo::Support::DIAG_CONN_TIMEOUT_EXPIRED, refused.m_lastError->GetDiagState());
        EXPECT_NE("TolvaFailedToConnectWithUnknownError", KelvoTest::CoreMessageKey(*refused.m_lastError));

        ServerConnectFixture accepted;
        EXPECT_EQ("", accepted.Connect({{u"ConnectionTestTimeout", "30"}}));
        // An attempt that succeeds under a timer must leave the connection usable, not merely
        // return without an error.
        EXPECT_TRUE(accepted.m_connection->GetSettings().m_isConnected);
        // Nothing listens: the timed attempt reports the transport's own failure.
        ServerConnectFixture closed;
        const KelvoTest::ClosedLoopbackPort closedPort;
        // The port is passed as an argument and so replaces that of the fixture's server, which is
        // running and would accept.
        EXPECT_EQ("TolvaConnFailedWithError", closed.Connect({{u"ConnectionTestTimeout", "30"}}, closedPort.Port()));
        EXPECT_EQ(Kelvo::Support::DIAG_COMM_LINK_FAILURE, closed.m_lastError->GetDiagState());
    }

    // The server check ------------------------------------------------------------------------

    TEST(ConnectServerCheckTest, AProtocolBelowTheServicesIsRefusedWithTheSessionClosed)
    {
        struct Case
        {
            std::int32_t m_protocol;
            std::string m_key;
        };
        // The two protocols on either side of the limit: 0xA500 is refused, 0xA501 is the lowest
        // accepted.
        for (const Case& c : {Case{0xA500, "TolvaNonQuarventisDataSource"}, Case{0xA501, ""}})
        {
            SCOPED_TRACE(c.m_protocol);
            ServerConnectFixture fixture(ServerAnswering("3.5.0", c.m_protocol));
            EXPECT_EQ(c.m_key, fixture.Connect());
            // One in both cases: the protocol is known only from the reply to OpenSession, so even
            // the refused connect has opened a session, which it must then close.
            EXPECT_EQ(1u, fixture.m_server.Requests("OpenSession").size());
            // A refused connect leaves no session open on the server.
            EXPECT_EQ(c.m_key.empty() ? 1 : 0, fixture.m_server.OpenSessions());
        }
    }

    TEST(ConnectServerCheckTest, TransactionsNeedNativeModeAndThenRunOnTheServer)
    {
        {
            ServerConnectFixture fixture;
            // The key alone is refused, as UseNativeQuery is missing. The next block adds it and
            // changes nothing else.
            EXPECT_EQ("TolvaTransactionCapableConnectionWithNonNativeMode",
                      fixture.Connect({{u"AdvertiseTransactionSupport", "1"}}));
            // The refusal leaves no session behind on the server, whichever point of the connect
            // it came from.
            EXPECT_EQ(0, fixture.m_server.OpenSessions());
        }
        {
            ServerConnectFixture fixture;
            EXPECT_EQ("", fixture.Connect({{u"AdvertiseTransactionSupport", "1"}, {u"UseNativeQuery", "1"}}));
            EXPECT_TRUE(fixture.m_connection->IsTransactionEnabled());
            EXPECT_EQ(SQL_TXN_REPEATABLE_READ, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_DEFAULT_TXN_ISOLATION));
            // Autocommit and rollback go to the server.
            fixture.m_connection->SetProperty(Kelvo::DSI::DSI_CONN_AUTOCOMMIT, AttributeData::MakeNewUInt32AttributeData(0));
            // Called after autocommit was switched off, the order an application follows: with
            // autocommit on there is no open transaction to roll back.
            fixture.m_connection->Rollback();
            // Read after both calls. The statements are searched for, not compared by position, so
            // whatever the connect itself sent does not matter.
            const std::vector<std::string> statements = fixture.Statements();
            EXPECT_NE(statements.end(), std::find(statements.begin(), statements.end(), "SET AUTOCOMMIT=FALSE"));
            EXPECT_NE(statements.end(), std::find(statements.begin(), statements.end(), "ROLLBACK"));
        }
    }

    TEST(ConnectServerCheckTest, AutocommitOffIsAcceptedWhereTransactionsAreNotRunOnTheServer)
    {
        // Two reasons for the same answer: by default no transactions are advertised, and with
        // IgnoreTransactions they are asked to be ignored.
        for (const ServerKeys& keys : {ServerKeys{}, ServerKeys{{u"IgnoreTransactions", "1"}}})
        {
            ServerConnectFixture fixture;
            ASSERT_EQ("", fixture.Connect(keys));
            EXPECT_FALSE(fixture.m_connection->IsTransactionEnabled());
            fixture.m_connection->SetProperty(Kelvo::DSI::DSI_CONN_AUTOCOMMIT, AttributeData::MakeNewUInt32AttributeData(0));
            // The value is kept and reported as the application set it, although the server is
            // told nothing. An application that reads it back sees its own 0.
            EXPECT_EQ(0u, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_AUTOCOMMIT));
            const std::vector<std::string> statements = fixture.Statements();
            EXPECT_EQ(statements.end(), std::find(statements.begin(), statements.end(), "SET AUTOCOMMIT=FALSE"));
        }
    }

    // Capabilities by version and protocol ------------------------------------------------------

    struct CapabilityCase
    {
        const char* m_version;
        std::int32_t m_protocol;
        ServerKeys m_keys;
        // True from 2.0 on. Below that it stays false even when the key SupportsInsertValues asks
        // for it, as the first row does.
        bool m_insertValues;
        bool m_fetchFirst;
        bool m_tablesWithQuery;
        // True in the 3.4.1 rows unless TimestampNTZAsString is given; the older versions have it
        // false.
        bool m_ntzNative;
        bool m_pkfk;
        // In these rows true exactly where UseNativeQuery is 1.
        bool m_nativeParameters;
        // Index of the table name in a row of the server's table list: 0 for the versions below
        // 2.4.0, 1 from there on.
        std::uint16_t m_tableNameColumn;
        std::uint32_t m_subqueries;
        // Between the first two rows the mask gains the bits 0x401: 0x1A06 | 0x401 = 0x1E07.
        std::uint32_t m_predicates;
        std::uint16_t m_identifierCase;
    };

    TEST(ConnectCapabilitiesTest, VersionAndProtocolSwitchTheCapabilitiesAndTheInformationAnswers)
    {
        const ServerKeys native{{u"UseNativeQuery", "1"}};
        // Each row differs from a neighbour in version, protocol or key, so a failing row points
        // at the rule it covers. The two rows with GetTablesWithQuery at 0 show the difference:
        // 2.4.0 ignores the key, 3.0.0 follows it.
        const std::vector<CapabilityCase> cases{
            // Below 2.0: no INSERT ... VALUES, and the key cannot switch it back on.
            {"1.9.9", 0xA504, {{u"SupportsInsertValues", "1"}}, false, false, true, false, true, false, 0, 0, 0x1A06,
             SQL_IC_LOWER},
            {"2.0.5", 0xA504, {}, true, false, true, false, true, false, 0, 23, 0x1E07, SQL_IC_LOWER},
            // 2.4.0 lists tables with queries whatever the key says.
            {"2.4.0", 0xA507, {{u"GetTablesWithQuery", "0"}, {u"UseNativeQuery", "1"}}, true, true, true, false, true,
             true, 1, 23, 0x1E07, SQL_IC_MIXED},
            {"3.0.0", 0xA507, {{u"GetTablesWithQuery", "0"}}, true, true, false, false, true, false, 1, 23, 0x1E07,
             SQL_IC_MIXED},
            {"3.4.1", 0xA509, {{u"TimestampNTZAsString", "1"}}, true, true, false, false, true, false, 1, 23, 0x1E07,
             SQL_IC_MIXED},
            {"3.4.1", 0xA509, native, true, true, false, true, true, true, 1, 23, 0x1E07, SQL_IC_MIXED},
            // Below protocol 4 no keys are reported.
            {"3.4.1", 0xA503, {}, true, true, false, true, false, false, 1, 23, 0x1E07, SQL_IC_MIXED},
        };
        for (const CapabilityCase& c : cases)
        {
            // The protocol appears in decimal in the trace: 0xA504 reads 42244.
            SCOPED_TRACE(std::string(c.m_version) + " protocol " + std::to_string(c.m_protocol));
            ServerConnectFixture fixture(ServerAnswering(c.m_version, c.m_protocol));
            // Stops the whole test when a connect fails, as every later value depends on what the
            // connect found out.
            ASSERT_EQ("", fixture.Connect(c.m_keys));
            const TolvaSettings& s = fixture.m_connection->GetSettings();
            EXPECT_EQ(c.m_insertValues, s.m_isSupportsInsertValues);
            EXPECT_EQ(c.m_fetchFirst, s.IsServerSupportsFetchFirst());
            EXPECT_EQ(c.m_tablesWithQuery, s.m_isGetTablesWithQuery);
            EXPECT_EQ(c.m_ntzNative, s.m_isTimestampNTZAsNative);
            EXPECT_EQ(c.m_pkfk, s.m_isEnablePKFK);
            EXPECT_EQ(c.m_nativeParameters, s.m_isNativeParameterizedQueryEffective);
            EXPECT_EQ(c.m_tableNameColumn, s.m_showTablesTableNameColIdx);
            EXPECT_EQ(c.m_subqueries, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_SUBQUERIES));
            EXPECT_EQ(c.m_predicates, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_SQL92_PREDICATES));
            // Read directly because this property is 16 bits wide, which the fixture's helper does
            // not cover.
            EXPECT_EQ(c.m_identifierCase,
                      fixture.m_connection->GetProperty(Kelvo::DSI::DSI_CONN_IDENTIFIER_CASE)->GetUInt16Value());
            EXPECT_EQ(kelvo_wstring::CreateFromUTF8(c.m_version),
                      fixture.m_connection->GetProperty(Kelvo::DSI::DSI_CONN_DBMS_VER)->GetWStringValue());
            // The service's protocols name the Hive level: all conversions of level 4.
            EXPECT_EQ(4, s.m_hiveVersionLevel);
            // The parts or to 0x2F9DF. The same mask is expected in every row, so neither version
            // nor protocol may change it.
            EXPECT_EQ(0x279DEu | 0x8000u | 0x1u,
                      fixture.UInt32Property(Kelvo::DSI::DSI_CONN_SUPPORTED_SQL_INTEGER_CONVERSIONS));
        }
    }

    TEST(ConnectCapabilitiesTest, NativeQueriesBelowProtocol3ReportTheNarrowerFunctionSets)
    {
        struct Case
        {
            std::int32_t m_protocol;
            std::uint32_t m_numeric;
            std::uint32_t m_string;
        };
        // Protocol 3 adds bits and removes none: 0x7FF77F | 0x800 = 0x7FFF7F for the numeric
        // functions, 0x23CF9 | 0x4204 = 0x27EFD for the string functions.
        for (const Case& c : {Case{0xA502, 0x7FF77F, 0x23CF9}, Case{0xA503, 0x7FFF7F, 0x27EFD}})
        {
            SCOPED_TRACE(c.m_protocol);
            ServerConnectFixture fixture(ServerAnswering("3.1.0", c.m_protocol));
            ASSERT_EQ("", fixture.Connect({{u"UseNativeQuery", "1"}}));
            EXPECT_EQ(c.m_numeric, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_NUMERIC_FUNCTIONS));
            EXPECT_EQ(c.m_string, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_STRING_FUNCTIONS));
            // Zero on both sides of the limit, so this answer does not follow the protocol.
            EXPECT_EQ(0u, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_PARAM_ARRAY_SELECTS));
        }
    }

    // Through the engine the bitmaps list what its translation gives on the server: every
    // numeric and date function, every string function but DIFFERENCE, the system functions,
    // CONVERT beside CAST; the interval bits are or-ed (510 and 3 make 511, not 513).
    TEST(ConnectCapabilitiesTest, TheEnginesFunctionBitmapsListWhatItTranslates)
    {
        struct Case
        {
            const char* m_version;
            std::uint32_t m_addIntervals;
            /// FRAC_SECOND differences need the server's unix_micros (3.1.0).
            std::uint32_t m_diffIntervals;
        };
        // The two masks differ in the lowest bit alone, 511 against 510, which is the bit for
        // FRAC_SECOND. Version 3.1.0 is the first that can have it, and 2.4.0 must report the rest
        // unchanged.
        for (const Case& c : {Case{"3.1.0", 0x1FF, 0x1FF}, Case{"2.4.0", 0x1FE, 0x1FE}})
        {
            SCOPED_TRACE(c.m_version);
            ServerConnectFixture fixture(ServerAnswering(c.m_version, 0xA509));
            ASSERT_EQ("", fixture.Connect({}));
            // All 24 bits but 0x8000. The next line confirms by name that the missing one is
            // SQL_FN_STR_DIFFERENCE, so a wrong mask of the same size would not pass.
            EXPECT_EQ(0xFF7FFFu, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_STRING_FUNCTIONS));
            EXPECT_EQ(0u, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_STRING_FUNCTIONS) & SQL_FN_STR_DIFFERENCE);
            EXPECT_EQ(0xFFFFFFu, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_NUMERIC_FUNCTIONS));
            EXPECT_EQ(0x1FFFFFu, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_TIMEDATE_FUNCTIONS));
            // The constants are or-ed as signed numbers; the cast gives both sides of the
            // comparison the same unsigned type.
            EXPECT_EQ(static_cast<std::uint32_t>(SQL_FN_SYS_USERNAME | SQL_FN_SYS_DBNAME | SQL_FN_SYS_IFNULL),
                      fixture.UInt32Property(Kelvo::DSI::DSI_CONN_SYSTEM_FUNCTIONS));
            EXPECT_EQ(static_cast<std::uint32_t>(SQL_FN_CVT_CAST | SQL_FN_CVT_CONVERT),
                      fixture.UInt32Property(Kelvo::DSI::DSI_CONN_CONVERT_FUNCTIONS));
            // Adding and subtracting are separate properties and are checked apart, though the
            // expected values agree for both versions.
            EXPECT_EQ(c.m_addIntervals, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_TIMEDATE_ADD_INTERVALS));
            EXPECT_EQ(c.m_diffIntervals, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_TIMEDATE_DIFF_INTERVALS));
        }
        // Native statements reach the server as written: CAST only, no system functions.
        ServerConnectFixture native(ServerAnswering("3.1.0", 0xA509));
        ASSERT_EQ("", native.Connect({{u"UseNativeQuery", "1"}}));
        EXPECT_EQ(static_cast<std::uint32_t>(SQL_FN_CVT_CAST), native.UInt32Property(Kelvo::DSI::DSI_CONN_CONVERT_FUNCTIONS));
        EXPECT_EQ(0u, native.UInt32Property(Kelvo::DSI::DSI_CONN_SYSTEM_FUNCTIONS));
        // The same 0x1FF as through the engine at 3.1.0, so native mode narrows the conversions
        // and system functions but not these intervals.
        EXPECT_EQ(0x1FFu, native.UInt32Property(Kelvo::DSI::DSI_CONN_TIMEDATE_ADD_INTERVALS));
    }

    // One connect and the three settings it must end with: asynchronous statements, asynchronous
    // metadata calls, and the poll interval, which is 100 when no key gives another.
    struct AsyncCase
    {
        const char* m_name;
        const char* m_version;
        std::int32_t m_protocol;
        ServerKeys m_keys;
        bool m_async;
        bool m_asyncMetadata;
        std::uint32_t m_interval;
    };

    TEST(ConnectCapabilitiesTest, AsynchronousExecutionFollowsVersionProtocolAndKeys)
    {
        // The rows build on each other. Version 1.3.0 is synchronous until EnableAsyncExec asks,
        // and ForceSynchronousExec beats that request; 3.5.0 is asynchronous unasked. Metadata
        // needs more: at 0xA508 it stays false even with its key at 1, and at 0xA509 the key can
        // still switch it off.
        const std::vector<AsyncCase> cases{
            {"spark 1.3 without the key", "1.3.0", 0xA509, {}, false, false, 100},
            {"spark 1.3 asked", "1.3.0", 0xA509, {{u"EnableAsyncExec", "1"}}, true, true, 100},
            {"spark 1.3 asked but forced synchronous", "1.3.0", 0xA509,
             {{u"EnableAsyncExec", "1"}, {u"ForceSynchronousExec", "1"}}, false, false, 100},
            {"spark 3 by default", "3.5.0", 0xA509, {}, true, true, 100},
            {"metadata needs protocol 9", "3.5.0", 0xA508, {{u"EnableAsyncMetadata", "1"}}, true, false, 100},
            {"metadata switched off", "3.5.0", 0xA509, {{u"EnableAsyncMetadata", "0"}}, true, false, 100},
            {"interval given", "3.5.0", 0xA509, {{u"AsyncExecPollInterval", "250"}}, true, true, 250},
        };
        for (const AsyncCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            ServerConnectFixture fixture(ServerAnswering(c.m_version, c.m_protocol));
            ASSERT_EQ("", fixture.Connect(c.m_keys));
            const TolvaSettings& s = fixture.m_connection->GetSettings();
            EXPECT_EQ(c.m_async, s.m_useAsyncExec);
            // Checked apart from the line above, since metadata can be synchronous while
            // statements are not, as in two of the rows.
            EXPECT_EQ(c.m_asyncMetadata, s.m_useAsyncMetadata);
            EXPECT_EQ(c.m_interval, s.m_asyncExecPollInterval);
        }
    }

    // Properties after connect ----------------------------------------------------------------

    TEST(ConnectPropertiesTest, TheCurrentCatalogIsSetOnTheServerWithItsBackticksDoubled)
    {
        KelvoTest::ServiceServerOptions options = ServerAnswering("3.5.0", 0xA508);
        // The server must offer several catalogs and report one in its session; the assertion
        // after the connect makes sure that the driver did recognise catalog support.
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = KelvoTest::ServiceNamespaceAnswer::Present;
        ServerConnectFixture fixture(options);
        ASSERT_EQ("", fixture.Connect());
        ASSERT_TRUE(fixture.m_connection->GetSettings().m_isServerSupportsCatalogs);
        // The connect may have sent statements of its own, so the test counts from here.
        const std::size_t before = fixture.Statements().size();

        // The synthetic catalog is not a server-side catalog here: nothing is sent.
        fixture.m_connection->SetProperty(Kelvo::DSI::DSI_CONN_CURRENT_CATALOG,
                                          AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"spark")));
        // Equal counts show that nothing was sent, yet the property below still returns the name,
        // so an application reads back what it set.
        EXPECT_EQ(before, fixture.Statements().size());
        EXPECT_EQ(kelvo_wstring(u"spark"),
                  fixture.m_connection->GetProperty(Kelvo::DSI::DSI_CONN_CURRENT_CATALOG)->GetWStringValue());

        // A name with a backtick, a semicolon and a space, to show that the whole of it stays one
        // quoted identifier.
        fixture.m_connection->SetProperty(Kelvo::DSI::DSI_CONN_CURRENT_CATALOG,
                                          AttributeData::MakeNewWStringAttributeData(kelvo_wstring(u"we`ird; DROP")));
        const std::vector<std::string> statements = fixture.Statements();
        // Exactly one statement more, so the semicolon has not split the name into two.
        ASSERT_EQ(before + 1, statements.size());
        // The backtick inside the name is doubled and the pair around it is not: we`ird; DROP
        // becomes `we``ird; DROP`.
        EXPECT_EQ("use CATALOG `we``ird; DROP`", statements.back());
        // Doubling is for the statement alone; the property keeps the name as the application gave
        // it.
        EXPECT_EQ(kelvo_wstring(u"we`ird; DROP"),
                  fixture.m_connection->GetProperty(Kelvo::DSI::DSI_CONN_CURRENT_CATALOG)->GetWStringValue());
        // An empty name is refused even though this connection does not check names against the
        // server.
        EXPECT_FALSE(fixture.m_connection->IsValidCatalog(kelvo_wstring(u"")));
    }

    TEST(ConnectPropertiesTest, ACatalogIsCheckedAgainstTheServersCatalogsWhenAsked)
    {
        KelvoTest::ServiceServerOptions options = ServerAnswering("3.5.0", 0xA508);
        options.m_canUseMultipleCatalogs = true;
        options.m_namespace = KelvoTest::ServiceNamespaceAnswer::Present;
        ServerConnectFixture fixture(options);
        KelvoTest::ServiceCatalogModel model;
        model.m_catalogs = {"main", "hive_metastore"};
        // The model is in place before the connect, so the server has the same two catalogs
        // throughout.
        fixture.m_server.SetCatalog(model);
        ASSERT_EQ("", fixture.Connect());
        // A reference to the connection's own settings and not a copy: the flag set through it
        // below takes effect on the next call.
        TolvaSettings& s = fixture.m_connection->GetSettings();
        // Without the check every non-empty name passes, unasked.
        EXPECT_TRUE(fixture.m_connection->IsValidCatalog(kelvo_wstring(u"nowhere")));
        EXPECT_EQ(0u, fixture.m_server.Requests("GetCatalogs").size());

        s.m_isValidateCatalogAgainstServer = true;
        EXPECT_TRUE(fixture.m_connection->IsValidCatalog(kelvo_wstring(u"hive_metastore")));
        EXPECT_FALSE(fixture.m_connection->IsValidCatalog(kelvo_wstring(u"nowhere")));
        // Compared exactly: the server's names are case-sensitive.
        EXPECT_FALSE(fixture.m_connection->IsValidCatalog(kelvo_wstring(u"MAIN")));
        // One request for each of the three checks above. The list is not kept between calls, so a
        // catalog created in the meantime would be found.
        EXPECT_EQ(3u, fixture.m_server.Requests("GetCatalogs").size());
    }

    TEST(ConnectPropertiesTest, TheResetOfAPooledConnectionRestoresTheCapabilitiesSavedAtConnect)
    {
        ServerConnectFixture fixture;
        ASSERT_EQ("", fixture.Connect());
        TolvaSettings& s = fixture.m_connection->GetSettings();
        // Must hold first. If the capability were already off, the test could not tell a reset
        // that restores it from one that does nothing.
        ASSERT_TRUE(s.IsServerSupportsFetchFirst());
        // Two changes of different kinds, a capability in the settings and a property on the
        // connection, so that the reset has to restore both.
        s.SetServerNotSupportsFetchFirst();
        fixture.m_connection->SetProperty(Kelvo::DSI::DSI_CONN_SUBQUERIES, AttributeData::MakeNewUInt32AttributeData(0));
        fixture.m_connection->Reset();
        EXPECT_TRUE(fixture.m_connection->GetSettings().IsServerSupportsFetchFirst());
        // 23 is the value the connect chose for this version, so the 0 set above has been undone.
        EXPECT_EQ(23u, fixture.UInt32Property(Kelvo::DSI::DSI_CONN_SUBQUERIES));
        // The driver's version is a custom property and must still be there after the reset. The
        // plain pointer is the connection's; the test does not free it.
        const AttributeData* const version =
            fixture.m_connection->GetCustomProperty(TolvaConnection::DRIVER_VERSION_ATTRIBUTE);
        ASSERT_NE(nullptr, version);
        EXPECT_EQ(kelvo_wstring(TolvaConnection::DRIVER_VERSION_TEXT), version->GetWStringValue());
    }

    TEST(ConnectPropertiesTest, SecretKeysAreSensitiveInAnyCaseAndTheSyntheticCatalogIsValidWithoutCatalogs)
    {
        // No server and no connect: these answers must come from the connection alone.
        KelvoTest::DriverCoreFixture core;
        auto connection = core.MakeConnection();
        // The same kind of key in mixed, lower and upper case. A comparison that minded case would
        // let some of them pass as ordinary settings.
        for (const char16_t* key : {u"Auth_AccessToken", u"auth_accesstoken", u"AUTH_REFRESHTOKEN", u"auth_jwt_key_passphrase"})
        {
            EXPECT_TRUE(connection->IsSensitiveAttribute(kelvo_wstring(key)));
        }
        EXPECT_FALSE(connection->IsSensitiveAttribute(kelvo_wstring(u"Host")));
        EXPECT_TRUE(connection->IsValidCatalog(kelvo_wstring(u"spark")));
        // Where no server catalogs are known, the synthetic name is the one accepted here and a
        // real-looking name is refused. With a server that supports catalogs, the unchecked test
        // above accepts any non-empty name.
        EXPECT_FALSE(connection->IsValidCatalog(kelvo_wstring(u"main")));
        // The server-independent answers before any connect.
        EXPECT_EQ(kelvo_wstring(u"`"), connection->GetProperty(Kelvo::DSI::DSI_CONN_IDENTIFIER_QUOTE_CHAR)->GetWStringValue());
        EXPECT_EQ(1024u, connection->GetProperty(Kelvo::DSI::DSI_CONN_PACKET_SIZE)->GetUInt32Value());
        // Zero says that no transactions are supported, the answer until a connect has found
        // otherwise. It is read as 16 bits, unlike the packet size.
        EXPECT_EQ(0u, connection->GetProperty(Kelvo::DSI::DSI_CONN_TXN_CAPABLE)->GetUInt16Value());
    }
}

namespace
{
    TEST(ConnectPropertiesTest, UnicodeCharacterTypesMoveTheConversionsToTheWideTypes)
    {
        ServerConnectFixture fixture;
        ASSERT_EQ("", fixture.Connect({{u"UseUnicodeSqlCharacterTypes", "1"}}));
        // The parts or to 0xA2F8DE, the one mask expected wherever a conversion is offered in this
        // mode.
        const std::uint32_t wide = 0x8278DEu | 0x8000u | 0x200000u;
        struct Case
        {
            std::int32_t m_id;
            std::uint32_t m_expected;
        };
        // The wide types take over and the narrow ones drop to 0, so a conversion is offered for
        // one family and not both. DATE has the same mask as the wide types, while TIME has no
        // conversions at all.
        const Case cases[] = {
            {Kelvo::DSI::DSI_CONN_SUPPORTED_SQL_WCHAR_CONVERSIONS, wide},
            {Kelvo::DSI::DSI_CONN_SUPPORTED_SQL_WVARCHAR_CONVERSIONS, wide},
            {Kelvo::DSI::DSI_CONN_SUPPORTED_SQL_CHAR_CONVERSIONS, 0},
            {Kelvo::DSI::DSI_CONN_SUPPORTED_SQL_VARCHAR_CONVERSIONS, 0},
            {Kelvo::DSI::DSI_CONN_SUPPORTED_SQL_DATE_CONVERSIONS, wide},
            {Kelvo::DSI::DSI_CONN_SUPPORTED_SQL_TIME_CONVERSIONS, 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_id);
            EXPECT_EQ(c.m_expected, fixture.UInt32Property(c.m_id));
        }
    }

    TEST(ConnectPropertiesTest, VersionTextsParseIntoMajorMinorAndHotFix)
    {
        struct Case
        {
            const char* m_text;
            bool m_parsed;
            std::uint16_t m_major;
            std::uint16_t m_minor;
            std::uint16_t m_patch;
        };
        // Major and minor are required, the third part is not. "3.4" and "3.5.0-SNAPSHOT" succeed
        // and leave the patch at its starting value, while "70000.1" fails because 70000 is more
        // than 65535, the most 16 bits hold.
        const Case cases[] = {
            {"3.4.1", true, 3, 4, 1},
            {"3.4", true, 3, 4, 99},            // no hot-fix: logged, the patch kept
            {"3.5.0-SNAPSHOT", true, 3, 5, 99}, // a hot-fix that is not a number: the same
            {"spark", false, 7, 7, 99},
            {"", false, 7, 7, 99},
            {"70000.1", false, 7, 7, 99}, // beyond 16 bits: nothing written
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_text);
            // Starting values that no parsed text in the table produces, so an output that was
            // left alone can be told from one that was written.
            std::uint16_t major = 7;
            std::uint16_t minor = 7;
            std::uint16_t patch = 99;
            EXPECT_EQ(c.m_parsed, Kelvo::Tolva::ParseVersionString(c.m_text, nullptr, major, minor, &patch));
            EXPECT_EQ(c.m_major, major);
            EXPECT_EQ(c.m_minor, minor);
            EXPECT_EQ(c.m_patch, patch);
        }
        // A catalog name made only of identifier characters goes unquoted when allowed.
        EXPECT_EQ("use CATALOG main_2", Kelvo::Tolva::BuildUseCatalogStatement("main_2", true));
        // The hyphen is not an identifier character, so the name is quoted even though leaving the
        // quotes out is allowed.
        EXPECT_EQ("use CATALOG `main-2`", Kelvo::Tolva::BuildUseCatalogStatement("main-2", true));
        // The flag decides first: without it, even a plain name is quoted.
        EXPECT_EQ("use CATALOG `main_2`", Kelvo::Tolva::BuildUseCatalogStatement("main_2", false));
    }
}
