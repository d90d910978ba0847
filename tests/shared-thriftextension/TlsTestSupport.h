#pragma once

// Test support of the TLS transports: a certificate authority made at run time (no key is
// ever committed), a loopback TLS server that records what it saw and answers through a
// pluggable responder, and a loopback HTTP CONNECT proxy that records requests, answers
// through a pluggable decision and relays accepted tunnels. Nothing here depends on timing:
// every wait ends on an event of the exchange or on the stop of the server.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "shared-thriftextension/HttpTestSupport.h"
#include "shared-thriftextension/LoopbackTestSupport.h"

namespace KelvoTest
{
    // Certificates ----------------------------------------------------------------------------

    /// A key and certificate issued by TestCertificateAuthority, with the PEM files written.
    struct TestCertificate
    {
        std::shared_ptr<EVP_PKEY> m_key;
        std::shared_ptr<X509> m_certificate;
        long m_serial = 0;
        /// The certificate alone.
        std::string m_certFile;
        /// The certificate followed by the issuing intermediates (what a server presents).
        std::string m_chainFile;
        /// The private key, unencrypted.
        std::string m_keyFile;
    };

    /// What a certificate says about itself.
    struct TestCertificateOptions
    {
        std::string m_commonName;
        std::vector<std::string> m_dnsNames;
        std::vector<std::string> m_ipAddresses;
        /// Validity relative to now, in days.
        int m_notBeforeDays = -1;
        int m_notAfterDays = 365;
        bool m_isCa = false;
        /// "serverAuth", "clientAuth" or empty for no extended key usage.
        std::string m_extendedKeyUsage;
        /// The key usage extension; empty for "critical,digitalSignature,keyAgreement".
        std::string m_keyUsage;
        /// CRL distribution point URIs.
        std::vector<std::string> m_crlUrls;
    };

    /// A certificate authority in a temporary folder: a root, an intermediate below it, and
    /// whatever certificates and CRLs a test asks for. Keys are EC P-256, made on the spot.
    class TestCertificateAuthority
    {
    public:
        /// The root's and the intermediate's certificates name in_crlBase + "root.crl" as
        /// their distribution point when in_crlBase is not empty (the intermediate's; the
        /// root names none).
        explicit TestCertificateAuthority(const std::string& in_rootName = "Kelvo Test Root",
                                          const std::string& in_crlBase = std::string())
        {
            char pattern[] = "/tmp/kelvo-tls-XXXXXX";
            if (nullptr == ::mkdtemp(pattern))
            {
                throw std::runtime_error("no temporary folder");
            }
            m_folder = pattern;
            TestCertificateOptions root;
            root.m_commonName = in_rootName;
            root.m_isCa = true;
            root.m_keyUsage = "critical,keyCertSign,cRLSign";
            root.m_notAfterDays = 3650;
            m_root = Issue("root", root, nullptr);
            TestCertificateOptions intermediate;
            intermediate.m_commonName = in_rootName + " Intermediate";
            intermediate.m_isCa = true;
            intermediate.m_keyUsage = "critical,keyCertSign,cRLSign";
            intermediate.m_notAfterDays = 3650;
            if (!in_crlBase.empty())
            {
                intermediate.m_crlUrls.push_back(in_crlBase + "root.crl");
            }
            m_intermediate = Issue("intermediate", intermediate, &m_root);
        }

        ~TestCertificateAuthority()
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }

        TestCertificateAuthority(const TestCertificateAuthority&) = delete;
        TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

        const TestCertificate& Root() const
        {
            return m_root;
        }

        const TestCertificate& Intermediate() const
        {
            return m_intermediate;
        }

        const std::string& Folder() const
        {
            return m_folder;
        }

