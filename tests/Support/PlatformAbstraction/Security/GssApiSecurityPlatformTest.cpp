/*
 * Runs GssApiSecurityPlatform on the system's Kerberos library where no credentials can be had,
 * and so covers how failures are reported. The suite's setup directs the library to a private
 * folder through environment variables before a test calls it. Tests then look for the missing
 * files' names in the error texts, which shows that the library's own reason gets through. The
 * last test follows the same failure through KelvoSecurity to the exception a caller receives.
 */
#include "Support/PlatformAbstraction/Security/GssApiSecurityPlatform.h"

#include "Support/CapturingLogger.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/Security/ICredentials.h"
#include "Support/Security/ISecurityContext.h"
#include "Support/Security/KelvoSecurity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace Kelvo::Support;

namespace
{
    // The system's Kerberos library with no realm at all: an empty configuration, and a
    // credential cache and key table that do not exist. Nothing can reach a network.
    class GssApiSecurityPlatformTest : public testing::Test
    {
    protected:
        // Runs once, before the first fixture object and its platform are made, so the tests here
        // do not see the machine's own Kerberos settings.
        static void SetUpTestSuite()
        {
            // mkdtemp replaces the X characters in place, so pattern has to be writable and holds
            // the real folder name afterwards.
            std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-gss-XXXXXX").string();
            ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
            s_directory = pattern;
            const std::string config = s_directory + "/krb5.conf";
            // The unnamed stream is closed at the end of this statement, so the file is complete
            // before the library can read it.
            std::ofstream(config) << "[libdefaults]\n  dns_lookup_kdc = false\n  dns_lookup_realm = false\n";
            ::setenv("KRB5_CONFIG", config.c_str(), 1);
            ::setenv("KRB5CCNAME", ("FILE:" + s_directory + "/no-such-cache").c_str(), 1);
            ::setenv("KRB5_KTNAME", ("FILE:" + s_directory + "/no-such-keytab").c_str(), 1);
        }

        static void TearDownTestSuite()
        {
            // Taking an error code keeps a failed removal from throwing out of the teardown.
            std::error_code ignored;
            std::filesystem::remove_all(s_directory, ignored);
        }

        // Static because SetUpTestSuite fills it before any fixture object exists.
        static inline std::string s_directory;
        GssApiSecurityPlatform m_platform;
    };
}

TEST_F(GssApiSecurityPlatformTest, StatusTexts)
{
    // These two statuses come from no library call, and still need a text to show.
    EXPECT_FALSE(m_platform.GetStatusText(SecurityStatus::Unavailable()).empty());
    EXPECT_FALSE(m_platform.GetStatusText(SecurityStatus::Failure()).empty());
    EXPECT_TRUE(SecurityStatus::Complete().IsComplete());
    EXPECT_TRUE(SecurityStatus::ContinueNeeded().IsContinueNeeded());
    EXPECT_FALSE(SecurityStatus::ContinueNeeded().IsComplete());
    EXPECT_TRUE(SecurityStatus::Failure().IsError());
    EXPECT_FALSE(SecurityStatus::Failure().IsComplete());
}

TEST_F(GssApiSecurityPlatformTest, NoClientCredentialsWithoutACache)
{
    // Has to be null still after the failure, so that the caller is left with nothing to release.
    SecurityCredentialHandle credentials = nullptr;
    const SecurityStatus status = m_platform.AcquireCredentials(SECURITY_CREDENTIALS_OUTBOUND, credentials);
    EXPECT_TRUE(status.IsError());
    EXPECT_EQ(nullptr, credentials);
    // The text holds the general reason and the Kerberos mechanism's own.
    EXPECT_NE(std::string::npos, m_platform.GetStatusText(status).find("no-such-cache"))
        << m_platform.GetStatusText(status);
}

TEST_F(GssApiSecurityPlatformTest, ClientStepWithoutCredentialsFails)
{
    SecurityContextHandle context = nullptr;
    std::vector<std::uint8_t> token;
    std::uint32_t flags = 0;
    // Three spellings of a target: a principal with its realm, a service at a host, and a
    // principal without a realm. Each has to end in an error with a text and no token to send.
    for (const char* target : {"hive/db.example.com@EXAMPLE.COM", "hive@db.example.com", "hive/db.example.com"})
    {
        // The null first argument passes no credentials, and the empty braces mean that no token
        // has come from the other side, as in the first step of a client.
        const SecurityStatus status =
            m_platform.InitializeContext(nullptr, context, target, SECURITY_FLAG_MUTUAL, {}, token, flags);
        EXPECT_TRUE(status.IsError()) << target;
        EXPECT_FALSE(m_platform.GetStatusText(status).empty());
        EXPECT_TRUE(token.empty());
        // Called whether or not the failed step made a context. Setting the handle to null makes
        // the next target begin with a first step again.
        m_platform.DeleteContext(context);
        context = nullptr;
    }
}

TEST_F(GssApiSecurityPlatformTest, ServiceRefusesGarbage)
{
    SecurityCredentialHandle credentials = nullptr;
    // A service needs a key table, and the text has to name the one that is missing.
    const SecurityStatus acquired = m_platform.AcquireCredentials(SECURITY_CREDENTIALS_INBOUND, credentials);
    EXPECT_TRUE(acquired.IsError());
    EXPECT_NE(std::string::npos, m_platform.GetStatusText(acquired).find("no-such-keytab"))
        << m_platform.GetStatusText(acquired);

    // Even with the default service credentials, a token that is not one is refused.
    SecurityContextHandle context = nullptr;
    std::vector<std::uint8_t> output;
    std::uint32_t flags = 0;
    const SecurityStatus status =
        m_platform.AcceptContext(credentials, context, {0x60, 0x01, 0x00, 0x42}, output, flags);
    EXPECT_TRUE(status.IsError());
    // Both handles are given back after failures too, whatever the calls above left in them.
    m_platform.DeleteContext(context);
    m_platform.ReleaseCredentials(credentials);
}

TEST_F(GssApiSecurityPlatformTest, NoImpersonation)
{
    // Impersonating is an error here, but reverting is not, so a caller may revert without having
    // impersonated.
    EXPECT_TRUE(m_platform.Impersonate(nullptr).IsError());
    EXPECT_FALSE(m_platform.RevertToSelf(nullptr).IsError());
}

TEST_F(GssApiSecurityPlatformTest, SecurityClassesOverTheSystemLibrary)
{
    KelvoSecurity security;
    KelvoTest::CapturingLogger logger;
    std::unique_ptr<ICredentialFactory> factory = security.CreateCredentialFactory(&logger);
    // Made outside the try block, so getting the credentials object has to succeed without a
    // cache; the failure is expected only when GetName needs the name.
    std::unique_ptr<ICredentials> local = factory->GetLocalCredentials();
    try
    {
        local->GetName();
        // Without this the test would pass unchecked if GetName returned.
        ADD_FAILURE() << "credentials without a cache";
    }
    catch (const SupportException& e)
    {
        // Compares the message key, which does not depend on the wording. The one parameter
        // carries the reason, including the path of the missing cache.
        EXPECT_EQ("FailedToAcquireCredentials", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
        ASSERT_EQ(1u, e.GetMessageParameters().size());
        EXPECT_NE(std::string::npos, e.GetMessageParameters()[0].GetAsUTF8().find("no-such-cache"));
    }
}
