// The OCI token refresher: when it refreshes, what it signs and sends, what it stores, and how
// it gives up.
#include "HiveClient/OCITokenRefreshHandler.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "HiveClient/OCITokenRefreshTestSupport.h"
#include "shared-thriftextension/HttpTestSupport.h"

using namespace KelvoTest;
using Kelvo::Tolva::OCITokenRefreshHandler;

namespace
{
    TEST(OCITokenRefreshHandler, TheIntervalFollowsExpiryFailuresAndGivingUp)
    {
        struct Case
        {
            std::int64_t m_expiresIn;
            std::int32_t m_failures;
            std::uint64_t m_expected;
        };
        // With 600 seconds left and no failure the wait is 300. With 120 left it is 0, not half
        // the time, so a token that near its end is refreshed at once. One to five failures give a
        // fixed 3 seconds whatever the expiry, and the sixth ends refreshing.
        for (const Case& test : {Case{600, 0, 300}, Case{120, 0, 0}, Case{600, 1, 3}, Case{600, 5, 3},
                                 Case{600, 6, OCITokenRefreshHandler::NO_FURTHER_REFRESH_SECONDS}})
        {
            SCOPED_TRACE(std::to_string(test.m_expiresIn) + "/" + std::to_string(test.m_failures));
            OCIRefreshFixture fixture;
            fixture.m_settings.m_ociSettings.m_tokenExpiry = OCIRefreshNow() + test.m_expiresIn;
            fixture.m_settings.m_ociSettings.m_tokenRefreshFailureCount = test.m_failures;
            // A second may pass between the two clock readings.
            const std::uint64_t interval = fixture.Handler().GetHeartbeatInterval();
            EXPECT_LE(interval, test.m_expected);
            // Adding one on the left keeps the unsigned arithmetic from wrapping at 0. For an
            // expected 300 this accepts 299 and 300, for an expected 0 just 0.
            EXPECT_GE(interval + 1, test.m_expected);
        }
    }

    TEST(OCITokenRefreshHandler, TheBodyIsJsonWhateverTheToken)
    {
        EXPECT_EQ("{\"currentToken\":\"abc\"}", OCITokenRefreshHandler::BuildRequestBody("abc"));
        // A quote and a backslash in the token must each gain a backslash, or the token would end
        // the JSON string early or change its meaning.
        EXPECT_EQ("{\"currentToken\":\"a\\\"b\\\\c\"}", OCITokenRefreshHandler::BuildRequestBody("a\"b\\c"));
    }

    TEST(OCITokenRefreshHandler, TheUrlSplitsIntoHostPartAndPath)
    {
        std::string host;
        std::string path;
        OCITokenRefreshHandler::SplitRefreshUrl("https://auth.example.test/v1/authentication/refresh", host, path);
        EXPECT_EQ("https://auth.example.test", host);
        EXPECT_EQ("/v1/authentication/refresh", path);
        // The same two strings are used again, so the second call must replace their contents and
        // not append. The port stays with the host part, and the path keeps its leading slash.
        OCITokenRefreshHandler::SplitRefreshUrl("http://127.0.0.1:8080/v1/x", host, path);
        EXPECT_EQ("http://127.0.0.1:8080", host);
        EXPECT_EQ("/v1/x", path);
    }

    TEST(OCITokenRefreshHandler, TheSignedRequestVerifiesAndTheWholeAnswerIsStored)
    {
        OCIRefreshFixture fixture;
        // Larger than any single chunk libcurl delivers.
        const std::int64_t expiry = OCIRefreshNow() + 3600;
        const std::string token = OCIRefreshJwt(expiry, 100000);
        fixture.m_server.SetRefreshToken(token);
        // Starts above zero so that the reset by a successful refresh can be seen.
        fixture.m_settings.m_ociSettings.m_tokenRefreshFailureCount = 2;
        fixture.Handler().HandleSendHeartbeat();

        EXPECT_EQ(token, fixture.m_settings.m_ociSettings.GetSecurityToken());
        // The fixture starts with an expiry 60 seconds ahead, so this value can come just from the
        // exp claim of the new token.
        EXPECT_EQ(expiry, fixture.m_settings.m_ociSettings.m_tokenExpiry);
        EXPECT_EQ(0, fixture.m_settings.m_ociSettings.m_tokenRefreshFailureCount);

        const std::vector<HttpRecordedRequest> requests = fixture.m_server.Http().Requests();
        ASSERT_EQ(1u, requests.size());
        const HttpRecordedRequest& request = requests[0];
        // Body and key id both carry the token that was current when the request was made, not the
        // one that came back.
        EXPECT_EQ("{\"currentToken\":\"old-token\"}", request.m_body);
        EXPECT_TRUE(fixture.Verifies(request));
        // The key id is the text ST$ followed by the token, all inside the quotes of the
        // Authorization header.
        EXPECT_NE(std::string::npos, request.Header("Authorization").find("keyId=\"ST$old-token\""));
    }

