/*
 * Opens a tunnel through an HTTP proxy by sending a CONNECT request over a socket that is already
 * connected and reading the proxy's answer. The static entry point wraps the socket in a one-byte
 * reader and runs a short-lived client on top of it, so the inherited response parsing can be
 * reused without consuming tunnel data. The request is fully built and checked before its first
 * byte is written.
 */
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"

#include <algorithm>

#include <thrift/transport/TVirtualTransport.h>

#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        /// Reads the socket one byte at a time, so that the proxy's answer is taken up to its
        /// last header byte and nothing of the tunnel behind it.
        class ProxyHeadReader : public apache::thrift::transport::TVirtualTransport<ProxyHeadReader>
        {
        public:
            explicit ProxyHeadReader(apache::thrift::transport::TTransport& io_socket) : m_socket(io_socket)
            {
            }

            bool isOpen() const override
            {
                return m_socket.isOpen();
            }

            // Not an override: TVirtualTransport forwards the virtual read and write calls to
            // these methods through its template parameter.
            std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length)
            {
                // A buffered caller may ask for a large block, which could swallow tunnel bytes
                // that arrive together with the answer. The cap hands over one byte per call, and
                // a request for 0 stays 0.
                return m_socket.read(out_buffer, std::min<std::uint32_t>(in_length, 1));
            }

            void write(const std::uint8_t* in_buffer, std::uint32_t in_length)
            {
                m_socket.write(in_buffer, in_length);
            }

            void flush() override
            {
                m_socket.flush();
            }

        private:
            apache::thrift::transport::TTransport& m_socket;
        };
    }

    void TETHttpClient::ProxyConnectOverSocket(
        apache::thrift::transport::TTransport& io_socket,
        const kelvo_string& in_host,
        const kelvo_string& in_port,
        const TESettings& in_settings)
    {
        // A private copy, because WriteProxyConnect sets a flag in the client's settings and the
        // caller's are const.
        TESettings settings(in_settings);
        ProxyHeadReader reader(io_socket);
        // The client only borrows the reader, which must therefore be declared first so that it is
        // destroyed last.
        TETHttpClient client(&reader, in_host, in_port, &settings, nullptr, &settings.m_httpSettings);
        client.WriteProxyConnect();
    }

    void TETHttpClient::WriteProxyConnect()
    {
        const kelvo_string authority = m_host + m_portSuffix;
        // A space is refused too, since it would end the target early in the request line.
        if (kelvo_string::npos != authority.find_first_of(std::string_view("\r\n\0 ", 4)))
        {
            ThrowTEError(u"TEInvalidHTTPHeader", {"Host"});
        }
        kelvo_string request = "CONNECT " + authority + " HTTP/1.1\r\n";
        request.append("Host: ").append(authority).append("\r\n");
        const std::shared_ptr<DriverSupport::Proxy>& proxy = m_settings->m_proxySettings;
        // Type 1 sends the Basic credentials and type 2 a Kerberos token. With no proxy settings
        // or another type, the request goes out without a Proxy-Authorization line.
        if (proxy && (1 == proxy->GetAuthType()))
        {
            request.append("Proxy-Authorization: Basic ").append(m_proxyBasicCredentials).append("\r\n");
        }
        else if (proxy && (2 == proxy->GetAuthType()))
        {
            if (nullptr == m_settings->m_proxyKerberosTokenFactory)
            {
                ThrowTEError(u"TEProxyKrbTokenFactoryNotInitialized");
            }
            kelvo_string token;
            DriverSupport::DSCryptoUtils::GetBase64KerberosToken(*m_settings->m_proxyKerberosTokenFactory, token);
            request.append("Proxy-Authorization: Negotiate ").append(token).append("\r\n");
        }
        if (kelvo_string::npos != m_userAgent.find_first_of(std::string_view("\r\n\0", 3)))
        {
            ThrowTEError(u"TEInvalidHTTPHeader", {"User-Agent"});
        }
        request.append("User-Agent: ").append(m_userAgent).append("\r\n\r\n");
        // The proxy's answer is never one of the emulated statuses of the tests.
        m_settings->m_isProxyConnectSent = true;
        m_transport->write(reinterpret_cast<const std::uint8_t*>(request.data()), static_cast<std::uint32_t>(request.size()));
        // Must come before the read, which would otherwise wait for an answer to a request that
        // may still be buffered.
        m_transport->flush();
        std::uint8_t none = 0;
        // Marks a status line and headers as due, so the inherited read parses those first. The
        // length of 0 asks for no body bytes.
        m_readHeaders = true;
        read(&none, 0);
    }
}
