// A connection against the service test server: the connect opens the negotiated session
// through the client factory, statements run on it through their own clients, the
// connection's property managers follow them, and the disconnect closes the session.
#include <gtest/gtest.h>

#include "Core/TolvaCoreTestSupport.h"
#include "Core/TolvaStatement.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "HiveClient/TolvaUniqueColumnNameManager.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/Variant.h"

namespace
{
    using Kelvo::Support::kelvo_wstring;

    TEST(TolvaConnectionServiceTest, ConnectStatementsAndDisconnectShareOneNegotiatedSession)
    {
        KelvoTest::ServiceTestServer server;
        KelvoTest::ServiceScenario set;
        set.m_pattern = "set .*";
        set.m_hasResultSet = false;
        server.AddScenario(set);
        // The default clients: the ones that reach a server.
        const auto previous = Kelvo::Tolva::TolvaHiveClientFactory::SetClientCreator(nullptr);
        {
            KelvoTest::DriverCoreFixture core{KelvoTest::SettingMap{{"ERRORMESSAGESPATH", KELVO_CORE_MESSAGES}}};
            auto connection = core.MakeConnection();
            Kelvo::DSI::DSIConnSettingRequestMap settings;
            settings[kelvo_wstring(u"Host")] = Kelvo::Support::Variant(kelvo_wstring(u"localhost"));
            settings[kelvo_wstring(u"Port")] =
                Kelvo::Support::Variant(kelvo_wstring::CreateFromUTF8(std::to_string(server.Port())));
            settings[kelvo_wstring(u"ThriftTransport")] = Kelvo::Support::Variant(kelvo_wstring(u"0"));
            settings[kelvo_wstring(u"AuthMech")] = Kelvo::Support::Variant(kelvo_wstring(u"0"));
            settings[kelvo_wstring(u"SSP_spark.sql.session.timeZone")] = Kelvo::Support::Variant(kelvo_wstring(u"UTC"));
            connection->Connect(settings);

            const auto opens = server.Requests("OpenSession");
            ASSERT_EQ(1u, opens.size());
            const auto& request = opens[0].As<apache::hive::service::cli::thrift::TOpenSessionReq>();
            // The connection applies its server-side properties as statements, keys in lower
            // case, on the new session.
            EXPECT_EQ(0u, request.configuration.count("spark.sql.session.timezone"));
            const auto statements = server.Requests("ExecuteStatement");
            ASSERT_EQ(1u, statements.size());
            EXPECT_EQ("set spark.sql.session.timezone=UTC",
                      statements[0].As<apache::hive::service::cli::thrift::TExecuteStatementReq>().statement);
            EXPECT_FALSE(opens[0].Sent(1));
            EXPECT_FALSE(opens[0].Sent(2));
            EXPECT_FALSE(opens[0].Sent(3));
            EXPECT_EQ(1, server.OpenSessions());

            {
                auto statement = connection->CreateStatement();
                auto* const tolva = dynamic_cast<Kelvo::Tolva::TolvaStatement*>(statement.get());
                ASSERT_NE(nullptr, tolva);
                tolva->GetClient()->ExecuteStatement("set hive.resultset.use.unique.column.names=true", nullptr);
                EXPECT_TRUE(connection->GetUniqueColumnNameManager()->IsUniqueColumnNameEnabled(tolva->GetClient()));
            }
            // The statement ran on the connection's session.
            EXPECT_EQ(1u, server.Requests("OpenSession").size());
            connection->Disconnect();
            EXPECT_EQ(0, server.OpenSessions());
        }
        Kelvo::Tolva::TolvaHiveClientFactory::SetClientCreator(previous);
    }
}
