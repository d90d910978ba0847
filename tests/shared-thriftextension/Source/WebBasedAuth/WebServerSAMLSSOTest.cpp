// The SAML and Oracle Cloud kinds of the local sign-in listener.

#include <gtest/gtest.h>

#include "Support/RecordingLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebBasedAuthTestSupport.h"
#include "shared-thriftextension/Source/WebBasedAuth/WebServerOCI.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/TETestSupport.h"

namespace
{
    using Kelvo::ThriftExtension::TESettings;
    using Kelvo::ThriftExtension::WebServerOCI;
    using Kelvo::ThriftExtension::WebServerSAMLSSO;
    using KelvoTest::Exchange;
    using KelvoTest::FirstParameterOf;
    using KelvoTest::GetRequest;
    using KelvoTest::LoopbackClient;

    // Content-Length is the byte count of the body, so "status=false" is announced as 12. With
    // in_withLength false the field is left out and the body follows the blank line unannounced.
    std::string PostRequest(const std::string& in_body, int in_port, bool in_withLength = true)
    {
        return "POST / HTTP/1.1\r\nHost: localhost:" + std::to_string(in_port) + "\r\n" +
               (in_withLength ? "Content-Length: " + std::to_string(in_body.size()) + "\r\n" : std::string()) + "\r\n" + in_body;
    }

    /// base64url without padding.
    std::string Base64Url(const std::string& in_text)
    {
        std::string text;
        Kelvo::DriverSupport::DSCryptoUtils::Base64Encode(reinterpret_cast<const std::uint8_t*>(in_text.data()), in_text.size(), text);
        for (char& character : text)
        {
            // The base64url alphabet differs from plain base64 in two characters: '-' stands for
            // '+' and '_' for '/'.
            character = ('+' == character) ? '-' : (('/' == character) ? '_' : character);
        }
        // Removes the padding, so "x", which encodes to "eA==", becomes "eA".
        while (!text.empty() && ('=' == text.back()))
        {
            text.pop_back();
        }
        return text;
    }

    // Joins header, payload and a fixed third part with dots. The third part is not computed from
    // the other two, so the tests can rely on the payload alone.
    std::string Jwt(const std::string& in_payload)
    {
        return Base64Url("{\"alg\":\"none\"}") + "." + Base64Url(in_payload) + ".c2ln";
    }

    class WebServerSAMLSSOTest : public ::testing::Test
    {
    protected:
        // The listeners of the tests take these settings and a pointer to the log. Fixture members
        // outlive the locals of a test body, so both are still there when a listener is destroyed.
        TESettings m_settings;
        KelvoTest::RecordingLogger m_log;
    };

    TEST_F(WebServerSAMLSSOTest, FormBodiesGiveTheirPages)
    {
        struct Case
        {
            std::string m_body;
            const char* m_page;
            const char* m_token;
            const char* m_status;
        };
        // A message is escaped before it enters the page: "%3Cscript%3E" decodes to "<script>" and
        // appears as "&lt;script&gt;". Without a message the page points to the server logs
        // instead.
        const Case cases[] = {
            {"token=t1&status=true&message=", "Successfully authenticated. You may close this window.</body><script>", "t1", "true"},
            {"status=false&message=Denied", "<body>Authentication failed.Denied You may close this window.</body>", "", "false"},
            {"status=false&message=%3Cscript%3E", "Authentication failed.&lt;script&gt; You may close", "", "false"},
            {"status=false", "Authentication failed. Please check server logs for details. You may close", "", "false"},
        };
        for (const Case& test : cases)
        {
            // A new listener for each body keeps the token and status of one case from satisfying
            // the next.
            WebServerSAMLSSO server(m_settings, &m_log, 0, 0);
            server.Start();
            const std::string reply = Exchange(server.GetPort(), PostRequest(test.m_body, server.GetPort()));
            EXPECT_NE(std::string::npos, reply.find(test.m_page)) << reply;
            EXPECT_EQ(0u, reply.find("HTTP/1.1 200 OK\r\nConnection: close\r\n"));
            // Ends the listener before its results are read, so that no connection can still
            // change them.
            server.Interrupt();
            EXPECT_EQ(test.m_token, server.GetToken());
            EXPECT_EQ(test.m_status, server.GetStatus());
        }
    }

    TEST_F(WebServerSAMLSSOTest, BodyWithoutContentLengthIsNotRead)
    {
        WebServerSAMLSSO server(m_settings, &m_log, 0, 0);
        server.Start();
        // The missing length makes the listener close the connection without sending a byte,
        // although the body itself holds a token.
        EXPECT_EQ("", Exchange(server.GetPort(), PostRequest("token=t1&status=true", server.GetPort(), false)));
        server.Interrupt();
        EXPECT_EQ("", server.GetToken());
        ASSERT_NE(nullptr, server.GetErrorException());
        // The error's first parameter is a text that collects the failures of the connections, so
        // the key is searched for in it and not compared as a whole.
        EXPECT_NE(std::string::npos, FirstParameterOf(*server.GetErrorException()).find("TEWebServerNoContentLength"));
    }

