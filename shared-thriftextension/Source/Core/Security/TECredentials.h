#pragma once

#include <memory>

#include <gssapi/gssapi.h>

#include "Support/Security/ICredentials.h"

namespace Kelvo::ThriftExtension
{
    class TEGSSAPIWrapper;

    /// Kerberos credentials over the GSSAPI library: the credential handles behind the
    /// support library's credential interface are GSSAPI ones. Credentials share the
    /// wrapper, so they stay usable whatever goes before them.
    class TECredentials : public Support::ICredentials
    {
    protected:
        TECredentials(Support::ILogger* in_logger, std::shared_ptr<TEGSSAPIWrapper> in_wrapper) noexcept :
            ICredentials(in_logger, nullptr),
            m_wrapperOwner(std::move(in_wrapper)),
            m_wrapper(*m_wrapperOwner)
        {
        }

        static Support::SecurityCredentialHandle ToHandle(gss_cred_id_t in_credentials) noexcept
        {
            return reinterpret_cast<Support::SecurityCredentialHandle>(in_credentials);
        }

        static gss_cred_id_t ToGSS(Support::SecurityCredentialHandle in_handle) noexcept
        {
            return reinterpret_cast<gss_cred_id_t>(in_handle);
        }

        std::shared_ptr<TEGSSAPIWrapper> m_wrapperOwner;
        TEGSSAPIWrapper& m_wrapper;
    };
}
