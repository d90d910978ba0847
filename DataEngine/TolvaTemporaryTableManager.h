#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HiveClient/TolvaCatalogMetadataCache.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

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
    class HDFSFileManager;
    class ITolvaHiveClient;
    class TolvaMetadataCache;
    class TolvaHiveClientFactory;
    class TolvaHiveTemporaryTable;
    class TolvaSettings;
    struct HDFSFileStatus;

    /// A connection's emulated temporary tables: the registry with one lock per table, the
    /// listing and hiding of temporary tables in catalog results, and, on servers older than
    /// 0.14 (whose backend tables outlive the connection), the sweep of backend tables and
    /// data files that connections left behind. Time is the cluster file system's, read
    /// from a timestamp file, so client clocks never matter. The sweep deletes only plain
    /// files whose names this driver makes, as this connection's WebHDFS user; dropping
    /// other connections' expired backend tables happens only when DropExpiredTempTables is
    /// on, and is logged either way.
    class TolvaTemporaryTableManager
    {
    public:
        /// Milliseconds after its last change at which another connection's timestamp file
        /// counts as abandoned.
        static constexpr std::uint64_t TIMESTAMP_FILE_EXPIRY_MS = 300000;

        /// One table's place in the registry; stays (empty) after its table is dropped.
        struct Slot
        {
            std::unique_ptr<TolvaHiveTemporaryTable> m_table;
            Support::CriticalSection m_lock;
        };

        /// The temporary tables of one schema.
        struct SchemaEntry
        {
            std::set<std::string> m_names;
            std::map<std::string, std::unique_ptr<Slot>> m_slots;
        };

        /// Holds a slot's lock until destroyed.
        class LockedTable
        {
        public:
            explicit LockedTable(Slot& in_slot);
            ~LockedTable();

            LockedTable(const LockedTable&) = delete;
            LockedTable& operator=(const LockedTable&) = delete;

            /// The slot's table; null when the slot is empty.
            TolvaHiveTemporaryTable* Get() const;

            Slot& GetSlot() const
            {
                return m_slot;
            }

        private:
            Slot& m_slot;
        };

        /// The parts of a name this driver makes for older servers:
        /// "kelvotemp_<connection id>_<time text>[_...]".
        struct TempTableNameParts
        {
            std::string m_connectionId;
            std::string m_timeText;
        };

        TolvaTemporaryTableManager(
            TolvaSettings* in_settings,
            TolvaHiveClientFactory* in_clientFactory,
            HDFSFileManager* in_fileManager,
            Support::ILogger* in_logger,
            const kelvo_string& in_catalog);

        /// Runs only when no statement of the connection is active: drops every table, then
        /// sweeps (older servers) and deletes the connection's timestamp file.
        ~TolvaTemporaryTableManager();

        TolvaTemporaryTableManager(const TolvaTemporaryTableManager&) = delete;
        TolvaTemporaryTableManager& operator=(const TolvaTemporaryTableManager&) = delete;

        /// The schema's entry, created when missing; the caller holds the registry lock.
        SchemaEntry& GetLockableBackendTemporaryTables(const std::string& in_schema);

        /// The slot, created when missing.
        Slot& GetLockableBackendTempTable(const std::string& in_schema, const std::string& in_table);

        /// The slot, locked.
        std::unique_ptr<LockedTable> GetLockedLockableBackendTemporaryTable(const std::string& in_schema,
                                                                            const std::string& in_table);

        /// The table, locked; "TempTableNotExistError" when there is none.
        std::unique_ptr<LockedTable> GetLockedBackendTemporaryTable(const std::string& in_schema,
                                                                    const std::string& in_table);

        bool HasTempTable(const std::string& in_schema, const std::string& in_table);

        /// Creates the temporary table and its backend table; "TempTableAlreadyExistsError"
        /// when it exists.
        void CreateTable(const std::string& in_schema,
                         const std::string& in_table,
                         const DSI::IColumns& in_columns,
                         ITolvaHiveClient& in_client,
                         TolvaMetadataCache* in_metadataCache = nullptr);

        /// Drops the temporary table when it exists.
        void DropTable(const std::string& in_schema, const std::string& in_table, ITolvaHiveClient* in_client);

        /// Adds a record (NULL remarks, "TABLE") for each temporary table of the schema that
        /// the list lacks.
        void AppendTempTablesOdbcNames(const std::string& in_schema, std::vector<TolvaTableMetadata>& io_tables);

        /// Removes the backend tables of older servers from the list and registers those of
        /// other connections with their expiry time.
        void FilterTempTables(const std::string& in_schema, std::vector<TolvaTableMetadata>& io_tables);

        /// Older servers: drops (or, unless enabled, only logs) the registered backend tables
        /// of other connections whose expiry has passed. Failures are logged and dropped.
        void DropExpiredTempTables();

        /// Older servers: deletes other connections' expired data files and abandoned
        /// timestamp files. Failures are logged and dropped.
        void DeleteExpiredHdfsFiles();

        /// The file system's current time in milliseconds since 1970.
        std::uint64_t GetHdfsTimestamp();

        /// The parts of a name this driver makes for older servers, when the name is one
        /// ("kelvotemp", a lower-case hexadecimal id of the given length, a time text of
        /// digits or "timestamp").
        static bool ExtractTempTableGuidAndTimestamp(const std::string& in_name,
                                                     std::size_t in_idLength,
                                                     TempTableNameParts& out_parts);

        /// Whether the sweep deletes the listed entry at the file-system time: a plain file
        /// of another connection whose expiry is not after now, or another connection's
        /// timestamp file untouched for TIMESTAMP_FILE_EXPIRY_MS.
        static bool IsExpiredHdfsFile(const HDFSFileStatus& in_entry,
                                      const std::string& in_connectionId,
                                      std::uint64_t in_now);

        /// The expiry times registered for other connections' backend tables, by schema.
        std::map<std::string, std::map<std::string, std::uint64_t>> GetExpiryRegistry();

        const kelvo_string& GetCatalog() const
        {
            return m_catalog;
        }

        const TolvaSettings& GetSettings() const
        {
            return *m_settings;
        }

        HDFSFileManager* GetFileManager() const
        {
            return m_fileManager;
        }

    private:
        TolvaSettings* m_settings;
        TolvaHiveClientFactory* m_clientFactory;
        HDFSFileManager* m_fileManager;
        Support::ILogger* m_logger;
        kelvo_string m_catalog;
        std::map<std::string, SchemaEntry> m_registry;
        std::map<std::string, std::map<std::string, std::uint64_t>> m_expiryRegistry;
        Support::CriticalSection m_registryLock;
        Support::CriticalSection m_timestampLock;
        Support::CriticalSection m_expiryLock;
        bool m_isTimestampFileCreated = false;
        bool m_isInitialSchemaScanned = false;
    };
}
