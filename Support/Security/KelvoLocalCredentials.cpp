#include "Support/Security/KelvoLocalCredentials.h"

#include "Support/Assertions.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/Security/IExecuteAsTask.h"
#include "Support/Security/KelvoSecurityContext.h"
#include "Support/Security/SecurityErrorFormatter.h"
#include "Support/Security/SecurityReporting.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr const char* LOCAL_CREDENTIALS_LOG_CLASS = "KelvoLocalCredentials";

        /// Releases newly acquired credentials unless they were handed on.
        class CredentialGuard
        {
        public:
            CredentialGuard(ISecurityPlatform& in_platform, SecurityCredentialHandle in_credentials) noexcept :
                m_platform(in_platform),
                m_credentials(in_credentials)
            {
            }

            ~CredentialGuard()
            {
                if (nullptr != m_credentials)
                {
                    m_platform.ReleaseCredentials(m_credentials);
                }
            }

            CredentialGuard(const CredentialGuard&) = delete;
            CredentialGuard& operator=(const CredentialGuard&) = delete;

            SecurityCredentialHandle Get() const noexcept
            {
                return m_credentials;
            }

            SecurityCredentialHandle Release() noexcept
            {
                SecurityCredentialHandle credentials = m_credentials;
                m_credentials = nullptr;
                return credentials;
            }

        private:
            ISecurityPlatform& m_platform;
            SecurityCredentialHandle m_credentials;
        };
    }

    KelvoLocalCredentials::KelvoLocalCredentials(ILogger* in_logger,
                                                 SecurityErrorFormatter* in_formatter,
                                                 ISecurityPlatform* in_platform,
                                                 bool in_inbound) :
        ICredentials(in_logger, in_formatter),
        m_platform(in_platform),
        m_inbound(in_inbound)
    {
        KELVO_SECURITY_ENTRANCE(m_logger, LOCAL_CREDENTIALS_LOG_CLASS, "KelvoLocalCredentials");
    }

    KelvoLocalCredentials::~KelvoLocalCredentials()
    {
        for (const auto& entry : m_credentialHandles)
        {
            m_platform->ReleaseCredentials(entry.second);
        }
    }

    std::unique_ptr<ISecurityContext> KelvoLocalCredentials::GetSecurityContext(
        const kelvo_wstring& in_userPrincipalName,
        const kelvo_wstring& in_targetName)
    {
        KELVO_SECURITY_ENTRANCE(m_logger, LOCAL_CREDENTIALS_LOG_CLASS, "GetSecurityContext");
        return std::make_unique<KelvoSecurityContext>(m_logger, m_formatter, m_platform,
                                                      GetCredentialHandle(in_userPrincipalName), in_targetName);
    }

    std::unique_ptr<ISecurityContext> KelvoLocalCredentials::GetSecurityContext(const kelvo_wstring& in_targetName)
    {
        KELVO_SECURITY_ENTRANCE(m_logger, LOCAL_CREDENTIALS_LOG_CLASS, "GetSecurityContext(Default)");
        return std::make_unique<KelvoSecurityContext>(m_logger, m_formatter, m_platform, GetCredentialHandle(),
                                                      in_targetName);
    }

    kelvo_wstring KelvoLocalCredentials::GetName()
    {
        return GetName(GetCredentialHandle());
    }

    kelvo_wstring KelvoLocalCredentials::GetName(SecurityCredentialHandle in_credentials)
    {
        KELVO_SECURITY_ENTRANCE(m_logger, LOCAL_CREDENTIALS_LOG_CLASS, "GetName");
        kelvo_string name;
        const SecurityStatus status = m_platform->GetCredentialName(in_credentials, name);
        if (status.IsError())
        {
            KELVO_SECURITY_FAIL(m_logger, LOCAL_CREDENTIALS_LOG_CLASS, "Failed to get name: %s", KV_ERR_FAILED_GET_USERNAME,
                                m_formatter->GetErrorMessage(status));
        }
        KELVO_LOG_INFO(m_logger, SecurityReporting::LOG_NAMESPACE, LOCAL_CREDENTIALS_LOG_CLASS,
                       "Successfully queried credentials to get username: %s", name.c_str());
        return kelvo_wstring::CreateFromUTF8(name);
    }

    std::int32_t KelvoLocalCredentials::ExecuteAs(IExecuteAsTask& in_task)
    {
        KELVO_SECURITY_ENTRANCE(m_logger, LOCAL_CREDENTIALS_LOG_CLASS, "ExecuteAs");
        return in_task.Execute();
    }

    SecurityCredentialHandle KelvoLocalCredentials::GetCredentialHandle(const kelvo_wstring& in_userPrincipalName)
    {
        KELVO_SECURITY_ENTRANCE(m_logger, LOCAL_CREDENTIALS_LOG_CLASS, "GetCredentialHandle");
        const auto found = m_credentialHandles.find(in_userPrincipalName);
        SecurityCredentialHandle credHandle =
            (found != m_credentialHandles.end()) ? found->second : DelayAcquireCredentials(in_userPrincipalName);
        KELVO_ASSERT(credHandle);
        return credHandle;
    }

    SecurityCredentialHandle KelvoLocalCredentials::GetCredentialHandle()
    {
        KELVO_SECURITY_ENTRANCE(m_logger, LOCAL_CREDENTIALS_LOG_CLASS, "GetCredentialHandle(Default)");
        if (nullptr == m_defaultCredentialHandle)
        {
            DelayAcquireCredentials(kelvo_wstring());
            KELVO_ASSERT(m_defaultCredentialHandle);
        }
        return m_defaultCredentialHandle;
    }

    SecurityCredentialHandle KelvoLocalCredentials::DelayAcquireCredentials(const kelvo_wstring& in_userPrincipalName)
    {
        KELVO_SECURITY_ENTRANCE(m_logger, LOCAL_CREDENTIALS_LOG_CLASS, "DelayAcquireCredentials");
        SecurityCredentialHandle acquired = nullptr;
        const SecurityStatus status = m_platform->AcquireCredentials(
            m_inbound ? SECURITY_CREDENTIALS_INBOUND : SECURITY_CREDENTIALS_OUTBOUND, acquired);
        if (status.IsError() || (nullptr == acquired))
        {
            if (nullptr != acquired)
            {
                m_platform->ReleaseCredentials(acquired);
            }
            KELVO_SECURITY_FAIL(m_logger, LOCAL_CREDENTIALS_LOG_CLASS, "Failed to acquire credentials: %s",
                                KV_ERR_IS_ACQUIRE_CRED_FAILED, m_formatter->GetErrorMessage(status));
        }
        CredentialGuard credentials(*m_platform, acquired);

        const kelvo_wstring name = GetName(credentials.Get());
        if (!in_userPrincipalName.IsNull() && !name.IsEqual(in_userPrincipalName, false))
        {
            // The caller named another identity than the one the process has.
            KELVO_SECURITY_FAIL(m_logger, LOCAL_CREDENTIALS_LOG_CLASS, "Failed to acquire credentials: %s",
                                KV_ERR_IS_ACQUIRE_CRED_FAILED, in_userPrincipalName);
        }
        KELVO_LOG_INFO(m_logger, SecurityReporting::LOG_NAMESPACE, LOCAL_CREDENTIALS_LOG_CLASS, "%s",
                       "Successfully acquired credentials for current user.");

        kelvo_wstring key = in_userPrincipalName;
        if (in_userPrincipalName.IsNull())
        {
            const auto existing = m_credentialHandles.find(name);
            if (existing != m_credentialHandles.end())
            {
                // The same identity was acquired earlier under its principal name.
                m_defaultCredentialHandle = existing->second;
                return existing->second;
            }
            key = name;
        }
        const auto inserted = m_credentialHandles.emplace(std::move(key), credentials.Get());
        if (!inserted.second)
        {
            // Already held under that name: keep the one held, release the new one.
            return inserted.first->second;
        }
        if (in_userPrincipalName.IsNull())
        {
            m_defaultCredentialHandle = credentials.Get();
        }
        return credentials.Release();
    }
}
