/*
 * Carries Thrift traffic over TLS on a TCP socket and puts off the handshake: open makes no
 * session, and the first read or write creates it through EnsureHandshake. A finished handshake is
 * followed at once by authorize, which asks the access manager about the peer before any
 * application byte passes. Failures are worded from OpenSSL's per-thread error queue and errno,
 * then examined for a rejected client certificate, which a server may report only on the first
 * read. Because dropping the connection frees the session and clears that queue, everything an
 * error needs from them is collected first.
 */
#include "shared-thriftextension/Source/thrift/transport/TETSSLSocket.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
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
#include "tools/LogText.h"

namespace apache::thrift::transport
{
    using Kelvo::DriverSupport::DSSSLHelperMethods;
    using Kelvo::DriverSupport::DSSSLSettings;
    using Kelvo::ThriftExtension::TEUtils;

    namespace
    {
        constexpr const char* SSL_SOCKET_CLASS = "TETSSLSocket";

        // Empties the thread's OpenSSL error queue, so the text can be had once per failure.
        // Callers copy errno before building the message, since the calls in between may change
        // it.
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
            // Flags left from an earlier write would make OpenSSL take a new, final failure for
            // one worth retrying.
            BIO_clear_retry_flags(io_bio);
            const ssize_t sent = ::send(fd, in_data, static_cast<std::size_t>(in_length), MSG_NOSIGNAL);
            // The retry test reads errno, so no other call may come between it and send. With the
            // flag set, OpenSSL reports a pending write instead of a system error.
            if ((sent <= 0) && BIO_sock_should_retry(static_cast<int>(sent)))
            {
                BIO_set_retry_write(io_bio);
            }
            return static_cast<int>(sent);
        }

