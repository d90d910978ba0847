#include "shared-thriftextension/Source/WebBasedAuth/WebServerSAMLSSO.h"

#include "shared-thriftextension/Source/Utils/TESignInResponses.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* SAML_SUCCESS_BODY_START =
            "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"/><title>SAML Response Received</title></head><body "
            "onload=\"waitAndClose()\">Successfully authenticated. You may close this window.</body><script>  function "
            "waitAndClose() {    setTimeout(function() {      window.close()    }, ";
        constexpr const char* SAML_SUCCESS_BODY_END = ");  }</script></html>";
    }

    WebConnectionSAMLSSO::~WebConnectionSAMLSSO() = default;

    void WebConnectionSAMLSSO::DoExecute()
    {
        if (0 == m_contentLength)
        {
            throw MakeWebServerError(u"TEWebServerNoContentLength");
        }
        if (IsStopped())
        {
            return;
        }
        ReadContent();
        std::vector<std::pair<kelvo_string, kelvo_string>> entries;
        SplitFormEntries(m_content, entries, m_log);
        kelvo_string status;
        kelvo_string message;
        {
            Support::CriticalSectionLock guard(*m_context->m_lock);
            WebConnectionContextSAMLSSO* const context = Context();
            context->m_token = GetFormEntry(entries, "token");
            context->m_status = GetFormEntry(entries, "status");
            context->m_message = GetFormEntry(entries, "message");
            status = context->m_status;
            message = context->m_message;
        }
        if ("true" == status)
        {
            SendHttpResponse(BuildHttpResponse(SAML_RESPONSE_HEADER_PIECE,
                                               kelvo_string(SAML_SUCCESS_BODY_START) + m_autoCloseWaitTimeMs + SAML_SUCCESS_BODY_END));
            return;
        }
        if (message.empty())
        {
            SendHttpResponse(SamlFailureHttpResponse());
            return;
        }
        SendHttpResponse(BuildHttpResponse(SAML_RESPONSE_HEADER_PIECE,
                                           kelvo_string(SAML_RESPONSE_BODY_START) + HtmlEscape(message) + SAML_RESPONSE_CLOSING));
    }

    WebServerSAMLSSO::WebServerSAMLSSO(
        const TESettings& in_settings,
        Support::ILogger* in_log,
        std::uint32_t in_timeout,
        std::uint16_t in_port) :
        WebServer(in_settings, in_log, in_timeout, in_port, false)
    {
    }

    WebServerSAMLSSO::~WebServerSAMLSSO()
    {
        // The accept loop calls this class's operations: it ends before they do.
        Interrupt();
    }

    kelvo_string WebServerSAMLSSO::GetStatus()
    {
        Support::CriticalSectionLock guard(GetStateLock());
        const WebConnectionContext* const context = GetContext();
        return context ? static_cast<const WebConnectionContextSAMLSSO*>(context)->m_status : kelvo_string();
    }

    kelvo_string WebServerSAMLSSO::GetErrorMessage()
    {
        Support::CriticalSectionLock guard(GetStateLock());
        const WebConnectionContext* const context = GetContext();
        return context ? static_cast<const WebConnectionContextSAMLSSO*>(context)->m_message : kelvo_string();
    }

    std::unique_ptr<WebConnection> WebServerSAMLSSO::CreateConnection(kelvo_socket in_socket)
    {
        Support::CriticalSectionLock guard(GetStateLock());
        WebConnectionContextSAMLSSO* const context = GetOrCreateContext<WebConnectionContextSAMLSSO>();
        return std::make_unique<WebConnectionSAMLSSO>(m_log, m_timeout, in_socket, context, &m_isInterrupted, &m_shared);
    }
}
