// Requests of the HTTP client against the loopback HTTP server: request line, Host, every
// authentication, cookies, custom headers, refused header values and the resend after a TLS
// error.

#include <gtest/gtest.h>

#include <thrift/transport/TSocket.h>

#include "DSI/ConnectionTestSupport.h"
#include "HttpClientTestSupport.h"
#include "generated/TCLIService.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-thriftextension/Source/Utils/TETSSLException.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-driversupport/Source/Core/IDSKerberosTokenFactory.h"

namespace
{
    using namespace Kelvo::ThriftExtension;
    using apache::thrift::transport::TSocket;
    using apache::thrift::transport::TTransport;
    using KelvoTest::HttpLengthResponse;
    using KelvoTest::HttpRecordedRequest;
    using KelvoTest::LoopbackHttpServer;

    /// Tokens "token-1", "token-2", ... one per request.
    class CountingTokenFactory : public Kelvo::DriverSupport::IDSKerberosTokenFactory
    {
    public:
        // Counts before it builds the text, so the first token is "token-1" and m_count equals the
        // number of tokens handed out. Tests use the number in a header to tell which attempt
        // produced it.
        Kelvo::Support::TokenBuffer GetToken() override
        {
            const std::string token = "token-" + std::to_string(++m_count);
            return Kelvo::Support::TokenBuffer(token.data(), static_cast<std::uint32_t>(token.size()));
        }

        int m_count = 0;
    };

    // The encoder works in place, so it gets a copy and the caller's text stays as it was.
    std::string Base64(const std::string& in_text)
    {
        std::string text = in_text;
        TEUtils::Base64EncodeString(text);
        return text;
    }

    /// One request through a client over a TCP socket to the loopback server; the server's
    /// record of it. Without in_withPort the port text is empty (the socket still connects
    /// to the server's port).
    HttpRecordedRequest Exchange(TESettings& io_settings, bool in_withPort = true,
                                 const std::string& in_body = "thrift-body")
    {
        LoopbackHttpServer server;
        // The reply is queued before the client connects, so the server has it ready when the
        // request arrives.
        server.AddReply(HttpLengthResponse("ok"));
        auto socket = std::make_shared<TSocket>("127.0.0.1", server.Port());
        TETHttpClient client(socket, "127.0.0.1", in_withPort ? std::to_string(server.Port()) : "", &io_settings,
                             nullptr);
        client.open();
        client.write(reinterpret_cast<const std::uint8_t*>(in_body.data()), static_cast<std::uint32_t>(in_body.size()));
        client.flush();
        // Two bytes for the two characters of "ok"; readAll would wait for more if the buffer were
        // longer.
        std::uint8_t reply[2];
        client.readAll(reply, 2);
        client.readEnd();
        const std::vector<HttpRecordedRequest> requests = server.Requests();
        // A non-fatal check, because fatal ones can only be used in functions that return void. On
        // failure the next line hands back an empty record instead of reading past the end.
        EXPECT_EQ(1u, requests.size());
        return requests.empty() ? HttpRecordedRequest() : requests[0];
    }

    // Common starting point for the tests that send a request. The values reappear in the expected
    // request line, User-Agent and cookie path, so a change here has to be made there too.
    TESettings BaseSettings()
    {
        TESettings settings;
        settings.m_httpPath = "/cliservice";
        settings.m_httpUserAgent = "QuarventisODBC/1.0";
        return settings;
    }

