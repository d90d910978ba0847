/*
 * Drives the credential factory through complete, unfinished and refused handshakes against the
 * scripted platform, then checks the resulting identities, errors, log lines and handle counts.
 * The fixture builds a new factory for each of its tests, and a test steers the outcome by setting
 * script fields on m_platform before the call that should feel them. Impersonation is tested with
 * a small task that counts its runs and can throw. The last test works without the fixture and
 * goes through the singleton wrapper instead.
 */
#include "Support/Security/SecurityTestFixture.h"

#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/Security/IExecuteAsTask.h"
#include "Support/SingletonWrapperT.h"

#include <stdexcept>

using namespace Kelvo::Support;
using namespace KelvoTest;

namespace
{
    class KelvoCredentialFactoryTest : public SecurityTest
    {
    protected:
        void SetUp() override
        {
            m_factory = m_security.CreateCredentialFactory(&m_logger);
        }

        // The factory has to go first, since it may still hold service credentials or an
        // unfinished context that would show up in the counts. Objects local to the test body are
        // already destroyed by now.
        void TearDown() override
        {
            m_factory.reset();
            EXPECT_EQ(0u, m_platform->LiveCredentials());
            EXPECT_EQ(0u, m_platform->LiveContexts());
            SecurityTest::TearDown();
        }

        std::unique_ptr<ICredentialFactory> m_factory;
    };

    class Task : public IExecuteAsTask
    {
    public:
        explicit Task(bool in_throw) :
            m_throw(in_throw)
        {
        }
        std::int32_t Execute() override
        {
            // Counted before the throw, so zero means that Execute was never entered.
            ++m_runs;
            if (m_throw)
            {
                throw std::runtime_error("task failed");
            }
            return 7;
        }
        bool m_throw;
        int m_runs = 0;
    };
}

TEST_F(KelvoCredentialFactoryTest, HandshakeYieldsTheClientsIdentity)
{
    // Both rounds use the same factory, so state left by the first handshake would disturb the
    // second.
    for (const bool mutual : {true, false})
    {
        std::unique_ptr<ICredentials> client = Handshake(*m_factory, mutual, true);
        ASSERT_NE(nullptr, client);
        EXPECT_EQ(kelvo_wstring(u"alice@EXAMPLE.COM"), client->GetName());
    }
    // Service credentials were acquired once and serve every handshake.
    const std::vector<std::string> debug = m_logger.Messages(LOG_DEBUG);
    EXPECT_NE(debug.end(), std::find(debug.begin(), debug.end(),
                                     "The generated security token to be sent is 38 bytes."));
}

TEST_F(KelvoCredentialFactoryTest, CompletingStepMayLeaveATokenToSend)
{
    std::unique_ptr<ICredentials> local = m_factory->GetLocalCredentials();
    std::unique_ptr<ISecurityContext> context = local->GetSecurityContext(kelvo_wstring(u"svc/host"));
    context->SetRequestMutualAuthentication(true);
    // The buffer starts filled to prove that the factory replaces its content instead of appending
    // to it or leaving it alone.
    TokenBuffer answer = Token("stale bytes");
    std::unique_ptr<ICredentials> client = m_factory->GetAuthenticatedCredentials(context->GetToken(), answer);
    ASSERT_NE(nullptr, client);
    EXPECT_EQ("AP-REP|svc/host", Text(answer));
    // The second client step accepts the AP-REP and produces no token, so there is nothing more to
    // send.
    EXPECT_TRUE(context->UpdateToken(std::move(answer)).IsEmpty());

    // A completing step without an answer clears the output.
    std::unique_ptr<ISecurityContext> plain = local->GetSecurityContext(kelvo_wstring(u"svc/host"));
    TokenBuffer none = Token("stale bytes");
    // No mutual authentication is requested on this context. The platform then completes without
    // an AP-REP, and the old bytes must still disappear.
    EXPECT_NE(nullptr, m_factory->GetAuthenticatedCredentials(plain->GetToken(), none));
    EXPECT_TRUE(none.IsEmpty());
}

