#pragma once

#include <cstddef>
#include <set>
#include <string>

#include <curl/curl.h>

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    /// The libcurl debug output of the driver's transfers, with secrets masked.
    class DSCURLUtils
    {
    public:
        /// What CURLOPT_DEBUGDATA points at for DSCURLDebugCallback. Data in and out are
        /// always logged by size only: bodies carry tokens, codes and assertions.
        struct DebugContext
        {
            Support::ILogger* m_log = nullptr;
        };

        /// The header names whose values never reach a log, in lower case: Authorization,
        /// Proxy-Authorization, Cookie, Set-Cookie and the management-token header.
        static const std::set<std::string>& GetSensitiveHeaderNames();

        /// The text, line by line, with the value of every header line whose name (any case)
        /// is in the set (lower case) replaced: "Name: **********". Other lines stay as they
        /// are, line ends included.
        static std::string MaskSensitiveHeaderValues(const std::string& in_text, const std::set<std::string>& in_names);

        /// The CURLOPT_DEBUGFUNCTION callback; its data is a DebugContext (null: nothing is
        /// logged). Logs only at DEBUG or finer: "Info type: %s", then for data in and out
        /// "Byte size: \n%zu", for text and headers "Info data: \n%s" masked. TLS records
        /// are never logged, and text is taken by its length, never up to a zero byte.
        static int DSCURLDebugCallback(CURL* in_handle, curl_infotype in_type, char* in_data, std::size_t in_size,
                                       void* in_context);
    };
}
