#include "shared-driversupport/Source/SSL/DSCURLUtils.h"

#include "Support/ILogger.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* DSCURL_UTILS_CLASS = "DSCURLUtils";

        constexpr const char* DSCURL_INFO_TYPE_NAMES[] = {
            "CURLINFO_TEXT",      "CURLINFO_HEADER_IN",   "CURLINFO_HEADER_OUT",   "CURLINFO_DATA_IN",
            "CURLINFO_DATA_OUT", "CURLINFO_SSL_DATA_IN", "CURLINFO_SSL_DATA_OUT", "CURLINFO_END"};
    }

    const std::set<std::string>& DSCURLUtils::GetSensitiveHeaderNames()
    {
        // Never destroyed: transfers on other threads may log while the process ends.
        static const std::set<std::string>* const s_names = new std::set<std::string>{
            "authorization", "proxy-authorization", "cookie", "set-cookie", "x-quarventis-azure-sp-management-token"};
        return *s_names;
    }

    std::string DSCURLUtils::MaskSensitiveHeaderValues(const std::string& in_text, const std::set<std::string>& in_names)
    {
        std::string result;
        result.reserve(in_text.size());
        std::size_t start = 0;
        while (start < in_text.size())
        {
            std::size_t end = in_text.find('\n', start);
            end = (std::string::npos == end) ? in_text.size() : end + 1;
            const std::string line = in_text.substr(start, end - start);
            const std::size_t colon = line.find(':');
            std::string name = (std::string::npos == colon) ? std::string() : line.substr(0, colon);
            Support::ToLowerAscii(name);
            if ((std::string::npos != colon) && (0 != in_names.count(name)))
            {
                std::size_t lineEnd = line.size();
                while ((lineEnd > colon) && (('\n' == line[lineEnd - 1]) || ('\r' == line[lineEnd - 1])))
                {
                    --lineEnd;
                }
                result += line.substr(0, colon) + ": **********" + line.substr(lineEnd);
            }
            else
            {
                result += line;
            }
            start = end;
        }
        return result;
    }

    int DSCURLUtils::DSCURLDebugCallback(CURL*, curl_infotype in_type, char* in_data, std::size_t in_size, void* in_context)
    {
        const DebugContext* const context = static_cast<const DebugContext*>(in_context);
        if ((nullptr == context) || (nullptr == context->m_log) || (context->m_log->GetLogLevel() < Support::LOG_DEBUG))
        {
            return 0;
        }
        const std::size_t type = static_cast<std::size_t>(in_type);
        const char* const name = (type < std::size(DSCURL_INFO_TYPE_NAMES)) ? DSCURL_INFO_TYPE_NAMES[type] : "UNKNOWN";
        KELVO_LOG_DEBUG(context->m_log, DS_NAMESPACE, DSCURL_UTILS_CLASS, "Info type: %s", name);
        switch (in_type)
        {
            case CURLINFO_SSL_DATA_IN:
            case CURLINFO_SSL_DATA_OUT:
                // Encrypted records: nothing a reader could use, and nothing to mask.
                return 0;
            case CURLINFO_DATA_IN:
            case CURLINFO_DATA_OUT:
                // Bodies carry tokens, codes and assertions: only their size is logged.
                KELVO_LOG_DEBUG(context->m_log, DS_NAMESPACE, DSCURL_UTILS_CLASS, "Byte size: \n%zu", in_size);
                return 0;
            default:
                break;
        }
        const std::string text = MaskSensitiveHeaderValues(std::string(in_data, in_size), GetSensitiveHeaderNames());
        KELVO_LOG_DEBUG(context->m_log, DS_NAMESPACE, DSCURL_UTILS_CLASS, "Info data: \n%.*s", static_cast<int>(text.size()),
                        text.data());
        return 0;
    }
}
