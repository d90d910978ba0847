/*
 * Checks how credentials for the process's own identity are acquired, matched against a requested
 * name, counted, released and reported on failure, with a fake platform standing in for the
 * system. The fixture builds each credentials object over the shared logger, error formatter and
 * platform. A test sets switches on the platform, makes its calls, then compares the platform's
 * counters and the captured log with what it expects. The last test uses the base fixture
 * directly, as it needs just the error formatter.
 */
#include "Support/Security/SecurityTestFixture.h"

#include "Support/Security/IExecuteAsTask.h"
#include "Support/Security/KelvoLocalCredentials.h"
#include "Support/Security/SecurityErrorFormatter.h"

using namespace Kelvo::Support;
using namespace KelvoTest;

namespace
{
    class KelvoLocalCredentialsTest : public SecurityTest
    {
    protected:
        // The object gets pointers to the fixture's logger, formatter and platform, so it must be
        // destroyed before the fixture. Keeping it as a local of the test body ensures that.
        std::unique_ptr<KelvoLocalCredentials> NewCredentials(bool in_inbound = false)
        {
            return std::make_unique<KelvoLocalCredentials>(&m_logger, &m_security.GetErrorFormatter(), m_platform,
                                                           in_inbound);
        }

        void TearDown() override
        {
            // The test body's locals are gone by now, so a handle still live here was never given
            // back.
            EXPECT_EQ(0u, m_platform->LiveCredentials());
            SecurityTest::TearDown();
        }
    };

    // Returns a fixed value and counts its runs, so a test can tell a lost result from a task that
    // was skipped or run twice.
    class Answer : public IExecuteAsTask
    {
    public:
        std::int32_t Execute() override
        {
            ++m_runs;
            return 42;
        }
        int m_runs = 0;
    };
}

TEST_F(KelvoLocalCredentialsTest, NameOfTheDefaultCredentials)
{
    auto credentials = NewCredentials();
    // Construction alone acquires nothing; the first GetName does, and the second reuses that
    // handle, which keeps the count at 1.
    EXPECT_EQ(0, m_platform->m_acquireCalls);
    EXPECT_EQ(kelvo_wstring(u"alice@EXAMPLE.COM"), credentials->GetName());
    EXPECT_EQ(kelvo_wstring(u"alice@EXAMPLE.COM"), credentials->GetName());
    EXPECT_EQ(1, m_platform->m_acquireCalls);
    EXPECT_EQ(1u, m_platform->LiveCredentials());
    const std::vector<std::string> info = m_logger.Messages(LOG_INFO);
    EXPECT_NE(info.end(), std::find(info.begin(), info.end(), "Successfully acquired credentials for current user."));
    EXPECT_NE(info.end(),
              std::find(info.begin(), info.end(), "Successfully queried credentials to get username: alice@EXAMPLE.COM"));
}

TEST_F(KelvoLocalCredentialsTest, PrincipalNameMustBeTheProcessIdentity)
{
    auto credentials = NewCredentials();
    const SecurityFailure failure =
        FailureOf([&] { credentials->GetSecurityContext(kelvo_wstring(u"bob@EXAMPLE.COM"), SERVICE_TARGET); });
    // The process runs as alice, so asking for bob has to fail, and the parameter carries the
    // requested name rather than a platform text.
    EXPECT_EQ("FailedToAcquireCredentials", failure.key);
    EXPECT_EQ(std::vector<std::string>{"bob@EXAMPLE.COM"}, failure.params);
    EXPECT_EQ(std::vector<std::string>{"Failed to acquire credentials: bob@EXAMPLE.COM"}, m_logger.Messages(LOG_ERROR));
    // Nothing is kept.
    EXPECT_EQ(0u, credentials->GetCredentialCount());
    EXPECT_EQ(0u, m_platform->LiveCredentials());

    // Letter case does not matter.
    EXPECT_NE(nullptr, credentials->GetSecurityContext(kelvo_wstring(u"ALICE@example.com"), SERVICE_TARGET));
    EXPECT_EQ(1u, credentials->GetCredentialCount());
}