    // The full address appears in the request line in one case only: a proxy is set, TLS is off
    // and the host is not in the ignore list. Through TLS the proxy would see only a tunnel, so
    // the short path is used and the proxy credentials stay out of the request. The socket still
    // goes straight to the loopback server; the settings change only what is written.
    TEST(TETHttpClientRequestTest, RequestLineAndHostByProxyAndPort)
    {
        struct Row
        {
            const char* m_name;
            bool m_proxy;
            bool m_tls;
            bool m_ignored;
            bool m_withPort;
            bool m_absolute;
        };
        const Row rows[] = {
            {"no proxy", false, false, false, true, false},
            {"no proxy, no port", false, false, false, false, false},
            {"plain proxy", true, false, false, true, true},
            {"plain proxy, no port", true, false, false, false, true},
            {"TLS through the proxy", true, true, false, true, false},
            {"host in the proxy's ignore list", true, false, true, true, false},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            TESettings settings = BaseSettings();
            if (row.m_proxy)
            {
                settings.m_proxySettings = std::make_shared<Kelvo::DriverSupport::Proxy>("proxy.example", 3128);
                settings.m_proxySettings->SetCredentials({"proxy-user", "proxy-pass"});
            }
            // Only the flag is set; the socket stays plain, so the server can read and record the
            // request.
            settings.m_sslSettings.m_enableSSL = row.m_tls;
            settings.m_isHostInProxyIgnoreList = row.m_ignored;
            const HttpRecordedRequest request = Exchange(settings, row.m_withPort);
            if (!row.m_withPort)
            {
                EXPECT_EQ("127.0.0.1", request.Header("Host"));
            }
            else
            {
                // rfind with start position 0 can match at the very beginning only, so this tests
                // for a prefix. The port is chosen at run time, which is why it is not compared.
                EXPECT_EQ(0u, request.Header("Host").rfind("127.0.0.1:", 0));
            }
            const std::string expectedLine =
                "POST " + (row.m_absolute ? "http://" + request.Header("Host") : std::string()) + "/cliservice HTTP/1.1";
            EXPECT_EQ(expectedLine, request.m_requestLine);
            EXPECT_EQ(row.m_absolute, request.HasHeader("Proxy-Authorization"));
            if (row.m_absolute)
            {
                EXPECT_EQ("Basic " + Base64("proxy-user:proxy-pass"), request.Header("Proxy-Authorization"));
            }
            EXPECT_EQ("application/x-thrift", request.Header("Content-Type"));
            EXPECT_EQ("application/x-thrift", request.Header("Accept"));
            EXPECT_EQ("QuarventisODBC/1.0", request.Header("User-Agent"));
            EXPECT_EQ("no-cache", request.Header("Cache-Control"));
            EXPECT_EQ("thrift-body", request.m_body);
        }
    }

    // Each row sets the authentication type, mechanism, flow and token and states which headers
    // the server must see. The basic credential and the token factory are set in every row, so a
    // row also shows that values of another authentication type are left unused.
    TEST(TETHttpClientRequestTest, AuthenticationHeaders)
    {
        // Shared by the rows, so the expected "token-1" of the negotiate row also proves that the
        // "none" and "basic" rows before it took no token.
        CountingTokenFactory tokens;
        struct Row
        {
            const char* m_name;
            std::int32_t m_authType;
            std::int32_t m_mech;
            std::int32_t m_flow;
            std::string m_token;
            bool m_azureValues;
            std::string m_authorization;
            bool m_hasAuthorization;
            bool m_azureHeaders;
        };
        // The Azure headers need flow 4 as well as the two values: the row with the same values
        // and flow 2 sends none. Mechanism 1 sends a token with flow 1, and without a token in
        // flow 0 it sends no header. Mechanism 3 matches no known combination, so even a filled
        // token is not sent.
        const Row rows[] = {
            {"none", 0, 0, 0, "", false, "", false, false},
            {"basic", 1, 0, 0, "", false, "Basic dXNlcjpwdw==", true, false},
            {"negotiate", 2, 0, 0, "", false, "Negotiate " + Base64("token-1"), true, false},
            {"bearer", 3, 0, 2, "access-1", false, "Bearer access-1", true, false},
            {"empty bearer", 3, 0, 2, "", false, "Bearer", true, false},
            {"azure flow 4", 3, 0, 4, "access-2", true, "Bearer access-2", true, true},
            {"azure values but flow 2", 3, 0, 2, "access-3", true, "Bearer access-3", true, false},
            {"mechanism 2", 3, 2, 0, "access-4", false, "Bearer access-4", true, false},
            {"SAML token flow", 3, 1, 1, "access-5", false, "Bearer access-5", true, false},
            {"SAML browser flow without token", 3, 1, 0, "", false, "", false, false},
            {"unknown OAuth combination", 3, 3, 0, "access-6", false, "", false, false},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            TESettings settings = BaseSettings();
            settings.m_httpAuthType = row.m_authType;
            settings.m_oauthMech = row.m_mech;
            settings.m_oauthFlow = row.m_flow;
            settings.m_accessToken = row.m_token;
            // Expected in the header exactly as given here; the client adds "Basic " but does not
            // encode the value again.
            settings.m_basicCredential = "dXNlcjpwdw==";
            settings.m_kerberosTokenFactory = &tokens;
            if (row.m_azureValues)
            {
                settings.m_oauthSettings.m_values[u"AzureSPManagementToken"] = u"management";
                settings.m_oauthSettings.m_values[u"azure_workspace_resource_id"] = u"/workspace/1";
            }
            const HttpRecordedRequest request = Exchange(settings);
            EXPECT_EQ(row.m_hasAuthorization, request.HasHeader("Authorization"));
            if (row.m_hasAuthorization)
            {
                // The header value as sent, also when the token is empty ("Bearer ").
                EXPECT_EQ(row.m_authorization, request.Header("Authorization").substr(0, row.m_authorization.size()));
            }
            EXPECT_EQ(row.m_azureHeaders, request.HasHeader("X-Quarventis-Azure-SP-Management-Token"));
            EXPECT_EQ(row.m_azureHeaders, request.HasHeader("X-Quarventis-Azure-Workspace-Resource-Id"));
            if (row.m_azureHeaders)
            {
                EXPECT_EQ("management", request.Header("X-Quarventis-Azure-SP-Management-Token"));
                EXPECT_EQ("/workspace/1", request.Header("X-Quarventis-Azure-Workspace-Resource-Id"));
            }
        }
    }

