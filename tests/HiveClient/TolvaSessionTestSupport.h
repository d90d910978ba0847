#pragma once
// A connection's session pieces against the service test server: settings, current-database
// manager, pool and session manager, with the server's recorded requests at hand.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HiveClient/TolvaCurrentDatabaseManager.h"
#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumn.h"
#include "HiveClient/TolvaHiveCxnPool.h"
#include "HiveClient/TolvaSessionManager.h"
#include "HiveClient/TolvaTCLIServiceIf.h"
#include "ServiceTestServer/ServiceTestServer.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/RecordingLogger.h"

namespace KelvoTest
{
    namespace tcli = apache::hive::service::cli::thrift;

    /// A scenario that accepts every statement matching the pattern and returns no rows.
    inline ServiceScenario SessionAccepting(const std::string& in_pattern)
    {
        ServiceScenario scenario;
        scenario.m_pattern = in_pattern;
        scenario.m_hasResultSet = false;
        return scenario;
    }

    /// An INT and a STRING column, three rows.
    inline ServiceScenario SessionThreeRows(const std::string& in_pattern)
    {
        ServiceScenario scenario;
        scenario.m_pattern = in_pattern;
        scenario.m_columns = {{"id", tcli::TTypeId::INT_TYPE}, {"name", tcli::TTypeId::STRING_TYPE}};
        scenario.m_rows = {{"1", "one"}, {"2", std::nullopt}, {"3", "three"}};
        return scenario;
    }

    inline ServiceScenario SessionRefusing(const std::string& in_pattern, const std::string& in_sqlState = "42000")
    {
        ServiceScenario scenario = SessionAccepting(in_pattern);
        scenario.m_error = true;
        scenario.m_sqlState = in_sqlState;
        scenario.m_message = "refused by the test";
        return scenario;
    }

    /// A column of the catalog model.
    inline ServiceCatalogColumn SessionCatalogColumn(const std::string& in_name,
                                                     tcli::TTypeId::type in_type,
                                                     const std::string& in_typeName,
                                                     const std::string& in_comment)
    {
        ServiceCatalogColumn column;
        column.m_name = in_name;
        column.m_type = in_type;
        column.m_typeName = in_typeName;
        column.m_comment = in_comment;
        return column;
    }

    /// A table of the catalog model with the columns id (INT, "the key") and name (STRING).
    inline ServiceCatalogTable SessionCatalogTable(const std::string& in_catalog,
                                                   const std::string& in_schema,
                                                   const std::string& in_name,
                                                   const std::string& in_type = "TABLE",
                                                   const std::string& in_comment = std::string())
    {
        ServiceCatalogTable table;
        table.m_catalog = in_catalog;
        table.m_schema = in_schema;
        table.m_name = in_name;
        table.m_type = in_type;
        table.m_comment = in_comment;
        table.m_columns = {SessionCatalogColumn("id", tcli::TTypeId::INT_TYPE, "INT", "the key"),
                           SessionCatalogColumn("name", tcli::TTypeId::STRING_TYPE, "STRING", "")};
        return table;
    }

    /// The names of the columns, in order.
    inline std::vector<std::string> SessionColumnNames(const Kelvo::DSI::DSIResultSetColumns& in_columns)
    {
        std::vector<std::string> names;
        for (std::uint16_t i = 0; i < in_columns.GetColumnCount(); ++i)
        {
            names.push_back(in_columns.GetColumn(i)->GetName().GetAsUTF8());
        }
        return names;
    }

    /// Runs the call and checks that it raises the error of the key.
    template <typename TCall>
    void ExpectErrorKey(const char* in_key, TCall&& in_call)
    {
        try
        {
            in_call();
            ADD_FAILURE() << "no error, expected " << in_key;
        }
        catch (const Kelvo::Support::ErrorException& e)
        {
            EXPECT_EQ(in_key, e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
        }
    }

    class SessionFixture
    {
    public:
        explicit SessionFixture(ServiceServerOptions in_options = ServiceServerOptions()) : m_server(std::move(in_options))
        {
            m_settings.m_host = "localhost";
            m_settings.m_port = m_server.Port();
            m_settings.m_serverType = 2;
            m_settings.m_transportMode = 0;
        }

        /// Makes the pool and the session manager from the settings as they are now. The
        /// server accepts catalog and "set" statements after the scenarios the test added.
        Kelvo::Tolva::TolvaSessionManager& Start(const std::vector<Kelvo::Tolva::TolvaSSPropertyManager*>& in_listeners = {})
        {
            m_server.AddScenario(SessionAccepting("use CATALOG .*"));
            m_server.AddScenario(SessionAccepting("set .*"));
            m_manager = std::make_unique<Kelvo::Tolva::TolvaCurrentDatabaseManager>(&m_logger, &m_settings, nullptr);
            m_pool = std::make_unique<Kelvo::Tolva::TolvaHiveCxnPool>(m_settings, &m_logger, m_manager.get());
            m_session = std::make_unique<Kelvo::Tolva::TolvaSessionManager>(
                &m_logger, m_settings, *m_pool, m_manager.get(), Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource>(),
                in_listeners);
            m_cxn = m_pool->GetHS2Cxn();
            return *m_session;
        }

        Kelvo::Tolva::TolvaTCLIServiceIf* Cxn()
        {
            return m_cxn->GetCxn();
        }

        std::vector<ServiceRequestRecord> OpenSessions() const
        {
            return m_server.Requests("OpenSession");
        }

        /// The statements the server received, in order.
        std::vector<std::string> Statements() const
        {
            std::vector<std::string> texts;
            for (const ServiceRequestRecord& record : m_server.Requests("ExecuteStatement"))
            {
                texts.push_back(record.As<tcli::TExecuteStatementReq>().statement);
            }
            return texts;
        }

        ~SessionFixture()
        {
            m_cxn.reset();
            m_session.reset();
            m_pool.reset();
        }

        ServiceTestServer m_server;
        Kelvo::Support::CriticalSection m_locks[3];
        Kelvo::Tolva::TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        RecordingLogger m_logger{Kelvo::Support::LOG_TRACE};
        std::unique_ptr<Kelvo::Tolva::TolvaCurrentDatabaseManager> m_manager;
        std::unique_ptr<Kelvo::Tolva::TolvaHiveCxnPool> m_pool;
        std::unique_ptr<Kelvo::Tolva::TolvaSessionManager> m_session;
        std::unique_ptr<Kelvo::Tolva::TolvaBackendCxn> m_cxn;
    };
}
