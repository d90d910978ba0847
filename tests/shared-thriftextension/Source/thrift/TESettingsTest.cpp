/*
 * Pins what other code may rely on in the connection settings: the defaults, the session tag
 * header, what a copy shares with its source, and what the log dump reveals. The settings tests
 * work on local objects and pass a null logger where logging does not matter. Only the dump test
 * records log output, and it checks both that planted secrets are absent and that readable values
 * are present. A changed default or a newly logged field should therefore show up here first.
 */
#include <gtest/gtest.h>

#include "Support/RecordingLogger.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/TETestSupport.h"

namespace
{
    using namespace Kelvo::ThriftExtension;

    TEST(TESettingsTest, DefaultsAreThoseOfANewConnection)
    {
        const TESettings settings;
        EXPECT_EQ("_HOST", settings.m_krbHostFQDN);
        EXPECT_EQ(10000u, settings.m_tcpKeepaliveTime);
        EXPECT_EQ(3000u, settings.m_tcpKeepaliveInterval);
        EXPECT_EQ(30u, settings.m_fetchHeartbeatInterval);
        EXPECT_EQ(8020u, settings.m_oauth2RedirectUrlPort);
        EXPECT_EQ(2048u, settings.m_saslTransportBufSize);
        EXPECT_EQ(1, settings.m_transportMode);
        EXPECT_EQ(3, settings.m_saslAuthMech);
        EXPECT_TRUE(settings.m_httpSettings.m_enableSessionTag);
        EXPECT_EQ(3u, settings.m_httpSettings.m_maxNumHttpApiRtries);
        EXPECT_EQ(-1, settings.m_httpSettings.m_httpApiRetryInterval);
        EXPECT_EQ(35u, settings.m_httpSettings.m_httpEmulatedApiIdleTime);
        EXPECT_EQ(25u, settings.m_httpSettings.m_resetHttpConnectionInterval);
        EXPECT_EQ(30, settings.m_httpSettings.m_defaultRetryAfterVal);
        EXPECT_EQ("X-Hive-Client-Identifier", settings.m_samlSettings.m_ssoClientIdentifierHeader);
        EXPECT_EQ(5u, settings.m_multiSocketFetchSettings.m_maxNumMultiSocketFetchHandlers);
        EXPECT_EQ(8181u, settings.m_ociSettings.m_webServerPort);
        EXPECT_EQ(2147483647u, settings.m_ociSettings.m_maxTokenSize);

        // The size check and the two at() lookups together prove that 429 and 503 are the only
        // statuses with a retry setting; at() throws if one is missing.
        const auto& retryAfter = settings.m_httpSettings.m_retryAfterSettings;
        ASSERT_EQ(2u, retryAfter.size());
        // Only the first element spells out its type. That fixes the element type of the list, and
        // {503, 900} is converted to it.
        for (const auto& [status, timeout] : {std::pair<int, unsigned>{429, 120}, {503, 900}})
        {
            const TERetryAfterSetting& setting = retryAfter.at(status);
            EXPECT_EQ(status, setting.m_statusCode);
            EXPECT_EQ(timeout, setting.m_retryTimeout);
            EXPECT_TRUE(setting.m_isRetryEnabled);
            EXPECT_EQ(-1, setting.m_retryAfterValue);
        }
    }

    TEST(TESettingsTest, RetryAfterStatusNames)
    {
        EXPECT_EQ("RateLimit", GetRetryAfterStatusName(429));
        EXPECT_EQ("TemporarilyUnavailable", GetRetryAfterStatusName(503));
        // A status without a name gives an empty string, not an error, and so does a negative one.
        EXPECT_EQ("", GetRetryAfterStatusName(500));
        EXPECT_EQ("", GetRetryAfterStatusName(-1));
    }

    TEST(TESettingsTest, SessionTagIsOneFreshUuidPerAdd)
    {
        TESettings settings;
        // An unrelated header is present from the start, to show that adding and removing the tag
        // leaves other entries alone.
        settings.m_customHttpHeaders["Other"] = "1";
        settings.AddSessionTagHeader(nullptr);
        const std::string first = settings.m_customHttpHeaders.at(TESettings::SESSION_TAG_HEADER);
        // The second add must overwrite the first tag under the same key. The map then holds two
        // entries, \"Other\" and the tag, with a new value.
        settings.AddSessionTagHeader(nullptr);
        const std::string second = settings.m_customHttpHeaders.at(TESettings::SESSION_TAG_HEADER);
        EXPECT_EQ(2u, settings.m_customHttpHeaders.size());
        EXPECT_NE(first, second);
        ASSERT_EQ(36u, second.size());
        // The text form is 8-4-4-4-12 hex digits, 32 digits and 4 hyphens, so 36 characters. The
        // third group starts at index 14, and its first digit is the version.
        EXPECT_EQ('4', second[14]) << "a version 4 UUID: " << second;
        for (std::size_t i : {8u, 13u, 18u, 23u})
        {
            EXPECT_EQ('-', second[i]);
        }
        settings.RemoveSessionTagHeader(nullptr);
        // Removing a tag that is already gone must be harmless, so the call is made twice.
        settings.RemoveSessionTagHeader(nullptr);
        EXPECT_EQ((std::map<std::string, std::string>{{"Other", "1"}}), settings.m_customHttpHeaders);
    }

