/*
 * Turns the arguments of a catalog call into filters by running a FilterCreator and appending its
 * result to the caller's list. It also supplies the default NULL-or-empty filter, which a derived
 * factory can override.
 */
#include "DSI/Client/DSIMetadataFilterFactory.h"

#include "DSI/Client/FilterCreator.h"
#include "DSI/Client/IsNullOrEmptyMetadataFilter.h"
#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    DSIMetadataFilterFactory::~DSIMetadataFilterFactory() = default;

    std::unique_ptr<DSIMetadataFilter> DSIMetadataFilterFactory::CreateIsNullOrEmptyFilter(
        IConnection* in_connection,
        std::int32_t /* in_tableId */,
        std::int32_t in_columnTag,
        bool in_isWide)
    {
        // The table id plays no part in this kind of filter.
        return std::make_unique<IsNullOrEmptyMetadataFilter>(in_connection, in_columnTag, in_isWide);
    }

    void DSIMetadataFilterFactory::PopulateDSIMetadataFilterList(
        const std::vector<Support::Variant>& in_arguments,
        std::int32_t in_tableId,
        const Support::kelvo_wstring& in_escapeChar,
        const Support::kelvo_wstring& in_identifierQuoteChar,
        bool in_filterAsIdentifier,
        std::vector<std::unique_ptr<DSIMetadataFilter>>& io_filters,
        IConnection* in_parentConnection)
    {
        KELVO_ASSERT(in_parentConnection);
        FilterCreator creator(
            in_arguments, in_tableId, in_escapeChar, in_identifierQuoteChar, in_filterAsIdentifier, in_parentConnection);
        // The new filters are collected in a local vector first, so a throw during creation does
        // not touch io_filters.
        std::vector<std::unique_ptr<DSIMetadataFilter>> filters = creator.CreateFilters();
        // Reserving the full size up front, 5 for 2 present and 3 new, leaves the loop no
        // allocation that could fail halfway.
        io_filters.reserve(io_filters.size() + filters.size());
        for (std::unique_ptr<DSIMetadataFilter>& filter : filters)
        {
            io_filters.push_back(std::move(filter));
        }
    }
}