// A null result means that the handshake needs another token; a refusal is reported by an
// exception. The open context belongs to the factory, and TearDown checks that it is released with
// it.
TEST_F(KelvoCredentialFactoryTest, MultiStepHandshakeReturnsNothingUntilDone)
{
    TokenBuffer answer;
    EXPECT_EQ(nullptr, m_factory->GetAuthenticatedCredentials(Token("HELLO"), answer));
    EXPECT_EQ("CHALLENGE", Text(answer));
    EXPECT_EQ(1u, m_platform->LiveContexts());
}

TEST_F(KelvoCredentialFactoryTest, RefusedHandshakeLeavesTheFactoryUsable)
{
    TokenBuffer answer;
    EXPECT_EQ(nullptr, m_factory->GetAuthenticatedCredentials(Token("HELLO"), answer));
    // The pending HELLO context is in play here, yet the platform checks the token's form first
    // and reports BAD_TOKEN (6) rather than UNEXPECTED_CONTEXT (7).
    const SecurityFailure failure = FailureOf([&] { m_factory->GetAuthenticatedCredentials(Token("garbage"), answer); });
    EXPECT_EQ("IntegratedSecurityAuthFailed", failure.key);
    EXPECT_EQ(std::vector<std::string>{"fake failure 6"}, failure.params);
    EXPECT_EQ(std::vector<std::string>{"Failed accepting security token: fake failure 6"}, m_logger.Messages(LOG_ERROR));
    EXPECT_EQ(0u, m_platform->LiveContexts());

    // The next client starts a new handshake and succeeds.
    EXPECT_NE(nullptr, Handshake(*m_factory, true, false));
}

TEST_F(KelvoCredentialFactoryTest, ServiceWithoutCredentialsRefusesEveryToken)
{
    // Set after SetUp has created the factory, so the test relies on service credentials being
    // acquired no earlier than the first token.
    m_platform->m_failAcquire = true;
    TokenBuffer answer;
    EXPECT_EQ("FailedToAcquireCredentials",
              FailureOf([&] { m_factory->GetAuthenticatedCredentials(Token("HELLO"), answer); }).key);
}

TEST_F(KelvoCredentialFactoryTest, AuthenticatedCredentialsCannotActAsLocalOnes)
{
    std::unique_ptr<ICredentials> client = Handshake(*m_factory, true, false);
    // Pairs each call with the operation name expected in its exception. The lambdas hold client
    // by reference, so it must outlive the loop.
    const std::vector<std::pair<std::function<void()>, std::string>> calls = {
        {[&] { client->GetSecurityContext(kelvo_wstring(u"svc/host")); }, "KelvoAuthenticatedCredentials::GetSecurityContext"},
        {[&] { client->GetSecurityContext(kelvo_wstring(u"u@R"), kelvo_wstring(u"svc/host")); },
         "KelvoAuthenticatedCredentials::GetSecurityContext"},
        {[&] { client->GetCredentialHandle(); }, "KelvoAuthenticatedCredentials::GetCredentialHandle"},
        {[&] { client->GetCredentialHandle(kelvo_wstring(u"u@R")); }, "KelvoAuthenticatedCredentials::GetCredentialHandle"},
    };
    for (const auto& [call, operation] : calls)
    {
        try
        {
            call();
            ADD_FAILURE() << operation << " must throw";
        }
        catch (const InvalidOperationException& e)
        {
            EXPECT_EQ(kelvo_wstring(u"InvalidOperation"), e.GetLocalizableDiagnostic().GetMessageKey());
            const std::vector<kelvo_wstring>& params = e.GetMessageParameters();
            ASSERT_EQ(3u, params.size());
            EXPECT_EQ(operation, params[0].GetAsUTF8());
            // File and line are matched loosely, by name part and as a positive number, so edits
            // to that source file do not break the test.
            EXPECT_NE(std::string::npos, params[1].GetAsUTF8().find("KelvoAuthenticatedCredentials.cpp"));
            EXPECT_GT(std::stoi(params[2].GetAsUTF8()), 0);
        }
    }
}

