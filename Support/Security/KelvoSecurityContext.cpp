#include "Support/Security/KelvoSecurityContext.h"

#include <utility>
#include <vector>

#include "Support/Exceptions/SupportException.h"
#include "Support/KelvoLogging.h"
#include "Support/Security/SecurityErrorFormatter.h"
#include "Support/Security/SecurityReporting.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr const char* SECURITY_CONTEXT_LOG_CLASS = "KelvoSecurityContext";
        constexpr const char* FAILED_STEP = "Failed accepting security token: %s";
    }

    KelvoSecurityContext::KelvoSecurityContext(ILogger* in_logger,
                                               SecurityErrorFormatter* in_formatter,
                                               ISecurityPlatform* in_platform,
                                               SecurityCredentialHandle in_credentials,
                                               const kelvo_wstring& in_targetName) :
        m_logger(in_logger),
        m_formatter(in_formatter),
        m_platform(in_platform),
        m_credentials(in_credentials),
        m_targetName(in_targetName)
    {
        KELVO_SECURITY_ENTRANCE(m_logger, SECURITY_CONTEXT_LOG_CLASS, "KelvoSecurityContext");
    }

    KelvoSecurityContext::~KelvoSecurityContext()
    {
        if (nullptr != m_context)
        {
            m_platform->DeleteContext(m_context);
        }
    }

    TokenBuffer KelvoSecurityContext::GetToken()
    {
        KELVO_SECURITY_ENTRANCE(m_logger, SECURITY_CONTEXT_LOG_CLASS, "GetToken");
        return UpdateToken(TokenBuffer());
    }

    TokenBuffer KelvoSecurityContext::UpdateToken(TokenBuffer in_inputToken)
    {
        KELVO_SECURITY_ENTRANCE(m_logger, SECURITY_CONTEXT_LOG_CLASS, "UpdateToken");
        if (in_inputToken.IsEmpty() && (nullptr != m_context))
        {
            // A first step again: the handshake starts over.
            m_platform->DeleteContext(m_context);
            m_context = nullptr;
        }
        if (in_inputToken.IsEmpty())
        {
            m_established = false;
        }
        m_started = true;

        std::uint32_t requested = 0;
        requested |= m_requestDelegation ? SECURITY_FLAG_DELEGATE : 0;
        requested |= m_requestMutualAuthentication ? SECURITY_FLAG_MUTUAL : 0;

        std::vector<std::uint8_t> output;
        std::uint32_t confirmed = 0;
        const SecurityStatus status = m_platform->InitializeContext(
            m_credentials, m_context, m_targetName.GetAsUTF8(), requested, in_inputToken.GetByteVector(), output,
            confirmed);
        in_inputToken.Clear();

        if (status.IsError())
        {
            KELVO_SECURITY_FAIL(m_logger, SECURITY_CONTEXT_LOG_CLASS, FAILED_STEP, KV_ERR_IS_AUTH_FAILED,
                                m_formatter->GetErrorMessage(status));
        }
        if (status.IsContinueNeeded() && output.empty())
        {
            // Nothing to send, yet the service must answer: the handshake cannot go on.
            KELVO_SECURITY_FAIL(m_logger, SECURITY_CONTEXT_LOG_CLASS, FAILED_STEP, KV_ERR_IS_AUTH_FAILED,
                                kelvo_wstring(u"The handshake needs another step but produced no token"));
        }
        if (status.IsComplete())
        {
            if (m_requestMutualAuthentication && (0 == (confirmed & SECURITY_FLAG_MUTUAL)))
            {
                KELVO_SECURITY_FAIL(m_logger, SECURITY_CONTEXT_LOG_CLASS, FAILED_STEP, KV_ERR_IS_AUTH_FAILED,
                                    kelvo_wstring(u"Mutual authentication was requested but not confirmed"));
            }
            m_established = true;
            KELVO_LOG_INFO(m_logger, SecurityReporting::LOG_NAMESPACE, SECURITY_CONTEXT_LOG_CLASS, "%s",
                           "Security context has been established.");
        }
        if (!output.empty())
        {
            KELVO_LOG_DEBUG(m_logger, SecurityReporting::LOG_NAMESPACE, SECURITY_CONTEXT_LOG_CLASS, "Output token size: %llu",
                            static_cast<unsigned long long>(output.size()));
        }
        return TokenBuffer(std::move(output));
    }

    void KelvoSecurityContext::ThrowIfStarted() const
    {
        if (m_started)
        {
            KELVO_THROW(SupportException(SupportError(KV_ERR_SEC_CONTEXT_IN_PROGRESS)));
        }
    }

    void KelvoSecurityContext::SetRequestMutualAuthentication(bool in_request)
    {
        KELVO_SECURITY_ENTRANCE(m_logger, SECURITY_CONTEXT_LOG_CLASS, "SetRequestMutualAuthentication");
        ThrowIfStarted();
        m_requestMutualAuthentication = in_request;
    }

    bool KelvoSecurityContext::GetRequestMutualAuthentication()
    {
        KELVO_SECURITY_ENTRANCE(m_logger, SECURITY_CONTEXT_LOG_CLASS, "GetRequestMutualAuthentication");
        return m_requestMutualAuthentication;
    }

    void KelvoSecurityContext::SetRequestDelegation(bool in_request)
    {
        KELVO_SECURITY_ENTRANCE(m_logger, SECURITY_CONTEXT_LOG_CLASS, "SetRequestDelegation");
        ThrowIfStarted();
        m_requestDelegation = in_request;
    }

    bool KelvoSecurityContext::GetRequestDelegation()
    {
        KELVO_SECURITY_ENTRANCE(m_logger, SECURITY_CONTEXT_LOG_CLASS, "GetRequestDelegation");
        return m_requestDelegation;
    }
}