    TEST(TESettingsTest, SessionTagSwitchedOffTouchesNothing)
    {
        TESettings settings;
        settings.m_httpSettings.m_enableSessionTag = false;
        // The planted value tells the two calls apart: an add that ignored the switch would
        // replace it, and a remove that ignored it would erase it.
        settings.m_customHttpHeaders[TESettings::SESSION_TAG_HEADER] = "kept";
        settings.AddSessionTagHeader(nullptr);
        EXPECT_EQ("kept", settings.m_customHttpHeaders.at(TESettings::SESSION_TAG_HEADER));
        settings.RemoveSessionTagHeader(nullptr);
        EXPECT_EQ("kept", settings.m_customHttpHeaders.at(TESettings::SESSION_TAG_HEADER));
    }

    TEST(TESettingsTest, CopyOwnsItsTokenAndHttpStateButSharesTheProxy)
    {
        TESettings source;
        source.m_ociSettings.SetSecurityToken("source-token");
        // The proxy is held by shared pointer and is never contacted here; only its address is
        // compared below.
        source.m_proxySettings = std::make_shared<Kelvo::DriverSupport::Proxy>("proxy.example", 3128);
        source.m_httpSettings.m_retriableHttpApiNames.insert("OpenSession");

        TESettings copy(source);
        EXPECT_EQ("source-token", copy.m_ociSettings.GetSecurityToken());
        // From here on only the copy is changed. The checks on the source then show whether any of
        // this state is still shared, for instance the 429 entry, which becomes 7 in the copy and
        // must stay -1 in the source.
        copy.m_ociSettings.SetSecurityToken("copy-token");
        copy.m_httpSettings.m_retryAfterSettings.at(429).m_retryAfterValue = 7;
        copy.m_httpSettings.m_httpRequestCount = 9;
        copy.m_httpSettings.m_retriableHttpApiNames.insert("FetchResults");

        EXPECT_EQ("source-token", source.m_ociSettings.GetSecurityToken());
        EXPECT_EQ(-1, source.m_httpSettings.m_retryAfterSettings.at(429).m_retryAfterValue);
        EXPECT_EQ(0u, source.m_httpSettings.m_httpRequestCount);
        EXPECT_EQ(1u, source.m_httpSettings.m_retriableHttpApiNames.size());
        // Both objects point to the same proxy, so a change made through one is seen through the
        // other.
        EXPECT_EQ(source.m_proxySettings.get(), copy.m_proxySettings.get());

        // Assignment to an existing object is a separate path from copy construction and has to
        // carry the token over as well.
        TESettings assigned;
        assigned = copy;
        EXPECT_EQ("copy-token", assigned.m_ociSettings.GetSecurityToken());
    }

    TEST(TESettingsTest, DumpShowsNoSecretAndNamesUnknownEnumerations)
    {
        TESettings settings;
        // Each secret ends in its own number, so a failing line tells which field leaked.
        settings.m_pwd = "pwd-secret-1";
        settings.m_basicCredential = "basic-secret-2";
        settings.m_accessToken = "token-secret-3";
        settings.m_uid = "someone";
        settings.m_ociSettings.SetSecurityToken("oci-secret-4");
        settings.m_customHttpHeaders["Authorization"] = "header-secret-5";
        // For headers and server-side properties the key stays readable in the dump and only the
        // value is masked, as the checks on the starred lines show.
        settings.m_serverSideProperties["fs.azure.account.key"] = "property-secret-6";
        settings.m_httpSettings.m_cookies["session"].m_value = "cookie-secret-7";
        // The dump has no name for 3 in either of these two fields and must print UNKNOWN. The 0
        // given to the user name case is a named value, so zero must not be taken for unset.
        settings.m_httpAuthType = 3;
        settings.m_transportMode = 3;
        settings.m_krbADUserNameCase = 0;

        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_TRACE);
        settings.LogSettings(&logger);
        const std::vector<std::string> lines = KelvoTest::LoggedMessages(logger);
        // Without this floor an empty or truncated dump would pass the search for secrets without
        // proving anything.
        ASSERT_GT(lines.size(), 100u);
        for (const std::string& line : lines)
        {
            for (const char* secret : {"secret-1", "secret-2", "secret-3", "secret-4", "secret-5", "secret-6", "secret-7"})
            {
                EXPECT_EQ(std::string::npos, line.find(secret)) << line;
            }
        }
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "m_httpAuthType: UNKNOWN"));
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "m_transportMode: UNKNOWN"));
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "m_krbADUserNameCase: LOWER_CASE"));
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "   Authorization=*****"));
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "   fs.azure.account.key=*****"));
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "m_tcpKeepaliveTime: 10000"));
        // The interval is signed and must be printed as such, not as a large positive number.
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "m_httpApiRetryInterval: -1"));
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "m_cleanupSleepInterval: 100"));
        for (const auto& entry : logger.Entries())
        {
            EXPECT_EQ("Kelvo::ThriftExtension", entry.m_namespace);
        }
    }
}
