#pragma once

#include "Support/KelvoStringUtils.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class HDFSFileManager;
    class TolvaHiveClientFactory;
    class TolvaSettings;

    /// A connection's temporary tables. This build creates none (statements do not run
    /// yet), so there is nothing to drop when the manager goes; it holds what the tables
    /// will need: the settings, the client factory, the file manager and the catalog the
    /// tables belong to.
    class TolvaTemporaryTableManager
    {
    public:
        TolvaTemporaryTableManager(
            TolvaSettings* in_settings,
            TolvaHiveClientFactory* in_clientFactory,
            HDFSFileManager* in_fileManager,
            Support::ILogger* in_logger,
            const kelvo_string& in_catalog);

        ~TolvaTemporaryTableManager();

        TolvaTemporaryTableManager(const TolvaTemporaryTableManager&) = delete;
        TolvaTemporaryTableManager& operator=(const TolvaTemporaryTableManager&) = delete;

        const kelvo_string& GetCatalog() const
        {
            return m_catalog;
        }

    private:
        TolvaSettings* m_settings;
        TolvaHiveClientFactory* m_clientFactory;
        HDFSFileManager* m_fileManager;
        Support::ILogger* m_logger;
        kelvo_string m_catalog;
    };
}
