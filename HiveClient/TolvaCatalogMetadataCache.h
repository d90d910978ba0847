#pragma once
// The records of a statement's metadata cache, as the catalog calls of the service client
// and the cache itself fill them: catalogs, schemas, tables, the columns of each table and
// their remarks. TolvaMetadataCache looks them up and loads what is missing.
//
// Names are keys in UTF-8, exact and case-sensitive, whatever the application's ANSI
// encoding.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "DSI/DSIResultSetColumns.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Tolva
{
    /// One table or view: its name, remarks (NULL when the server gave none) and type.
    class TolvaTableMetadata
    {
    public:
        TolvaTableMetadata(std::string in_name, Support::kelvo_wstring in_remarks, std::string in_type)
            : m_name(std::move(in_name)), m_remarks(std::move(in_remarks)), m_type(std::move(in_type))
        {
        }

        /// Ordered by name alone, byte-wise, so that a set holds each name once.
        bool operator<(const TolvaTableMetadata& in_other) const
        {
            return m_name < in_other.m_name;
        }

        std::string m_name;
        Support::kelvo_wstring m_remarks;
        std::string m_type;
    };

    /// The columns of one table, in server order, and the remarks of each column by name
    /// (a NULL value when the column has none).
    class TolvaTableColumnsMetadata
    {
    public:
        TolvaTableColumnsMetadata() : m_columns(std::make_shared<DSI::DSIResultSetColumns>(true))
        {
        }

        /// An entry listing the given columns.
        explicit TolvaTableColumnsMetadata(std::shared_ptr<DSI::DSIResultSetColumns> in_columns) :
            m_columns(std::move(in_columns))
        {
        }

        /// Shared so that several entries can list one table's columns without a copy: an
        /// entry that lists another's columns holds that entry alive, and neither changes
        /// the list once it is complete.
        std::shared_ptr<DSI::DSIResultSetColumns> m_columns;
        std::map<std::string, Support::kelvo_wstring> m_columnRemarks;
        /// The entry whose columns this one lists and whose remarks stand beneath this one's,
        /// held with it; null for an entry with columns of its own.
        std::shared_ptr<const TolvaTableColumnsMetadata> m_beneath;
    };

    /// The tables of one schema.
    class TolvaTablesMetadataCache
    {
    public:
        std::set<TolvaTableMetadata> m_tables;
        /// Set once m_tables holds every table of the schema.
        bool m_isTablesLoaded = false;
        /// The columns of the tables read so far, by table name.
        std::map<std::string, std::unique_ptr<TolvaTableColumnsMetadata>> m_tableColumns;
    };

    /// The schemas of one catalog.
    class TolvaSchemasMetadataCache
    {
    public:
        virtual ~TolvaSchemasMetadataCache() = default;

        std::set<std::string> m_schemaNames;
        /// Set once m_schemaNames holds every schema of the catalog.
        bool m_isSchemasLoaded = false;
        std::map<std::string, std::unique_ptr<TolvaTablesMetadataCache>> m_schemas;
    };

    /// The catalog level of a statement's cache; the service client's prefetch fills it
    /// directly.
    class TolvaCatalogMetadataCache
    {
    public:
        virtual ~TolvaCatalogMetadataCache() = default;

        std::map<std::string, std::unique_ptr<TolvaSchemasMetadataCache>> m_catalogs;
        std::set<std::string> m_catalogNames;
        /// The non-empty catalog names in set order, built once.
        std::vector<Support::kelvo_wstring> m_catalogList;
        bool m_isAllCatalogsLoaded = false;
        bool m_isCatalogListBuilt = false;
    };

    /// Column remarks by catalog, schema, table and column name.
    using TolvaColumnRemarksMap =
        std::map<std::string, std::map<std::string, std::map<std::string, std::map<std::string, Support::kelvo_wstring>>>>;

    /// The rows of the procedures or procedure-columns statement, each cell as the server
    /// sent it (none for NULL), in the statement's column order.
    using TolvaProcedureMetadataRows = std::vector<std::vector<std::optional<std::string>>>;
}
