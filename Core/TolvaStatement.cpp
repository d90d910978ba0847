#include "Core/TolvaStatement.h"

#include "Core/TolvaConnection.h"
#include "DSI/DSIStmtProperties.h"
#include "DataEngine/TolvaDataEngine.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "Support/AttributeData.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* STATEMENT_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* STATEMENT_CLASS = "QOStatement";
    }

    TolvaStatement::TolvaStatement(
        TolvaConnection* in_connection,
        TolvaSettings* in_settings,
        TolvaHiveClientFactory* in_clientFactory,
        TolvaCurrentDatabaseManager* in_currentDatabaseManager)
        : DSIStatement(in_connection, true),
          m_settings(in_settings),
          m_clientFactory(in_clientFactory),
          m_connection(in_connection),
          m_currentDatabaseManager(in_currentDatabaseManager)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLog(), STATEMENT_NAMESPACE, STATEMENT_CLASS);
    }

    TolvaStatement::~TolvaStatement()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLog(), STATEMENT_NAMESPACE, STATEMENT_CLASS);
    }

    std::unique_ptr<DSI::IDataEngine> TolvaStatement::CreateDataEngine()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLog(), STATEMENT_NAMESPACE, STATEMENT_CLASS);
        return std::make_unique<TolvaDataEngine>(this, m_settings, m_currentDatabaseManager);
    }

    void TolvaStatement::SetProperty(std::int32_t in_key, std::unique_ptr<Support::AttributeData> in_value)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLog(), STATEMENT_NAMESPACE, STATEMENT_CLASS);
        if (DSI::DSI_STMT_QUERY_TIMEOUT == in_key)
        {
            m_isQueryTimeoutSet = true;
        }
        else if (DSI::DSI_STMT_MAX_ROWS == in_key)
        {
            m_isMaxRowsSet = true;
        }
        DSIStatement::SetProperty(in_key, std::move(in_value));
    }

    TolvaTemporaryTableManager* TolvaStatement::GetTemporaryTableManager()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLog(), STATEMENT_NAMESPACE, STATEMENT_CLASS);
        return m_connection->GetTemporaryTableManager();
    }

    TolvaTableColumnsStore* TolvaStatement::GetTableColumnsStore()
    {
        return &m_connection->GetTableColumnsStore();
    }

    ITolvaDataEngineConnection* TolvaStatement::GetDataEngineConnection()
    {
        return m_connection;
    }

    ITolvaHiveClient* TolvaStatement::GetClient()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLog(), STATEMENT_NAMESPACE, STATEMENT_CLASS);
        if (!m_client)
        {
            m_client = m_clientFactory->CreateClient(GetWarningListener());
        }
        return m_client.get();
    }
}
