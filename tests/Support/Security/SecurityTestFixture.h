#pragma once

// A security singleton over the fake platform, with a capturing logger, for the tests of
// the security classes. Every test ends with no credential or context left behind.

#include "Support/CapturingLogger.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/Security/FakeSecurityPlatform.h"
#include "Support/Security/ICredentialFactory.h"
#include "Support/Security/ICredentials.h"
#include "Support/Security/ISecurityContext.h"
#include "Support/Security/KelvoSecurity.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KelvoTest
{
    /// The service principal the tests ask for contexts and tickets of.
    inline const Kelvo::Support::kelvo_wstring SERVICE_TARGET(u"hive/db.example.com@EXAMPLE.COM");

    inline Kelvo::Support::TokenBuffer Token(const std::string& in_text)
    {
        return Kelvo::Support::TokenBuffer(in_text.data(), static_cast<std::uint32_t>(in_text.size()));
    }

    inline std::string Text(const Kelvo::Support::TokenBuffer& in_token)
    {
        return std::string(in_token.GetByteVector().begin(), in_token.GetByteVector().end());
    }

    struct SecurityFailure
    {
        std::string key;
        std::vector<std::string> params;
    };

    /// The message key and parameters of the ErrorException the call throws.
    inline SecurityFailure FailureOf(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            SecurityFailure failure{e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8(), {}};
            EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, e.GetDiagState());
            for (const Kelvo::Support::kelvo_wstring& param : e.GetMessageParameters())
            {
                failure.params.push_back(param.GetAsUTF8());
            }
            return failure;
        }
        ADD_FAILURE() << "no ErrorException";
        return {};
    }

    class SecurityTest : public testing::Test
    {
    protected:
        SecurityTest() :
            m_platform(new FakeSecurityPlatform()),
            m_security(std::unique_ptr<Kelvo::Support::ISecurityPlatform>(m_platform))
        {
        }

        void TearDown() override
        {
            EXPECT_FALSE(m_platform->HadBadRelease());
        }

        /// Runs the client and service sides against each other; returns the service's
        /// credentials of the client.
        std::unique_ptr<Kelvo::Support::ICredentials> Handshake(Kelvo::Support::ICredentialFactory& io_factory,
                                                                bool in_mutual, bool in_delegate)
        {
            std::unique_ptr<Kelvo::Support::ICredentials> local = io_factory.GetLocalCredentials();
            std::unique_ptr<Kelvo::Support::ISecurityContext> context =
                local->GetSecurityContext(Kelvo::Support::kelvo_wstring(u"hive/db.example.com@EXAMPLE.COM"));
            context->SetRequestMutualAuthentication(in_mutual);
            context->SetRequestDelegation(in_delegate);
            Kelvo::Support::TokenBuffer toService = context->GetToken();
            std::unique_ptr<Kelvo::Support::ICredentials> client;
            while (!client)
            {
                Kelvo::Support::TokenBuffer toClient;
                client = io_factory.GetAuthenticatedCredentials(std::move(toService), toClient);
                if (!toClient.IsEmpty())
                {
                    toService = context->UpdateToken(std::move(toClient));
                }
            }
            EXPECT_TRUE(toService.IsEmpty());
            return client;
        }

        // Owned by m_security.
        FakeSecurityPlatform* m_platform;
        Kelvo::Support::KelvoSecurity m_security;
        CapturingLogger m_logger;
    };
}
