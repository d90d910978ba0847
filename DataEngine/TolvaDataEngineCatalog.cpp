// The catalog, table and procedure services of the data engine.
#include "DataEngine/TolvaDataEngine.h"

#include "Core/TolvaConnection.h"
#include "Core/TolvaSettings.h"
#include "Core/TolvaStatement.h"
#include "DSI/Client/DSIMetadataSource.h"
#include "DSI/DSIResultSetColumns.h"
#include "DataEngine/TolvaHiveTemporaryTable.h"
#include "DataEngine/TolvaSysEnvTable.h"
#include "DataEngine/TolvaTable.h"
#include "DataEngine/TolvaTemporaryTable.h"
#include "DataEngine/TolvaTemporaryTableManager.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/TableSpecification.h"
#include "DSI/DSIConnProperties.h"
#include "Support/AttributeData.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* DATA_ENGINE_CATALOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* DATA_ENGINE_CATALOG_CLASS = "QODataEngine";

        bool DataEngineIsSysEnvTable(const std::string& in_schema, const std::string& in_table)
        {
            return Support::EqualsNoCase(in_schema, TolvaMetadataCache::SYSTEM_ENV_NAME) &&
                   Support::EqualsNoCase(in_table, TolvaMetadataCache::SYSTEM_ENV_NAME);
        }
    }

    std::unique_ptr<DSI::DSIMetadataSource> TolvaDataEngine::MakeNewMetadataTable(
        std::int32_t /* in_tableId */,
        const DSI::DSIMetadataRestrictions& /* in_restrictions */,
        std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>& /* in_filters */,
        const Support::kelvo_wstring& /* in_escapeChar */,
        const Support::kelvo_wstring& /* in_identifierQuoteChar */,
        bool /* in_filterAsIdentifier */)
    {
        // No catalog rows of the driver's own yet: the engine's default sources answer.
        return nullptr;
    }

    bool TolvaDataEngine::IsTempTable(const std::string& in_tableName) const
    {
        return m_settings->m_isEnableTempTable && TolvaHiveTemporaryTable::IsTemporaryTableName(in_tableName);
    }

    Support::SharedPtr<SQLEngine::DSIExtResultSet> TolvaDataEngine::OpenTable(
        const Support::kelvo_wstring& in_catalogName,
        const Support::kelvo_wstring& in_schemaName,
        const Support::kelvo_wstring& in_tableName,
        std::int32_t in_openType)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS);
        const TolvaSettings& s = *m_settings;
        std::string catalog = in_catalogName.IsNull() ? std::string() : in_catalogName.GetAsUTF8();
        const bool isSynthetic = Support::EqualsNoCase(catalog, TolvaMetadataCache::SYNTHETIC_CATALOG);
        if (!s.m_isServerSupportsCatalogs && !isSynthetic)
        {
            return Support::SharedPtr<SQLEngine::DSIExtResultSet>();
        }
        std::string schema = in_schemaName.IsNull() ? std::string() : in_schemaName.GetAsUTF8();
        const std::string table = in_tableName.GetAsUTF8();
        if (schema.empty())
        {
            schema = m_currentDatabase;
        }
        const bool isSysEnv = isSynthetic && DataEngineIsSysEnvTable(schema, table);
        if (s.m_isServerSupportsCatalogs)
        {
            if (!isSynthetic)
            {
                if (m_isPrepared)
                {
                    Support::ToLowerAscii(catalog);
                }
            }
            else if (!m_isPrepared || !s.m_isConvertSyntheticCatalogToCurrentCatalogForQuery || isSysEnv)
            {
                catalog.clear();
            }
            else
            {
                catalog = m_currentCatalog;
                Support::ToLowerAscii(catalog);
            }
        }

        ITolvaHiveClient* const client = m_statement->GetClient();
        Support::SharedPtr<TolvaTable> opened;
        try
        {
            if (isSysEnv)
            {
                std::string version;
                const Support::AttributeData* const property =
                    m_statement->GetConnection()->GetProperty(DSI::DSI_CONN_DBMS_VER);
                if ((nullptr != property) && (Support::ATTR_WSTRING == property->GetAttributeType()))
                {
                    version = property->GetWStringValue().GetAsUTF8();
                }
                opened = Support::SharedPtr<TolvaTable>(new TolvaSysEnvTable(
                    client, m_logger, m_settings, GetMetadataCache(), m_currentCatalog, version));
            }
            else if (IsTempTable(table))
            {
                TolvaTemporaryTableManager* const manager = m_statement->GetTemporaryTableManager();
                if (!manager->HasTempTable(schema, table))
                {
                    return Support::SharedPtr<SQLEngine::DSIExtResultSet>();
                }
                opened = Support::SharedPtr<TolvaTable>(new TolvaTemporaryTable(client, m_logger, m_settings,
                                                                                GetMetadataCache(), manager, catalog,
                                                                                m_currentCatalog, schema, table, in_openType));
            }
            else
            {
                opened = Support::SharedPtr<TolvaTable>(
                    new TolvaTable(client, m_logger, m_settings, GetMetadataCache(), catalog, m_currentCatalog, schema, table));
            }
            opened->GetSelectColumns();
        }
        catch (const Support::ErrorException& e)
        {
            const std::string key = e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
            if (("TolvaHQLSyntaxOrSemanticError" == key) || ("TolvaTableNoLongerExistError" == key))
            {
                // Gone between the catalog lookup and the open: the engine reports it missing.
                KELVO_LOG_DEBUG(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS,
                                "Table %s.%s is not there: %s", schema.c_str(), table.c_str(), e.what());
                return Support::SharedPtr<SQLEngine::DSIExtResultSet>();
            }
            throw;
        }
        return Support::SharedPtr<SQLEngine::DSIExtResultSet>(opened.Get());
    }

    void TolvaDataEngine::CreateTable(SQLEngine::TableSpecification* in_specification)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS);
        std::string schema = in_specification->GetSchemaName().GetAsUTF8();
        if (schema.empty())
        {
            schema = m_currentDatabase;
        }
        const std::string table = in_specification->GetTableName().GetAsUTF8();
        ITolvaHiveClient& client = *m_statement->GetClient();
        const DSI::DSIResultSetColumns& columns = *in_specification->GetColumns();
        if (IsTempTable(table))
        {
            m_statement->GetTemporaryTableManager()->CreateTable(schema, table, columns, client, GetMetadataCache());
            return;
        }
        TolvaTable::CreateTable(in_specification->GetCatalogName(), m_currentCatalog, schema, table, columns, *m_settings,
                                client, m_logger, false, nullptr, GetMetadataCache());
    }

    void TolvaDataEngine::DropTable(const Support::kelvo_wstring& in_catalogName,
                                    const Support::kelvo_wstring& in_schemaName,
                                    const Support::kelvo_wstring& in_tableName)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DATA_ENGINE_CATALOG_NAMESPACE, DATA_ENGINE_CATALOG_CLASS);
        std::string schema = in_schemaName.IsNull() ? std::string() : in_schemaName.GetAsUTF8();
        if (schema.empty())
        {
            schema = m_currentDatabase;
        }
        const std::string table = in_tableName.GetAsUTF8();
        ITolvaHiveClient* const client = m_statement->GetClient();
        if (IsTempTable(table))
        {
            m_statement->GetTemporaryTableManager()->DropTable(schema, table, client);
            return;
        }
        TolvaTable::DropTable(in_catalogName, schema, table, *client, *m_settings, m_logger);
    }
}
