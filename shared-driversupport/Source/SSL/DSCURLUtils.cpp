/*
 * Writes libcurl's diagnostics into the driver's log and masks secrets on the way. During a
 * transfer libcurl hands each piece of traffic to the debug callback, which drops it early when
 * the log level is too low, then sorts it by type: headers go through the line-based masker,
 * libcurl's own text through the query and bracket masker, and body data is by default reduced to
 * its size. The maskers share one name lookup and one mask, and keep no state between calls. The
 * build report is independent of any transfer.
 */
#include "shared-driversupport/Source/SSL/DSCURLUtils.h"

#include <cstring>
#include <string_view>

#include "Support/ILogger.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* DSCURL_UTILS_CLASS = "DSCURLUtils";

        constexpr const char* DSCURL_MASK = "**********";

        // Indexed by the numeric curl_infotype, so the order must follow libcurl's enum:
        // CURLINFO_DATA_IN is 3 and picks the fourth entry.
        constexpr const char* DSCURL_INFO_TYPE_NAMES[] = {
            "CURLINFO_TEXT",      "CURLINFO_HEADER_IN",   "CURLINFO_HEADER_OUT",   "CURLINFO_DATA_IN",
            "CURLINFO_DATA_OUT", "CURLINFO_SSL_DATA_IN", "CURLINFO_SSL_DATA_OUT", "CURLINFO_END"};

        struct DSCURLFeature
        {
            const char* m_name;
            // A bit position, not a mask. CURL_VERSION_SSL has 2 here, and the report tests 1U <<
            // 2, which is 4.
            int m_bit;
        };

        constexpr DSCURLFeature DSCURL_FEATURES[] = {
            {"CURL_VERSION_IPV6", 0},          {"CURL_VERSION_KERBEROS4", 1},   {"CURL_VERSION_SSL", 2},
            {"CURL_VERSION_LIBZ", 3},          {"CURL_VERSION_NTLM", 4},        {"CURL_VERSION_GSSNEGOTIATE", 5},
            {"CURL_VERSION_DEBUG", 6},         {"CURL_VERSION_ASYNCHDNS", 7},   {"CURL_VERSION_SPNEGO", 8},
            {"CURL_VERSION_LARGEFILE", 9},     {"CURL_VERSION_IDN", 10},        {"CURL_VERSION_SSPI", 11},
            {"CURL_VERSION_CONV", 12},         {"CURL_VERSION_CURLDEBUG", 13},  {"CURL_VERSION_TLSAUTH_SRP", 14},
            {"CURL_VERSION_NTLM_WB", 15},      {"CURL_VERSION_HTTP2", 16},      {"CURL_VERSION_GSSAPI", 17},
            {"CURL_VERSION_KERBEROS5", 18},    {"CURL_VERSION_UNIX_SOCKETS", 19}, {"CURL_VERSION_PSL", 20},
            {"CURL_VERSION_HTTPS_PROXY", 21}};

        // The version structure is asked for by its age as a number: the installed headers
        // may not name the newest one.
        constexpr int DSCURL_VERSION_AGE_ASKED = 11;

        // Scans the whole set instead of calling find(), because the set orders its strings
        // case-sensitively and would miss "Cookie" when it holds "cookie".
        bool DSCURLHasName(const std::set<std::string>& in_names, std::string_view in_name)
        {
            for (const std::string& name : in_names)
            {
                if (Support::EqualsNoCase(name.data(), name.size(), in_name.data(), in_name.size()))
                {
                    return true;
                }
            }
            return false;
        }

        // Line ends are among the marks so that a query at the end of one line cannot swallow the
        // next. The "]" matters to MaskSensitiveText, which looks for the closing bracket after
        // the queries have been masked.
        bool DSCURLEndsQuery(char in_char)
        {
            return (' ' == in_char) || ('\t' == in_char) || ('\r' == in_char) || ('\n' == in_char) ||
                   (']' == in_char) || ('\'' == in_char) || ('"' == in_char);
        }

        // Every "?..." query of the line up to its end mark becomes the mask.
        std::string DSCURLMaskQueries(std::string_view in_line)
        {
            std::string result;
            result.reserve(in_line.size());
            std::size_t position = 0;
            while (position < in_line.size())
            {
                const char c = in_line[position++];
                result += c;
                if ('?' != c)
                {
                    continue;
                }
                result += DSCURL_MASK;
                // The end mark itself is not skipped, so the next round copies it: "[:path:
                // /f?sig=abc]" becomes "[:path: /f?**********]". A second "?" inside the query
                // disappears with it, and a "?" with nothing behind it still gets the mask.
                while ((position < in_line.size()) && !DSCURLEndsQuery(in_line[position]))
                {
                    ++position;
                }
            }
            return result;
        }

        const char* DSCURLOrEmpty(const char* in_text)
        {
            return (nullptr == in_text) ? "" : in_text;
        }

        // The label serves the log line alone; which fields may be read is decided from the number
        // itself.
        const char* DSCURLAgeName(int in_age)
        {
            switch (in_age)
            {
                case 0: return "CURLVERSION_FIRST";
                case 1: return "CURLVERSION_SECOND";
                case 2: return "CURLVERSION_THIRD";
                case 3: return "CURLVERSION_FOURTH";
                case 12: return "CURLVERSION_LAST";
                default: return "UNKNOWN";
            }
        }
    }

    const std::set<std::string>& DSCURLUtils::GetSensitiveHeaderNames()
    {
        // Never destroyed: transfers on other threads may log while the process ends.
        static const std::set<std::string>* const s_names = new std::set<std::string>{
            "authorization", "proxy-authorization", "cookie", "set-cookie", "x-quarventis-azure-sp-management-token"};
        return *s_names;
    }

    // Builds the result apart and swaps it in at the end, so the output may be the same string as
    // the input. For example "GET /f?sig=abc HTTP/1.1\r\nCookie: a=1\r\n" becomes "GET
    // /f?********** HTTP/1.1\r\nCookie: **********\n".
    void DSCURLUtils::MaskSensitiveHeaderValues(const std::string& in_text, const std::set<std::string>& in_names,
                                                std::string& out_text)
    {
        if (in_names.empty())
        {
            out_text = in_text;
            return;
        }
        std::string result;
        result.reserve(in_text.size() + 16);
        std::size_t start = 0;
        bool isFirstLine = true;
        while (start < in_text.size())
        {
            std::size_t end = in_text.find('\n', start);
            if (std::string::npos == end)
            {
                // A last line without "\n" runs to the end of the text. The start then moves one
                // past the size, which ends the loop; a text that does end in "\n" yields no extra
                // empty line.
                end = in_text.size();
            }
            const std::string_view line(in_text.data() + start, end - start);
            start = end + 1;
            const std::size_t colon = line.find(':');
            // The name test comes before the first-line test, so a sensitive header standing first
            // loses its whole value and not just a query. The name keeps the case it was sent in.
            if ((std::string_view::npos != colon) && DSCURLHasName(in_names, line.substr(0, colon)))
            {
                result.append(line.substr(0, colon));
                result += ": ";
                result += DSCURL_MASK;
            }
            else if (isFirstLine && (std::string_view::npos != line.find('?')))
            {
                // The request line: only the target's query may carry a signature.
                const std::size_t question = line.find('?');
                std::size_t blank = line.find(' ', question);
                if (std::string_view::npos == blank)
                {
                    // Without a blank after the "?", everything up to the end of the line is
                    // masked, a trailing "\r" included.
                    blank = line.size();
                }
                result.append(line.substr(0, question + 1));
                result += DSCURL_MASK;
                result.append(line.substr(blank));
            }
            else
            {
                result.append(line);
            }
            result += '\n';
            isFirstLine = false;
        }
        out_text.swap(result);
    }

    std::string DSCURLUtils::MaskSensitiveHeaderValues(const std::string& in_text, const std::set<std::string>& in_names)
    {
        std::string result;
        MaskSensitiveHeaderValues(in_text, in_names, result);
        return result;
    }

    // Queries are masked first, over the whole text, and bracketed values second, in the string
    // that results. All positions below therefore refer to the masked copy, never to the input.
    void DSCURLUtils::MaskSensitiveText(const std::string& in_text, const std::set<std::string>& in_names,
                                        std::string& out_text)
    {
        if (in_names.empty())
        {
            out_text = in_text;
            return;
        }
        std::string result = DSCURLMaskQueries(in_text);
        // "[name: value]": the pseudo-header and header lines libcurl writes for HTTP/2.
        std::size_t open = result.find('[');
        while (std::string::npos != open)
        {
            const std::size_t close = result.find(']', open);
            if (std::string::npos == close)
            {
                // With no "]" after this bracket there is none after a later one either, so the
                // search can stop.
                break;
            }
            const std::string_view inside(result.data() + open + 1, close - open - 1);
            // A pseudo-header name starts with ":", so the separator is the first ": ".
            const std::size_t separator = inside.find(": ", ((!inside.empty()) && (':' == inside[0])) ? 1 : 0);
            if ((std::string_view::npos != separator) && DSCURLHasName(in_names, inside.substr(0, separator)))
            {
                // Skips the bracket, the name and the two characters of ": ". In "[authorization:
                // Bearer x]" the separator is at 13, so the value starts at 0 + 1 + 13 + 2 = 16
                // and runs up to the "]" at 24. The replacement may move the string's buffer, so
                // the view of the bracket's inside must not be used after it.
                const std::size_t valueStart = open + 1 + separator + 2;
                result.replace(valueStart, close - valueStart, DSCURL_MASK);
            }
            // Resumes right behind the opening bracket and not at the old closing position, which
            // the replacement may have shifted. In "[HTTP/2] [1] [cookie: a=1]" the first two
            // pairs have no separator and are passed over.
            open = result.find('[', open + 1);
        }
        out_text.swap(result);
    }

    int DSCURLUtils::DSCURLDebugCallback(CURL*, curl_infotype in_type, char* in_data, std::size_t in_size,
                                         void* in_userData)
    {
        const DSCURLDebugCallbackData* const data = static_cast<const DSCURLDebugCallbackData*>(in_userData);
        // Checked before anything is copied or masked, so a transfer logged below DEBUG pays only
        // for this test.
        if ((nullptr == data) || (nullptr == data->m_logger) || (data->m_logger->GetLogLevel() < Support::LOG_DEBUG))
        {
            return 0;
        }
        Support::ILogger* const logger = data->m_logger;
        KELVO_LOG_FUNCTION_ENTRANCE(logger, DS_NAMESPACE, DSCURL_UTILS_CLASS);
        const std::size_t type = static_cast<std::size_t>(in_type);
        // The bound check covers a type that a newer libcurl might add: it is logged as "UNKNOWN"
        // and then handled by the default branch below.
        const char* const name = (type < std::size(DSCURL_INFO_TYPE_NAMES)) ? DSCURL_INFO_TYPE_NAMES[type] : "UNKNOWN";
        KELVO_LOG_DEBUG(logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "Info type: %s", name);
        if ((nullptr == in_data) || (0 == in_size))
        {
            return 0;
        }
        std::string text;
        switch (in_type)
        {
            case CURLINFO_SSL_DATA_IN:
            case CURLINFO_SSL_DATA_OUT:
                // Raw TLS records: binary, nothing a reader could use, and nothing to mask.
                return 0;
            case CURLINFO_DATA_IN:
            case CURLINFO_DATA_OUT:
                if (data->m_isLogDataSizeOnly)
                {
                    KELVO_LOG_DEBUG(logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "Byte size: \n%zu", in_size);
                    return 0;
                }
                text.assign(in_data, in_size);
                break;
            case CURLINFO_HEADER_IN:
            case CURLINFO_HEADER_OUT:
                // libcurl's buffer is not zero-terminated, hence the explicit length. This plain
                // copy is what gets logged when no name set was given; otherwise the masker
                // overwrites it.
                text.assign(in_data, in_size);
                if (nullptr != data->m_sensitiveHeaderNames)
                {
                    MaskSensitiveHeaderValues(std::string(in_data, in_size), *data->m_sensitiveHeaderNames, text);
                }
                break;
            // Takes CURLINFO_TEXT and any type without a case of its own, so an unfamiliar type is
            // treated as text and masked when names are given.
            default:
                text.assign(in_data, in_size);
                if (nullptr != data->m_sensitiveHeaderNames)
                {
                    MaskSensitiveText(std::string(in_data, in_size), *data->m_sensitiveHeaderNames, text);
                }
                break;
        }
        KELVO_LOG_DEBUG(logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "Info data: \n%.*s", static_cast<int>(text.size()),
                        text.data());
        return 0;
    }

    // Each value gets its own log line. Text fields libcurl leaves null, such as those of a
    // library it was built without, are logged as empty.
    void DSCURLUtils::LogCURLVersionInfo(Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS);
        const curl_version_info_data* const info = curl_version_info(static_cast<CURLversion>(DSCURL_VERSION_AGE_ASKED));
        if (nullptr == info)
        {
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "cURL version info unavailable.");
            return;
        }
        const int age = static_cast<int>(info->age);
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "age: %s", DSCURLAgeName(age));
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "version: %s", DSCURLOrEmpty(info->version));
        // libcurl packs major, minor and patch into one byte each, and the number is printed in
        // decimal, so it does not read like the version text above.
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "version_num: %s",
                        std::to_string(info->version_num).c_str());
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "host: %s", DSCURLOrEmpty(info->host));
        for (const DSCURLFeature& feature : DSCURL_FEATURES)
        {
            const bool isEnabled = 0 != (static_cast<unsigned int>(info->features) & (1U << feature.m_bit));
            KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "%s: %s", feature.m_name,
                            isEnabled ? "ENABLED" : "DISABLED");
        }
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "ssl_version: %s", DSCURLOrEmpty(info->ssl_version));
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "ssl_version_num: %s",
                        std::to_string(info->ssl_version_num).c_str());
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "libz_version: %s", DSCURLOrEmpty(info->libz_version));
        // The later fields exist only from the structure's age that added them.
        const bool hasSecond = age >= 1;
        const bool hasThird = age >= 2;
        const bool hasFourth = age >= 3;
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "ares: %s", hasSecond ? DSCURLOrEmpty(info->ares) : "");
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "ares_num: %s",
                        std::to_string(hasSecond ? info->ares_num : 0).c_str());
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "libidn: %s", hasThird ? DSCURLOrEmpty(info->libidn) : "");
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "iconv_ver_num: %s",
                        std::to_string(hasFourth ? info->iconv_ver_num : 0).c_str());
        KELVO_LOG_DEBUG(in_logger, DS_NAMESPACE, DSCURL_UTILS_CLASS, "libssh_version: %s",
                        hasFourth ? DSCURLOrEmpty(info->libssh_version) : "");
    }
}