    TEST_F(WebServerSAMLSSOTest, ContentLengthAboveTheCapIsRefused)
    {
        WebServerSAMLSSO server(m_settings, &m_log, 0, 0);
        server.Start();
        // With its 70 KiB token the body has 6 + 71680 + 12 = 71698 bytes, and the Content-Length
        // field says so truthfully.
        const std::string body = "token=" + std::string(70 * 1024, 'a') + "&status=true";
        LoopbackClient client(server.GetPort());
        // The result of Send is ignored on purpose: the listener may close before it has taken the
        // whole body. ReadToEnd returns an empty text both after a normal close and after a reset.
        client.Send(PostRequest(body, server.GetPort()));
        EXPECT_EQ("", client.ReadToEnd());
        server.Interrupt();
        EXPECT_EQ("", server.GetToken());
    }

    class WebServerOCITest : public WebServerSAMLSSOTest
    {
    protected:
        std::unique_ptr<WebServerOCI> StartListener()
        {
            auto server = std::make_unique<WebServerOCI>(m_settings, &m_log, 0, 0);
            // The nonce is set before Start, so it is in place before the first connection can be
            // served. It equals the one in m_idToken.
            server->SetExpectedNonce("n-1");
            server->Start();
            return server;
        }

        /// The id_token payload holds "???", whose base64 has '/', so base64url has '_'.
        const std::string m_idToken = Jwt("{\"nonce\":\"n-1\",\"pad\":\"???\"}");
        // The "exp" value of this payload is what GetTokenExpiry has to return once the token is
        // stored.
        const std::string m_securityToken = Jwt("{\"exp\":1900000000}");
    };

    TEST_F(WebServerOCITest, PageThenTokenOnOneConnectionStoresTheToken)
    {
        // Checks the test data itself: without a '_' in the token the decoding of base64url would
        // go untested.
        ASSERT_NE(std::string::npos, m_idToken.find('_'));
        auto server = StartListener();
        const int port = server->GetPort();
        LoopbackClient browser(port);
        browser.Send(GetRequest("/", port));
        // The page leaves the connection open for the next request, so the reply is read by its
        // Content-Length. ReadToEnd would wait here for a close that does not come.
        const std::string page = browser.ReadResponse();
        EXPECT_EQ(0u, page.find("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "));
        // A browser does not send the fragment of an address to the server. The page's script
        // therefore reads it and passes it on as the query of "/token".
        EXPECT_NE(std::string::npos, page.find("\r\n\r\n<script type='text/javascript'>\r\n    hash = window.location.hash\r\n"));
        EXPECT_NE(std::string::npos, page.find("    oReq.open(\"GET\", \"/token?\" + hash);\r\n    oReq.send();\r\n</script>"));

        // Plays the part of the script on the same connection. Both tokens travel in the query.
        browser.Send(GetRequest("/token?id_token=" + m_idToken + "&security_token=" + m_securityToken, port));
        EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 0\r\n\r\n", browser.ReadToEnd());
        // Returns without an Interrupt because the stored token ends the listener.
        server->Join();
        EXPECT_EQ(m_securityToken, server->GetToken());
        EXPECT_EQ(1900000000, server->GetTokenExpiry());
        EXPECT_EQ(nullptr, server->GetErrorException());
    }

    TEST_F(WebServerOCITest, TokenRequestsThatStoreNothing)
    {
        struct Case
        {
            std::string m_query;
            const char* m_error;
        };
        // The security token is valid in each case, so only the id_token can be the reason: a
        // different nonce, no nonce, a payload that is not JSON, a text without a dot and no
        // id_token at all. Two parts joined by a dot are enough to get as far as the JSON parser.
        const Case cases[] = {
            {"id_token=" + Jwt("{\"nonce\":\"other\"}") + "&security_token=" + m_securityToken, "TEOCINonceNotMatch"},
            {"id_token=" + Jwt("{\"pad\":1}") + "&security_token=" + m_securityToken, "TEOCINonceNotMatch"},
            {"id_token=" + Base64Url("x") + "." + Base64Url("not json") + "&security_token=" + m_securityToken, "JSONParseError"},
            {"id_token=abc&security_token=" + m_securityToken, "TEInvalidJWTFormatError"},
            {"security_token=" + m_securityToken, "TEInvalidJWTFormatError"},
        };
        for (const Case& test : cases)
        {
            auto server = StartListener();
            const int port = server->GetPort();
            // A refused token request gets no reply at all, unlike the request without a security
            // token in the next test, which gets an empty 200.
            EXPECT_EQ("", Exchange(port, GetRequest("/token?" + test.m_query, port)));
            server->Interrupt();
            EXPECT_EQ("", server->GetToken());
            ASSERT_NE(nullptr, server->GetErrorException());
            EXPECT_NE(std::string::npos, FirstParameterOf(*server->GetErrorException()).find(test.m_error)) << test.m_error;
        }
    }

    TEST_F(WebServerOCITest, TokenRequestWithoutSecurityTokenLogsMaskedAndEndsWithoutError)
    {
        auto server = StartListener();
        const int port = server->GetPort();
        // The id_token carries the expected nonce, so the request passes that check and fails only
        // for want of a security token.
        const std::string reply = Exchange(port, GetRequest("/token?id_token=" + m_idToken, port));
        EXPECT_NE(std::string::npos, reply.find("Content-Length: 0"));
        server->Interrupt();
        EXPECT_EQ("", server->GetToken());
        EXPECT_TRUE(KelvoTest::AnyLogContains(m_log, "Cannot retrieve token in the header: *****"));
        // The id_token was part of the request, so this fails if the request reaches the log
        // unmasked.
        EXPECT_FALSE(KelvoTest::AnyLogContains(m_log, m_idToken));
    }
}
