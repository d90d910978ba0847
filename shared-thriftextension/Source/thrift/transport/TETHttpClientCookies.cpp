// The cookie handling of the HTTP client: tracked names, Set-Cookie values, the Cookie header.

#include <ctime>
#include <vector>

#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringUtils.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/TETHttpClient.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* HTTP_COOKIES_CLASS = "TETHttpClient";

        std::int64_t HttpCookiesNow()
        {
            return static_cast<std::int64_t>(std::time(nullptr));
        }
    }

    // Existing records are overwritten, so a name already in the map loses its value, and a name
    // listed twice still ends up as one blank record. Names outside the list are left alone;
    // ResetAuthCookies is the call that drops those too.
    void TETHttpClient::SeedAuthCookies(TESettings& io_settings, TEHTTPSettings* io_httpSettings)
    {
        TEHTTPSettings& http = (nullptr == io_httpSettings) ? io_settings.m_httpSettings : *io_httpSettings;
        std::vector<kelvo_string> names;
        DriverSupport::DSStringUtils::Split(io_settings.m_httpAuthCookies.c_str(), ',', names, false);
        for (const kelvo_string& name : names)
        {
            http.m_cookies[name] = TEHttpCookie();
        }
    }

    void TETHttpClient::ResetAuthCookies(TESettings& io_settings, TEHTTPSettings* io_httpSettings)
    {
        TEHTTPSettings& http = (nullptr == io_httpSettings) ? io_settings.m_httpSettings : *io_httpSettings;
        http.m_cookies.clear();
        // Passes the set chosen above, so that clearing and seeding work on the same map even when
        // the caller gave none.
        SeedAuthCookies(io_settings, &http);
    }

    bool TETHttpClient::ParseCookieValue(
        const kelvo_string& in_value,
        TEHttpCookie& io_cookie,
        Support::ILogger* in_log,
        const TESettings& in_settings)
    {
        KELVO_LOG_TRACE(in_log, TE_NAMESPACE, HTTP_COOKIES_CLASS, "ParseCookieValue");
        const std::size_t semicolon = in_value.find(';');
        // Text without attributes skips the Secure and Path checks, and only the value and raw
        // text of the record change; its expiry and domain stay as they were.
        if (kelvo_string::npos == semicolon)
        {
            io_cookie.m_rawText = in_value;
            io_cookie.m_value = in_value;
            return true;
        }
        // A leading semicolon means an empty value, as in "; Path=/".
        if (0 == semicolon)
        {
            return false;
        }
        // Filled apart from io_cookie and copied over at the end, so that a refusal further down
        // leaves the record untouched. The copy replaces the whole record, including the fields
        // not set here.
        TEHttpCookie cookie;
        cookie.m_value = in_value.substr(0, semicolon);
        cookie.m_rawText = in_value;
        const kelvo_string attributes = in_value.substr(semicolon);

        std::int64_t maxAge = 0;
        const bool hasMaxAge = TEUtils::GetCookieAttributeAsInt64(attributes, "Max-Age", maxAge);
        if (hasMaxAge && (maxAge > 0))
        {
            const std::int64_t now = HttpCookiesNow();
            // The comparison comes first because now + maxAge could overflow. With now at 1000, a
            // Max-Age of 60 gives 1060, while a huge one is capped at INT64_MAX.
            cookie.m_expiry = (maxAge > INT64_MAX - now) ? INT64_MAX : now + maxAge;
        }

        kelvo_string lowered = attributes;
        Support::ToLowerAscii(lowered);
        if ((kelvo_string::npos != lowered.find("secure")) && !in_settings.m_sslSettings.m_enableSSL)
        {
            return false;
        }
        kelvo_string path;
        // The cookie's path must be a prefix of the settings' HTTP path, ignoring case: for
        // /sql/1.0, Path=/sql passes and Path=/other is refused. Without a Path attribute there is
        // no restriction.
        if (TEUtils::GetCookieAttribute(attributes, "Path", path) &&
            !Support::StartsWithNoCase(in_settings.m_httpPath, path))
        {
            return false;
        }
        // hasMaxAge is needed because maxAge is also 0 when the attribute is absent, which must
        // not count as a removal.
        if (hasMaxAge && (maxAge <= 0))
        {
            // Max-Age zero or below removes the cookie (RFC 6265, 5.2.2): it is no longer sent.
            cookie.m_value.clear();
            cookie.m_rawText.clear();
        }
        io_cookie = cookie;
        return true;
    }

    kelvo_string TETHttpClient::BuildCookieHeader(
        TEHTTPSettings& io_httpSettings,
        const kelvo_string& in_host,
        bool& out_isAuthCookie)
    {
        out_isAuthCookie = false;
        kelvo_string header;
        const std::int64_t now = HttpCookiesNow();
        for (auto& entry : io_httpSettings.m_cookies)
        {
            TEHttpCookie& cookie = entry.second;
            // An empty value marks a name that is tracked but not set. An empty domain matches
            // every host.
            if (cookie.m_value.empty() ||
                (!cookie.m_domain.empty() && !Support::EqualsNoCase(cookie.m_domain, in_host)))
            {
                continue;
            }
            // The expiry second itself counts as expired: a cookie with expiry 1060 is last sent
            // at 1059. Only the value is cleared, so the name stays in the map and remains
            // tracked.
            if (cookie.m_expiry <= now)
            {
                cookie.m_value.clear();
                continue;
            }
            // The explicit length of 4 keeps the NUL in the searched set, where a plain literal
            // would end at it. A semicolon is refused as well because it separates cookies in the
            // line. One bad cookie fails the whole call.
            if (kelvo_string::npos != entry.first.find_first_of(std::string_view("\r\n\0;", 4)) ||
                kelvo_string::npos != cookie.m_value.find_first_of(std::string_view("\r\n\0;", 4)))
            {
                ThrowTEError(u"TEInvalidHTTPHeader", {"Cookie"});
            }
            // Two live cookies a=1 and b=2 give "Cookie: a=1;b=2".
            header.append(header.empty() ? "Cookie: " : ";").append(entry.first).append("=").append(cookie.m_value);
            // With no replacement cookie configured, any cookie written counts as standing in for
            // the Authorization header.
            if (io_httpSettings.m_authorizationHeaderReplacementCookie.empty() ||
                (io_httpSettings.m_authorizationHeaderReplacementCookie == entry.first))
            {
                out_isAuthCookie = true;
            }
        }
        if (!header.empty())
        {
            header.append("\r\n");
        }
        return header;
    }
}