        /// A certificate signed by the issuer (null: self-signed), its files named after
        /// in_name.
        TestCertificate Issue(const std::string& in_name, const TestCertificateOptions& in_options,
                              const TestCertificate* in_issuer)
        {
            TestCertificate result;
            result.m_key.reset(EVP_EC_gen("P-256"), &EVP_PKEY_free);
            result.m_certificate.reset(X509_new(), &X509_free);
            result.m_serial = m_nextSerial++;
            X509* const certificate = result.m_certificate.get();
            X509_set_version(certificate, 2);
            ASN1_INTEGER_set(X509_get_serialNumber(certificate), result.m_serial);
            X509_gmtime_adj(X509_getm_notBefore(certificate), 86400L * in_options.m_notBeforeDays);
            X509_gmtime_adj(X509_getm_notAfter(certificate), 86400L * in_options.m_notAfterDays);
            X509_set_pubkey(certificate, result.m_key.get());
            X509_NAME* const name = X509_get_subject_name(certificate);
            X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Kelvo Tests"), -1,
                                       -1, 0);
            if (!in_options.m_commonName.empty())
            {
                X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                           reinterpret_cast<const unsigned char*>(in_options.m_commonName.c_str()), -1, -1, 0);
            }
            const TestCertificate& issuer = (nullptr == in_issuer) ? result : *in_issuer;
            X509_set_issuer_name(certificate, X509_get_subject_name(issuer.m_certificate.get()));
            X509V3_CTX context;
            X509V3_set_ctx_nodb(&context);
            X509V3_set_ctx(&context, issuer.m_certificate.get(), certificate, nullptr, nullptr, 0);
            AddExtension(certificate, context, NID_basic_constraints, in_options.m_isCa ? "critical,CA:TRUE" : "CA:FALSE");
            AddExtension(certificate, context, NID_subject_key_identifier, "hash");
            if (nullptr != in_issuer)
            {
                AddExtension(certificate, context, NID_authority_key_identifier, "keyid:always");
            }
            AddExtension(certificate, context, NID_key_usage,
                         in_options.m_keyUsage.empty() ? "critical,digitalSignature,keyAgreement" : in_options.m_keyUsage);
            if (!in_options.m_extendedKeyUsage.empty())
            {
                AddExtension(certificate, context, NID_ext_key_usage, in_options.m_extendedKeyUsage);
            }
            std::string alternativeNames;
            for (const std::string& dns : in_options.m_dnsNames)
            {
                alternativeNames += (alternativeNames.empty() ? "" : ",") + std::string("DNS:") + dns;
            }
            for (const std::string& ip : in_options.m_ipAddresses)
            {
                alternativeNames += (alternativeNames.empty() ? "" : ",") + std::string("IP:") + ip;
            }
            if (!alternativeNames.empty())
            {
                AddExtension(certificate, context, NID_subject_alt_name, alternativeNames);
            }
            std::string points;
            for (const std::string& url : in_options.m_crlUrls)
            {
                points += (points.empty() ? "" : ",") + std::string("URI:") + url;
            }
            if (!points.empty())
            {
                AddExtension(certificate, context, NID_crl_distribution_points, points);
            }
            if (0 == X509_sign(certificate, issuer.m_key.get(), EVP_sha256()))
            {
                throw std::runtime_error("certificate not signed");
            }
            result.m_certFile = m_folder + "/" + in_name + ".pem";
            result.m_keyFile = m_folder + "/" + in_name + ".key";
            result.m_chainFile = m_folder + "/" + in_name + "-chain.pem";
            WritePem(result.m_certFile, [&](FILE* f) { return PEM_write_X509(f, certificate); });
            WritePem(result.m_keyFile,
                     [&](FILE* f) { return PEM_write_PrivateKey(f, result.m_key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
            // The chain a server presents: the leaf, then its issuer's chain up to (not
            // including) the root.
            WritePem(result.m_chainFile, [&](FILE* f) {
                int ok = PEM_write_X509(f, certificate);
                if ((nullptr != in_issuer) && (in_issuer->m_certificate != m_root.m_certificate))
                {
                    std::FILE* const issuerChain = std::fopen(in_issuer->m_chainFile.c_str(), "r");
                    while (ok && (nullptr != issuerChain))
                    {
                        X509* const next = PEM_read_X509(issuerChain, nullptr, nullptr, nullptr);
                        if (nullptr == next)
                        {
                            break;
                        }
                        ok = PEM_write_X509(f, next);
                        X509_free(next);
                    }
                    if (nullptr != issuerChain)
                    {
                        std::fclose(issuerChain);
                    }
                    ERR_clear_error();
                }
                return ok;
            });
            return result;
        }

        /// A server certificate issued by the intermediate.
        TestCertificate IssueServer(const std::string& in_name, TestCertificateOptions in_options)
        {
            if (in_options.m_extendedKeyUsage.empty())
            {
                in_options.m_extendedKeyUsage = "serverAuth";
            }
            return Issue(in_name, in_options, &m_intermediate);
        }

        /// The key written encrypted with the password (AES-256-CBC), in a new file.
        std::string WriteEncryptedKey(const TestCertificate& in_certificate, const std::string& in_password)
        {
            const std::string path = in_certificate.m_keyFile + ".enc";
            WritePem(path, [&](FILE* f) {
                return PEM_write_PrivateKey(f, in_certificate.m_key.get(), EVP_aes_256_cbc(),
                                            reinterpret_cast<const unsigned char*>(in_password.data()),
                                            static_cast<int>(in_password.size()), nullptr, nullptr);
            });
            return path;
        }

        /// A DER CRL of the issuer revoking the serials, next update in_nextUpdateDays from now.
        static std::string MakeCrl(const TestCertificate& in_issuer, const std::vector<long>& in_revoked,
                                   int in_nextUpdateDays = 7)
        {
            std::unique_ptr<X509_CRL, decltype(&X509_CRL_free)> crl(X509_CRL_new(), &X509_CRL_free);
            X509_CRL_set_version(crl.get(), 1);
            X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(in_issuer.m_certificate.get()));
            std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)> last(X509_gmtime_adj(nullptr, -3600), &ASN1_TIME_free);
            std::unique_ptr<ASN1_TIME, decltype(&ASN1_TIME_free)> next(
                X509_gmtime_adj(nullptr, 86400L * in_nextUpdateDays), &ASN1_TIME_free);
            X509_CRL_set1_lastUpdate(crl.get(), last.get());
            X509_CRL_set1_nextUpdate(crl.get(), next.get());
            for (long serial : in_revoked)
            {
                X509_REVOKED* const revoked = X509_REVOKED_new();
                ASN1_INTEGER* const number = ASN1_INTEGER_new();
                ASN1_INTEGER_set(number, serial);
                X509_REVOKED_set_serialNumber(revoked, number);
                X509_REVOKED_set_revocationDate(revoked, last.get());
                ASN1_INTEGER_free(number);
                X509_CRL_add0_revoked(crl.get(), revoked);
            }
            X509_CRL_sort(crl.get());
            if (0 == X509_CRL_sign(crl.get(), in_issuer.m_key.get(), EVP_sha256()))
            {
                throw std::runtime_error("CRL not signed");
            }
            unsigned char* der = nullptr;
            const int length = i2d_X509_CRL(crl.get(), &der);
            std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
            OPENSSL_free(der);
            return bytes;
        }

    private:
        static void AddExtension(X509* io_certificate, X509V3_CTX& in_context, int in_nid, const std::string& in_value)
        {
            X509_EXTENSION* const extension = X509V3_EXT_conf_nid(nullptr, &in_context, in_nid, in_value.c_str());
            if (nullptr == extension)
            {
                throw std::runtime_error("bad extension " + in_value);
            }
            X509_add_ext(io_certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }

        static void WritePem(const std::string& in_path, const std::function<int(FILE*)>& in_writer)
        {
            FILE* const file = std::fopen(in_path.c_str(), "w");
            if (nullptr == file)
            {
                throw std::runtime_error("cannot write " + in_path);
            }
            const int ok = in_writer(file);
            std::fclose(file);
            if (0 == ok)
            {
                throw std::runtime_error("PEM not written: " + in_path);
            }
        }

        std::string m_folder;
        long m_nextSerial = 1000;
        TestCertificate m_root;
        TestCertificate m_intermediate;
    };

    // Loopback servers ------------------------------------------------------------------------

    /// What the TLS server saw on one connection.
    struct TlsRecordedConnection
    {
        bool m_handshakeDone = false;
        /// The server name the client sent; empty when none.
        std::string m_serverName;
        /// The negotiated protocol, such as "TLSv1.3".
        std::string m_protocol;
        /// The subject of the client's certificate, empty when none.
        std::string m_clientSubject;
        /// Application bytes received, in order.
        std::string m_received;
        /// The OpenSSL text of a failed handshake.
        std::string m_error;
    };

    /// A TLS server on 127.0.0.1 (a free port). Each connection is recorded; after each block
    /// of application bytes the responder gets everything received so far on the connection
    /// and returns the bytes to send (it may ask to close). The default responder echoes.
    class LoopbackTlsServer : public LoopbackThreadedServer
    {
    public:
        using Responder = std::function<std::string(const std::string& in_received, bool& out_close)>;

        struct Options
        {
            /// The certificate chain (leaf first) and its key.
            std::string m_chainFile;
            std::string m_keyFile;
            /// 0 for OpenSSL's bounds, else TLS1_2_VERSION and the like.
            int m_minVersion = 0;
            int m_maxVersion = 0;
            /// A CA file: client certificates are asked for and must chain to it.
            std::string m_clientCaFile;
        };

        explicit LoopbackTlsServer(const Options& in_options, Responder in_responder = Responder()) :
            m_responder(std::move(in_responder))
        {
            // The server's writes to a client that went away must not end the test program.
            ::signal(SIGPIPE, SIG_IGN);
            m_context = SSL_CTX_new(TLS_server_method());
            if ((nullptr == m_context) ||
                (1 != SSL_CTX_use_certificate_chain_file(m_context, in_options.m_chainFile.c_str())) ||
                (1 != SSL_CTX_use_PrivateKey_file(m_context, in_options.m_keyFile.c_str(), SSL_FILETYPE_PEM)))
            {
                throw std::runtime_error("TLS server context not made");
            }
            if (0 != in_options.m_minVersion)
            {
                SSL_CTX_set_min_proto_version(m_context, in_options.m_minVersion);
            }
            if (0 != in_options.m_maxVersion)
            {
                SSL_CTX_set_max_proto_version(m_context, in_options.m_maxVersion);
            }
            if (!in_options.m_clientCaFile.empty())
            {
                SSL_CTX_load_verify_locations(m_context, in_options.m_clientCaFile.c_str(), nullptr);
                SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
            }
            Start();
        }

        ~LoopbackTlsServer() override
        {
            Stop();
            SSL_CTX_free(m_context);
        }

        /// The connections so far, in the order they were accepted.
        std::vector<TlsRecordedConnection> Connections() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::vector<TlsRecordedConnection> copies;
            for (const auto& connection : m_connections)
            {
                copies.push_back(*connection);
            }
            return copies;
        }

        /// The application bytes of every connection together.
        std::string AllReceived() const
        {
            std::string all;
            for (const TlsRecordedConnection& connection : Connections())
            {
                all += connection.m_received;
            }
            return all;
        }

    protected:
        void Serve(int in_connection) override
        {
            auto record = std::make_shared<TlsRecordedConnection>();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_connections.push_back(record);
            }
            std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(m_context), &SSL_free);
            if (!TlsTestAccept(ssl.get(), in_connection, [&] { return 0 == WaitReadable({in_connection}); }))
            {
                Update(*record, [&](TlsRecordedConnection& r) { r.m_error = OpenSslErrorText(); });
                return;
            }
            Update(*record, [&](TlsRecordedConnection& r) {
                r.m_handshakeDone = true;
                const char* const name = SSL_get_servername(ssl.get(), TLSEXT_NAMETYPE_host_name);
                r.m_serverName = (nullptr == name) ? "" : name;
                r.m_protocol = SSL_get_version(ssl.get());
                if (X509* const peer = SSL_get1_peer_certificate(ssl.get()))
                {
                    char subject[512];
                    X509_NAME_oneline(X509_get_subject_name(peer), subject, sizeof(subject));
                    r.m_clientSubject = subject;
                    X509_free(peer);
                }
            });
            std::string received;
            char buffer[16384];
            while (true)
            {
                const int n = SSL_read(ssl.get(), buffer, sizeof(buffer));
                if (n <= 0)
                {
                    const int error = SSL_get_error(ssl.get(), n);
                    if ((SSL_ERROR_WANT_READ == error) && (0 == WaitReadable({in_connection})))
                    {
                        continue;
                    }
                    if (SSL_ERROR_ZERO_RETURN == error)
                    {
                        // Answers the client's close notification.
                        SSL_shutdown(ssl.get());
                    }
                    return;
                }
                received.append(buffer, static_cast<std::size_t>(n));
                Update(*record, [&](TlsRecordedConnection& r) { r.m_received = received; });
                bool close = false;
                const std::string answer = m_responder ? m_responder(received, close) : std::string(buffer, n);
                if (!WriteAll(ssl.get(), in_connection, answer) || close)
                {
                    SSL_shutdown(ssl.get());
                    return;
                }
            }
        }

    private:
        template <typename TChange>
        void Update(TlsRecordedConnection& io_record, TChange in_change)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            in_change(io_record);
        }

        bool WriteAll(SSL* in_ssl, int in_fd, const std::string& in_bytes)
        {
            return TlsTestWriteAll(in_ssl, in_fd, in_bytes.data(), in_bytes.size());
        }

        static std::string OpenSslErrorText()
        {
            std::string text;
            unsigned long code;
            while (0 != (code = ERR_get_error()))
            {
                char buffer[256];
                ERR_error_string_n(code, buffer, sizeof(buffer));
                text += (text.empty() ? "" : "; ") + std::string(buffer);
            }
            return text;
        }

        SSL_CTX* m_context = nullptr;
        Responder m_responder;
        mutable std::mutex m_mutex;
        std::vector<std::shared_ptr<TlsRecordedConnection>> m_connections;
    };

    /// An HTTP CONNECT proxy on 127.0.0.1 (a free port). Each request head is recorded and
    /// handed to the decision, which returns the reply head; a reply whose status is 200 opens
    /// the tunnel to 127.0.0.1 at the port the router gives for the target ("host:port"), and
    /// bytes are relayed both ways until either side closes. By default every CONNECT is
    /// answered "200 Connection established" and routed to the backend port.
    class LoopbackConnectProxy : public LoopbackThreadedServer
    {
    public:
        using Decision = std::function<std::string(const HttpRecordedRequest& in_request)>;
        using Router = std::function<std::uint16_t(const std::string& in_target)>;

        explicit LoopbackConnectProxy(std::uint16_t in_backendPort, Decision in_decision = Decision()) :
            m_decision(std::move(in_decision)),
            m_router([in_backendPort](const std::string&) { return in_backendPort; })
        {
            Start();
        }

        ~LoopbackConnectProxy() override
        {
            Stop();
        }

        void SetRouter(Router in_router)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_router = std::move(in_router);
        }

        std::vector<HttpRecordedRequest> Requests() const
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_requests;
        }

        /// A decision that wants Basic credentials: 407 without them or with others.
        static Decision RequireBasic(const std::string& in_base64Credentials)
        {
            return [in_base64Credentials](const HttpRecordedRequest& in_request) {
                if (in_request.Header("Proxy-Authorization") != "Basic " + in_base64Credentials)
                {
                    return std::string("HTTP/1.1 407 Proxy Authentication Required\r\n"
                                       "Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n\r\n");
                }
                return std::string("HTTP/1.1 200 Connection established\r\n\r\n");
            };
        }

    protected:
        void Serve(int in_client) override
        {
            std::string pending;
            std::size_t end;
            char buffer[16384];
            while (std::string::npos == (end = pending.find("\r\n\r\n")))
            {
                if (0 != WaitReadable({in_client}))
                {
                    return;
                }
                const ssize_t n = ::recv(in_client, buffer, sizeof(buffer), 0);
                if (n <= 0)
                {
                    return;
                }
                pending.append(buffer, static_cast<std::size_t>(n));
            }
            HttpRecordedRequest request;
            HttpParseHead(pending.substr(0, end), request);
            const std::string rest = pending.substr(end + 4);
            Router router;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
                router = m_router;
            }
            const std::string reply =
                m_decision ? m_decision(request) : std::string("HTTP/1.1 200 Connection established\r\n\r\n");
            if (!SendAll(in_client, reply.data(), reply.size()) || (0 != reply.compare(0, 12, "HTTP/1.1 200")))
            {
                return;
            }
            const std::size_t space = request.m_requestLine.find(' ');
            const std::string target = request.m_requestLine.substr(space + 1, request.m_requestLine.rfind(' ') - space - 1);
            Relay(in_client, router(target), rest);
        }

    private:
        void Relay(int in_client, std::uint16_t in_port, const std::string& in_early)
        {
            const int backend = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(in_port);
            if ((backend < 0) || (0 != ::connect(backend, reinterpret_cast<sockaddr*>(&address), sizeof(address))) ||
                !SendAll(backend, in_early.data(), in_early.size()))
            {
                if (backend >= 0)
                {
                    ::close(backend);
                }
                return;
            }
            char buffer[16384];
            while (true)
            {
                const int ready = WaitReadable({in_client, backend});
                if (ready < 0)
                {
                    break;
                }
                const int from = (0 == ready) ? in_client : backend;
                const int to = (0 == ready) ? backend : in_client;
                const ssize_t n = ::recv(from, buffer, sizeof(buffer), 0);
                if ((n <= 0) || !SendAll(to, buffer, static_cast<std::size_t>(n)))
                {
                    break;
                }
            }
            ::close(backend);
        }

        Decision m_decision;
        mutable std::mutex m_mutex;
        Router m_router;
        std::vector<HttpRecordedRequest> m_requests;
    };

    /// A server presenting the certificate's chain; it echoes.
    inline std::unique_ptr<LoopbackTlsServer> TlsServerFor(const TestCertificate& in_certificate,
                                                           int in_maxVersion = 0,
                                                           const std::string& in_clientCaFile = std::string())
    {
        LoopbackTlsServer::Options options;
        options.m_chainFile = in_certificate.m_chainFile;
        options.m_keyFile = in_certificate.m_keyFile;
        options.m_maxVersion = in_maxVersion;
        options.m_clientCaFile = in_clientCaFile;
        return std::make_unique<LoopbackTlsServer>(options);
    }
}
