// Where telemetry goes and with which credentials, and what the service's reply to a post
// makes the driver log.

#include <tuple>

#include <gtest/gtest.h>

#include "DriverCommon/TolvaSettings.h"
#include "Core/TolvaTelemetryPost.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/RecordingLogger.h"
#include "shared-thriftextension/TETestSupport.h"

namespace
{
    using namespace Kelvo::Tolva;

    struct TelemetryPostTest : public ::testing::Test
    {
        TelemetryPostTest()
        {
            m_settings.m_transportMode = 2;
            m_settings.m_sslSettings.m_enableSSL = true;
            m_settings.m_port = 443;
        }

        Kelvo::Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
    };

    TEST_F(TelemetryPostTest, TheUrlIsTheConnectionsOwnHostAndPortOverTls)
    {
        struct Case
        {
            const char* m_host;
            std::uint16_t m_port;
            std::int32_t m_transport;
            bool m_tls;
            const char* m_url;
        };
        const Case cases[] = {
            {"svc.example", 443, 2, true, "https://svc.example/telemetry-ext"},
            {"svc.example", 8443, 2, true, "https://svc.example:8443/telemetry-ext"},
            {"10.0.0.5", 443, 2, true, "https://10.0.0.5/telemetry-ext"},
            {"::1", 9443, 2, true, "https://[::1]:9443/telemetry-ext"},
            {"[fe80::1]", 443, 2, true, "https://[fe80::1]/telemetry-ext"},
            // Not the connection's channel, or a host that would move the request elsewhere.
            {"svc.example", 443, 2, false, nullptr},
            {"svc.example", 443, 1, true, nullptr},
            {"svc.example", 443, 0, true, nullptr},
            {"", 443, 2, true, nullptr},
            {"evil.example/x", 443, 2, true, nullptr},
            {"user@evil.example", 443, 2, true, nullptr},
            {"svc.example#frag", 443, 2, true, nullptr},
            {"svc.example?q", 443, 2, true, nullptr},
            {"svc.example\r\nX: y", 443, 2, true, nullptr},
            {"[svc.example]", 443, 2, true, nullptr},
            {"[::1", 443, 2, true, nullptr},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_host);
            m_settings.m_host = c.m_host;
            m_settings.m_port = c.m_port;
            m_settings.m_transportMode = c.m_transport;
            m_settings.m_sslSettings.m_enableSSL = c.m_tls;
            std::string url = "left over";
            EXPECT_EQ(nullptr != c.m_url, GetTelemetryUrl(m_settings, url));
            EXPECT_EQ((nullptr != c.m_url) ? c.m_url : "", url);
        }
    }

    TEST(TelemetryOriginTest, HostAndPortOfTheRequests)
    {
        const std::tuple<const char*, std::uint16_t, const char*> cases[] = {
            {"svc.example", 443, "https://svc.example"},
            {"svc.example", 10000, "https://svc.example:10000"},
            {"2001:db8::5", 443, "https://[2001:db8::5]"},
            {"[2001:db8::5]", 8443, "https://[2001:db8::5]:8443"},
            {"a/b", 443, ""},
            {"", 443, ""},
        };
        for (const auto& [host, port, origin] : cases)
        {
            std::string text = "left over";
            EXPECT_EQ('\0' != *origin, GetTelemetryOrigin(host, port, text)) << host;
            EXPECT_EQ(origin, text) << host;
        }
    }

    TEST_F(TelemetryPostTest, OnlyTokenMechanismsSendABearer)
    {
        m_settings.m_pwd = "dapi-personal-token";
        m_settings.SetAccessToken("oauth-access-token");
        std::string header;
        m_settings.m_authMech = 3;
        ASSERT_TRUE(GetTelemetryAuthorizationHeader(m_settings, header));
        EXPECT_EQ("Authorization: Bearer dapi-personal-token", header);
        m_settings.m_authMech = 11;
        ASSERT_TRUE(GetTelemetryAuthorizationHeader(m_settings, header));
        EXPECT_EQ("Authorization: Bearer oauth-access-token", header);
        for (const std::int32_t mechanism : {0, 1, 2, 4, 6, 12})
        {
            m_settings.m_authMech = mechanism;
            EXPECT_FALSE(GetTelemetryAuthorizationHeader(m_settings, header)) << mechanism;
            EXPECT_EQ("", header);
        }
    }

    TEST(TelemetryPostReplyTest, RepliesAreLoggedNotActedOn)
    {
        struct Case
        {
            const char* m_name;
            std::string m_body;
            std::size_t m_count;
            std::vector<std::string> m_logged;
            std::vector<std::string> m_notLogged;
        };
        const Case cases[] = {
            {"success", R"({"numProtoSuccess":2,"errors":[]})", 2, {}, {"Mismatch", "Error"}},
            {"fewer accepted", R"({"numProtoSuccess":1})", 2, {"Mismatch in numProtoSuccess (1) and processed logs (2)."}, {}},
            {"negative count", R"({"numProtoSuccess":-1})", 1, {"Mismatch in numProtoSuccess (-1) and processed logs (1)."}, {}},
            {"errors", R"({"errors":[{"message":"m","errorType":{"value":"t"}},{"message":"n","errorType":"plain"},7]})", 1,
             {"Error Message: m", "Error Type: t", "Error Message: n"}, {"Error Type: plain"}},
            {"count of another type", R"({"numProtoSuccess":"1"})", 2, {}, {"Mismatch"}},
            {"empty", "", 1, {"Empty response received."}, {}},
            {"not JSON", "<html>", 1, {"Failed to parse response JSON."}, {}},
            {"an array", "[1]", 1, {}, {"Failed", "Mismatch"}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            KelvoTest::RecordingLogger log;
            ReadTelemetryPostReply(c.m_body, c.m_count, &log);
            for (const std::string& text : c.m_logged)
            {
                EXPECT_TRUE(KelvoTest::AnyLogContains(log, text)) << text;
            }
            for (const std::string& text : c.m_notLogged)
            {
                EXPECT_FALSE(KelvoTest::AnyLogContains(log, text)) << text;
            }
        }
    }
}
