#pragma once

#include <gssapi/gssapi.h>

#include "Support/Security/ICredentials.h"

namespace Kelvo::ThriftExtension
{
    class TEGSSAPIWrapper;

    /// Kerberos credentials over the GSSAPI library: the credential handles behind the
    /// support library's credential interface are GSSAPI ones.
    class TECredentials : public Support::ICredentials
    {
    protected:
        TECredentials(Support::ILogger* in_logger, TEGSSAPIWrapper& in_wrapper) noexcept :
            ICredentials(in_logger, nullptr),
            m_wrapper(in_wrapper)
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

        TEGSSAPIWrapper& m_wrapper;
    };
}
