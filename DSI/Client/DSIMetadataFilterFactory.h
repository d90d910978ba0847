#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Support/Variant.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class DSIMetadataFilter;
    class IConnection;

    /// The base of the factories that make the filters of catalog calls. The text kinds are
    /// given the argument value, the search-pattern escape text, the identifier-quote text,
    /// the catalog table id, the output-column tag and whether the column holds wide
    /// character data; each kind uses what it needs. A driver may supply its own factory;
    /// DSIDefaultMetadataFilterFactory is the one a connection uses otherwise.
    class DSIMetadataFilterFactory
    {
    public:
        DSIMetadataFilterFactory() = default;
        DSIMetadataFilterFactory(const DSIMetadataFilterFactory&) = delete;
        DSIMetadataFilterFactory& operator=(const DSIMetadataFilterFactory&) = delete;

        virtual ~DSIMetadataFilterFactory();

        /// Appends the filters of one catalog call, made by the connection's filter factory
        /// from the call's arguments, to io_filters in argument order (see FilterCreator for
        /// which argument becomes which kind). When a filter cannot be made, those made
        /// before it are destroyed and io_filters is left as it was. A null connection fails
        /// the assertion "in_parentConnection".
        static void PopulateDSIMetadataFilterList(
            const std::vector<Support::Variant>& in_arguments,
            std::int32_t in_tableId,
            const Support::kelvo_wstring& in_escapeChar,
            const Support::kelvo_wstring& in_identifierQuoteChar,
            bool in_filterAsIdentifier,
            std::vector<std::unique_ptr<DSIMetadataFilter>>& io_filters,
            IConnection* in_parentConnection);

        /// An ordinary argument (exact value).
        virtual std::unique_ptr<DSIMetadataFilter> CreateOAFilter(
            const Support::kelvo_wstring& in_value,
            const Support::kelvo_wstring& in_escape,
            const Support::kelvo_wstring& in_identifierQuote,
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            bool in_isWide) = 0;

        /// A pattern value (LIKE pattern).
        virtual std::unique_ptr<DSIMetadataFilter> CreatePVFilter(
            const Support::kelvo_wstring& in_value,
            const Support::kelvo_wstring& in_escape,
            const Support::kelvo_wstring& in_identifierQuote,
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            bool in_isWide) = 0;

        /// An identifier (quoted or trimmed, compared ignoring case).
        virtual std::unique_ptr<DSIMetadataFilter> CreateIDFilter(
            const Support::kelvo_wstring& in_value,
            const Support::kelvo_wstring& in_escape,
            const Support::kelvo_wstring& in_identifierQuote,
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            bool in_isWide) = 0;

        /// A value list.
        virtual std::unique_ptr<DSIMetadataFilter> CreateVLFilter(
            const Support::kelvo_wstring& in_value,
            const Support::kelvo_wstring& in_escape,
            const Support::kelvo_wstring& in_identifierQuote,
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            bool in_isWide) = 0;

        /// A 16-bit value.
        virtual std::unique_ptr<DSIMetadataFilter> CreateSmallIntFilter(
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            std::int16_t in_value) = 0;

        /// A set of 32-bit values (copied).
        virtual std::unique_ptr<DSIMetadataFilter> CreateIntegerSetFilter(
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            const std::vector<std::int32_t>& in_values) = 0;

        /// The NULL-or-empty test, for the given connection (the caller's parent connection).
        virtual std::unique_ptr<DSIMetadataFilter> CreateIsNullOrEmptyFilter(
            IConnection* in_connection,
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            bool in_isWide);
    };
}
