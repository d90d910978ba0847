#pragma once
// The table levels of a connection's metadata cache, as the catalog calls fill them: plain
// records of catalogs, schemas and tables. The cache that looks them up and evicts them is
// built around these records.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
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

    /// The tables of one schema.
    class TolvaTablesMetadataCache
    {
    public:
        std::set<TolvaTableMetadata> m_tables;
        bool m_isTablesLoaded = false;
        /// Column information per table, kept by the cache that owns these records.
        std::map<std::string, std::vector<std::string>> m_columnInfo;
    };

    /// The schemas of one catalog.
    class TolvaSchemasMetadataCache
    {
    public:
        std::set<std::string> m_schemaNames;
        bool m_isSchemasLoaded = false;
        std::map<std::string, std::unique_ptr<TolvaTablesMetadataCache>> m_schemas;
    };

    /// The catalog level of one connection's cache.
    class TolvaCatalogMetadataCache
    {
    public:
        std::map<std::string, std::unique_ptr<TolvaSchemasMetadataCache>> m_catalogs;
        std::set<std::string> m_catalogNames;
        bool m_isAllCatalogsLoaded = false;

        /// Statements of one connection fill the cache from their own threads: every write
        /// holds this lock.
        Support::CriticalSection m_writeLock;
    };

    /// Column remarks by catalog, schema, table and column name.
    using TolvaColumnRemarksMap =
        std::map<std::string, std::map<std::string, std::map<std::string, std::map<std::string, Support::kelvo_wstring>>>>;

    /// The rows of the procedures or procedure-columns statement, each cell as the server
    /// sent it (none for NULL), in the statement's column order.
    using TolvaProcedureMetadataRows = std::vector<std::vector<std::optional<std::string>>>;
}
