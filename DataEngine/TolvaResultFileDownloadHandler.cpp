#include "DataEngine/TolvaResultFileDownloadHandler.h"

#include <curl/curl.h>

#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    void TolvaResultFileDownloadHandler::LogCurlInfo(Support::ILogger* in_logger)
    {
        const curl_version_info_data* const info = curl_version_info(CURLVERSION_NOW);
        if (nullptr == info)
        {
            return;
        }
        KELVO_LOG_INFO(in_logger, "Kelvo::QuarventisODBC", "QOResultFileDownloadHandler", "libcurl version: %s",
                       (nullptr == info->version) ? "unknown" : info->version);
        KELVO_LOG_INFO(in_logger, "Kelvo::QuarventisODBC", "QOResultFileDownloadHandler", "libcurl TLS library: %s",
                       (nullptr == info->ssl_version) ? "none" : info->ssl_version);
    }
}
