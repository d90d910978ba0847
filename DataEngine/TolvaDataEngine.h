#pragma once

#include "DSI/DSIDataEngine.h"
#include "Support/KelvoStringUtils.h"

namespace Kelvo::Tolva
{
    class TolvaCurrentDatabaseManager;
    class TolvaSettings;
    class TolvaStatement;

    /// The statement's data engine. This build runs no statement on a server: every
    /// statement text is refused with "TolvaQueryExecutionNotAvailable", and catalog
    /// functions answer empty results. It keeps the current catalog and database of its
    /// connection as they were when the statement made it.
    class TolvaDataEngine : public DSI::DSIDataEngine
    {
    public:
        /// The statement, the settings and the manager are the connection's and outlive
        /// the engine.
        TolvaDataEngine(
            TolvaStatement* in_statement,
            TolvaSettings* in_settings,
            TolvaCurrentDatabaseManager* in_currentDatabaseManager);

        ~TolvaDataEngine() override;

        /// Refuses the text: ErrorException "TolvaQueryExecutionNotAvailable" (HY000).
        std::unique_ptr<DSI::IQueryExecutor> Prepare(const Support::kelvo_wstring& in_sqlQuery, bool in_isAutoIPD) override;

        /// Null: no catalog rows of the driver's own.
        std::unique_ptr<DSI::DSIMetadataSource> MakeNewMetadataTable(
            std::int32_t in_tableId,
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>& in_filters,
            const Support::kelvo_wstring& in_escapeChar,
            const Support::kelvo_wstring& in_identifierQuoteChar,
            bool in_filterAsIdentifier) override;

        const kelvo_string& GetCurrentCatalog() const
        {
            return m_currentCatalog;
        }

        const kelvo_string& GetCurrentDatabase() const
        {
            return m_currentDatabase;
        }

    private:
        TolvaStatement* m_statement;
        TolvaSettings* m_settings;
        TolvaCurrentDatabaseManager* m_currentDatabaseManager;
        kelvo_string m_currentCatalog;
        kelvo_string m_currentDatabase;
    };
}
