#include "DataEngine/TolvaResultFileDownloadManager.h"

namespace Kelvo::Tolva
{
    TolvaResultFileDownloadManager::TolvaResultFileDownloadManager(Support::ILogger* in_logger) : m_logger(in_logger)
    {
    }

    TolvaResultFileDownloadManager::~TolvaResultFileDownloadManager() = default;
}
