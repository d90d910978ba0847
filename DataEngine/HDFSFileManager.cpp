#include "DataEngine/HDFSFileManager.h"

namespace Kelvo::Tolva
{
    HDFSFileManager::HDFSFileManager(const kelvo_string& in_address, TolvaSettings* in_settings, Support::ILogger* in_logger)
        : m_address(in_address), m_settings(in_settings), m_logger(in_logger)
    {
    }

    HDFSFileManager::~HDFSFileManager() = default;
}
