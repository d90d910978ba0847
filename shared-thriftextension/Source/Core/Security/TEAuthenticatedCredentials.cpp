#include "shared-thriftextension/Source/Core/Security/TEAuthenticatedCredentials.h"

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/Security/ISecurityContext.h"
#include "Support/Security/SecurityReporting.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* AUTHENTICATED_CREDENTIALS_CLASS = "TEAuthenticatedCredentials";
    }

#define TE_AUTHENTICATED_ENTRANCE(in_function)                                                                     \
    Support::SecurityReporting::LogEntranceIn(m_logger, TE_NAMESPACE, AUTHENTICATED_CREDENTIALS_CLASS, (in_function), \
                                              __FILE__, __LINE__)

    TEAuthenticatedCredentials::TEAuthenticatedCredentials(Support::ILogger* in_logger,
                                                           std::shared_ptr<TEGSSAPIWrapper> in_wrapper,
                                                           gss_ctx_id_t in_context) :
        TECredentials(in_logger, std::move(in_wrapper)),
        m_context(in_context)
    {
        TE_AUTHENTICATED_ENTRANCE("TEAuthenticatedCredentials");
    }

    TEAuthenticatedCredentials::~TEAuthenticatedCredentials()
    {
        try
        {
            TE_AUTHENTICATED_ENTRANCE("~TEAuthenticatedCredentials");
            if (GSS_C_NO_CONTEXT != m_context)
            {
                m_wrapper.CheckDelayLoad();
                OM_uint32 minor = 0;
                m_wrapper.m_deleteSecContext(&minor, &m_context, GSS_C_NO_BUFFER);
            }
        }
        catch (const Support::ErrorException& exception)
        {
            KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, AUTHENTICATED_CREDENTIALS_CLASS,
                            "An error occurred while attempting to delete the security context. Error: %s",
                            exception.GetMessageText().GetAsUTF8().c_str());
        }
        catch (...)
        {
            // A destructor: a context that cannot be deleted is only logged.
            KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, AUTHENTICATED_CREDENTIALS_CLASS, "%s",
                            "An unknown error occurred while attempting to delete the security context.");
        }
    }

    std::unique_ptr<Support::ISecurityContext> TEAuthenticatedCredentials::GetSecurityContext(const kelvo_wstring&,
                                                                                              const kelvo_wstring&)
    {
        Support::SecurityReporting::ThrowUnsupportedOperation("TEAuthenticatedCredentials::GetSecurityContext", __FILE__,
                                                              __LINE__);
    }

    std::unique_ptr<Support::ISecurityContext> TEAuthenticatedCredentials::GetSecurityContext(const kelvo_wstring&)
    {
        Support::SecurityReporting::ThrowUnsupportedOperation("TEAuthenticatedCredentials::GetSecurityContext", __FILE__,
                                                              __LINE__);
    }

    std::int32_t TEAuthenticatedCredentials::ExecuteAs(Support::IExecuteAsTask&)
    {
        Support::SecurityReporting::ThrowUnsupportedOperation("TEAuthenticatedCredentials::ExecuteAs", __FILE__, __LINE__);
    }

    Support::SecurityCredentialHandle TEAuthenticatedCredentials::GetCredentialHandle(const kelvo_wstring&)
    {
        Support::SecurityReporting::ThrowUnsupportedOperation("TEAuthenticatedCredentials::GetCredentialHandle",
                                                              __FILE__, __LINE__);
    }

    Support::SecurityCredentialHandle TEAuthenticatedCredentials::GetCredentialHandle()
    {
        Support::SecurityReporting::ThrowUnsupportedOperation("TEAuthenticatedCredentials::GetCredentialHandle",
                                                              __FILE__, __LINE__);
    }

    kelvo_wstring TEAuthenticatedCredentials::GetName()
    {
        TE_AUTHENTICATED_ENTRANCE("GetName");
        m_wrapper.CheckDelayLoad();
        TEGSSAPIName initiator(m_wrapper);
        OM_uint32 minor = 0;
        OM_uint32 major = m_wrapper.m_inquireContext(&minor, m_context, &initiator.m_name, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr);
        if (IsGSSFailure(major))
        {
            initiator.m_name = GSS_C_NO_NAME;
            Support::SecurityReporting::ThrowFailureIn(
                m_logger, TE_NAMESPACE, AUTHENTICATED_CREDENTIALS_CLASS, __func__, __FILE__, __LINE__,
                "Failed to inquire context for name: %s", Support::KV_ERR_IS_ACQUIRE_CRED_FAILED,
                m_wrapper.FormatStatus(major, minor));
        }
        TEGSSAPIBuffer text(m_wrapper);
        major = m_wrapper.m_displayName(&minor, initiator.m_name, &text.m_buffer, nullptr);
        if (IsGSSFailure(major))
        {
            Support::SecurityReporting::ThrowFailureIn(
                m_logger, TE_NAMESPACE, AUTHENTICATED_CREDENTIALS_CLASS, __func__, __FILE__, __LINE__,
                "Failed to get display name: %s", Support::KV_ERR_IS_ACQUIRE_CRED_FAILED,
                m_wrapper.FormatStatus(major, minor));
        }
        return kelvo_wstring::CreateFromUTF8(
            kelvo_string(static_cast<const char*>(text.m_buffer.value), text.m_buffer.length));
    }
}

#undef TE_AUTHENTICATED_ENTRANCE
