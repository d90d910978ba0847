/*
 * Tests a connection of the driver core from creation through disconnect, with service clients
 * that record statements instead of reaching a server. All tests but one share a fixture that
 * installs those clients and then builds the driver and its environment. Each test makes its own
 * connection from it, writes capability flags straight into the settings record to imitate a
 * server, and reads the effect back through managers, properties or statements. The recording
 * clients keep what they saw in process-wide statics, which the fixture clears at the start of
 * each test.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "Core/TolvaCoreTestSupport.h"
#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "Core/TolvaODBCSemantics.h"
#include "Core/TolvaStatement.h"
#include "Core/TolvaTelemetryHandler.h"
#include "DataEngine/HDFSFileManager.h"
#include "DataEngine/TolvaTemporaryTableManager.h"
#include "shared-driversupport/DSTestSupport.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIStmtProperties.h"
#include "DSI/IDataEngine.h"
#include "DSI/IQueryExecutor.h"
#include "HiveClient/TolvaSSPropertyManager.h"
#include "HiveClient/TolvaSessionManager.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"

namespace
{
    using Kelvo::Support::AttributeData;
    using Kelvo::Support::ErrorException;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Tolva::TolvaConnection;

    /// The number of a connection log file name ("..._connection_<n>.log").
    std::uint64_t LogNumber(TolvaConnection& in_connection)
    {
        const std::string path = in_connection.GetConnectionLog()->GetLogFilePath();
        std::smatch match;
        const std::regex pattern("_connection_([0-9]+)\\.log$");
        // A search rather than a full match, because the path also holds a folder and a prefix;
        // the `$` in the pattern keeps digits elsewhere in the path from being taken for the
        // number.
        if (!std::regex_search(path, match, pattern))
        {
            // FAIL() returns without a value and so cannot be used in a function with a result;
            // this records the failure and lets the caller go on with 0.
            ADD_FAILURE() << "not a connection log: " << path;
            return 0;
        }
        return std::stoull(match[1].str());
    }

    // The key is compared instead of the text, so these checks do not depend on the wording or
    // language of the message files.
    std::string MessageKeyOf(const ErrorException& in_exception)
    {
        return in_exception.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
    }

    // Member order matters: the recording clients are installed before the driver objects exist
    // and are removed only after those are destroyed. GoogleTest builds a new fixture object for
    // each test, which also resets the recorded statics.
    struct ConnectionFixture : public ::testing::Test
    {
        KelvoTest::ScopedRecordingClients m_clients;
        // The connect test needs the message files, since it renders an error to text; the other
        // tests of the fixture compare keys only.
        KelvoTest::DriverCoreFixture m_core{KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}}};
    };

    TEST_F(ConnectionFixture, ConnectionLogsAreNumberedInCreationOrderAcrossADisconnect)
    {
        auto first = m_core.MakeConnection();
        const std::uint64_t number = LogNumber(*first);
        first->Disconnect();
        // Destroying the first connection must not give its number back for reuse.
        first.reset();
        auto second = m_core.MakeConnection();
        // The check is relative because the counter belongs to the process and earlier tests may
        // have used numbers: if the first log is number 4, the second must be 5.
        EXPECT_EQ(number + 1, LogNumber(*second));
        // The connection keeps its log across a disconnect.
        Kelvo::Tolva::TolvaLogger* const log = second->GetConnectionLog();
        second->Disconnect();
        EXPECT_EQ(log, second->GetConnectionLog());
    }

    TEST_F(ConnectionFixture, DriverVersionAttributeReadsBackBeforeAndAfterDisconnect)
    {
        auto connection = m_core.MakeConnection();
        // Round 0 checks a fresh connection and round 1 the same one after its disconnect. The
        // second round also disconnects an already disconnected connection, which must not throw.
        for (int round = 0; round < 2; ++round)
        {
            ASSERT_TRUE(connection->IsCustomProperty(30000));
            EXPECT_EQ(Kelvo::Support::ATTR_WSTRING, connection->GetCustomPropertyType(30000));
            EXPECT_EQ(kelvo_wstring(u"2.12.1.1001"), connection->GetCustomProperty(30000)->GetWStringValue());
            connection->Disconnect();
        }
        // The neighbouring identifier shows both answers for an unknown attribute: the query
        // returns false, while reading the value throws.
        EXPECT_FALSE(connection->IsCustomProperty(30001));
        EXPECT_THROW(connection->GetCustomProperty(30001), ErrorException);
    }

    TEST_F(ConnectionFixture, AReconnectKeepsQuotedIdentifierAndUniqueNameHandling)
    {
        auto connection = m_core.MakeConnection();
        // `auto` takes a copy of the list, so whatever the disconnect does to the factory's own
        // list cannot change what is compared later.
        const auto before = connection->GetClientFactory()->GetSSPropertyManagers();
        // Fatal on a mismatch, because the next lines index both elements.
        ASSERT_EQ(2u, before.size());
        EXPECT_EQ("hive.support.quoted.identifiers", before[0]->GetSSPKeyName());
        EXPECT_EQ("hive.resultset.use.unique.column.names", before[1]->GetSSPKeyName());

        connection->Disconnect();
        const auto after = connection->GetClientFactory()->GetSSPropertyManagers();
        // Vector equality also covers length and order, so the two managers must come back in the
        // same positions.
        EXPECT_EQ(before, after);
    }

    TEST_F(ConnectionFixture, DisconnectResetsTheSettingsAndTheNames)
    {
        auto connection = m_core.MakeConnection();
        // Both flags are set by hand, as no connect has run; they give the disconnect something to
        // reset.
        connection->GetSettings().m_isServerSupportsCatalogs = true;
        connection->GetSettings().m_isConnected = true;
        // Set through the manager only; the next two checks show that the session manager and the
        // catalog property follow.
        connection->GetCurrentDatabaseManager()->SetCurrentCatalog("main");
        EXPECT_EQ("main", connection->GetSessionManager()->GetInitialCatalog());
        EXPECT_EQ(kelvo_wstring(u"main"), connection->GetProperty(Kelvo::DSI::DSI_CONN_CURRENT_CATALOG)->GetWStringValue());

        connection->Disconnect();
        EXPECT_FALSE(connection->GetSettings().m_isConnected);
        EXPECT_FALSE(connection->GetSettings().m_isServerSupportsCatalogs);
        // The two names differ after a disconnect: the manager goes back to its synthetic catalog,
        // while the session manager holds an empty one.
        EXPECT_EQ("SPARK", connection->GetCurrentDatabaseManager()->GetCurrentCatalog());
        EXPECT_EQ("", connection->GetSessionManager()->GetInitialCatalog());
    }

    TEST_F(ConnectionFixture, CatalogChangesReachTheSessionManagerAndTheCatalogProperty)
    {
        auto connection = m_core.MakeConnection();
        connection->GetSettings().m_isServerSupportsCatalogs = true;
        auto* const manager = connection->GetCurrentDatabaseManager();
        KelvoTest::RecordingHiveClient client;
        // The doubled backtick inside the quotes stands for one, so the name is stored as cat`x
        // without the outer quotes.
        ASSERT_TRUE(manager->ExecuteDatabaseOrCatalogSettingStatement("USE CATALOG `cat``x`", &client, nullptr));
        EXPECT_EQ("cat`x", connection->GetSessionManager()->GetInitialCatalog());
        // Changing the catalog also moves the session manager to the default schema of the new
        // catalog.
        EXPECT_EQ("default", connection->GetSessionManager()->GetInitialSchema());
        ASSERT_TRUE(manager->ExecuteDatabaseOrCatalogSettingStatement("USE sales -- comment", &client, nullptr));
        EXPECT_EQ("sales", manager->GetCurrentDatabase());
        // Changing the schema leaves the catalog as it was.
        EXPECT_EQ(kelvo_wstring(u"cat`x"),
                  connection->GetProperty(Kelvo::DSI::DSI_CONN_CURRENT_CATALOG)->GetWStringValue());

        // On a server without catalogs the connection property names the synthetic catalog.
        connection->GetSettings().m_isServerSupportsCatalogs = false;
        // The new name is given to the manager, yet the property must not show it while the
        // catalog flag is off.
        manager->SetCurrentCatalog("other");
        EXPECT_EQ(kelvo_wstring(u"SPARK"), connection->GetProperty(Kelvo::DSI::DSI_CONN_CURRENT_CATALOG)->GetWStringValue());
    }

    TEST_F(ConnectionFixture, CommitWithoutServerTransactionsFollowsIgnoreTransactions)
    {
        auto connection = m_core.MakeConnection();
        try
        {
            connection->Commit();
            // FAIL() returns from the test, so under default GoogleTest settings it does not land
            // in the catch below.
            FAIL() << "a commit without transactions succeeded";
        }
        catch (const ErrorException& e)
        {
            EXPECT_EQ("FuncNotSupported", MessageKeyOf(e));
        }
        // The recording client would have added COMMIT to this list, so an empty list shows that
        // the refusal came before any request to the server.
        EXPECT_TRUE(KelvoTest::RecordingHiveClient::Statements().empty());
    }

    TEST_F(ConnectionFixture, ServerNameAndVersionTreatLivyAsSparkSql)
    {
        auto connection = m_core.MakeConnection();
        // The name is a process-wide static that the client reads when asked, so it has to be set
        // before the call below. The next fixture restores the default.
        KelvoTest::RecordingHiveClient::ServerName() = "Livy JDBC";
        // Starts as false, so the true checked below can only come from the call.
        bool isSparkSql = false;
        std::string version;
        connection->GetServerNameAndVersion(isSparkSql, version);
        EXPECT_TRUE(isSparkSql);
        EXPECT_TRUE(connection->GetSettings().m_isLivyServer);
        EXPECT_EQ("3.5.0", version);
        // An unknown version is asked of the server every time.
        connection->GetServerNameAndVersion(isSparkSql, version);
        EXPECT_EQ(2, KelvoTest::RecordingHiveClient::VersionRequests());
        // The answer 3.5.0 goes to the caller's string, but the setting still reads UNKNOWN, which
        // is why the second call asked the server again.
        EXPECT_EQ("UNKNOWN", connection->GetSettings().m_sparkVersion);
    }

    TEST_F(ConnectionFixture, ConnectRefusesWithOneClearError)
    {
        // With the default client the connect ends at the connection test, which reaches
        // for a server where none listens.
        const auto previous = Kelvo::Tolva::TolvaHiveClientFactory::SetClientCreator(nullptr);
        // Made after the creator was replaced, so that this connection works with the default
        // client and not the recording one.
        auto connection = m_core.MakeConnection();
        Kelvo::DSI::DSIConnSettingRequestMap settings;
        settings[kelvo_wstring(u"Host")] = Kelvo::Support::Variant(kelvo_wstring(u"localhost"));
        settings[kelvo_wstring(u"Port")] = Kelvo::Support::Variant(kelvo_wstring(u"9"));
        try
        {
            connection->Connect(settings);
            FAIL() << "the connect succeeded";
        }
        catch (const ErrorException& e)
        {
            EXPECT_EQ("TolvaConnFailedWithError", MessageKeyOf(e));
            EXPECT_EQ(Kelvo::Support::DIAG_COMM_LINK_FAILURE, e.GetDiagState());
            // Rendering the text through the driver's message source shows that the key is found
            // in the message files, which the key comparison alone would not.
            const kelvo_wstring text = e.GetLocalizedMessage(m_core.m_driver.GetMessageSource().Get(), "en-US");
            EXPECT_NE(std::string::npos, text.GetAsUTF8().find("The connection to the server failed")) << text.GetAsUTF8();
        }
        // An early return from FAIL() skips this line; the fixture's own client guard then still
        // puts back the creator it had replaced.
        Kelvo::Tolva::TolvaHiveClientFactory::SetClientCreator(previous);
    }

    TEST_F(ConnectionFixture, StatementsMarkQueryTimeoutAndMaxRowsWhenSet)
    {
        auto connection = m_core.MakeConnection();
        auto statement = connection->CreateStatement();
        // CreateStatement hands out the general statement interface, while the flags below exist
        // only on the driver's own type.
        auto* const tolva = dynamic_cast<Kelvo::Tolva::TolvaStatement*>(statement.get());
        ASSERT_NE(nullptr, tolva);
        EXPECT_FALSE(tolva->IsQueryTimeoutSet());
        EXPECT_FALSE(tolva->IsMaxRowsSet());
        // Zero still counts as set: the flag records that a value was assigned, not that it
        // differs from the default. The row limit must stay unmarked, as each property has its own
        // flag.
        tolva->SetProperty(Kelvo::DSI::DSI_STMT_QUERY_TIMEOUT, AttributeData::MakeNewUIntNativeAttributeData(0));
        EXPECT_TRUE(tolva->IsQueryTimeoutSet());
        EXPECT_FALSE(tolva->IsMaxRowsSet());
        tolva->SetProperty(Kelvo::DSI::DSI_STMT_MAX_ROWS, AttributeData::MakeNewUIntNativeAttributeData(5));
        EXPECT_TRUE(tolva->IsMaxRowsSet());

        // The client is made once and kept.
        EXPECT_EQ(tolva->GetClient(), tolva->GetClient());

        // The data engine refuses an empty text before anything reaches the server.
        auto engine = statement->CreateDataEngine();
        try
        {
            // Both the message key and the diagnostic state are checked below, since an
            // application may see either.
            engine->Prepare(kelvo_wstring(u""), false);
            FAIL() << "an empty statement was prepared";
        }
        catch (const ErrorException& e)
        {
            EXPECT_EQ("TolvaEmptyStatementString", MessageKeyOf(e));
            EXPECT_EQ(Kelvo::Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH, e.GetDiagState());
        }
    }

    TEST_F(ConnectionFixture, PrimaryKeysGetNoCatalogWhateverTheCurrentOne)
    {
        auto connection = m_core.MakeConnection();
        connection->SetCurrentCatalog("main");
        auto statement = connection->CreateStatement();
        Kelvo::Tolva::TolvaODBCSemantics semantics;
        // Identifier 8 yields a null catalog although main is current, while 5 and 11 yield main
        // under the same settings.
        EXPECT_TRUE(semantics.GetCatalogName(8, statement.get()).IsNull());
        EXPECT_EQ(kelvo_wstring(u"main"), semantics.GetCatalogName(5, statement.get()));
        EXPECT_EQ(kelvo_wstring(u"main"), semantics.GetCatalogName(11, statement.get()));
        // With this flag on, 11 changes from main to null, and 12 gives null too.
        connection->GetSettings().m_isServerProtocolV1OrLaterForProcedures = true;
        EXPECT_TRUE(semantics.GetCatalogName(11, statement.get()).IsNull());
        EXPECT_TRUE(semantics.GetCatalogName(12, statement.get()).IsNull());
        // The second flag overrides the first for 12, which returns to the current catalog main.
        connection->GetSettings().m_isGetProceduresWithShowFunctionsQuery = true;
        EXPECT_EQ(kelvo_wstring(u"main"), semantics.GetCatalogName(12, statement.get()));
    }

    /// Telemetry whose stop fails, so that a disconnect fails.
    class FailingTelemetry : public Kelvo::Tolva::TolvaTelemetryHandler
    {
    public:
        // Disconnect calls this, so the exception comes out of the middle of the disconnect.
        void OnThreadExit() override
        {
            throw ErrorException(Kelvo::Support::DIAG_GENERAL_ERROR, 100, kelvo_wstring(u"TolvaHS2CloseOperationError"));
        }
    };

    TEST(TolvaConnectionLifetimeTest, ADisconnectFailingInTheDestructorIsLoggedNotThrown)
    {
        // Builds its own core instead of using the fixture, because it needs a log level at which
        // errors are written to the file.
        KelvoTest::DriverCoreFixture core{KelvoTest::SettingMap{{"LogLevel", "6"}}};
        auto connection = core.MakeConnection();
        connection->SetTelemetryHandler(std::make_unique<FailingTelemetry>());
        // Shows first that the handler makes a direct disconnect throw; otherwise the destructor
        // check below would prove nothing.
        EXPECT_THROW(connection->Disconnect(), ErrorException);
        // The path is copied now because the connection, and its logger with it, is gone after the
        // reset.
        const std::string path = connection->GetConnectionLog()->GetLogFilePath();
        // Destructors are noexcept by default, so an exception leaving this one would normally end
        // the process rather than show up as a failed expectation.
        EXPECT_NO_THROW(connection.reset());
        const std::string log = KelvoTest::ReadFileText(path);
        // Without an installed driver the record names the key rather than its text.
        const std::size_t error = log.find("ERROR");
        ASSERT_NE(std::string::npos, error) << log;
        // The search starts at the ERROR mark, so the key must follow it and not merely occur
        // earlier in the log.
        EXPECT_NE(std::string::npos, log.find("TolvaHS2CloseOperationError", error)) << log;
    }

    TEST_F(ConnectionFixture, TemporaryTablesAndFilesAreMadeOnceUntilDisconnect)
    {
        auto connection = m_core.MakeConnection();
        // Set before the file manager is first requested, whose address is then checked to contain
        // this host.
        connection->GetSettings().m_webHDFSHost = "files.example";
        auto statement = connection->CreateStatement();
        auto* const tolva = dynamic_cast<Kelvo::Tolva::TolvaStatement*>(statement.get());
        ASSERT_NE(nullptr, tolva);
        Kelvo::Tolva::TolvaTemporaryTableManager* const tables = tolva->GetTemporaryTableManager();
        // The statement and its connection must hand out the same object, not one manager each.
        EXPECT_EQ(tables, connection->GetTemporaryTableManager());
        EXPECT_EQ("SPARK", tables->GetCatalog());
        // The settings give only a host here, so the port 50070 in the address is the default.
        EXPECT_EQ("files.example:50070", connection->GetHDFSFileManager()->GetAddress());
        statement.reset();
        connection->Disconnect();
        // A fresh record after the disconnect: the default host is empty again.
        EXPECT_EQ(":50070", connection->GetHDFSFileManager()->GetAddress());
    }

    TEST_F(ConnectionFixture, PromptDialogNeverPrompts)
    {
        auto connection = m_core.MakeConnection();
        Kelvo::DSI::DSIConnSettingResponseMap response;
        Kelvo::DSI::DSIConnSettingRequestMap settings;
        // Only the false result is checked, for an empty request and null or zero arguments.
        EXPECT_FALSE(connection->PromptDialog(response, settings, nullptr, static_cast<Kelvo::DSI::DSIPromptType>(0)));
    }
}
