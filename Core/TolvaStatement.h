#pragma once

#include <atomic>
#include <cstdint>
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
    /// timeout or the maximum rows itself, when its current call began and whether it was
    /// cancelled.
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

        std::uint64_t GetCallStartMs() const override
        {
            return m_callStartMs.load();
        }

        std::atomic<bool>& GetCancelFlag() override
        {
            return m_isCanceled;
        }

        /// Note the start of the call, from which its query time-out counts, and its end.
        void BeginCall() override;
        void EndCall() override;

        /// From another thread: sets the cancel flag and ends the wait of a request the client
        /// makes on the statement's behalf (its executions are cancelled through their
        /// executors).
        void Cancel() override;

        void ClearCancel() override;

        TolvaConnection* GetConnection() const
        {
            return m_connection;
        }

    private:
        std::unique_ptr<ITolvaHiveClient> m_client;
        /// The client once made, for Cancel on another thread (m_client is written by the
        /// statement's thread only).
        std::atomic<ITolvaHiveClient*> m_publishedClient{nullptr};
        std::atomic<std::uint64_t> m_callStartMs{0};
        std::atomic<bool> m_isCanceled{false};
        TolvaSettings* m_settings;
        TolvaHiveClientFactory* m_clientFactory;
        TolvaConnection* m_connection;
        TolvaCurrentDatabaseManager* m_currentDatabaseManager;
        // Set by the connection passing its attributes down while a statement's close (on
        // the application's own thread) reads them.
        std::atomic<bool> m_isQueryTimeoutSet{false};
        std::atomic<bool> m_isMaxRowsSet{false};
    };
}
