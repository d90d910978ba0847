#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <gssapi/gssapi.h>

#include "Support/Security/ICredentials.h"
#include "Support/Security/IExecuteAsTask.h"
#include "Support/Security/ISecurityContext.h"
#include "shared-thriftextension/KerberosTestSupport.h"
#include "shared-thriftextension/TETestSupport.h"
#include "shared-thriftextension/Source/Core/Security/TECredentialFactory.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-thriftextension/Source/Core/Security/TELocalCredentials.h"
#include "shared-thriftextension/Source/Core/Security/TESecurityContext.h"

using Kelvo::Support::kelvo_wstring;
using Kelvo::Support::TokenBuffer;
using Kelvo::ThriftExtension::TECredentialFactory;
using Kelvo::ThriftExtension::TEGSSAPIWrapper;
using Kelvo::ThriftExtension::TELocalCredentials;
using Kelvo::ThriftExtension::TESecurityContext;
using KelvoTest::ExpectErrorKey;
using KelvoTest::TestKdc;

namespace
{
    const kelvo_wstring HTTP_SERVICE(u"HTTP/localhost@TEST.LOCAL");

    class TECredentialsKerberosTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            TestKdc::Shared();
        }

        std::shared_ptr<TEGSSAPIWrapper> m_wrapper = std::make_shared<TEGSSAPIWrapper>();
        TECredentialFactory m_client{nullptr, m_wrapper};
        TECredentialFactory m_service{nullptr, m_wrapper};
    };

    class CountingTask : public Kelvo::Support::IExecuteAsTask
    {
    public:
        std::int32_t Execute() override
        {
            return ++m_runs;
        }
        int m_runs = 0;
    };
}

TEST_F(TECredentialsKerberosTest, ContextTokenIsAcceptedAndNamesTheInitiator)
{
    auto local = m_client.GetLocalCredentials();
    EXPECT_EQ(TestKdc::USER_PRINCIPAL, local->GetName().GetAsUTF8());
    auto context = local->GetSecurityContext(HTTP_SERVICE);
    TokenBuffer token = context->GetToken();
    ASSERT_FALSE(token.IsEmpty());
    EXPECT_TRUE(static_cast<TESecurityContext&>(*context).IsEstablished()); // one message without mutual

    TokenBuffer reply;
    auto peer = m_service.GetAuthenticatedCredentials(std::move(token), reply);
    ASSERT_NE(nullptr, peer);
    EXPECT_EQ(TestKdc::USER_PRINCIPAL, peer->GetName().GetAsUTF8());
}

TEST_F(TECredentialsKerberosTest, MutualAuthenticationCompletesOnlyWithTheServicesReply)
{
    auto local = m_client.GetLocalCredentials();
    auto context = local->GetSecurityContext(HTTP_SERVICE);
    context->SetRequestMutualAuthentication(true);
    EXPECT_TRUE(context->GetRequestMutualAuthentication());
    TokenBuffer token = context->GetToken();
    auto& teContext = static_cast<TESecurityContext&>(*context);
    EXPECT_FALSE(teContext.IsEstablished());

    TokenBuffer reply;
    auto peer = m_service.GetAuthenticatedCredentials(std::move(token), reply);
    ASSERT_NE(nullptr, peer);
    ASSERT_FALSE(reply.IsEmpty()); // the service's proof

    EXPECT_TRUE(context->UpdateToken(std::move(reply)).IsEmpty());
    EXPECT_TRUE(teContext.IsEstablished());
    EXPECT_NE(0u, teContext.GetConfirmedFlags() & GSS_C_MUTUAL_FLAG);
}

TEST_F(TECredentialsKerberosTest, FlagsCanChangeOnlyBeforeTheFirstToken)
{
    auto local = m_client.GetLocalCredentials();
    auto context = local->GetSecurityContext(HTTP_SERVICE);
    context->SetRequestDelegation(true);
    EXPECT_TRUE(context->GetRequestDelegation());
    context->GetToken();
    ExpectErrorKey([&] { context->SetRequestDelegation(false); }, "SecurityContextInProgress");
    ExpectErrorKey([&] { context->SetRequestMutualAuthentication(true); }, "SecurityContextInProgress");
    EXPECT_TRUE(context->GetRequestDelegation());
}

