/*
 * These tests call the static helpers of DSCURLUtils and DSCURLSSLUtils directly, without opening
 * a connection. The first tests pin down how header and trace text is masked and what the libcurl
 * debug callback writes to a logger. The later ones check the logged libcurl version data and the
 * mapping from a CURLcode plus SSL settings to an exception. Log checks go through a recording
 * logger, whose messages are joined into one string and searched.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Support/RecordingLogger.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/SSL/DSCURLSSLUtils.h"
#include "shared-driversupport/Source/SSL/DSCURLUtils.h"

namespace
{
    using Kelvo::DriverSupport::DSCURLSSLUtils;
    using Kelvo::DriverSupport::DSCURLUtils;

    // Matching ignores case and looks only at the name that starts a line. That is why lower-case
    // "authorization" is masked, while "X-Other: Authorization: kept" passes through although a
    // sensitive name appears in its value.
    TEST(DSCURLUtilsTest, SensitiveHeaderValuesAreMaskedLineByLine)
    {
        const std::string text = "POST /token HTTP/1.1\r\nHost: idp\r\nauthorization: Basic abc\r\nProxy-Authorization: Negotiate x\r\n"
                                 "Cookie: a=b\r\nSet-Cookie: s=t; Path=/\nX-Quarventis-Azure-SP-Management-Token: m\r\n"
                                 "X-Other: Authorization: kept\r\n\r\n";
        // A masked line loses its value and its carriage return; other lines keep theirs.
        EXPECT_EQ("POST /token HTTP/1.1\r\nHost: idp\r\nauthorization: **********\nProxy-Authorization: **********\n"
                  "Cookie: **********\nSet-Cookie: **********\nX-Quarventis-Azure-SP-Management-Token: **********\n"
                  "X-Other: Authorization: kept\r\n\r\n",
                  DSCURLUtils::MaskSensitiveHeaderValues(text, DSCURLUtils::GetSensitiveHeaderNames()));
        // The output keeps the spelling of the input, not that of the name set, and gains a line
        // feed although the input had none.
        EXPECT_EQ("Authorization: **********\n", DSCURLUtils::MaskSensitiveHeaderValues("Authorization: x", {"authorization"}));
    }

    TEST(DSCURLUtilsTest, TheDebugCallbackLogsHeadersMaskedAndDataBySizeOnly)
    {
        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
        // The context holds only pointers to the logger and the name set, so both must outlive the
        // callback calls. The final true asks for data to be logged by size only.
        Kelvo::DriverSupport::DSCURLDebugCallbackData context{&logger, &DSCURLUtils::GetSensitiveHeaderNames(), true};
        char header[] = "Authorization: Bearer secret-token\r\n";
        char body[] = "access_token=secret-token";
        // The hex escape ends at "s", which is not a hex digit, so the searched word stays intact
        // after the three leading bytes.
        char tls[] = "\x16\x03\x01secret-token";
        // Text is taken by its length: the byte after it is never read.
        char text[] = "Connected\0secret-token";
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_HEADER_OUT, header, sizeof(header) - 1, &context);
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_DATA_OUT, body, sizeof(body) - 1, &context);
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_SSL_DATA_OUT, tls, sizeof(tls) - 1, &context);
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_TEXT, text, 9, &context);
        // A null context must be tolerated: the call has nowhere to log and simply has to return.
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_TEXT, text, 9, nullptr);
        std::string all;
        for (const auto& entry : logger.Entries())
        {
            all += entry.m_message + "\n";
        }
        // One search covers the header, the body, the SSL data and the bytes behind the text's
        // length, since each of them carries the same word.
        EXPECT_EQ(std::string::npos, all.find("secret-token")) << all;
        EXPECT_NE(std::string::npos, all.find("Authorization: **********"));
        // The body is "access_token" (12) plus "=" (1) plus "secret-token" (12), which makes 25
        // bytes; sizeof would also count the terminator, hence the minus 1 in the call.
        EXPECT_NE(std::string::npos, all.find("Byte size: \n25"));
        EXPECT_NE(std::string::npos, all.find("Info type: CURLINFO_SSL_DATA_OUT"));
        EXPECT_NE(std::string::npos, all.find("Info data: \nConnected\n"));

        // With the logger at info level the same header must leave no entry at all, not even a
        // masked one.
        KelvoTest::RecordingLogger quiet(Kelvo::Support::LOG_INFO);
        Kelvo::DriverSupport::DSCURLDebugCallbackData quietContext{&quiet, &DSCURLUtils::GetSensitiveHeaderNames(), true};
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_HEADER_OUT, header, sizeof(header) - 1, &quietContext);
        EXPECT_TRUE(quiet.Entries().empty());
    }

    TEST(DSCURLUtilsTest, HeaderTextMaskingByLine)
    {
        struct Case
        {
            const char* m_what;
            std::set<std::string> m_names;
            std::string m_in;
            std::string m_out;
        };
        // In the request line the mask covers what lies between "?" and the blank before
        // "HTTP/1.1", so "sig=abc&exp=1" goes and the path stays. The Referer case also has a "?"
        // followed by a blank, but on the second line, so it is untouched. An empty set switches
        // off the whole rewrite, including query masking and the added line feed.
        const Case cases[] = {
            {"request line, masked header without carriage return, others kept", {"x-key"},
             "GET /f HTTP/1.1\r\nx-key: secret\r\nAccept: */*\r\n", "GET /f HTTP/1.1\r\nx-key: **********\nAccept: */*\r\n"},
            {"query of the request target", {"x-key"}, "GET /dir/file.arrow?sig=abc&exp=1 HTTP/1.1\r\nHost: h\r\n",
             "GET /dir/file.arrow?********** HTTP/1.1\r\nHost: h\r\n"},
            {"names compare ignoring case", {"X-Key"}, "GET / HTTP/1.1\nx-key: secret\n", "GET / HTTP/1.1\nx-key: **********\n"},
            {"no blank after the colon", {"x-key"}, "GET / HTTP/1.1\nx-key:secret\n", "GET / HTTP/1.1\nx-key: **********\n"},
            {"line feed added after the last line", {"x-key"}, "GET / HTTP/1.1\nA: b", "GET / HTTP/1.1\nA: b\n"},
            {"only the first line is a request line", {"x-key"}, "GET / HTTP/1.1\nReferer: /a?b c\n",
             "GET / HTTP/1.1\nReferer: /a?b c\n"},
            {"empty set: unchanged", {}, "GET /a?sig HTTP/1.1\r\nx-key: s", "GET /a?sig HTTP/1.1\r\nx-key: s"},
        };
        for (const Case& c : cases)
        {
            // The preset value shows that the result replaces the old content of the output string
            // instead of being appended, even when the text comes back unchanged.
            std::string out = "stale";
            DSCURLUtils::MaskSensitiveHeaderValues(c.m_in, c.m_names, out);
            EXPECT_EQ(c.m_out, out) << c.m_what;
        }
    }

    TEST(DSCURLUtilsTest, TextLinesLoseQueriesAndSensitivePseudoHeaderValues)
    {
        // The name ":path" itself begins with a colon, so the name ends at the second colon of
        // "[:path: /f.arrow?sig=abc]"; splitting at the first would leave an empty name.
        const std::set<std::string> names{":path", "x-key"};
        struct Case
        {
            std::string m_in;
            std::string m_out;
        };
        // The mask stops before the closing bracket or quote, which stays in the output. A pseudo
        // header outside the set, such as ":method", keeps its value.
        const Case cases[] = {
            {"h2h3 [:path: /f.arrow?sig=abc]\n", "h2h3 [:path: **********]\n"},
            {"h2h3 [x-key: secret]\n", "h2h3 [x-key: **********]\n"},
            {"h2h3 [:method: GET]\n", "h2h3 [:method: GET]\n"},
            {"Issue another request to this URL: 'https://h/f?sig=abc'\n",
             "Issue another request to this URL: 'https://h/f?**********'\n"},
            {"Connected to 127.0.0.1 (127.0.0.1) port 443 (#0)\n", "Connected to 127.0.0.1 (127.0.0.1) port 443 (#0)\n"},
        };
        for (const Case& c : cases)
        {
            std::string out;
            DSCURLUtils::MaskSensitiveText(c.m_in, names, out);
            EXPECT_EQ(c.m_out, out) << c.m_in;
        }
    }

    // Joins the messages in logging order with a line feed after each. Tests can therefore search
    // for a value with its line end and compare offsets to check order.
    std::string DSCURLUtilsTestLogText(const KelvoTest::RecordingLogger& in_logger)
    {
        std::string all;
        for (const auto& entry : in_logger.Entries())
        {
            all += entry.m_message + "\n";
        }
        return all;
    }

    TEST(DSCURLUtilsTest, TheCallbackNamesInfoTypesAndHonoursTheDataChoice)
    {
        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
        const std::set<std::string> names{"x-key"};
        Kelvo::DriverSupport::DSCURLDebugCallbackData sizeOnly{&logger, &names, true};
        std::string body(1000, 'q');
        // libcurl treats a non-zero return from a debug callback as an error, so the result is
        // checked as well as the log.
        EXPECT_EQ(0, DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_DATA_IN, body.data(), body.size(), &sizeOnly));
        EXPECT_EQ(0, DSCURLUtils::DSCURLDebugCallback(nullptr, static_cast<curl_infotype>(9), body.data(), 0, &sizeOnly));
        const std::string sized = DSCURLUtilsTestLogText(logger);
        // The closing line feed makes the match exact: a logged size of 10000 would not satisfy
        // it.
        EXPECT_NE(std::string::npos, sized.find("Byte size: \n1000\n"));
        EXPECT_NE(std::string::npos, sized.find("Info type: UNKNOWN\n"));
        EXPECT_EQ(std::string::npos, sized.find("qqq"));

        KelvoTest::RecordingLogger wholeLogger(Kelvo::Support::LOG_DEBUG);
        // The opposite choice to the context above: no name set, and data logged in full.
        Kelvo::DriverSupport::DSCURLDebugCallbackData whole{&wholeLogger, nullptr, false};
        char data[] = "row bytes";
        char header[] = "GET /f?sig HTTP/1.1\r\nx-key: v\r\n";
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_DATA_IN, data, sizeof(data) - 1, &whole);
        // Without a name set nothing is masked.
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_HEADER_OUT, header, sizeof(header) - 1, &whole);
        const std::string all = DSCURLUtilsTestLogText(wholeLogger);
        EXPECT_NE(std::string::npos, all.find("Info data: \nrow bytes\n"));
        EXPECT_NE(std::string::npos, all.find("x-key: v"));
    }

    TEST(DSCURLUtilsTest, VersionInfoIsLoggedAtDebugInOrder)
    {
        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
        DSCURLUtils::LogCURLVersionInfo(&logger);
        const std::string all = DSCURLUtilsTestLogText(logger);
        // libcurl owns the returned static structure, so it must not be freed. Comparing with it
        // keeps the test independent of the linked release.
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        EXPECT_NE(std::string::npos, all.find(std::string("version: ") + info->version + "\n"));
        EXPECT_NE(std::string::npos, all.find("version_num: " + std::to_string(info->version_num) + "\n"));
        // This and the next check depend on the libcurl build: it must have SSL support and no
        // Kerberos 4.
        EXPECT_NE(std::string::npos, all.find("CURL_VERSION_SSL: ENABLED\n"));
        EXPECT_NE(std::string::npos, all.find("CURL_VERSION_KERBEROS4: DISABLED\n"));
        const std::size_t age = all.find("age: ");
        const std::size_t host = all.find("host: ");
        const std::size_t ssh = all.find("libssh_version: ");
        ASSERT_NE(std::string::npos, age);
        // npos is the largest size value, so a missing "host: " would pass here but fail the next
        // comparison, because nothing is greater than npos.
        EXPECT_LT(age, host);
        EXPECT_LT(host, all.find("CURL_VERSION_IPV6: "));
        EXPECT_LT(all.find("CURL_VERSION_HTTPS_PROXY: "), all.find("ssl_version: "));
        EXPECT_NE(std::string::npos, ssh);

        KelvoTest::RecordingLogger quiet(Kelvo::Support::LOG_INFO);
        DSCURLUtils::LogCURLVersionInfo(&quiet);
        EXPECT_EQ(std::string::npos, DSCURLUtilsTestLogText(quiet).find("version: "));
    }

    TEST(DSCURLUtilsTest, StandardizedErrorsByCode)
    {
        struct Case
        {
            CURLcode m_code;
            bool m_enableSsl;
            std::string m_caFile;
            const char* m_key; // null: returns
        };
        // The outcome depends on more than the code. A failed peer verification gives
        // DSSslNoCaError with the CA path set but DSSLError with an empty one, and
        // CURLE_RECV_ERROR throws only while SSL is off.
        const Case cases[] = {
            {CURLE_SSL_CERTPROBLEM, true, "", "DSClientCertOrKeyFileLoadError"},
            {CURLE_SSL_CACERT_BADFILE, true, "", "DSCaCertsFileLoadError"},
            {CURLE_PEER_FAILED_VERIFICATION, true, "/nonexistent/ca.pem", "DSSslNoCaError"},
            {CURLE_PEER_FAILED_VERIFICATION, true, "", "DSSLError"},
            {CURLE_RECV_ERROR, false, "", "DSCurlRecvError"},
            {CURLE_GOT_NOTHING, false, "", "DSCurlRecvError"},
            {CURLE_RECV_ERROR, true, "", nullptr},
            {CURLE_COULDNT_CONNECT, true, "", nullptr},
            {CURLE_SSL_CONNECT_ERROR, true, "", "DSSslConnectErrorLowerThanMinTls"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_code);
            // Each case needs fresh settings because the end of the loop body turns
            // standardization off. The cases that expect a throw also rely on it being on by
            // default.
            Kelvo::DriverSupport::DSSSLSettings settings;
            settings.m_enableSSL = c.m_enableSsl;
            // Held constant, so that results differ only through the code, the SSL flag and the CA
            // file.
            settings.m_useSystemTrustStore = false;
            settings.m_trustedCaCertsPemFile = c.m_caFile;
            if (nullptr == c.m_key)
            {
                EXPECT_NO_THROW(DSCURLSSLUtils::CheckAndThrowStandardizedError(c.m_code, settings, nullptr, nullptr));
            }
            else
            {
                try
                {
                    DSCURLSSLUtils::CheckAndThrowStandardizedError(c.m_code, settings, nullptr, nullptr);
                    // Records a failure without throwing, so the remaining cases still run.
                    ADD_FAILURE() << "no error";
                }
                catch (const Kelvo::Support::ErrorException& e)
                {
                    // The message key is compared, not the wording, so changes to the message text
                    // do not affect this test.
                    EXPECT_EQ(c.m_key, e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                    EXPECT_EQ(Kelvo::DriverSupport::DS_ERROR, e.GetComponentId());
                }
            }
            // Standardization off: every code returns.
            settings.m_enableErrorMessageStandardization = false;
            // Codes that threw above, such as CURLE_SSL_CERTPROBLEM, must now return with
            // otherwise identical settings.
            EXPECT_NO_THROW(DSCURLSSLUtils::CheckAndThrowStandardizedError(c.m_code, settings, nullptr, nullptr));
        }
    }
}
