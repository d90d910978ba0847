#include "DataEngine/TolvaTemporaryTableManager.h"

namespace Kelvo::Tolva
{
    TolvaTemporaryTableManager::TolvaTemporaryTableManager(
        TolvaSettings* in_settings,
        TolvaHiveClientFactory* in_clientFactory,
        HDFSFileManager* in_fileManager,
        Support::ILogger* in_logger,
        const kelvo_string& in_catalog)
        : m_settings(in_settings),
          m_clientFactory(in_clientFactory),
          m_fileManager(in_fileManager),
          m_logger(in_logger),
          m_catalog(in_catalog)
    {
    }

    TolvaTemporaryTableManager::~TolvaTemporaryTableManager() = default;
}