TEST_F(TECredentialsKerberosTest, WithoutTicketsNoCredentialsAreAcquired)
{
    TestKdc::EmptyCacheScope noCache(TestKdc::Shared());
    auto local = m_client.GetLocalCredentials();
    const Kelvo::Support::ErrorException error =
        ExpectErrorKey([&] { local->GetSecurityContext(HTTP_SERVICE); }, "FailedToAcquireCredentials");
    ASSERT_EQ(1u, error.GetMessageParameters().size());
    EXPECT_NE(std::string::npos, error.GetMessageParameters()[0].GetAsUTF8().find("Major: "));
}

TEST_F(TECredentialsKerberosTest, CredentialsAreAcquiredOnceAndLookedUpByExactPrincipal)
{
    TELocalCredentials local(nullptr, m_wrapper, false);
    const auto byPrincipal = local.GetCredentialHandle(kelvo_wstring(u"user@TEST.LOCAL"));
    EXPECT_EQ(byPrincipal, local.GetCredentialHandle(kelvo_wstring(u"user@TEST.LOCAL")));
    // The default credentials carry the same name: the handle already held is reused.
    EXPECT_EQ(byPrincipal, local.GetCredentialHandle());
    EXPECT_EQ(byPrincipal, local.GetCredentialHandle());
    // Principals are case-sensitive: another case is another principal (without tickets).
    ExpectErrorKey([&] { local.GetCredentialHandle(kelvo_wstring(u"USER@TEST.LOCAL")); }, "FailedToAcquireCredentials");

    CountingTask task;
    EXPECT_EQ(1, local.ExecuteAs(task));
}

TEST_F(TECredentialsKerberosTest, BadTokensAreRefusedAndTheFactoryStaysUsable)
{
    TokenBuffer reply;
    ExpectErrorKey([&] { m_service.GetAuthenticatedCredentials(TokenBuffer(), reply); }, "IntegratedSecurityAuthFailed");
    ExpectErrorKey([&] { m_service.GetAuthenticatedCredentials(TokenBuffer("garbage", 7), reply); },
                   "IntegratedSecurityAuthFailed");

    TECredentialFactory fresh(nullptr, m_wrapper);
    auto local = m_client.GetLocalCredentials();
    auto context = local->GetSecurityContext(HTTP_SERVICE);
    EXPECT_NE(nullptr, fresh.GetAuthenticatedCredentials(context->GetToken(), reply));
}

TEST_F(TECredentialsKerberosTest, AuthenticatedCredentialsRefuseWhatOnlyLocalOnesCanDo)
{
    auto local = m_client.GetLocalCredentials();
    auto context = local->GetSecurityContext(HTTP_SERVICE);
    TokenBuffer reply;
    auto peer = m_service.GetAuthenticatedCredentials(context->GetToken(), reply);
    ASSERT_NE(nullptr, peer);
    CountingTask task;
    const struct
    {
        const char* m_operation;
        std::function<void()> m_call;
    } cases[] = {
        {"TEAuthenticatedCredentials::GetSecurityContext", [&] { peer->GetSecurityContext(HTTP_SERVICE); }},
        {"TEAuthenticatedCredentials::GetSecurityContext",
         [&] { peer->GetSecurityContext(kelvo_wstring(u"user@TEST.LOCAL"), HTTP_SERVICE); }},
        {"TEAuthenticatedCredentials::GetCredentialHandle", [&] { peer->GetCredentialHandle(); }},
        {"TEAuthenticatedCredentials::ExecuteAs", [&] { peer->ExecuteAs(task); }}};
    for (const auto& c : cases)
    {
        const Kelvo::Support::ErrorException error = ExpectErrorKey(c.m_call, "InvalidOperation");
        ASSERT_EQ(3u, error.GetMessageParameters().size());
        EXPECT_EQ(c.m_operation, error.GetMessageParameters()[0].GetAsUTF8());
    }
    EXPECT_EQ(0, task.m_runs);
}

TEST_F(TECredentialsKerberosTest, UnknownServiceFailsTheFirstStep)
{
    auto local = m_client.GetLocalCredentials();
    auto context = local->GetSecurityContext(kelvo_wstring(u"nosuch/localhost@TEST.LOCAL"));
    ExpectErrorKey([&] { context->GetToken(); }, "IntegratedSecurityAuthFailed");
}
