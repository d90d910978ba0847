/*
 * Runs TLS connections against loopback servers and checks which certificates, host names,
 * protocol versions and client certificates are accepted, and with what text and key a refusal
 * surfaces. Most tests follow one path: an authority issues a certificate, a server presents it, a
 * factory is built from filled-in settings, and one exchange over a socket it creates yields "ok"
 * or an error string. open() makes only the TCP connection; the handshake and the certificate
 * checks run at the first read or write, so refusals are expected there. Tests that change
 * environment variables put them back, since those are shared by the whole process. A few tests
 * need no handshake and check name matching, keep-alive options or log masking directly.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>

#include <openssl/ssl.h>

#include "Support/PlatformAbstraction/SettingsTestSupport.h"
#include "Support/RecordingLogger.h"
#include "shared-thriftextension/Source/thrift/transport/AccessManager.h"
#include "shared-thriftextension/Source/thrift/transport/TETSSLDebugSocket.h"
#include "shared-thriftextension/Source/thrift/transport/TETSSLSocketFactory.h"
#include "shared-thriftextension/TETestSupport.h"
#include "TlsSocketTestSupport.h"

namespace
{
    using apache::thrift::transport::TEDefaultClientAccessManager;
    using apache::thrift::transport::TETSocket;
    using apache::thrift::transport::TETSSLDebugSocket;
    using apache::thrift::transport::TETSSLErrorEmulationSocket;
    using apache::thrift::transport::TETSSLSocket;
    using apache::thrift::transport::TETSSLSocketFactory;
    using Kelvo::ThriftExtension::TESettings;
    using KelvoTest::Holds;
    using KelvoTest::TestCertificate;
    using KelvoTest::TestCertificateAuthority;
    using KelvoTest::TestCertificateOptions;

    // Leaving in_dns empty is a choice that matters: the common name is then what a host name is
    // matched against, while a certificate with DNS names is judged by those.
    TestCertificateOptions TlsSocketNames(std::string in_commonName, std::vector<std::string> in_dns = {},
                                          std::vector<std::string> in_ips = {})
    {
        TestCertificateOptions options;
        options.m_commonName = std::move(in_commonName);
        options.m_dnsNames = std::move(in_dns);
        options.m_ipAddresses = std::move(in_ips);
        return options;
    }

    /// Dials the server on 127.0.0.1, then takes in_host as the host meant (SNI and names).
    std::string TlsSocketExchangeAs(TETSSLSocketFactory& io_factory, std::uint16_t in_port, const std::string& in_host)
    {
        std::shared_ptr<TETSSLSocket> socket = io_factory.CreateSocket("127.0.0.1", in_port, nullptr);
        try
        {
            socket->open();
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
        socket->setHost(in_host);
        try
        {
            const std::string ping = "ping";
            socket->write(reinterpret_cast<const std::uint8_t*>(ping.data()), 4);
            std::uint8_t echo[4];
            std::uint32_t got = 0;
            while (got < 4)
            {
                // A read may bring fewer bytes than asked for, so the rest is requested again:
                // after 3 bytes, the next call reads 1 byte to echo + 3. Zero bytes mean that the
                // peer has closed the connection.
                const std::uint32_t n = socket->read(echo + got, 4 - got);
                if (0 == n)
                {
                    return "closed";
                }
                got += n;
            }
            return "ok";
        }
        catch (const apache::thrift::transport::TETSSLException& e)
        {
            // An error without a detail gives an empty key, so its text ends in "[]". This handler
            // has to stand before the one for std::exception, because the first match wins and the
            // general one would drop the key.
            const std::string key =
                (nullptr == e.GetDetail()) ? std::string() : e.GetDetail()->GetMessageKeyOrText().GetAsUTF8();
            return std::string(e.what()) + " [" + key + "]";
        }
        catch (const std::exception& e)
        {
            return e.what();
        }
    }

    // gtest builds a new fixture object for each test, so each one gets a certificate authority of
    // its own and shares no issued certificate with another.
    class TETSSLSocketTest : public ::testing::Test
    {
    protected:
        TestCertificateAuthority m_ca;
    };

    // Trust ---------------------------------------------------------------------------------------

    TEST_F(TETSSLSocketTest, TrustFollowsTheCaFileAndTheRelaxations)
    {
        TestCertificateAuthority otherCa("Other Root");
        const TestCertificateOptions local = TlsSocketNames("127.0.0.1", {}, {"127.0.0.1"});
        TestCertificateOptions expired = local;
        expired.m_notBeforeDays = -30;
        expired.m_notAfterDays = -1;
        TestCertificateOptions clientOnly = local;
        // An extended key usage of clientAuth alone makes the certificate unfit for a server,
        // although its chain is in order.
        clientOnly.m_extendedKeyUsage = "clientAuth";
        // Signs certificates, but its basic constraints say it is no CA.
        TestCertificateOptions notCa = TlsSocketNames("Not a CA");
        notCa.m_keyUsage = "critical,keyCertSign,cRLSign";
        // Issued under the trusted intermediate, so the chain does reach a trusted root and the
        // missing CA flag is the one thing left to object to.
        const TestCertificate badIssuer = m_ca.Issue("not-ca", notCa, &m_ca.Intermediate());

        struct Row
        {
            const char* m_name;
            TestCertificate m_certificate;
            bool m_allowSelfSigned;
            bool m_allowInvalidCa;
            bool m_detailed;
            // A fragment to be found in the outcome, not the whole text. The first two "unknown
            // CA" rows use the same settings and look at the front and at the key of the same
            // refusal.
            const char* m_expected;
        };
        // The two relaxations are narrow and do not stand in for each other. m_allowSelfSigned
        // lets a self-signed certificate through, and m_allowInvalidCaCert covers an issuer that
        // is no CA as well as a wrong purpose. Neither of them excuses an expired certificate,
        // which the last two rows pin down.
        const Row rows[] = {
            {"trusted chain", m_ca.IssueServer("good", local), false, false, false, "ok"},
            {"unknown CA", otherCa.IssueServer("foreign", local), false, false, false, "SSL_connect: "},
            {"unknown CA, key", otherCa.IssueServer("foreign2", local), false, false, false, "[DSSslCertificateRefusedError]"},
            {"unknown CA, detailed", otherCa.IssueServer("foreign3", local), false, false, true, "[DSSslErrorMessage]"},
            {"self-signed refused", m_ca.Issue("self", local, nullptr), false, false, false, "[DSSslCertificateRefusedError]"},
            {"self-signed allowed", m_ca.Issue("self2", local, nullptr), true, false, false, "ok"},
            {"issuer not a CA", m_ca.Issue("under-not-ca", local, &badIssuer), false, false, false, "[DSSslCertificateRefusedError]"},
            {"issuer not a CA, relaxed", m_ca.Issue("under-not-ca2", local, &badIssuer), false, true, false, "ok"},
            {"wrong purpose", m_ca.Issue("client-only", clientOnly, &m_ca.Intermediate()), false, false, false,
             "[DSSslCertificateRefusedError]"},
            {"wrong purpose, relaxed", m_ca.Issue("client-only2", clientOnly, &m_ca.Intermediate()), false, true, false,
             "ok"},
            {"expired, invalid CA allowed", m_ca.IssueServer("expired", expired), false, true, false, "[DSSslCertificateRefusedError]"},
            {"expired, self-signed allowed", m_ca.IssueServer("expired2", expired), true, false, false,
             "[DSSslCertificateRefusedError]"},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            const auto server = KelvoTest::TlsServerFor(row.m_certificate);
            // Only the fixture's root is trusted here, so chains from otherCa end at an issuer the
            // client does not know.
            TESettings settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
            settings.m_sslSettings.m_allowSelfSigned = row.m_allowSelfSigned;
            settings.m_sslSettings.m_allowInvalidCaCert = row.m_allowInvalidCa;
            settings.m_sslSettings.m_allowDetailedSslErrorMessages = row.m_detailed;
            TETSSLSocketFactory factory(settings);
            const std::shared_ptr<TETSSLSocket> socket = factory.CreateSocket("127.0.0.1", server->Port(), nullptr);
            const std::string outcome = KelvoTest::TlsExchange(*socket);
            EXPECT_TRUE(Holds(outcome, row.m_expected)) << outcome;
            // A refusal has to come before any application data: the server must have received
            // nothing, and the socket must have closed itself rather than stay open after a failed
            // check.
            if (0 != std::string(row.m_expected).compare("ok"))
            {
                EXPECT_EQ("", server->AllReceived());
                EXPECT_FALSE(socket->isOpen());
            }
        }
    }

    TEST_F(TETSSLSocketTest, DetailedMessageNamesTheRecordedReason)
    {
        const auto server = KelvoTest::TlsServerFor(m_ca.Issue("self", TlsSocketNames("127.0.0.1", {}, {"127.0.0.1"}), nullptr));
        TESettings settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
        settings.m_sslSettings.m_allowDetailedSslErrorMessages = true;
        TETSSLSocketFactory factory(settings);
        const std::shared_ptr<TETSSLSocket> socket = factory.CreateSocket("127.0.0.1", server->Port(), nullptr);
        socket->open();
        try
        {
            // The handshake starts inside this write, so the refusal comes out here and not from
            // open() above, which stands outside the try block for that reason.
            socket->write(reinterpret_cast<const std::uint8_t*>("x"), 1);
            FAIL() << "the self-signed certificate was accepted";
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            // With detailed messages on, the refusal arrives as an ErrorException whose single
            // parameter is OpenSSL's text. Without them it is a TETSSLException with another key,
            // as the next test shows.
            EXPECT_EQ("DSSslErrorMessage", e.GetMessageKeyOrText().GetAsUTF8());
            ASSERT_EQ(1u, e.GetMessageParameters().size());
            EXPECT_EQ(X509_verify_cert_error_string(X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT),
                      e.GetMessageParameters()[0].GetAsUTF8());
        }
        // The factory's own record is never written by a handshake.
        EXPECT_EQ(0u, settings.m_sslSettings.m_verifyStatus);
    }

    /// A certificate the check refuses is named with its cause in OpenSSL's words, its subject
    /// and the host meant, in the transport's text and in the standardized error alike.
    TEST_F(TETSSLSocketTest, ARefusedCertificateNamesItsCauseSubjectAndHost)
    {
        TestCertificateAuthority otherCa("Kelvo Other Root");
        TestCertificateOptions expired = TlsSocketNames("expired.test", {}, {"127.0.0.1"});
        expired.m_notBeforeDays = -30;
        expired.m_notAfterDays = -1;
        TestCertificateOptions early = TlsSocketNames("early.test", {}, {"127.0.0.1"});
        // Validity starts two days from now, which leaves ample slack for time zones and clock
        // differences while the certificate is still not valid.
        early.m_notBeforeDays = 2;
        early.m_notAfterDays = 30;
        struct Row
        {
            const char* m_name;
            TestCertificate m_certificate;
            // Turns on two settings together, the system trust store and the revocation check; the
            // other rows leave both off and rely on the CA file.
            bool m_systemStoreWithRevocation;
            const char* m_subject;
            // Kept as a code and turned into words by OpenSSL at the check, so the test does not
            // depend on the wording of the installed library.
            int m_cause;
        };
        const Row rows[] = {
            {"expired", m_ca.IssueServer("expired", expired), false, "CN=expired.test,O=Kelvo Tests", X509_V_ERR_CERT_HAS_EXPIRED},
            {"not yet valid", m_ca.IssueServer("early", early), false, "CN=early.test,O=Kelvo Tests", X509_V_ERR_CERT_NOT_YET_VALID},
            {"self-signed", m_ca.Issue("self", TlsSocketNames("self.test", {}, {"127.0.0.1"}), nullptr), false,
             "CN=self.test,O=Kelvo Tests", X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
            {"unknown issuer", otherCa.IssueServer("foreign", TlsSocketNames("foreign.test", {}, {"127.0.0.1"})), false,
             "CN=foreign.test,O=Kelvo Tests", X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
            // The system store with revocation checks, and no CRL to be had.
            {"revocation unknown", m_ca.IssueServer("unrevoked", TlsSocketNames("crl.test", {}, {"127.0.0.1"})), true,
             "CN=crl.test,O=Kelvo Tests", X509_V_ERR_UNABLE_TO_GET_CRL},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            const auto server = KelvoTest::TlsServerFor(row.m_certificate);
            // Set for each row, though it matters where the system store is used. It is declared
            // before the factory, so the variable is in place when the context is built and
            // through the handshake.
            const KelvoTest::ScopedEnv file("SSL_CERT_FILE", m_ca.Root().m_certFile);
            TESettings settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
            settings.m_sslSettings.m_useSystemTrustStore = row.m_systemStoreWithRevocation;
            settings.m_sslSettings.m_checkCertRevocation = row.m_systemStoreWithRevocation;
            TETSSLSocketFactory factory(settings);
            const std::shared_ptr<TETSSLSocket> socket = factory.CreateSocket("127.0.0.1", server->Port(), nullptr);
            try
            {
                socket->open();
                socket->write(reinterpret_cast<const std::uint8_t*>("x"), 1);
                // ADD_FAILURE records the failure and lets the remaining rows run, where FAIL
                // would leave the test at once.
                ADD_FAILURE() << "the certificate was accepted";
            }
            catch (const apache::thrift::transport::TETSSLException& e)
            {
                const std::string cause = X509_verify_cert_error_string(row.m_cause);
                EXPECT_TRUE(Holds(e.what(), std::string("; the server certificate \"") + row.m_subject +
                                                "\" for the host \"127.0.0.1\" was refused: " + cause))
                    << e.what();
                // Ends the test on null, because the lines below dereference the detail.
                ASSERT_NE(nullptr, e.GetDetail());
                EXPECT_EQ("DSSslCertificateRefusedError", e.GetDetail()->GetMessageKeyOrText().GetAsUTF8());
                std::vector<std::string> parameters;
                for (const auto& parameter : e.GetDetail()->GetMessageParameters())
                {
                    parameters.push_back(parameter.GetAsUTF8());
                }
                // Comparing whole vectors fixes the number of parameters and their order as well:
                // subject, host, cause. A message template that fills in its parameters by
                // position depends on that order.
                EXPECT_EQ((std::vector<std::string>{row.m_subject, "127.0.0.1", cause}), parameters);
            }
        }
    }

    TEST_F(TETSSLSocketTest, SystemTrustStoreIsWhatSslCertFileNames)
    {
        // The common name "x" matches no host dialled here; the IP entry alone makes the
        // certificate fit 127.0.0.1.
        const auto server = KelvoTest::TlsServerFor(m_ca.IssueServer("good", TlsSocketNames("x", {}, {"127.0.0.1"})));
        const char* const previous = std::getenv("SSL_CERT_FILE");
        // The value is copied before setenv, which may invalidate what getenv returned. An unset
        // variable has to be unset again afterwards, since an empty value is not the same thing.
        const std::string saved = (nullptr == previous) ? "" : previous;
        ::setenv("SSL_CERT_FILE", m_ca.Root().m_certFile.c_str(), 1);
        // A path that cannot be opened serves as the probe: if it were read in this mode, the
        // factory's constructor would throw, as it does in the test after this one.
        TESettings settings = KelvoTest::TlsSettingsTrusting("/nonexistent/ca.pem");
        settings.m_sslSettings.m_useSystemTrustStore = true;
        std::string outcome;
        {
            // The CA file is not read at all in this mode.
            TETSSLSocketFactory factory(settings);
            outcome = KelvoTest::TlsExchange(*factory.CreateSocket("127.0.0.1", server->Port(), nullptr));
        }
        (nullptr == previous) ? (void)::unsetenv("SSL_CERT_FILE") : (void)::setenv("SSL_CERT_FILE", saved.c_str(), 1);
        EXPECT_EQ("ok", outcome);
    }

    TEST_F(TETSSLSocketTest, UnreadableCaFileFailsTheFactoryWithItsKey)
    {
        // The folder exists and the file does not, which settles the system's reason as "No such
        // file or directory".
        const std::string path = m_ca.Folder() + "/missing.pem";
        TESettings settings = KelvoTest::TlsSettingsTrusting(path);
        try
        {
            // The trusted certificates are loaded in the constructor, so a bad path fails here,
            // before there is a socket or a connection.
            TETSSLSocketFactory factory(settings);
            ADD_FAILURE() << "a missing CA file was accepted";
        }
        catch (const apache::thrift::transport::TETSSLException& e)
        {
            // The whole text is compared: the OpenSSL call that failed, the quoted path, then two
            // reasons joined by a semicolon, the system's first and OpenSSL's after it.
            EXPECT_EQ("SSL_CTX_load_verify_locations: the file of trusted certificate authorities \"" + path +
                          "\" could not be loaded: No such file or directory; no such file",
                      std::string(e.what()));
            ASSERT_NE(nullptr, e.GetDetail());
            EXPECT_EQ("DSCaCertsFileLoadError", e.GetDetail()->GetMessageKeyOrText().GetAsUTF8());
        }
    }

    TEST_F(TETSSLSocketTest, NoCaFileMeansTheSystemTrustStore)
    {
        // An empty path is what the settings hold with no "TrustedCerts", no bundle beside the
        // library and the system store off: the log says the system CA bundle is used.
        const auto server = KelvoTest::TlsServerFor(m_ca.IssueServer("good", TlsSocketNames("x", {}, {"127.0.0.1"})));
        KelvoTest::TestCertificateAuthority stranger("Kelvo Stranger Root");
        const std::string emptyFolder = m_ca.Folder() + "/no-certificates";
        // Pointing SSL_CERT_DIR at an empty folder keeps the certificates installed on the machine
        // out of the lookup, so that SSL_CERT_FILE alone decides the outcome.
        std::filesystem::create_directory(emptyFolder);
        const KelvoTest::ScopedEnv folder("SSL_CERT_DIR", emptyFolder);
        TESettings settings = KelvoTest::TlsSettingsTrusting("");
        {
            // The guard has to live as long as the factory and the exchange. The same settings
            // object is used in both blocks, so the differing outcomes can come from the
            // environment only.
            const KelvoTest::ScopedEnv file("SSL_CERT_FILE", m_ca.Root().m_certFile);
            TETSSLSocketFactory factory(settings);
            EXPECT_EQ("ok", KelvoTest::TlsExchange(*factory.CreateSocket("127.0.0.1", server->Port(), nullptr)));
        }
        {
            const KelvoTest::ScopedEnv file("SSL_CERT_FILE", stranger.Root().m_certFile);
            TETSSLSocketFactory factory(settings);
            const std::string outcome =
                KelvoTest::TlsExchange(*factory.CreateSocket("127.0.0.1", server->Port(), nullptr));
            // The refusal has to come from verification and carry the usual key; a failure to load
            // the store would also yield something other than "ok".
            EXPECT_TRUE(Holds(outcome, "certificate verify failed; the server certificate")) << outcome;
            EXPECT_TRUE(Holds(outcome, "[DSSslCertificateRefusedError]")) << outcome;
        }
    }

    // Host names ----------------------------------------------------------------------------------

    TEST(TEDefaultClientAccessManagerTest, MatchHostNameFollowsRfc6125)
    {
        struct Row
        {
            const char* m_host;
            // The name as a certificate would give it; a star has its special meaning on this side
            // only.
            const char* m_pattern;
            bool m_match;
        };
        // Case is ignored, and a trailing dot on the host is dropped. A star stands for exactly
        // one whole label at the far left: "*.db.test" fits "Srv.DB.test", but neither "db.test"
        // nor "a.srv.db.test", and "f*" or "*o" fit nothing. Two labels must follow the star, so
        // "*.test" is refused. A star in the host, an address and an empty host do not match, even
        // where the two texts are equal.
        const Row rows[] = {
            {"srv.db.test", "srv.db.test", true},
            {"Srv.DB.test", "srv.db.TEST", true},
            {"srv.db.test.", "srv.db.test", true},
            {"Srv.DB.test", "*.db.test", true},
            {"db.test", "*.db.test", false},
            {"a.srv.db.test", "*.db.test", false},
            {"foo.db.test", "f*.db.test", false},
            {"foo.db.test", "*o.db.test", false},
            {"srv.test", "*.test", false},
            {"srv.db.test", "srv.*.test", false},
            {"*.db.test", "*.db.test", false},
            {"127.0.0.1", "127.0.0.1", false},
            {"srv.db.test", "other.db.test", false},
            {"", "srv.db.test", false},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(row.m_host) + " ~ " + row.m_pattern);
            // The length travels separately because a name in a certificate is counted, not ended
            // by a zero byte.
            EXPECT_EQ(row.m_match, TEDefaultClientAccessManager::MatchHostName(row.m_host, row.m_pattern,
                                                                              static_cast<int>(std::strlen(row.m_pattern))));
        }
        // 17 is made up of the 11 characters of "srv.db.test", the zero byte and the 5 characters
        // of ".evil". A comparison that stopped at the zero byte would take the two names for
        // equal.
        EXPECT_FALSE(TEDefaultClientAccessManager::MatchHostName("srv.db.test", "srv.db.test\0.evil", 17));
    }

    TEST_F(TETSSLSocketTest, CertificateMustNameTheHostMeant)
    {
        struct Row
        {
            const char* m_name;
            TestCertificateOptions m_options;
            const char* m_host;
            bool m_allowMismatch;
            bool m_accepted;
            /// What the refusal says the certificate names.
            const char* m_names = "";
        };
        // Once a certificate has a DNS name, a matching common name no longer helps: "srv.db.test"
        // is refused when the DNS name is "other.test". An address target needs an IP entry, and
        // the same digits in a DNS entry do not count. In turn, an IP entry does not help a host
        // name target, even though that very address was dialled. In the refusal text the
        // alternative names come first and the common name last.
        const Row rows[] = {
            {"DNS name", TlsSocketNames("x", {"srv.db.test"}), "srv.db.test", false, true},
            {"DNS name, other case", TlsSocketNames("x", {"SRV.db.test"}), "srv.DB.test", false, true},
            {"wildcard common name", TlsSocketNames("*.db.test"), "Srv.DB.test", false, true},
            {"wildcard, parent", TlsSocketNames("*.db.test"), "db.test", false, false, "CN=*.db.test"},
            {"wildcard, two labels", TlsSocketNames("*.db.test"), "a.srv.db.test", false, false, "CN=*.db.test"},
            {"differing DNS name, matching common name", TlsSocketNames("srv.db.test", {"other.test"}), "srv.db.test",
             false, false, "DNS:other.test, CN=srv.db.test"},
            {"IP name, IP target", TlsSocketNames("x", {}, {"127.0.0.1"}), "127.0.0.1", false, true},
            {"IP name, other IP", TlsSocketNames("x", {}, {"127.0.0.2"}), "127.0.0.1", false, false,
             "IP:127.0.0.2, CN=x"},
            {"IP name, host name target", TlsSocketNames("x", {}, {"127.0.0.1"}), "srv.db.test", false, false,
             "IP:127.0.0.1, CN=x"},
            {"DNS text of an IP", TlsSocketNames("x", {"127.0.0.1"}), "127.0.0.1", false, false, "DNS:127.0.0.1, CN=x"},
            {"other host", TlsSocketNames("other.test", {"other.test"}), "srv.db.test", false, false,
             "DNS:other.test, CN=other.test"},
            {"other host, mismatch allowed", TlsSocketNames("other.test", {"other.test"}), "srv.db.test", true, true},
        };
        int index = 0;
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            // index++ yields host0, host1 and so on, so each certificate in the loop is issued
            // under a name of its own.
            const auto server = KelvoTest::TlsServerFor(m_ca.IssueServer("host" + std::to_string(index++), row.m_options));
            TESettings settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
            settings.m_sslSettings.m_allowHostNameCnMismatch = row.m_allowMismatch;
            TETSSLSocketFactory factory(settings);
            const std::string outcome = TlsSocketExchangeAs(factory, server->Port(), row.m_host);
            if (row.m_accepted)
            {
                EXPECT_EQ("ok", outcome);
                continue;
            }
            // The text names the host meant and every name the certificate gives.
            const std::string refusal = "authorize: cannot authorize peer: the server certificate does not name the ";
            const std::string key = " [DSServerHostAndCnSubjectMismatch]";
            // The full text is compared. For the "wildcard, parent" row it ends in: host
            // "db.test"; it names CN=*.db.test, followed by the key in brackets.
            EXPECT_EQ(refusal + "host \"" + row.m_host + "\"; it names " + row.m_names + key, outcome);
            // The handshake finished on the server, but no application byte followed.
            const std::vector<KelvoTest::TlsRecordedConnection> connections = server->Connections();
            ASSERT_EQ(1u, connections.size());
            EXPECT_EQ("", connections[0].m_received);
        }
    }

    // Versions and client certificates ------------------------------------------------------------

    TEST_F(TETSSLSocketTest, MinimumVersionAboveTheServersFailsWithItsKey)
    {
        const auto server = KelvoTest::TlsServerFor(m_ca.IssueServer("good", TlsSocketNames("x", {}, {"127.0.0.1"})),
                                                    TLS1_2_VERSION);
        TESettings settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
        // Code 3 switches off TLS 1.2 and everything below it, while this server was started with
        // TLS 1.2 as its version, so the two sides have none in common.
        settings.m_sslSettings.m_minTlsVersion = 3;
        TETSSLSocketFactory factory(settings);
        const std::string outcome = KelvoTest::TlsExchange(*factory.CreateSocket("127.0.0.1", server->Port(), nullptr));
        EXPECT_TRUE(Holds(outcome, "SSL_connect: ")) << outcome;
        EXPECT_TRUE(Holds(outcome, "[DSSslConnectErrorLowerThanMinTls]")) << outcome;

        // Code 2 leaves TLS 1.2 on. A second factory is built for it, because the minimum is put
        // into a context when that context is made.
        settings.m_sslSettings.m_minTlsVersion = 2;
        TETSSLSocketFactory lower(settings);
        EXPECT_EQ("ok", KelvoTest::TlsExchange(*lower.CreateSocket("127.0.0.1", server->Port(), nullptr)));
    }

    TEST_F(TETSSLSocketTest, MinimumVersionOnlySwitchesProtocolsOff)
    {
        // The default security level depends on how the library was built and configured, so it is
        // read from an untouched context instead of being written down as a number.
        SSL_CTX* const fresh = SSL_CTX_new(TLS_method());
        const int defaultLevel = SSL_CTX_get_security_level(fresh);
        SSL_CTX_free(fresh);
        struct Row
        {
            std::int32_t m_code;
            // Option bits that must all be on; m_clear holds those that must all be off.
            std::uint64_t m_set;
            std::uint64_t m_clear;
        };
        // Each step up to 3 switches off one more protocol: 0 only SSLv3, 1 also TLS 1.0, 2 also
        // TLS 1.1, 3 also TLS 1.2, which leaves TLS 1.3. Code 4 is outside that range and acts
        // like 0.
        const Row rows[] = {
            {0, SSL_OP_NO_SSLv3, SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1 | SSL_OP_NO_TLSv1_2},
            {1, SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1, SSL_OP_NO_TLSv1_1 | SSL_OP_NO_TLSv1_2},
            {2, SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1, SSL_OP_NO_TLSv1_2},
            {3, SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1 | SSL_OP_NO_TLSv1_2, 0},
            {4, SSL_OP_NO_SSLv3, SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1 | SSL_OP_NO_TLSv1_2},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_code);
            TESettings settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
            settings.m_sslSettings.m_minTlsVersion = row.m_code;
            TETSSLSocketFactory factory(settings);
            const std::uint64_t options = SSL_CTX_get_options(factory.GetContext()->Get());
            // The mask leaves out other options OpenSSL may have on by default, and the equality
            // asks for every bit of m_set rather than just one. For code 3 m_clear is 0, so the
            // check after this one holds trivially.
            EXPECT_EQ(row.m_set, options & row.m_set);
            EXPECT_EQ(0u, options & row.m_clear);
            // A raised or lowered security level would change which keys and ciphers are accepted,
            // which a minimum version is not meant to do.
            EXPECT_EQ(defaultLevel, SSL_CTX_get_security_level(factory.GetContext()->Get()));
        }
    }

    TEST_F(TETSSLSocketTest, ClientCertificateRefusalsCarryTheirKeys)
    {
        // The CA file given to the server makes it ask for a client certificate that leads to the
        // fixture's root.
        const auto server = KelvoTest::TlsServerFor(m_ca.IssueServer("good", TlsSocketNames("x", {}, {"127.0.0.1"})), 0,
                                                    m_ca.Root().m_certFile);
        KelvoTest::TestCertificateAuthority stranger("Kelvo Stranger Root");
        TestCertificateOptions clientOptions = TlsSocketNames("kelvo stranger client");
        clientOptions.m_extendedKeyUsage = "clientAuth";
        // A client certificate with the right purpose and a complete chain, but from an authority
        // the server does not trust.
        const TestCertificate client = stranger.Issue("client", clientOptions, &stranger.Intermediate());
        struct Row
        {
            const char* m_name;
            bool m_twoWay;
            /// The keys the outcome may end in: the server's alert or its reset may come first.
            std::vector<std::string> m_keys;
        };
        // Two keys are possible in the second row because a TLS 1.3 client finishes its side of
        // the handshake before the server has judged its certificate. The refusal then turns up on
        // a later call, either as an alert that names the reason or as a mere loss of the
        // connection.
        const Row rows[] = {
            {"none configured", false, {"[DSClientCertNotConfiguredError]"}},
            {"another authority's", true, {"[DSClientCertRefusedError]", "[DSClientCertPossiblyRefusedError]"}},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            TESettings settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
            settings.m_sslSettings.m_enableErrorMessageStandardization = true;
            settings.m_sslSettings.m_twoWaySsl = row.m_twoWay;
            // Both paths are set in both rows. With m_twoWaySsl off they are not used, so the
            // first row still counts as having no certificate configured.
            settings.m_sslSettings.m_clientCertFile = client.m_chainFile;
            settings.m_sslSettings.m_clientPrivateKeyFile = client.m_keyFile;
            TETSSLSocketFactory factory(settings);
            const std::string outcome =
                KelvoTest::TlsExchange(*factory.CreateSocket("127.0.0.1", server->Port(), nullptr));
            bool keyed = false;
            for (const std::string& key : row.m_keys)
            {
                // Checks whether the outcome ends in the key. The length test has to come first:
                // for an outcome shorter than the key the subtraction would wrap around, and
                // compare would throw std::out_of_range.
                keyed = keyed || ((outcome.size() >= key.size()) &&
                                  (0 == outcome.compare(outcome.size() - key.size(), key.size(), key)));
            }
            EXPECT_TRUE(keyed) << outcome;
            // Besides the key, the text has to help the user: it gives the subject of the
            // certificate that was presented, or says that there was none to present.
            EXPECT_TRUE(Holds(outcome, row.m_twoWay ? "CN=kelvo stranger client" : "none is configured")) << outcome;
        }
        EXPECT_EQ("", server->AllReceived());
    }

    TEST_F(TETSSLSocketTest, TwoWayTlsPresentsTheClientCertificate)
    {
        const auto server = KelvoTest::TlsServerFor(m_ca.IssueServer("good", TlsSocketNames("x", {}, {"127.0.0.1"})), 0,
                                                    m_ca.Root().m_certFile);
        TestCertificateOptions clientOptions = TlsSocketNames("kelvo client");
        clientOptions.m_extendedKeyUsage = "clientAuth";
        const TestCertificate client = m_ca.Issue("client", clientOptions, &m_ca.Intermediate());
        TESettings settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
        // The server is given only the root, while the client certificate comes from the
        // intermediate, so the file with the chain is the one to present.
        settings.m_sslSettings.m_clientCertFile = client.m_chainFile;
        // The key file is encrypted, so loading it works only with the password set on the next
        // line.
        settings.m_sslSettings.m_clientPrivateKeyFile = m_ca.WriteEncryptedKey(client, "key secret");
        settings.m_sslSettings.m_clientPrivateKeyPassword = "key secret";

        {
            // Without two-way TLS nothing is loaded and the server refuses the client.
            TETSSLSocketFactory oneWay(settings);
            // Only the failure matters here; the keys it may carry are covered by the test above.
            EXPECT_NE("ok", KelvoTest::TlsExchange(*oneWay.CreateSocket("127.0.0.1", server->Port(), nullptr)));
        }
        settings.m_sslSettings.m_twoWaySsl = true;
        {
            TETSSLSocketFactory twoWay(settings);
            EXPECT_EQ("ok", KelvoTest::TlsExchange(*twoWay.CreateSocket("127.0.0.1", server->Port(), nullptr)));
        }
        const std::vector<KelvoTest::TlsRecordedConnection> connections = server->Connections();
        ASSERT_EQ(2u, connections.size());
        // Connections are recorded in the order they were made: index 0 is the refused one-way
        // attempt and index 1 the two-way one. The ASSERT above keeps this index in range.
        EXPECT_TRUE(Holds(connections[1].m_clientSubject, "kelvo client")) << connections[1].m_clientSubject;

        // A password no OpenSSL message holds (a wrong password can fail as "wrong tag" when the
        // decrypted bytes happen to end in valid padding).
        settings.m_sslSettings.m_clientPrivateKeyPassword = "zq-mistyped-7";
        try
        {
            TETSSLSocketFactory wrong(settings);
            FAIL() << "a wrong key password was accepted";
        }
        catch (const apache::thrift::transport::TETSSLException& e)
        {
            // The private key is loaded in the constructor, so a mistyped password shows before
            // any connection is made. The text has to name the failing call without repeating the
            // password, since error texts end up in logs.
            EXPECT_TRUE(Holds(e.what(), "SSL_CTX_use_PrivateKey_file: ")) << e.what();
            EXPECT_FALSE(Holds(e.what(), "zq-mistyped-7")) << e.what();
        }
    }

    // SNI, keep-alive and the socket's states -----------------------------------------------------

    TEST_F(TETSSLSocketTest, ServerNameIsTheHostDialledUnlessOffOrAnAddress)
    {
        // Both names are in the certificate, so the name check passes for either way of dialling
        // and the rows differ in SNI alone.
        const auto server = KelvoTest::TlsServerFor(m_ca.IssueServer("good", TlsSocketNames("x", {"localhost"}, {"127.0.0.1"})));
        struct Row
        {
            const char* m_host;
            bool m_sni;
            const char* m_sent;
        };
        const Row rows[] = {{"localhost", true, "localhost"}, {"localhost", false, ""}, {"127.0.0.1", true, ""}};
        for (const Row& row : rows)
        {
            TESettings settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
            settings.m_isEnableTlsSni = row.m_sni;
            TETSSLSocketFactory factory(settings);
            EXPECT_EQ("ok", KelvoTest::TlsExchange(*factory.CreateSocket(row.m_host, server->Port(), nullptr)));
        }
        const std::vector<KelvoTest::TlsRecordedConnection> connections = server->Connections();
        ASSERT_EQ(3u, connections.size());
        for (std::size_t i = 0; i < 3; ++i)
        {
            // The exchanges run one after the other, so connection i belongs to row i.
            EXPECT_EQ(rows[i].m_sent, connections[i].m_serverName) << i;
        }
    }

    TEST(TETSocketTest, KeepAliveOptionsReadBack)
    {
        // Serves only as a port that accepts connections; no HTTP is spoken in this test.
        KelvoTest::LoopbackHttpServer listener;
        const auto option = [](int in_fd, int in_level, int in_name) {
            // Stays at -1 if getsockopt fails, so a failure cannot pass for a switched-off option,
            // which reads 0.
            int value = -1;
            socklen_t length = sizeof(value);
            ::getsockopt(in_fd, in_level, in_name, &value, &length);
            return value;
        };
        // The kernel's idle time and interval can be configured per machine, so the expected
        // defaults are read from a socket that has not been tuned.
        const int fresh = ::socket(AF_INET, SOCK_STREAM, 0);
        const int defaultIdle = option(fresh, IPPROTO_TCP, TCP_KEEPIDLE);
        const int defaultInterval = option(fresh, IPPROTO_TCP, TCP_KEEPINTVL);
        ::close(fresh);
        struct Row
        {
            bool m_enabled;
            // The settings are in milliseconds, while the values read back from the socket are in
            // seconds.
            std::uint64_t m_time;
            std::uint64_t m_interval;
            int m_keepAlive;
            int m_idle;
            int m_intervalSeconds;
        };
        // The time and the interval count as a pair: if either is 0, keep-alive is still switched
        // on but both stay at the kernel's defaults. Parts of a second are rounded up, so 1500
        // becomes 2 and 1 becomes 1, never 0. The last row asks for 100000000 seconds and is held
        // to MAX_KEEPALIVE_SECONDS.
        const Row rows[] = {
            {false, 10000, 3000, 0, defaultIdle, defaultInterval},
            {true, 0, 3000, 1, defaultIdle, defaultInterval},
            {true, 10000, 0, 1, defaultIdle, defaultInterval},
            {true, 10000, 3000, 1, 10, 3},
            {true, 1500, 1, 1, 2, 1},
            {true, 100000000000ULL, 3000, 1, TETSocket::MAX_KEEPALIVE_SECONDS, 3},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_time);
            TESettings settings;
            settings.m_isEnableTcpKeepAlive = row.m_enabled;
            settings.m_tcpKeepaliveTime = row.m_time;
            settings.m_tcpKeepaliveInterval = row.m_interval;
            TETSocket socket("127.0.0.1", listener.Port(), settings);
            socket.open();
            // The options are read between open() and close(), while the descriptor is a live one.
            const int fd = socket.getSocketFD();
            EXPECT_EQ(row.m_keepAlive, option(fd, SOL_SOCKET, SO_KEEPALIVE));
            EXPECT_EQ(row.m_idle, option(fd, IPPROTO_TCP, TCP_KEEPIDLE));
            EXPECT_EQ(row.m_intervalSeconds, option(fd, IPPROTO_TCP, TCP_KEEPINTVL));
            socket.close();
        }
    }

    TEST_F(TETSSLSocketTest, NothingGoesOutBeforeTheFirstReadOrWrite)
    {
        const auto server = KelvoTest::TlsServerFor(m_ca.IssueServer("good", TlsSocketNames("x", {}, {"127.0.0.1"})));
        TESettings settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
        TETSSLSocketFactory factory(settings);
        const std::shared_ptr<TETSSLSocket> socket = factory.CreateSocket("127.0.0.1", server->Port(), nullptr);
        // On a socket that is not open, peek answers false and flush does nothing, while read has
        // to throw.
        EXPECT_FALSE(socket->peek());
        socket->flush();
        std::uint8_t byte;
        EXPECT_THROW(socket->read(&byte, 1), apache::thrift::transport::TTransportException);
        socket->open();
        // Now there is a connection but no handshake yet. If peek or flush started one, the count
        // at the end could be 3 instead of 2.
        EXPECT_FALSE(socket->peek());
        socket->flush();
        socket->close();
        // Closing a socket that is already closed has to pass without an exception.
        socket->close();
        // Closed and opened again: a new handshake each time.
        EXPECT_EQ("ok", KelvoTest::TlsExchange(*socket));
        EXPECT_EQ("ok", KelvoTest::TlsExchange(*socket));
        // The first connection never saw a handshake (the two that did finished before their
        // echoes came back).
        int handshakes = 0;
        for (const KelvoTest::TlsRecordedConnection& connection : server->Connections())
        {
            handshakes += connection.m_handshakeDone ? 1 : 0;
        }
        EXPECT_EQ(2, handshakes);
    }

    // Factory and variants --------------------------------------------------------------------------

    TEST_F(TETSSLSocketTest, FactoryMakesTheVariantTheSettingsAskFor)
    {
        KelvoTest::RecordingLogger log;
        TESettings settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
        settings.m_isEnableDebugLogging = true;
        // The count is static and covers the whole process, so it is compared with its earlier
        // value and not with zero.
        const std::uint64_t before = TETSSLSocketFactory::GetLiveFactoryCount();
        {
            TETSSLSocketFactory factory(settings);
            EXPECT_EQ(before + 1, TETSSLSocketFactory::GetLiveFactoryCount());
            // Creating a socket does not connect, so "h" and port 1 need not exist. The debug
            // variant takes both the setting and a logger: the same call with a null logger gives
            // the plain socket below.
            EXPECT_NE(nullptr, dynamic_cast<TETSSLDebugSocket*>(factory.CreateSocket("h", 1, &log).get()));
            const std::shared_ptr<TETSSLSocket> plain = factory.CreateSocket("h", 1, nullptr);
            EXPECT_EQ(nullptr, dynamic_cast<TETSSLDebugSocket*>(plain.get()));
            EXPECT_EQ(nullptr, dynamic_cast<TETSSLErrorEmulationSocket*>(plain.get()));
            // Changed after the factory was built and still obeyed by the next CreateSocket, so
            // the factory reads this flag from the caller's object, which has to outlive it.
            // Emulation is chosen even though debug logging is on as well.
            settings.m_testClientSettings.m_isEnableSslErrorEmulation = true;
            EXPECT_NE(nullptr, dynamic_cast<TETSSLErrorEmulationSocket*>(factory.CreateSocket("h", 1, &log).get()));
        }
        EXPECT_EQ(before, TETSSLSocketFactory::GetLiveFactoryCount());
    }

    TEST_F(TETSSLSocketTest, EmulationSocketFailsOneReadOnDemand)
    {
        const auto server = KelvoTest::TlsServerFor(m_ca.IssueServer("good", TlsSocketNames("x", {}, {"127.0.0.1"})));
        KelvoTest::RecordingLogger log;
        TESettings settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
        // This flag selects the socket variant when the socket is created; the one set further
        // down arms a single failure.
        settings.m_testClientSettings.m_isEnableSslErrorEmulation = true;
        TETSSLSocketFactory factory(settings);
        const std::shared_ptr<TETSSLSocket> socket = factory.CreateSocket("127.0.0.1", server->Port(), &log);
        // Set when the socket already exists, so the socket looks at the shared settings as it
        // works and not only when it is made.
        settings.m_testClientSettings.m_isEmulateSslError = true;
        const std::string outcome = KelvoTest::TlsExchange(*socket);
        // The error comes from the read, so the write before it went through. The empty brackets
        // show that the emulated error carries no key.
        EXPECT_EQ("SSL_read: Emulated SSL error message. []", outcome);
        // The socket clears the flag as it fails, which uses the failure up: after close(), the
        // next exchange opens a new connection and succeeds.
        EXPECT_FALSE(settings.m_testClientSettings.m_isEmulateSslError);
        socket->close();
        EXPECT_EQ("ok", KelvoTest::TlsExchange(*socket));
    }

    TEST(TETSSLDebugSocketTest, TrafficIsLoggedWithoutSecrets)
    {
        struct Row
        {
            std::string m_bytes;
            std::string m_logged;
        };
        // Text that begins like an HTTP request or response is logged header by header, with
        // credentials, cookies and tokens replaced by "***" and a body reduced to its size. A
        // header cut off before its line end, as in "X-Token: partial", is masked too. Anything
        // else is logged as a count alone, even a lone "Authorization: Basic abc" line, which
        // makes 26 bytes with its line end. The length 16 is given explicitly because that literal
        // contains zero bytes.
        const Row rows[] = {
            {"POST /cli HTTP/1.1\r\nHost: srv:443\r\nAuthorization: Basic dXNlcjpzZWNyZXQ=\r\nCookie: a=b\r\n"
             "Content-Length: 4\r\nUser-Agent: UA\r\n\r\nbody",
             "POST /cli HTTP/1.1\nHost: srv:443\nAuthorization: ***\nCookie: ***\nContent-Length: 4\nUser-Agent: UA\n"
             "[4 body bytes]"},
            {"HTTP/1.1 200 OK\r\nSet-Cookie: s=secret\r\nContent-Type: application/x-thrift\r\n\r\n",
             "HTTP/1.1 200 OK\nSet-Cookie: ***\nContent-Type: application/x-thrift"},
            {"HTTP/1.1 200 OK\r\nX-Token: partial", "HTTP/1.1 200 OK\nX-Token: ***"},
            {std::string("\x05\x00\x00\x00\x0cuser\0secret", 16), "[16 bytes]"},
            {"Authorization: Basic abc\r\n", "[26 bytes]"},
            {"", "[0 bytes]"},
        };
        for (const Row& row : rows)
        {
            // Data and size are passed separately, so zero bytes do not cut the traffic short and
            // the empty row is a call with size 0.
            EXPECT_EQ(row.m_logged, TETSSLDebugSocket::MaskTrafficForLog(
                                        reinterpret_cast<const std::uint8_t*>(row.m_bytes.data()), row.m_bytes.size()));
        }
    }

    TEST_F(TETSSLSocketTest, DebugSocketLogsCountsNotBytes)
    {
        const auto server = KelvoTest::TlsServerFor(m_ca.IssueServer("good", TlsSocketNames("x", {}, {"127.0.0.1"})));
        KelvoTest::RecordingLogger log;
        TESettings settings = KelvoTest::TlsSettingsTrusting(m_ca.Root().m_certFile);
        settings.m_isEnableDebugLogging = true;
        TETSSLSocketFactory factory(settings);
        EXPECT_EQ("ok", KelvoTest::TlsExchange(*factory.CreateSocket("127.0.0.1", server->Port(), &log)));
        // The four bytes of "ping" do not begin like HTTP, so the log holds their count where the
        // data would stand.
        EXPECT_TRUE(KelvoTest::AnyLogContains(log, "Written 4 bytes of data. \nData Begin \n[4 bytes]\nData End"));
        EXPECT_TRUE(KelvoTest::AnyLogContains(log, "Entering SSL_read"));
        // The server sends the same word back, so this covers the bytes read as well as those
        // written.
        EXPECT_FALSE(KelvoTest::AnyLogContains(log, "ping"));
    }
}
