/*
 * Answers catalog, schema, table, column, remark and procedure questions from a tree of nodes
 * under m_catalogCache, filled from the client on first need or in bulk by the prefetches. Loaded
 * flags at the levels of the tree decide whether the server is asked again. Column lists come from
 * the tables held beside the tree, then the tree, then a store shared with later statements, and
 * last the server. Tables taken from the store stay beside the tree until an accessor that settles
 * moves them in; the Node routines work on the tree without settling. Procedures live in a set of
 * their own, refilled by each request.
 */
#include "DataEngine/TolvaMetadataCache.h"

#include <algorithm>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/IColumn.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "Support/DiagState.h"
#include "Support/ErrorException.h"
#include "Support/IWarningListener.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"

namespace Kelvo::Tolva
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* METADATA_CACHE_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* METADATA_CACHE_CLASS = "QOMetadataCache";

        /// The key of a wide name: its UTF-8 form, NULL as the empty name.
        std::string MetadataCacheKey(const kelvo_wstring& in_name)
        {
            // NULL and the empty string share one key, so a lookup with a NULL catalog lands on
            // the same node as a lookup with the empty catalog.
            return in_name.IsNull() ? std::string() : in_name.GetAsUTF8();
        }

        /// A pattern that asks for everything: none at all, or exactly "%".
        bool MetadataCacheIsMatchAll(const kelvo_wstring& in_pattern)
        {
            // The empty string is no match-all: "" gives false, while NULL and "%" give true. "%%"
            // gives false as well, since the whole text is compared.
            return in_pattern.IsNull() || (in_pattern == kelvo_wstring(u"%"));
        }

        /// A borrowed table's name, made through this one routine for the three names (one
        /// piece of code instead of one inlined construction per name).
        [[gnu::noinline]] std::string MetadataCacheBorrowedName(std::string_view in_name)
        {
            return std::string(in_name);
        }

        // Reads one cell of a result row as text. A NULL cell and a cell beyond the end of a short
        // row both read as the empty string: index 2 of a two-cell row gives "" instead of reading
        // past the vector.
        std::string MetadataCacheCell(const std::vector<std::optional<std::string>>& in_row, std::size_t in_index)
        {
            return ((in_index < in_row.size()) && in_row[in_index]) ? *in_row[in_index] : std::string();
        }
    }

    // The pointers are borrowed: the destructor deletes none of them, so client, settings and
    // logger have to outlive the cache. The settings are dereferenced at once and may not be null,
    // while a null warning listener is allowed and only means that no warning is posted.
    TolvaMetadataCache::TolvaMetadataCache(ITolvaHiveClient* in_client,
                                           TolvaSettings* in_settings,
                                           Support::ILogger* in_logger,
                                           const std::string& in_currentCatalog,
                                           Support::IWarningListener* in_warningListener)
        : m_client(in_client),
          m_settings(in_settings),
          m_logger(in_logger),
          m_currentCatalog(in_currentCatalog),
          m_warningListener(in_warningListener)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        // The exact opposite of the condition in GetSchemas and FinishPrefetch: those two add the
        // system environment entries in the remaining cases, so between the three places each kind
        // of server is covered. Changing one condition means changing all of them.
        if (m_settings->m_isServerSupportsCatalogs && !m_settings->m_isSyntheticCatalogValidServerSideCurrentCatalog)
        {
            AddSystemEnvSchemaAndTablesMetadataToCache();
        }
    }

    TolvaMetadataCache::~TolvaMetadataCache()
    {
        KELVO_LOG_TRACE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS, "%s", "~QOMetadataCache");
    }

    std::unique_ptr<TolvaMetadataCache> TolvaMetadataCache::Create(ITolvaHiveClient* in_client,
                                                                   TolvaSettings* in_settings,
                                                                   Support::ILogger* in_logger,
                                                                   const std::string& in_currentCatalog,
                                                                   Support::IWarningListener* in_warningListener,
                                                                   TolvaTemporaryTableManager* in_temporaryTables)
    {
        // Both are needed for the variant that knows temporary tables: with the setting on but no
        // manager, the plain cache is made.
        if (in_settings->m_isEnableTempTable && (nullptr != in_temporaryTables))
        {
            return std::make_unique<TolvaTempTableMetadataCache>(in_client, in_settings, in_logger, in_currentCatalog,
                                                                 in_warningListener, in_temporaryTables);
        }
        return std::make_unique<TolvaMetadataCache>(in_client, in_settings, in_logger, in_currentCatalog,
                                                    in_warningListener);
    }

    // The name of the global temporary schema is a setting, unlike the fixed LOCAL_TEMP_SCHEMA, so
    // it has to be compared through here and not with a constant.
    bool TolvaMetadataCache::IsGlobalTempSchema(const std::string& in_schema) const
    {
        return Support::EqualsNoCase(in_schema, m_settings->m_globalTempViewSchemaName);
    }

    std::string TolvaMetadataCache::GetEffectiveCatalog(const std::string& in_catalog) const
    {
        // With catalogs on the server and "main" as the current one, "" becomes "main" and "other"
        // stays "other". Without catalogs the name is passed through, even when empty.
        return (m_settings->m_isServerSupportsCatalogs && in_catalog.empty()) ? m_currentCatalog : in_catalog;
    }

    kelvo_wstring TolvaMetadataCache::GetPrefetchCatalog(const kelvo_wstring& in_catalog) const
    {
        // NULL and empty mean different things here: NULL goes to the server as it is, and only a
        // given but empty catalog is replaced by the current one.
        if (m_settings->m_isServerSupportsCatalogs && !in_catalog.IsNull() && (0 == in_catalog.GetLength()))
        {
            return kelvo_wstring::CreateFromUTF8(m_currentCatalog);
        }
        return in_catalog;
    }

    // Catalogs and schemas --------------------------------------------------------------------

    const std::set<std::string>& TolvaMetadataCache::GetCatalogs()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        // The server is asked once; FinishPrefetch sets the same flag, and then the names gathered
        // by the prefetch are the answer.
        if (!m_catalogCache.m_isAllCatalogsLoaded)
        {
            std::vector<std::string> catalogs;
            if (m_settings->m_isServerSupportsCatalogs)
            {
                m_client->GetCatalogs(catalogs);
                if (m_settings->m_isShowSystemTable)
                {
                    // The assignment below replaces the whole set, including a synthetic name the
                    // constructor may have put there under this same setting, so the name has to
                    // be added again here.
                    catalogs.push_back(SYNTHETIC_CATALOG);
                }
                // The empty name stands for the catalog of the temporary views, which GetSchemas
                // fills with the two temporary schemas.
                catalogs.emplace_back();
            }
            else
            {
                catalogs.push_back(SYNTHETIC_CATALOG);
            }
            // Reached only if the client returned normally; after a failure the flag stays unset
            // and the next call asks again.
            m_catalogCache.m_catalogNames = std::set<std::string>(catalogs.begin(), catalogs.end());
            m_catalogCache.m_isAllCatalogsLoaded = true;
        }
        // Kept apart from the loaded flag because a prefetch marks the catalogs as loaded without
        // building this list. With one flag for both, the list would stay empty after a prefetch.
        if (!m_catalogCache.m_isCatalogListBuilt)
        {
            for (const std::string& name : m_catalogCache.m_catalogNames)
            {
                // The empty catalog stays in the returned set for internal use but is left out of
                // the list that GetCatalogsForSQLTablesCatalogOnly hands out.
                if (!name.empty())
                {
                    m_catalogCache.m_catalogList.push_back(kelvo_wstring::CreateFromUTF8(name));
                }
            }
            m_catalogCache.m_isCatalogListBuilt = true;
        }
        return m_catalogCache.m_catalogNames;
    }

    const std::vector<kelvo_wstring>& TolvaMetadataCache::GetCatalogsForSQLTablesCatalogOnly()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        // Called for its side effect: it builds m_catalogList, and the set it returns is not
        // needed here.
        GetCatalogs();
        return m_catalogCache.m_catalogList;
    }

    const std::set<std::string>& TolvaMetadataCache::GetSchemas(const std::string& in_catalog)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        const TolvaSettings& s = *m_settings;
        // Without server catalogs there is a single synthetic catalog, and asking for another is
        // an error, not an empty answer. GetSchemasForSQLTablesSchemaOnly passes the current
        // catalog, so on such servers that one must carry the synthetic name.
        if (!s.m_isServerSupportsCatalogs && !Support::EqualsNoCase(in_catalog, SYNTHETIC_CATALOG))
        {
            throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 200, kelvo_wstring(u"TEMetadataForNonSyntheticCatalogError"),
                                          {Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_catalog))});
        }
        // The reference is used to the end of the method although other nodes may be made
        // meanwhile. It stays valid because nodes are held by pointer and do not move when a map
        // grows.
        TolvaSchemasMetadataCache& schemas = GetSchemasMetaCache(in_catalog);
        if (schemas.m_isSchemasLoaded)
        {
            return schemas.m_schemaNames;
        }
        std::vector<std::string> names;
        if (s.m_isServerSupportsCatalogs && in_catalog.empty())
        {
            // The empty catalog holds only the temporary views.
            schemas.m_schemaNames.insert(LOCAL_TEMP_SCHEMA);
            schemas.m_schemaNames.insert(s.m_globalTempViewSchemaName);
        }
        else if (s.m_isServerSupportsCatalogs && s.m_isEnableCurrentCatalogCheckOnMetadataQuery &&
                 (s.m_getSchemasWithQuery || s.m_isGetTablesWithQuery || s.m_isGetColumnsWithQuery) &&
                 !Support::EqualsNoCase(in_catalog, m_currentCatalog) && s.m_isGetMetadataWithQueryFromCurrentCatalogOnly)
        {
            // Queries read only the current catalog: another catalog's schemas stay unknown.
        }
        else
        {
            // The only branch that asks the server. In the other two the names stay empty and the
            // insertion below adds nothing.
            m_client->GetSchemaNames(in_catalog, m_currentCatalog, names);
        }
        // Added to what is there, not assigned: StoreColumns may already have put schemas into
        // this node.
        schemas.m_schemaNames.insert(names.begin(), names.end());
        if (!s.m_isServerSupportsCatalogs || s.m_isSyntheticCatalogValidServerSideCurrentCatalog)
        {
            // This fills the node of the synthetic catalog, which need not be the one asked for;
            // when in_catalog is that catalog, the system environment schema shows up in the very
            // set returned below.
            AddSystemEnvSchemaAndTablesMetadataToCache();
        }
        // Such a server has no empty catalog to hold the temporary views, so their two schemas are
        // listed in the one catalog there is.
        if (!s.m_isServerSupportsCatalogs)
        {
            schemas.m_schemaNames.insert(LOCAL_TEMP_SCHEMA);
            schemas.m_schemaNames.insert(s.m_globalTempViewSchemaName);
        }
        // Set after everything else, so that a failure on the way leaves the node marked as not
        // loaded and a later call repeats the work.
        schemas.m_isSchemasLoaded = true;
        return schemas.m_schemaNames;
    }

    std::vector<kelvo_wstring> TolvaMetadataCache::GetSchemasForSQLTablesSchemaOnly()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        const TolvaSettings& s = *m_settings;
        std::vector<kelvo_wstring> result;
        bool isLocalTempListed = false;
        for (const std::string& name : GetSchemas(m_currentCatalog))
        {
            const bool isLocal = Support::EqualsNoCase(name, LOCAL_TEMP_SCHEMA);
            const bool isGlobal = IsGlobalTempSchema(name);
            bool isIncluded = true;
            // Only servers with catalogs are subject to the two show settings; without catalogs
            // each schema is listed as GetSchemas gives it.
            if (s.m_isServerSupportsCatalogs && (isLocal || isGlobal))
            {
                isIncluded = isLocal ? s.m_isShowLocalTempSchemasInSQLTablesSchemasOnly
                                     : s.m_isShowGlobalTempSchemasInSQLTablesSchemasOnly;
                if (!isIncluded)
                {
                    // The second chance for a temporary schema whose show setting is off: it is
                    // still listed when temporary objects are set to lie outside the catalogs and
                    // the current catalog is the empty one.
                    isIncluded = s.m_isTempTableAndViewsNotInCatalog && m_currentCatalog.empty();
                }
            }
            if (isIncluded)
            {
                result.push_back(kelvo_wstring::CreateFromUTF8(name));
                isLocalTempListed = isLocalTempListed || isLocal;
            }
        }
        // With catalogs the local temporary schema is registered under the empty catalog, so the
        // list of a named current catalog usually lacks it and it is appended here. Schemas
        // "default" and "sales" give "default", "sales" and then the local one. The flag keeps it
        // from appearing twice.
        if (s.m_isServerSupportsCatalogs && s.m_isShowLocalTempSchemasInSQLTablesSchemasOnly && !isLocalTempListed)
        {
            result.push_back(kelvo_wstring::CreateFromUTF8(LOCAL_TEMP_SCHEMA));
        }
        return result;
    }

    // The entrance for code that will read or change the tree: it settles first, so the node
    // handed out already contains the tables that were held beside the tree. It makes the node if
    // there is none, without asking the server.
    TolvaSchemasMetadataCache& TolvaMetadataCache::GetSchemasMetaCache(const std::string& in_catalog)
    {
        SettleBorrowed();
        return MakeSchemasNode(in_catalog);
    }

    // Settling happens once, inside GetSchemasMetaCache; the overload that takes the schemas node
    // relies on that.
    TolvaTablesMetadataCache& TolvaMetadataCache::GetTablesMetaCache(const std::string& in_catalog, const std::string& in_schema)
    {
        return GetTablesMetaCache(GetSchemasMetaCache(in_catalog), in_schema);
    }

    TolvaTablesMetadataCache& TolvaMetadataCache::GetTablesMetaCache(TolvaSchemasMetadataCache& io_schemas,
                                                                     const std::string& in_schema)
    {
        // The node was handed out after a settle: nothing to settle here.
        return MakeTablesNode(io_schemas, in_schema);
    }

    // Makes or finds the node without settling. SettleEachBorrowed depends on this: through
    // GetSchemasMetaCache it would settle again from within its own loop.
    TolvaSchemasMetadataCache& TolvaMetadataCache::MakeSchemasNode(const std::string& in_catalog)
    {
        std::unique_ptr<TolvaSchemasMetadataCache>& schemas = m_catalogCache.m_catalogs[in_catalog];
        // Tests the pointer and not whether the key is new: if the allocation below fails, the map
        // keeps an empty slot, which the next call fills and FindTablesNode treats as absent.
        if (!schemas)
        {
            schemas = std::make_unique<TolvaSchemasMetadataCache>();
        }
        return *schemas;
    }

    // Same scheme as MakeSchemasNode, one level down: an empty slot left by a failed allocation is
    // filled by the next call.
    TolvaTablesMetadataCache& TolvaMetadataCache::MakeTablesNode(TolvaSchemasMetadataCache& io_schemas,
                                                                 const std::string& in_schema)
    {
        std::unique_ptr<TolvaTablesMetadataCache>& tables = io_schemas.m_schemas[in_schema];
        if (!tables)
        {
            tables = std::make_unique<TolvaTablesMetadataCache>();
        }
        return *tables;
    }

    // Tables ------------------------------------------------------------------------------------

    TolvaTablesMetadataCache& TolvaMetadataCache::GetSortedTableList(const std::string& in_catalog, const std::string& in_schema)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        // Only the regular tables use the effective catalog; the temporary nodes below use the
        // catalog as given. For "" with "main" as the current catalog, tables go under "main" and
        // temporary views under "".
        const std::string catalog = GetEffectiveCatalog(in_catalog);
        const bool isLocal = Support::EqualsNoCase(in_schema, LOCAL_TEMP_SCHEMA);
        const bool isGlobal = IsGlobalTempSchema(in_schema);
        // The server lists the local temporary views with the tables of "default".
        TolvaTablesMetadataCache& regular = GetTablesMetaCache(catalog, isLocal ? std::string(DEFAULT_SCHEMA) : in_schema);
        // All nodes are fetched before the request because one server answer is spread over the
        // three of them.
        TolvaTablesMetadataCache& local = GetTablesMetaCache(in_catalog, LOCAL_TEMP_SCHEMA);
        TolvaTablesMetadataCache& global = GetTablesMetaCache(in_catalog, m_settings->m_globalTempViewSchemaName);
        // The node whose list is returned, and the one whose flag decides about asking. The other
        // two may still be unloaded or already full.
        TolvaTablesMetadataCache& answering = isLocal ? local : (isGlobal ? global : regular);
        if (!answering.m_isTablesLoaded)
        {
            GetTablesFromBackend(catalog, in_schema, regular, local, global);
            // The global views are marked as loaded after a request for whatever schema, so a
            // later question for the global schema is answered without the server.
            global.m_isTablesLoaded = true;
            // The local views arrive with the tables of "default", so either question settles
            // both: after "default" was listed, the local temporary schema is answered from the
            // cache, and the other way round. A request for "sales" marks only "sales" and the
            // global views.
            if (isLocal || Support::EqualsNoCase(in_schema, DEFAULT_SCHEMA))
            {
                regular.m_isTablesLoaded = true;
                local.m_isTablesLoaded = true;
            }
            else if (!isGlobal)
            {
                regular.m_isTablesLoaded = true;
            }
        }
        return answering;
    }

    // Hands out a copy and replaces whatever out_tables held, so later changes to the cache do not
    // reach the caller's set.
    void TolvaMetadataCache::GetTables(const std::string& in_catalog,
                                       const std::string& in_schema,
                                       std::set<TolvaTableMetadata>& out_tables)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        out_tables = GetSortedTableList(in_catalog, in_schema).m_tables;
    }

    // Loads the schema's list first and then adds to it. Inserting into an unloaded node would not
    // do: the next listing would still ask the server for the tables. A table of the same name
    // already listed keeps its record.
    void TolvaMetadataCache::AddTable(const std::string& in_catalog,
                                      const std::string& in_schema,
                                      const TolvaTableMetadata& in_table)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        GetSortedTableList(in_catalog, in_schema).m_tables.insert(in_table);
    }

    void TolvaMetadataCache::ConverToBackendTableName(const std::string& /* in_schema */, std::string& /* io_tableName */)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        // Only the temporary-table cache renames tables.
    }

    // The answer is gathered in local vectors and moved to the nodes only once the client has
    // returned, so a failed request leaves all three nodes as they were. Insertion into the sets
    // also leaves records that are already there unchanged, truncated remarks included.
    void TolvaMetadataCache::GetTablesFromBackend(const std::string& in_catalog,
                                                  const std::string& in_schema,
                                                  TolvaTablesMetadataCache& io_tables,
                                                  TolvaTablesMetadataCache& io_localTempTables,
                                                  TolvaTablesMetadataCache& io_globalTempTables)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        std::vector<TolvaTableMetadata> tables;
        std::vector<TolvaTableMetadata> localTempTables;
        std::vector<TolvaTableMetadata> globalTempTables;
        m_client->GetTableNames(tables, localTempTables, globalTempTables, in_catalog, m_currentCatalog, in_schema);
        io_tables.m_tables.insert(tables.begin(), tables.end());
        io_localTempTables.m_tables.insert(localTempTables.begin(), localTempTables.end());
        io_globalTempTables.m_tables.insert(globalTempTables.begin(), globalTempTables.end());
    }

    // Columns -----------------------------------------------------------------------------------

    void TolvaMetadataCache::GetColumnsMetadataFromBackend(const kelvo_wstring& in_catalog,
                                                           const kelvo_wstring& in_schema,
                                                           const kelvo_wstring& in_table,
                                                           DSI::DSIResultSetColumns& out_columns,
                                                           TolvaColumnRemarksMap& io_remarks)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        m_client->GetTableSchema(out_columns, in_catalog, m_currentCatalog, in_schema, in_table, &io_remarks);
    }

    // Tries four sources in turn: the tables held beside the tree, the tree, the shared store and
    // the server. Where the columns belong to a kept entry, out_kept receives that entry, so the
    // caller can tell shared columns from the statement's own. The returned list may be the
    // store's own and not a copy.
    DSI::DSIResultSetColumns& TolvaMetadataCache::GetTableColumns(const std::string& in_catalog,
                                                                  const std::string& in_schema,
                                                                  const std::string& in_table,
                                                                  const TolvaKeptTableColumns** out_kept)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        // A table is either among the unsettled kept ones or in the tree, never in both.
        if (const TolvaKeptTableColumns* const held = m_unsettled.Find(in_catalog, in_schema, in_table))
        {
            if (nullptr != out_kept)
            {
                *out_kept = held;
            }
            return *held->m_columns;
        }
        // The variant without settling, on purpose: a question for a table that is in the tree
        // does not force the held ones into it.
        if (TolvaTableColumnsMetadata* const found = FindTableColumnsNode(in_catalog, in_schema, in_table))
        {
            if (nullptr != out_kept)
            {
                *out_kept = FindBorrowed(*found);
            }
            return *found->m_columns;
        }
        // The entry is registered only once the server answered: a failed read leaves no
        // entry without columns, and the next request asks again.
        const bool isShared = IsShared(in_schema, in_table);
        // The count of drops is read with the lookup, before the server is asked.
        std::uint64_t generation = 0;
        // A table that may not be shared skips the store both ways: it is neither looked up there
        // nor kept there after the read.
        if (isShared)
        {
            // Held beside the tree until something reads the tree (SettleBorrowed): a
            // statement whose tables are all kept makes no node for them.
            if (m_unsettled.IsFull())
            {
                // Hold has no check of its own for room, so the list must be emptied first. Kept
                // pointers handed out earlier survive this: they point to the kept entries, and
                // the tree entries made here hold on to those.
                SettleEachBorrowed();
            }
            // On a miss the lookup still yields the generation, which later goes to Keep together
            // with the columns. It therefore describes the store as it was before the server was
            // asked, not after.
            if (const TolvaKeptTableColumns* const held = m_unsettled.Borrow(
                    *m_sharedColumns,
                    TolvaTableColumnsStore::KeyView{m_currentCatalog, m_currentSchema, in_catalog, in_schema, in_table},
                    &generation))
            {
                if (nullptr != out_kept)
                {
                    *out_kept = held;
                }
                return *held->m_columns;
            }
        }
        // From here the tree is needed, so this settles and makes the node. It comes after the
        // store lookup so that a hit there touches no node.
        TolvaTablesMetadataCache& tables = GetTablesMetaCache(in_catalog, in_schema);
        // A table shared through the store is read into the kind of entry the store keeps.
        std::shared_ptr<TolvaKeptTableColumns> shared;
        // Exactly one of the two pointers is set, and entry refers to its object, so the code that
        // reads columns and remarks is the same for both kinds.
        std::unique_ptr<TolvaTableColumnsMetadata> own;
        TolvaTableColumnsMetadata& entry = isShared ? *(shared = std::make_shared<TolvaKeptTableColumns>())
                                                    : *(own = std::make_unique<TolvaTableColumnsMetadata>());
        TolvaColumnRemarksMap remarks;
        GetColumnsMetadataFromBackend(kelvo_wstring::CreateFromUTF8(in_catalog), kelvo_wstring::CreateFromUTF8(in_schema),
                                      kelvo_wstring::CreateFromUTF8(in_table), *entry.m_columns, remarks);
        // Remarks come back nested by catalog, schema and table and are looked up under the names
        // asked for. A missing level leaves the entry without remarks; the columns are unaffected.
        const auto catalogRemarks = remarks.find(in_catalog);
        if (catalogRemarks != remarks.end())
        {
            const auto schemaRemarks = catalogRemarks->second.find(in_schema);
            if (schemaRemarks != catalogRemarks->second.end())
            {
                const auto tableRemarks = schemaRemarks->second.find(in_table);
                if (tableRemarks != schemaRemarks->second.end())
                {
                    entry.m_columnRemarks.insert(tableRemarks->second.begin(), tableRemarks->second.end());
                }
            }
        }
        if (isShared)
        {
            // Kept as it stands: this statement and the later ones read the one entry.
            TolvaTableColumnsStore::Entry kept(std::move(shared));
            m_sharedColumns->Keep(MakeSharedKey(in_catalog, in_schema, in_table), kept, generation);
            // Has to precede the move in the return below, after which kept is empty. The entry
            // itself lives on in the tree.
            if (nullptr != out_kept)
            {
                *out_kept = kept.get();
            }
            // Goes straight into the tree instead of being held beside it, since the node had to
            // be made for the read anyway.
            return *Borrow(tables, in_table, std::move(kept)).m_columns;
        }
        // Taken only after the read succeeded. If making the slot fails, own still releases the
        // entry. This path does not touch out_kept, because no kept entry is involved.
        std::unique_ptr<TolvaTableColumnsMetadata>& slot = tables.m_tableColumns[in_table];
        slot = std::move(own);
        return *slot->m_columns;
    }

    // Gives a statement its own tree entry on top of a kept one. The column pointer shares
    // ownership with the whole kept entry, so the columns cannot vanish while either is in use,
    // and nothing is copied.
    TolvaTableColumnsMetadata& TolvaMetadataCache::Borrow(TolvaTablesMetadataCache& io_tables,
                                                          const std::string& in_table,
                                                          TolvaTableColumnsStore::Entry in_kept)
    {
        // The statement's entry lists the kept columns themselves and holds the kept entry
        // as long as the entry lives, whatever the store drops meanwhile; its remarks are only
        // those this statement wrote over the kept ones.
        auto entry = std::make_unique<TolvaTableColumnsMetadata>(
            std::shared_ptr<DSI::DSIResultSetColumns>(in_kept, in_kept->m_columns.get()));
        // The link through which FindBorrowed finds the kept remarks. The move must come after the
        // column pointer above was made from the same in_kept.
        entry->m_beneath = std::move(in_kept);
        // Made whole before it is registered: a failure on the way leaves the tree as it was,
        // with no entry without columns.
        std::unique_ptr<TolvaTableColumnsMetadata>& slot = io_tables.m_tableColumns[in_table];
        slot = std::move(entry);
        return *slot;
    }

    void TolvaMetadataCache::SettleEachBorrowed()
    {
        // From the end, each taken off once in the tree (the tree's maps keep no order of
        // insertion): a failure on the way leaves the others where a later settle finds them.
        while (!m_unsettled.IsEmpty())
        {
            TolvaBorrowedTables::Table& last = m_unsettled.GetLast();
            // The kept pointer is copied, not moved, so that if this throws, the held table is
            // still whole and is settled next time. With A, B and C held and a failure at B, C is
            // in the tree and A and B are still held.
            Borrow(MakeTablesNode(MakeSchemasNode(last.m_catalog), last.m_schema), last.m_table, last.m_kept);
            // Dropped only once the tree holds the entry, so the table is never missing from both
            // places.
            m_unsettled.DropLast();
        }
    }

    void TolvaMetadataCache::AdoptBorrowed(TolvaBorrowedTables& io_borrowed)
    {
        m_unsettled.TakeAll(io_borrowed);
    }

    // The receiving list must be empty: objects are built from slot 0 on without destroying
    // anything there, and the count is overwritten, not added to.
    void TolvaBorrowedTables::TakeAll(TolvaBorrowedTables& io_other)
    {
        // Moved one by one (nothing of a move can fail), each let go in the other at once.
        for (std::size_t index = 0; index < io_other.m_count; ++index)
        {
            // The storage is raw memory, so the Table is constructed in place; an assignment would
            // need an object that is not there.
            new (m_storage + (index * sizeof(Table))) Table(std::move(*io_other.At(index)));
            // A moved-from Table still has to be destroyed, and once the count is zero nothing
            // else would do it.
            io_other.At(index)->~Table();
        }
        m_count = io_other.m_count;
        io_other.m_count = 0;
    }

    // A linear search with exact comparison of all three names; a name in another case is a miss
    // here. The pointer returned is owned by the held table or, after a settle, by the tree entry
    // made from it.
    const TolvaKeptTableColumns* TolvaBorrowedTables::Find(const std::string& in_catalog,
                                                           const std::string& in_schema,
                                                           const std::string& in_table) const
    {
        for (std::size_t index = 0; index < m_count; ++index)
        {
            const Table& held = *At(index);
            if ((held.m_table == in_table) && (held.m_schema == in_schema) && (held.m_catalog == in_catalog))
            {
                return held.m_kept.get();
            }
        }
        return nullptr;
    }

    const TolvaKeptTableColumns* TolvaBorrowedTables::Borrow(const TolvaTableColumnsStore& in_store,
                                                             const TolvaTableColumnsStore::KeyView& in_key,
                                                             std::uint64_t* out_generation)
    {
        // The store's entry is shared, not copied. While it is held here it stays alive even if
        // the store lets go of it.
        TolvaTableColumnsStore::Entry kept = in_store.FindByNames(in_key, out_generation);
        if (!kept)
        {
            return nullptr;
        }
        return Hold(in_key, std::move(kept));
    }

    // The caller makes sure there is room, as GetTableColumns does with IsFull. The key consists
    // of views into strings of the caller, so the names are copied into the table, which outlives
    // the call.
    const TolvaKeptTableColumns* TolvaBorrowedTables::Hold(const TolvaTableColumnsStore::KeyView& in_key,
                                                           TolvaTableColumnsStore::Entry in_kept)
    {
        // Counted once made: a failure on the way holds nothing more.
        const Table* const held = new (m_storage + (m_count * sizeof(Table)))
            Table{MetadataCacheBorrowedName(in_key.m_catalog), MetadataCacheBorrowedName(in_key.m_schema),
                  MetadataCacheBorrowedName(in_key.m_table), std::move(in_kept)};
        ++m_count;
        return held->m_kept.get();
    }

    const TolvaKeptTableColumns* TolvaMetadataCache::FindBorrowed(const TolvaTableColumnsMetadata& in_entry) const
    {
        // Only Borrow sets the entry beneath, always to a kept one.
        return static_cast<const TolvaKeptTableColumns*>(in_entry.m_beneath.get());
    }

    void TolvaMetadataCache::AddColumnRemarks(TolvaTableColumnsMetadata& io_entry,
                                              const std::map<std::string, kelvo_wstring>& in_remarks) const
    {
        const TolvaTableColumnsMetadata* const kept = FindBorrowed(io_entry);
        // A remark in the kept entry wins. If the kept entry has one for "id" and in_remarks
        // brings "id" and "name", only "name" is written. This matters because GetColumnRemarks
        // reads the statement's own remarks first, and a copy of "id" here would hide the kept
        // one.
        for (const auto& remarks : in_remarks)
        {
            // As an insertion into a copy of the kept entry: what is there stays.
            if ((nullptr == kept) || (0 == kept->m_columnRemarks.count(remarks.first)))
            {
                io_entry.m_columnRemarks.insert(remarks);
            }
        }
    }

    // Null switches sharing off. The current schema becomes part of each key, so it has to be set
    // before the first table is looked up.
    void TolvaMetadataCache::ShareColumnsThrough(TolvaTableColumnsStore* in_store, const std::string& in_currentSchema)
    {
        m_sharedColumns = in_store;
        m_currentSchema = in_currentSchema;
    }

    bool TolvaMetadataCache::IsShared(const std::string& in_schema, const std::string& in_table) const
    {
        return (nullptr != m_sharedColumns) && IsSharedTable(*m_settings, in_schema, in_table);
    }

    bool TolvaMetadataCache::IsSharedTable(const TolvaSettings& in_settings, const std::string& in_schema, const std::string& in_table)
    {
        // Asked at every table a statement opens: the fixed name is compared as it stands, no
        // string made of it.
        constexpr std::string_view localTemp(LOCAL_TEMP_SCHEMA);
        // The test for an empty name must come first, as front() needs at least one character.
        // Names beginning with "#" and both temporary schemas stay out of the store: what they
        // denote depends on the session, so it may not be served to others.
        return !in_table.empty() && ('#' != in_table.front()) &&
               !Support::EqualsNoCase(in_schema.data(), in_schema.size(), localTemp.data(), localTemp.size()) &&
               !Support::EqualsNoCase(in_schema, in_settings.m_globalTempViewSchemaName);
    }

    TolvaTableColumnsStore::Key TolvaMetadataCache::MakeSharedKey(const std::string& in_catalog,
                                                                 const std::string& in_schema,
                                                                 const std::string& in_table) const
    {
        // Must give the same five parts in the same order as the KeyView in GetTableColumns, or
        // kept entries would not be found again. The current catalog and schema are included
        // because an unqualified name can mean another table under another current catalog or
        // schema.
        return TolvaTableColumnsStore::Key{m_currentCatalog, m_currentSchema, in_catalog, in_schema, in_table};
    }

    // Prefetches --------------------------------------------------------------------------------

    bool TolvaMetadataCache::PrefetchTablesMetadata(const kelvo_wstring& in_catalog,
                                                    const kelvo_wstring& in_schemaPattern,
                                                    const kelvo_wstring& in_tablePattern,
                                                    bool in_isCatalogCanMatch)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        // All four parts are needed. With the setting on, schema NULL and table "%" are skipped,
        // while schema "sales" and table "%" still go to the server.
        const bool isIgnored = in_isCatalogCanMatch && m_settings->m_isIgnoreTablesMetadataFromAllSchemas &&
                               MetadataCacheIsMatchAll(in_schemaPattern) && MetadataCacheIsMatchAll(in_tablePattern);
        // Stays true when no request is made, because the catalog cannot match or the request is
        // ignored. Such a prefetch counts as done, and FinishPrefetch marks the lists accordingly.
        bool isSuccess = true;
        if (in_isCatalogCanMatch && !isIgnored)
        {
            // The client writes straight into the tree, so the held tables have to be in it
            // beforehand.
            SettleBorrowed();
            isSuccess = m_client->GetTables(GetPrefetchCatalog(in_catalog), in_schemaPattern, in_tablePattern, m_catalogCache);
        }
        else if (isIgnored)
        {
            KELVO_LOG_DEBUG(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS, "%s",
                            "Ignoring the request for retrieving tables metadata from all schemas because the "
                            "IgnoreTablesMetadataFromAllSchemas configuration is set to 1.");
        }
        // Called after a failure too: it settles and adds the system environment in both cases and
        // uses the result only to decide about the loaded flags.
        FinishPrefetch(isSuccess);
        return isSuccess;
    }

    bool TolvaMetadataCache::PrefetchColumnsMetadata(const kelvo_wstring& in_catalog,
                                                     const kelvo_wstring& in_schemaPattern,
                                                     const kelvo_wstring& in_tablePattern,
                                                     const kelvo_wstring& in_columnPattern,
                                                     bool in_isCatalogCanMatch)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        bool isSuccess = true;
        if (in_isCatalogCanMatch)
        {
            // The server lists local temporary views with the tables of "default", so a pattern
            // that names the local schema is sent as "default". NULL is tested first and passed on
            // as it is.
            const kelvo_wstring schemaPattern =
                (!in_schemaPattern.IsNull() && Support::EqualsNoCase(in_schemaPattern.GetAsUTF8(), LOCAL_TEMP_SCHEMA))
                    ? kelvo_wstring(u"default")
                    : in_schemaPattern;
            DSI::DSIResultSetColumns columns(true);
            TolvaColumnRemarksMap remarks;
            // Read before the request, so that what is kept afterwards carries the generation from
            // before the server was asked. Without a store the 0 is not used, as StoreColumns
            // returns before reaching it.
            const std::uint64_t generation = (nullptr != m_sharedColumns) ? m_sharedColumns->GetGeneration() : 0;
            isSuccess = m_client->GetColumns(columns, GetPrefetchCatalog(in_catalog), schemaPattern, in_tablePattern,
                                             in_columnPattern, &remarks);
            if (isSuccess)
            {
                // Only whole column lists may serve later statements.
                const bool isWhole = in_columnPattern.IsNull() || (kelvo_wstring(u"%") == in_columnPattern);
                // With a column pattern such as "id%" the lists are incomplete: the statement's
                // own tree still receives them, but the null store keeps them from being kept for
                // later statements.
                StoreColumns(columns, remarks, isWhole ? m_sharedColumns : nullptr, generation);
            }
        }
        FinishPrefetch(isSuccess);
        return isSuccess;
    }

    void TolvaMetadataCache::StoreColumns(DSI::DSIResultSetColumns& io_columns,
                                          const TolvaColumnRemarksMap& in_remarks,
                                          TolvaTableColumnsStore* io_store,
                                          std::uint64_t in_generation)
    {
        // Taken from the end, so that each removal is cheap; kept in server order.
        std::vector<std::unique_ptr<DSI::IColumn>> taken(io_columns.GetColumnCount());
        // The unsigned index runs one ahead, so the loop ends at 0 without wrapping round. Of
        // three columns, 2, 1 and 0 are removed in this order and land in slots 2, 1 and 0.
        for (std::size_t i = taken.size(); i > 0; --i)
        {
            taken[i - 1] = io_columns.RemoveColumn(static_cast<std::uint16_t>(i - 1));
        }
        // A table whose columns were complete before this prefetch keeps them: appending
        // would list each column twice.
        std::set<TolvaTableColumnsMetadata*> filledHere;
        // Entries do not know their own names, so the names are remembered here for the store step
        // at the end.
        std::vector<std::tuple<std::string, std::string, std::string>> filledNames;
        for (std::unique_ptr<DSI::IColumn>& column : taken)
        {
            // The three names are copied out before the column is moved into its entry further
            // down; afterwards the pointer is empty.
            const std::string catalog = MetadataCacheKey(column->GetCatalogName());
            const std::string schema = MetadataCacheKey(column->GetSchemaName());
            const std::string table = MetadataCacheKey(column->GetTableName());
            m_catalogCache.m_catalogNames.insert(catalog);
            TolvaSchemasMetadataCache& schemas = GetSchemasMetaCache(catalog);
            schemas.m_schemaNames.insert(schema);
            TolvaTablesMetadataCache& tables = GetTablesMetaCache(schemas, schema);
            // From now on GetSortedTableList answers for this schema with the tables found here
            // and does not ask the server.
            tables.m_isTablesLoaded = true;
            std::unique_ptr<TolvaTableColumnsMetadata>& entry = tables.m_tableColumns[table];
            if (!entry)
            {
                entry = std::make_unique<TolvaTableColumnsMetadata>();
                // A table known only from its columns gets a record without remarks and of the
                // default type. If the list already has the table, that record stays, with its
                // real type and remarks.
                tables.m_tables.emplace(table, kelvo_wstring(), DEFAULT_TABLE_TYPE);
                filledHere.insert(entry.get());
                filledNames.emplace_back(catalog, schema, table);
            }
            // Columns of a table that was complete before are not added; they are released
            // together with the vector.
            if (filledHere.count(entry.get()) > 0)
            {
                entry->m_columns->AddColumn(std::move(column));
            }
        }
        for (const auto& [catalog, schemas] : in_remarks)
        {
            for (const auto& [schema, tables] : schemas)
            {
                for (const auto& [table, columnRemarks] : tables)
                {
                    // Looks up without creating, so remarks for a table that has no columns entry
                    // leave no trace in the tree.
                    TolvaTableColumnsMetadata* const entry = FindTableColumns(catalog, schema, table);
                    if (nullptr != entry)
                    {
                        AddColumnRemarks(*entry, columnRemarks);
                    }
                }
            }
        }
        // No store means either that sharing is off or that the caller passed incomplete column
        // lists.
        if (nullptr == io_store)
        {
            return;
        }
        // Only tables first filled by this call go to the store. The lookup below cannot come back
        // empty, since each of these names was given an entry above.
        for (const auto& [catalog, schema, table] : filledNames)
        {
            if (IsShared(schema, table))
            {
                // A copy: the statement's own entry stays whole whatever the store does.
                io_store->Keep(MakeSharedKey(catalog, schema, table),
                               TolvaTableColumnsStore::Copy(*FindTableColumns(catalog, schema, table)), in_generation);
            }
        }
    }

    // The closing step of both prefetches. It decides whether later questions are answered from
    // the cache alone or still go to the server.
    void TolvaMetadataCache::FinishPrefetch(bool in_isSuccess)
    {
        // Done first so that the loop over the catalogs below also meets the nodes of tables that
        // were held beside the tree.
        SettleBorrowed();
        const TolvaSettings& s = *m_settings;
        if (!s.m_isServerSupportsCatalogs || s.m_isSyntheticCatalogValidServerSideCurrentCatalog)
        {
            AddSystemEnvSchemaAndTablesMetadataToCache();
        }
        // After a failure the flags below are not set, so lists that were not loaded before are
        // still fetched one by one when asked for.
        if (!in_isSuccess)
        {
            return;
        }
        m_catalogCache.m_isAllCatalogsLoaded = true;
        // Marks the catalogs that have a node now. One that gets its node later is still asked for
        // by GetSchemas.
        for (auto& entry : m_catalogCache.m_catalogs)
        {
            entry.second->m_isSchemasLoaded = true;
        }
        // Temporary views live under the empty catalog when the server has catalogs and under the
        // synthetic one otherwise.
        const std::string tempKey = s.m_isServerSupportsCatalogs ? std::string() : std::string(SYNTHETIC_CATALOG);
        if (s.m_isServerSupportsCatalogs)
        {
            m_catalogCache.m_catalogNames.insert(std::string());
        }
        // Makes the node if the prefetch brought no temporary views and marks it as loaded; an
        // empty list is then an answer and causes no request.
        GetTablesMetaCache(tempKey, LOCAL_TEMP_SCHEMA).m_isTablesLoaded = true;
        GetTablesMetaCache(tempKey, s.m_globalTempViewSchemaName).m_isTablesLoaded = true;
    }

    // System environment ------------------------------------------------------------------------

    void TolvaMetadataCache::AddSystemEnvSchemaAndTablesMetadataToCache()
    {
        // May run many times on one cache, from the constructor, GetSchemas and FinishPrefetch.
        // The sets ignore names they already hold, and the check on the node below keeps the table
        // from being added again.
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        if (!m_settings->m_isShowSystemTable)
        {
            return;
        }
        m_catalogCache.m_catalogNames.insert(SYNTHETIC_CATALOG);
        TolvaSchemasMetadataCache& schemas = GetSchemasMetaCache(SYNTHETIC_CATALOG);
        schemas.m_schemaNames.insert(SYSTEM_ENV_NAME);
        schemas.m_isSchemasLoaded = true;
        // Tests the schema's node, not its name, which was inserted just above. An existing node
        // keeps its tables, including a record whose remarks were replaced.
        if (0 == schemas.m_schemas.count(SYSTEM_ENV_NAME))
        {
            TolvaTablesMetadataCache& tables = GetTablesMetaCache(schemas, SYSTEM_ENV_NAME);
            tables.m_isTablesLoaded = true;
            tables.m_tables.emplace(SYSTEM_ENV_NAME, kelvo_wstring(), DEFAULT_TABLE_TYPE);
        }
    }

    // Remarks and table types -------------------------------------------------------------------

    TolvaTablesMetadataCache* TolvaMetadataCache::FindTables(const std::string& in_catalog, const std::string& in_schema)
    {
        // Settles so that tables still held beside the tree are found too. Unlike
        // GetTablesMetaCache it makes no node and gives null for an unknown catalog or schema.
        SettleBorrowed();
        return FindTablesNode(in_catalog, in_schema);
    }

    TolvaTableColumnsMetadata* TolvaMetadataCache::FindTableColumns(const std::string& in_catalog,
                                                                    const std::string& in_schema,
                                                                    const std::string& in_table)
    {
        // Callers may write to the entry they get, so a held table is first given its own entry in
        // the tree; the kept one beneath stays unwritten.
        SettleBorrowed();
        return FindTableColumnsNode(in_catalog, in_schema, in_table);
    }

    TolvaTablesMetadataCache* TolvaMetadataCache::FindTablesNode(const std::string& in_catalog, const std::string& in_schema)
    {
        // Uses find instead of the index operator, so that a question for an unknown name does not
        // grow the tree. An empty slot counts as absent, like a missing key.
        const auto schemas = m_catalogCache.m_catalogs.find(in_catalog);
        if ((schemas == m_catalogCache.m_catalogs.end()) || !schemas->second)
        {
            return nullptr;
        }
        const auto tables = schemas->second->m_schemas.find(in_schema);
        return ((tables == schemas->second->m_schemas.end()) || !tables->second) ? nullptr : tables->second.get();
    }

    TolvaTableColumnsMetadata* TolvaMetadataCache::FindTableColumnsNode(const std::string& in_catalog,
                                                                        const std::string& in_schema,
                                                                        const std::string& in_table)
    {
        TolvaTablesMetadataCache* const tables = FindTablesNode(in_catalog, in_schema);
        if (nullptr == tables)
        {
            return nullptr;
        }
        const auto entry = tables->m_tableColumns.find(in_table);
        // The slot may exist without an entry, in which case its null pointer is returned and
        // reads as not found.
        return (entry == tables->m_tableColumns.end()) ? nullptr : entry->second.get();
    }

    // Cuts remarks to at most in_maxLength UTF-16 units, the dots included. With a limit of 10, a
    // text of 25 units keeps 7 and gets "..."; one of exactly 10 is returned unchanged.
    kelvo_wstring TolvaMetadataCache::TruncateRemarks(const kelvo_wstring& in_remarks, std::uint16_t in_maxLength)
    {
        const std::int32_t length = in_remarks.GetLength();
        const std::int32_t maxLength = in_maxLength;
        if (in_remarks.IsNull() || (length <= maxLength))
        {
            return in_remarks;
        }
        // A limit below 3 leaves room for fewer dots, never for a negative count of kept
        // units.
        const std::int32_t dots = std::min<std::int32_t>(3, maxLength);
        // For a limit of 2, dots is 2 and kept is 0, so the result is "..". For a limit of 0 the
        // result is empty.
        std::int32_t kept = maxLength - dots;
        const char16_t* const units = in_remarks.GetConstBuffer();
        // The test for kept > 0 protects the index. If the last kept unit is the first half of a
        // pair, it is dropped too, and the result is one unit below the limit: with a limit of 10,
        // 6 units and three dots.
        if ((kept > 0) && (units[kept - 1] >= 0xD800) && (units[kept - 1] <= 0xDBFF))
        {
            // Never half a surrogate pair.
            --kept;
        }
        return in_remarks.Substr(0, kept) + kelvo_wstring(u"...").Substr(0, dots);
    }

    void TolvaMetadataCache::ApplyCommentTruncation(kelvo_wstring& io_remarks)
    {
        const TolvaSettings& s = *m_settings;
        // A text already within the limit returns here. Callers save what they truncated, so a
        // second read of the same remark neither logs nor warns again.
        if (!s.m_isTruncateComments || io_remarks.IsNull() || (io_remarks.GetLength() <= s.m_maxCommentLen))
        {
            return;
        }
        // Has to run before the text is replaced below: the log entry is where the full remark can
        // still be read.
        KELVO_LOG_WARNING(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS,
                          "The MaxCommentLen is :%d, however the comments length is %d. Comments are truncated before "
                          "return to the ODBC API call. The untruncated comments are: %s",
                          static_cast<int>(s.m_maxCommentLen), static_cast<int>(io_remarks.GetLength()),
                          io_remarks.GetAsUTF8().c_str());
        // Posting needs its own setting and a listener. Without either the remark is still cut,
        // and just the log tells of it.
        if (s.m_isTruncateCommentsWithInfo && (nullptr != m_warningListener))
        {
            m_warningListener->PostWarning(Support::DIAG_STR_RIGHT_TRUNC_WARNING, 100, kelvo_wstring(u"TolvaCommentsTruncated"),
                                           std::vector<Support::LocalizableString>(), -1, -1);
        }
        io_remarks = TruncateRemarks(io_remarks, s.m_maxCommentLen);
    }

    kelvo_wstring TolvaMetadataCache::GetColumnRemarks(const kelvo_wstring& in_catalogName,
                                                       const kelvo_wstring& in_schemaName,
                                                       const kelvo_wstring& in_tableName,
                                                       const kelvo_wstring& in_columnName,
                                                       std::uint32_t)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        TolvaTableColumnsMetadata* const entry =
            FindTableColumns(MetadataCacheKey(in_catalogName), MetadataCacheKey(in_schemaName), MetadataCacheKey(in_tableName));
        if (nullptr == entry)
        {
            return kelvo_wstring();
        }
        const std::string column = MetadataCacheKey(in_columnName);
        const auto own = entry->m_columnRemarks.find(column);
        // The statement's own remarks come first, as they may hold an already truncated text. The
        // kept entry is asked only when there is none.
        const TolvaTableColumnsMetadata* const kept = (own == entry->m_columnRemarks.end()) ? FindBorrowed(*entry) : nullptr;
        if (nullptr != kept)
        {
            const auto found = kept->m_columnRemarks.find(column);
            if (found != kept->m_columnRemarks.end())
            {
                // The kept remarks are never written: a truncation is this statement's own.
                kelvo_wstring remarks = found->second;
                ApplyCommentTruncation(remarks);
                // Saved only when it was cut. The saved text is found as the statement's own next
                // time, and an unchanged remark needs no second copy.
                if (remarks != found->second)
                {
                    entry->m_columnRemarks.emplace(column, remarks);
                }
                return remarks;
            }
        }
        // Works on the stored text itself, so a truncation is saved in place. A column without
        // remarks anywhere gets a default-made entry, which the next call finds directly.
        kelvo_wstring& remarks = (own == entry->m_columnRemarks.end()) ? entry->m_columnRemarks[column] : own->second;
        ApplyCommentTruncation(remarks);
        return remarks;
    }

    kelvo_wstring TolvaMetadataCache::GetTableRemarks(const kelvo_wstring& in_catalogName,
                                                      const kelvo_wstring& in_schemaName,
                                                      const kelvo_wstring& in_tableName)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        TolvaTablesMetadataCache* const tables = FindTables(MetadataCacheKey(in_catalogName), MetadataCacheKey(in_schemaName));
        if (nullptr == tables)
        {
            return kelvo_wstring();
        }
        // The set finds records by name alone, so a probe with no remarks and an empty type is
        // enough.
        const auto found = tables->m_tables.find(TolvaTableMetadata(MetadataCacheKey(in_tableName), kelvo_wstring(), ""));
        if (found == tables->m_tables.end())
        {
            return kelvo_wstring();
        }
        kelvo_wstring remarks = found->m_remarks;
        ApplyCommentTruncation(remarks);
        // Saving the cut text keeps the same remark from being logged and warned about at each
        // read.
        if (remarks != found->m_remarks)
        {
            // Set members are constant: the record is replaced, keeping its name and type.
            TolvaTableMetadata replaced(found->m_name, remarks, found->m_type);
            // The replacement is built before the erase, which ends the life of found. The
            // iterator returned points just behind the old position, the right hint for a record
            // of the same name.
            const auto hint = tables->m_tables.erase(found);
            tables->m_tables.insert(hint, std::move(replaced));
        }
        return remarks;
    }

    kelvo_string TolvaMetadataCache::GetTableType(const kelvo_wstring& in_catalogName,
                                                  const kelvo_wstring& in_schemaName,
                                                  const kelvo_wstring& in_tableName)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        TolvaTablesMetadataCache* const tables = FindTables(MetadataCacheKey(in_catalogName), MetadataCacheKey(in_schemaName));
        if (nullptr != tables)
        {
            const auto found = tables->m_tables.find(TolvaTableMetadata(MetadataCacheKey(in_tableName), kelvo_wstring(), ""));
            if (found != tables->m_tables.end())
            {
                return found->m_type;
            }
        }
        // A table that is not in the cache is reported with the default type; the server is not
        // asked here.
        return DEFAULT_TABLE_TYPE;
    }

    // Functions and procedures ------------------------------------------------------------------

    const std::vector<std::string>& TolvaMetadataCache::GetFunctions()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        return m_client->GetFunctions();
    }

    bool TolvaMetadataCache::HasProcedure(const std::string& in_name)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        const std::vector<std::string>& names = GetFunctions();
        // Needs the client's list in ascending order; on an unsorted one the search could miss
        // names that are there. The comparison is exact, case included.
        return std::binary_search(names.begin(), names.end(), in_name);
    }

    void TolvaMetadataCache::GetProcedures(const kelvo_wstring& in_catalog,
                                           const kelvo_wstring& in_schemaPattern,
                                           const kelvo_wstring& in_procedurePattern,
                                           const kelvo_wstring& in_columnPattern,
                                           bool in_isForProcedureColumns)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, METADATA_CACHE_NAMESPACE, METADATA_CACHE_CLASS);
        // Each request replaces the previous result. Pointers handed out by FindStoredProcedure
        // end here, and if the client fails, the set stays empty.
        m_storedProcSet.Clear();
        TolvaProcedureMetadataRows rows;
        m_client->GetProcedures(in_catalog, in_schemaPattern, in_procedurePattern, in_columnPattern, in_isForProcedureColumns,
                                rows);
        // Both statements begin with catalog, schema and name; the procedures statement
        // then gives the comment, the procedure-columns statement one row per parameter.
        for (std::vector<std::optional<std::string>>& row : rows)
        {
            const std::string catalog = MetadataCacheCell(row, 0);
            const std::string schema = MetadataCacheCell(row, 1);
            const std::string name = MetadataCacheCell(row, 2);
            // The index operators make the levels for catalog and schema as needed. NULL cells
            // read as empty text, so a procedure without a catalog is filed under "".
            auto& procedures = m_storedProcSet.m_procedures[catalog][schema];
            auto found = procedures.find(name);
            // The first row of a name makes the description and the list entry. Three parameter
            // rows of one procedure thus give one entry in the list, in server order, and three
            // rows in its description.
            if (found == procedures.end())
            {
                found = procedures.emplace(name, TolvaStoredProcedureDescription()).first;
                found->second.m_name = name;
                m_storedProcSet.m_procedureList.emplace_back(kelvo_wstring::CreateFromUTF8(catalog),
                                                             kelvo_wstring::CreateFromUTF8(schema),
                                                             kelvo_wstring::CreateFromUTF8(name));
            }
            if (in_isForProcedureColumns)
            {
                // The whole row is moved, its first three cells included. The names were copied
                // out above, so they are not lost with it.
                found->second.m_parameterRows.push_back(std::move(row));
            }
            else if ((row.size() > 3) && row[3])
            {
                // A missing or NULL comment leaves the remarks as they are. If a name comes twice,
                // the later comment wins.
                found->second.m_remarks = kelvo_wstring::CreateFromUTF8(*row[3]);
            }
        }
    }

    // Looks only at what the last GetProcedures call brought and asks nothing of the server. An
    // unknown catalog, schema or procedure gives null; the pointer is valid until the next
    // GetProcedures call clears the set.
    const TolvaStoredProcedureDescription* TolvaMetadataCache::FindStoredProcedure(const std::string& in_catalog,
                                                                                   const std::string& in_schema,
                                                                                   const std::string& in_procedure) const
    {
        const auto catalog = m_storedProcSet.m_procedures.find(in_catalog);
        if (catalog == m_storedProcSet.m_procedures.end())
        {
            return nullptr;
        }
        const auto schema = catalog->second.find(in_schema);
        if (schema == catalog->second.end())
        {
            return nullptr;
        }
        const auto procedure = schema->second.find(in_procedure);
        return (procedure == schema->second.end()) ? nullptr : &procedure->second;
    }

}
