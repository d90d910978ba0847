/*
 * Drives the client side of a security handshake against the fake platform: the request flags, the
 * first token, the service's answer, and the ways each step can fail. Every test gets a context
 * from the local credentials, sets its flags, calls GetToken once or more and, where mutual
 * authentication is on, may feed an answer to UpdateToken. The order matters, because the flags
 * can't change once a token has been requested. Contexts are locals of the test bodies, so
 * TearDown can drop the credentials and the factory and then expect nothing live on the platform.
 */
#include "Support/Security/SecurityTestFixture.h"

#include "Support/Security/KelvoSecurityContext.h"

#include <algorithm>

using namespace Kelvo::Support;
using namespace KelvoTest;

namespace
{
    class KelvoSecurityContextTest : public SecurityTest
    {
    protected:
        void SetUp() override
        {
            m_factory = m_security.CreateCredentialFactory(&m_logger);
            m_credentials = m_factory->GetLocalCredentials();
        }

        void TearDown() override
        {
            // Both are released before the counts are read, since the credentials keep their
            // platform handle for as long as they exist. The base class check comes last so that
            // it also covers these releases.
            m_credentials.reset();
            m_factory.reset();
            EXPECT_EQ(0u, m_platform->LiveCredentials());
            EXPECT_EQ(0u, m_platform->LiveContexts());
            SecurityTest::TearDown();
        }

        std::unique_ptr<ICredentialFactory> m_factory;
        std::unique_ptr<ICredentials> m_credentials;
    };
}

TEST_F(KelvoSecurityContextTest, MutualHandshakeCompletesOnTheServicesAnswer)
{
    std::unique_ptr<ISecurityContext> context = m_credentials->GetSecurityContext(SERVICE_TARGET);
    // Both requests are off until set, which the tests that set just one flag, or none, rely on.
    EXPECT_FALSE(context->GetRequestMutualAuthentication());
    EXPECT_FALSE(context->GetRequestDelegation());
    context->SetRequestMutualAuthentication(true);
    context->SetRequestDelegation(true);

    const TokenBuffer first = context->GetToken();
    EXPECT_EQ("AP-REQ|hive/db.example.com@EXAMPLE.COM|3|alice@EXAMPLE.COM", Text(first));
    EXPECT_EQ(SECURITY_FLAG_MUTUAL | SECURITY_FLAG_DELEGATE, m_platform->m_lastRequestedFlags);
    // IsEstablished is called on the concrete type. The static_cast isn't checked at run time, so
    // it holds only while the credentials hand out KelvoSecurityContext objects.
    EXPECT_FALSE(static_cast<KelvoSecurityContext&>(*context).IsEstablished());

    const TokenBuffer last = context->UpdateToken(Token("AP-REP|hive/db.example.com@EXAMPLE.COM"));
    // An empty token means there is nothing more to send; the service's answer was the last
    // message.
    EXPECT_TRUE(last.IsEmpty());
    EXPECT_TRUE(static_cast<KelvoSecurityContext&>(*context).IsEstablished());

    const std::vector<std::string> info = m_logger.Messages(LOG_INFO);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ("Security context has been established.", info.back());
    const std::vector<std::string> debug = m_logger.Messages(LOG_DEBUG);
    ASSERT_FALSE(debug.empty());
    // The newest size line is still that of the first token, so the empty token of the second step
    // logs no size.
    EXPECT_EQ("Output token size: " + std::to_string(first.GetLength()), debug.back());
}

// The service's answer is well formed, but the platform doesn't report mutual authentication as
// confirmed. Accepting it would leave the client believing that the service had proved its
// identity.
TEST_F(KelvoSecurityContextTest, UnconfirmedMutualAuthenticationFails)
{
    // No platform call fails here, so the error text is the context's own and not a "fake failure"
    // one.
    m_platform->m_confirmMutual = false;
    std::unique_ptr<ISecurityContext> context = m_credentials->GetSecurityContext(SERVICE_TARGET);
    context->SetRequestMutualAuthentication(true);
    context->GetToken();
    const SecurityFailure failure =
        FailureOf([&] { context->UpdateToken(Token("AP-REP|hive/db.example.com@EXAMPLE.COM")); });
    EXPECT_EQ("IntegratedSecurityAuthFailed", failure.key);
    EXPECT_EQ(std::vector<std::string>{"Mutual authentication was requested but not confirmed"}, failure.params);
    EXPECT_FALSE(static_cast<KelvoSecurityContext&>(*context).IsEstablished());
    EXPECT_EQ(std::vector<std::string>{"Failed accepting security token: Mutual authentication was requested but "
                                       "not confirmed"},
              m_logger.Messages(LOG_ERROR));
}

// With no answer to wait for, one call both yields the token and establishes the context. A caller
// must therefore send the token even when IsEstablished is already true.
TEST_F(KelvoSecurityContextTest, WithoutMutualAuthenticationTheFirstTokenCompletes)
{
    std::unique_ptr<ISecurityContext> context = m_credentials->GetSecurityContext(SERVICE_TARGET);
    const TokenBuffer first = context->GetToken();
    // The token must still reach the service, though the client side is done.
    EXPECT_FALSE(first.IsEmpty());
    EXPECT_TRUE(static_cast<KelvoSecurityContext&>(*context).IsEstablished());
    EXPECT_EQ(0u, m_platform->m_lastRequestedFlags);
}

