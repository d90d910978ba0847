#pragma once

#include <string>

#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}
namespace Kelvo::DSI
{
    class IColumns;
}

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class TolvaMetadataCache;
    class TolvaSettings;

    /// A server table. Creates and drops server tables for the SQL engine's DDL and for the
    /// emulated temporary tables. Every name the driver writes into a statement is quoted as
    /// one identifier (backticks, inner backticks doubled), whatever the application chose.
    class TolvaTable
    {
    public:
        /// Runs the CREATE TABLE statement of BuildCreateTableStatement on the server and adds
        /// the table to the metadata cache (when given).
        static void CreateTable(const Support::kelvo_wstring& in_catalog,
                                const std::string& in_currentCatalog,
                                const std::string& in_schema,
                                const std::string& in_table,
                                const DSI::IColumns& in_columns,
                                const TolvaSettings& in_settings,
                                ITolvaHiveClient& in_client,
                                Support::ILogger* in_logger,
                                bool in_isRowFormatDelimited,
                                const char* in_tableKind,
                                TolvaMetadataCache* in_metadataCache);

        /// "CREATE [kind ]TABLE [catalog.]schema.table (columns)" with the lengths the server
        /// takes for VARCHAR, CHAR and DECIMAL, and with the delimited row format when asked.
        /// A length, precision or scale the server cannot take fails with
        /// "InvalidVarcharColLenError".
        static void BuildCreateTableStatement(const Support::kelvo_wstring& in_catalog,
                                              const std::string& in_currentCatalog,
                                              const std::string& in_schema,
                                              const std::string& in_table,
                                              const DSI::IColumns& in_columns,
                                              const TolvaSettings& in_settings,
                                              Support::ILogger* in_logger,
                                              bool in_isRowFormatDelimited,
                                              const char* in_tableKind,
                                              std::string& out_statement);

        /// Runs "DROP TABLE IF EXISTS" for the table on the server.
        static void DropTable(const Support::kelvo_wstring& in_catalog,
                              const std::string& in_schema,
                              const std::string& in_table,
                              ITolvaHiveClient& in_client,
                              const TolvaSettings& in_settings,
                              Support::ILogger* in_logger);

        /// "DROP TABLE IF EXISTS [catalog.]schema.table"; the catalog only when the server
        /// supports catalogs.
        static void BuildDropTableStatement(const Support::kelvo_wstring& in_catalog,
                                            const std::string& in_schema,
                                            const std::string& in_table,
                                            const TolvaSettings& in_settings,
                                            Support::ILogger* in_logger,
                                            std::string& out_statement);

        /// The delimited row format of the driver's data files: the configured field
        /// delimiter and row terminator, a backslash escape (with carriage return and line
        /// feed escaped as "\r" and "\n") and "\N" for NULL, so that any value reads back as
        /// it was written.
        static void AppendDelimitedRowFormat(const TolvaSettings& in_settings, std::string& io_statement);

        /// Runs one statement without a result set through the client.
        static void ExecuteStatement(ITolvaHiveClient& in_client, const std::string& in_statement);
    };
}
