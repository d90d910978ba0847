#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"

namespace
{
    using namespace Kelvo::DriverSupport;
    using KelvoTest::CaptureFailure;

    /// What building a proxy from a host text gave: its parts, or the exception's kind and text.
    struct Outcome
    {
        std::string m_kind = "ok";
        std::string m_text;
        std::int32_t m_scheme = -1;
        std::string m_host;
        std::uint32_t m_port = 0;
        std::string m_user;
        std::string m_password;
    };

    Outcome BuildProxy(const std::string& in_hostText, std::uint16_t in_port = 8080)
    {
        Outcome outcome;
        try
        {
            const Proxy proxy(in_hostText, in_port);
            outcome.m_scheme = proxy.GetScheme();
            outcome.m_host = proxy.GetHost();
            outcome.m_port = proxy.GetPort();
            outcome.m_user = proxy.GetUser();
            outcome.m_password = proxy.GetPassword();
        }
        catch (const Uri::ParseException& error)
        {
            outcome.m_kind = "parse";
            outcome.m_text = error.what();
        }
        catch (const Uri::UnsupportedSchemeError& error)
        {
            outcome.m_kind = "scheme";
            outcome.m_text = error.what();
        }
        catch (const std::invalid_argument& error)
        {
            outcome.m_kind = "invalid";
            outcome.m_text = error.what();
        }
        return outcome;
    }

    TEST(UriTest, ProxyHostTextsParseOrFailClearly)
    {
        struct Case
        {
            std::string m_text;
            std::string m_kind;
            std::int32_t m_scheme;
            std::string m_host;
            std::string m_user;
            std::string m_password;
            std::string m_textPart;
        };
        const Case cases[] = {
            {"http://user:secret@proxy.example", "ok", Uri::SCHEME_HTTP, "proxy.example", "user", "secret", ""},
            {"https://proxy.example:3128", "ok", Uri::SCHEME_HTTPS, "proxy.example", "", "", ""},
            {"proxy.example", "ok", Uri::SCHEME_HTTP, "proxy.example", "", "", ""},
            {"user@proxy.example", "ok", Uri::SCHEME_HTTP, "proxy.example", "user", "", ""},
            {"[::1]", "ok", Uri::SCHEME_HTTP, "::1", "", "", ""},
            {"http://[::1]:3128", "ok", Uri::SCHEME_HTTP, "::1", "", "", ""},
            {"socks5://s5.example", "ok", Uri::SCHEME_SOCKS5, "s5.example", "", "", ""},
            {"user:secret@proxy.example", "scheme", 0, "", "", "", "Unsupported scheme: user"},
            {"HTTPS://proxy.example", "scheme", 0, "", "", "", "Unsupported scheme: HTTPS"},
            {"proxy.example:3128", "scheme", 0, "", "", "", "Unsupported scheme: proxy.example"},
            {"http://a:secret@b@proxy.example", "parse", 0, "", "", "",
             "Reason: Authority separator `@` specified, but too many authority strings."},
            {":secret@proxy.example", "parse", 0, "", "", "", "Reason: Userinfo separator `:` specified, but missing username."},
            {"http://", "parse", 0, "", "", "", "Reason: Host cannot be empty."},
            {"user@", "parse", 0, "", "", "", "Reason: Host cannot be empty."},
            {"http://user:secret@proxy.example:65536", "parse", 0, "", "", "", "Reason: Port must be from 0 to 65535."},
            {"http://proxy.example:a80", "invalid", 0, "", "", "", ""},
        };
        for (const Case& testCase : cases)
        {
            const Outcome outcome = BuildProxy(testCase.m_text);
            EXPECT_EQ(testCase.m_kind, outcome.m_kind) << testCase.m_text << ": " << outcome.m_text;
            EXPECT_EQ(std::string::npos, outcome.m_text.find("secret")) << outcome.m_text;
            if ("ok" == testCase.m_kind)
            {
                EXPECT_EQ(testCase.m_scheme, outcome.m_scheme) << testCase.m_text;
                EXPECT_EQ(testCase.m_host, outcome.m_host) << testCase.m_text;
                EXPECT_EQ(8080u, outcome.m_port) << testCase.m_text;
                EXPECT_EQ(testCase.m_user, outcome.m_user) << testCase.m_text;
                EXPECT_EQ(testCase.m_password, outcome.m_password) << testCase.m_text;
            }
            else
            {
                EXPECT_NE(std::string::npos, outcome.m_text.find(testCase.m_textPart)) << outcome.m_text;
            }
        }
    }

    TEST(UriTest, PortsOfTheTextAreReadThenReplacedByTheProxyPort)
    {
        Uri uri;
        Uri::Authority authority;
        EXPECT_EQ(-1, uri.ParseAuthority("//host:80x", 0, authority));
        EXPECT_EQ(80u, authority.m_port);
        Uri::Authority ipv6;
        EXPECT_EQ(13, uri.ParseAuthority("//[fe80::1]:0/path", 0, ipv6));
        EXPECT_EQ("fe80::1", ipv6.m_host);
        EXPECT_EQ(0u, ipv6.m_port);
        EXPECT_EQ(-1, uri.ParseScheme("[::1]:80", 0));
        EXPECT_EQ(3128u, BuildProxy("http://host:9999", 3128).m_port);
    }

    TEST(UriTest, TextFormsShowCredentialsOnlyWhenAskedForBasic)
    {
        Proxy proxy("http://proxy.example", 3128);
        proxy.SetCredentials({"user", "pw"});
        EXPECT_EQ(1, proxy.GetAuthType());
        EXPECT_EQ("http://user:pw@proxy.example:3128", proxy.ToString(true));
        EXPECT_EQ("http://proxy.example:3128", proxy.ToString(false));
        proxy.SetAuthType(2);
        EXPECT_EQ("http://proxy.example:3128", proxy.ToString(true));
        proxy.SetCredentials({"", "pw"});
        EXPECT_EQ(0, proxy.GetAuthType());

        Proxy ipv6("[::1]", 8080);
        EXPECT_EQ("http://[::1]:8080", ipv6.ToString(false));
        Uri none;
        EXPECT_EQ("https:", none.ToString(true));
    }

    TEST(UriTest, ParseErrorsTranslateWithoutTheUserInformation)
    {
        try
        {
            const Proxy proxy("http://name:hunter2@a@host", 1);
            FAIL() << "no exception";
        }
        catch (const Uri::ParseException& error)
        {
            EXPECT_EQ("http://*****@host", error.GetUri());
            const KelvoTest::Failure failure = CaptureFailure([&] { error.Translate(); });
            EXPECT_EQ("UriParseExceptionErrWithReason", failure.m_keyOrText);
            ASSERT_EQ(2u, failure.m_parameters.size());
            EXPECT_EQ("http://*****@host", failure.m_parameters[0]);
            EXPECT_EQ(110, failure.m_component);
        }
        const Uri::ParseException plain("host", "");
        EXPECT_EQ("Invalid URI: host.", std::string(plain.what()));
        EXPECT_EQ("UriParseExceptionErr", CaptureFailure([&] { plain.Translate(); }).m_keyOrText);
        const Uri::UnsupportedSchemeError scheme("ftp");
        EXPECT_EQ("UnsupportedUriSchemeErr", CaptureFailure([&] { scheme.Translate(); }).m_keyOrText);
    }
}
