#pragma once

#include <memory>

#include "DSI/DSIStatement.h"
#include "DataEngine/ITolvaDataEngineStatement.h"
#include "HiveClient/ITolvaStatementLimits.h"

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class TolvaConnection;
    class TolvaCurrentDatabaseManager;
    class TolvaHiveClientFactory;
    class TolvaSettings;
    class TolvaTableColumnsStore;
    class TolvaTemporaryTableManager;

    /// The driver's DSI statement: it makes the statement's data engine and owns the
    /// statement's service client, and remembers whether the application set the query
    /// timeout or the maximum rows itself.
    class TolvaStatement : public DSI::DSIStatement, public ITolvaDataEngineStatement, public ITolvaStatementLimits
    {
    public:
        /// Everything is the connection's and outlives the statement.
        TolvaStatement(
            TolvaConnection* in_connection,
            TolvaSettings* in_settings,
            TolvaHiveClientFactory* in_clientFactory,
            TolvaCurrentDatabaseManager* in_currentDatabaseManager);

        ~TolvaStatement() override;

        std::unique_ptr<DSI::IDataEngine> CreateDataEngine() override;

        /// Marks the query timeout (3) and maximum rows (2) as set, then stores the value.
        void SetProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value) override;

        /// The statement's client, made on the first call; server warnings become this
        /// statement's diagnostics.
        ITolvaHiveClient* GetClient() override;

        DSI::IStatement* GetDSIStatement() override
        {
            return this;
        }

        /// The connection's temporary-table manager.
        TolvaTemporaryTableManager* GetTemporaryTableManager() override;

        /// The connection's store of table columns, kept between statements.
        TolvaTableColumnsStore* GetTableColumnsStore() override;

        ITolvaDataEngineConnection* GetDataEngineConnection() override;

        bool IsQueryTimeoutSet() const override
        {
            return m_isQueryTimeoutSet;
        }

        bool IsMaxRowsSet() const override
        {
            return m_isMaxRowsSet;
        }

        TolvaConnection* GetConnection() const
        {
            return m_connection;
        }

    private:
        std::unique_ptr<ITolvaHiveClient> m_client;
        TolvaSettings* m_settings;
        TolvaHiveClientFactory* m_clientFactory;
        TolvaConnection* m_connection;
        TolvaCurrentDatabaseManager* m_currentDatabaseManager;
        bool m_isQueryTimeoutSet = false;
        bool m_isMaxRowsSet = false;
    };
}
