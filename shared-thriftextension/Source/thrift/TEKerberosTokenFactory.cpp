#include "shared-thriftextension/Source/thrift/TEKerberosTokenFactory.h"

#include <memory>
#include <utility>

#include "Support/Exceptions/SupportError.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/Security/ICredentials.h"
#include "Support/Security/ISecurityContext.h"
#include "Support/kelvo_wstring.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"

namespace Kelvo::ThriftExtension
{
    TEKerberosTokenFactory::TEKerberosTokenFactory(kelvo_string in_host,
                                                   kelvo_string in_hostFQDN,
                                                   kelvo_string in_realm,
                                                   kelvo_string in_serviceName,
                                                   Support::ICredentials* in_credentials,
                                                   Support::ILogger* in_logger,
                                                   bool in_requestDelegation) :
        m_host(std::move(in_host)),
        m_hostFQDN(std::move(in_hostFQDN)),
        m_realm(std::move(in_realm)),
        m_serviceName(std::move(in_serviceName)),
        m_credentials(in_credentials),
        m_logger(in_logger),
        m_requestDelegation(in_requestDelegation)
    {
    }

    TEKerberosTokenFactory::~TEKerberosTokenFactory() = default;

    Support::TokenBuffer TEKerberosTokenFactory::GetToken()
    {
        const Support::CriticalSectionLock lock(m_lock);

        m_principal = m_serviceName + "/" + TEUtils::DeriveKerberosHostFQDN(m_host, m_hostFQDN, m_logger);
        if (!m_realm.empty())
        {
            m_principal += "@" + m_realm;
        }

        if (nullptr == m_credentials)
        {
            // A connection without integrated-security credentials has nobody to ask for a
            // context; failing beats sending a header without a token.
            throw Support::SupportException(Support::SupportError(Support::KV_ERR_IS_AUTH_FAILED));
        }

        // The context is this token's own: delegation must be asked of it, before its first
        // token, or the service never receives forwardable credentials.
        const std::unique_ptr<Support::ISecurityContext> context =
            m_credentials->GetSecurityContext(Support::kelvo_wstring::CreateFromUTF8(m_principal));
        context->SetRequestDelegation(m_requestDelegation);
        return context->GetToken();
    }

    kelvo_string TEKerberosTokenFactory::GetPrincipal()
    {
        const Support::CriticalSectionLock lock(m_lock);
        return m_principal;
    }
}
