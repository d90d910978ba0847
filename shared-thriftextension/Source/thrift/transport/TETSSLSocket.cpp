#include "shared-thriftextension/Source/thrift/transport/TETSSLSocket.h"

#include <cerrno>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <thrift/TOutput.h>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Include/DSSSLHelperMethods.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-thriftextension/Source/Utils/TETSSLException.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/AccessManager.h"
#include "shared-thriftextension/Source/thrift/transport/TETSSLSocketFactory.h"

namespace apache::thrift::transport
{
    using Kelvo::DriverSupport::DSSSLHelperMethods;
    using Kelvo::DriverSupport::DSSSLSettings;
    using Kelvo::ThriftExtension::TEUtils;

    namespace
    {
        constexpr const char* SSL_SOCKET_CLASS = "TETSSLSocket";

        std::string SslSocketErrorText(int in_errno)
        {
            std::string text;
            TETSSLSocket::BuildOpenSslErrors(text, in_errno);
            return text;
        }

        /// A socket write that never raises SIGPIPE: a peer that went away must fail the call,
        /// not end the application.
        int SslSocketBioWrite(BIO* io_bio, const char* in_data, int in_length)
        {
            int fd = -1;
            BIO_get_fd(io_bio, &fd);
            BIO_clear_retry_flags(io_bio);
            const ssize_t sent = ::send(fd, in_data, static_cast<std::size_t>(in_length), MSG_NOSIGNAL);
            if ((sent <= 0) && BIO_sock_should_retry(static_cast<int>(sent)))
            {
                BIO_set_retry_write(io_bio);
            }
            return static_cast<int>(sent);
        }

        /// The socket BIO with SslSocketBioWrite; made once, never freed.
        const BIO_METHOD* SslSocketBioMethod()
        {
            static const BIO_METHOD* const s_method = [] {
                const BIO_METHOD* const socket = BIO_s_socket();
                BIO_METHOD* const method =
                    BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "TLS socket");
                if (nullptr != method)
                {
                    BIO_meth_set_write(method, &SslSocketBioWrite);
                    BIO_meth_set_read(method, BIO_meth_get_read(socket));
                    BIO_meth_set_puts(method, BIO_meth_get_puts(socket));
                    BIO_meth_set_ctrl(method, BIO_meth_get_ctrl(socket));
                    BIO_meth_set_create(method, BIO_meth_get_create(socket));
                    BIO_meth_set_destroy(method, BIO_meth_get_destroy(socket));
                }
                return method;
            }();
            return s_method;
        }