// Both orders are tried, by name first and by default first, because either request may be the one
// that fills the store. Each scope destroys its credentials object, so the second starts with no
// live handle.
TEST_F(KelvoLocalCredentialsTest, OneIdentityIsHeldOnceWhateverItIsAskedBy)
{
    {
        auto credentials = NewCredentials();
        const SecurityCredentialHandle byName = credentials->GetCredentialHandle(kelvo_wstring(u"Alice@EXAMPLE.COM"));
        const SecurityCredentialHandle byDefault = credentials->GetCredentialHandle();
        EXPECT_EQ(byName, byDefault);
        EXPECT_EQ(byName, credentials->GetCredentialHandle(kelvo_wstring(u"alice@example.com")));
        EXPECT_EQ(1u, credentials->GetCredentialCount());
        EXPECT_EQ(1u, m_platform->LiveCredentials());
    }
    {
        auto credentials = NewCredentials();
        const SecurityCredentialHandle byDefault = credentials->GetCredentialHandle();
        EXPECT_EQ(byDefault, credentials->GetCredentialHandle(kelvo_wstring(u"ALICE@EXAMPLE.COM")));
        // Asking again directly acquires once more and keeps only the first.
        EXPECT_EQ(byDefault, credentials->DelayAcquireCredentials(kelvo_wstring(u"alice@EXAMPLE.COM")));
        // The duplicate from the direct call has been released again; without that, two handles
        // would be live.
        EXPECT_EQ(1u, m_platform->LiveCredentials());
    }
}

TEST_F(KelvoLocalCredentialsTest, FailedAcquisitionKeepsNothingAndCanBeRetried)
{
    auto credentials = NewCredentials();
    m_platform->m_failAcquire = true;
    const SecurityFailure failure = FailureOf([&] { credentials->GetCredentialHandle(); });
    EXPECT_EQ("FailedToAcquireCredentials", failure.key);
    // The number is the failed status, and its text comes from the platform through the formatter.
    EXPECT_EQ(std::vector<std::string>{"fake failure 4"}, failure.params);
    EXPECT_EQ(std::vector<std::string>{"Failed to acquire credentials: fake failure 4"}, m_logger.Messages(LOG_ERROR));

    // The same object is used again, which shows that a failure is not remembered.
    m_platform->m_failAcquire = false;
    EXPECT_NE(nullptr, credentials->GetCredentialHandle());
}

TEST_F(KelvoLocalCredentialsTest, NameFailureReleasesTheNewCredentials)
{
    auto credentials = NewCredentials();
    m_platform->m_failCredentialName = true;
    const SecurityFailure failure = FailureOf([&] { credentials->GetName(); });
    EXPECT_EQ("FailedToGetUsername", failure.key);
    EXPECT_EQ(std::vector<std::string>{"fake failure 5"}, failure.params);
    EXPECT_EQ(std::vector<std::string>{"Failed to get name: fake failure 5"}, m_logger.Messages(LOG_ERROR));
    // Acquisition succeeded and only the name query failed. The credentials object is still alive
    // here, so the release happened on the failure path and not in a destructor.
    EXPECT_EQ(0u, m_platform->LiveCredentials());
}

TEST_F(KelvoLocalCredentialsTest, ExecuteAsRunsTheTaskUnchanged)
{
    auto credentials = NewCredentials();
    Answer task;
    EXPECT_EQ(42, credentials->ExecuteAs(task));
    EXPECT_EQ(1, task.m_runs);
    // The process already has this identity, so the task runs without impersonation.
    EXPECT_EQ(0, m_platform->m_impersonations);
}

TEST_F(KelvoLocalCredentialsTest, ServiceCredentialsHaveNoName)
{
    auto credentials = NewCredentials(true);
    EXPECT_EQ(kelvo_wstring(u""), credentials->GetName());
    // Inbound credentials are still acquired by GetName, although the name stays empty.
    EXPECT_EQ(1u, m_platform->LiveCredentials());
}

TEST_F(SecurityTest, FormatterFallsBackToTheStatusNumber)
{
    SecurityErrorFormatter& formatter = m_security.GetErrorFormatter();
    EXPECT_EQ(kelvo_wstring(u"fake failure 4"), formatter.GetErrorMessage(SecurityStatus::Failure(4)));
    // A status the system has no text for: its major status as an unsigned number, ten
    // digits for a status with the top bit set.
    EXPECT_EQ(kelvo_wstring(u"Status Code: 2148074254"),
              formatter.GetErrorMessage(SecurityStatus{0x8009030Eu, FakeSecurityPlatform::NO_TEXT}));
    EXPECT_EQ(kelvo_wstring(u"Status Code: 0"), formatter.GetErrorMessage(SecurityStatus{0, FakeSecurityPlatform::NO_TEXT}));
}
