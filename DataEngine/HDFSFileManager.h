#pragma once

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class TolvaSettings;

    /// The connection's WebHDFS file service ("host:port"), used by temporary tables. This
    /// build sends no request: it only knows where the service is.
    class HDFSFileManager
    {
    public:
        HDFSFileManager(const kelvo_string& in_address, TolvaSettings* in_settings, Support::ILogger* in_logger);
        ~HDFSFileManager();

        HDFSFileManager(const HDFSFileManager&) = delete;
        HDFSFileManager& operator=(const HDFSFileManager&) = delete;

        /// The HDFS path for a REST path: every byte of each "/"-separated part outside the
        /// unreserved set percent-encoded, the separators kept.
        static kelvo_string UrlEncodeHdfsPath(const kelvo_string& in_path);

        const kelvo_string& GetAddress() const
        {
            return m_address;
        }

    private:
        kelvo_string m_address;
        TolvaSettings* m_settings;
        Support::ILogger* m_logger;
    };
}
