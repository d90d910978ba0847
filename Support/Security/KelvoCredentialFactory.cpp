#include "Support/Security/KelvoCredentialFactory.h"

#include <vector>

#include "Support/KelvoLogging.h"
#include "Support/Security/KelvoAuthenticatedCredentials.h"
#include "Support/Security/KelvoLocalCredentials.h"
#include "Support/Security/SecurityErrorFormatter.h"
#include "Support/Security/SecurityReporting.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr const char* CREDENTIAL_FACTORY_LOG_CLASS = "KelvoCredentialFactory";
    }

    KelvoCredentialFactory::KelvoCredentialFactory(ILogger* in_logger,
                                                   SecurityErrorFormatter* in_formatter,
                                                   ISecurityPlatform* in_platform) :
        m_logger(in_logger),
        m_formatter(in_formatter),
        m_platform(in_platform)
    {
        KELVO_SECURITY_ENTRANCE(m_logger, CREDENTIAL_FACTORY_LOG_CLASS, "KelvoCredentialFactory");
    }

    KelvoCredentialFactory::~KelvoCredentialFactory()
    {
        if (nullptr != m_context)
        {
            m_platform->DeleteContext(m_context);
        }
    }

    std::unique_ptr<ICredentials> KelvoCredentialFactory::GetLocalCredentials()
    {
        KELVO_SECURITY_ENTRANCE(m_logger, CREDENTIAL_FACTORY_LOG_CLASS, "GetLocalCredentials");
        return std::make_unique<KelvoLocalCredentials>(m_logger, m_formatter, m_platform, false);
    }

    std::unique_ptr<ICredentials> KelvoCredentialFactory::GetAuthenticatedCredentials(TokenBuffer in_inputToken,
                                                                                      TokenBuffer& out_outputToken)
    {
        KELVO_SECURITY_ENTRANCE(m_logger, CREDENTIAL_FACTORY_LOG_CLASS, "GetAuthenticatedCredentials");
        if (!m_inboundCredentials)
        {
            m_inboundCredentials = std::make_unique<KelvoLocalCredentials>(m_logger, m_formatter, m_platform, true);
        }
        KELVO_LOG_DEBUG(m_logger, SecurityReporting::LOG_NAMESPACE, CREDENTIAL_FACTORY_LOG_CLASS,
                        "The size of received security token from client is : %zu bytes",
                        static_cast<std::size_t>(in_inputToken.GetLength()));

        const SecurityCredentialHandle credentials = m_inboundCredentials->GetCredentialHandle();
        std::vector<std::uint8_t> output;
        std::uint32_t confirmed = 0;
        const SecurityStatus status =
            m_platform->AcceptContext(credentials, m_context, in_inputToken.GetByteVector(), output, confirmed);
        in_inputToken.Clear();

        if (status.IsError())
        {
            // A refused handshake is over: the next step starts a new one.
            if (nullptr != m_context)
            {
                m_platform->DeleteContext(m_context);
                m_context = nullptr;
            }
            KELVO_SECURITY_FAIL(m_logger, CREDENTIAL_FACTORY_LOG_CLASS, "Failed accepting security token: %s", KV_ERR_IS_AUTH_FAILED,
                                m_formatter->GetErrorMessage(status));
        }
        if (!status.IsContinueNeeded())
        {
            KELVO_LOG_INFO(m_logger, SecurityReporting::LOG_NAMESPACE, CREDENTIAL_FACTORY_LOG_CLASS, "%s",
                           "Security context has been established.");
        }

        if (output.empty())
        {
            out_outputToken.Clear();
        }
        else
        {
            KELVO_LOG_DEBUG(m_logger, SecurityReporting::LOG_NAMESPACE, CREDENTIAL_FACTORY_LOG_CLASS,
                            "The generated security token to be sent is %lu bytes.",
                            static_cast<unsigned long>(output.size()));
            out_outputToken.Assign(output);
        }

        if (status.IsContinueNeeded())
        {
            return nullptr;
        }
        SecurityContextHandle established = m_context;
        m_context = nullptr;
        return std::make_unique<KelvoAuthenticatedCredentials>(m_logger, m_formatter, m_platform, established);
    }
}
