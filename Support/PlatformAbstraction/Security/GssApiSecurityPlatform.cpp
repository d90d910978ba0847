#include "Support/PlatformAbstraction/Security/GssApiSecurityPlatform.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

#include "Support/PlatformAbstraction/Security/GssStatusText.h"

namespace Kelvo::Support
{
    namespace
    {
        gss_cred_id_t ToGss(SecurityCredentialHandle in_handle)
        {
            return reinterpret_cast<gss_cred_id_t>(in_handle);
        }

        gss_ctx_id_t ToGss(SecurityContextHandle in_handle)
        {
            return reinterpret_cast<gss_ctx_id_t>(in_handle);
        }

        SecurityContextHandle FromGss(gss_ctx_id_t in_context)
        {
            return reinterpret_cast<SecurityContextHandle>(in_context);
        }

        SecurityStatus Status(OM_uint32 in_major, OM_uint32 in_minor)
        {
            return SecurityStatus{in_major, in_minor};
        }

        /// Only the Kerberos mechanism is used.
        gss_OID_set KerberosOnly()
        {
            static gss_OID_set_desc s_mechanisms{1, gss_mech_krb5};
            return &s_mechanisms;
        }

        /// Releases a GSSAPI buffer at the end of the scope.
        class BufferGuard
        {
        public:
            BufferGuard() = default;
            ~BufferGuard()
            {
                OM_uint32 minor = 0;
                gss_release_buffer(&minor, &m_buffer);
            }
            BufferGuard(const BufferGuard&) = delete;
            BufferGuard& operator=(const BufferGuard&) = delete;

            gss_buffer_desc m_buffer{0, nullptr};
        };

        /// Releases a GSSAPI name at the end of the scope.
        class NameGuard
        {
        public:
            NameGuard() = default;
            ~NameGuard()
            {
                if (GSS_C_NO_NAME != m_name)
                {
                    OM_uint32 minor = 0;
                    gss_release_name(&minor, &m_name);
                }
            }
            NameGuard(const NameGuard&) = delete;
            NameGuard& operator=(const NameGuard&) = delete;

            gss_name_t m_name = GSS_C_NO_NAME;
        };

        SecurityStatus DisplayName(gss_name_t in_name, kelvo_string& out_name)
        {
            OM_uint32 minor = 0;
            BufferGuard text;
            const OM_uint32 major = gss_display_name(&minor, in_name, &text.m_buffer, nullptr);
            if (!GSS_ERROR(major))
            {
                out_name.assign(static_cast<const char*>(text.m_buffer.value), text.m_buffer.length);
            }
            return Status(major, minor);
        }

        /// "service/host[@REALM]" is a Kerberos principal, "service@host" a host-based
        /// service; anything else a Kerberos principal.
        SecurityStatus ImportTargetName(const kelvo_string& in_targetName, NameGuard& out_name)
        {
            const bool hostBased = (kelvo_string::npos == in_targetName.find('/')) &&
                                   (kelvo_string::npos != in_targetName.find('@'));
            gss_buffer_desc text{in_targetName.size(), const_cast<char*>(in_targetName.data())};
            OM_uint32 minor = 0;
            const OM_uint32 major = gss_import_name(
                &minor, &text, hostBased ? GSS_C_NT_HOSTBASED_SERVICE : GSS_KRB5_NT_PRINCIPAL_NAME, &out_name.m_name);
            return Status(major, minor);
        }

        OM_uint32 ToGssFlags(std::uint32_t in_flags)
        {
            OM_uint32 flags = 0;
            flags |= (0 != (in_flags & SECURITY_FLAG_DELEGATE)) ? GSS_C_DELEG_FLAG : 0;
            flags |= (0 != (in_flags & SECURITY_FLAG_MUTUAL)) ? GSS_C_MUTUAL_FLAG : 0;
            return flags;
        }

        std::uint32_t FromGssFlags(OM_uint32 in_flags)
        {
            std::uint32_t flags = 0;
            flags |= (0 != (in_flags & GSS_C_DELEG_FLAG)) ? SECURITY_FLAG_DELEGATE : 0;
            flags |= (0 != (in_flags & GSS_C_MUTUAL_FLAG)) ? SECURITY_FLAG_MUTUAL : 0;
            return flags;
        }

        gss_buffer_desc InputBuffer(const std::vector<std::uint8_t>& in_token)
        {
            return gss_buffer_desc{in_token.size(), const_cast<std::uint8_t*>(in_token.data())};
        }

        void CopyOut(const gss_buffer_desc& in_buffer, std::vector<std::uint8_t>& out_token)
        {
            const auto* bytes = static_cast<const std::uint8_t*>(in_buffer.value);
            out_token.assign(bytes, bytes + in_buffer.length);
        }

        /// Every text of one status value, joined by "; ".
        kelvo_string DisplayStatus(OM_uint32 in_value, int in_type, gss_OID in_mechanism)
        {
            static constexpr GssStatusFunctions s_linked{&gss_display_status, &gss_release_buffer};
            kelvo_string result;
            ForEachGssStatusMessage(s_linked, in_value, in_type, in_mechanism,
                                    [&result](const char* in_text, std::size_t in_length) {
                                        if (!result.empty())
                                        {
                                            result += "; ";
                                        }
                                        result.append(in_text, in_length);
                                    });
            return result;
        }
    }

    SecurityStatus GssApiSecurityPlatform::AcquireCredentials(SecurityCredentialUsage in_usage,
                                                              SecurityCredentialHandle& out_credentials)
    {
        OM_uint32 minor = 0;
        gss_cred_id_t credentials = GSS_C_NO_CREDENTIAL;
        const OM_uint32 major = gss_acquire_cred(
            &minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, KerberosOnly(),
            (SECURITY_CREDENTIALS_INBOUND == in_usage) ? GSS_C_ACCEPT : GSS_C_INITIATE, &credentials, nullptr, nullptr);
        out_credentials = GSS_ERROR(major) ? nullptr : reinterpret_cast<SecurityCredentialHandle>(credentials);
        return Status(major, minor);
    }

