// Tracked cookies: the default names, Set-Cookie attributes, expiry and the Cookie header.

#include <gtest/gtest.h>

#include <ctime>

#include "HttpClientTestSupport.h"

namespace
{
    using namespace Kelvo::ThriftExtension;
    using KelvoTest::HttpLengthResponse;
    using KelvoTest::ScriptedHttpClient;

    TEST(TETHttpClientCookiesTest, DefaultListTracksFourNames)
    {
        TESettings settings;
        settings.m_httpAuthCookies = "hive.server2.auth,JSessionID,KNOXSESSIONID,KNOX_BACKEND-HIVE";
        // A cookie left from an earlier list must disappear, since the reset rebuilds the tracked
        // set from the configured names.
        settings.m_httpSettings.m_cookies["stale"].m_value = "x";
        TETHttpClient::ResetAuthCookies(settings);
        std::vector<std::string> names;
        for (const auto& entry : settings.m_httpSettings.m_cookies)
        {
            names.push_back(entry.first);
            EXPECT_TRUE(entry.second.m_value.empty());
            // INT64_MAX stands for a cookie without an expiry.
            EXPECT_EQ(INT64_MAX, entry.second.m_expiry);
        }
        // The names come back in byte order, not list order: capitals sort before small letters,
        // and the S of KNOXSESSIONID before the underscore of KNOX_BACKEND-HIVE.
        EXPECT_EQ((std::vector<std::string>{"JSessionID", "KNOXSESSIONID", "KNOX_BACKEND-HIVE", "hive.server2.auth"}),
                  names);
    }

    // Runs each value against a fresh cookie and its own request path and TLS state. A refused
    // value returns false and leaves the new cookie empty. A deletion returns true but also stores
    // an empty value, so the return value is what tells them apart.
    TEST(TETHttpClientCookiesTest, SetCookieValues)
    {
        struct Row
        {
            const char* m_name;
            std::string m_value;
            std::string m_path;
            bool m_tls;
            bool m_accepted;
            std::string m_storedValue;
            /// Expected lifetime in seconds; 0 for none (INT64_MAX).
            std::int64_t m_lifetime;
        };
        // The request path must start with the cookie's path, ignoring case: /cliservice/x fits
        // /cliservice, /other does not. A Max-Age of zero or less empties the value and leaves no
        // expiry, while one that is not a number is ignored.
        const Row rows[] = {
            {"path prefix and max-age", "abc; Path=/cliservice; Max-Age=600", "/cliservice/x", false, true, "abc", 600},
            {"path elsewhere", "abc; Path=/cliservice; Max-Age=600", "/other", false, false, "", 0},
            {"secure over plain HTTP", "abc; Secure", "/cliservice", false, false, "", 0},
            {"secure over TLS", "abc; Secure", "/cliservice", true, true, "abc", 0},
            {"max-age 0 deletes", "abc; Max-Age=0", "/cliservice", false, true, "", 0},
            {"negative max-age deletes", "abc; Max-Age=-1", "/cliservice", false, true, "", 0},
            {"unreadable max-age is absent", "abc; Max-Age=soon", "/cliservice", false, true, "abc", 0},
            {"no value before attributes", "; Path=/", "/cliservice", false, false, "", 0},
            {"path case-insensitive", "abc; path=/CLISERVICE", "/cliservice", false, true, "abc", 0},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            TESettings settings;
            settings.m_httpPath = row.m_path;
            settings.m_sslSettings.m_enableSSL = row.m_tls;
            TEHttpCookie cookie;
            // The clock is read before and after the call. With Max-Age=600 the expiry must lie
            // between the first reading plus 600 and the second plus 600, so a second ticking over
            // does not fail the test.
            const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
            EXPECT_EQ(row.m_accepted, TETHttpClient::ParseCookieValue(row.m_value, cookie, nullptr, settings));
            const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
            EXPECT_EQ(row.m_storedValue, cookie.m_value);
            if (0 == row.m_lifetime)
            {
                EXPECT_EQ(INT64_MAX, cookie.m_expiry);
            }
            else
            {
                EXPECT_LE(before + row.m_lifetime, cookie.m_expiry);
                EXPECT_GE(after + row.m_lifetime, cookie.m_expiry);
            }
        }
    }