    TEST(OCITokenRefreshHandler, RetriesStopAfterTheMaximumWithOneErrorLine)
    {
        OCIRefreshFixture fixture;
        // Nothing answers: every attempt fails.
        fixture.m_server.SetRefreshToken("");
        // Eight calls go past the limit on purpose: the first attempt and five retries reach the
        // server, and calls seven and eight must send nothing.
        for (int attempt = 1; attempt <= 8; ++attempt)
        {
            fixture.Handler().HandleSendHeartbeat();
        }
        EXPECT_EQ(6u, fixture.m_server.Http().Requests().size());
        EXPECT_EQ(OCITokenRefreshHandler::NO_FURTHER_REFRESH_SECONDS, fixture.Handler().GetHeartbeatInterval());
        // Failed refreshes leave the stored token as it was, so requests can go on using it.
        EXPECT_EQ("old-token", fixture.m_settings.m_ociSettings.GetSecurityToken());
        int warnings = 0;
        int errors = 0;
        for (const RecordingLogger::Entry& entry : fixture.m_logger.Entries())
        {
            warnings += (std::string::npos != entry.m_message.find("The driver will retry for the")) ? 1 : 0;
            errors += (std::string::npos != entry.m_message.find("Token cannot be refreshed after retried for 5 times."))
                          ? 1
                          : 0;
        }
        // Six failures give five retry warnings and one final error. The two calls after giving up
        // add neither, which keeps a long-lived connection from filling the log.
        EXPECT_EQ(5, warnings);
        EXPECT_EQ(1, errors);
    }

    TEST(OCITokenRefreshHandler, WithoutAPrivateKeyNothingIsSent)
    {
        OCIRefreshFixture fixture;
        // The key is emptied before Handler() is first called, so the handler is built on settings
        // without one. The fixture keeps its own reference to the key, which its destructor still
        // frees.
        fixture.m_settings.m_ociSettings.m_privateKey = Kelvo::Support::SharedPtr<Kelvo::ThriftExtension::TEAutoEVPPKey>();
        // A usable token is waiting at the server, so the failure below can come just from the
        // absent key.
        fixture.m_server.SetRefreshToken(OCIRefreshJwt(OCIRefreshNow() + 3600, 10));
        fixture.Handler().HandleSendHeartbeat();
        EXPECT_TRUE(fixture.m_server.Http().Requests().empty());
        // Not being able to sign counts as a failed refresh, so it moves towards the same limit as
        // a failed request.
        EXPECT_EQ(1, fixture.m_settings.m_ociSettings.m_tokenRefreshFailureCount);
    }
}

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "HiveClient/TolvaOCITokenRefreshClient.h"

namespace
{
    /// The refresh client over an unused in-memory transport; its manager never runs.
    struct OCIRefreshClientFixture : public OCIRefreshFixture
    {
        // The client gets pointers to the fixture's logger and manager, so it must be destroyed
        // before the fixture.
        std::unique_ptr<Kelvo::Tolva::TolvaOCITokenRefreshClient> MakeClient()
        {
            auto protocol = std::make_shared<apache::thrift::protocol::TBinaryProtocol>(
                std::make_shared<apache::thrift::transport::TMemoryBuffer>());
            return std::make_unique<Kelvo::Tolva::TolvaOCITokenRefreshClient>(protocol, m_settings, m_http, &m_logger,
                                                                              &m_manager);
        }

        int Count(const std::string& in_text) const
        {
            int count = 0;
            for (const RecordingLogger::Entry& entry : m_logger.Entries())
            {
                // Counts log entries, not occurrences: an entry that holds the text twice adds
                // one.
                count += (std::string::npos != entry.m_message.find(in_text)) ? 1 : 0;
            }
            return count;
        }

        Kelvo::ThriftExtension::TEHTTPSettings m_http;
        // Takes the logger of the base class, which is constructed before the members of this
        // struct and destroyed after them.
        Kelvo::DriverSupport::DSHeartbeatManager m_manager{&m_logger};
    };

    TEST(TolvaOCITokenRefreshClient, AValidTokenRegistersOneHeartbeatAnExpiredOneNone)
    {
        OCIRefreshClientFixture fixture;
        {
            // One second in the past is enough to count as expired. The inner block ends the
            // client's life before the last check, while the logger and the manager live on.
            fixture.m_settings.m_ociSettings.m_tokenExpiry = OCIRefreshNow() - 1;
            auto client = fixture.MakeClient();
            EXPECT_FALSE(client->BrowserAuthenticationIfNeeded());
            EXPECT_EQ(1, fixture.Count("The token has expired, won't refresh it."));
            EXPECT_EQ(0, fixture.Count("Creating OCI token refresh handler"));
            // Checked again at the next call: a fresh token gets its heartbeat.
            fixture.m_settings.m_ociSettings.m_tokenExpiry = OCIRefreshNow() + 3600;
            client->BrowserAuthenticationIfNeeded();
            // The repeated call must find the heartbeat already registered; a second registration
            // would raise the count below to 2.
            client->BrowserAuthenticationIfNeeded();
            EXPECT_EQ(1, fixture.Count("Creating OCI token refresh handler"));
        }
        // Destroying the client stopped its heartbeat; the manager itself goes on.
        EXPECT_EQ(1, fixture.Count("This is the last log entry for the heartbeat handler"));
    }
}