TEST_F(KelvoCredentialFactoryTest, ClientNameFailure)
{
    std::unique_ptr<ICredentials> client = Handshake(*m_factory, false, false);
    // Switched on after the handshake, so GetName must ask the platform now; a name stored earlier
    // would hide the failure.
    m_platform->m_failClientName = true;
    const SecurityFailure failure = FailureOf([&] { client->GetName(); });
    EXPECT_EQ("FailedToGetUsername", failure.key);
    EXPECT_EQ(std::vector<std::string>{"Failed to query context for name: fake failure 5"}, m_logger.Messages(LOG_ERROR));
}

// m_canImpersonate is false by default. The task must not run under the wrong identity, and no
// revert may follow an impersonation that did not happen.
TEST_F(KelvoCredentialFactoryTest, ExecuteAsWithoutImpersonationRefusesToRunTheTask)
{
    std::unique_ptr<ICredentials> client = Handshake(*m_factory, true, false);
    Task task(false);
    const SecurityFailure failure = FailureOf([&] { client->ExecuteAs(task); });
    EXPECT_EQ("ThreadImpersonationFailed", failure.key);
    EXPECT_EQ(0, task.m_runs);
    EXPECT_EQ(0, m_platform->m_reverts);
    const std::vector<KelvoTest::CapturingLogger::Line> lines = m_logger.GetLines();
    // Stops the test here when nothing was logged, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("KelvoAuthenticatedCredentials", lines.back().m_className);
    EXPECT_EQ("ExecuteAs", lines.back().m_functionName);
    // The "fake major" form appears because the status has no minor code.
    EXPECT_EQ("Failed to apply credential impersonation: fake major " +
                  std::to_string(SecurityStatus::Unavailable().m_major),
              lines.back().m_message);
}

// One normal and one throwing run must give two reverts; reverting only on the normal path would
// give one.
TEST_F(KelvoCredentialFactoryTest, ExecuteAsRevertsAlsoWhenTheTaskThrows)
{
    m_platform->m_canImpersonate = true;
    std::unique_ptr<ICredentials> client = Handshake(*m_factory, true, false);
    Task task(false);
    EXPECT_EQ(7, client->ExecuteAs(task));
    Task failing(true);
    EXPECT_THROW(client->ExecuteAs(failing), std::runtime_error);
    EXPECT_EQ(2, m_platform->m_impersonations);
    EXPECT_EQ(2, m_platform->m_reverts);
}

TEST_F(KelvoCredentialFactoryTest, FailedRevertEndsTheProcess)
{
    m_platform->m_canImpersonate = true;
    m_platform->m_failRevert = true;
    std::unique_ptr<ICredentials> client = Handshake(*m_factory, true, false);
    Task task(false);
    // The statement runs in a child process, so the parent survives, its client is destroyed
    // normally and TearDown can still check the handle counts.
    EXPECT_DEATH(client->ExecuteAs(task), "RevertSecurityContext failed: Status Code:");
}

TEST(KelvoSecuritySingletonTest, InstalledInstanceHandsOutFactories)
{
    auto* platform = new FakeSecurityPlatform();
    // Ownership passes on here: the unique_ptr gives the platform to KelvoSecurity, so the test
    // must not delete it.
    SingletonWrapperT<KelvoSecurity>::SetInstance(
        new KelvoSecurity(std::unique_ptr<ISecurityPlatform>(platform)));
    {
        // The inner block destroys the factory before DeleteInstance is called, so it does not
        // outlive the instance that created it. The null logger shows that a factory can work
        // without one.
        std::unique_ptr<ICredentialFactory> factory =
            SingletonWrapperT<KelvoSecurity>::GetInstance()->CreateCredentialFactory(nullptr);
        EXPECT_EQ(kelvo_wstring(u"alice@EXAMPLE.COM"), factory->GetLocalCredentials()->GetName());
    }
    SingletonWrapperT<KelvoSecurity>::DeleteInstance();
    // After deletion GetInstance must throw rather than return a stale or newly created instance.
    EXPECT_THROW(SingletonWrapperT<KelvoSecurity>::GetInstance(), std::runtime_error);
}
