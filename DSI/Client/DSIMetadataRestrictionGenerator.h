#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/Client/DSIMetadataRestrictions.h"
#include "Support/Variant.h"

namespace Kelvo::DSI
{
    class DSIMetadataFilter;
    class IDMetadataFilter;
    class IntegerSetMetadataFilter;
    class IsNullOrEmptyMetadataFilter;
    class OAMetadataFilter;
    class PVMetadataFilter;
    class SmallIntMetadataFilter;
    class VLMetadataFilter;

    /// Turns the filters of a catalog call back into restriction values, one per filter
    /// (each filter's Accept calls the Visit of its kind), keyed by the filter's column tag;
    /// a later filter of a tag replaces an earlier one. With driver-side filtering on, the
    /// filtered result applies the filters itself, so values a metadata source would take
    /// literally are left out: patterns holding pattern characters and value lists.
    class DSIMetadataRestrictionGenerator
    {
    public:
        /// Writes into the map (not owned, must outlive the generator).
        DSIMetadataRestrictionGenerator(DSIMetadataRestrictions* io_restrictions, bool in_isDriverSideFiltering);

        DSIMetadataRestrictionGenerator(const DSIMetadataRestrictionGenerator&) = delete;
        DSIMetadataRestrictionGenerator& operator=(const DSIMetadataRestrictionGenerator&) = delete;

        /// Visits every filter in order, then adds the arguments that have no filter, as
        /// decimal text: SQLSpecialColumns' identifier type and nullable argument (tags 67
        /// and 68), SQLStatistics' unique and reserved arguments (69 and 70), and, for
        /// SQLTables listing schemas, the catalog argument as given (tag 0, NULL included).
        /// A null filter raises "InvalidFilterInMetadataRestrictionGenerator", too few
        /// arguments "CatFnTooFewFilters".
        void Generate(
            std::int32_t in_tableId,
            const std::vector<Support::Variant>& in_arguments,
            const std::vector<std::unique_ptr<DSIMetadataFilter>>& in_filters);

        /// The value when not NULL. Every Visit raises DSIException
        /// "InvalidFilterInMetadataRestrictionGenerator" for a null filter.
        void Visit(OAMetadataFilter* in_filter);

        /// The pattern when not NULL, except a pattern with pattern characters under
        /// driver-side filtering.
        void Visit(PVMetadataFilter* in_filter);

        /// The normalised identifier when not NULL.
        void Visit(IDMetadataFilter* in_filter);

        /// The list text when not NULL, only without driver-side filtering.
        void Visit(VLMetadataFilter* in_filter);

        /// The value in decimal.
        void Visit(SmallIntMetadataFilter* in_filter);

        /// The set's text form.
        void Visit(IntegerSetMetadataFilter* in_filter);

        /// A NULL text.
        void Visit(IsNullOrEmptyMetadataFilter* in_filter);

    private:
        DSIMetadataRestrictions* const m_restrictions;
        const bool m_isDriverSideFiltering;
    };
}
