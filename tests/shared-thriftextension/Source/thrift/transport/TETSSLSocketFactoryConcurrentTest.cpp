/*
 * Drives one TETSSLSocketFactory from eight threads at once and checks that the connections do not
 * disturb each other. The first test mixes one accepted server with two that are refused for
 * different reasons, so a verify result passed from one socket to another shows up as the wrong
 * text. The second turns on revocation checks with a CRL cache and a lock shared through the
 * settings, then looks at what the cache holds. The workers only store strings in slots of their
 * own; the comparisons run on the main thread after the joins.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include <openssl/x509.h>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "shared-thriftextension/Source/thrift/transport/TETSSLSocketFactory.h"
#include "TlsSocketTestSupport.h"

namespace
{
    using apache::thrift::transport::TETSSLSocket;
    using apache::thrift::transport::TETSSLSocketFactory;
    using Kelvo::ThriftExtension::TESettings;
    using KelvoTest::TestCertificateAuthority;
    using KelvoTest::TestCertificateOptions;

    constexpr int FACTORY_CONCURRENT_THREADS = 8;
    constexpr int FACTORY_CONCURRENT_ROUNDS = 4;

    TestCertificateOptions FactoryConcurrentLocal()
    {
        TestCertificateOptions options;
        options.m_commonName = "127.0.0.1";
        options.m_ipAddresses = {"127.0.0.1"};
        return options;
    }

    TEST(TETSSLSocketFactoryConcurrentTest, ThreadsThroughOneFactoryKeepTheirOwnStatus)
    {
        TestCertificateAuthority ca;
        TestCertificateOptions expired = FactoryConcurrentLocal();
        // The validity runs from thirty days ago to yesterday, so the certificate has expired on
        // whatever day the test runs.
        expired.m_notBeforeDays = -30;
        expired.m_notAfterDays = -1;
        const auto good = KelvoTest::TlsServerFor(ca.IssueServer("good", FactoryConcurrentLocal()));
        // The null issuer makes the certificate sign itself, which gives a refusal reason other
        // than that of the expired one.
        const auto self = KelvoTest::TlsServerFor(ca.Issue("self", FactoryConcurrentLocal(), nullptr));
        const auto old = KelvoTest::TlsServerFor(ca.IssueServer("expired", expired));
        TESettings settings = KelvoTest::TlsSettingsTrusting(ca.Root().m_certFile);
        // Detailed messages put OpenSSL's own reason into the error, and that text is what tells
        // the two refusals apart.
        settings.m_sslSettings.m_allowDetailedSslErrorMessages = true;
        TETSSLSocketFactory factory(settings);

        const std::uint16_t ports[] = {good->Port(), self->Port(), old->Port()};
        const std::string refused = "ErrorException [DSSslErrorMessage] ";
        const std::string expected[] = {"ok", refused + X509_verify_cert_error_string(X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT),
                                        refused + X509_verify_cert_error_string(X509_V_ERR_CERT_HAS_EXPIRED)};
        // Sized before a thread starts: each worker appends to outcomes[t] alone and the outer
        // vector never grows, so no lock is needed.
        std::vector<std::vector<std::string>> outcomes(FACTORY_CONCURRENT_THREADS);
        std::vector<std::thread> threads;
        for (int t = 0; t < FACTORY_CONCURRENT_THREADS; ++t)
        {
            // t is captured by value because the loop goes on changing it while the threads run.
            threads.emplace_back([&, t] {
                for (int round = 0; round < FACTORY_CONCURRENT_ROUNDS; ++round)
                {
                    // Neighbouring threads start on different servers and move on each round.
                    // Thread 2 goes through kinds 2, 0, 1 and 2, so accepted and refused
                    // handshakes can overlap.
                    const int kind = (t + round) % 3;
                    const std::shared_ptr<TETSSLSocket> socket = factory.CreateSocket("127.0.0.1", ports[kind], nullptr);
                    const std::string outcome = KelvoTest::TlsExchange(*socket);
                    outcomes[t].push_back(std::to_string(kind) + ":" + outcome);
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (int t = 0; t < FACTORY_CONCURRENT_THREADS; ++t)
        {
            // An ASSERT, because the loop below indexes by round and would run past the end of a
            // shorter vector.
            ASSERT_EQ(static_cast<std::size_t>(FACTORY_CONCURRENT_ROUNDS), outcomes[t].size());
            for (int round = 0; round < FACTORY_CONCURRENT_ROUNDS; ++round)
            {
                const int kind = (t + round) % 3;
                EXPECT_EQ(std::to_string(kind) + ":" + expected[kind], outcomes[t][round]);
            }
        }
        // Many handshakes were refused through this factory, yet the status in the settings it was
        // built from is still 0.
        EXPECT_EQ(0u, settings.m_sslSettings.m_verifyStatus);
    }

    TEST(TETSSLSocketFactoryConcurrentTest, ConcurrentHandshakesShareTheCrlCache)
    {
        KelvoTest::LoopbackHttpServer crlServer;
        const std::string base = "http://127.0.0.1:" + std::to_string(crlServer.Port()) + "/";
        TestCertificateAuthority ca("Concurrent Root", base);
        const std::string rootCrl = TestCertificateAuthority::MakeCrl(ca.Root(), {});
        const std::string intermediateCrl = TestCertificateAuthority::MakeCrl(ca.Intermediate(), {});
        crlServer.SetHandler([&](const KelvoTest::HttpRecordedRequest& in_request) {
            // The blank after the name makes the match exact; a request for anything else gets the
            // intermediate's list.
            const bool root = (0 == in_request.m_requestLine.find("GET /root.crl "));
            return KelvoTest::LoopbackHttpServer::Reply{KelvoTest::HttpLengthResponse(root ? rootCrl : intermediateCrl), false};
        });
        TestCertificateOptions options = FactoryConcurrentLocal();
        options.m_crlUrls = {base + "int.crl"};
        const auto server = KelvoTest::TlsServerFor(ca.IssueServer("good", options));

        const char* const previous = std::getenv("SSL_CERT_FILE");
        // Copied because setenv may invalidate the pointer getenv returned. Later, previous is
        // only compared with null, which tells an unset variable from an empty one.
        const std::string saved = (nullptr == previous) ? "" : previous;
        ::setenv("SSL_CERT_FILE", ca.Root().m_certFile.c_str(), 1);
        Kelvo::DriverSupport::DSCrlMemoryCache cache;
        Kelvo::Support::CriticalSection lock;
        TESettings settings = KelvoTest::TlsSettingsTrusting("");
        settings.m_sslSettings.m_useSystemTrustStore = true;
        settings.m_sslSettings.m_checkCertRevocation = true;
        settings.m_sslSettings.m_enableCrlCache = true;
        // The cache and the lock are locals handed over by address, so they have to outlive the
        // factory; the block below ends the factory first.
        settings.m_sslSettings.m_crlCache = &cache;
        settings.m_sslSettings.m_crlCacheLock = &lock;
        std::vector<std::string> outcomes(FACTORY_CONCURRENT_THREADS);
        {
            TETSSLSocketFactory factory(settings);
            std::vector<std::thread> threads;
            for (int t = 0; t < FACTORY_CONCURRENT_THREADS; ++t)
            {
                threads.emplace_back([&, t] {
                    outcomes[t] = KelvoTest::TlsExchange(*factory.CreateSocket("127.0.0.1", server->Port(), nullptr));
                });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
        }
        (nullptr == previous) ? (void)::unsetenv("SSL_CERT_FILE") : (void)::setenv("SSL_CERT_FILE", saved.c_str(), 1);
        for (const std::string& outcome : outcomes)
        {
            EXPECT_EQ("ok", outcome);
        }
        // Eight handshakes leave two entries, one for each CRL served, rather than a set per
        // connection.
        EXPECT_EQ(2u, cache.size());
    }
}
