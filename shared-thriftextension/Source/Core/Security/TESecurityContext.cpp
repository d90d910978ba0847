/*
 * Drives the initiating side of a GSSAPI token exchange. The constructor turns the target
 * principal into a library name; each UpdateToken call then feeds the service's last reply to the
 * library and returns the bytes to send next, with GetToken as the opening step without input. The
 * library's context handle carries the exchange from step to step and also marks it as started,
 * which locks the two request switches. Library failures are turned into text by the wrapper and
 * thrown through one macro.
 */
#include "shared-thriftextension/Source/Core/Security/TESecurityContext.h"

#include "Support/ErrorException.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/KelvoLogging.h"
#include "Support/Security/SecurityReporting.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* SECURITY_CONTEXT_CLASS = "TESecurityContext";
        constexpr const char* SECURITY_CONTEXT_FAILED = "Failed to initialize security context: %s";
    }

// A macro rather than a function, so that __FILE__ and __LINE__ name the place of use. It needs
// m_logger in scope, so it works only inside member functions.
#define TE_CONTEXT_ENTRANCE(in_function) \
    Support::SecurityReporting::LogEntranceIn(m_logger, TE_NAMESPACE, SECURITY_CONTEXT_CLASS, (in_function), __FILE__, __LINE__)

// The steps after each use rely on this not returning: UpdateToken would otherwise go on to record
// flags and mark a failed context as established.
#define TE_CONTEXT_FAIL(in_text)                                                                                    \
    Support::SecurityReporting::ThrowFailureIn(m_logger, TE_NAMESPACE, SECURITY_CONTEXT_CLASS, __func__, __FILE__,   \
                                               __LINE__, SECURITY_CONTEXT_FAILED, Support::KV_ERR_IS_AUTH_FAILED, \
                                               (in_text))

    // The wrapper pointer must not be null, since it is dereferenced at once. m_wrapper refers to
    // the object held by m_wrapperOwner, so the owner must stay declared before it in the class:
    // members are initialised in declaration order, not in the order of this list.
    TESecurityContext::TESecurityContext(Support::ILogger* in_logger,
                                         std::shared_ptr<TEGSSAPIWrapper> in_wrapper,
                                         gss_cred_id_t in_credentials,
                                         const kelvo_wstring& in_targetPrincipal) :
        m_logger(in_logger),
        m_wrapperOwner(std::move(in_wrapper)),
        m_wrapper(*m_wrapperOwner),
        m_credentials(in_credentials)
    {
        TE_CONTEXT_ENTRANCE("TESecurityContext");
        // Comes before the first use of a library entry, here as in UpdateToken and the
        // destructor.
        m_wrapper.CheckDelayLoad();
        kelvo_string target = in_targetPrincipal.GetAsUTF8();
        // The descriptor only points into the local string, which must therefore live until the
        // import returns. The length leaves out the terminating zero: a 9-character ASCII
        // principal gives length 9.
        gss_buffer_desc text{target.size(), target.data()};
        OM_uint32 minor = 0;
        const OM_uint32 major = m_wrapper.m_importName(&minor, &text, GSS_C_NO_OID, &m_targetName);
        if (IsGSSFailure(major))
        {
            // Throwing from a constructor means the destructor will not run, so no name may be
            // left here that would need releasing.
            m_targetName = GSS_C_NO_NAME;
            TE_CONTEXT_FAIL(m_wrapper.FormatStatus(major, minor));
        }
    }

    TESecurityContext::~TESecurityContext()
    {
        // Destructors are noexcept by default, so an exception leaving this body would end the
        // process. The members, the wrapper's owner among them, are destroyed only after the body,
        // so the library entries can still be called here.
        try
        {
            m_wrapper.CheckDelayLoad();
            OM_uint32 minor = 0;
            // No output buffer is passed, so no closing token is made for the service. The
            // credentials are not released, because the context only borrows them.
            if (GSS_C_NO_CONTEXT != m_context)
            {
                m_wrapper.m_deleteSecContext(&minor, &m_context, GSS_C_NO_BUFFER);
            }
            if (GSS_C_NO_NAME != m_targetName)
            {
                m_wrapper.m_releaseName(&minor, &m_targetName);
            }
        }
        catch (const Support::ErrorException& exception)
        {
            KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, SECURITY_CONTEXT_CLASS,
                            "An error occurred while attempting to release the SPN. Error: %s",
                            exception.GetMessageText().GetAsUTF8().c_str());
        }
        catch (...)
        {
            // A destructor: a name that cannot be released is only logged.
            KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, SECURITY_CONTEXT_CLASS, "%s",
                            "An unknown error occurred while attempting to release the SPN.");
        }
    }

    TokenBuffer TESecurityContext::GetToken()
    {
        // An empty token is how UpdateToken recognises that there is no reply from the service to
        // hand over.
        return UpdateToken(TokenBuffer());
    }

    TokenBuffer TESecurityContext::UpdateToken(TokenBuffer in_inputToken)
    {
        TE_CONTEXT_ENTRANCE("UpdateToken");
        const TokenBuffer input = std::move(in_inputToken);
        m_wrapper.CheckDelayLoad();

        // The GSSAPI descriptor has no const form, hence the cast; the library only reads an input
        // token. The descriptor points into input, which lives to the end of the function.
        gss_buffer_desc inputBuffer{input.GetLength(), const_cast<std::uint8_t*>(input.GetBytes())};
        OM_uint32 requested = 0;
        // With the standard flag values, mutual authentication alone gives 2, delegation alone 1
        // and both 3. Once a context handle exists the setters refuse changes, so later steps ask
        // for the same flags as the first.
        requested |= m_requestMutualAuthentication ? GSS_C_MUTUAL_FLAG : 0;
        requested |= m_requestDelegation ? GSS_C_DELEG_FLAG : 0;
        TEGSSAPIBuffer output(m_wrapper);
        OM_uint32 confirmed = 0;
        OM_uint32 minor = 0;
        // The first call creates the context in m_context and later calls continue it, so the same
        // handle must be passed each time. GSS_C_NO_OID leaves the mechanism to the library, and
        // an empty input becomes GSS_C_NO_BUFFER, as the first call expects.
        const OM_uint32 major = m_wrapper.m_initSecContext(
            &minor, m_credentials, &m_context, m_targetName, GSS_C_NO_OID, requested, GSS_C_INDEFINITE,
            GSS_C_NO_CHANNEL_BINDINGS, input.IsEmpty() ? GSS_C_NO_BUFFER : &inputBuffer, nullptr, &output.m_buffer,
            &confirmed, nullptr);
        // GSS_S_CONTINUE_NEEDED is a supplementary bit and not an error; it has to get past this
        // check and is handled below.
        if (IsGSSFailure(major))
        {
            TE_CONTEXT_FAIL(m_wrapper.FormatStatus(major, minor));
        }
        // Stored before the checks below, so the flags of this step can be read even when one of
        // them throws.
        m_confirmedFlags = confirmed;
        const bool hasOutput = (0 != output.m_buffer.length) && (nullptr != output.m_buffer.value);
        // The library wants another reply from the service, which can come only if there is
        // something to send first.
        if (0 != (major & GSS_S_CONTINUE_NEEDED))
        {
            if (!hasOutput)
            {
                // Nothing to send, yet the library waits for the service: the exchange is stuck.
                TE_CONTEXT_FAIL(kelvo_wstring(u"The security context needs another step but produced no token."));
            }
        }
        else
        {
            // The flag passed in is only a request: the library may finish without it. Without
            // this check a caller could take an unproven service for the real one. It is made only
            // here because the flags are final only once the context is complete.
            if (m_requestMutualAuthentication && (0 == (confirmed & GSS_C_MUTUAL_FLAG)))
            {
                TE_CONTEXT_FAIL(kelvo_wstring(u"Mutual authentication was requested but the service did not provide it."));
            }
            m_isEstablished = true;
            KELVO_LOG_INFO(m_logger, TE_NAMESPACE, SECURITY_CONTEXT_CLASS, "%s", "Security context has been established.");
        }
        // A finished exchange may have nothing left to send, and the caller then gets an empty
        // token. The reverse also occurs: the step that completes the context can still produce a
        // token, and the service needs it, so being established is no reason to drop the result.
        if (!hasOutput)
        {
            return TokenBuffer();
        }
        KELVO_LOG_DEBUG(m_logger, TE_NAMESPACE, SECURITY_CONTEXT_CLASS, "Output token size: %llu",
                        static_cast<unsigned long long>(output.m_buffer.length));
        return TokenBuffer(output.m_buffer.value, static_cast<std::uint32_t>(output.m_buffer.length));
    }

    // Tests the handle rather than m_isEstablished, so changes are refused during the exchange as
    // well as after it.
    void TESecurityContext::ThrowIfStarted() const
    {
        if (GSS_C_NO_CONTEXT != m_context)
        {
            KELVO_THROW(Support::SupportException(Support::SupportError(Support::KV_ERR_SEC_CONTEXT_IN_PROGRESS)));
        }
    }

    void TESecurityContext::SetRequestMutualAuthentication(bool in_request)
    {
        TE_CONTEXT_ENTRANCE("SetRequestMutualAuthentication");
        // Checked before the assignment, so a refused change leaves the earlier choice in place.
        ThrowIfStarted();
        m_requestMutualAuthentication = in_request;
    }

    bool TESecurityContext::GetRequestMutualAuthentication()
    {
        TE_CONTEXT_ENTRANCE("GetRequestMutualAuthentication");
        // Tells what was asked for, not what was granted; the granted flags are in
        // m_confirmedFlags.
        return m_requestMutualAuthentication;
    }

    void TESecurityContext::SetRequestDelegation(bool in_request)
    {
        TE_CONTEXT_ENTRANCE("SetRequestDelegation");
        ThrowIfStarted();
        m_requestDelegation = in_request;
    }

    bool TESecurityContext::GetRequestDelegation()
    {
        TE_CONTEXT_ENTRANCE("GetRequestDelegation");
        return m_requestDelegation;
    }
}

#undef TE_CONTEXT_ENTRANCE
#undef TE_CONTEXT_FAIL
