#include <string>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <unicode/locid.h>

#include <gtest/gtest.h>

#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Include/DSSSLHelperMethods.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace
{
    using namespace Kelvo::DriverSupport;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;

    std::int32_t Parsed(const kelvo_wstring& in_text, std::int32_t in_code = 2)
    {
        DSSSLHelperMethods::ParseMinTls(in_text, in_code);
        return in_code;
    }

    TEST(DSSSLHelperMethodsTest, MinimumTlsTextsAndCodes)
    {
        const std::pair<const char16_t*, std::int32_t> cases[] = {
            {u" 1.2 ", 2}, {u"UNRESTRICTED", 4}, {u"1.0", 0}, {u"0", 0},   {u"1.1", 1}, {u"1", 1},
            {u"3", 3},     {u"1.3", 3},          {u"1.4", 9}, {u"TLSv1.2", 9}, {u"", 9}};
        for (const auto& [text, expected] : cases)
        {
            EXPECT_EQ(expected, Parsed(kelvo_wstring(text), 9)) << kelvo_wstring(text).GetAsUTF8();
        }
        EXPECT_EQ(9, Parsed(kelvo_wstring(), 9));
        EXPECT_EQ("1.0", DSSSLHelperMethods::GetMinTlsText(0));
        EXPECT_EQ("1.3", DSSSLHelperMethods::GetMinTlsText(3));
        EXPECT_EQ("", DSSSLHelperMethods::GetMinTlsText(4));
        EXPECT_EQ("", DSSSLHelperMethods::GetMinTlsText(-1));
    }

    TEST(DSSSLHelperMethodsTest, TurkishDefaultLocaleStillReadsUnrestricted)
    {
        const icu::Locale previous = icu::Locale::getDefault();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
        ASSERT_TRUE(U_SUCCESS(status));
        const std::int32_t code = Parsed(kelvo_wstring(u"UNRESTRICTED"));
        const std::int32_t lower = Parsed(kelvo_wstring(u"unrestrIcted"));
        icu::Locale::setDefault(previous, status);
        EXPECT_EQ(4, code);
        EXPECT_EQ(4, lower);
    }

    TEST(DSSSLHelperMethodsTest, OptionBitsSwitchOffEveryVersionBelowTheMinimum)
    {
        const std::pair<std::int32_t, std::uint64_t> cases[] = {
            {0, SSL_OP_NO_SSLv3},
            {1, SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1},
            {2, SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1},
            {3, SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1 | SSL_OP_NO_TLSv1_2},
            {4, SSL_OP_NO_SSLv3}};
        for (const auto& [code, options] : cases)
        {
            EXPECT_EQ(options, DSSSLHelperMethods::GetMinTlsOptions(code)) << code;
        }
        EXPECT_EQ(0x14000000u, DSSSLHelperMethods::GetMinTlsOptions(2) & ~static_cast<std::uint32_t>(SSL_OP_NO_SSLv3));
        EXPECT_FALSE(DSSSLHelperMethods::IsSsl2AndSsl3Allowed());
        EXPECT_EQ("1.2", DSSSLHelperMethods::GetDefaultMinTlsText().GetAsUTF8());
        std::int32_t code = 3;
        DSSSLHelperMethods::GetProductMinTls(code);
        EXPECT_EQ(3, code);
    }

    TEST(DSSSLHelperMethodsTest, ProductSettingsAllowOldProtocolsAndMoveTheDefault)
    {
        KelvoTest::RunInOwnProcess([] {
            const KelvoTest::ScopedProductFile file(KelvoTest::EncryptProductText(
                "<p><min-tls>1.1</min-tls><allow-ssl2-and-ssl3>1</allow-ssl2-and-ssl3></p>"));
            DSProductSettings::Initialize(file.Name(), kelvo_wstring(u"Drv"), kelvo_wstring(u"1.0"), nullptr, kelvo_wstring(u"V"));
            EXPECT_TRUE(DSSSLHelperMethods::IsSsl2AndSsl3Allowed());
            EXPECT_EQ(0u, DSSSLHelperMethods::GetMinTlsOptions(4));
            EXPECT_EQ(SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1, DSSSLHelperMethods::GetMinTlsOptions(1));
            EXPECT_EQ("1.1", DSSSLHelperMethods::GetDefaultMinTlsText().GetAsUTF8());
            EXPECT_EQ("DSSslConnectionToNonSslServerError",
                      CaptureFailure([] { DSSSLHelperMethods::ThrowMinTlsConnectError(4, 110); }).m_keyOrText);
        });
    }

    TEST(DSSSLHelperMethodsTest, HandshakeAndVerificationErrors)
    {
        struct Case
        {
            std::int32_t m_code;
            const char* m_key;
            std::vector<std::string> m_parameters;
        };
        const Case cases[] = {{2, "DSSslConnectErrorLowerThanMinTls", {"TLS 1.2"}},
                              {0, "DSSslConnectErrorLowerThanMinTls", {"TLS 1.0"}},
                              {7, "DSSslConnectErrorLowerThanMinTls", {"Internal TLS version 7"}},
                              {4, "DSSslConnectErrorSsl2AndSsl3NotAllowed", {}}};
        for (const Case& testCase : cases)
        {
            const KelvoTest::Failure failure =
                CaptureFailure([&] { DSSSLHelperMethods::ThrowMinTlsConnectError(testCase.m_code, 200); });
            EXPECT_EQ(testCase.m_key, failure.m_keyOrText) << testCase.m_code;
            EXPECT_EQ(testCase.m_parameters, failure.m_parameters);
            EXPECT_EQ(200, failure.m_component);
        }
        DSSSLSettings settings;
        settings.m_minTlsVersion = 3;
        EXPECT_EQ(std::vector<std::string>{"TLS 1.3"},
                  CaptureFailure([&] { DSSSLHelperMethods::ThrowMinTlsConnectError(settings); }).m_parameters);

        EXPECT_FALSE(CaptureFailure([&] { DSSSLHelperMethods::BuildSslErrorMessage(settings); }).m_thrown);
        settings.m_verifyStatus = X509_V_ERR_CERT_HAS_EXPIRED;
        const KelvoTest::Failure failure = CaptureFailure([&] { DSSSLHelperMethods::BuildSslErrorMessage(settings); });
        EXPECT_EQ("DSSslErrorMessage", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"certificate has expired"}, failure.m_parameters);

        const std::int32_t index = DSSSLHelperMethods::GetSslExDataIndex();
        EXPECT_GE(index, 0);
        EXPECT_EQ(index, DSSSLHelperMethods::GetSslExDataIndex());
    }
}