    void GssApiSecurityPlatform::ReleaseCredentials(SecurityCredentialHandle in_credentials) noexcept
    {
        gss_cred_id_t credentials = ToGss(in_credentials);
        if (GSS_C_NO_CREDENTIAL != credentials)
        {
            OM_uint32 minor = 0;
            gss_release_cred(&minor, &credentials);
        }
    }

    SecurityStatus GssApiSecurityPlatform::GetCredentialName(SecurityCredentialHandle in_credentials,
                                                             kelvo_string& out_name)
    {
        OM_uint32 minor = 0;
        NameGuard name;
        const OM_uint32 major = gss_inquire_cred(&minor, ToGss(in_credentials), &name.m_name, nullptr, nullptr, nullptr);
        if (GSS_ERROR(major))
        {
            return Status(major, minor);
        }
        if (GSS_C_NO_NAME == name.m_name)
        {
            // Service credentials for every name of the key table.
            out_name.clear();
            return Status(major, minor);
        }
        return DisplayName(name.m_name, out_name);
    }

    SecurityStatus GssApiSecurityPlatform::InitializeContext(SecurityCredentialHandle in_credentials,
                                                             SecurityContextHandle& io_context,
                                                             const kelvo_string& in_targetName,
                                                             std::uint32_t in_requestedFlags,
                                                             const std::vector<std::uint8_t>& in_token,
                                                             std::vector<std::uint8_t>& out_token,
                                                             std::uint32_t& out_confirmedFlags)
    {
        out_token.clear();
        out_confirmedFlags = 0;
        NameGuard target;
        const SecurityStatus imported = ImportTargetName(in_targetName, target);
        if (imported.IsError())
        {
            return imported;
        }

        gss_buffer_desc input = InputBuffer(in_token);
        gss_ctx_id_t context = ToGss(io_context);
        BufferGuard output;
        OM_uint32 confirmed = 0;
        OM_uint32 minor = 0;
        const OM_uint32 major = gss_init_sec_context(
            &minor, ToGss(in_credentials), &context, target.m_name, gss_mech_krb5, ToGssFlags(in_requestedFlags), 0,
            GSS_C_NO_CHANNEL_BINDINGS, in_token.empty() ? GSS_C_NO_BUFFER : &input, nullptr, &output.m_buffer,
            &confirmed, nullptr);
        io_context = FromGss(context);
        CopyOut(output.m_buffer, out_token);
        out_confirmedFlags = FromGssFlags(confirmed);
        return Status(major, minor);
    }

    SecurityStatus GssApiSecurityPlatform::AcceptContext(SecurityCredentialHandle in_credentials,
                                                         SecurityContextHandle& io_context,
                                                         const std::vector<std::uint8_t>& in_token,
                                                         std::vector<std::uint8_t>& out_token,
                                                         std::uint32_t& out_confirmedFlags)
    {
        out_token.clear();
        out_confirmedFlags = 0;
        gss_buffer_desc input = InputBuffer(in_token);
        gss_ctx_id_t context = ToGss(io_context);
        BufferGuard output;
        OM_uint32 confirmed = 0;
        gss_cred_id_t delegated = GSS_C_NO_CREDENTIAL;
        OM_uint32 minor = 0;
        const OM_uint32 major =
            gss_accept_sec_context(&minor, &context, ToGss(in_credentials), &input, GSS_C_NO_CHANNEL_BINDINGS, nullptr,
                                   nullptr, &output.m_buffer, &confirmed, nullptr, &delegated);
        if (GSS_C_NO_CREDENTIAL != delegated)
        {
            // Delegated credentials are not used here.
            OM_uint32 ignored = 0;
            gss_release_cred(&ignored, &delegated);
        }
        io_context = FromGss(context);
        CopyOut(output.m_buffer, out_token);
        out_confirmedFlags = FromGssFlags(confirmed);
        return Status(major, minor);
    }

    void GssApiSecurityPlatform::DeleteContext(SecurityContextHandle in_context) noexcept
    {
        gss_ctx_id_t context = ToGss(in_context);
        if (GSS_C_NO_CONTEXT != context)
        {
            OM_uint32 minor = 0;
            gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
        }
    }

    SecurityStatus GssApiSecurityPlatform::GetClientName(SecurityContextHandle in_context, kelvo_string& out_name)
    {
        OM_uint32 minor = 0;
        NameGuard client;
        const OM_uint32 major = gss_inquire_context(&minor, ToGss(in_context), &client.m_name, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr);
        if (GSS_ERROR(major))
        {
            return Status(major, minor);
        }
        return DisplayName(client.m_name, out_name);
    }

    SecurityStatus GssApiSecurityPlatform::Impersonate(SecurityContextHandle)
    {
        return SecurityStatus::Unavailable();
    }

    SecurityStatus GssApiSecurityPlatform::RevertToSelf(SecurityContextHandle)
    {
        return SecurityStatus::Complete();
    }

    kelvo_string GssApiSecurityPlatform::GetStatusText(const SecurityStatus& in_status)
    {
        kelvo_string text = DisplayStatus(in_status.m_major, GSS_C_GSS_CODE, GSS_C_NO_OID);
        if (0 != in_status.m_minor)
        {
            const kelvo_string minorText = DisplayStatus(in_status.m_minor, GSS_C_MECH_CODE, gss_mech_krb5);
            if (!minorText.empty())
            {
                text += text.empty() ? "" : ": ";
                text += minorText;
            }
        }
        return text;
    }
}
