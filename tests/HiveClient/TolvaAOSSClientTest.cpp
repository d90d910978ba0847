// Discovery through the status endpoints of the loopback servers: which services are taken,
// in which order, and how failures of one endpoint are kept while the next is asked.
#include "HiveClient/TolvaAOSSClient.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "DriverCommon/TolvaSettings.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "shared-thriftextension/HttpTestSupport.h"

namespace
{
    using Kelvo::Tolva::TolvaAOSSClient;
    using Kelvo::Tolva::TolvaSettings;
    using KelvoTest::ServiceTestServer;

    /// Settings of one discovery run, with the locks they need.
    struct AOSSClientTestSettings
    {
        // Members are built in declaration order and destroyed in reverse, so the locks must stand
        // before m_settings, whose initializer takes their addresses.
        Kelvo::Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
    };

    using AOSSClientTestServers = std::vector<std::pair<std::string, int>>;

    // Asks for servers until GetNextServer returns an empty result and keeps host and port in the
    // order received. The same error string goes into every call, so after the drain a test can
    // check what failed endpoints left there even when a later one delivered servers.
    AOSSClientTestServers AOSSClientTestDrain(TolvaAOSSClient& io_client, std::string& io_errorText)
    {
        AOSSClientTestServers servers;
        while (auto server = io_client.GetNextServer(io_errorText))
        {
            servers.emplace_back(server->m_host, server->m_port);
        }
        return servers;
    }

    // The length is computed from the body, so it stays right when a test changes its text: the
    // body "no" gives Content-Length: 2. in_status holds both code and reason, as in "404 Not
    // Found".
    std::string AOSSClientTestReply(const std::string& in_status, const std::string& in_body)
    {
        return "HTTP/1.1 " + in_status + "\r\nContent-Length: " + std::to_string(in_body.size()) + "\r\n\r\n" +
               in_body;
    }

    TEST(TolvaAOSSClientTest, TakesStatusOneServersInOrderWithHostFallback)
    {
        ServiceTestServer server;
        server.SetStatusServices({{"host-a", "10.0.0.1", 10001, 1},
                                  {"host-b", "10.0.0.2", 10002, 0},
                                  {"", "10.0.0.3", 10003, 1}});
        // Both passes ask the same server, but each has fresh settings and a fresh client, so no
        // discovery progress carries over from one to the other.
        for (bool useConnectionHost : {true, false})
        {
            AOSSClientTestSettings holder;
            TolvaSettings& settings = holder.m_settings;
            settings.m_host = "127.0.0.1:" + std::to_string(server.HttpPort());
            settings.m_isAOSSUseConnectionHost = useConnectionHost;
            TolvaAOSSClient client(settings, nullptr);
            std::string errors;
            // Port 10002 is absent from both lists because its status is 0. The third service has
            // an empty host: with the connection host in use the result keeps that empty name,
            // otherwise it is 10.0.0.3.
            const AOSSClientTestServers expected =
                useConnectionHost ? AOSSClientTestServers{{"host-a", 10001}, {"", 10003}}
                                  : AOSSClientTestServers{{"10.0.0.1", 10001}, {"10.0.0.3", 10003}};
            EXPECT_EQ(expected, AOSSClientTestDrain(client, errors)) << useConnectionHost;
            EXPECT_EQ("", errors);
        }
    }

    TEST(TolvaAOSSClientTest, MissingConnectionHostFallsBackForTheRestOfTheResponse)
    {
        KelvoTest::LoopbackHttpServer http;
        // The first element has no connection_host, and the second is expected by its address a2
        // although it names h2. The third and fourth have a status that is not the integer 1,
        // namely the string "1" and 1.5, so they are passed over.
        http.AddReply(AOSSClientTestReply(
            "200 OK", "{\"services\":[{\"connection_address\":\"a1\",\"port\":1,\"status\":1},"
                      "{\"connection_host\":\"h2\",\"connection_address\":\"a2\",\"port\":2,\"status\":1},"
                      "{\"connection_address\":\"a3\",\"port\":3,\"status\":\"1\"},"
                      "{\"connection_address\":\"a4\",\"port\":4,\"status\":1.5},"
                      "{\"connection_address\":\"a5\",\"status\":1}]}"));
        AOSSClientTestSettings holder;
        TolvaSettings& settings = holder.m_settings;
        settings.m_host = "127.0.0.1:" + std::to_string(http.Port());
        TolvaAOSSClient client(settings, nullptr);
        std::string errors;
        EXPECT_EQ((AOSSClientTestServers{{"a1", 1}, {"a2", 2}}), AOSSClientTestDrain(client, errors));
        // The element without a port is reported, the others are not.
        EXPECT_NE(std::string::npos, errors.find("port"));
        // Equal first and last positions mean the message is not repeated, so elements skipped for
        // their status add none.
        EXPECT_EQ(errors.find("Error occurred"), errors.rfind("Error occurred"));
    }

