#pragma once

// Negotiate (Kerberos) helpers of the transport tests: a token source that makes a new
// security context for every token, as the driver's token factories do, and the service side
// that accepts a token with the test key table.

#include <memory>
#include <string>
#include <vector>

#include "Support/Security/ICredentials.h"
#include "Support/Security/ISecurityContext.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-thriftextension/Source/Core/Security/TECredentialFactory.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-driversupport/Source/Core/IDSKerberosTokenFactory.h"

namespace KelvoTest
{
    /// Tokens for HTTP/localhost from the user's credentials: a new context for each token.
    class NegotiateTokenSource : public Kelvo::DriverSupport::IDSKerberosTokenFactory
    {
    public:
        explicit NegotiateTokenSource(std::shared_ptr<Kelvo::ThriftExtension::TEGSSAPIWrapper> in_wrapper) :
            m_factory(nullptr, std::move(in_wrapper)), m_local(m_factory.GetLocalCredentials())
        {
        }

        Kelvo::Support::TokenBuffer GetToken() override
        {
            ++m_tokens;
            return m_local->GetSecurityContext(Kelvo::Support::kelvo_wstring(u"HTTP/localhost@TEST.LOCAL"))->GetToken();
        }

        int m_tokens = 0;

    private:
        Kelvo::ThriftExtension::TECredentialFactory m_factory;
        std::unique_ptr<Kelvo::Support::ICredentials> m_local;
    };

    /// The token of a "Negotiate <base64>" header value; empty when the value has another form.
    inline std::vector<std::uint8_t> NegotiateTokenOf(const std::string& in_headerValue)
    {
        static const std::string SCHEME = "Negotiate ";
        std::vector<std::uint8_t> token;
        if (0 != in_headerValue.rfind(SCHEME, 0))
        {
            return token;
        }
        Kelvo::DriverSupport::DSCryptoUtils::Base64Decode(in_headerValue.substr(SCHEME.size()), token);
        if (!token.empty())
        {
            token.pop_back(); // the decoder's terminating zero
        }
        return token;
    }

    /// The name the service's key table finds in the token; empty when it refuses the token.
    inline std::string AcceptNegotiateToken(const std::shared_ptr<Kelvo::ThriftExtension::TEGSSAPIWrapper>& in_wrapper,
                                            const std::vector<std::uint8_t>& in_token)
    {
        try
        {
            Kelvo::ThriftExtension::TECredentialFactory service(nullptr, in_wrapper);
            Kelvo::Support::TokenBuffer reply;
            const auto peer =
                service.GetAuthenticatedCredentials(Kelvo::Support::TokenBuffer(std::vector<std::uint8_t>(in_token)), reply);
            return (nullptr == peer) ? std::string() : peer->GetName().GetAsUTF8();
        }
        catch (...)
        {
            return std::string();
        }
    }
}
