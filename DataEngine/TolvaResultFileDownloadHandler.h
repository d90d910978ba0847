#pragma once

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    /// The download of one result file; here only what a connection logs about the
    /// transfer library.
    class TolvaResultFileDownloadHandler
    {
    public:
        /// The transfer library's version, TLS library and protocols at INFO.
        static void LogCurlInfo(Support::ILogger* in_logger);
    };
}
