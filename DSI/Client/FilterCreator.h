#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Support/Variant.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class DSIMetadataFilter;
    class DSIMetadataFilterFactory;
    class IConnection;

    /// The filters of one catalog call, made from the call's arguments: which argument is an
    /// ordinary value, a search pattern, an identifier, a value list or a number, and which
    /// is skipped, is fixed per catalog table. Serves DSIMetadataFilterFactory::
    /// PopulateDSIMetadataFilterList for one call.
    ///
    /// String arguments (column tag T, pattern permission P):
    /// 1. a non-null empty text gives an IsNullOrEmpty filter (the "arg" rule only);
    /// 2. otherwise, with the filter-as-identifier flag (SQL_ATTR_METADATA_ID), an ID filter;
    /// 3. otherwise a PV filter when P holds, else an OA filter.
    /// A null argument gives a filter of null value, which passes every row.
    class FilterCreator
    {
    public:
        /// Reads the client kind and the ODBC version (environment properties 4 and 3) and
        /// the connection's filter factory. The arguments and the connection outlive the
        /// creator.
        FilterCreator(
            const std::vector<Support::Variant>& in_arguments,
            std::int32_t in_tableId,
            const Support::kelvo_wstring& in_escapeChar,
            const Support::kelvo_wstring& in_identifierQuoteChar,
            bool in_filterAsIdentifier,
            IConnection* in_connection);

        /// The filters of the table, in argument order. "InvalidMetadataTableID" for a bad
        /// table, "CatFnTooFewFilters" when the arguments run out.
        std::vector<std::unique_ptr<DSIMetadataFilter>> CreateFilters();

    private:
        /// The argument at the cursor, without moving; "CatFnTooFewFilters" at the end.
        const Support::Variant& PeekNextFilterValue() const;

        void Skip();

        /// The three-step string rule.
        void AddStringFilter(std::int32_t in_columnTag, bool in_isPattern);

        /// The same without the empty-text step.
        void AddPlainStringFilter(std::int32_t in_columnTag, bool in_isPattern);

        void AddSmallIntFilter(std::int32_t in_columnTag);

        /// Every remaining argument into one integer set.
        void AddIntegerSetFilter(std::int32_t in_columnTag);

        void AddValueListFilter(std::int32_t in_columnTag);

        /// The catalog argument of some tables is a pattern only for ODBC 3 applications of
        /// the ODBC client kind.
        bool IsCatalogPattern() const;

        /// SQLTables, SQLColumns and the like: catalog (its own rule), schema pattern, then
        /// the plain name pattern.
        void AddCatalogSchemaName(std::int32_t in_catalogTag, bool in_isCatalogPattern, bool in_isPattern);

        const std::vector<Support::Variant>& m_arguments;
        std::int32_t m_tableId;
        Support::kelvo_wstring m_escapeChar;
        Support::kelvo_wstring m_identifierQuoteChar;
        IConnection* m_connection;
        std::int32_t m_clientKind;
        std::int32_t m_odbcVersion;
        DSIMetadataFilterFactory* m_factory;
        bool m_filterAsIdentifier;
        std::size_t m_position;
        std::vector<std::unique_ptr<DSIMetadataFilter>> m_filters;
    };
}
