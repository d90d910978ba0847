#pragma once

#include "shared-thriftextension/Source/WebBasedAuth/WebServerSAMLSSO.h"

namespace Kelvo::ThriftExtension
{
    /// The Oracle Cloud outcome: the security token in m_token and its "exp" claim.
    class WebConnectionContextOCI : public WebConnectionContextSAMLSSO
    {
    public:
        using WebConnectionContextSAMLSSO::WebConnectionContextSAMLSSO;

        std::int64_t m_tokenExpiry = 0;
    };

    /// Serves the page whose script sends the address fragment back as "GET /token?...",
    /// then reads "security_token" and "id_token" from that request. The identity token's
    /// payload (base64url JSON) must carry the flow's "nonce": a token of another sign-in is
    /// refused and nothing is stored.
    class WebConnectionOCI : public WebConnectionSAMLSSO
    {
    public:
        WebConnectionOCI(
            Support::ILogger* in_log,
            std::uint32_t in_timeout,
            kelvo_socket in_socket,
            WebConnectionContext* in_context,
            bool* in_isInterrupted,
            const WebServerShared* in_shared,
            const kelvo_string& in_expectedNonce);

        ~WebConnectionOCI() override;

    protected:
        void DoExecute() override;
        void ParseHttpHeader(const kelvo_string& in_requestLine) override;

    private:
        void CheckIdToken(const kelvo_string& in_idToken) const;

        kelvo_string m_expectedNonce;
        bool m_isPageRequested;
        bool m_isTokenRequested;
    };

    /// The listener of the Oracle Cloud browser sign-in. The flow sets the nonce it put into
    /// the sign-in address before Start.
    class WebServerOCI : public WebServerSAMLSSO
    {
    public:
        using WebServerSAMLSSO::WebServerSAMLSSO;

        ~WebServerOCI() override;

        void SetExpectedNonce(const kelvo_string& in_nonce);

        /// The "exp" claim of the received security token; 0 without one.
        std::int64_t GetTokenExpiry();

    protected:
        std::unique_ptr<WebConnection> CreateConnection(kelvo_socket in_socket) override;

    private:
        kelvo_string m_expectedNonce;
    };

    /// The page that forwards the address fragment to the listener (lines joined by CR LF).
    const kelvo_string& OciForwardingPage();
}
