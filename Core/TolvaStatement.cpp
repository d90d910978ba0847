/*
 * Ties one ODBC statement to its connection's shared objects and to a service client of its own.
 * The data engine is given this statement and can come back through it for the client, the
 * temporary-table manager and the column store. The statement's thread makes the client and
 * brackets each call with BeginCall and EndCall, while Cancel may arrive on another thread, so the
 * state they share is atomic.
 */
#include "Core/TolvaStatement.h"

#include <chrono>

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
        // The flags record that a value was given, not what it was, so setting a property to its
        // default still marks it as set. Nothing here clears them again.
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
        // The address of a reference, so the result is not null; the store belongs to the
        // connection and must not be freed by the caller.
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
            m_client->ServeStatement(this);
            // Published last, after ServeStatement, so that a Cancel on another thread cannot
            // reach a client that does not yet know its statement. Later calls skip this block and
            // return the same client.
            m_publishedClient = m_client.get();
        }
        return m_client.get();
    }

    void TolvaStatement::BeginCall()
    {
        // The steady clock does not jump when the system time is changed. Its epoch is arbitrary,
        // so this value can only be compared with other steady clock readings, not with calendar
        // time.
        const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
        m_callStartMs = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
    }

    void TolvaStatement::EndCall()
    {
        // Between calls nothing counts from a call's start: a request made then (none is
        // expected) takes its time-out from its own start.
        m_callStartMs = 0;
    }

    void TolvaStatement::Cancel()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLog(), STATEMENT_NAMESPACE, STATEMENT_CLASS);
        // The flag first: a request not yet sent sees it and is never sent; one already
        // waiting is woken below.
        m_isCanceled = true;
        // Null until GetClient has made the client. In that case the flag set above is enough,
        // because there is no request to wake yet.
        if (ITolvaHiveClient* const client = m_publishedClient.load(); nullptr != client)
        {
            client->InterruptCatalogCall();
        }
    }

    void TolvaStatement::ClearCancel()
    {
        // Neither BeginCall nor EndCall resets the flag, so a cancellation stays in force until
        // this is called.
        m_isCanceled = false;
    }
}
