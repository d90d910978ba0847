// The sign-in caches: OAuth 2.0 tokens shared through a file by processes of the user, keys
// that tell clients apart, expiry, file modes, and SAML keys that never show the password.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include <gtest/gtest.h>

#include "Support/PlatformAbstraction/SettingsTestSupport.h"
#include "Support/RecordingLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringFileCache.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringMemoryCache.h"
#include "shared-thriftextension/Source/WebBasedAuth/TEOAuth2TokenCache.h"
#include "shared-thriftextension/Source/WebBasedAuth/TESamlSsoCookieCache.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/TETestSupport.h"

namespace
{
    using Kelvo::DriverSupport::DSStringCache;
    using Kelvo::ThriftExtension::TECredentialCache;
    using Kelvo::ThriftExtension::TEOAuth2TokenCache;
    using Kelvo::ThriftExtension::TESamlSsoCookieCache;
    using Kelvo::ThriftExtension::TESettings;

    constexpr const char* CREDENTIAL_CACHE_TEST_SUFFIX = "_OAuth2TokenCache_test";

    std::uint64_t Now()
    {
        return static_cast<std::uint64_t>(std::time(nullptr));
    }

    class TECredentialCacheTest : public ::testing::Test
    {
    protected:
        TECredentialCacheTest() :
            m_cacheHome("XDG_CACHE_HOME", m_folder / "cache"),
            m_configHome("XDG_CONFIG_HOME", m_folder / "config")
        {
            m_settings.m_host = "service.example";
            m_settings.m_uid = "alice";
            m_settings.m_oauthSettings.m_values[u"Auth_Client_ID"] = u"client-1";
            m_settings.m_oauthSettings.m_values[u"OAuth2TokenEndPoint"] = u"https://idp.example/token";
        }

        /// A file store of the default path, as a new process would make it.
        void MakeStore(std::unique_ptr<DSStringCache>& out_store, std::unique_ptr<Kelvo::DriverSupport::DSLogger>& out_logger)
        {
            TECredentialCache::CreateDriverWideCredentialFileCache(&m_log, "OAuth2TokenCache_test_", CREDENTIAL_CACHE_TEST_SUFFIX,
                                                                   "OAuth2TokenCacheFilePathOfNoTest", out_store, out_logger);
        }

        std::string DefaultPath() const
        {
            return TECredentialCache::GetDefaultCacheFolder() + "/" + TECredentialCache::GetDriverNameWithoutSpaces() +
                   CREDENTIAL_CACHE_TEST_SUFFIX;
        }

        KelvoTest::TempFolder m_folder;
        KelvoTest::ScopedEnv m_cacheHome;
        KelvoTest::ScopedEnv m_configHome;
        KelvoTest::RecordingLogger m_log;
        TESettings m_settings;
    };

    TEST_F(TECredentialCacheTest, TwoProcessesShareATokenThroughTheFile)
    {
        std::unique_ptr<DSStringCache> store;
        std::unique_ptr<Kelvo::DriverSupport::DSLogger> logger;
        MakeStore(store, logger);
        TEOAuth2TokenCache tokens(&m_log, m_settings, "", store.get());
        ASSERT_TRUE(tokens.SetValue("token-1", Now() + 3600));

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (0 == child)
        {
            std::unique_ptr<DSStringCache> childStore;
            std::unique_ptr<Kelvo::DriverSupport::DSLogger> childLogger;
            MakeStore(childStore, childLogger);
            TEOAuth2TokenCache childTokens(&m_log, m_settings, "", childStore.get());
            std::string value;
            std::uint64_t expiry = 0;
            const bool found = childTokens.GetValue(value, expiry) && ("token-1" == value);
            TEOAuth2TokenCache childRefresh(&m_log, m_settings, "service.example.acceskey", childStore.get());
            const bool stored = childRefresh.SetValue("refresh-2", Now() + 3600);
            ::_exit((found && stored) ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status));

        TEOAuth2TokenCache refresh(&m_log, m_settings, "service.example.acceskey", store.get());
        std::string value;
        std::uint64_t expiry = 0;
        ASSERT_TRUE(refresh.GetValue(value, expiry));
        EXPECT_EQ("refresh-2", value);
        // Values are protected in the file.
        const std::string file = KelvoTest::ReadFile(DefaultPath());
        EXPECT_EQ(std::string::npos, file.find("token-1"));
        EXPECT_EQ(std::string::npos, file.find("service.example"));
    }

