#include "DataEngine/TolvaMetadataHelper.h"

#include <tuple>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/Client/MatchLikePattern.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DataEngine/TolvaProcedure.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* METADATA_HELPER_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* METADATA_HELPER_CLASS = "QOMetadataHelper";
        constexpr std::int32_t METADATA_HELPER_TABLES = 0;
        constexpr std::int32_t METADATA_HELPER_PROCEDURE_COLUMNS = 12;

        bool MetadataHelperIsAll(const kelvo_wstring& in_filter)
        {
            return in_filter.IsNull() || (u"%" == in_filter);
        }
    }

    TolvaMetadataHelper::Filter::Filter(const kelvo_wstring& in_value)
        : m_value(in_value), m_trimmed(in_value), m_narrow(in_value.IsNull() ? std::string() : in_value.GetAsUTF8())
    {
        if (!m_trimmed.IsNull())
        {
            m_trimmed.TrimRight();
        }
    }

    TolvaMetadataHelper::TolvaMetadataHelper(Support::ILogger* in_logger,
                                             TolvaMetadataCache* in_cache,
                                             const kelvo_wstring& in_catalog,
                                             const kelvo_wstring& in_schema,
                                             const kelvo_wstring& in_table,
                                             const kelvo_wstring& in_column,
                                             const std::string& in_escapeChar,
                                             bool in_isCatalogIdentifier,
                                             bool in_isSchemaIdentifier,
                                             const TolvaSettings* in_settings,
                                             const std::string& in_currentCatalog,
                                             std::int32_t in_metadataTableId)
        : m_logger(in_logger),
          m_cache(in_cache),
          m_catalogFilter(in_catalog),
          m_schemaFilter(in_schema),
          m_tableFilter(in_table),
          m_columnFilter(in_column),
          m_escapeChar(in_escapeChar),
          m_isCatalogIdentifier(in_isCatalogIdentifier),
          m_isSchemaIdentifier(in_isSchemaIdentifier),
          m_settings(in_settings),
          m_currentCatalog(in_currentCatalog),
          m_metadataTableId(in_metadataTableId)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_HELPER_NAMESPACE, METADATA_HELPER_CLASS);
    }

    TolvaMetadataHelper::~TolvaMetadataHelper()
    {
        KELVO_LOG_TRACE(m_logger, METADATA_HELPER_NAMESPACE, METADATA_HELPER_CLASS, "%s", "~QOMetadataHelper");
    }

    void TolvaMetadataHelper::ApplyFilterToSet(const std::set<std::string>& in_names,
                                               const kelvo_wstring& in_trimmedFilter,
                                               const std::string& in_narrowFilter,
                                               const std::string& in_escapeChar,
                                               bool in_isIdentifier,
                                               std::vector<std::string>& out_names)
    {
        out_names.clear();
        for (const std::string& name : in_names)
        {
            const bool isPassing =
                in_isIdentifier ? kelvo_wstring::CreateFromUTF8(name).CaseInsensitiveEquals(in_trimmedFilter)
                                : DSI::MatchLikePattern(name.c_str(), in_narrowFilter.c_str(),
                                                        in_escapeChar.empty() ? nullptr : in_escapeChar.c_str());
            if (isPassing)
            {
                out_names.push_back(name);
            }
        }
    }

    bool TolvaMetadataHelper::GetNextTable(SQLEngine::DSIExtIdentifier& out_identifier)
    {
        if (!m_isTablesStarted)
        {
            KELVO_LOG_DEBUG(m_logger, METADATA_HELPER_NAMESPACE, METADATA_HELPER_CLASS, "%s", "InitializeTablesMetadata");
            m_isTablesStarted = true;
            const std::set<std::string>& catalogs = m_cache->GetCatalogs();
            if (m_catalogFilter.m_value.IsNull())
            {
                m_catalogs.assign(catalogs.begin(), catalogs.end());
            }
            else
            {
                ApplyFilterToSet(catalogs, m_catalogFilter.m_trimmed, m_catalogFilter.m_narrow, m_escapeChar,
                                 m_isCatalogIdentifier, m_catalogs);
            }
            m_catalogPosition = 0;
            FetchSchemasForCurrentCatalog();
        }
        for (;;)
        {
            if (m_tablePosition < m_tables.size())
            {
                out_identifier.m_catalog = kelvo_wstring::CreateFromUTF8(m_catalogs[m_catalogPosition]);
                out_identifier.m_schema = kelvo_wstring::CreateFromUTF8(m_schemas[m_schemaPosition]);
                out_identifier.m_name = kelvo_wstring::CreateFromUTF8(m_tables[m_tablePosition].m_name);
                ++m_tablePosition;
                return true;
            }
            if (m_schemaPosition < m_schemas.size())
            {
                ++m_schemaPosition;
                FetchTablesForCurrentSchema();
                continue;
            }
            if (m_catalogPosition >= m_catalogs.size())
            {
                return false;
            }
            ++m_catalogPosition;
            FetchSchemasForCurrentCatalog();
        }
    }

    bool TolvaMetadataHelper::IsIgnoringAllSchemas() const
    {
        return (METADATA_HELPER_TABLES == m_metadataTableId) && m_settings->m_isIgnoreTablesMetadataFromAllSchemas &&
               MetadataHelperIsAll(m_schemaFilter.m_value) && MetadataHelperIsAll(m_tableFilter);
    }

    void TolvaMetadataHelper::FetchSchemasForCurrentCatalog()
    {
        m_schemas.clear();
        m_schemaPosition = 0;
        if (m_catalogPosition < m_catalogs.size())
        {
            if (IsIgnoringAllSchemas())
            {
                KELVO_LOG_DEBUG(m_logger, METADATA_HELPER_NAMESPACE, METADATA_HELPER_CLASS, "%s",
                                "Ignoring the request for retrieving tables metadata from all schemas because the "
                                "IgnoreTablesMetadataFromAllSchemas configuration is set to 1.");
            }
            else
            {
                const std::set<std::string>& schemas = m_cache->GetSchemas(m_catalogs[m_catalogPosition]);
                if (m_schemaFilter.m_value.IsNull())
                {
                    m_schemas.assign(schemas.begin(), schemas.end());
                }
                else
                {
                    ApplyFilterToSet(schemas, m_schemaFilter.m_trimmed, m_schemaFilter.m_narrow, m_escapeChar,
                                     m_isSchemaIdentifier, m_schemas);
                }
            }
        }
        FetchTablesForCurrentSchema();
    }

    void TolvaMetadataHelper::FetchTablesForCurrentSchema()
    {
        m_tables.clear();
        m_tablePosition = 0;
        if (m_schemaPosition >= m_schemas.size())
        {
            return;
        }
        std::set<TolvaTableMetadata> tables;
        m_cache->GetTables(m_catalogs[m_catalogPosition], m_schemas[m_schemaPosition], tables);
        m_tables.assign(tables.begin(), tables.end());
    }

    bool TolvaMetadataHelper::IsFunctionListMode() const
    {
        return !m_settings->m_isServerProtocolV1OrLaterForProcedures || m_settings->m_isGetProceduresWithShowFunctionsQuery;
    }

    bool TolvaMetadataHelper::GetNextProcedure(SQLEngine::DSIExtIdentifier& out_identifier)
    {
        if (IsFunctionListMode())
        {
            if (!m_isFunctionsStarted)
            {
                KELVO_LOG_DEBUG(m_logger, METADATA_HELPER_NAMESPACE, METADATA_HELPER_CLASS, "%s", "InitializeProcedures");
                m_isFunctionsStarted = true;
                m_functionPosition = 0;
            }
            const std::vector<std::string>& functions = m_cache->GetFunctions();
            if (m_functionPosition >= functions.size())
            {
                return false;
            }
            out_identifier.m_catalog = kelvo_wstring::CreateFromUTF8(m_currentCatalog);
            out_identifier.m_schema = kelvo_wstring(u"");
            out_identifier.m_name = kelvo_wstring::CreateFromUTF8(functions[m_functionPosition++]);
            return true;
        }
        if (!m_isProceduresStarted)
        {
            KELVO_LOG_DEBUG(m_logger, METADATA_HELPER_NAMESPACE, METADATA_HELPER_CLASS, "%s", "InitializeStoredProcedures");
            m_isProceduresStarted = true;
            m_procedurePosition = 0;
            m_cache->GetProcedures(m_catalogFilter.m_value, m_schemaFilter.m_value, m_tableFilter, m_columnFilter,
                                   METADATA_HELPER_PROCEDURE_COLUMNS == m_metadataTableId);
        }
        const auto& procedures = m_cache->GetStoredProcSet().m_procedureList;
        if (m_procedurePosition >= procedures.size())
        {
            return false;
        }
        std::tie(out_identifier.m_catalog, out_identifier.m_schema, out_identifier.m_name) = procedures[m_procedurePosition++];
        return true;
    }

    bool TolvaMetadataHelper::OpenStoredProcedure(const SQLEngine::DSIExtIdentifier& in_identifier,
                                                  Support::SharedPtr<TolvaProcedure>& out_procedure)
    {
        const auto narrow = [](const kelvo_wstring& in_text) {
            return in_text.IsNull() ? std::string() : in_text.GetAsUTF8();
        };
        const TolvaStoredProcedureDescription* const description = m_cache->FindStoredProcedure(
            narrow(in_identifier.m_catalog), narrow(in_identifier.m_schema), narrow(in_identifier.m_name));
        if ((nullptr == description) || description->m_name.empty())
        {
            out_procedure = Support::SharedPtr<TolvaProcedure>();
            return false;
        }
        out_procedure = Support::SharedPtr<TolvaProcedure>(
            new TolvaProcedure(in_identifier.m_catalog, in_identifier.m_schema, *description, *m_settings));
        return true;
    }
}