    // Looks at the raw header lines to prove that an empty token still gives "Authorization:
    // Bearer " with its trailing blank. The mechanism, flow and token are left at their defaults.
    TEST(TETHttpClientRequestTest, EmptyBearerIsSentAsItStands)
    {
        TESettings settings = BaseSettings();
        settings.m_httpAuthType = 3;
        const HttpRecordedRequest request = Exchange(settings);
        bool found = false;
        for (const std::string& line : request.m_headers)
        {
            found = found || ("Authorization: Bearer " == line);
        }
        EXPECT_TRUE(found);
    }

    // Sends two requests through one client. The first has no cookie yet and so carries the
    // Authorization header in every row; the second carries the cookie from the first reply and
    // drops the header when the row's settings allow it.
    TEST(TETHttpClientRequestTest, ReplacementCookieSuppressesTheAuthorizationHeader)
    {
        struct Row
        {
            const char* m_name;
            std::string m_replacement;
            bool m_removeAuthHeader;
            bool m_hasAuthorization;
        };
        // The third row names a cookie that is in the accepted list but that the server does not
        // set, so it cannot stand in for the header. An empty name lets any live cookie do so, and
        // with the removal switched off the cookie and the header travel together.
        const Row rows[] = {
            {"named cookie is live", "KNOXSESSIONID", true, false},
            {"any cookie when none is named", "", true, false},
            {"another cookie is named", "JSessionID", true, true},
            {"removal off", "KNOXSESSIONID", false, true},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            TESettings settings = BaseSettings();
            settings.m_httpAuthType = 1;
            settings.m_basicCredential = "Y3JlZA==";
            settings.m_httpAuthCookies = "KNOXSESSIONID,JSessionID";
            settings.m_removeAuthHeader = row.m_removeAuthHeader;
            settings.m_httpSettings.m_authorizationHeaderReplacementCookie = row.m_replacement;
            // The client seeds empty records: the server's cookie comes with the first reply.
            LoopbackHttpServer server;
            // The cookie's path equals the request path from BaseSettings, so the cookie applies
            // to the second request.
            server.AddReply(HttpLengthResponse("ok", "200 OK", "Set-Cookie: KNOXSESSIONID=abc; Path=/cliservice\r\n"));
            server.AddReply(HttpLengthResponse("ok"));
            auto socket = std::make_shared<TSocket>("127.0.0.1", server.Port());
            TETHttpClient client(socket, "127.0.0.1", "", &settings, nullptr);
            client.open();
            // The loop keeps the same client and settings, since the cookie from the first reply
            // has to be remembered for the second request.
            for (int i = 0; i < 2; ++i)
            {
                client.write(reinterpret_cast<const std::uint8_t*>("x"), 1);
                client.flush();
                std::uint8_t reply[2];
                client.readAll(reply, 2);
                client.readEnd();
            }
            const std::vector<HttpRecordedRequest> requests = server.Requests();
            ASSERT_EQ(2u, requests.size());
            EXPECT_TRUE(requests[0].HasHeader("Authorization"));
            EXPECT_FALSE(requests[0].HasHeader("Cookie"));
            // Only the name and value go back to the server; the path is left out, and the second
            // accepted cookie, which has no value, is not sent.
            EXPECT_EQ("KNOXSESSIONID=abc", requests[1].Header("Cookie"));
            EXPECT_EQ(row.m_hasAuthorization, requests[1].HasHeader("Authorization"));
        }
    }