    TEST_F(TECredentialCacheTest, AnotherClientEndpointOrUserMisses)
    {
        Kelvo::DriverSupport::DSStringMemoryCache store(nullptr, true, true, false);
        TEOAuth2TokenCache tokens(&m_log, m_settings, "", &store);
        ASSERT_TRUE(tokens.SetValue("token-1", Now() + 3600));

        const struct
        {
            const char16_t* m_key;
            const char16_t* m_value;
        } oauthChanges[] = {
            {u"Auth_Client_ID", u"client-2"},
            {u"OAuth2TokenEndPoint", u"https://other.example/token"},
            {u"OAuth2AuthorizationEndPoint", u"https://idp.example/other"},
            {u"Auth_Scope", u"sql offline_access"},
        };
        for (const auto& change : oauthChanges)
        {
            TESettings other = m_settings;
            other.m_oauthSettings.m_values[change.m_key] = change.m_value;
            TEOAuth2TokenCache otherTokens(&m_log, other, "", &store);
            std::string value;
            std::uint64_t expiry = 0;
            EXPECT_FALSE(otherTokens.GetValue(value, expiry));
        }
        for (std::string TESettings::*field : {&TESettings::m_uid, &TESettings::m_host})
        {
            TESettings other = m_settings;
            other.*field += "x";
            TEOAuth2TokenCache otherTokens(&m_log, other, "", &store);
            std::string value;
            std::uint64_t expiry = 0;
            EXPECT_FALSE(otherTokens.GetValue(value, expiry));
        }
        // The browser flow's client id, as the connect flow leaves it: in the credential only.
        {
            TESettings first = m_settings;
            first.m_oauthSettings.m_values.erase(u"Auth_Client_ID");
            first.m_oauthSettings.m_browserCredential.m_uid = "browser-app";
            TEOAuth2TokenCache firstTokens(&m_log, first, "", &store);
            ASSERT_TRUE(firstTokens.SetValue("token-of-browser-app", Now() + 3600));
            TESettings other = first;
            other.m_oauthSettings.m_browserCredential.m_uid = "other-app";
            TEOAuth2TokenCache otherTokens(&m_log, other, "", &store);
            std::string value;
            std::uint64_t expiry = 0;
            EXPECT_FALSE(otherTokens.GetValue(value, expiry));
            TEOAuth2TokenCache sameClient(&m_log, TESettings(first), "", &store);
            EXPECT_TRUE(sameClient.GetValue(value, expiry));
            EXPECT_EQ("token-of-browser-app", value);
        }
        TEOAuth2TokenCache same(&m_log, TESettings(m_settings), "", &store);
        std::string value;
        std::uint64_t expiry = 0;
        EXPECT_TRUE(same.GetValue(value, expiry));
        EXPECT_EQ("token-1", value);
    }

    TEST_F(TECredentialCacheTest, ExpiredEntriesVanishFromTheFile)
    {
        const std::string path = m_folder / "cache/own/tokens";
        Kelvo::DriverSupport::DSStringFileCache store(Kelvo::Support::kelvo_wstring::CreateFromUTF8(path), nullptr, true, true,
                                                      false, 3, ',');
        std::uint64_t now = 50;
        store.SetClock([&now] { return now; });
        TEOAuth2TokenCache tokens(&m_log, m_settings, "", &store);
        const std::string key = TEOAuth2TokenCache::BuildKey(m_settings, "");
        ASSERT_TRUE(tokens.SetValue("token-1", 100));
        std::string value;
        std::uint64_t expiry = 0;
        ASSERT_TRUE(tokens.GetValue(value, expiry));
        EXPECT_EQ(100u, expiry);
        EXPECT_NE(std::string::npos, KelvoTest::ReadFile(path).find(key));

        now = 100;
        EXPECT_FALSE(tokens.GetValue(value, expiry));
        EXPECT_EQ(std::string::npos, KelvoTest::ReadFile(path).find(key));
    }

