#pragma once

#include "shared-thriftextension/Source/WebBasedAuth/WebServer.h"

namespace Kelvo::ThriftExtension
{
    /// The OAuth 2.0 outcome: the authorization code in m_token, or the provider's error.
    class WebConnectionContextOAuth2 : public WebConnectionContext
    {
    public:
        using WebConnectionContext::WebConnectionContext;

        kelvo_string m_state;
        kelvo_string m_error;
        kelvo_string m_errorDescription;
    };

    /// Reads the authorization response from the query of the redirect ("GET /?code=...&
    /// state=..."). The state is compared, in constant time, before anything is stored: a
    /// request with a wrong or missing state changes nothing, so no other local page can
    /// plant a code, and the listener goes on waiting for the genuine redirect.
    class WebConnectionOAuth2 : public WebConnection
    {
    public:
        WebConnectionOAuth2(
            Support::ILogger* in_log,
            std::uint32_t in_timeout,
            kelvo_socket in_socket,
            WebConnectionContext* in_context,
            bool* in_isInterrupted,
            const WebServerShared* in_shared,
            const kelvo_string& in_expectedState);

        ~WebConnectionOAuth2() override;

    protected:
        void DoExecute() override;
        void ParseHttpHeader(const kelvo_string& in_requestLine) override;

    private:
        WebConnectionContextOAuth2* Context() const
        {
            return static_cast<WebConnectionContextOAuth2*>(m_context);
        }

        kelvo_string m_expectedState;
    };

    /// The listener of the OAuth 2.0 authorization-code flow. The flow sets the state it put
    /// into the authorization address before Start. A verified error answer also ends the
    /// listener, without a listener error: the flow reads it through HasError.
    class WebServerOAuth2 : public WebServer
    {
    public:
        using WebServer::WebServer;

        ~WebServerOAuth2() override;

        void SetExpectedState(const kelvo_string& in_state);

        /// True when the identity provider answered with an error (state verified).
        bool HasError();

        /// The provider's error description; empty without one.
        kelvo_string GetErrorMessage();

    protected:
        std::unique_ptr<WebConnection> CreateConnection(kelvo_socket in_socket) override;
        bool HasOutcomeWithoutToken() const override;

    private:
        kelvo_string m_expectedState;
    };
}