    // The custom headers are given as X-B, X-A and must arrive sorted by name as the last two
    // lines, after everything that the client writes itself.
    TEST(TETHttpClientRequestTest, CustomHeadersAndSsoIdentifierInOrder)
    {
        TESettings settings = BaseSettings();
        settings.m_customHttpHeaders = {{"X-B", "2"}, {"X-A", "1"}};
        // Given with a leading blank, yet read back from the recorded header without it.
        settings.m_samlSettings.m_ssoClientIdentifier = " client-7";
        const HttpRecordedRequest request = Exchange(settings);
        EXPECT_EQ("client-7", request.Header("X-Hive-Client-Identifier"));
        // Guards the index below: with fewer than two headers, size() - 2 would wrap around to a
        // huge number.
        ASSERT_GE(request.m_headers.size(), 2u);
        EXPECT_EQ("X-A: 1", request.m_headers[request.m_headers.size() - 2]);
        EXPECT_EQ("X-B: 2", request.m_headers.back());
    }

    // A line break inside a name or value would end the header early and turn the rest into a
    // header of its own, such as "X-Injected: 2". Each row puts a control character in through a
    // different setting; the send must fail with the same error key and write nothing, not even
    // the headers that come before the bad one.
    TEST(TETHttpClientRequestTest, LineBreaksInHeadersAreRefusedBeforeAnythingIsSent)
    {
        struct Row
        {
            const char* m_name;
            std::function<void(TESettings&)> m_set;
        };
        const Row rows[] = {
            {"custom value", [](TESettings& s) { s.m_customHttpHeaders["X-A"] = "1\r\nX-Injected: 2"; }},
            {"custom name", [](TESettings& s) { s.m_customHttpHeaders["X-A\nB"] = "1"; }},
            {"NUL in value", [](TESettings& s) { s.m_customHttpHeaders["X-A"] = std::string("a\0b", 3); }},
            {"SSO identifier", [](TESettings& s) { s.m_samlSettings.m_ssoClientIdentifier = " id\r\nX: y"; }},
            {"bearer token", [](TESettings& s) {
                 s.m_httpAuthType = 3;
                 s.m_accessToken = "tok\nX: y";
             }},
            {"cookie value", [](TESettings& s) {
                 s.m_httpAuthCookies = "C";
                 s.m_httpSettings.m_cookies["C"].m_value = "v\rX";
             }},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            KelvoTest::ScriptedHttpClient client(HttpLengthResponse("ok"));
            row.m_set(client.m_settings);
            if (!client.m_settings.m_httpSettings.m_cookies.empty())
            {
                // Seeded by the constructor already: put the bad value in again.
                client.m_settings.m_httpSettings.m_cookies["C"].m_value = "v\rX";
            }
            const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { client.Send(); });
            EXPECT_EQ("TEInvalidHTTPHeader", failure.m_keyOrText);
            EXPECT_TRUE(client.m_inner->m_written.empty());
        }
    }

    // Authentication type 2 with no factory set has to end in a clear error before any byte is
    // written, not in a request without a token.
    TEST(TETHttpClientRequestTest, NegotiateWithoutTokenFactoryIsRefused)
    {
        KelvoTest::ScriptedHttpClient client(HttpLengthResponse("ok"));
        client.m_settings.m_httpAuthType = 2;
        const KelvoTest::Failure failure = KelvoTest::CaptureFailure([&] { client.Send(); });
        EXPECT_EQ("TEKrbTokenFactoryNotInitialized", failure.m_keyOrText);
        EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, failure.m_state);
        EXPECT_TRUE(client.m_inner->m_written.empty());
    }

    /// A socket whose first writes fail as a dropped TLS connection does; the flush can be
    /// made to fail too.
    class DroppingSocket : public apache::thrift::transport::TVirtualTransport<DroppingSocket>
    {
    public:
        // in_failingWrites counts calls to write, not requests: with 1 the first call throws and
        // later ones pass through, with 2 the second call throws as well.
        DroppingSocket(std::uint16_t in_port, int in_failingWrites, bool in_failFlush) :
            m_socket(std::make_shared<TSocket>("127.0.0.1", in_port)),
            m_failingWrites(in_failingWrites),
            m_failFlush(in_failFlush)
        {
        }

        bool isOpen() const override
        {
            return m_socket->isOpen();
        }

        // Counted before the real open, so m_opens includes an attempt that fails. One means that
        // the client did not reconnect, two that it reopened the connection once.
        void open() override
        {
            ++m_opens;
            m_socket->open();
        }

        void close() override
        {
            m_socket->close();
        }

        // Not marked override: TVirtualTransport takes the derived class as its parameter and
        // routes the virtual calls to its plain read and write.
        std::uint32_t read(std::uint8_t* out_buffer, std::uint32_t in_length)
        {
            return m_socket->read(out_buffer, in_length);
        }

        void write(const std::uint8_t* in_buffer, std::uint32_t in_length)
        {
            // Throws before anything reaches the real socket, so the server sees no part of the
            // failed attempt.
            if (m_failingWrites > 0)
            {
                --m_failingWrites;
                throw apache::thrift::transport::TETSSLException("SSL_write: connection reset by peer");
            }
            m_socket->write(in_buffer, in_length);
        }

        void flush() override
        {
            // By now write has handed the bytes to the real socket, so the server may already have
            // the request although the caller gets an error. That is the difference from a failed
            // write.
            if (m_failFlush)
            {
                throw apache::thrift::transport::TETSSLException("SSL flush failed");
            }
            m_socket->flush();
        }

        std::shared_ptr<TSocket> m_socket;
        // Failures still to come; each failing write takes one off.
        int m_failingWrites;
        bool m_failFlush;
        int m_opens = 0;
    };

    // One failing write, then a working connection. The client has to reopen the transport and
    // send the whole request again, headers and body, without the caller noticing.
    TEST(TETHttpClientRequestTest, TlsWriteFailureIsSentOnceMoreWithAFreshToken)
    {
        LoopbackHttpServer server;
        server.AddReply(HttpLengthResponse("ok"));
        CountingTokenFactory tokens;
        TESettings settings = BaseSettings();
        settings.m_httpAuthType = 2;
        settings.m_kerberosTokenFactory = &tokens;
        auto socket = std::make_shared<DroppingSocket>(server.Port(), 1, false);
        TETHttpClient client(socket, "127.0.0.1", "", &settings, nullptr);
        client.open();
        client.write(reinterpret_cast<const std::uint8_t*>("body"), 4);
        client.flush();
        std::uint8_t reply[2];
        client.readAll(reply, 2);
        const std::vector<HttpRecordedRequest> requests = server.Requests();
        ASSERT_EQ(1u, requests.size());
        // The failed attempt used up "token-1". Finding "token-2" shows that the headers were
        // built anew for the second attempt instead of being repeated from a buffer.
        EXPECT_EQ("Negotiate " + Base64("token-2"), requests[0].Header("Authorization"));
        EXPECT_EQ("body", requests[0].m_body);
        // One open by the test and one by the client before it sent again.
        EXPECT_EQ(2, socket->m_opens);
    }

    // Sets the limits of the resend: it happens once, and only for a failure while writing. No
    // reply is queued because neither part gets as far as reading one.
    TEST(TETHttpClientRequestTest, SecondTlsFailureAndFailedFlushAreReported)
    {
        LoopbackHttpServer server;
        TESettings settings = BaseSettings();
        {
            // Two failures use up the first attempt and its single repetition. The second
            // exception reaches the caller, and the open count of 2 shows that no third attempt
            // was made.
            auto socket = std::make_shared<DroppingSocket>(server.Port(), 2, false);
            TETHttpClient client(socket, "127.0.0.1", "", &settings, nullptr);
            client.open();
            client.write(reinterpret_cast<const std::uint8_t*>("body"), 4);
            EXPECT_THROW(client.flush(), apache::thrift::transport::TETSSLException);
            EXPECT_EQ(2, socket->m_opens);
        }
        {
            // Once flushed the request may have run on the server: never sent again.
            auto socket = std::make_shared<DroppingSocket>(server.Port(), 0, true);
            TETHttpClient client(socket, "127.0.0.1", "", &settings, nullptr);
            client.open();
            client.write(reinterpret_cast<const std::uint8_t*>("body"), 4);
            EXPECT_THROW(client.flush(), apache::thrift::transport::TETSSLException);
            EXPECT_EQ(1, socket->m_opens);
        }
    }

    // Drives the HTTP client from the generated Thrift client, with a chunked reply. The protocol
    // layer writes and reads in small pieces that match neither the request nor the chunks, so the
    // transport has to gather the writes into one request and join the chunks into one message.
    TEST(TETHttpClientRequestTest, GeneratedClientCallsThroughTheTransport)
    {
        namespace cli = apache::hive::service::cli::thrift;
        // The reply the server sends: a real OpenSession reply, encoded by the generated code.
        auto encoded = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
        apache::thrift::protocol::TBinaryProtocol writer(encoded);
        cli::TOpenSessionResp response;
        response.status.statusCode = cli::TStatusCode::SUCCESS_STATUS;
        response.serverProtocolVersion = cli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V8;
        cli::TCLIService_OpenSession_result result;
        result.success = response;
        // The generated code writes an optional field only when its flag is set; without this line
        // the reply would hold no result.
        result.__isset.success = true;
        writer.writeMessageBegin("OpenSession", apache::thrift::protocol::T_REPLY, 0);
        result.write(&writer);
        writer.writeMessageEnd();
        const std::string body = encoded->getBufferAsString();

        LoopbackHttpServer server;
        server.AddReply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                        [&] {
                            // Two chunks, split inside the message.
                            const std::size_t half = body.size() / 2;
                            char size[32];
                            std::string chunks;
                            // Chunk sizes are hexadecimal. For a body of 101 bytes, half is 50, so
                            // the first chunk is announced as "32" and the second, with 51 bytes,
                            // as "33;ext=1".
                            std::snprintf(size, sizeof(size), "%zx\r\n", half);
                            chunks += size + body.substr(0, half) + "\r\n";
                            // Subtracting instead of halving again keeps the odd byte. The
                            // ";ext=1" is a chunk extension that the client has to skip when it
                            // reads the size.
                            std::snprintf(size, sizeof(size), "%zx;ext=1\r\n", body.size() - half);
                            // The chunk of size 0 and the blank line after it end the body;
                            // without them the client could not tell that the reply is complete.
                            chunks += size + body.substr(half) + "\r\n0\r\n\r\n";
                            return chunks;
                        }());
        TESettings settings = BaseSettings();
        auto socket = std::make_shared<TSocket>("127.0.0.1", server.Port());
        // Held by a shared pointer because the protocol object below shares ownership of its
        // transport.
        auto client = std::make_shared<TETHttpClient>(socket, "127.0.0.1", "", &settings, nullptr);
        client->open();
        cli::TCLIServiceClient service(std::make_shared<apache::thrift::protocol::TBinaryProtocol>(client));
        cli::TOpenSessionResp received;
        cli::TOpenSessionReq request;
        request.client_protocol = cli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V8;
        service.OpenSession(received, request);
        EXPECT_EQ(cli::TProtocolVersion::HIVE_CLI_SERVICE_PROTOCOL_V8, received.serverProtocolVersion);
        ASSERT_EQ(1u, server.Requests().size());
        // The body length announced in the header must cover the sum of the small writes, so it is
        // compared with the number of bytes recorded.
        EXPECT_EQ(std::to_string(server.Requests()[0].m_body.size()), server.Requests()[0].Header("Content-Length"));
    }
}

