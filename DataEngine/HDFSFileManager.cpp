#include "DataEngine/HDFSFileManager.h"

#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"

namespace Kelvo::Tolva
{
    HDFSFileManager::HDFSFileManager(const kelvo_string& in_address, TolvaSettings* in_settings, Support::ILogger* in_logger)
        : m_address(in_address), m_settings(in_settings), m_logger(in_logger)
    {
    }

    HDFSFileManager::~HDFSFileManager() = default;

    kelvo_string HDFSFileManager::UrlEncodeHdfsPath(const kelvo_string& in_path)
    {
        kelvo_string encoded;
        std::size_t start = 0;
        while (true)
        {
            const std::size_t slash = in_path.find('/', start);
            encoded += DriverOAuthSupport::OAuthPercentEncode(in_path.substr(start, slash - start));
            if (kelvo_string::npos == slash)
            {
                return encoded;
            }
            encoded += '/';
            start = slash + 1;
        }
    }
}
