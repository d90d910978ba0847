#include "shared-thriftextension/Source/Core/Security/TECredentialFactory.h"

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/Security/SecurityReporting.h"
#include "shared-thriftextension/Source/Core/Security/TEAuthenticatedCredentials.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-thriftextension/Source/Core/Security/TELocalCredentials.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* CREDENTIAL_FACTORY_CLASS = "TECredentialFactory";
    }

#define TE_FACTORY_ENTRANCE(in_function)                                                                    \
    Support::SecurityReporting::LogEntranceIn(m_logger, TE_NAMESPACE, CREDENTIAL_FACTORY_CLASS, (in_function), \
                                              __FILE__, __LINE__)

    TECredentialFactory::TECredentialFactory(Support::ILogger* in_logger, std::shared_ptr<TEGSSAPIWrapper> in_wrapper) :
        m_logger(in_logger),
        m_wrapper(std::move(in_wrapper))
    {
        TE_FACTORY_ENTRANCE("TECredentialFactory");
    }

    TECredentialFactory::~TECredentialFactory()
    {
        try
        {
            TE_FACTORY_ENTRANCE("~TECredentialFactory");
            if (GSS_C_NO_CONTEXT != m_acceptorContext)
            {
                m_wrapper->CheckDelayLoad();
                OM_uint32 minor = 0;
                m_wrapper->m_deleteSecContext(&minor, &m_acceptorContext, GSS_C_NO_BUFFER);
            }
        }
        catch (const Support::ErrorException& exception)
        {
            KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, CREDENTIAL_FACTORY_CLASS,
                            "An error occurred while attempting to delete the security context. Error: %s",
                            exception.GetMessageText().GetAsUTF8().c_str());
        }
        catch (...)
        {
            // A destructor: a context that cannot be deleted is only logged.
            KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, CREDENTIAL_FACTORY_CLASS, "%s",
                            "An unknown error occurred while attempting to delete the security context.");
        }
        m_acceptorCredentials.reset();
    }

    std::unique_ptr<Support::ICredentials> TECredentialFactory::GetLocalCredentials()
    {
        TE_FACTORY_ENTRANCE("GetLocalCredentials");
        return std::make_unique<TELocalCredentials>(m_logger, m_wrapper, false);
    }

    std::unique_ptr<Support::ICredentials> TECredentialFactory::GetAuthenticatedCredentials(
        Support::TokenBuffer in_inputToken,
        Support::TokenBuffer& out_outputToken)
    {
        TE_FACTORY_ENTRANCE("GetAuthenticatedCredentials");
        const Support::TokenBuffer input = std::move(in_inputToken);
        out_outputToken.Clear();
        if (!m_acceptorCredentials)
        {
            m_acceptorCredentials = std::make_unique<TELocalCredentials>(m_logger, m_wrapper, true);
        }
        KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, CREDENTIAL_FACTORY_CLASS,
                        "The size of received security token from client is : %llu bytes",
                        static_cast<unsigned long long>(input.GetLength()));

        const gss_cred_id_t credentials = reinterpret_cast<gss_cred_id_t>(m_acceptorCredentials->GetCredentialHandle());
        m_wrapper->CheckDelayLoad();
        gss_buffer_desc inputBuffer{input.GetLength(), const_cast<std::uint8_t*>(input.GetBytes())};
        TEGSSAPIBuffer output(*m_wrapper);
        OM_uint32 minor = 0;
        const OM_uint32 major = m_wrapper->m_acceptSecContext(
            &minor, &m_acceptorContext, credentials, input.IsEmpty() ? GSS_C_NO_BUFFER : &inputBuffer,
            GSS_C_NO_CHANNEL_BINDINGS, nullptr, nullptr, &output.m_buffer, nullptr, nullptr, nullptr);
        if (IsGSSFailure(major))
        {
            Support::SecurityReporting::ThrowFailureIn(
                m_logger, TE_NAMESPACE, CREDENTIAL_FACTORY_CLASS, __func__, __FILE__, __LINE__,
                "Failed to initialize security context: %s", Support::KV_ERR_IS_AUTH_FAILED,
                m_wrapper->FormatStatus(major, minor));
        }

        if ((0 != output.m_buffer.length) && (nullptr != output.m_buffer.value))
        {
            KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, CREDENTIAL_FACTORY_CLASS, "Output token size: %llu",
                            static_cast<unsigned long long>(output.m_buffer.length));
            out_outputToken = Support::TokenBuffer(output.m_buffer.value, static_cast<std::uint32_t>(output.m_buffer.length));
        }
        if (0 != (major & GSS_S_CONTINUE_NEEDED))
        {
            return nullptr;
        }
        KELVO_LOG_INFO(m_logger, TE_NAMESPACE, CREDENTIAL_FACTORY_CLASS, "%s", "Security context has been established.");
        const gss_ctx_id_t established = m_acceptorContext;
        m_acceptorContext = GSS_C_NO_CONTEXT;
        return std::make_unique<TEAuthenticatedCredentials>(m_logger, m_wrapper, established);
    }
}

#undef TE_FACTORY_ENTRANCE