        /// The socket BIO with SslSocketBioWrite; made once, never freed.
        const BIO_METHOD* SslSocketBioMethod()
        {
            // A local static is initialized once even when several threads arrive together. A
            // failed creation is remembered as null, which EnsureHandshake treats like a BIO that
            // could not be allocated.
            static const BIO_METHOD* const s_method = [] {
                const BIO_METHOD* const socket = BIO_s_socket();
                // The descriptor type bit marks the BIO as one that holds a file descriptor, which
                // OpenSSL looks for when it is asked for the connection's descriptor.
                BIO_METHOD* const method =
                    BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "TLS socket");
                if (nullptr != method)
                {
                    BIO_meth_set_write(method, &SslSocketBioWrite);
                    // Everything but the write is taken from the stock socket BIO, so setting the
                    // descriptor, flushing and cleaning up behave as usual.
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

        /// The names a certificate gives its holder, for an error text: the DNS names and IP
        /// addresses of its alternative names, then its common names; at most 16 of them.
        std::string SslSocketCertificateNames(X509* in_certificate)
        {
            constexpr std::size_t MAX_NAMES = 16;
            constexpr std::size_t MAX_NAME_BYTES = 256;
            std::vector<std::string> names;
            bool more = false;
            const auto add = [&](const std::string& in_prefix, const unsigned char* in_data, int in_length) {
                // The 17th name is not stored; it only sets the flag that ends the finished text
                // with ", ...".
                if (names.size() == MAX_NAMES)
                {
                    more = true;
                    return;
                }
                const std::string_view text(reinterpret_cast<const char*>(in_data),
                                            static_cast<std::size_t>(std::max(0, in_length)));
                names.push_back(in_prefix + TETSSLSocket::PrintableText(text, MAX_NAME_BYTES));
            };
            // Null when the certificate has no alternative names. OpenSSL counts a null stack as
            // -1, so the loop is skipped, and freeing it is harmless.
            GENERAL_NAMES* const alternatives =
                static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(in_certificate, NID_subject_alt_name, nullptr, nullptr));
            for (int i = 0; i < sk_GENERAL_NAME_num(alternatives); ++i)
            {
                const GENERAL_NAME* const name = sk_GENERAL_NAME_value(alternatives, i);
                if (GEN_DNS == name->type)
                {
                    add("DNS:", ASN1_STRING_get0_data(name->d.dNSName), ASN1_STRING_length(name->d.dNSName));
                }
                else if (GEN_IPADD == name->type)
                {
                    const ASN1_STRING* const address = name->d.iPAddress;
                    const int length = ASN1_STRING_length(address);
                    char text[INET6_ADDRSTRLEN] = {};
                    const int family = (4 == length) ? AF_INET : (16 == length) ? AF_INET6 : AF_UNSPEC;
                    if ((AF_UNSPEC != family) &&
                        (nullptr != ::inet_ntop(family, ASN1_STRING_get0_data(address), text, sizeof(text))))
                    {
                        add("IP:", reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
                    }
                }
            }
            sk_GENERAL_NAME_pop_free(alternatives, GENERAL_NAME_free);
            X509_NAME* const subject = X509_get_subject_name(in_certificate);
            int index = -1;
            // Each search starts after the index passed in, so -1 begins at the first entry and a
            // negative result ends the list.
            while ((index = X509_NAME_get_index_by_NID(subject, NID_commonName, index)) >= 0)
            {
                unsigned char* utf8 = nullptr;
                // Common names come in several string encodings; this brings them to UTF-8 in a
                // buffer OpenSSL allocates. On failure the pointer stays null, which OPENSSL_free
                // accepts.
                const int size =
                    ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
                if (size >= 0)
                {
                    add("CN=", utf8, size);
                }
                OPENSSL_free(utf8);
            }
            if (names.empty())
            {
                return "no host name";
            }
            std::string text;
            for (const std::string& name : names)
            {
                text.append(text.empty() ? "" : ", ").append(name);
            }
            return more ? text + ", ..." : text;
        }

        // When the peer address cannot be read, the result is a zeroed structure of family
        // AF_UNSPEC instead of an error, so authorize still has something to hand to the access
        // manager.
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
        // An exception leaving a destructor would end the program. Inside a destructor close()
        // also resolves to this class's version, even when the object was of a derived class.
        try
        {
            close();
        }
        catch (...)
        {
            // A destructor reports nothing; the TCP socket is closed by the base.
        }
    }

    // Joins the queued errors, oldest first, with "; ". The queue outranks in_errno, whose system
    // text is used only if the queue gave nothing; with both empty the result is "error code: 0".
    // Reasons are added to out_reasons, which is not cleared first.
    void TETSSLSocket::BuildOpenSslErrors(std::string& out_text, int in_errno, std::set<int>* out_reasons)
    {
        out_text.clear();
        out_text.reserve(512);
        std::vector<std::string> entries;
        bool systemError = false;
        bool systemLibrary = false;
        unsigned long code;
        while (0 != (code = ERR_get_error()))
        {
            std::string entry;
            // Such an entry is held back: it adds nothing when a real system error is in the
            // queue, and is put in at the end when it is the only hint of one.
            if (!ERR_SYSTEM_ERROR(code) && (ERR_R_SYS_LIB == ERR_GET_REASON(code)))
            {
                // "system lib" only says that the entry before it came from the system.
                systemLibrary = true;
                continue;
            }
            if (ERR_SYSTEM_ERROR(code))
            {
                systemError = true;
                // A failed system call (a file that cannot be opened, say): its reason is the
                // errno, which only the system can name; it is no TLS reason.
                char buffer[256];
                // This form of strerror_r returns the text, which need not lie in buffer, so the
                // returned pointer is what must be used.
                entry = ::strerror_r(ERR_GET_REASON(code), buffer, sizeof(buffer));
            }
            else
            {
                if (nullptr != out_reasons)
                {
                    // Only the reason number is kept, which callers compare with OpenSSL's SSL_R_
                    // constants.
                    out_reasons->insert(ERR_GET_REASON(code));
                }
                const char* const reason = ERR_reason_error_string(code);
                entry = (nullptr != reason) ? std::string(reason) : "SSL error # " + std::to_string(code);
            }
            // Each layer a failure passes through may add the same reason ("system lib").
            if (entries.end() == std::find(entries.begin(), entries.end(), entry))
            {
                entries.push_back(std::move(entry));
            }
        }
        if (systemLibrary && !systemError)
        {
            entries.emplace_back("system lib");
        }
        for (const std::string& entry : entries)
        {
            out_text.append(out_text.empty() ? "" : "; ").append(entry);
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

    // The limit counts input bytes, before escaping, so the result can be longer than in_maxBytes.
    std::string TETSSLSocket::PrintableText(std::string_view in_text, std::size_t in_maxBytes)
    {
        std::string_view shown = in_text.substr(0, in_maxBytes);
        // The loop drops trailing continuation bytes, and the test after it drops the lead byte.
        // "abcéd" is six bytes: cut at 4 it ends in the lead byte of "é", cut at 5 in its second
        // byte, and both give "abc...". A character that just fits is thus dropped too, which
        // costs no more than one.
        if (in_text.size() > in_maxBytes)
        {
            // No UTF-8 sequence is left cut in two.
            while (!shown.empty() && (0x80 == (static_cast<unsigned char>(shown.back()) & 0xc0)))
            {
                shown.remove_suffix(1);
            }
            if (!shown.empty() && (0 != (static_cast<unsigned char>(shown.back()) & 0x80)))
            {
                shown.remove_suffix(1);
            }
        }
        // Control bytes (a certificate name or a path may hold any) as the log sinks write them.
        std::string text;
        AppendEscapedLogText(shown, text);
        return (in_text.size() > in_maxBytes) ? text + "..." : text;
    }

    bool TETSSLSocket::peek()
    {
        // No handshake is started here: a socket that is connected but has no session yet answers
        // false.
        if ((nullptr == m_ssl) || !TSocket::isOpen())
        {
            return false;
        }
        // Once both sides have sent their closing alert, the session can deliver nothing more.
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
            // Saved first, because building the message makes calls that may overwrite errno.
            const int error = errno;
            throw TETSSLException("SSL_peek: " + SslSocketErrorText(error));
        }
        if (0 == result)
        {
            // Entries left in the queue would show up in the text of the next, unrelated failure
            // on this thread.
            ERR_clear_error();
        }
        return result > 0;
    }

    void TETSSLSocket::open()
    {
        // Connecting is the client's part, so a socket in the server role refuses it.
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
            // Zero means our closing alert is sent but the peer's has not been seen; the second
            // call waits for it. A failure is only printed, so that the session and the TCP socket
            // are still released below.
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
            // Released after SSL_free, because the session holds a raw pointer to these settings.
            m_handshakeSslSettings.reset();
            ERR_clear_error();
        }
        TSocket::close();
    }

    // The abrupt counterpart of close: it sends no closing alert, which OpenSSL forbids after a
    // fatal error. It works with a null session too, since SSL_free ignores null, and it empties
    // the error queue, so messages must be built before the call.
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
        // Without a session nothing has been written, as write makes the handshake first. With
        // one, EnsureHandshake below only checks that the TCP socket is still open.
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

    // Returns the bytes read, or 0 at the end of data, and throws on failure. A null in_debugLog
    // turns the extra log entries off.
    std::uint32_t TETSSLSocket::ReadTls(std::uint8_t* out_buffer, std::uint32_t in_length, Kelvo::Support::ILogger* in_debugLog)
    {
        EnsureHandshake();
        if (nullptr != in_debugLog)
        {
            KELVO_LOG_DEBUG(in_debugLog, Kelvo::ThriftExtension::TE_NAMESPACE, SSL_SOCKET_CLASS, "Entering SSL_read");
        }
        // SSL_read takes an int, so a request for 3000000000 bytes is cut to 2147483647; the
        // caller gets the smaller count back.
        const int length = static_cast<int>(std::min<std::uint32_t>(in_length, INT32_MAX));
        int error = 0;
        for (int attempt = 0; attempt < maxRecvRetries_; ++attempt)
        {
            // SSL_get_error looks at the error queue as well as the result, so an old entry would
            // be taken for a failure of this read. Clearing errno serves the interruption test
            // below in the same way.
            ERR_clear_error();
            errno = 0;
            const int result = SSL_read(m_ssl, out_buffer, length);
            error = errno;
            if (result > 0)
            {
                // From here on, a broken connection is no longer put down to the client
                // certificate, since the server has accepted the client and answered.
                m_receivedApplicationData = true;
                return static_cast<std::uint32_t>(result);
            }
            if (0 == result)
            {
                const int sslError = SSL_get_error(m_ssl, result);
                if (nullptr != in_debugLog)
                {
                    KELVO_LOG_DEBUG(in_debugLog, Kelvo::ThriftExtension::TE_NAMESPACE, SSL_SOCKET_CLASS,
                                    "SSLSocket read 0 bytes, error is: %d, native errno is: %d", sslError, error);
                }
                // A server that refuses the client's certificate (or its lack) after a TLS 1.3
                // handshake ends the connection before its first byte: that is the failure to
                // report, not an end of data.
                std::string key;
                std::vector<std::string> parameters;
                // A proper closing alert is an end of data whatever came before. Otherwise the
                // cause is worked out only to see whether there is one; its key and parameters are
                // dropped, and ThrowIoError determines them again from the queued errors.
                if ((SSL_ERROR_ZERO_RETURN == sslError) || ClientCertificateCause({}, key, parameters).empty())
                {
                    return 0;
                }
                ThrowIoError("SSL_read", error);
            }
            // Only a call interrupted by a signal is tried again. The queue is peeked at, not
            // emptied, so its entries remain for the message if this is a real failure.
            if ((SSL_ERROR_SYSCALL == SSL_get_error(m_ssl, result)) && (0 == ERR_peek_error()) && (EINTR == error))
            {
                continue;
            }
            break;
        }
        ThrowIoError("SSL_read", error);
    }

    // Returns only when every byte is handed to the session; any failure throws. A zero length
    // still makes the handshake but writes nothing.
    void TETSSLSocket::write(const std::uint8_t* in_buffer, std::uint32_t in_length)
    {
        EnsureHandshake();
        std::uint32_t written = 0;
        while (written < in_length)
        {
            const int part = static_cast<int>(std::min<std::uint32_t>(in_length - written, INT32_MAX));
            ERR_clear_error();
            errno = 0;
            const int result = SSL_write(m_ssl, in_buffer + written, part);
            if (result <= 0)
            {
                ThrowIoError("SSL_write", errno);
            }
            // OpenSSL may take fewer bytes than offered, so the loop goes on from what it
            // accepted.
            written += static_cast<std::uint32_t>(result);
        }
    }

    std::uint32_t TETSSLSocket::write_partial(const std::uint8_t* in_buffer, std::uint32_t in_length)
    {
        // write either takes everything or throws, so the full length is the only count that can
        // be returned.
        write(in_buffer, in_length);
        return in_length;
    }

    // authorize consults the manager once, right after the handshake, so it must be set before the
    // first read or write.
    void TETSSLSocket::SetAccessManager(std::shared_ptr<AccessManager> in_accessManager)
    {
        m_accessManager = std::move(in_accessManager);
    }

    std::string TETSSLSocket::GetHostForSNI()
    {
        return getHost();
    }

    // Creates the session on first use. A failed handshake or a refused peer drops the session
    // again, so a non-null m_ssl stands for a finished handshake and later calls return early.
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
        // A copy for this connection alone: the verify status recorded in it does not touch the
        // shared settings. The session refers to it by raw pointer, so it must live as long as
        // m_ssl.
        m_handshakeSslSettings = std::make_unique<DSSSLSettings>(m_settings.m_sslSettings);
        // Zero stands for no failure recorded, which ThrowHandshakeError reports separately.
        m_handshakeSslSettings->m_verifyStatus = 0;
        // Both flags describe a single connection; left over from an earlier one, they would make
        // ClientCertificateCause blame or clear the client certificate wrongly.
        m_serverAskedForClientCertificate = false;
        m_receivedApplicationData = false;
        if (!m_isServer)
        {
            // On a client, OpenSSL runs this callback when the server asks for a certificate,
            // which is how the request is noticed. It receives this object as a raw pointer.
            SSL_set_cert_cb(m_ssl, &TETSSLSocket::NoteCertificateRequest, this);
        }
        SSL_set_ex_data(m_ssl, DSSSLHelperMethods::GetSslExDataIndex(), m_handshakeSslSettings.get());
        BIO* const bio = (nullptr == SslSocketBioMethod()) ? nullptr : BIO_new(SslSocketBioMethod());
        if (nullptr == bio)
        {
            // Taken before DropConnection, which clears the error queue.
            const std::string text = SslSocketErrorText(0);
            DropConnection();
            throw TETSSLException("SSL_new: " + text);
        }
        // The descriptor stays the property of the TCP socket: BIO_NOCLOSE keeps SSL_free from
        // closing it, so it is not closed twice.
        BIO_set_fd(bio, socket_, BIO_NOCLOSE);
        // One BIO serves both directions, and the session owns it from here on.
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
        // Zero and negative results are both failures; only a positive one means the handshake is
        // complete.
        if (result > 0)
        {
            try
            {
                // Runs before the caller's first byte goes out. A refusal drops the connection, so
                // the next call cannot carry on with a peer that was turned away.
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

    // Throws for the first cause that applies: a problem with the client certificate, then a
    // server certificate this side refused, then the plain TLS error. The text and reasons are
    // gathered at the top, while the session and its queue still exist.
    void TETSSLSocket::ThrowHandshakeError(const char* in_step, int in_errno)
    {
        std::set<int> reasons;
        std::string text;
        BuildOpenSslErrors(text, in_errno, &reasons);
        const bool serverRefused = (0 != reasons.count(CERTIFICATE_VERIFY_FAILED_REASON));
        // A server certificate this client refused ends the handshake before a client
        // certificate could matter (a TLS 1.2 server refuses the client's in the handshake).
        std::string causeKey;
        std::vector<std::string> causeParameters;
        const std::string cause =
            serverRefused ? std::string() : ClientCertificateCause(reasons, causeKey, causeParameters);
        const std::string message = std::string(in_step) + ": " + text + (cause.empty() ? "" : "; " + cause);
        const DSSSLSettings& settings = m_settings.m_sslSettings;
        // The recorded status outlives the connection, which goes before anything is raised.
        const DSSSLSettings recorded = *m_handshakeSslSettings;
        DropConnection();
        if (!cause.empty())
        {
            TEUtils::ThrowSSLException(message, causeKey, m_settings, causeParameters);
        }
        if (serverRefused)
        {
            if (settings.m_allowDetailedSslErrorMessages)
            {
                DSSSLHelperMethods::BuildSslErrorMessage(recorded);
            }
            // The chain was refused but the status is still the zero set before the handshake, so
            // there is no specific reason to describe.
            if (0 == recorded.m_verifyStatus)
            {
                TEUtils::ThrowSSLException(message, "DSSslNoCaError", m_settings);
            }
            // The cause in words, the certificate and the host meant (behind a proxy the
            // target), as a host-name or client-certificate failure says them.
            const std::string host = GetHostForSNI();
            TEUtils::ThrowSSLException(message + "; " + DSSSLHelperMethods::DescribeRefusedCertificate(recorded, host),
                                       "DSSslCertificateRefusedError", m_settings,
                                       DSSSLHelperMethods::RefusedCertificateParameters(recorded, host));
        }
        // Stays null unless the call below throws. The caught exception is copied to the heap so
        // that it outlives the handler and can travel inside the TLS exception.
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

    void TETSSLSocket::ThrowIoError(const char* in_step, int in_errno)
    {
        std::set<int> reasons;
        std::string text;
        BuildOpenSslErrors(text, in_errno, &reasons);
        std::string key;
        std::vector<std::string> parameters;
        // ClientCertificateCause reads the session, so it is not asked when there is none.
        const std::string cause = (nullptr == m_ssl) ? std::string() : ClientCertificateCause(reasons, key, parameters);
        const std::string message = std::string(in_step) + ": " + text;
        // With no such cause the connection is left as it is, and closing it is up to the caller.
        if (cause.empty())
        {
            throw TETSSLException(message);
        }
        // The server ended the connection: nothing more can go over it.
        DropConnection();
        TEUtils::ThrowSSLException(message + "; " + cause, key, m_settings, parameters);
    }

    // Returns an empty text, with the out parameters untouched, when the client certificate cannot
    // be the reason. Otherwise it tells three cases apart: none configured, refused by an alert,
    // or possibly refused because the connection just ended.
    std::string TETSSLSocket::ClientCertificateCause(
        const std::set<int>& in_reasons,
        std::string& out_key,
        std::vector<std::string>& out_parameters) const
    {
        // The certificate matters only on a client whose server asked for one and has not yet sent
        // any data.
        if (m_isServer || !m_serverAskedForClientCertificate || m_receivedApplicationData)
        {
            return std::string();
        }
        // Borrowed from the session and not to be freed here; it is gone once the session is
        // dropped, so its names are copied into strings.
        X509* const own = SSL_get_certificate(m_ssl);
        if (nullptr == own)
        {
            out_key = "DSClientCertNotConfiguredError";
            return "the server asked for a client certificate, and none is configured (TwoWaySSL with ClientCert and "
                   "ClientPrivateKey)";
        }
        const auto nameText = [](const X509_NAME* in_name) {
            std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
            // RFC 2253 form would write each non-ASCII byte as an escape; taking that flag out
            // keeps an "ü" readable instead of "\C3\BC".
            if ((nullptr == bio) ||
                (X509_NAME_print_ex(bio.get(), in_name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0))
            {
                return std::string("(unreadable name)");
            }
            char* data = nullptr;
            // The data belongs to the memory BIO and has no terminating zero, so the length goes
            // with it. PrintableText makes its copy before the BIO is freed on return.
            const long length = BIO_get_mem_data(bio.get(), &data);
            return PrintableText(std::string_view(data, static_cast<std::size_t>(std::max(0L, length))), 256);
        };
        // Subject first, issuer second; the text below relies on this order.
        out_parameters = {nameText(X509_get_subject_name(own)), nameText(X509_get_issuer_name(own))};
        const std::string certificate = "the client certificate \"" + out_parameters[0] + "\" issued by \"" +
                                        out_parameters[1] + "\"";
        // The alerts a server sends when it does not accept the certificate it got.
        static constexpr int REFUSALS[] = {
            SSL_R_TLSV1_ALERT_UNKNOWN_CA,          SSL_R_SSLV3_ALERT_BAD_CERTIFICATE,
            SSL_R_SSLV3_ALERT_CERTIFICATE_UNKNOWN, SSL_R_SSLV3_ALERT_UNSUPPORTED_CERTIFICATE,
            SSL_R_SSLV3_ALERT_CERTIFICATE_EXPIRED, SSL_R_SSLV3_ALERT_CERTIFICATE_REVOKED,
            SSL_R_TLSV1_ALERT_ACCESS_DENIED,       SSL_R_TLSV13_ALERT_CERTIFICATE_REQUIRED,
            SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE,   SSL_R_TLSV1_ALERT_DECRYPT_ERROR};
        for (const int refusal : REFUSALS)
        {
            // One matching alert is enough. ReadTls passes no reasons when it only probes, so it
            // gets the weaker "may have refused" answer there.
            if (0 != in_reasons.count(refusal))
            {
                out_key = "DSClientCertRefusedError";
                return "the server refused " + certificate;
            }
        }
        // Without an alert (the server reset the connection) the refusal is only likely.
        out_key = "DSClientCertPossiblyRefusedError";
        return "the server ended the connection after it asked for a client certificate: it may have refused " +
               certificate;
    }

    int TETSSLSocket::NoteCertificateRequest(SSL*, void* in_socket)
    {
        if (nullptr != in_socket)
        {
            static_cast<TETSSLSocket*>(in_socket)->m_serverAskedForClientCertificate = true;
        }
        // One lets the handshake go on with whatever certificate is configured; zero would make it
        // fail.
        return 1;
    }

    // Judges the peer in stages: its address, then the alternative names, then the common names.
    // Allow or Deny settles the matter, Skip passes it on, and a peer that is still at Skip after
    // the last stage is refused.
    void TETSSLSocket::authorize()
    {
        (void)SSL_get_verify_result(m_ssl);
        X509* const certificate = SSL_get1_peer_certificate(m_ssl);
        if (nullptr == certificate)
        {
            // An absent certificate is an error if the session demands one, or if a server has an
            // access manager that needs something to judge; otherwise the peer may stay anonymous.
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
        // The call above added a reference, which this owner gives back on each way out, including
        // the throws below.
        std::unique_ptr<X509, decltype(&X509_free)> owner(certificate, &X509_free);
        // Address and name checks are the access manager's work; with none set, the outcome of the
        // handshake stands.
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
        // Stops at the first name that gets an answer: with Skip for the first and Allow for the
        // second, a third is not looked at.
        for (int i = 0; (i < sk_GENERAL_NAME_num(names)) && (AccessManager::Skip == decision); ++i)
        {
            const GENERAL_NAME* const name = sk_GENERAL_NAME_value(names, i);
            if (GEN_DNS == name->type)
            {
                // Set even if the name does not match, because its mere presence rules out the
                // common names further down.
                hasDnsName = true;
                const ASN1_STRING* const text = name->d.dNSName;
                decision = m_accessManager->verify(host, reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                                                   ASN1_STRING_length(text));
            }
            else if ((GEN_IPADD == name->type) && ipTarget)
            {
                // The raw 4 or 16 address bytes are compared, not text, so the length must be
                // passed along.
                const ASN1_STRING* const address = name->d.iPAddress;
                decision = m_accessManager->verify(target, reinterpret_cast<const char*>(ASN1_STRING_get0_data(address)),
                                                   ASN1_STRING_length(address));
            }
        }
        // Freed before the decision is acted on, as the throws below would otherwise leak the
        // list.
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
            // A name that is empty or could not be converted is not put to the manager and leaves
            // the decision at Skip.
            if (size > 0)
            {
                decision = m_accessManager->verify(host, reinterpret_cast<const char*>(utf8), size);
            }
            OPENSSL_free(utf8);
        }
        // Catches Skip after the last name as well as a Deny for a common name. The exception
        // passes through EnsureHandshake, which drops the connection before it reaches the caller.
        if (AccessManager::Allow != decision)
        {
            // The host meant: behind a proxy the target, whose name the access manager judged.
            const std::string text = "authorize: cannot authorize peer: the server certificate does not name the "
                                     "host \"" + PrintableText(GetHostForSNI(), 256) + "\"; it names " +
                                     SslSocketCertificateNames(certificate);
            TEUtils::ThrowSSLException(text, "DSServerHostAndCnSubjectMismatch", m_settings);
        }
    }
}