    // A value without a semicolon has no attributes to read, so only the value and raw text change
    // and the expiry of 12345 stays.
    TEST(TETHttpClientCookiesTest, ValueWithoutAttributesKeepsTheEarlierExpiry)
    {
        TESettings settings;
        TEHttpCookie cookie;
        cookie.m_expiry = 12345;
        EXPECT_TRUE(TETHttpClient::ParseCookieValue("plain", cookie, nullptr, settings));
        EXPECT_EQ("plain", cookie.m_value);
        EXPECT_EQ("plain", cookie.m_rawText);
        EXPECT_EQ(12345, cookie.m_expiry);
    }

    TEST(TETHttpClientCookiesTest, ResponsesSetTrackedCookiesAndRequestsSendThemInOneHeader)
    {
        // Two responses are queued, one for each Send. The first spells the header name in two
        // ways, sets the cookies in the order b, A, and adds one that is not tracked.
        ScriptedHttpClient client(HttpLengthResponse("ok", "200 OK",
                                                     "Set-Cookie: b=2\r\nset-cookie: A=1; Path=/\r\n"
                                                     "Set-Cookie: untracked=9\r\n") +
                                  HttpLengthResponse("ok"));
        client.m_settings.m_httpAuthCookies = "A,b";
        // The names have to be registered before the first response is read, because cookies
        // outside the tracked set are dropped.
        TETHttpClient::ResetAuthCookies(client.m_settings);
        client.m_settings.m_httpPath = "/";
        client.Send();
        client.ReadBody(2);
        EXPECT_EQ(0u, client.m_settings.m_httpSettings.m_cookies.count("untracked"));
        // Drops the first request, so the search below sees only what the second one sent.
        client.m_inner->m_written.clear();
        client.Send();
        // Both cookies share one header in the order of the map, A before b, although b arrived
        // first.
        EXPECT_NE(std::string::npos, client.m_inner->m_written.find("\r\nCookie: A=1;b=2\r\n"));

        // Another host's client over the same HTTP settings sends none of them.
        auto other = std::make_shared<KelvoTest::ScriptedTransport>(HttpLengthResponse("ok"));
        client.m_settings.m_httpAuthCookies.clear();
        TETHttpClient otherClient(other, "discovered.example", "", &client.m_settings, nullptr);
        otherClient.open();
        otherClient.write(reinterpret_cast<const std::uint8_t*>("x"), 1);
        otherClient.flush();
        EXPECT_EQ(std::string::npos, other->m_written.find("Cookie:"));
    }

    TEST(TETHttpClientCookiesTest, ExpiredCookieIsClearedAndNotSent)
    {
        TEHTTPSettings http;
        http.m_cookies["A"].m_value = "1";
        // One second after the epoch is long past, so A counts as expired, while B keeps its
        // default expiry and is sent.
        http.m_cookies["A"].m_expiry = 1;
        http.m_cookies["B"].m_value = "2";
        bool isAuthCookie = false;
        EXPECT_EQ("Cookie: B=2\r\n", TETHttpClient::BuildCookieHeader(http, "h", isAuthCookie));
        EXPECT_TRUE(isAuthCookie);
        // Building the header also changes the settings: the expired value is cleared, not merely
        // skipped.
        EXPECT_TRUE(http.m_cookies["A"].m_value.empty());
        // Once a replacement cookie is named, the flag reports on that cookie alone. A is now
        // empty, so the flag turns false even though B is still sent.
        http.m_authorizationHeaderReplacementCookie = "A";
        EXPECT_EQ("Cookie: B=2\r\n", TETHttpClient::BuildCookieHeader(http, "h", isAuthCookie));
        EXPECT_FALSE(isAuthCookie);
    }
}
