/*
 * Keeps one connection's temporary tables by schema and name, hides their backend tables from
 * listings, and on closing sweeps up what other connections left behind. Each name has a slot with
 * its own lock, handed out as a LockedTable, while the registry lock guards the maps and the list
 * of names. The registry lock may be taken while a slot's lock is held; waiting for a slot with
 * the registry lock held could deadlock. Backend names carry a connection id and a time, from
 * which FilterTempTables fills the expiry registry that the sweep of tables works through.
 */
#include "DataEngine/TolvaTemporaryTableManager.h"

#include <algorithm>
#include <charconv>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/IColumns.h"
#include "DataEngine/HDFSFileManager.h"
#include "DataEngine/TolvaHiveTemporaryTable.h"
#include "DataEngine/TolvaTable.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* TEMPORARY_TABLE_MANAGER_LOG_CLASS = "QOTemporaryTableManager";
        // A recognised name is this prefix, an underscore, a connection id in lower-case hex, an
        // underscore, and a time or the word below. More may follow after a further underscore.
        constexpr const char* TEMPORARY_TABLE_MANAGER_NAME_PREFIX = "kelvotemp";
        // Stands where the time would be in the name of a connection's timestamp file. Such a name
        // holds no expiry, so IsExpiredHdfsFile goes by the file's own times.
        constexpr const char* TEMPORARY_TABLE_MANAGER_TIMESTAMP = "timestamp";

        Support::LocalizableString TemporaryTableManagerQualifiedName(const std::string& in_schema,
                                                                      const std::string& in_table)
        {
            return Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8("SPARK." + in_schema + "." + in_table));
        }

        // Accepts the text only if all of it is a decimal number that fits 64 bits: "12a" stops at
        // the a and fails, as do a sign, a leading blank, an empty text and an overflow. On
        // failure out_time keeps its value.
        bool TemporaryTableManagerParseTime(const std::string& in_text, std::uint64_t& out_time)
        {
            const char* const end = in_text.data() + in_text.size();
            const std::from_chars_result result = std::from_chars(in_text.data(), end, out_time);
            return !in_text.empty() && (std::errc() == result.ec) && (end == result.ptr);
        }

        // True for an empty text as well, so the caller has to check for that itself.
        bool TemporaryTableManagerIsLowerHex(const std::string& in_text)
        {
            return std::all_of(in_text.begin(), in_text.end(),
                               [](char c) { return ((c >= '0') && (c <= '9')) || ((c >= 'a') && (c <= 'f')); });
        }
    }

    // Waits until the slot is free. The slot is held by reference and must outlive this object;
    // DropTable therefore empties a slot but leaves it in the registry.
    TolvaTemporaryTableManager::LockedTable::LockedTable(Slot& in_slot) : m_slot(in_slot)
    {
        m_slot.m_lock.Enter();
    }

    TolvaTemporaryTableManager::LockedTable::~LockedTable()
    {
        m_slot.m_lock.Leave();
    }

    // Null when the name has a slot but no table at present. The pointer may be used only as long
    // as this object holds the lock.
    TolvaHiveTemporaryTable* TolvaTemporaryTableManager::LockedTable::Get() const
    {
        return m_slot.m_table.get();
    }

    // The settings, client factory, file manager and logger are used again in the destructor, so
    // they must outlive the manager.
    TolvaTemporaryTableManager::TolvaTemporaryTableManager(
        TolvaSettings* in_settings,
        TolvaHiveClientFactory* in_clientFactory,
        HDFSFileManager* in_fileManager,
        Support::ILogger* in_logger,
        const kelvo_string& in_catalog)
        : m_settings(in_settings),
          m_clientFactory(in_clientFactory),
          m_fileManager(in_fileManager),
          m_logger(in_logger),
          m_catalog(in_catalog)
    {
    }

    // Goes in a fixed order: the connection's own tables, the two sweeps, then the timestamp file.
    // The file has to come last because both sweeps may create it through GetHdfsTimestamp.
    TolvaTemporaryTableManager::~TolvaTemporaryTableManager()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, "~QOTemporaryTableManager");
        // The registry is taken out first and the slots are locked without the registry lock:
        // CreateTable takes the two locks the other way round.
        std::map<std::string, SchemaEntry> registry;
        {
            Support::CriticalSectionLock lock(m_registryLock);
            registry.swap(m_registry);
        }
        for (auto& [schema, entry] : registry)
        {
            for (auto& [table, slot] : entry.m_slots)
            {
                if (!slot->m_lock.TryEnter())
                {
                    // The connection closes only without active statements; say so if one
                    // still holds a table, then wait for it.
                    KELVO_LOG_ERROR(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS,
                                    "Temporary table %s.%s is in use while its connection closes", schema.c_str(),
                                    table.c_str());
                    slot->m_lock.Enter();
                }
                // Destroyed under the slot's lock, so no statement is still working with the
                // table. The slot itself goes later, with the local registry.
                slot->m_table.reset();
                slot->m_lock.Leave();
            }
        }
        // Both sweeps catch and log standard exceptions themselves, as one leaving a destructor
        // would end the program.
        DropExpiredTempTables();
        DeleteExpiredHdfsFiles();
        // Not set when the sweeps returned early because the server has temporary tables of its
        // own; there is then no file to delete.
        if (m_isTimestampFileCreated)
        {
            try
            {
                m_fileManager->Delete(m_settings->m_tempTablePath);
            }
            catch (const std::exception& e)
            {
                KELVO_LOG_ERROR(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS,
                                "Timestamp file %s was not deleted: %s", m_settings->m_tempTablePath.c_str(), e.what());
            }
        }
    }

    // Must be called with the registry lock held, since an unknown schema gets an empty entry here
    // and the result refers into the map.
    TolvaTemporaryTableManager::SchemaEntry& TolvaTemporaryTableManager::GetLockableBackendTemporaryTables(
        const std::string& in_schema)
    {
        return m_registry[in_schema];
    }

    // Makes the slot at the first request for a name, even if no such table is ever created. Slots
    // are allocated one by one, so the reference stays valid after the registry lock is released
    // and while other names are added.
    TolvaTemporaryTableManager::Slot& TolvaTemporaryTableManager::GetLockableBackendTempTable(const std::string& in_schema,
                                                                                              const std::string& in_table)
    {
        Support::CriticalSectionLock lock(m_registryLock);
        std::unique_ptr<Slot>& slot = GetLockableBackendTemporaryTables(in_schema).m_slots[in_table];
        if (!slot)
        {
            slot = std::make_unique<Slot>();
        }
        return *slot;
    }

    // Locks the name rather than a table: the result may hold no table, and callers check Get().
    // This lets CreateTable reserve a name before its table exists.
    std::unique_ptr<TolvaTemporaryTableManager::LockedTable> TolvaTemporaryTableManager::GetLockedLockableBackendTemporaryTable(
        const std::string& in_schema,
        const std::string& in_table)
    {
        // The registry lock is not held while the slot's lock is awaited.
        Slot& slot = GetLockableBackendTempTable(in_schema, in_table);
        return std::make_unique<LockedTable>(slot);
    }

    // The result holds a table whenever this returns, so callers use Get() without a null check.
    std::unique_ptr<TolvaTemporaryTableManager::LockedTable> TolvaTemporaryTableManager::GetLockedBackendTemporaryTable(
        const std::string& in_schema,
        const std::string& in_table)
    {
        std::unique_ptr<LockedTable> locked = GetLockedLockableBackendTemporaryTable(in_schema, in_table);
        if (nullptr == locked->Get())
        {
            // Gives the slot back before the error is built, which needs nothing from it.
            locked.reset();
            throw Support::ErrorException(Support::DIAG_BASE_TABLE_OR_VIEW_MISSING, 100,
                                          Support::kelvo_wstring(u"TempTableNotExistError"),
                                          {TemporaryTableManagerQualifiedName(in_schema, in_table)});
        }
        return locked;
    }

    // Waits while another thread holds the slot, for example during its CreateTable. The lock ends
    // on return, so the answer may be outdated by the time the caller acts on it.
    bool TolvaTemporaryTableManager::HasTempTable(const std::string& in_schema, const std::string& in_table)
    {
        const std::unique_ptr<LockedTable> locked = GetLockedLockableBackendTemporaryTable(in_schema, in_table);
        return nullptr != locked->Get();
    }

    // The slot stays locked from the check to the end. Of two threads creating the same name, the
    // second waits and then gets TempTableAlreadyExistsError if the first succeeded.
    void TolvaTemporaryTableManager::CreateTable(const std::string& in_schema,
                                                 const std::string& in_table,
                                                 const DSI::IColumns& in_columns,
                                                 ITolvaHiveClient& in_client,
                                                 TolvaMetadataCache* in_metadataCache)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS);
        const std::unique_ptr<LockedTable> locked = GetLockedLockableBackendTemporaryTable(in_schema, in_table);
        if (nullptr != locked->Get())
        {
            throw Support::ErrorException(Support::DIAG_BASE_TABLE_OR_VIEW_EXISTS, 100,
                                          Support::kelvo_wstring(u"TempTableAlreadyExistsError"),
                                          {TemporaryTableManagerQualifiedName(in_schema, in_table)});
        }
        auto table = std::make_unique<TolvaHiveTemporaryTable>(in_schema, in_table, m_catalog, m_clientFactory, this,
                                                               m_fileManager, m_settings, m_logger);
        // The table goes into the slot after this call has succeeded. If it throws, the object is
        // discarded, the slot stays empty and the name can be tried again.
        table->CreateTable(in_columns, in_client, in_metadataCache);
        locked->GetSlot().m_table = std::move(table);
        // Taken while the slot's lock is held, which is the permitted order. The name is added
        // last, so listings do not show a table that is still being made.
        Support::CriticalSectionLock lock(m_registryLock);
        GetLockableBackendTemporaryTables(in_schema).m_names.insert(in_table);
    }

    // Dropping a table that does not exist does nothing and reports no error.
    void TolvaTemporaryTableManager::DropTable(const std::string& in_schema,
                                               const std::string& in_table,
                                               ITolvaHiveClient* in_client)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS);
        const std::unique_ptr<LockedTable> locked = GetLockedLockableBackendTemporaryTable(in_schema, in_table);
        TolvaHiveTemporaryTable* const table = locked->Get();
        if (nullptr == table)
        {
            return;
        }
        // Comes before the slot and the name are cleared: if it throws, the table stays known to
        // the connection and the drop can be repeated.
        table->DropTable(in_client);
        locked->GetSlot().m_table.reset();
        Support::CriticalSectionLock lock(m_registryLock);
        GetLockableBackendTemporaryTables(in_schema).m_names.erase(in_table);
    }

    // Reads the list of names rather than the slots, so it needs no slot lock and does not wait
    // for a table in use. A name already in io_tables is not added twice.
    void TolvaTemporaryTableManager::AppendTempTablesOdbcNames(const std::string& in_schema,
                                                               std::vector<TolvaTableMetadata>& io_tables)
    {
        Support::CriticalSectionLock lock(m_registryLock);
        for (const std::string& name : GetLockableBackendTemporaryTables(in_schema).m_names)
        {
            const bool listed = std::any_of(io_tables.begin(), io_tables.end(),
                                            [&name](const TolvaTableMetadata& in_table) { return name == in_table.m_name; });
            if (!listed)
            {
                io_tables.emplace_back(name, Support::kelvo_wstring(), "TABLE");
            }
        }
    }

    // Splits a backend name into connection id and time text. With an id length of 4,
    // "kelvotemp_ab12_1700_x" has its id from position 10 up to the underscore at 14 and its time
    // from 15 up to the one at 19, giving "ab12" and "1700"; the rest is ignored. out_parts is
    // written only on success.
    bool TolvaTemporaryTableManager::ExtractTempTableGuidAndTimestamp(const std::string& in_name,
                                                                      std::size_t in_idLength,
                                                                      TempTableNameParts& out_parts)
    {
        const std::string prefix = std::string(TEMPORARY_TABLE_MANAGER_NAME_PREFIX) + "_";
        if (0 != in_name.compare(0, prefix.size(), prefix))
        {
            return false;
        }
        const std::size_t idEnd = in_name.find('_', prefix.size());
        if (std::string::npos == idEnd)
        {
            return false;
        }
        // Without a further underscore find gives npos, the largest value, and min then picks the
        // end of the name.
        const std::size_t timeEnd = std::min(in_name.find('_', idEnd + 1), in_name.size());
        TempTableNameParts parts;
        parts.m_connectionId = in_name.substr(prefix.size(), idEnd - prefix.size());
        parts.m_timeText = in_name.substr(idEnd + 1, timeEnd - idEnd - 1);
        std::uint64_t time = 0;
        const bool knownTime =
            (TEMPORARY_TABLE_MANAGER_TIMESTAMP == parts.m_timeText) || TemporaryTableManagerParseTime(parts.m_timeText, time);
        // The strict test keeps ordinary tables that happen to share the prefix:
        // "kelvotemp_sales_2020" is refused because "sales" is not hex, whatever the id length.
        // The test for an empty id is needed as the hex check accepts one.
        if (parts.m_connectionId.empty() || (in_idLength != parts.m_connectionId.size()) ||
            !TemporaryTableManagerIsLowerHex(parts.m_connectionId) || !knownTime)
        {
            return false;
        }
        out_parts = std::move(parts);
        return true;
    }

    // Removes recognised backend names from the listing, this connection's own included, and notes
    // the expiry of those that belong to others.
    void TolvaTemporaryTableManager::FilterTempTables(const std::string& in_schema, std::vector<TolvaTableMetadata>& io_tables)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS);
        if (in_schema == m_settings->m_initialSchema)
        {
            // Tells DropExpiredTempTables that it need not list this schema again.
            m_isInitialSchemaScanned = true;
        }
        const std::string& ownId = m_settings->m_tempTableNameSuffix;
        Support::CriticalSectionLock lock(m_expiryLock);
        auto remove = [&](const TolvaTableMetadata& in_table) {
            TempTableNameParts parts;
            if (!ExtractTempTableGuidAndTimestamp(in_table.m_name, ownId.size(), parts))
            {
                return false;
            }
            std::uint64_t expiry = 0;
            // The connection's own tables are not registered, so its sweep cannot drop them. A
            // name with the word "timestamp" holds no number and is hidden without being
            // registered.
            if ((ownId != parts.m_connectionId) && TemporaryTableManagerParseTime(parts.m_timeText, expiry))
            {
                // A name met again keeps its first registration.
                m_expiryRegistry[in_schema].emplace(in_table.m_name, expiry);
            }
            return true;
        };
        io_tables.erase(std::remove_if(io_tables.begin(), io_tables.end(), remove), io_tables.end());
    }

    // Takes the current time from a file it creates in HDFS instead of the local clock, so
    // connections on different machines judge expiry by the same clock. The lock keeps the
    // creation and the reading of one call together.
    std::uint64_t TolvaTemporaryTableManager::GetHdfsTimestamp()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS);
        Support::CriticalSectionLock lock(m_timestampLock);
        m_fileManager->CreateHDFSFile(m_settings->m_tempTablePath);
        const HDFSFileStatus status = m_fileManager->GetHDFSFileStatus(m_settings->m_tempTablePath);
        m_isTimestampFileCreated = true;
        return std::max(status.m_accessTime, status.m_modificationTime);
    }

    void TolvaTemporaryTableManager::DropExpiredTempTables()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS);
        if (TolvaHiveTemporaryTable::HasServerTemporaryTables(*m_settings))
        {
            return;
        }
        try
        {
            const std::unique_ptr<ITolvaHiveClient> client = m_clientFactory->CreateClient(nullptr);
            // Backend tables left in the initial schema are unknown if it was not listed during
            // the connection, so it is listed now. Just the registry entries made by the filter
            // matter; the listing is thrown away. If this fails, the sweep goes on with what is
            // registered already.
            if (!m_isInitialSchemaScanned)
            {
                try
                {
                    std::vector<TolvaTableMetadata> tables;
                    std::vector<TolvaTableMetadata> tempTables;
                    std::vector<TolvaTableMetadata> globalTempTables;
                    client->GetTableNames(tables, tempTables, globalTempTables, "SPARK", m_catalog,
                                          m_settings->m_initialSchema);
                    FilterTempTables(m_settings->m_initialSchema, tables);
                }
                catch (const std::exception& e)
                {
                    KELVO_LOG_DEBUG(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS,
                                    "Tables of the initial schema were not listed: %s", e.what());
                }
            }
            // Fetched before the expiry lock is taken, so that lock is not held during these HDFS
            // calls.
            const std::uint64_t now = GetHdfsTimestamp();
            Support::CriticalSectionLock lock(m_expiryLock);
            for (auto& [schema, tables] : m_expiryRegistry)
            {
                for (auto it = tables.begin(); it != tables.end();)
                {
                    // A table expires once its time has passed: with an expiry of 1000 it stays
                    // when now is 1000 and is due at 1001.
                    if (it->second >= now)
                    {
                        ++it;
                        continue;
                    }
                    // The setting covers tables alone; DeleteExpiredHdfsFiles does not look at it.
                    if (!m_settings->m_isDropExpiredTempTables)
                    {
                        KELVO_LOG_INFO(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS,
                                       "Expired backend table %s.%s of another connection left in place "
                                       "(DropExpiredTempTables is off)",
                                       schema.c_str(), it->first.c_str());
                        ++it;
                        continue;
                    }
                    try
                    {
                        TolvaTable::DropTable(Support::kelvo_wstring(u"SPARK"), schema, it->first, *client, *m_settings,
                                              m_logger);
                        KELVO_LOG_INFO(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS,
                                       "Dropped expired backend table %s.%s of another connection", schema.c_str(),
                                       it->first.c_str());
                        // Comes after the log line, which still reads the name from the entry.
                        // erase returns the following entry, so the loop must not advance again.
                        it = tables.erase(it);
                    }
                    catch (const std::exception& e)
                    {
                        KELVO_LOG_ERROR(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS,
                                        "Expired backend table %s.%s was not dropped: %s", schema.c_str(),
                                        it->first.c_str(), e.what());
                        // The entry stays registered and the sweep goes on, so one table that
                        // cannot be dropped does not hold up the others.
                        ++it;
                    }
                }
            }
        }
        catch (const std::exception& e)
        {
            KELVO_LOG_ERROR(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS,
                            "Sweep of expired backend tables failed: %s", e.what());
        }
    }

    // Directories, unrecognised names and this connection's own files do not count as expired.
    bool TolvaTemporaryTableManager::IsExpiredHdfsFile(const HDFSFileStatus& in_entry,
                                                       const std::string& in_connectionId,
                                                       std::uint64_t in_now)
    {
        TempTableNameParts parts;
        if (("FILE" != in_entry.m_type) ||
            !ExtractTempTableGuidAndTimestamp(in_entry.m_pathSuffix, in_connectionId.size(), parts) ||
            (in_connectionId == parts.m_connectionId))
        {
            return false;
        }
        std::uint64_t expiry = 0;
        if (TemporaryTableManagerParseTime(parts.m_timeText, expiry))
        {
            // Here the limit itself counts: a file with an expiry of 1000 is due when now is 1000.
            return in_now >= expiry;
        }
        // Another connection's timestamp file, left behind when it did not close cleanly.
        const std::uint64_t touched = std::max(in_entry.m_accessTime, in_entry.m_modificationTime);
        // The later of the two times counts, so either a read or a write recorded by HDFS puts off
        // the expiry.
        return in_now >= touched + TIMESTAMP_FILE_EXPIRY_MS;
    }

    // Works from a directory listing and not from the expiry registry, so it also finds files
    // whose tables were never listed.
    void TolvaTemporaryTableManager::DeleteExpiredHdfsFiles()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS);
        if (TolvaHiveTemporaryTable::HasServerTemporaryTables(*m_settings))
        {
            return;
        }
        try
        {
            const std::uint64_t now = GetHdfsTimestamp();
            std::vector<HDFSFileStatus> entries;
            m_fileManager->GetStatusOfFilesInDirectory(m_settings->m_hdfsTempTableDirEncoded, entries);
            for (const HDFSFileStatus& entry : entries)
            {
                if (!IsExpiredHdfsFile(entry, m_settings->m_tempTableNameSuffix, now))
                {
                    continue;
                }
                // Recognised names hold only letters, digits and underscores: no encoding needed.
                try
                {
                    m_fileManager->Delete(m_settings->m_hdfsTempTableDirEncoded + "/" + entry.m_pathSuffix);
                    KELVO_LOG_INFO(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS,
                                   "Deleted expired file %s", entry.m_pathSuffix.c_str());
                }
                catch (const std::exception& e)
                {
                    // Caught for each file, so one failed deletion does not stop the rest. The
                    // outer handler deals with a failure to get the time or the listing.
                    KELVO_LOG_ERROR(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS,
                                    "Expired file %s was not deleted: %s", entry.m_pathSuffix.c_str(), e.what());
                }
            }
        }
        catch (const std::exception& e)
        {
            KELVO_LOG_ERROR(m_logger, TEMPORARY_TABLE_MANAGER_LOG_NAMESPACE, TEMPORARY_TABLE_MANAGER_LOG_CLASS,
                            "Sweep of expired files failed: %s", e.what());
        }
    }

    // Returns a copy made under the lock, from schema to backend table name to expiry time, which
    // the caller can read without locking. Later changes do not show in it.
    std::map<std::string, std::map<std::string, std::uint64_t>> TolvaTemporaryTableManager::GetExpiryRegistry()
    {
        Support::CriticalSectionLock lock(m_expiryLock);
        return m_expiryRegistry;
    }
}
