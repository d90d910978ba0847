#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "HiveClient/TolvaCatalogMetadataCache.h"
#include "SQLEngine/DSIExt/DSIExtMetadataHelper.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class TolvaMetadataCache;
    class TolvaProcedure;
    class TolvaSettings;

    /// The driver's helper for the SQL engine's catalog sources: it walks the (catalog,
    /// schema, table) and (catalog, schema, procedure) triples of the statement's metadata
    /// cache, keeping the catalogs and schemas that pass the request's filters, and opens
    /// stored procedures by name. One helper serves one catalog request; the source that
    /// receives it owns it.
    class TolvaMetadataHelper : public SQLEngine::DSIExtMetadataHelper
    {
    public:
        /// The cache, the settings and the logger are the statement's and outlive the
        /// helper. NULL filters are not given; the escape character may be empty. The
        /// identifier flags say whether the catalog and the schema filters are identifiers
        /// (compared whole, case ignored) rather than LIKE patterns.
        TolvaMetadataHelper(Support::ILogger* in_logger,
                            TolvaMetadataCache* in_cache,
                            const Support::kelvo_wstring& in_catalog,
                            const Support::kelvo_wstring& in_schema,
                            const Support::kelvo_wstring& in_table,
                            const Support::kelvo_wstring& in_column,
                            const std::string& in_escapeChar,
                            bool in_isCatalogIdentifier,
                            bool in_isSchemaIdentifier,
                            const TolvaSettings* in_settings,
                            const std::string& in_currentCatalog,
                            std::int32_t in_metadataTableId);

        ~TolvaMetadataHelper() override;

        /// The next function (current catalog, empty schema) when the server lists functions
        /// rather than stored procedures; otherwise the next stored procedure of the cache's
        /// procedures request, made on the first call.
        bool GetNextProcedure(SQLEngine::DSIExtIdentifier& out_identifier) override;

        /// The next table of the filtered catalogs and schemas; no table-name filter here.
        bool GetNextTable(SQLEngine::DSIExtIdentifier& out_identifier) override;

        /// The stored procedure of the triple from the cache's last procedures request, or
        /// false when the cache does not hold it.
        bool OpenStoredProcedure(const SQLEngine::DSIExtIdentifier& in_identifier,
                                 Support::SharedPtr<TolvaProcedure>& out_procedure);

        /// The names of the input that pass the filter: with the identifier flag, those equal
        /// to the trimmed filter ignoring case; otherwise those the LIKE pattern matches with
        /// the escape character.
        static void ApplyFilterToSet(const std::set<std::string>& in_names,
                                     const Support::kelvo_wstring& in_trimmedFilter,
                                     const std::string& in_narrowFilter,
                                     const std::string& in_escapeChar,
                                     bool in_isIdentifier,
                                     std::vector<std::string>& out_names);

    private:
        /// The filter of one argument in the three forms the helper compares with.
        struct Filter
        {
            explicit Filter(const Support::kelvo_wstring& in_value);

            Support::kelvo_wstring m_value;
            Support::kelvo_wstring m_trimmed;
            std::string m_narrow;
        };

        /// The schemas of the current catalog, filtered, and the tables of the first.
        void FetchSchemasForCurrentCatalog();

        /// The tables of the current schema, or none past the last schema.
        void FetchTablesForCurrentSchema();

        /// Whether SQLTables asks for every table of every schema while the settings say
        /// to ignore such a request.
        bool IsIgnoringAllSchemas() const;

        /// Whether the server lists functions by name instead of stored procedures.
        bool IsFunctionListMode() const;

        Support::ILogger* m_logger;
        TolvaMetadataCache* m_cache;
        Filter m_catalogFilter;
        Filter m_schemaFilter;
        Support::kelvo_wstring m_tableFilter;
        Support::kelvo_wstring m_columnFilter;
        std::string m_escapeChar;
        bool m_isCatalogIdentifier;
        bool m_isSchemaIdentifier;
        const TolvaSettings* m_settings;
        std::string m_currentCatalog;
        std::int32_t m_metadataTableId;

        std::vector<std::string> m_catalogs;
        std::size_t m_catalogPosition = 0;
        std::vector<std::string> m_schemas;
        std::size_t m_schemaPosition = 0;
        std::vector<TolvaTableMetadata> m_tables;
        std::size_t m_tablePosition = 0;
        bool m_isTablesStarted = false;

        bool m_isFunctionsStarted = false;
        std::size_t m_functionPosition = 0;
        bool m_isProceduresStarted = false;
        std::size_t m_procedurePosition = 0;
    };
}
