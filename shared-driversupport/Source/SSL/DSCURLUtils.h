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
    /// What CURLOPT_DEBUGDATA points at for DSCURLUtils::DSCURLDebugCallback. The caller owns
    /// it and keeps it (and the name set) alive and unchanged while the transfer runs.
    struct DSCURLDebugCallbackData
    {
        /// Where the traffic goes; null logs nothing.
        Support::ILogger* m_logger = nullptr;

        /// Header names whose values are masked (any case); null: nothing is masked.
        const std::set<std::string>* m_sensitiveHeaderNames = nullptr;

        /// Body data in and out is logged by its byte count only.
        bool m_isLogDataSizeOnly = true;
    };

    /// libcurl's own diagnostics written into the driver's log, with secrets masked.
    class DSCURLUtils
    {
    public:
        /// The header names whose values never reach a log, in lower case: Authorization,
        /// Proxy-Authorization, Cookie, Set-Cookie and the management-token header.
        static const std::set<std::string>& GetSensitiveHeaderNames();

        /// The masked copy of a header text, read line by line at "\n" (a "\r" before it stays
        /// part of the line), every line ended by "\n" in the result:
        /// - the query of the first line's request target (after "?" up to the next blank),
        ///   which may carry a signature, becomes "**********";
        /// - a line whose name (before the first ":") is in the set, compared ignoring ASCII
        ///   case as HTTP names are, becomes "name: **********" (value and "\r" dropped).
        /// An empty set returns the text unchanged.
        static void MaskSensitiveHeaderValues(const std::string& in_text, const std::set<std::string>& in_names,
                                              std::string& out_text);
        static std::string MaskSensitiveHeaderValues(const std::string& in_text, const std::set<std::string>& in_names);

        /// The masked copy of a libcurl text line: every query ("?" up to a blank, "]" or a
        /// quote) becomes "**********", and so does the value of a bracketed pseudo-header line
        /// "[name: value]" whose name is in the set (HTTP/2 shows the request headers this way,
        /// ":path" with the link's signature among them). An empty set returns the text as is.
        static void MaskSensitiveText(const std::string& in_text, const std::set<std::string>& in_names,
                                      std::string& out_text);

        /// The CURLOPT_DEBUGFUNCTION callback; its data is a DSCURLDebugCallbackData (null:
        /// nothing is logged). Logs only at DEBUG or finer: "Info type: %s", then for data in
        /// and out "Byte size: \n%zu" when sizes only are wanted, else "Info data: \n%s" with
        /// headers and text masked. TLS records are never logged, and data is taken by its
        /// length, never up to a zero byte. Always returns 0.
        static int DSCURLDebugCallback(CURL* in_handle, curl_infotype in_type, char* in_data, std::size_t in_size,
                                       void* in_userData);

        /// Logs libcurl's build information at DEBUG: version, host, features, TLS library.
        static void LogCURLVersionInfo(Support::ILogger* in_logger);
    };
}
