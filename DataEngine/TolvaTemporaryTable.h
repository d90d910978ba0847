#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DataEngine/TolvaTable.h"

namespace Kelvo::Tolva
{
    class TolvaTemporaryTableManager;

    /// An emulated temporary table ("#name") as the SQL engine reads and fills it: rows are
    /// read from its backend table; inserted rows go to the backend table's data file, each
    /// row written whole under the table's lock, so statements of one connection on several
    /// threads may fill one table.
    class TolvaTemporaryTable : public TolvaTable
    {
    public:
        /// Opened read-only (mode 0), rows inserted earlier are loaded into the backend table
        /// first. "TempTableNotExistError" when the connection has no such table.
        TolvaTemporaryTable(ITolvaHiveClient* in_client,
                            Support::ILogger* in_logger,
                            TolvaSettings* in_settings,
                            TolvaMetadataCache* in_metadataCache,
                            TolvaTemporaryTableManager* in_manager,
                            const std::string& in_catalog,
                            const std::string& in_currentCatalog,
                            const std::string& in_schema,
                            const std::string& in_table,
                            std::int32_t in_openMode);

        ~TolvaTemporaryTable() override;

        /// Starts a row whose cells are empty.
        void AppendRow() override;

        /// Sets one cell of the row: NULL (or a default) as NULL, BIT as "true" or "false",
        /// anything else as its text. Never truncates.
        bool WriteData(std::uint16_t in_column,
                       Support::SqlData* in_data,
                       std::uint32_t in_offset,
                       bool in_useDefault) override;

        /// Writes the row to the data file.
        void OnFinishRowUpdate() override;

        std::string GetBackendTableName() override;

        /// A new table over the same temporary table, opened in the same mode.
        Support::SharedPtr<SQLEngine::DSIExtResultSet> Duplicate() override;

    private:
        TolvaTemporaryTableManager* m_manager;
        std::int32_t m_openMode;
        std::vector<std::optional<std::string>> m_cells;
        std::string m_scratch;
    };
}
