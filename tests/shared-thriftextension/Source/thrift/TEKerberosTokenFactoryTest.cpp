/*
 * Tests the token factory without Kerberos, using fake credentials whose contexts return the
 * target principal as the token. The text of a token therefore shows which principal the factory
 * built. Every token taken also adds an entry to the credentials' request list, from which the
 * tests read the number of contexts used and the delegation asked of each.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Support/Security/ICredentials.h"
#include "Support/Security/ISecurityContext.h"
#include "shared-thriftextension/Source/thrift/TEKerberosTokenFactory.h"
#include "shared-thriftextension/TETestSupport.h"

namespace
{
    using namespace Kelvo::ThriftExtension;
    using KelvoTest::ExpectErrorKey;
    using Kelvo::Support::ISecurityContext;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::TokenBuffer;

    /// What the factory asked of each context it built.
    struct TokenFactoryRequest
    {
        std::string m_target;
        bool m_delegation = false;
    };

    /// A context whose token is the target principal, recording its delegation flag when
    /// the token is taken.
    class TokenFactoryContext : public ISecurityContext
    {
    public:
        TokenFactoryContext(std::string in_target, std::vector<TokenFactoryRequest>& io_requests) :
            m_target(std::move(in_target)),
            m_requests(io_requests)
        {
        }

        TokenBuffer GetToken() override
        {
            // Recorded here and not in the constructor, because delegation is set on the context
            // after it is built. A wish set after the token was taken would show as false.
            m_requests.push_back({m_target, m_delegation});
            return TokenBuffer(m_target.data(), static_cast<std::uint32_t>(m_target.size()));
        }

        TokenBuffer UpdateToken(TokenBuffer) override
        {
            return TokenBuffer();
        }

        void SetRequestMutualAuthentication(bool) override {}
        bool GetRequestMutualAuthentication() override
        {
            return false;
        }

        void SetRequestDelegation(bool in_request) override
        {
            m_delegation = in_request;
        }

        bool GetRequestDelegation() override
        {
            return m_delegation;
        }

    private:
        std::string m_target;
        // Refers to the list inside TokenFactoryCredentials, so the record survives the context,
        // but the credentials must outlive every context they hand out.
        std::vector<TokenFactoryRequest>& m_requests;
        bool m_delegation = false;
    };

    class TokenFactoryCredentials : public Kelvo::Support::ICredentials
    {
    public:
        TokenFactoryCredentials() : ICredentials(nullptr, nullptr) {}

        std::unique_ptr<ISecurityContext> GetSecurityContext(const kelvo_wstring&, const kelvo_wstring& in_target) override
        {
            // The first argument is dropped and the call forwarded, so whichever overload the
            // factory uses, its requests land in the same list.
            return GetSecurityContext(in_target);
        }

        std::unique_ptr<ISecurityContext> GetSecurityContext(const kelvo_wstring& in_target) override
        {
            return std::make_unique<TokenFactoryContext>(in_target.GetAsUTF8(), m_requests);
        }

        kelvo_wstring GetName() override
        {
            return kelvo_wstring();
        }

        std::int32_t ExecuteAs(Kelvo::Support::IExecuteAsTask&) override
        {
            return 0;
        }

        Kelvo::Support::SecurityCredentialHandle GetCredentialHandle(const kelvo_wstring&) override
        {
            return {};
        }

        Kelvo::Support::SecurityCredentialHandle GetCredentialHandle() override
        {
            return {};
        }

        std::vector<TokenFactoryRequest> m_requests;
    };

    std::string TokenText(const TokenBuffer& in_token)
    {
        // The token has no terminating null, so the length has to be passed along.
        return std::string(reinterpret_cast<const char*>(in_token.GetBytes()), in_token.GetLength());
    }

    TEST(TEKerberosTokenFactoryTest, PrincipalLowerCasesOnlyTheHostPart)
    {
        struct Case
        {
            const char* host;
            const char* hostFQDN;
            const char* realm;
            const char* principal;
        };
        // "_HOST" is a placeholder for the connection's host. Any other value replaces that host,
        // as in the third row, where "ignored.example.com" doesn't appear in the principal. The
        // match is case-sensitive: "_host" is taken as a literal host name. The realm keeps its
        // case, and an empty realm drops the "@" as well.
        const Case cases[] = {
            {"Db.Example.COM", "_HOST", "EXAMPLE.COM", "hive/db.example.com@EXAMPLE.COM"},
            {"db.example.com", "_HOST", "", "hive/db.example.com"},
            {"ignored.example.com", "KDC-Host.Example.COM", "Realm.Mixed", "hive/kdc-host.example.com@Realm.Mixed"},
            {"db.example.com", "_host", "", "hive/_host"},
        };
        for (const Case& c : cases)
        {
            TokenFactoryCredentials credentials;
            TEKerberosTokenFactory factory(c.host, c.hostFQDN, c.realm, "hive", &credentials, nullptr);
            // The token shows the principal that reached the credentials, and GetPrincipal below
            // must report the same one.
            EXPECT_EQ(c.principal, TokenText(factory.GetToken())) << c.host << " " << c.hostFQDN;
            EXPECT_EQ(c.principal, factory.GetPrincipal());
        }
    }

    TEST(TEKerberosTokenFactoryTest, DelegationIsAskedOfEveryContextTheFactoryBuilds)
    {
        for (const bool delegation : {false, true})
        {
            TokenFactoryCredentials credentials;
            TEKerberosTokenFactory factory("h", "_HOST", "", "svc", &credentials, nullptr, delegation);
            factory.GetToken();
            factory.GetToken();
            // Two entries for two GetToken calls. An ASSERT, since with an empty list the loop
            // below would check nothing and pass.
            ASSERT_EQ(2u, credentials.m_requests.size());
            for (const TokenFactoryRequest& request : credentials.m_requests)
            {
                EXPECT_EQ(delegation, request.m_delegation);
            }
        }
    }

    TEST(TEKerberosTokenFactoryTest, SettingsReplacedAfterBuildingDoNotReachTheFactory)
    {
        // The connection replaces its proxy settings at every connect; a factory that
        // pointed into the old holder would read freed memory here (AddressSanitizer).
        TokenFactoryCredentials credentials;
        auto settings = std::make_unique<std::vector<std::string>>(
            std::vector<std::string>{"first-proxy.example.com", "_HOST", "FIRST.REALM", "HTTP"});
        TEKerberosTokenFactory first((*settings)[0], (*settings)[1], (*settings)[2], (*settings)[3], &credentials, nullptr);
        // The assignment destroys the first vector and its strings while the first factory is
        // still in use. The reset below does the same to the second.
        settings = std::make_unique<std::vector<std::string>>(
            std::vector<std::string>{"second-proxy.example.com", "_HOST", "", "HTTP"});
        TEKerberosTokenFactory second((*settings)[0], (*settings)[1], (*settings)[2], (*settings)[3], &credentials, nullptr);
        settings.reset();

        // Tokens are asked for only now, after both holders are gone, so the factories must have
        // their own copies of host, realm and service. The differing realms also show that neither
        // factory took over the other's values.
        EXPECT_EQ("HTTP/first-proxy.example.com@FIRST.REALM", TokenText(first.GetToken()));
        EXPECT_EQ("HTTP/second-proxy.example.com", TokenText(second.GetToken()));
    }

    TEST(TEKerberosTokenFactoryTest, WithoutCredentialsNoTokenIsMade)
    {
        // Building the factory with null credentials must succeed, as it happens outside the
        // checked lambda. The error is expected only when a token is requested.
        TEKerberosTokenFactory factory("h", "_HOST", "", "svc", nullptr, nullptr);
        ExpectErrorKey([&] { factory.GetToken(); }, "IntegratedSecurityAuthFailed");
    }
}
