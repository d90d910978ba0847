// The temporary-table form of the metadata cache (declared with the plain cache).
#include <vector>

#include "DSI/DSIResultSetColumns.h"
#include "DataEngine/TolvaHiveTemporaryTable.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DataEngine/TolvaTemporaryTableManager.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* TEMP_TABLE_METADATA_CACHE_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* TEMP_TABLE_METADATA_CACHE_CLASS = "QOTempTableMetadataCache";
    }

    // The manager pointer is used without a check by the methods below, so it must not be null and
    // must outlive the cache.
    TolvaTempTableMetadataCache::TolvaTempTableMetadataCache(ITolvaHiveClient* in_client,
                                                             TolvaSettings* in_settings,
                                                             Support::ILogger* in_logger,
                                                             const std::string& in_currentCatalog,
                                                             Support::IWarningListener* in_warningListener,
                                                             TolvaTemporaryTableManager* in_temporaryTables)
        : TolvaMetadataCache(in_client, in_settings, in_logger, in_currentCatalog, in_warningListener),
          m_temporaryTables(in_temporaryTables)
    {
    }

    TolvaTempTableMetadataCache::~TolvaTempTableMetadataCache()
    {
        KELVO_LOG_TRACE(m_logger, TEMP_TABLE_METADATA_CACHE_NAMESPACE, TEMP_TABLE_METADATA_CACHE_CLASS, "%s",
                        "~QOTempTableMetadataCache");
    }

    // Puts ordinary tables into the base cache and leaves temporary names out. GetTables asks the
    // manager for those at each call, so a listing follows creates and drops with no cached entry
    // to keep in step.
    void TolvaTempTableMetadataCache::AddTable(const std::string& in_catalog,
                                               const std::string& in_schema,
                                               const std::string& in_tableName)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEMP_TABLE_METADATA_CACHE_NAMESPACE, TEMP_TABLE_METADATA_CACHE_CLASS);
        if (TolvaHiveTemporaryTable::IsTemporaryTableName(in_tableName))
        {
            return;
        }
        TolvaMetadataCache::AddTable(in_catalog, in_schema, TolvaTableMetadata(in_tableName, Support::kelvo_wstring(), "TABLE"));
    }

    // Replaces a temporary name in place with the name of its backend table; other names stay as
    // they are. Throws TempTableNotExistError when the connection has no such table. The slot's
    // lock ends with the call, so another thread may drop the table before the caller uses the
    // name.
    void TolvaTempTableMetadataCache::ConverToBackendTableName(const std::string& in_schema, std::string& io_tableName)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEMP_TABLE_METADATA_CACHE_NAMESPACE, TEMP_TABLE_METADATA_CACHE_CLASS);
        if (!TolvaHiveTemporaryTable::IsTemporaryTableName(io_tableName))
        {
            return;
        }
        const auto locked = m_temporaryTables->GetLockedBackendTemporaryTable(in_schema, io_tableName);
        io_tableName = locked->Get()->GetBackendTableName();
    }

    // The base class gives the ordinary tables and the manager adds the schema's temporary ones
    // under their own names: with a and b from the base and #t at the manager, the set ends up
    // holding a, b and #t.
    void TolvaTempTableMetadataCache::GetTables(const std::string& in_catalog,
                                                const std::string& in_schema,
                                                std::set<TolvaTableMetadata>& out_tables)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEMP_TABLE_METADATA_CACHE_NAMESPACE, TEMP_TABLE_METADATA_CACHE_CLASS);
        TolvaMetadataCache::GetTables(in_catalog, in_schema, out_tables);
        std::vector<TolvaTableMetadata> tables(out_tables.begin(), out_tables.end());
        m_temporaryTables->AppendTempTablesOdbcNames(in_schema, tables);
        out_tables.insert(tables.begin(), tables.end());
    }

    // Takes the backend tables behind temporary tables, this connection's and others', out of
    // io_tables; the two other sets stay as the base class filled them. The filtering also records
    // when other connections' tables expire, which the manager's sweep at close relies on.
    void TolvaTempTableMetadataCache::GetTablesFromBackend(const std::string& in_catalog,
                                                           const std::string& in_schema,
                                                           TolvaTablesMetadataCache& io_tables,
                                                           TolvaTablesMetadataCache& io_localTempTables,
                                                           TolvaTablesMetadataCache& io_globalTempTables)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEMP_TABLE_METADATA_CACHE_NAMESPACE, TEMP_TABLE_METADATA_CACHE_CLASS);
        TolvaMetadataCache::GetTablesFromBackend(in_catalog, in_schema, io_tables, io_localTempTables, io_globalTempTables);
        std::vector<TolvaTableMetadata> tables(io_tables.m_tables.begin(), io_tables.m_tables.end());
        m_temporaryTables->FilterTempTables(in_schema, tables);
        // Elements of a std::set are const and cannot be moved about by an erase-remove pass, so
        // the filter works on a vector and the set is built anew from it.
        io_tables.m_tables = std::set<TolvaTableMetadata>(tables.begin(), tables.end());
    }

    // For a temporary table the columns are asked for under the backend table's name, and an
    // answer without columns is taken to mean that the backend table is gone.
    void TolvaTempTableMetadataCache::GetColumnsMetadataFromBackend(const Support::kelvo_wstring& in_catalog,
                                                                    const Support::kelvo_wstring& in_schema,
                                                                    const Support::kelvo_wstring& in_table,
                                                                    DSI::DSIResultSetColumns& out_columns,
                                                                    TolvaColumnRemarksMap& io_remarks)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TEMP_TABLE_METADATA_CACHE_NAMESPACE, TEMP_TABLE_METADATA_CACHE_CLASS);
        const std::string table = in_table.GetAsUTF8();
        if (!TolvaHiveTemporaryTable::IsTemporaryTableName(table))
        {
            TolvaMetadataCache::GetColumnsMetadataFromBackend(in_catalog, in_schema, in_table, out_columns, io_remarks);
            return;
        }
        const std::string schema = in_schema.GetAsUTF8();
        std::string backend;
        {
            // The slot's lock is held just for reading the name. It is free again during the
            // server call below, so other statements on the table need not wait for the server.
            const auto locked = m_temporaryTables->GetLockedBackendTemporaryTable(schema, table);
            backend = locked->Get()->GetBackendTableName();
        }
        TolvaMetadataCache::GetColumnsMetadataFromBackend(in_catalog, in_schema, Support::kelvo_wstring::CreateFromUTF8(backend),
                                                          out_columns, io_remarks);
        if (0 < out_columns.GetColumnCount())
        {
            return;
        }
        // The backend table went (a server restart, another client's DROP): so does the
        // temporary table.
        m_temporaryTables->DropTable(schema, table, m_client);
        // The message gives the temporary table's own name, not the backend one. As the table was
        // dropped first, a later lookup fails with TempTableNotExistError and the name can be
        // created again.
        throw Support::ErrorException(
            Support::DIAG_BASE_TABLE_OR_VIEW_MISSING, 100, Support::kelvo_wstring(u"TolvaTempTableNoLongerExistError"),
            {Support::LocalizableString(
                Support::kelvo_wstring::CreateFromUTF8(in_catalog.GetAsUTF8() + "." + schema + "." + table))});
    }
}
