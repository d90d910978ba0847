#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/types.h>

#include "shared-thriftextension/Source/thrift/transport/TETSocket.h"

namespace Kelvo::DriverSupport
{
    struct DSSSLSettings;
}

namespace Kelvo::Support
{
    class ILogger;
}

namespace apache::thrift::transport
{
    class AccessManager;
    class TESSLContext;

    /// A TCP socket that speaks TLS: the handshake runs on the first read or write, sends the
    /// server name (SNI) when the settings ask for it, lets the certificate checks of the
    /// context decide, and then checks that the certificate names the host meant (through the
    /// access manager). A refused handshake frees the TLS connection and closes the socket, so
    /// no byte ever follows to a refused peer.
    ///
    /// Each handshake carries its own copy of the TLS settings, where the checks record why a
    /// certificate was refused. One thread at a time.
    class TETSSLSocket : public TETSocket
    {
    public:
        /// The OpenSSL reason of a certificate refused by the verification.
        static constexpr int CERTIFICATE_VERIFY_FAILED_REASON = 134;

        TETSSLSocket(
            std::shared_ptr<TESSLContext> in_context,
            const std::string& in_host,
            int in_port,
            Kelvo::ThriftExtension::TESettings& in_settings);

        ~TETSSLSocket() override;

        TETSSLSocket(const TETSSLSocket&) = delete;
        TETSSLSocket& operator=(const TETSSLSocket&) = delete;

        /// False before the first handshake and after both sides closed the TLS connection.
        bool peek() override;

        /// The TCP connection (keep-alive included); no handshake yet.
        void open() override;

        /// Closes the TLS connection (close notification) and the TCP connection.
        void close() override;

        void flush() override;
        std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length) override;
        void write(const std::uint8_t* in_buffer, std::uint32_t in_length) override;

        /// Writes everything through TLS, never around it.
        std::uint32_t write_partial(const std::uint8_t* in_buffer, std::uint32_t in_length) override;

        virtual void SetAccessManager(std::shared_ptr<AccessManager> in_accessManager);

        /// The name sent as SNI and meant by the certificate: the host dialled.
        virtual std::string GetHostForSNI();

        void SetServer(bool in_isServer)
        {
            m_isServer = in_isServer;
        }

        bool IsServer() const
        {
            return m_isServer;
        }

        /// The OpenSSL error queue as text ("; " between entries), else the system's text for
        /// in_errno, else "error code: N"; the reasons of the entries go to the set.
        static void BuildOpenSslErrors(std::string& out_text, int in_errno, std::set<int>* out_reasons = nullptr);

        /// The text, at most in_maxBytes of it ("..." marks a cut), with control characters
        /// escaped as the log sinks write them: for names a file or a peer's certificate
        /// holds, before they go into an error text or a log line.
        static std::string PrintableText(std::string_view in_text, std::size_t in_maxBytes);

    protected:
        /// Makes the TLS connection on first use.
        void EnsureHandshake();

        /// After the certificate checks accepted the peer: is it the one meant?
        virtual void authorize();

        /// The TLS read with up to the receive-retry budget of attempts interrupted by
        /// signals; with a logger, its steps are logged.
        std::uint32_t ReadTls(std::uint8_t* out_buffer, std::uint32_t in_length, Kelvo::Support::ILogger* in_debugLog);

        /// Whether a TLS connection object exists.
        bool HasTlsConnection() const
        {
            return nullptr != m_ssl;
        }

        std::shared_ptr<TESSLContext> m_context;

    private:
        /// Frees the TLS connection without a close notification and closes the TCP socket.
        void DropConnection() noexcept;

        [[noreturn]] void ThrowHandshakeError(const char* in_step, int in_errno);

        /// Raises the failure of a TLS call once the handshake has begun: its step and
        /// OpenSSL's text, and what the client certificate has to do with it, under the key
        /// of that cause when there is one. Drops the connection when the cause is known.
        [[noreturn]] void ThrowIoError(const char* in_step, int in_errno);

        /// What the client certificate has to do with a failure of the OpenSSL reasons now:
        /// empty unless the server asked for one and sent no application byte since; the key
        /// and parameters of the cause go to the out-parameters. Reads the TLS connection,
        /// which must exist.
        std::string ClientCertificateCause(const std::set<int>& in_reasons,
                                           std::string& out_key,
                                           std::vector<std::string>& out_parameters) const;

        /// Notes that the server asked for a client certificate (OpenSSL's certificate
        /// callback, whose argument is the socket); the handshake goes on.
        static int NoteCertificateRequest(SSL* in_ssl, void* in_socket);

        SSL* m_ssl = nullptr;
        bool m_isServer = false;
        std::shared_ptr<AccessManager> m_accessManager;
        std::unique_ptr<Kelvo::DriverSupport::DSSSLSettings> m_handshakeSslSettings;
        /// The server of this TLS connection asked for a client certificate.
        bool m_serverAskedForClientCertificate = false;
        /// An application byte arrived on this TLS connection.
        bool m_receivedApplicationData = false;
    };
}