    TEST(TolvaAOSSClientTest, FailingEndpointsAreKeptAndTheNextIsTried)
    {
        KelvoTest::LoopbackHttpServer http;
        // One reply is used per request, in this order, and each fails at a later step: the HTTP
        // status, the JSON parsing, then the lookup of the services list.
        http.AddReply(AOSSClientTestReply("404 Not Found", "no"));
        http.AddReply(AOSSClientTestReply("200 OK", "{not json"));
        http.AddReply(AOSSClientTestReply("200 OK", "{\"other\":[]}"));
        ServiceTestServer server;
        server.SetStatusServices({{"good", "127.0.0.1", 4242, 1}});
        const std::string bad = "127.0.0.1:" + std::to_string(http.Port());
        AOSSClientTestSettings holder;
        TolvaSettings& settings = holder.m_settings;
        // The bad endpoint is listed three times to use up the three replies. The double comma and
        // the trailing one make empty entries, which must cause neither a request nor an error.
        settings.m_host = bad + ",," + bad + "," + bad + ",127.0.0.1:" + std::to_string(server.HttpPort()) + ",";
        TolvaAOSSClient client(settings, nullptr);
        std::string errors;
        EXPECT_EQ((AOSSClientTestServers{{"good", 4242}}), AOSSClientTestDrain(client, errors));
        std::size_t count = 0;
        // Each search resumes one character past the last match, so the loop counts how often the
        // failing endpoint is named, expected once per failure.
        for (std::size_t at = errors.find(bad); std::string::npos != at; at = errors.find(bad, at + 1))
        {
            ++count;
        }
        EXPECT_EQ(3u, count) << errors;
        EXPECT_NE(std::string::npos, errors.find("404")) << errors;
        // Three entries and three requests: a failed endpoint is not asked again.
        EXPECT_EQ(3u, http.Requests().size());
        EXPECT_EQ("GET /status/json/ HTTP/1.1", http.Requests()[0].m_requestLine);
    }

    TEST(TolvaAOSSClientTest, ListOfOnlyCommasAsksNobody)
    {
        AOSSClientTestSettings holder;
        TolvaSettings& settings = holder.m_settings;
        settings.m_host = ",,,";
        TolvaAOSSClient client(settings, nullptr);
        std::string errors;
        EXPECT_TRUE(AOSSClientTestDrain(client, errors).empty());
        EXPECT_EQ("", errors);
    }

    TEST(TolvaAOSSClientTest, BasicAuthIsSentWhenAsked)
    {
        KelvoTest::LoopbackHttpServer http;
        // An empty list is a valid answer, so the drain ends without servers and the recorded
        // request can be examined.
        http.AddReply(AOSSClientTestReply("200 OK", "{\"services\":[]}"));
        AOSSClientTestSettings holder;
        TolvaSettings& settings = holder.m_settings;
        settings.m_host = "127.0.0.1:" + std::to_string(http.Port());
        settings.m_aossAuthMech = 3;
        settings.m_aossUserName = "bob";
        settings.m_aossPassword = "pw";
        TolvaAOSSClient client(settings, nullptr);
        std::string errors;
        EXPECT_TRUE(AOSSClientTestDrain(client, errors).empty());
        // This must stop the test on failure, since the next line indexes the first request.
        ASSERT_EQ(1u, http.Requests().size());
        // Basic credentials are the base64 form of user name, colon and password, here bob:pw.
        EXPECT_EQ("Basic Ym9iOnB3", http.Requests()[0].Header("Authorization"));
    }
}
