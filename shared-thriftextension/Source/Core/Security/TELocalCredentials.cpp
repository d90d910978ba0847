#include "shared-thriftextension/Source/Core/Security/TELocalCredentials.h"

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/Security/IExecuteAsTask.h"
#include "Support/Security/SecurityReporting.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-thriftextension/Source/Core/Security/TESecurityContext.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* LOCAL_CREDENTIALS_CLASS = "TELocalCredentials";
    }

#define TE_LOCAL_CREDENTIALS_ENTRANCE(in_function)                                                               \
    Support::SecurityReporting::LogEntranceIn(m_logger, TE_NAMESPACE, LOCAL_CREDENTIALS_CLASS, (in_function), \
                                              __FILE__, __LINE__)

#define TE_LOCAL_CREDENTIALS_FAIL(in_format, in_type, in_text)                                                     \
    Support::SecurityReporting::ThrowFailureIn(m_logger, TE_NAMESPACE, LOCAL_CREDENTIALS_CLASS, __func__, __FILE__, \
                                               __LINE__, (in_format), (in_type), (in_text))

    TELocalCredentials::TELocalCredentials(Support::ILogger* in_logger,
                                           std::shared_ptr<TEGSSAPIWrapper> in_wrapper,
                                           bool in_isAcceptor) :
        TECredentials(in_logger, std::move(in_wrapper)),
        m_isAcceptor(in_isAcceptor)
    {
        TE_LOCAL_CREDENTIALS_ENTRANCE("TELocalCredentials");
    }

    TELocalCredentials::~TELocalCredentials()
    {
        try
        {
            TE_LOCAL_CREDENTIALS_ENTRANCE("~TELocalCredentials");
            if (!m_credentialsByPrincipal.empty())
            {
                m_wrapper.CheckDelayLoad();
                for (auto& entry : m_credentialsByPrincipal)
                {
                    OM_uint32 minor = 0;
                    m_wrapper.m_releaseCred(&minor, &entry.second);
                }
            }
        }
        catch (const Support::ErrorException& exception)
        {
            KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, LOCAL_CREDENTIALS_CLASS,
                            "An error occurred while attempting to release the credentials. Error: %s",
                            exception.GetMessageText().GetAsUTF8().c_str());
        }
        catch (...)
        {
            // A destructor: credentials that cannot be released are only logged.
            KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, LOCAL_CREDENTIALS_CLASS, "%s",
                            "An unknown error occurred while attempting to release the credentials.");
        }
    }

    gss_cred_id_t TELocalCredentials::DelayAcquireCredentials(const kelvo_wstring* in_principal)
    {
        TE_LOCAL_CREDENTIALS_ENTRANCE("DelayAcquireCredentials");
        m_wrapper.CheckDelayLoad();

        TEGSSAPIName name(m_wrapper);
        OM_uint32 minor = 0;
        if (nullptr != in_principal)
        {
            kelvo_string principal = in_principal->GetAsUTF8();
            gss_buffer_desc text{principal.size(), principal.data()};
            const OM_uint32 major = m_wrapper.m_importName(&minor, &text, GSS_C_NO_OID, &name.m_name);
            if (IsGSSFailure(major))
            {
                name.m_name = GSS_C_NO_NAME;
                TE_LOCAL_CREDENTIALS_FAIL("Failed to import name: %s", Support::KV_ERR_IS_ACQUIRE_CRED_FAILED,
                                          m_wrapper.FormatStatus(major, minor));
            }
        }

        gss_cred_id_t credentials = GSS_C_NO_CREDENTIAL;
        OM_uint32 timeRemaining = 0;
        const OM_uint32 major =
            m_wrapper.m_acquireCred(&minor, name.m_name, GSS_C_INDEFINITE, GSS_C_NO_OID_SET,
                                    m_isAcceptor ? GSS_C_ACCEPT : GSS_C_INITIATE, &credentials, nullptr, &timeRemaining);
        if (IsGSSFailure(major))
        {
            TE_LOCAL_CREDENTIALS_FAIL("Failed to acquire credentials: %s", Support::KV_ERR_IS_ACQUIRE_CRED_FAILED,
                                      m_wrapper.FormatStatus(major, minor));
        }
        KELVO_LOG_INFO(m_logger, TE_NAMESPACE, LOCAL_CREDENTIALS_CLASS, "%s",
                       "Successfully acquired credentials for current user.");

        if (nullptr != in_principal)
        {
            const auto inserted = m_credentialsByPrincipal.emplace(in_principal->GetAsUTF8(), credentials);
            if (!inserted.second)
            {
                m_wrapper.m_releaseCred(&minor, &credentials);
            }
            return inserted.first->second;
        }

        kelvo_string displayName;
        try
        {
            displayName = GetName(credentials).GetAsUTF8();
        }
        catch (...)
        {
            m_wrapper.m_releaseCred(&minor, &credentials);
            throw;
        }
        const auto existing = m_credentialsByPrincipal.find(displayName);
        if (m_credentialsByPrincipal.end() != existing)
        {
            m_wrapper.m_releaseCred(&minor, &credentials);
            m_defaultCredentials = existing->second;
            return m_defaultCredentials;
        }
        m_credentialsByPrincipal.emplace(displayName, credentials);
        m_defaultCredentials = credentials;
        return credentials;
    }

    Support::SecurityCredentialHandle TELocalCredentials::GetCredentialHandle(const kelvo_wstring& in_userPrincipalName)
    {
        TE_LOCAL_CREDENTIALS_ENTRANCE("GetCredentialHandle");
        const auto found = m_credentialsByPrincipal.find(in_userPrincipalName.GetAsUTF8());
        if (m_credentialsByPrincipal.end() != found)
        {
            return ToHandle(found->second);
        }
        return ToHandle(DelayAcquireCredentials(&in_userPrincipalName));
    }

    Support::SecurityCredentialHandle TELocalCredentials::GetCredentialHandle()
    {
        TE_LOCAL_CREDENTIALS_ENTRANCE("GetCredentialHandle");
        if (GSS_C_NO_CREDENTIAL == m_defaultCredentials)
        {
            DelayAcquireCredentials(nullptr);
        }
        return ToHandle(m_defaultCredentials);
    }

    std::unique_ptr<Support::ISecurityContext> TELocalCredentials::GetSecurityContext(
        const kelvo_wstring& in_userPrincipalName,
        const kelvo_wstring& in_targetName)
    {
        TE_LOCAL_CREDENTIALS_ENTRANCE("GetSecurityContext");
        return std::make_unique<TESecurityContext>(m_logger, m_wrapperOwner, ToGSS(GetCredentialHandle(in_userPrincipalName)),
                                                   in_targetName);
    }

    std::unique_ptr<Support::ISecurityContext> TELocalCredentials::GetSecurityContext(const kelvo_wstring& in_targetName)
    {
        TE_LOCAL_CREDENTIALS_ENTRANCE("GetSecurityContext");
        return std::make_unique<TESecurityContext>(m_logger, m_wrapperOwner, ToGSS(GetCredentialHandle()), in_targetName);
    }

    kelvo_wstring TELocalCredentials::GetName()
    {
        TE_LOCAL_CREDENTIALS_ENTRANCE("GetName");
        return GetName(ToGSS(GetCredentialHandle()));
    }

    kelvo_wstring TELocalCredentials::GetName(gss_cred_id_t in_credentials)
    {
        TE_LOCAL_CREDENTIALS_ENTRANCE("GetName");
        m_wrapper.CheckDelayLoad();
        TEGSSAPIName name(m_wrapper);
        OM_uint32 minor = 0;
        OM_uint32 major = m_wrapper.m_inquireCred(&minor, in_credentials, &name.m_name, nullptr, nullptr, nullptr);
        if (IsGSSFailure(major))
        {
            name.m_name = GSS_C_NO_NAME;
            TE_LOCAL_CREDENTIALS_FAIL("Failed to inquire credentials for name: %s", Support::KV_ERR_FAILED_GET_USERNAME,
                                      m_wrapper.FormatStatus(major, minor));
        }
        if (GSS_C_NO_NAME == name.m_name)
        {
            // Acceptor credentials for every name of the key table.
            return kelvo_wstring(u"");
        }
        TEGSSAPIBuffer text(m_wrapper);
        major = m_wrapper.m_displayName(&minor, name.m_name, &text.m_buffer, nullptr);
        if (IsGSSFailure(major))
        {
            TE_LOCAL_CREDENTIALS_FAIL("Failed to get display name: %s", Support::KV_ERR_FAILED_GET_USERNAME,
                                      m_wrapper.FormatStatus(major, minor));
        }
        return kelvo_wstring::CreateFromUTF8(
            kelvo_string(static_cast<const char*>(text.m_buffer.value), text.m_buffer.length));
    }

    std::int32_t TELocalCredentials::ExecuteAs(Support::IExecuteAsTask& in_task)
    {
        TE_LOCAL_CREDENTIALS_ENTRANCE("ExecuteAs");
        return in_task.Execute();
    }
}

#undef TE_LOCAL_CREDENTIALS_ENTRANCE
#undef TE_LOCAL_CREDENTIALS_FAIL
