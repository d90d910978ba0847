#pragma once
// What the server has told one statement about catalogs, schemas, tables, columns, remarks,
// table types, functions and stored procedures, so that catalog functions and the SQL
// engine's table lookups ask the server as rarely as possible.

#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "HiveClient/TolvaCatalogMetadataCache.h"
#include "DataEngine/TolvaTableColumnsStore.h"
#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/DSIExt/IRemarksMetadataHelper.h"
#include "shared-driversupport/Source/DSIExt/ITableTypeMetadataHelper.h"

namespace Kelvo::Support
{
    class ILogger;
    class IWarningListener;
}

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class TolvaTemporaryTableManager;
    class TolvaSettings;

    /// One stored procedure as the procedures (or procedure-columns) statement described it.
    struct TolvaStoredProcedureDescription
    {
        std::string m_name;
        /// The procedure's comment; NULL when the server gave none.
        Support::kelvo_wstring m_remarks;
        /// The procedure-columns rows of the procedure's parameters, in the server's order
        /// (empty after a plain procedures request).
        TolvaProcedureMetadataRows m_parameterRows;
    };

    /// The stored procedures of the last procedures request.
    struct TolvaStoredProcSet
    {
        /// Catalog, then schema, then procedure name; keys exact.
        std::unordered_map<std::string,
                           std::unordered_map<std::string, std::unordered_map<std::string, TolvaStoredProcedureDescription>>>
            m_procedures;
        /// (catalog, schema, procedure) in the order the server delivered them, each once.
        std::vector<std::tuple<Support::kelvo_wstring, Support::kelvo_wstring, Support::kelvo_wstring>> m_procedureList;

        void Clear()
        {
            m_procedures.clear();
            m_procedureList.clear();
        }
    };

    /// The kept tables a statement found in its connection's store, each read as it was found
    /// for the rest of the statement, whatever the store drops meanwhile. Held beside the
    /// statement's metadata cache's tree, or by its data engine until the engine makes the
    /// cache (most statements read kept tables only and need no cache).
    class TolvaBorrowedTables
    {
    public:
        struct Table
        {
            std::string m_catalog;
            std::string m_schema;
            std::string m_table;
            TolvaTableColumnsStore::Entry m_kept;
        };

        /// The most held: each lookup reads them all.
        static constexpr std::size_t MAX_TABLES = 8;

        TolvaBorrowedTables() = default;
        TolvaBorrowedTables(const TolvaBorrowedTables&) = delete;
        TolvaBorrowedTables& operator=(const TolvaBorrowedTables&) = delete;

        ~TolvaBorrowedTables()
        {
            while (!IsEmpty())
            {
                DropLast();
            }
        }

        /// The table's kept entry when held, else null.
        const TolvaKeptTableColumns* Find(const std::string& in_catalog,
                                          const std::string& in_schema,
                                          const std::string& in_table) const;

        /// The store's entry of the table, held from now on; null when the store keeps none.
        /// There must be room (IsFull false). out_generation as FindByNames.
        const TolvaKeptTableColumns* Borrow(const TolvaTableColumnsStore& in_store,
                                            const TolvaTableColumnsStore::KeyView& in_key,
                                            std::uint64_t* out_generation);

        /// The entry given, held from now on under the names given. There must be room.
        const TolvaKeptTableColumns* Hold(const TolvaTableColumnsStore::KeyView& in_key, TolvaTableColumnsStore::Entry in_kept);

        bool IsEmpty() const
        {
            return 0 == m_count;
        }

        bool IsFull() const
        {
            return MAX_TABLES == m_count;
        }

        /// The table held last; there must be one.
        Table& GetLast()
        {
            return *At(m_count - 1);
        }

        /// Lets go of the table held last; there must be one.
        void DropLast()
        {
            At(--m_count)->~Table();
        }

        /// Takes every table the other holds (which then holds none); this one must hold none.
        void TakeAll(TolvaBorrowedTables& io_other);

    private:
        Table* At(std::size_t in_index)
        {
            return std::launder(reinterpret_cast<Table*>(m_storage + (in_index * sizeof(Table))));
        }
        const Table* At(std::size_t in_index) const
        {
            return std::launder(reinterpret_cast<const Table*>(m_storage + (in_index * sizeof(Table))));
        }

        // Made in place, not on the heap, and only as far as used: every statement that opens
        // a kept table holds one, and one that opens none only sets the count.
        alignas(Table) unsigned char m_storage[MAX_TABLES * sizeof(Table)];
        std::size_t m_count = 0;
    };

    /// The metadata cache of one statement's data engine: a tree of catalog, schema, table
    /// and columns, each level loaded once, lazily or by a prefetch; it also holds the
    /// synthetic catalog "SPARK" of servers without catalogs, the system-environment table
    /// "spark_system", and the local ("#temp") and global temporary-view schemas.
    ///
    /// The tree belongs to one statement and is never invalidated; the columns of tables are
    /// also taken from, and given to, the connection's store when one is set (see
    /// ShareColumnsThrough), which keeps them between statements. No lock: the statement's
    /// calls never overlap. Comparisons with the fixed names ignore ASCII case;
    /// the keys of the tree are exact.
    class TolvaMetadataCache : public DriverSupport::IRemarksMetadataHelper, public DriverSupport::ITableTypeMetadataHelper
    {
    public:
        /// The client, settings, logger and warning listener (may be null) are not owned and
        /// outlive the cache. The current catalog is the data engine's, in UTF-8.
        TolvaMetadataCache(ITolvaHiveClient* in_client,
                           TolvaSettings* in_settings,
                           Support::ILogger* in_logger,
                           const std::string& in_currentCatalog,
                           Support::IWarningListener* in_warningListener);

        TolvaMetadataCache(const TolvaMetadataCache&) = delete;
        TolvaMetadataCache& operator=(const TolvaMetadataCache&) = delete;

        ~TolvaMetadataCache() override;

        /// The cache a statement's data engine uses: the temporary-table one when the
        /// settings enable temporary tables, else a plain one.
        static std::unique_ptr<TolvaMetadataCache> Create(ITolvaHiveClient* in_client,
                                                          TolvaSettings* in_settings,
                                                          Support::ILogger* in_logger,
                                                          const std::string& in_currentCatalog,
                                                          Support::IWarningListener* in_warningListener,
                                                          TolvaTemporaryTableManager* in_temporaryTables = nullptr);

        // IRemarksMetadataHelper / ITableTypeMetadataHelper ---------------------------------

        /// The column's remarks, NULL when unknown; long remarks are truncated as the
        /// settings ask (see TruncateRemarks). The position is not used.
        Support::kelvo_wstring GetColumnRemarks(const Support::kelvo_wstring& in_catalogName,
                                                const Support::kelvo_wstring& in_schemaName,
                                                const Support::kelvo_wstring& in_tableName,
                                                const Support::kelvo_wstring& in_columnName,
                                                std::uint32_t in_columnPosition) override;

        /// The table's remarks, NULL when unknown; truncated like column remarks.
        Support::kelvo_wstring GetTableRemarks(const Support::kelvo_wstring& in_catalogName,
                                               const Support::kelvo_wstring& in_schemaName,
                                               const Support::kelvo_wstring& in_tableName) override;

        /// The cached table's type; "TABLE" for a table not cached.
        kelvo_string GetTableType(const Support::kelvo_wstring& in_catalogName,
                                  const Support::kelvo_wstring& in_schemaName,
                                  const Support::kelvo_wstring& in_tableName) override;

        // Tree operations ---------------------------------------------------------------------

        /// Inserts the record into the tables of the schema (loading them when needed); a
        /// record of the same name already there stays.
        virtual void AddTable(const std::string& in_catalog, const std::string& in_schema, const TolvaTableMetadata& in_table);

        /// The name the server knows the table of the schema by; unchanged in this class.
        virtual void ConverToBackendTableName(const std::string& in_schema, std::string& io_tableName);

        /// Replaces the output set with a copy of the tables of the schema.
        virtual void GetTables(const std::string& in_catalog,
                               const std::string& in_schema,
                               std::set<TolvaTableMetadata>& out_tables);

        /// Asks the server for the columns and remarks of one table.
        virtual void GetColumnsMetadataFromBackend(const Support::kelvo_wstring& in_catalog,
                                                   const Support::kelvo_wstring& in_schema,
                                                   const Support::kelvo_wstring& in_table,
                                                   DSI::DSIResultSetColumns& out_columns,
                                                   TolvaColumnRemarksMap& io_remarks);

        /// Asks the server for the tables of one schema and inserts the regular, local
        /// temporary and global temporary ones into their nodes.
        virtual void GetTablesFromBackend(const std::string& in_catalog,
                                          const std::string& in_schema,
                                          TolvaTablesMetadataCache& io_tables,
                                          TolvaTablesMetadataCache& io_localTempTables,
                                          TolvaTablesMetadataCache& io_globalTempTables);

        /// The catalog names: the server's (with "SPARK" when ShowSystemTable is on, and
        /// the empty name), or "SPARK" alone for a server without catalogs. Asked once.
        const std::set<std::string>& GetCatalogs();

        /// The non-empty catalog names, for SQLTables with only the catalog asked.
        const std::vector<Support::kelvo_wstring>& GetCatalogsForSQLTablesCatalogOnly();

        /// The schema names of the catalog, asked once. A catalog other than "SPARK" on a
        /// server without catalogs raises "TEMetadataForNonSyntheticCatalogError" (HY000).
        const std::set<std::string>& GetSchemas(const std::string& in_catalog);

        /// The schemas of the current catalog, for SQLTables with only the schema asked.
        std::vector<Support::kelvo_wstring> GetSchemasForSQLTablesSchemaOnly();

        /// Find or create a node; never asks the server.
        TolvaSchemasMetadataCache& GetSchemasMetaCache(const std::string& in_catalog);
        TolvaTablesMetadataCache& GetTablesMetaCache(const std::string& in_catalog, const std::string& in_schema);
        TolvaTablesMetadataCache& GetTablesMetaCache(TolvaSchemasMetadataCache& io_schemas, const std::string& in_schema);

        /// The complete tables of the schema, loading them when needed.
        TolvaTablesMetadataCache& GetSortedTableList(const std::string& in_catalog, const std::string& in_schema);

        /// Takes table columns from the connection's store and keeps those read from the
        /// server there (the store outlives the cache); the current schema is the data
        /// engine's, under which names without a schema were resolved. Tables of the
        /// temporary schemas and "#" tables are never shared: their definitions follow the
        /// session's own statements.
        void ShareColumnsThrough(TolvaTableColumnsStore* in_store, const std::string& in_currentSchema);

        /// The kept tables the statement found before it made the cache, looked up under the
        /// cache's current catalog and schema; read as the cache's own from now on. Only a
        /// cache that has borrowed none takes them.
        void AdoptBorrowed(TolvaBorrowedTables& io_borrowed);

        /// Whether a table's columns may be kept for the connection: tables of the temporary
        /// schemas and "#" tables never are, their definitions following the session's own
        /// statements.
        static bool IsSharedTable(const TolvaSettings& in_settings, const std::string& in_schema, const std::string& in_table);

        /// The table's columns, loading them when needed; out_kept (when given) is set to the
        /// connection's kept entry they are, held as long as the cache, or null when the
        /// statement's own.
        DSI::DSIResultSetColumns& GetTableColumns(const std::string& in_catalog,
                                                  const std::string& in_schema,
                                                  const std::string& in_table,
                                                  const TolvaKeptTableColumns** out_kept = nullptr);

        /// Fills the catalog, schema and table tree in one server call; false when the
        /// client could not (nothing is then marked loaded). A NULL argument is "not given".
        bool PrefetchTablesMetadata(const Support::kelvo_wstring& in_catalog,
                                    const Support::kelvo_wstring& in_schemaPattern,
                                    const Support::kelvo_wstring& in_tablePattern,
                                    bool in_isCatalogCanMatch);

        /// Fills the columns of every matched table in one server call; false when the client
        /// declined (GetColumnsWithQuery).
        bool PrefetchColumnsMetadata(const Support::kelvo_wstring& in_catalog,
                                     const Support::kelvo_wstring& in_schemaPattern,
                                     const Support::kelvo_wstring& in_tablePattern,
                                     const Support::kelvo_wstring& in_columnPattern,
                                     bool in_isCatalogCanMatch);

        /// The server's function names, sorted byte-wise.
        const std::vector<std::string>& GetFunctions();

        /// Whether the function list holds the name exactly.
        bool HasProcedure(const std::string& in_name);

        /// Empties the stored-procedure set and refills it from the server.
        void GetProcedures(const Support::kelvo_wstring& in_catalog,
                           const Support::kelvo_wstring& in_schemaPattern,
                           const Support::kelvo_wstring& in_procedurePattern,
                           const Support::kelvo_wstring& in_columnPattern,
                           bool in_isForProcedureColumns);

        const TolvaStoredProcSet& GetStoredProcSet() const
        {
            return m_storedProcSet;
        }

        /// The procedure's description in the stored-procedure set (exact names), or null.
        const TolvaStoredProcedureDescription* FindStoredProcedure(const std::string& in_catalog,
                                                                   const std::string& in_schema,
                                                                   const std::string& in_procedure) const;

        /// Adds the catalog "SPARK" with the schema and table "spark_system" when
        /// ShowSystemTable is on.
        void AddSystemEnvSchemaAndTablesMetadataToCache();

        /// The remarks cut to MaxCommentLen UTF-16 units, the last three being "..." (fewer
        /// dots when the limit is below 3), never inside a surrogate pair.
        static Support::kelvo_wstring TruncateRemarks(const Support::kelvo_wstring& in_remarks, std::uint16_t in_maxLength);

        static constexpr const char* SYNTHETIC_CATALOG = "SPARK";
        static constexpr const char* SYSTEM_ENV_NAME = "spark_system";
        static constexpr const char* LOCAL_TEMP_SCHEMA = "#temp";
        static constexpr const char* DEFAULT_SCHEMA = "default";
        static constexpr const char* DEFAULT_TABLE_TYPE = "TABLE";

    protected:
        /// The catalog that stands for the empty one: the current catalog on a server with
        /// catalogs.
        std::string GetEffectiveCatalog(const std::string& in_catalog) const;

        /// The wide catalog of a prefetch: the current catalog for a non-null empty one on a
        /// server with catalogs.
        Support::kelvo_wstring GetPrefetchCatalog(const Support::kelvo_wstring& in_catalog) const;

        /// Steps shared by both prefetches after the server call.
        void FinishPrefetch(bool in_isSuccess);

        /// Truncates the stored remarks when the settings ask for it, warning once.
        void ApplyCommentTruncation(Support::kelvo_wstring& io_remarks);

        bool IsGlobalTempSchema(const std::string& in_schema) const;

        /// Moves the columns of a prefetch into their tables' entries, with their remarks.
        /// Whole tables filled here are also kept in the store, when one is given, unless it
        /// was dropped since in_generation.
        void StoreColumns(DSI::DSIResultSetColumns& io_columns,
                          const TolvaColumnRemarksMap& in_remarks,
                          TolvaTableColumnsStore* io_store,
                          std::uint64_t in_generation);

        /// The node, or null when absent; nothing is created (the kept tables looked up so far
        /// are put into the tree first).
        TolvaTablesMetadataCache* FindTables(const std::string& in_catalog, const std::string& in_schema);
        TolvaTableColumnsMetadata* FindTableColumns(const std::string& in_catalog,
                                                    const std::string& in_schema,
                                                    const std::string& in_table);

        /// Puts the kept tables looked up since the last call into the tree, as Borrow entries.
        /// Every reader and writer of the tree calls it first, so that the tree is what it
        /// would be had each lookup borrowed at once.
        void SettleBorrowed()
        {
            if (!m_unsettled.IsEmpty())
            {
                SettleEachBorrowed();
            }
        }

        /// Makes the table's entry list the columns of the kept entry (held by the statement's
        /// entry from now on) without copying them; the entry's remarks start empty and stand
        /// above the kept ones.
        TolvaTableColumnsMetadata& Borrow(TolvaTablesMetadataCache& io_tables,
                                          const std::string& in_table,
                                          TolvaTableColumnsStore::Entry in_kept);

        /// The kept entry the statement's entry lists the columns of, or null.
        const TolvaKeptTableColumns* FindBorrowed(const TolvaTableColumnsMetadata& in_entry) const;

        /// Adds the remarks of columns the entry (with the kept one beneath it) has none for.
        void AddColumnRemarks(TolvaTableColumnsMetadata& io_entry, const std::map<std::string, Support::kelvo_wstring>& in_remarks) const;

        /// Whether the table's columns may go through the connection's store.
        bool IsShared(const std::string& in_schema, const std::string& in_table) const;

        /// The store's key of the table.
        TolvaTableColumnsStore::Key MakeSharedKey(const std::string& in_catalog,
                                                const std::string& in_schema,
                                                const std::string& in_table) const;

        ITolvaHiveClient* m_client;
        /// Read and written after SettleBorrowed only.
        TolvaCatalogMetadataCache m_catalogCache;
        TolvaStoredProcSet m_storedProcSet;
        TolvaSettings* m_settings;
        Support::ILogger* m_logger;
        std::string m_currentCatalog;
        Support::IWarningListener* m_warningListener;
        TolvaTableColumnsStore* m_sharedColumns = nullptr;
        std::string m_currentSchema;

    private:
        void SettleEachBorrowed();

        /// The node or entry, or null when absent; neither settles nor creates anything.
        TolvaTablesMetadataCache* FindTablesNode(const std::string& in_catalog, const std::string& in_schema);
        TolvaTableColumnsMetadata* FindTableColumnsNode(const std::string& in_catalog,
                                                        const std::string& in_schema,
                                                        const std::string& in_table);

        /// The nodes, made when absent, without settling.
        TolvaSchemasMetadataCache& MakeSchemasNode(const std::string& in_catalog);
        static TolvaTablesMetadataCache& MakeTablesNode(TolvaSchemasMetadataCache& io_schemas, const std::string& in_schema);

        /// The kept tables GetTableColumns found in the connection's store since the last
        /// settle, none of them in the tree: most statements read only such tables, and the
        /// tree's nodes for them would be made and freed for nothing.
        TolvaBorrowedTables m_unsettled;
    };

    /// The cache of a statement whose connection emulates temporary tables: "#" tables are
    /// listed under their application names and looked up through their backend tables,
    /// and the backend tables themselves never show in catalog results.
    class TolvaTempTableMetadataCache : public TolvaMetadataCache
    {
    public:
        /// The manager is the connection's and outlives the cache.
        TolvaTempTableMetadataCache(ITolvaHiveClient* in_client,
                                    TolvaSettings* in_settings,
                                    Support::ILogger* in_logger,
                                    const std::string& in_currentCatalog,
                                    Support::IWarningListener* in_warningListener,
                                    TolvaTemporaryTableManager* in_temporaryTables);

        ~TolvaTempTableMetadataCache() override;

        using TolvaMetadataCache::AddTable;

        /// A "#" name is ignored; any other is added with NULL remarks and type "TABLE".
        virtual void AddTable(const std::string& in_catalog, const std::string& in_schema, const std::string& in_tableName);

        /// A "#" name becomes its backend table's name.
        void ConverToBackendTableName(const std::string& in_schema, std::string& io_tableName) override;

        /// The schema's tables and its temporary tables.
        void GetTables(const std::string& in_catalog,
                       const std::string& in_schema,
                       std::set<TolvaTableMetadata>& out_tables) override;

        /// A "#" table's columns are its backend table's; a backend table gone from the
        /// server takes the temporary table with it ("TolvaTempTableNoLongerExistError").
        void GetColumnsMetadataFromBackend(const Support::kelvo_wstring& in_catalog,
                                           const Support::kelvo_wstring& in_schema,
                                           const Support::kelvo_wstring& in_table,
                                           DSI::DSIResultSetColumns& out_columns,
                                           TolvaColumnRemarksMap& io_remarks) override;

        /// The server's tables without the driver's backend tables.
        void GetTablesFromBackend(const std::string& in_catalog,
                                  const std::string& in_schema,
                                  TolvaTablesMetadataCache& io_tables,
                                  TolvaTablesMetadataCache& io_localTempTables,
                                  TolvaTablesMetadataCache& io_globalTempTables) override;

    private:
        TolvaTemporaryTableManager* m_temporaryTables;
    };
}
