#pragma once

#include <cstdint>
#include <memory>

#include "Support/PlatformAbstraction/Security/ISecurityPlatform.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class IExecuteAsTask;
    class ILogger;
    class ISecurityContext;
    class SecurityErrorFormatter;

    /// Credentials: those of the user the process runs as (to produce tokens, or to accept
    /// them), or those of a client whose token was accepted.
    class ICredentials
    {
    public:
        virtual ~ICredentials() = default;

        /// A client context for the service in_targetName with the credentials of
        /// in_userPrincipalName, which must be the identity of these credentials.
        virtual std::unique_ptr<ISecurityContext> GetSecurityContext(const kelvo_wstring& in_userPrincipalName,
                                                                     const kelvo_wstring& in_targetName) = 0;

        /// A client context for the service in_targetName with the default credentials.
        virtual std::unique_ptr<ISecurityContext> GetSecurityContext(const kelvo_wstring& in_targetName) = 0;

        /// The principal name of the identity.
        virtual kelvo_wstring GetName() = 0;

        /// Runs the task under the identity and returns its result.
        virtual std::int32_t ExecuteAs(IExecuteAsTask& in_task) = 0;

        virtual SecurityCredentialHandle GetCredentialHandle(const kelvo_wstring& in_userPrincipalName) = 0;
        virtual SecurityCredentialHandle GetCredentialHandle() = 0;

    protected:
        /// Neither is owned; the formatter belongs to the security singleton.
        ICredentials(ILogger* in_logger, SecurityErrorFormatter* in_formatter) noexcept :
            m_logger(in_logger),
            m_formatter(in_formatter)
        {
        }

        ILogger* m_logger;
        SecurityErrorFormatter* m_formatter;
    };
}
