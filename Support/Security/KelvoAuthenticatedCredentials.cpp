#include "Support/Security/KelvoAuthenticatedCredentials.h"

#include <utility>

#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/Security/IExecuteAsTask.h"
#include "Support/Security/ISecurityContext.h"
#include "Support/Security/SecurityErrorFormatter.h"
#include "Support/Security/SecurityReporting.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr const char* AUTHENTICATED_CREDENTIALS_LOG_CLASS = "KelvoAuthenticatedCredentials";

        /// Takes on the client's identity for a scope and gives it back at the end, also
        /// when the task throws.
        class AutoImpersonate
        {
        public:
            AutoImpersonate(ILogger* in_logger, SecurityErrorFormatter& in_formatter, ISecurityPlatform& in_platform,
                            SecurityContextHandle in_context) :
                m_formatter(in_formatter),
                m_platform(in_platform),
                m_context(in_context)
            {
                const SecurityStatus status = m_platform.Impersonate(m_context);
                if (status.IsError())
                {
                    SecurityReporting::ThrowFailure(in_logger, AUTHENTICATED_CREDENTIALS_LOG_CLASS, "ExecuteAs", __FILE__, __LINE__,
                                                    "Failed to apply credential impersonation: %s",
                                                    KV_ERR_IS_IMPERSONATION_FAILED,
                                                    m_formatter.GetErrorMessage(status));
                }
            }

            ~AutoImpersonate()
            {
                const SecurityStatus status = m_platform.RevertToSelf(m_context);
                if (status.IsError())
                {
                    // Going on under the client's identity is never acceptable.
                    kelvo_abort("RevertSecurityContext failed: %s",
                                m_formatter.GetErrorMessage(status).GetAsUTF8().c_str());
                }
            }

            AutoImpersonate(const AutoImpersonate&) = delete;
            AutoImpersonate& operator=(const AutoImpersonate&) = delete;

        private:
            SecurityErrorFormatter& m_formatter;
            ISecurityPlatform& m_platform;
            SecurityContextHandle m_context;
        };
    }

    KelvoAuthenticatedCredentials::KelvoAuthenticatedCredentials(ILogger* in_logger,
                                                                 SecurityErrorFormatter* in_formatter,
                                                                 ISecurityPlatform* in_platform,
                                                                 SecurityContextHandle in_context) :
        ICredentials(in_logger, in_formatter),
        m_platform(in_platform),
        m_context(in_context)
    {
        LogEntrance("KelvoAuthenticatedCredentials", __LINE__);
    }

    KelvoAuthenticatedCredentials::~KelvoAuthenticatedCredentials()
    {
        if (nullptr != m_context)
        {
            m_platform->DeleteContext(m_context);
        }
    }

    void KelvoAuthenticatedCredentials::LogEntrance(const char* in_functionName, int in_line) noexcept
    {
        try
        {
            SecurityReporting::LogEntrance(m_logger, AUTHENTICATED_CREDENTIALS_LOG_CLASS, in_functionName, __FILE__, in_line);
        }
        catch (...)
        {
            // A failing log must not stop the caller; what failed is logged instead.
            try
            {
                LogCurrentException(m_logger, __FILE__, SecurityReporting::LOG_NAMESPACE, AUTHENTICATED_CREDENTIALS_LOG_CLASS,
                                    in_functionName, in_line);
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(KELVO_TRACE_ERROR, "%s", "Exception thrown during ENTRANCE_LOG_SWALLOW_EXCEPTIONS.");
            }
        }
    }

    void KelvoAuthenticatedCredentials::ThrowUnsupported(const char* in_operation, int in_line)
    {
        SecurityReporting::ThrowUnsupportedOperation(in_operation, __FILE__, in_line);
    }

    std::unique_ptr<ISecurityContext> KelvoAuthenticatedCredentials::GetSecurityContext(const kelvo_wstring&,
                                                                                        const kelvo_wstring&)
    {
        LogEntrance("GetSecurityContext", __LINE__);
        ThrowUnsupported("KelvoAuthenticatedCredentials::GetSecurityContext", __LINE__);
    }

    std::unique_ptr<ISecurityContext> KelvoAuthenticatedCredentials::GetSecurityContext(const kelvo_wstring&)
    {
        LogEntrance("GetSecurityContext(Default)", __LINE__);
        ThrowUnsupported("KelvoAuthenticatedCredentials::GetSecurityContext", __LINE__);
    }

    kelvo_wstring KelvoAuthenticatedCredentials::GetName()
    {
        LogEntrance("GetName", __LINE__);
        kelvo_string name;
        const SecurityStatus status = m_platform->GetClientName(m_context, name);
        if (status.IsError())
        {
            KELVO_SECURITY_FAIL(m_logger, AUTHENTICATED_CREDENTIALS_LOG_CLASS, "Failed to query context for name: %s",
                                KV_ERR_FAILED_GET_USERNAME, m_formatter->GetErrorMessage(status));
        }
        return kelvo_wstring::CreateFromUTF8(name);
    }

    std::int32_t KelvoAuthenticatedCredentials::ExecuteAs(IExecuteAsTask& in_task)
    {
        LogEntrance("ExecuteAs", __LINE__);
        AutoImpersonate impersonation(m_logger, *m_formatter, *m_platform, m_context);
        return in_task.Execute();
    }

    SecurityCredentialHandle KelvoAuthenticatedCredentials::GetCredentialHandle(const kelvo_wstring&)
    {
        LogEntrance("GetCredentialHandle", __LINE__);
        ThrowUnsupported("KelvoAuthenticatedCredentials::GetCredentialHandle", __LINE__);
    }

    SecurityCredentialHandle KelvoAuthenticatedCredentials::GetCredentialHandle()
    {
        LogEntrance("GetCredentialHandle(Default)", __LINE__);
        ThrowUnsupported("KelvoAuthenticatedCredentials::GetCredentialHandle", __LINE__);
    }
}
