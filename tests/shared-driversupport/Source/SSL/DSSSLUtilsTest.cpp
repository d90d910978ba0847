/*
 * Checks how DSSSLUtils verifies server certificates and downloads and caches CRLs, using loopback
 * HTTP and TLS servers and certificates issued at run time. In the revocation tests, the fixture's
 * settings configure an SSL_CTX, a per-connection copy of them is attached to the SSL, and the
 * verify status is read back from that copy. The download clock is replaced there, so retry pauses
 * advance a counter and take no real time. The cache tests store and load directly: a stored CRL
 * is given away, a loaded one is the caller's to free. The remaining tests inspect a configured
 * context and run a libcurl transfer.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include <curl/curl.h>
#include <openssl/ssl.h>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/RecordingLogger.h"
#include "shared-driversupport/Include/DSSSLHelperMethods.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/SSL/DSCURLSSLUtils.h"
#include "shared-driversupport/Source/SSL/DSSSLUtils.h"
#include "shared-thriftextension/TETestSupport.h"
#include "shared-thriftextension/TlsTestSupport.h"

namespace
{
    using Kelvo::DriverSupport::DSCrlMemoryCache;
    using Kelvo::DriverSupport::DSSSLSettings;
    using Kelvo::DriverSupport::DSSSLUtils;
    using KelvoTest::TestCertificate;
    using KelvoTest::TestCertificateAuthority;
    using KelvoTest::TestCertificateOptions;

    /// Time that moves only when the code sleeps.
    class SslUtilsTestClock : public Kelvo::DriverSupport::DSCrlDownloadClock
    {
    public:
        std::chrono::steady_clock::time_point Now() override
        {
            return m_now;
        }

        // Advances m_now without blocking and records the pause in milliseconds, so a test can
        // compare the exact retry schedule.
        void Sleep(std::chrono::milliseconds in_duration) override
        {
            m_now += in_duration;
            m_slept.push_back(in_duration.count());
        }

        std::chrono::steady_clock::time_point m_now{};
        std::vector<long> m_slept;
    };

    /// Puts the clock in for the life of the guard.
    struct SslUtilsClockGuard
    {
        // The clock is handed over by address, so it has to outlive the guard.
        explicit SslUtilsClockGuard(SslUtilsTestClock& in_clock)
        {
            DSSSLUtils::SetCrlDownloadClock(&in_clock);
        }

        ~SslUtilsClockGuard()
        {
            // Passes null, not an earlier clock, so nested guards would not bring the outer clock
            // back.
            DSSSLUtils::SetCrlDownloadClock(nullptr);
        }
    };

    /// SSL_CERT_FILE names the file for the life of the guard.
    struct SslUtilsCertFileGuard
    {
        // The environment belongs to the whole process, so guards that overlap must end in reverse
        // order for the first value to return.
        explicit SslUtilsCertFileGuard(const std::string& in_file)
        {
            const char* const previous = std::getenv("SSL_CERT_FILE");
            // Keeps "unset" apart from "set but empty", so that the destructor can restore either
            // state.
            m_had = (nullptr != previous);
            // Copied into a string because the setenv below may invalidate the pointer that getenv
            // returned.
            m_previous = m_had ? previous : "";
            ::setenv("SSL_CERT_FILE", in_file.c_str(), 1);
        }

        ~SslUtilsCertFileGuard()
        {
            m_had ? (void)::setenv("SSL_CERT_FILE", m_previous.c_str(), 1) : (void)::unsetenv("SSL_CERT_FILE");
        }

        bool m_had;
        std::string m_previous;
    };

    // The defaults also stand for a failed TCP connect: not accepted, status 0. A test that
    // expects a certain X509_V_ERR code can therefore tell a refused certificate from a server
    // that was never reached.
    struct SslUtilsHandshake
    {
        bool m_accepted = false;
        std::uint32_t m_status = 0;
    };

    /// One client handshake with a context that the settings configured and a per-connection
    /// copy of them, as the TLS socket makes it.
    SslUtilsHandshake SslUtilsConnect(DSSSLSettings& io_settings, std::uint16_t in_port)
    {
        SSL_CTX* const context = SSL_CTX_new(TLS_client_method());
        // Only the CA-file mode loads its roots here; in system-store mode this helper adds none
        // itself.
        if (!io_settings.m_useSystemTrustStore)
        {
            SSL_CTX_load_verify_locations(context, io_settings.m_trustedCaCertsPemFile.c_str(), nullptr);
        }
        // Must come before SSL_new, because an SSL takes its verify mode and callback from the
        // context when it is created.
        DSSSLUtils::ConfigureCertificateVerification(io_settings, context);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(in_port);
        SslUtilsHandshake result;
        if (0 == ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)))
        {
            SSL* const ssl = SSL_new(context);
            // The SSL stores only a pointer to this copy, so the copy has to live until the
            // handshake is over. The status is read from here, not from io_settings.
            DSSSLSettings copy = io_settings;
            // Cleared so that the status read below belongs to this handshake, whatever the
            // caller's settings held before.
            copy.m_verifyStatus = 0;
            SSL_set_ex_data(ssl, Kelvo::DriverSupport::DSSSLHelperMethods::GetSslExDataIndex(), &copy);
            // SSL_set_fd does not pass ownership of the descriptor: SSL_free leaves it open, which
            // is why it is closed separately below.
            SSL_set_fd(ssl, fd);
            result.m_accepted = (1 == SSL_connect(ssl));
            result.m_status = copy.m_verifyStatus;
            SSL_free(ssl);
        }
        ::close(fd);
        SSL_CTX_free(context);
        return result;
    }

    /// A CA whose CRLs a loopback HTTP server serves: "/root.crl" and "/int.crl" (the
    /// intermediate's, revoking m_revoked), any other path 404. Revocation is checked in the
    /// system-store mode with SSL_CERT_FILE naming the root.
    class DSSSLUtilsRevocationTest : public ::testing::Test
    {
    protected:
        // The initialisers depend on each other: the server's port goes into m_base, m_base into
        // the CA, and the CA's root file into the environment guard.
        DSSSLUtilsRevocationTest() :
            m_base("http://127.0.0.1:" + std::to_string(m_crlServer.Port()) + "/"),
            m_ca("Revocation Root", m_base),
            m_certFile(m_ca.Root().m_certFile)
        {
            // Issued before the lists are made, because the intermediate's CRL needs this
            // certificate's serial.
            m_revoked = m_ca.IssueServer("revoked", ServerOptions("int.crl"));
            // Revokes nothing, but has to exist: the intermediate is checked as well as the server
            // certificate, and without a list its own status would be undetermined.
            const std::string rootCrl = TestCertificateAuthority::MakeCrl(m_ca.Root(), {});
            const std::string intermediateCrl = TestCertificateAuthority::MakeCrl(m_ca.Intermediate(), {m_revoked.m_serial});
            // The lists are captured by value, since the handler runs after the constructor's
            // locals are gone.
            m_crlServer.SetHandler([rootCrl, intermediateCrl](const KelvoTest::HttpRecordedRequest& in_request) {
                const std::string& line = in_request.m_requestLine;
                // The match must start at position 0, and the trailing space ends the path, so
                // "/root.crl.old" would not match.
                if (0 == line.find("GET /root.crl "))
                {
                    return KelvoTest::LoopbackHttpServer::Reply{KelvoTest::HttpLengthResponse(rootCrl), false};
                }
                if (0 == line.find("GET /int.crl "))
                {
                    return KelvoTest::LoopbackHttpServer::Reply{KelvoTest::HttpLengthResponse(intermediateCrl), false};
                }
                return KelvoTest::LoopbackHttpServer::Reply{KelvoTest::HttpLengthResponse("no", "404 Not Found"), false};
            });
            m_settings.m_useSystemTrustStore = true;
            m_settings.m_checkCertRevocation = true;
            // Off by default so that handshakes download their lists. The cache and its lock are
            // set anyway, which lets a test turn caching on with this one flag.
            m_settings.m_enableCrlCache = false;
            m_settings.m_crlCache = &m_cache;
            m_settings.m_crlCacheLock = &m_cacheLock;
        }

        TestCertificateOptions ServerOptions(const std::string& in_crlPath)
        {
            TestCertificateOptions options;
            options.m_commonName = "127.0.0.1";
            options.m_ipAddresses = {"127.0.0.1"};
            options.m_crlUrls = {m_base + in_crlPath};
            return options;
        }

        // Starts a new TLS server for each call; as a local it stays up until the handshake has
        // returned.
        SslUtilsHandshake Connect(const TestCertificate& in_certificate)
        {
            const auto server = KelvoTest::TlsServerFor(in_certificate);
            return SslUtilsConnect(m_settings, server->Port());
        }

        // Counts requests answered with 404 too, so it measures download attempts rather than
        // lists received.
        std::size_t CrlRequests() const
        {
            return m_crlServer.Requests().size();
        }

        // Declaration order matters here. Members are built from top to bottom and destroyed in
        // reverse, so the clock guard lets go of m_clock before the clock is destroyed, and the
        // cache and lock outlive the settings that point to them.
        KelvoTest::LoopbackHttpServer m_crlServer;
        std::string m_base;
        TestCertificateAuthority m_ca;
        SslUtilsCertFileGuard m_certFile;
        TestCertificate m_revoked;
        DSCrlMemoryCache m_cache;
        Kelvo::Support::CriticalSection m_cacheLock;
        DSSSLSettings m_settings;
        SslUtilsTestClock m_clock;
        SslUtilsClockGuard m_clockGuard{m_clock};
    };

    // Both certificates name the same list, which holds just the first one's serial. Accepting the
    // second shows that the serial decides, not the mere presence of a CRL.
    TEST_F(DSSSLUtilsRevocationTest, RevokedSerialIsRefusedAndOthersPass)
    {
        const SslUtilsHandshake revoked = Connect(m_revoked);
        EXPECT_FALSE(revoked.m_accepted);
        EXPECT_EQ(static_cast<std::uint32_t>(X509_V_ERR_CERT_REVOKED), revoked.m_status);

        // The root names no distribution point: as the trust anchor it needs none.
        EXPECT_TRUE(Connect(m_ca.IssueServer("good", ServerOptions("int.crl"))).m_accepted);
    }

    // Covers two ways to end up without a list: a distribution point that answers 404 and a
    // certificate that names no point at all. Both must give the same status.
    TEST_F(DSSSLUtilsRevocationTest, UndeterminedRevocationIsRefusedUnlessAccepted)
    {
        const TestCertificate missing = m_ca.IssueServer("missing", ServerOptions("missing.crl"));
        TestCertificateOptions withoutPoint = ServerOptions("x");
        withoutPoint.m_crlUrls.clear();
        const TestCertificate noPoint = m_ca.IssueServer("no-point", withoutPoint);
        for (const TestCertificate* certificate : {&missing, &noPoint})
        {
            // Reset on each pass, because the previous certificate left the flag true.
            m_settings.m_acceptUndeterminedRevocation = false;
            const SslUtilsHandshake refused = Connect(*certificate);
            EXPECT_FALSE(refused.m_accepted);
            EXPECT_EQ(static_cast<std::uint32_t>(X509_V_ERR_UNABLE_TO_GET_CRL), refused.m_status);
            m_settings.m_acceptUndeterminedRevocation = true;
            EXPECT_TRUE(Connect(*certificate).m_accepted);
        }
        // Six attempts at the missing list each time, with the pauses between them.
        EXPECT_EQ((std::vector<long>{500, 1000, 1500, 2000, 2500, 500, 1000, 1500, 2000, 2500}), m_clock.m_slept);
    }

    TEST_F(DSSSLUtilsRevocationTest, SecondHandshakeIsServedFromTheCache)
    {
        m_settings.m_enableCrlCache = true;
        const TestCertificate good = m_ca.IssueServer("good", ServerOptions("int.crl"));
        EXPECT_TRUE(Connect(good).m_accepted);
        const std::size_t first = CrlRequests();
        // One request for the server certificate's list and one for the intermediate's.
        EXPECT_EQ(2u, first);
        EXPECT_TRUE(Connect(good).m_accepted);
        // The revoked certificate names the list that is already cached, so a cached list must
        // still refuse it without another request.
        EXPECT_FALSE(Connect(m_revoked).m_accepted);
        EXPECT_EQ(first, CrlRequests());
        EXPECT_EQ(2u, m_cache.size());
    }

    TEST_F(DSSSLUtilsRevocationTest, AllAttemptsStayWithinTheTimeLimit)
    {
        m_settings.m_crlDownloadTimeLimit = 2;
        EXPECT_EQ(nullptr, DSSSLUtils::Download_http_CRL_withproxy(m_base + "missing.crl", 300, m_settings));
        // Attempts at 0, 0.5 and 1.5 seconds; the next pause would end after the limit.
        EXPECT_EQ(3u, CrlRequests());
        // The third pause would be 1500 ms and end at 1.5 + 1.5 = 3 seconds, past the limit of 2,
        // so it is never slept.
        EXPECT_EQ((std::vector<long>{500, 1000}), m_clock.m_slept);
    }

    TEST_F(DSSSLUtilsRevocationTest, OnlyPlainHttpPointsAreFetched)
    {
        TestCertificateOptions options = ServerOptions("x");
        // The usable address comes last, so the three before it have to be passed over without
        // ending the search.
        options.m_crlUrls = {"ldap://127.0.0.1/cn=crl", "https://127.0.0.1:1/int.crl", "http:/", m_base + "int.crl"};
        const TestCertificate certificate = m_ca.IssueServer("schemes", options);
        // The decoded points belong to the test and are freed right after the load, before an
        // assertion can leave the function.
        STACK_OF(DIST_POINT)* const points = static_cast<STACK_OF(DIST_POINT)*>(
            X509_get_ext_d2i(certificate.m_certificate.get(), NID_crl_distribution_points, nullptr, nullptr));
        X509_CRL* const crl = DSSSLUtils::load_crl_crldp(points, m_settings);
        sk_DIST_POINT_pop_free(points, DIST_POINT_free);
        ASSERT_NE(nullptr, crl);
        X509_CRL_free(crl);
        const std::vector<KelvoTest::HttpRecordedRequest> requests = m_crlServer.Requests();
        // Fatal on mismatch, because requests[0] is read next.
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ("GET /int.crl HTTP/1.1", requests[0].m_requestLine);
    }

    TEST_F(DSSSLUtilsRevocationTest, RedirectsAndOversizedBodiesAreRefused)
    {
        m_crlServer.AddReply(
            KelvoTest::HttpEmptyResponse("302 Found", "Location: " + m_base + "elsewhere.crl\r\nContent-Length: 0\r\n"));
        // The body is one byte over MAX_CRL_SIZE, and its length header is truthful, so size is
        // what this reply tests.
        m_crlServer.AddReply("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(DSSSLUtils::MAX_CRL_SIZE + 1) + "\r\n\r\n" +
                             std::string(DSSSLUtils::MAX_CRL_SIZE + 1, 'x'), true);
        // Two attempts fit in the limit: the redirect is not followed, the large body not taken.
        m_settings.m_crlDownloadTimeLimit = 1;
        // Attempts fall at 0 and 0.5 seconds; the next pause of 1000 ms would end at 1.5, past the
        // limit of 1. That matches the two queued replies.
        EXPECT_EQ(nullptr, DSSSLUtils::Download_http_CRL_withproxy(m_base + "int.crl", 300, m_settings));
        for (const KelvoTest::HttpRecordedRequest& request : m_crlServer.Requests())
        {
            EXPECT_EQ("GET /int.crl HTTP/1.1", request.m_requestLine);
        }
        EXPECT_EQ(2u, CrlRequests());
    }

    // The memory cache ------------------------------------------------------------------------

    class DSSSLUtilsCacheTest : public ::testing::Test
    {
    protected:
        DSSSLUtilsCacheTest()
        {
            m_settings.m_crlCache = &m_cache;
            m_settings.m_crlCacheLock = &m_lock;
        }

        // A list signed by the root whose next update lies the given number of days ahead; a
        // negative number makes it already expired. The caller owns the result and either frees it
        // or hands it to StoreCRLInMemoryCache.
        X509_CRL* Crl(int in_nextUpdateDays)
        {
            const std::string der = TestCertificateAuthority::MakeCrl(m_ca.Root(), {}, in_nextUpdateDays);
            // d2i_X509_CRL advances the pointer it is given, so it gets a variable of its own.
            const unsigned char* data = reinterpret_cast<const unsigned char*>(der.data());
            return d2i_X509_CRL(nullptr, &data, static_cast<long>(der.size()));
        }

        TestCertificateAuthority m_ca;
        DSCrlMemoryCache m_cache;
        Kelvo::Support::CriticalSection m_lock;
        DSSSLSettings m_settings;
    };

    TEST_F(DSSSLUtilsCacheTest, ExpiredListsAreNotServed)
    {
        DSSSLUtils::StoreCRLInMemoryCache("http://a/", Crl(-1), m_settings);
        EXPECT_EQ(nullptr, DSSSLUtils::LoadCRLFromMemoryCache("http://a/", m_settings));
        DSSSLUtils::StoreCRLInMemoryCache("http://a/", Crl(1), m_settings);
        X509_CRL* const current = DSSSLUtils::LoadCRLFromMemoryCache("http://a/", m_settings);
        EXPECT_NE(nullptr, current);
        // Releases the caller's reference; X509_CRL_free accepts null, so a failed expectation
        // above does no further harm.
        X509_CRL_free(current);
        EXPECT_EQ(nullptr, DSSSLUtils::LoadCRLFromMemoryCache("http://b/", m_settings));
        DSSSLSettings noCache;
        noCache.m_crlCache = nullptr;
        EXPECT_EQ(nullptr, DSSSLUtils::LoadCRLFromMemoryCache("http://a/", noCache));
        // Nothing to compare: the test is that storing without a cache returns normally.
        DSSSLUtils::StoreCRLInMemoryCache("http://a/", Crl(1), noCache);
    }

    TEST_F(DSSSLUtilsCacheTest, ServedListOutlivesItsReplacement)
    {
        DSSSLUtils::StoreCRLInMemoryCache("http://a/", Crl(1), m_settings);
        X509_CRL* const served = DSSSLUtils::LoadCRLFromMemoryCache("http://a/", m_settings);
        ASSERT_NE(nullptr, served);
        DSSSLUtils::StoreCRLInMemoryCache("http://a/", Crl(2), m_settings);
        // Still the caller's: reading it after the replacement is sound.
        EXPECT_NE(nullptr, X509_CRL_get0_nextUpdate(served));
        // Borrowed from the cache's smart pointer, so the test must not free it.
        X509_CRL* const newer = m_cache["http://a/"].get();
        // Compared while served is still held; once freed, its address could be reused and the
        // comparison would mean nothing.
        EXPECT_NE(served, newer);
        X509_CRL_free(served);
        // A list that is not newer than the current one leaves it in place.
        DSSSLUtils::StoreCRLInMemoryCache("http://a/", Crl(1), m_settings);
        // The rejected list expires a day before the stored one. An unchanged pointer shows that
        // the entry was left alone, not replaced by an equal list.
        EXPECT_EQ(newer, m_cache["http://a/"].get());
    }

    TEST_F(DSSSLUtilsCacheTest, CacheIsBounded)
    {
        X509_CRL* const template_ = Crl(3);
        for (std::size_t i = 0; i < DSSSLUtils::MAX_CACHED_CRLS; ++i)
        {
            // Each entry gets its own duplicate because the store takes ownership; the template
            // stays with the test and is freed at the end.
            DSSSLUtils::StoreCRLInMemoryCache("http://host/" + std::to_string(i), X509_CRL_dup(template_), m_settings);
        }
        DSSSLUtils::StoreCRLInMemoryCache("http://expired/", Crl(-1), m_settings);
        EXPECT_EQ(DSSSLUtils::MAX_CACHED_CRLS, m_cache.size());
        DSSSLUtils::StoreCRLInMemoryCache("http://new/", X509_CRL_dup(template_), m_settings);
        EXPECT_EQ(DSSSLUtils::MAX_CACHED_CRLS, m_cache.size());
        EXPECT_EQ(0u, m_cache.count("http://expired/"));
        EXPECT_EQ(1u, m_cache.count("http://new/"));
        X509_CRL_free(template_);
    }

    // Verification ----------------------------------------------------------------------------

    TEST(DSSSLUtilsTest, CaFileModeLogsThatRevocationIsNotChecked)
    {
        KelvoTest::RecordingLogger log;
        DSSSLSettings settings;
        // Revocation checking is requested together with a CA file, the combination in which it is
        // skipped and a log entry says so.
        settings.m_useSystemTrustStore = false;
        settings.m_checkCertRevocation = true;
        settings.m_log = &log;
        SSL_CTX* const context = SSL_CTX_new(TLS_client_method());
        DSSSLUtils::ConfigureCertificateVerification(settings, context);
        // Chain verification must stay on even though revocation is not checked; the context is
        // only queried, so no handshake is needed.
        EXPECT_EQ(SSL_VERIFY_PEER, SSL_CTX_get_verify_mode(context));
        EXPECT_EQ(&DSSSLUtils::SslVerifyCertCallback, SSL_CTX_get_verify_callback(context));
        SSL_CTX_free(context);
        EXPECT_TRUE(KelvoTest::AnyLogContains(log, "Certificate revocation is not checked"));
    }

    TEST(DSSSLUtilsTest, LibcurlTransfersKeepTheirOwnStatus)
    {
        TestCertificateAuthority ca;
        TestCertificateOptions options;
        options.m_commonName = "127.0.0.1";
        options.m_ipAddresses = {"127.0.0.1"};
        // The null issuer makes the certificate self-signed, as the status expected below
        // confirms.
        const TestCertificate self = ca.Issue("self", options, nullptr);
        KelvoTest::LoopbackTlsServer::Options serverOptions;
        serverOptions.m_chainFile = self.m_chainFile;
        serverOptions.m_keyFile = self.m_keyFile;
        KelvoTest::LoopbackTlsServer server(serverOptions, [](const std::string& in_received, bool& out_close) {
            out_close = true;
            // Answers once the blank line that ends the request head has arrived; before that it
            // returns an empty string.
            return (std::string::npos == in_received.find("\r\n\r\n")) ? std::string()
                                                                         : KelvoTest::HttpLengthResponse("fine");
        });
        DSSSLSettings shared;
        shared.m_useSystemTrustStore = false;
        shared.m_checkCertRevocation = false;
        for (const bool allow : {false, true})
        {
            // Each transfer gets its own copy, which has to outlive curl_easy_perform because
            // libcurl is given its address.
            DSSSLSettings transfer = shared;
            transfer.m_allowSelfSigned = allow;
            CURL* const curl = curl_easy_init();
            const std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/";
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            // Names a root that did not sign the server's certificate, so m_allowSelfSigned alone
            // decides the outcome.
            curl_easy_setopt(curl, CURLOPT_CAINFO, ca.Root().m_certFile.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXY, "");
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &Kelvo::DriverSupport::DSCURLSSLUtils::SslCtxFunction);
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &transfer);
            // The unary plus turns the lambda into a plain function pointer, which the variadic
            // curl_easy_setopt needs. Returning the full size reports the body as consumed; a
            // smaller number would make the transfer fail.
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t in_size, size_t in_count, void*) {
                return in_size * in_count;
            });
            const CURLcode code = curl_easy_perform(curl);
            curl_easy_cleanup(curl);
            EXPECT_EQ(allow ? CURLE_OK : CURLE_PEER_FAILED_VERIFICATION, code) << allow;
            // The status is expected in both passes: allowing the certificate lets the transfer
            // succeed but does not erase the recorded error.
            EXPECT_EQ(static_cast<std::uint32_t>(X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT), transfer.m_verifyStatus);
        }
        // Still zero, so the callbacks wrote to the transfer's copy and not to the settings it
        // came from.
        EXPECT_EQ(0u, shared.m_verifyStatus);
    }
}
