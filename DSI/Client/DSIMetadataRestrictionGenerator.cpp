/*
 * Translates the filters of a catalog call into restriction values stored by column tag. Generate
 * sends each filter through Accept, which leads back to the Visit overload for its kind, and that
 * overload decides whether and how the value is stored. Afterwards Generate adds values for
 * certain tables straight from the call's arguments. Results go into the caller's restrictions
 * object, which is not cleared first and keeps the entries already written if a later step throws.
 */
#include "DSI/Client/DSIMetadataRestrictionGenerator.h"

#include <string>

#include "DSI/Client/DSIMetadataTableId.h"
#include "DSI/Client/DSIOutputMetadataColumnTag.h"
#include "DSI/Client/IDMetadataFilter.h"
#include "DSI/Client/IntegerSetMetadataFilter.h"
#include "DSI/Client/IsNullOrEmptyMetadataFilter.h"
#include "DSI/Client/OAMetadataFilter.h"
#include "DSI/Client/PVMetadataFilter.h"
#include "DSI/Client/SmallIntMetadataFilter.h"
#include "DSI/Client/VLMetadataFilter.h"
#include "DSI/DSIException.h"
#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    namespace
    {
        void CheckFilter(const DSIMetadataFilter* in_filter)
        {
            if (nullptr == in_filter)
            {
                KELVO_THROW(DSIException(
                    Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::InvalidFilterInMetadataRestrictionGenerator)));
            }
        }

        // The result refers into the caller's vector and is valid only as long as that is. Asking
        // for index 5 of five arguments throws before any access.
        const Support::Variant& ArgumentAt(const std::vector<Support::Variant>& in_arguments, std::size_t in_index)
        {
            if (in_index >= in_arguments.size())
            {
                KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::CatFnTooFewFilters)));
            }
            return in_arguments[in_index];
        }

        // An argument read as uint16 and written as decimal text.
        kelvo_wstring NumberText(const std::vector<Support::Variant>& in_arguments, std::size_t in_index)
        {
            return kelvo_wstring::CreateFromUTF8(std::to_string(ArgumentAt(in_arguments, in_index).GetUInt16()));
        }
    }

    DSIMetadataRestrictionGenerator::DSIMetadataRestrictionGenerator(
        DSIMetadataRestrictions* io_restrictions,
        bool in_isDriverSideFiltering) :
        m_restrictions(io_restrictions),
        m_isDriverSideFiltering(in_isDriverSideFiltering)
    {
        // Only the pointer is kept, so the restrictions object must outlive every use of the
        // generator.
        KELVO_ASSERT(m_restrictions);
    }

    void DSIMetadataRestrictionGenerator::Visit(OAMetadataFilter* in_filter)
    {
        CheckFilter(in_filter);
        kelvo_wstring value = in_filter->GetFilterValue();
        // A null value adds no entry, so the column stays unrestricted here.
        if (!value.IsNull())
        {
            (*m_restrictions)[in_filter->GetColumnTag()] = std::move(value);
        }
    }

    void DSIMetadataRestrictionGenerator::Visit(PVMetadataFilter* in_filter)
    {
        CheckFilter(in_filter);
        kelvo_wstring value = in_filter->GetFilterValue();
        // With driver-side filtering on, a value the filter reports as containing pattern
        // characters is left out, while one without them is still stored. With it off, both are
        // stored.
        if (!value.IsNull() && !(m_isDriverSideFiltering && in_filter->ContainsPatternCharacters()))
        {
            (*m_restrictions)[in_filter->GetColumnTag()] = std::move(value);
        }
    }

    void DSIMetadataRestrictionGenerator::Visit(IDMetadataFilter* in_filter)
    {
        CheckFilter(in_filter);
        kelvo_wstring value = in_filter->GetFilterValue();
        if (!value.IsNull())
        {
            (*m_restrictions)[in_filter->GetColumnTag()] = std::move(value);
        }
    }

    void DSIMetadataRestrictionGenerator::Visit(VLMetadataFilter* in_filter)
    {
        CheckFilter(in_filter);
        kelvo_wstring value = in_filter->GetFilterValue();
        // Unlike a pattern value, a value list is left out under driver-side filtering whatever it
        // contains.
        if (!value.IsNull() && !m_isDriverSideFiltering)
        {
            (*m_restrictions)[in_filter->GetColumnTag()] = std::move(value);
        }
    }

    void DSIMetadataRestrictionGenerator::Visit(SmallIntMetadataFilter* in_filter)
    {
        // A number has no null state to test, so this kind always stores an entry, as decimal
        // text: 5 becomes "5".
        CheckFilter(in_filter);
        (*m_restrictions)[in_filter->GetColumnTag()] =
            kelvo_wstring::CreateFromUTF8(std::to_string(in_filter->GetFilterValue()));
    }

    void DSIMetadataRestrictionGenerator::Visit(IntegerSetMetadataFilter* in_filter)
    {
        CheckFilter(in_filter);
        (*m_restrictions)[in_filter->GetColumnTag()] = in_filter->GetFilterValue();
    }

    void DSIMetadataRestrictionGenerator::Visit(IsNullOrEmptyMetadataFilter* in_filter)
    {
        // The entry is a default-constructed string, so the column's tag is present even though
        // the filter carries no value text.
        CheckFilter(in_filter);
        (*m_restrictions)[in_filter->GetColumnTag()] = kelvo_wstring();
    }

    void DSIMetadataRestrictionGenerator::Generate(
        std::int32_t in_tableId,
        const std::vector<Support::Variant>& in_arguments,
        const std::vector<std::unique_ptr<DSIMetadataFilter>>& in_filters)
    {
        for (const std::unique_ptr<DSIMetadataFilter>& filter : in_filters)
        {
            // The check must come before Accept, which would otherwise be called through a null
            // pointer; the checks inside the Visit overloads would be too late.
            CheckFilter(filter.get());
            filter->Accept(this);
        }
        // Running after the filters lets these assignments replace an entry a filter stored under
        // the same tag.
        switch (in_tableId)
        {
            // Reads the fourth and fifth arguments, so the call needs at least five.
            case METADATA_STATISTICS:
                (*m_restrictions)[DSI_UNIQUE_RESTRICTION_TAG] = NumberText(in_arguments, 3);
                (*m_restrictions)[DSI_RESERVED_RESTRICTION_TAG] = NumberText(in_arguments, 4);
                break;
            // Reads the first and sixth arguments, so fewer than six end in an exception, possibly
            // after the first entry is stored.
            case METADATA_SPECIAL_COLUMNS:
                (*m_restrictions)[DSI_IDENTIFIER_TYPE_RESTRICTION_TAG] = NumberText(in_arguments, 0);
                (*m_restrictions)[DSI_NULLABLE_RESTRICTION_TAG] = NumberText(in_arguments, 5);
                break;
            // The catalog name is taken directly from the first argument, without the null test
            // that the text filters apply.
            case METADATA_SCHEMAS_ONLY:
                (*m_restrictions)[DSI_CATALOG_NAME_COLUMN_TAG] = ArgumentAt(in_arguments, 0).GetWString();
                break;
            // Other tables get only what their filters stored, and their arguments are not read
            // here.
            default:
                break;
        }
    }
}
