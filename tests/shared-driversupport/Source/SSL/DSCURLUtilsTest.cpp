#include <gtest/gtest.h>

#include "Support/RecordingLogger.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/SSL/DSCURLSSLUtils.h"
#include "shared-driversupport/Source/SSL/DSCURLUtils.h"

namespace
{
    using Kelvo::DriverSupport::DSCURLSSLUtils;
    using Kelvo::DriverSupport::DSCURLUtils;

    TEST(DSCURLUtilsTest, SensitiveHeaderValuesAreMaskedLineByLine)
    {
        const std::string text = "POST /token HTTP/1.1\r\nHost: idp\r\nauthorization: Basic abc\r\nProxy-Authorization: Negotiate x\r\n"
                                 "Cookie: a=b\r\nSet-Cookie: s=t; Path=/\nX-Quarventis-Azure-SP-Management-Token: m\r\n"
                                 "X-Other: Authorization: kept\r\n\r\n";
        EXPECT_EQ("POST /token HTTP/1.1\r\nHost: idp\r\nauthorization: **********\r\nProxy-Authorization: **********\r\n"
                  "Cookie: **********\r\nSet-Cookie: **********\nX-Quarventis-Azure-SP-Management-Token: **********\r\n"
                  "X-Other: Authorization: kept\r\n\r\n",
                  DSCURLUtils::MaskSensitiveHeaderValues(text, DSCURLUtils::GetSensitiveHeaderNames()));
        EXPECT_EQ("Authorization: **********", DSCURLUtils::MaskSensitiveHeaderValues("Authorization: x", {"authorization"}));
    }

    TEST(DSCURLUtilsTest, TheDebugCallbackLogsHeadersMaskedAndDataBySizeOnly)
    {
        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
        DSCURLUtils::DebugContext context{&logger};
        char header[] = "Authorization: Bearer secret-token\r\n";
        char body[] = "access_token=secret-token";
        char tls[] = "\x16\x03\x01secret-token";
        // Text is taken by its length: the byte after it is never read.
        char text[] = "Connected\0secret-token";
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_HEADER_OUT, header, sizeof(header) - 1, &context);
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_DATA_OUT, body, sizeof(body) - 1, &context);
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_SSL_DATA_OUT, tls, sizeof(tls) - 1, &context);
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_TEXT, text, 9, &context);
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_TEXT, text, 9, nullptr);
        std::string all;
        for (const auto& entry : logger.Entries())
        {
            all += entry.m_message + "\n";
        }
        EXPECT_EQ(std::string::npos, all.find("secret-token")) << all;
        EXPECT_NE(std::string::npos, all.find("Authorization: **********"));
        EXPECT_NE(std::string::npos, all.find("Byte size: \n25"));
        EXPECT_NE(std::string::npos, all.find("Info type: CURLINFO_SSL_DATA_OUT"));
        EXPECT_NE(std::string::npos, all.find("Info data: \nConnected\n"));

        KelvoTest::RecordingLogger quiet(Kelvo::Support::LOG_INFO);
        DSCURLUtils::DebugContext quietContext{&quiet};
        DSCURLUtils::DSCURLDebugCallback(nullptr, CURLINFO_HEADER_OUT, header, sizeof(header) - 1, &quietContext);
        EXPECT_TRUE(quiet.Entries().empty());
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
            Kelvo::DriverSupport::DSSSLSettings settings;
            settings.m_enableSSL = c.m_enableSsl;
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
                    ADD_FAILURE() << "no error";
                }
                catch (const Kelvo::Support::ErrorException& e)
                {
                    EXPECT_EQ(c.m_key, e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                    EXPECT_EQ(Kelvo::DriverSupport::DS_ERROR, e.GetComponentId());
                }
            }
            // Standardization off: every code returns.
            settings.m_enableErrorMessageStandardization = false;
            EXPECT_NO_THROW(DSCURLSSLUtils::CheckAndThrowStandardizedError(c.m_code, settings, nullptr, nullptr));
        }
    }
}