namespace
{
    using namespace Kelvo::ThriftExtension;

    // Opens the client over a transport in memory and checks how the web server timeout of a
    // browser sign-in changes. SAML keeps it in a field, OAuth in a value stored under a key. A
    // login timeout replaces it, less the time already spent: 60 leaves 60, or 59 after a slow
    // open. Client credentials use no browser, so nothing is stored for them.
    TEST(TETHttpClientRequestTest, OpenAccountsTheSignInTime)
    {
        struct Row
        {
            const char* m_name;
            std::int32_t m_mech;
            std::int32_t m_flow;
            bool m_samlAdjust;
            std::uint32_t m_loginTimeout;
            bool m_changed;
        };
        const Row rows[] = {
            {"SAML, no login timeout", 1, 0, true, 0, true},
            {"SAML with login timeout", 1, 0, true, 60, true},
            {"SAML without the adjustment flag", 1, 0, false, 60, false},
            {"browser OAuth, no login timeout", 0, 3, false, 0, true},
            {"browser OAuth with login timeout", 0, 3, false, 60, true},
            {"client credentials", 0, 2, false, 60, false},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            TESettings settings;
            settings.m_httpAuthType = 3;
            settings.m_oauthMech = row.m_mech;
            settings.m_oauthFlow = row.m_flow;
            // For SAML the change depends on this flag; without it the 120 set below has to
            // survive the open.
            settings.m_samlSettings.m_extraSamlFlag = row.m_samlAdjust;
            settings.m_samlSettings.m_ssoWebServerTimeout = 120;
            settings.m_ssoLoginTimeout = row.m_loginTimeout;
            TETHttpClient client(std::make_shared<KelvoTest::ScriptedTransport>(), "h", "", &settings, nullptr);
            client.open();
            // Whole seconds spent opening: none on a transport in memory, at most one on a
            // slow machine.
            std::int64_t stored = -1;
            // -1 stays when the OAuth key is absent, which tells "not stored" apart from a stored
            // 0.
            if (1 == row.m_mech)
            {
                stored = settings.m_samlSettings.m_ssoWebServerTimeout;
            }
            else if (settings.m_oauthSettings.HasValue(u"OAuthWebserverTimeout"))
            {
                stored = std::stoll(settings.m_oauthSettings.GetValue(u"OAuthWebserverTimeout").GetAsUTF8());
            }
            if (!row.m_changed)
            {
                // 120 is the untouched SAML field, -1 the absent OAuth value; either one means
                // that open left the timeout alone.
                EXPECT_TRUE((120 == stored) || (-1 == stored)) << stored;
            }
            else if (0 == row.m_loginTimeout)
            {
                // Without a login timeout the SAML row must end at 0 and not at its initial 120,
                // and the OAuth row must have stored a 0 rather than nothing.
                EXPECT_EQ(0, stored);
            }
            else
            {
                // Allows for one whole second having passed: with 60 the stored value may be 59 or
                // 60, but not more than the login timeout itself.
                EXPECT_LE(row.m_loginTimeout - 1, stored);
                EXPECT_GE(row.m_loginTimeout, stored);
            }
        }
    }
}
