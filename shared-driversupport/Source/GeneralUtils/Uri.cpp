/*
 * Splits an address text into scheme, host, port and credentials, and builds the text again from
 * them. ParseScheme writes the scheme straight into the object, whereas ParseAuthority fills a
 * separate Authority that SetAuthority then copies in. Parsing and masking share AuthorityBounds,
 * so they agree on where the user information lies. Failures are thrown as exceptions that hold
 * masked text and can be translated into driver errors. Proxy runs these steps in its constructor
 * and ties the output of credentials to its authentication type.
 */
#include "shared-driversupport/Source/GeneralUtils/Uri.h"

#include <map>
#include <string>
#include <vector>

#include "Support/KelvoStringUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr std::uint32_t MAX_PORT = 65535;

        // The one list of schemes. SchemeCodes is derived from it by swapping code and text, so
        // the two directions cannot drift apart.
        const std::map<std::int32_t, kelvo_string>& SchemeTexts()
        {
            static const std::map<std::int32_t, kelvo_string>* const s_texts = new std::map<std::int32_t, kelvo_string>{
                {Uri::SCHEME_NONE, ""}, {Uri::SCHEME_HTTP, "http"}, {Uri::SCHEME_HTTPS, "https"}, {Uri::SCHEME_SOCKS5, "socks5"}};
            return *s_texts;
        }

        const std::map<kelvo_string, std::int32_t>& SchemeCodes()
        {
            static const std::map<kelvo_string, std::int32_t>* const s_codes = [] {
                auto* codes = new std::map<kelvo_string, std::int32_t>();
                for (const auto& [code, text] : SchemeTexts())
                {
                    (*codes)[text] = code;
                }
                return codes;
            }();
            return *s_codes;
        }

        /// The parts of a non-empty text between separators, empty parts kept.
        std::vector<kelvo_string> SplitKeepingEmpty(const kelvo_string& in_text, char in_separator)
        {
            // ParseAuthority reads element 0 of the result without a size check, which is why it
            // passes non-empty texts.
            std::vector<kelvo_string> parts;
            Support::SplitString(in_text, in_separator, parts);
            return parts;
        }

        /// Where the authority of a text begins and ends.
        std::pair<std::size_t, std::size_t> AuthorityBounds(const kelvo_string& in_text, std::size_t in_start)
        {
            const std::size_t slash = in_text.find('/', in_start);
            // Skips the two slashes. The minimum keeps the start inside a text that ends right
            // after its first slash: in "http:/" the slash is at 5, and 7 is cut to the size 6,
            // which substr still accepts.
            const std::size_t begin = (kelvo_string::npos == slash) ? 0 : std::min(slash + 2, in_text.size());
            std::size_t end = in_text.find('/', begin);
            if (kelvo_string::npos == end)
            {
                end = in_text.find('?', begin);
            }
            if (kelvo_string::npos == end)
            {
                end = in_text.find('#', begin);
            }
            if (kelvo_string::npos == end)
            {
                end = in_text.size();
            }
            return {begin, end};
        }

        std::uint32_t ParsePort(const kelvo_string& in_uri, const kelvo_string& in_text)
        {
            // Leading digits as the standard conversion reads them; anything beyond a port
            // number is refused rather than cut to 16 bits.
            const unsigned long long port = std::stoull(in_text, nullptr, 10);
            // stoull accepts a minus sign and wraps the value, so "-18446744073709551615" would
            // arrive as 1. The range check alone would let that pass, hence the look at the first
            // character.
            if ((port > MAX_PORT) || ('-' == in_text[0]))
            {
                throw Uri::ParseException(in_uri, "Port must be from 0 to 65535.");
            }
            return static_cast<std::uint32_t>(port);
        }
    }

    // Masking happens on construction, so the raw text is never stored, and the message, the
    // translation and GetUri draw on the masked copy.
    Uri::ParseException::ParseException(const kelvo_string& in_uri, const kelvo_string& in_reason) :
        m_uri(MaskUserInfo(in_uri)),
        m_reason(in_reason)
    {
    }

    void Uri::ParseException::Translate() const
    {
        if (m_reason.empty())
        {
            ThrowDSError(kelvo_wstring(u"UriParseExceptionErr"), {kelvo_wstring::CreateFromUTF8(m_uri)});
        }
        ThrowDSError(kelvo_wstring(u"UriParseExceptionErrWithReason"),
                     {kelvo_wstring::CreateFromUTF8(m_uri), kelvo_wstring::CreateFromUTF8(m_reason)});
    }

    kelvo_string Uri::ParseException::BuildMessage() const
    {
        kelvo_string message = "Invalid URI: " + m_uri + ".";
        if (!m_reason.empty())
        {
            message += " Reason: " + m_reason + ".";
        }
        return message;
    }

    // The text before the first colon may hold user information when no scheme was written: "a@b"
    // is kept as "*****@b".
    Uri::UnsupportedSchemeError::UnsupportedSchemeError(const kelvo_string& in_scheme) : m_scheme(MaskUserInfo(in_scheme))
    {
    }

    void Uri::UnsupportedSchemeError::Translate() const
    {
        ThrowDSError(kelvo_wstring(u"UnsupportedUriSchemeErr"), {kelvo_wstring::CreateFromUTF8(m_scheme)});
    }

    kelvo_string Uri::UnsupportedSchemeError::BuildMessage() const
    {
        return "Unsupported scheme: " + m_scheme;
    }

    // Port 0 stands for "no port given"; ToString leaves it out.
    Uri::Uri() : m_scheme(SCHEME_HTTPS), m_port(0)
    {
    }

    kelvo_string Uri::MaskUserInfo(const kelvo_string& in_text)
    {
        const auto [begin, end] = AuthorityBounds(in_text, 0);
        const std::size_t at = in_text.rfind('@', (end > 0) ? end - 1 : 0);
        if ((kelvo_string::npos == at) || (at < begin) || (at >= end))
        {
            return in_text;
        }
        return in_text.substr(0, begin) + "*****" + in_text.substr(at);
    }

    std::int64_t Uri::ParseScheme(const kelvo_string& in_text, std::size_t in_start)
    {
        // Returning -1 leaves m_scheme as it was, so a default set beforehand survives. The
        // bracket test keeps the colons of an IPv6 host from being taken for the end of a scheme.
        if (in_text.empty() || (in_start + 1 >= in_text.size()) || ('[' == in_text[in_start]))
        {
            return -1;
        }
        const std::size_t colon = in_text.find(':', in_start);
        if (kelvo_string::npos == colon)
        {
            return -1;
        }
        SetScheme(in_text.substr(in_start, colon - in_start));
        return static_cast<std::int64_t>(colon + 1);
    }

    void Uri::SetScheme(const kelvo_string& in_scheme)
    {
        const auto found = SchemeCodes().find(in_scheme);
        if (SchemeCodes().end() == found)
        {
            // Thrown before the assignment, so the previous scheme stays in place.
            throw UnsupportedSchemeError(in_scheme);
        }
        m_scheme = found->second;
    }

    std::int64_t Uri::ParseAuthority(const kelvo_string& in_text, std::size_t in_start, Authority& out_authority)
    {
        // Works on out_authority and leaves the object's own fields alone. A throw can leave
        // out_authority partly filled, for example with a user but no host, so it should be used
        // only after a normal return.
        const auto [begin, end] = AuthorityBounds(in_text, in_start);
        const kelvo_string authority = in_text.substr(begin, end - begin);
        kelvo_string hostAndPort = authority;
        if (kelvo_string::npos != authority.find('@'))
        {
            // "u:p@h:80" splits into "u:p" and "h:80", then into user "u", password "p", host "h"
            // and port 80. "@h" is accepted and sets no credentials.
            const std::vector<kelvo_string> fields = SplitKeepingEmpty(authority, '@');
            if (2 != fields.size())
            {
                throw ParseException(in_text, "Authority separator `@` specified, but too many authority strings.");
            }
            if (!fields[0].empty())
            {
                const std::vector<kelvo_string> userInfo = SplitKeepingEmpty(fields[0], ':');
                if (userInfo[0].empty())
                {
                    throw ParseException(in_text, "Userinfo separator `:` specified, but missing username.");
                }
                out_authority.m_user = userInfo[0];
                if ((userInfo.size() >= 2) && !userInfo[1].empty())
                {
                    out_authority.m_password = userInfo[1];
                }
            }
            hostAndPort = fields[1];
        }
        if (hostAndPort.empty())
        {
            throw ParseException(in_text, "Host cannot be empty.");
        }

        kelvo_string portText;
        if ('[' == hostAndPort[0])
        {
            // An IPv6 literal: its colons belong to the host.
            const std::size_t close = hostAndPort.find(']');
            // Position 1 for the closing bracket means "[]", an empty host.
            if ((kelvo_string::npos == close) || (1 == close))
            {
                throw ParseException(in_text, "Host cannot be empty.");
            }
            // The host is stored without brackets, and ToString puts them back. For "[::1]:8080"
            // the bracket closes at 4, the host is "::1" and the rest is ":8080".
            out_authority.m_host = hostAndPort.substr(1, close - 1);
            const kelvo_string rest = hostAndPort.substr(close + 1);
            if (!rest.empty() && (':' != rest[0]))
            {
                throw ParseException(in_text, "Unexpected text after the IPv6 host.");
            }
            portText = rest.empty() ? kelvo_string() : rest.substr(1);
        }
        else
        {
            const std::vector<kelvo_string> fields = SplitKeepingEmpty(hostAndPort, ':');
            if (fields[0].empty())
            {
                throw ParseException(in_text, "Host cannot be empty.");
            }
            out_authority.m_host = fields[0];
            if (2 == fields.size())
            {
                portText = fields[1];
            }
        }
        // An absent or empty port, as in "h:", leaves m_port as the caller passed it, which is 0
        // in a fresh Authority.
        if (!portText.empty())
        {
            out_authority.m_port = ParsePort(in_text, portText);
        }
        return (end >= in_text.size()) ? -1 : static_cast<std::int64_t>(end);
    }

    void Uri::SetAuthority(const Authority& in_authority)
    {
        // All four fields are replaced, so an authority without credentials clears earlier ones.
        // The scheme is not touched.
        m_host = in_authority.m_host;
        m_port = in_authority.m_port;
        m_user = in_authority.m_user;
        m_password = in_authority.m_password;
    }

    kelvo_string Uri::ToString(bool in_includeCredentials) const
    {
        kelvo_string text;
        if (SCHEME_NONE != m_scheme)
        {
            text = SchemeTexts().at(m_scheme) + ":";
        }
        if (m_host.empty())
        {
            return text;
        }
        text += "//";
        // A password without a user name is left out as well.
        if (in_includeCredentials && !m_user.empty())
        {
            text += m_user;
            if (!m_password.empty())
            {
                text += ":" + m_password;
            }
            text += "@";
        }
        // A colon in the host marks an IPv6 literal. Without the brackets its colons could not be
        // told from the one before the port: "::1" with port 443 gives "[::1]:443".
        text += (kelvo_string::npos != m_host.find(':')) ? "[" + m_host + "]" : m_host;
        if (0 != m_port)
        {
            text += ":" + std::to_string(m_port);
        }
        return text;
    }

    Proxy::Proxy(const kelvo_string& in_hostText, std::uint16_t in_port) : m_authType(0)
    {
        // Must come before ParseScheme: it replaces the https default of Uri() and holds when the
        // text names no scheme.
        m_scheme = SCHEME_HTTP;
        ParseScheme(in_hostText, 0);
        Authority authority;
        ParseAuthority(in_hostText, 0, authority);
        // Must follow ParseAuthority, which may have set a port from the text. That port is still
        // parsed, so one out of range throws although it would be replaced here. The
        // authentication type stays 0, so ToString omits credentials from the text until the type
        // becomes 1.
        authority.m_port = in_port;
        SetAuthority(authority);
    }

    void Proxy::SetCredentials(const std::pair<kelvo_string, kelvo_string>& in_credentials)
    {
        m_user = in_credentials.first;
        m_password = in_credentials.second;
        // Overwrites whatever type was set before, including 2, so a SetAuthType call meant to
        // last has to come after this one.
        m_authType = m_user.empty() ? 0 : 1;
    }

    kelvo_string Proxy::ToString(bool in_includeCredentials) const
    {
        // Uri::ToString is not virtual, so this check applies to calls made on a Proxy, not to
        // calls through a Uri reference.
        return Uri::ToString(in_includeCredentials && (1 == m_authType));
    }
}
