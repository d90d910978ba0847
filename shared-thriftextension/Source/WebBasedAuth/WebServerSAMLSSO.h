#pragma once

#include "shared-thriftextension/Source/WebBasedAuth/WebServer.h"

namespace Kelvo::ThriftExtension
{
    /// The SAML outcome: the "token", "status" and "message" entries of the posted form.
    class WebConnectionContextSAMLSSO : public WebConnectionContext
    {
    public:
        using WebConnectionContext::WebConnectionContext;

        kelvo_string m_message;
        kelvo_string m_status;
    };

    /// Reads the form body ("token=...&status=...&message=...") that the identity provider's
    /// page sends, of at most 64 KiB announced by Content-Length, and answers with the
    /// success or failure page (received text escaped).
    class WebConnectionSAMLSSO : public WebConnection
    {
    public:
        using WebConnection::WebConnection;

        ~WebConnectionSAMLSSO() override;

    protected:
        void DoExecute() override;

    private:
        WebConnectionContextSAMLSSO* Context() const
        {
            return static_cast<WebConnectionContextSAMLSSO*>(m_context);
        }
    };

    /// The listener of the SAML browser sign-in (form A without port stepping).
    class WebServerSAMLSSO : public WebServer
    {
    public:
        WebServerSAMLSSO(const TESettings& in_settings, Support::ILogger* in_log, std::uint32_t in_timeout, std::uint16_t in_port);

        ~WebServerSAMLSSO() override;

        /// The received "status"; the flow treats exactly "true" as success.
        kelvo_string GetStatus();

        /// The received "message".
        kelvo_string GetErrorMessage();

    protected:
        std::unique_ptr<WebConnection> CreateConnection(kelvo_socket in_socket) override;
    };
}