        sockaddr_storage SslSocketPeerAddress(int in_socket)
        {
            sockaddr_storage address{};
            socklen_t length = sizeof(address);
            if (0 != ::getpeername(in_socket, reinterpret_cast<sockaddr*>(&address), &length))
            {
                std::memset(&address, 0, sizeof(address));
                address.ss_family = AF_UNSPEC;
            }
            return address;
        }
    }

    TETSSLSocket::TETSSLSocket(
        std::shared_ptr<TESSLContext> in_context,
        const std::string& in_host,
        int in_port,
        Kelvo::ThriftExtension::TESettings& in_settings) :
        TETSocket(in_host, in_port, in_settings), m_context(std::move(in_context))
    {
    }

    TETSSLSocket::~TETSSLSocket()
    {
        try
        {
            close();
        }
        catch (...)
        {
            // A destructor reports nothing; the TCP socket is closed by the base.
        }
    }

    void TETSSLSocket::BuildOpenSslErrors(std::string& out_text, int in_errno, std::set<int>* out_reasons)
    {
        out_text.clear();
        out_text.reserve(512);
        unsigned long code;
        while (0 != (code = ERR_get_error()))
        {
            if (nullptr != out_reasons)
            {
                out_reasons->insert(ERR_GET_REASON(code));
            }
            if (!out_text.empty())
            {
                out_text.append("; ");
            }
            const char* const reason = ERR_reason_error_string(code);
            if (nullptr != reason)
            {
                out_text.append(reason);
            }
            else
            {
                out_text.append("SSL error # ").append(std::to_string(code));
            }
        }
        if (out_text.empty() && (0 != in_errno))
        {
            char buffer[256];
            out_text = ::strerror_r(in_errno, buffer, sizeof(buffer));
        }
        if (out_text.empty())
        {
            out_text = "error code: " + std::to_string(in_errno);
        }
    }

    bool TETSSLSocket::peek()
    {
        if ((nullptr == m_ssl) || !TSocket::isOpen())
        {
            return false;
        }
        const int shutdown = SSL_get_shutdown(m_ssl);
        if ((shutdown & SSL_SENT_SHUTDOWN) && (shutdown & SSL_RECEIVED_SHUTDOWN))
        {
            return false;
        }
        EnsureHandshake();
        std::uint8_t byte;
        const int result = SSL_peek(m_ssl, &byte, 1);
        if (result < 0)
        {
            const int error = errno;
            throw TETSSLException("SSL_peek: " + SslSocketErrorText(error));
        }
        if (0 == result)
        {
            ERR_clear_error();
        }
        return result > 0;
    }

    void TETSSLSocket::open()
    {
        if (m_isServer)
        {
            throw TTransportException(TTransportException::BAD_ARGS);
        }
        if ((nullptr != m_ssl) && TSocket::isOpen())
        {
            const int shutdown = SSL_get_shutdown(m_ssl);
            if (!((shutdown & SSL_SENT_SHUTDOWN) && (shutdown & SSL_RECEIVED_SHUTDOWN)))
            {
                throw TTransportException(TTransportException::BAD_ARGS);
            }
        }
        OpenTcp();
    }

    void TETSSLSocket::close()
    {
        if (nullptr != m_ssl)
        {
            int result = SSL_shutdown(m_ssl);
            if (0 == result)
            {
                result = SSL_shutdown(m_ssl);
            }
            if (result < 0)
            {
                const int error = errno;
                GlobalOutput.printf("SSL_shutdown: %s", SslSocketErrorText(error).c_str());
            }
            SSL_free(m_ssl);
            m_ssl = nullptr;
            m_handshakeSslSettings.reset();
            ERR_clear_error();
        }
        TSocket::close();
    }

    void TETSSLSocket::DropConnection() noexcept
    {
        SSL_free(m_ssl);
        m_ssl = nullptr;
        m_handshakeSslSettings.reset();
        ERR_clear_error();
        TSocket::close();
    }

    void TETSSLSocket::flush()
    {
        if (nullptr == m_ssl)
        {
            return;
        }
        EnsureHandshake();
        BIO* const bio = SSL_get_wbio(m_ssl);
        if (nullptr == bio)
        {
            throw TETSSLException("SSL_get_wbio returns NULL");
        }
        if (1 != BIO_flush(bio))
        {
            const int error = errno;
            throw TETSSLException("BIO_flush: " + SslSocketErrorText(error));
        }
    }

    std::uint32_t TETSSLSocket::read(std::uint8_t* out_buffer, std::uint32_t in_length)
    {
        return ReadTls(out_buffer, in_length, nullptr);
    }

    std::uint32_t TETSSLSocket::ReadTls(std::uint8_t* out_buffer, std::uint32_t in_length, Kelvo::Support::ILogger* in_debugLog)
    {
        EnsureHandshake();
        if (nullptr != in_debugLog)
        {
            KELVO_LOG_DEBUG(in_debugLog, Kelvo::ThriftExtension::TE_NAMESPACE, SSL_SOCKET_CLASS, "Entering SSL_read");
        }
        const int length = static_cast<int>(std::min<std::uint32_t>(in_length, INT32_MAX));
        int error = 0;
        for (int attempt = 0; attempt < maxRecvRetries_; ++attempt)
        {
            ERR_clear_error();
            const int result = SSL_read(m_ssl, out_buffer, length);
            error = errno;
            if (result >= 0)
            {
                if ((0 == result) && (nullptr != in_debugLog))
                {
                    KELVO_LOG_DEBUG(in_debugLog, Kelvo::ThriftExtension::TE_NAMESPACE, SSL_SOCKET_CLASS,
                                    "SSLSocket read 0 bytes, error is: %d, native errno is: %d",
                                    SSL_get_error(m_ssl, result), error);
                }
                return static_cast<std::uint32_t>(result);
            }
            if ((SSL_ERROR_SYSCALL == SSL_get_error(m_ssl, result)) && (0 == ERR_peek_error()) && (EINTR == error))
            {
                continue;
            }
            break;
        }
        throw TETSSLException("SSL_read: " + SslSocketErrorText(error));
    }

    void TETSSLSocket::write(const std::uint8_t* in_buffer, std::uint32_t in_length)
    {
        EnsureHandshake();
        std::uint32_t written = 0;
        while (written < in_length)
        {
            const int part = static_cast<int>(std::min<std::uint32_t>(in_length - written, INT32_MAX));
            ERR_clear_error();
            const int result = SSL_write(m_ssl, in_buffer + written, part);
            if (result <= 0)
            {
                const int error = errno;
                throw TETSSLException("SSL_write: " + SslSocketErrorText(error));
            }
            written += static_cast<std::uint32_t>(result);
        }
    }

    std::uint32_t TETSSLSocket::write_partial(const std::uint8_t* in_buffer, std::uint32_t in_length)
    {
        write(in_buffer, in_length);
        return in_length;
    }

    void TETSSLSocket::SetAccessManager(std::shared_ptr<AccessManager> in_accessManager)
    {
        m_accessManager = std::move(in_accessManager);
    }

    std::string TETSSLSocket::GetHostForSNI()
    {
        return getHost();
    }

    void TETSSLSocket::EnsureHandshake()
    {
        if (!TSocket::isOpen())
        {
            throw TTransportException(TTransportException::NOT_OPEN);
        }
        if (nullptr != m_ssl)
        {
            return;
        }
        ERR_clear_error();
        m_ssl = SSL_new(m_context->Get());
        if (nullptr == m_ssl)
        {
            throw TETSSLException("SSL_new: " + SslSocketErrorText(0));
        }
        m_handshakeSslSettings = std::make_unique<DSSSLSettings>(m_settings.m_sslSettings);
        m_handshakeSslSettings->m_verifyStatus = 0;
        SSL_set_ex_data(m_ssl, DSSSLHelperMethods::GetSslExDataIndex(), m_handshakeSslSettings.get());
        BIO* const bio = (nullptr == SslSocketBioMethod()) ? nullptr : BIO_new(SslSocketBioMethod());
        if (nullptr == bio)
        {
            const std::string text = SslSocketErrorText(0);
            DropConnection();
            throw TETSSLException("SSL_new: " + text);
        }
        BIO_set_fd(bio, socket_, BIO_NOCLOSE);
        SSL_set_bio(m_ssl, bio, bio);
        int result;
        const char* step;
        if (m_isServer)
        {
            step = "SSL_accept";
            result = SSL_accept(m_ssl);
        }
        else
        {
            step = "SSL_connect";
            const std::string host = GetHostForSNI();
            sockaddr_storage literal;
            // RFC 6066: an IP literal is never a server name.
            if (m_settings.m_isEnableTlsSni && !host.empty() &&
                !TEDefaultClientAccessManager::ParseIpLiteral(host, literal))
            {
                SSL_set_tlsext_host_name(m_ssl, host.c_str());
            }
            result = SSL_connect(m_ssl);
        }
        if (result > 0)
        {
            try
            {
                authorize();
            }
            catch (...)
            {
                DropConnection();
                throw;
            }
            return;
        }
        ThrowHandshakeError(step, errno);
    }

    void TETSSLSocket::ThrowHandshakeError(const char* in_step, int in_errno)
    {
        std::set<int> reasons;
        std::string text;
        BuildOpenSslErrors(text, in_errno, &reasons);
        const std::string message = std::string(in_step) + ": " + text;
        const DSSSLSettings& settings = m_settings.m_sslSettings;
        // The recorded status outlives the connection, which goes before anything is raised.
        const DSSSLSettings recorded = *m_handshakeSslSettings;
        DropConnection();
        if (0 != reasons.count(CERTIFICATE_VERIFY_FAILED_REASON))
        {
            if (settings.m_allowDetailedSslErrorMessages)
            {
                DSSSLHelperMethods::BuildSslErrorMessage(recorded);
            }
            TEUtils::ThrowSSLException(message, "DSSslNoCaError", m_settings);
        }
        Kelvo::Support::ErrorException* detail = nullptr;
        if (settings.m_enableErrorMessageStandardization)
        {
            try
            {
                DSSSLHelperMethods::ThrowMinTlsConnectError(settings);
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                detail = new Kelvo::Support::ErrorException(e);
            }
        }
        throw TETSSLException(message, detail);
    }

    void TETSSLSocket::authorize()
    {
        (void)SSL_get_verify_result(m_ssl);
        X509* const certificate = SSL_get1_peer_certificate(m_ssl);
        if (nullptr == certificate)
        {
            if (0 != (SSL_get_verify_mode(m_ssl) & SSL_VERIFY_FAIL_IF_NO_PEER_CERT))
            {
                throw TETSSLException("authorize: required certificate not present");
            }
            if (m_isServer && m_accessManager)
            {
                throw TETSSLException("authorize: certificate required for authorization");
            }
            return;
        }
        std::unique_ptr<X509, decltype(&X509_free)> owner(certificate, &X509_free);
        if (!m_accessManager)
        {
            return;
        }
        AccessManager::AccessDecision decision = m_accessManager->verify(SslSocketPeerAddress(socket_));
        if (AccessManager::Deny == decision)
        {
            throw TETSSLException("authorize: access denied based on remote IP");
        }
        if (AccessManager::Allow == decision)
        {
            return;
        }
        // The host meant: an IP name of the certificate counts only for an IP-literal target.
        sockaddr_storage target;
        const bool ipTarget = TEDefaultClientAccessManager::ParseIpLiteral(GetHostForSNI(), target);
        const std::string& host = getHost();
        bool hasDnsName = false;
        GENERAL_NAMES* const names =
            static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
        for (int i = 0; (i < sk_GENERAL_NAME_num(names)) && (AccessManager::Skip == decision); ++i)
        {
            const GENERAL_NAME* const name = sk_GENERAL_NAME_value(names, i);
            if (GEN_DNS == name->type)
            {
                hasDnsName = true;
                const ASN1_STRING* const text = name->d.dNSName;
                decision = m_accessManager->verify(host, reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                                                   ASN1_STRING_length(text));
            }
            else if ((GEN_IPADD == name->type) && ipTarget)
            {
                const ASN1_STRING* const address = name->d.iPAddress;
                decision = m_accessManager->verify(target, reinterpret_cast<const char*>(ASN1_STRING_get0_data(address)),
                                                   ASN1_STRING_length(address));
            }
        }
        sk_GENERAL_NAME_pop_free(names, GENERAL_NAME_free);
        if (AccessManager::Deny == decision)
        {
            throw TETSSLException("authorize: access denied");
        }
        // RFC 6125: the common name counts only for a certificate without DNS names.
        X509_NAME* const subject = X509_get_subject_name(certificate);
        int index = -1;
        while (!hasDnsName && (AccessManager::Skip == decision) &&
               ((index = X509_NAME_get_index_by_NID(subject, NID_commonName, index)) >= 0))
        {
            unsigned char* utf8 = nullptr;
            const int size = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
            if (size > 0)
            {
                decision = m_accessManager->verify(host, reinterpret_cast<const char*>(utf8), size);
            }
            OPENSSL_free(utf8);
        }
        if (AccessManager::Allow != decision)
        {
            TEUtils::ThrowSSLException("authorize: cannot authorize peer", "DSServerHostAndCnSubjectMismatch", m_settings);
        }
    }
}
