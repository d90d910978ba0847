#include "shared-thriftextension/Source/WebBasedAuth/WebServerOAuth2.h"

#include "Support/KelvoLogging.h"
#include "shared-thriftextension/Source/Utils/TESignInResponses.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* OAUTH2_SUCCESS_BODY_START =
            "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"/><title>OAuth2 Authorization Response Received</title>"
            "</head><body onload=\"waitAndClose()\">Please close this window.</body><script>  function waitAndClose() {"
            "    setTimeout(function() {      window.close()    }, ";
        constexpr const char* OAUTH2_SUCCESS_BODY_END = ");  }</script></html>";
        constexpr const char* OAUTH2_FAILURE_BODY_START =
            "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"/><title>OAuth2 Authorization Response Received</title>"
            "</head><body>Authorization failed.";
    }

    WebConnectionOAuth2::WebConnectionOAuth2(
        Support::ILogger* in_log,
        std::uint32_t in_timeout,
        kelvo_socket in_socket,
        WebConnectionContext* in_context,
        bool* in_isInterrupted,
        const WebServerShared* in_shared,
        const kelvo_string& in_expectedState) :
        WebConnection(in_log, in_timeout, in_socket, in_context, in_isInterrupted, in_shared),
        m_expectedState(in_expectedState)
    {
    }

    WebConnectionOAuth2::~WebConnectionOAuth2() = default;

    void WebConnectionOAuth2::ParseHttpHeader(const kelvo_string&)
    {
        const kelvo_string& target = GetRequestTarget();
        if (("GET" != GetRequestMethod()) || (0 != target.compare(0, 2, "/?")))
        {
            return;
        }
        // A script of another page fetching the address sends its origin; the redirect itself
        // is a navigation and sends none.
        if (!GetOrigin().empty() && !IsOwnOrigin())
        {
            throw MakeWebServerError(u"TEWebServerBadRequest", {"foreign Origin"});
        }
        std::vector<std::pair<kelvo_string, kelvo_string>> entries;
        SplitFormEntries(target.substr(2), entries, m_log);
        bool hasState = false;
        const kelvo_string state = GetFormEntry(entries, "state", &hasState);
        if (!hasState)
        {
            throw MakeWebServerError(u"TEOAuthStateValueNotPresent");
        }
        if (m_expectedState.empty() || !ConstantTimeEquals(state, m_expectedState))
        {
            throw MakeWebServerError(u"TEOAuthStateNotMatch");
        }
        bool hasError = false;
        bool hasCode = false;
        const kelvo_string error = GetFormEntry(entries, "error", &hasError);
        const kelvo_string code = GetFormEntry(entries, "code", &hasCode);
        if (!hasError && !hasCode)
        {
            throw MakeWebServerError(u"TEOAuthCodeNotPresent");
        }
        Support::CriticalSectionLock guard(*m_context->m_lock);
        WebConnectionContextOAuth2* const context = Context();
        context->m_state = state;
        if (hasError)
        {
            context->m_error = error;
            context->m_errorDescription = GetFormEntry(entries, "error_description");
        }
        else
        {
            context->m_token = code;
        }
    }

    void WebConnectionOAuth2::DoExecute()
    {
        kelvo_string state;
        kelvo_string token;
        kelvo_string error;
        kelvo_string description;
        {
            Support::CriticalSectionLock guard(*m_context->m_lock);
            state = Context()->m_state;
            token = Context()->m_token;
            error = Context()->m_error;
            description = Context()->m_errorDescription;
        }
        // A second request of the browser (a page icon) is answered like the redirect once
        // the redirect has been verified.
        if (m_expectedState.empty() || !ConstantTimeEquals(state, m_expectedState))
        {
            throw MakeWebServerError(u"TEOAuthStateNotMatch");
        }
        if (!token.empty())
        {
            SendHttpResponse(BuildHttpResponse(
                SAML_RESPONSE_HEADER_PIECE, kelvo_string(OAUTH2_SUCCESS_BODY_START) + m_autoCloseWaitTimeMs + OAUTH2_SUCCESS_BODY_END));
            return;
        }
        if (error.empty())
        {
            return;
        }
        const kelvo_string detail = description.empty() ? kelvo_string(SAML_RESPONSE_DEFAULT_DETAIL) : HtmlEscape(description);
        SendHttpResponse(BuildHttpResponse(SAML_RESPONSE_HEADER_PIECE,
                                           kelvo_string(OAUTH2_FAILURE_BODY_START) + detail + SAML_RESPONSE_CLOSING));
    }

    WebServerOAuth2::~WebServerOAuth2()
    {
        // The accept loop calls this class's operations: it ends before they do.
        Interrupt();
    }

    void WebServerOAuth2::SetExpectedState(const kelvo_string& in_state)
    {
        Support::CriticalSectionLock guard(GetStateLock());
        m_expectedState = in_state;
    }

    bool WebServerOAuth2::HasError()
    {
        Support::CriticalSectionLock guard(GetStateLock());
        return HasOutcomeWithoutToken();
    }

    kelvo_string WebServerOAuth2::GetErrorMessage()
    {
        Support::CriticalSectionLock guard(GetStateLock());
        const WebConnectionContext* const context = GetContext();
        return context ? static_cast<const WebConnectionContextOAuth2*>(context)->m_errorDescription : kelvo_string();
    }

    bool WebServerOAuth2::HasOutcomeWithoutToken() const
    {
        const WebConnectionContext* const context = GetContext();
        return context && !static_cast<const WebConnectionContextOAuth2*>(context)->m_error.empty();
    }

    std::unique_ptr<WebConnection> WebServerOAuth2::CreateConnection(kelvo_socket in_socket)
    {
        Support::CriticalSectionLock guard(GetStateLock());
        WebConnectionContextOAuth2* const context = GetOrCreateContext<WebConnectionContextOAuth2>();
        return std::make_unique<WebConnectionOAuth2>(m_log, m_timeout, in_socket, context, &m_isInterrupted, &m_shared, m_expectedState);
    }
}
