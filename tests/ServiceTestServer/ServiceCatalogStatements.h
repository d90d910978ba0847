#pragma once

// The service test server's catalog: the catalog calls and the client's own statements
// (SHOW SCHEMAS, SHOW TABLES/VIEWS IN, DESC, SHOW FUNCTIONS, set, SET -v, select version(),
// USE, the information_schema routines and parameters queries) answered from the in-memory model as result sets.

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "ServiceTestServer/ServiceTestServer.h"

namespace KelvoTest
{
    class ServiceCatalogStatements
    {
    public:
        /// The answer of a client statement; none when the statement is not one.
        static std::optional<ServiceScenario> Answer(const ServiceCatalogModel& in_model, const std::string& in_statement);

        static ServiceScenario Catalogs(const ServiceCatalogModel& in_model);
        static ServiceScenario Schemas(const ServiceCatalogModel& in_model, const std::string& in_catalog,
                                       const std::string& in_schemaPattern);
        static ServiceScenario Tables(const ServiceCatalogModel& in_model, const std::string& in_catalog,
                                      const std::string& in_schemaPattern, const std::string& in_tablePattern,
                                      const std::vector<std::string>& in_types);
        static ServiceScenario Columns(const ServiceCatalogModel& in_model, const std::string& in_catalog,
                                       const std::string& in_schemaPattern, const std::string& in_tablePattern,
                                       const std::string& in_columnPattern);
        static ServiceScenario PrimaryKeys(const ServiceCatalogModel& in_model, const std::string& in_catalog,
                                           const std::string& in_schema, const std::string& in_table);
        static ServiceScenario CrossReference(const ServiceCatalogModel& in_model, const std::string& in_parentCatalog,
                                              const std::string& in_parentSchema, const std::string& in_parentTable,
                                              const std::string& in_foreignCatalog, const std::string& in_foreignSchema,
                                              const std::string& in_foreignTable);

        /// The rows of the information_schema routines or parameters query matched.
        static ServiceScenario InformationSchema(const ServiceCatalogModel& in_model, const std::smatch& in_match,
                                                 bool in_parameters);

        /// The wire type of a type name ("INT" or "INT_TYPE"); none for a name the wire lacks.
        static std::optional<thrift_cli::TTypeId::type> TypeId(const std::string& in_name);

        /// Applies a table definition the client ran (CREATE [TEMPORARY] TABLE name (columns),
        /// DROP TABLE [IF EXISTS] name) to the model, so that later catalog calls see it;
        /// any other statement leaves the model as it is.
        static void Define(ServiceCatalogModel& io_model, const std::string& in_statement);

        /// A LIKE pattern (% any run, _ one character, backslash escapes); empty matches all.
        static bool Like(const std::string& in_pattern, const std::string& in_text);
    };
}