    TEST_F(TECredentialCacheTest, DefaultFileIsPrivateAndAPlantedLinkIsRefused)
    {
        {
            std::unique_ptr<DSStringCache> store;
            std::unique_ptr<Kelvo::DriverSupport::DSLogger> logger;
            MakeStore(store, logger);
            TEOAuth2TokenCache tokens(&m_log, m_settings, "", store.get());
            ASSERT_TRUE(tokens.SetValue("token-1", Now() + 3600));
        }
        struct stat info = {};
        ASSERT_EQ(0, ::stat(DefaultPath().c_str(), &info));
        EXPECT_EQ(0600u, info.st_mode & 07777);
        ASSERT_EQ(0, ::stat(TECredentialCache::GetDefaultCacheFolder().c_str(), &info));
        EXPECT_EQ(0700u, info.st_mode & 07777);
        EXPECT_EQ(0u, DefaultPath().find(m_folder / "cache/"));

        // Another file planted as a link where the cache file goes.
        const std::string victim = m_folder / "victim";
        KelvoTest::WriteFile(victim, "keep");
        std::filesystem::remove(DefaultPath());
        std::filesystem::create_symlink(victim, DefaultPath());
        std::unique_ptr<DSStringCache> store;
        std::unique_ptr<Kelvo::DriverSupport::DSLogger> logger;
        MakeStore(store, logger);
        TEOAuth2TokenCache tokens(&m_log, m_settings, "", store.get());
        // The store keeps the value in memory; the file behind the link is never touched, and
        // no other process (a fresh store) sees anything.
        tokens.SetValue("token-2", Now() + 3600);
        std::unique_ptr<DSStringCache> fresh;
        std::unique_ptr<Kelvo::DriverSupport::DSLogger> freshLogger;
        MakeStore(fresh, freshLogger);
        TEOAuth2TokenCache freshTokens(&m_log, m_settings, "", fresh.get());
        std::string value;
        std::uint64_t expiry = 0;
        EXPECT_FALSE(freshTokens.GetValue(value, expiry));
        EXPECT_TRUE(std::filesystem::is_symlink(DefaultPath()));
        EXPECT_EQ("keep", KelvoTest::ReadFile(victim));
    }

    TEST_F(TECredentialCacheTest, SamlKeyIsAKeyedDigestThatNeverShowsThePassword)
    {
        m_settings.m_pwd = "s3cret-pass";
        m_settings.m_dsn = "dsn";
        m_settings.m_port = 443;
        m_settings.m_httpPath = "/sql";
        const std::string key = TESamlSsoCookieCache::BuildKey(m_settings);
        EXPECT_EQ(64u, key.size());
        EXPECT_EQ(std::string::npos, key.find_first_not_of("0123456789ABCDEF"));
        EXPECT_EQ(key, TESamlSsoCookieCache::BuildKey(TESettings(m_settings)));

        for (std::string TESettings::*field :
             {&TESettings::m_uid, &TESettings::m_pwd, &TESettings::m_dsn, &TESettings::m_host, &TESettings::m_httpPath})
        {
            TESettings other = m_settings;
            other.*field += "x";
            EXPECT_NE(key, TESamlSsoCookieCache::BuildKey(other));
        }
        TESettings otherPort = m_settings;
        otherPort.m_port = 444;
        EXPECT_NE(key, TESamlSsoCookieCache::BuildKey(otherPort));
        // Fields do not run into each other.
        TESettings shifted = m_settings;
        shifted.m_uid = "alices";
        shifted.m_pwd = "3cret-pass";
        EXPECT_NE(key, TESamlSsoCookieCache::BuildKey(shifted));

        Kelvo::DriverSupport::DSStringMemoryCache store(&m_log, true, true, false);
        TESamlSsoCookieCache cookies(&m_log, m_settings, &store);
        ASSERT_TRUE(cookies.SetValue("cookie=1", Now() + 3600));
        std::string value;
        std::uint64_t expiry = 0;
        ASSERT_TRUE(cookies.GetValue(value, expiry));
        EXPECT_EQ("cookie=1", value);
        for (const std::string& message : KelvoTest::LoggedMessages(m_log))
        {
            EXPECT_EQ(std::string::npos, message.find(key)) << message;
            EXPECT_EQ(std::string::npos, message.find("s3cret")) << message;
            EXPECT_EQ(std::string::npos, message.find("cookie=1")) << message;
        }
        // The key of the digests is kept protected for the user.
        struct stat info = {};
        const std::string keyFile =
            TECredentialCache::GetDefaultCacheFolder() + "/" + TECredentialCache::GetDriverNameWithoutSpaces() + "_SamlCookieCacheKey";
        if (0 == ::stat(keyFile.c_str(), &info))
        {
            EXPECT_EQ(0600u, info.st_mode & 07777);
        }
    }
}