// The platform asks for another round but supplies nothing to send, so the service would never
// answer. The context reports this as an error instead of returning an empty token, which a caller
// would take for the end of the handshake.
TEST_F(KelvoSecurityContextTest, ContinuingWithoutATokenFails)
{
    m_platform->m_continueWithoutToken = true;
    std::unique_ptr<ISecurityContext> context = m_credentials->GetSecurityContext(SERVICE_TARGET);
    const SecurityFailure failure = FailureOf([&] { context->GetToken(); });
    EXPECT_EQ("IntegratedSecurityAuthFailed", failure.key);
    EXPECT_FALSE(static_cast<KelvoSecurityContext&>(*context).IsEstablished());
}

TEST_F(KelvoSecurityContextTest, RefusedTokenReportsThePlatformsText)
{
    std::unique_ptr<ISecurityContext> context = m_credentials->GetSecurityContext(SERVICE_TARGET);
    context->SetRequestMutualAuthentication(true);
    context->GetToken();
    // The answer names another service than SERVICE_TARGET, and the platform refuses it with
    // status 6.
    const SecurityFailure failure = FailureOf([&] { context->UpdateToken(Token("AP-REP|someone/else")); });
    EXPECT_EQ("IntegratedSecurityAuthFailed", failure.key);
    EXPECT_EQ(std::vector<std::string>{"fake failure 6"}, failure.params);
    EXPECT_EQ(std::vector<std::string>{"Failed accepting security token: fake failure 6"}, m_logger.Messages(LOG_ERROR));
}

TEST_F(KelvoSecurityContextTest, FlagsFreezeAtTheFirstTokenRequestEvenWhenItFails)
{
    m_platform->m_failInitialize = true;
    std::unique_ptr<ISecurityContext> context = m_credentials->GetSecurityContext(SERVICE_TARGET);
    context->SetRequestDelegation(true);
    EXPECT_EQ("IntegratedSecurityAuthFailed", FailureOf([&] { context->GetToken(); }).key);

    // Each setter asks for the opposite of the current value, so a change that slipped through
    // would show in the getters below.
    for (const auto& set : std::vector<std::function<void()>>{[&] { context->SetRequestDelegation(false); },
                                                               [&] { context->SetRequestMutualAuthentication(true); }})
    {
        const SecurityFailure failure = FailureOf(set);
        EXPECT_EQ("SecurityContextInProgress", failure.key);
        // This message takes no parameters, unlike the handshake failures, which carry the reason.
        EXPECT_TRUE(failure.params.empty());
    }
    // The refused calls left both values as they were before the first token request.
    EXPECT_TRUE(context->GetRequestDelegation());
    EXPECT_FALSE(context->GetRequestMutualAuthentication());
}

// Calling GetToken again abandons the handshake in progress and begins a new one on the same
// object.
TEST_F(KelvoSecurityContextTest, ASecondFirstStepStartsOver)
{
    std::unique_ptr<ISecurityContext> context = m_credentials->GetSecurityContext(SERVICE_TARGET);
    context->SetRequestMutualAuthentication(true);
    context->GetToken();
    // One platform context is live while the answer is awaited. If the second GetToken didn't
    // delete it, the count below would be 2.
    EXPECT_EQ(1u, m_platform->LiveContexts());
    const TokenBuffer again = context->GetToken();
    EXPECT_FALSE(again.IsEmpty());
    // The earlier context is gone; the handshake goes on with the new one.
    EXPECT_EQ(1u, m_platform->LiveContexts());
    EXPECT_TRUE(context->UpdateToken(Token("AP-REP|hive/db.example.com@EXAMPLE.COM")).IsEmpty());
    context.reset();
    // Destroying the object releases the platform context; the credentials are still held at this
    // point.
    EXPECT_EQ(0u, m_platform->LiveContexts());
}

TEST_F(KelvoSecurityContextTest, OperationsLogTheirEntrance)
{
    std::unique_ptr<ISecurityContext> context = m_credentials->GetSecurityContext(SERVICE_TARGET);
    context->GetRequestDelegation();
    context->GetToken();
    const std::vector<std::string> entrances = m_logger.Entrances();
    // Several of these aren't called by the test itself. UpdateToken is listed although only
    // GetToken is called, so the first step has to pass through it; likewise the default
    // GetSecurityContext has to reach GetCredentialHandle and DelayAcquireCredentials. The search
    // checks presence, not order or number.
    for (const char* name :
         {"KelvoCredentialFactory::GetLocalCredentials", "KelvoLocalCredentials::KelvoLocalCredentials",
          "KelvoLocalCredentials::GetSecurityContext(Default)", "KelvoLocalCredentials::GetCredentialHandle(Default)",
          "KelvoLocalCredentials::DelayAcquireCredentials", "KelvoSecurityContext::KelvoSecurityContext",
          "KelvoSecurityContext::GetRequestDelegation", "KelvoSecurityContext::GetToken",
          "KelvoSecurityContext::UpdateToken"})
    {
        EXPECT_NE(entrances.end(), std::find(entrances.begin(), entrances.end(), name)) << name;
    }
}
