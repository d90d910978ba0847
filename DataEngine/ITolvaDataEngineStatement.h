#pragma once

namespace Kelvo::DSI
{
    class IStatement;
}

namespace Kelvo::Tolva
{
    class ITolvaDataEngineConnection;
    class ITolvaHiveClient;
    class TolvaTableColumnsStore;
    class TolvaTemporaryTableManager;

    /// What the data engine, its executors and results use of their statement beyond the
    /// data-source statement itself: its client, the connection's tables and kept columns,
    /// and the connection.
    class ITolvaDataEngineStatement
    {
    public:
        virtual ~ITolvaDataEngineStatement() = default;

        /// The statement's service client, made on first use.
        virtual ITolvaHiveClient* GetClient() = 0;

        /// The statement as the data-source interface sees it (logger, warnings, properties,
        /// parent connection).
        virtual DSI::IStatement* GetDSIStatement() = 0;

        /// The connection's temporary tables.
        virtual TolvaTemporaryTableManager* GetTemporaryTableManager() = 0;

        /// The columns of the tables the connection's statements have read.
        virtual TolvaTableColumnsStore* GetTableColumnsStore() = 0;

        /// The connection as the data engine uses it; null when the statement has none.
        virtual ITolvaDataEngineConnection* GetDataEngineConnection() = 0;
    };
}
