/*
 * Walks the tables or procedures that a metadata helper delivers and stops only at those the
 * catalog call asked for. The constructor picks the three restrictions out of the call,
 * TakeOverFilters then claims the filters for the same three columns, and
 * GetNextMatchingIdentifier pulls identifiers until one passes both tests. The name column tag
 * chosen at construction decides which restriction and filter apply to the name and which helper
 * method is called.
 */
#include "SQLEngine/DSIExt/DSIExtPartiallyFilteredMetadataSource.h"

#include "DSI/Client/DSIMetadataFilter.h"
#include "Support/Assertions.h"
#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr std::int32_t DSI_CATALOG_NAME_COLUMN_TAG = 0;
        constexpr std::int32_t DSI_SCHEMA_NAME_COLUMN_TAG = 1;
        constexpr std::int32_t DSI_TABLE_NAME_COLUMN_TAG = 2;
        constexpr std::int32_t DSI_PROCEDURE_NAME_COLUMN_TAG = 5;


        /// A restriction holds the exact argument; NULL restricts nothing.
        bool IsPartialFilterMismatch(const Support::kelvo_wstring& in_restriction, const Support::kelvo_wstring& in_part)
        {
            // The whole name must match apart from case: the restriction "sales" lets "SALES"
            // through but not "SALES2".
            return !in_restriction.IsNull() && !in_restriction.CaseInsensitiveEquals(in_part);
        }

        bool IsPartialFilterRejected(DSI::DSIMetadataFilter* in_filter, const Support::kelvo_wstring& in_part)
        {
            if (nullptr == in_filter)
            {
                return false;
            }
            // The filter judges the value held in its own data object, so the part has to be
            // written there before Match is called.
            OutputMetadataString(in_part, in_filter->GetData(), 0, -1);
            return !in_filter->Match();
        }
    }

    DSIExtPartiallyFilteredMetadataSource::DSIExtPartiallyFilteredMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper,
        std::int32_t in_procedureOrTableColumnTag,
        bool in_isODBC2) :
        DSIMetadataSource(in_restrictions, nullptr),
        m_metadataHelper(std::move(in_metadataHelper)),
        m_nameColumnTag(in_procedureOrTableColumnTag),
        m_isODBC2(in_isODBC2)
    {
        // The member is tested because the parameter has already been moved from and is null by
        // now.
        if (!m_metadataHelper)
        {
            SETHROW_INVALID_ARG();
        }
        KELVO_ASSERT(
            (DSI_PROCEDURE_NAME_COLUMN_TAG == in_procedureOrTableColumnTag) ||
            (DSI_TABLE_NAME_COLUMN_TAG == in_procedureOrTableColumnTag));
        m_catalogRestriction = FindMetadataRestriction(in_restrictions, DSI_CATALOG_NAME_COLUMN_TAG);
        m_schemaRestriction = FindMetadataRestriction(in_restrictions, DSI_SCHEMA_NAME_COLUMN_TAG);
        m_nameRestriction = FindMetadataRestriction(in_restrictions, m_nameColumnTag);
    }

    // Delegation runs before this body, so the flag expression has to cope with a null engine
    // itself: it yields false and the body raises the exception afterwards. With both helper and
    // engine null, the helper check raises first. An engine whose IsODBC3Behavior is false gives
    // an ODBC 2 source.
    DSIExtPartiallyFilteredMetadataSource::DSIExtPartiallyFilteredMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper,
        std::int32_t in_procedureOrTableColumnTag,
        DSIExtDataEngineFrame* in_dataEngine) :
        DSIExtPartiallyFilteredMetadataSource(
            in_restrictions,
            std::move(in_metadataHelper),
            in_procedureOrTableColumnTag,
            (nullptr != in_dataEngine) && !in_dataEngine->IsODBC3Behavior())
    {
        if (nullptr == in_dataEngine)
        {
            SETHROW_INVALID_ARG();
        }
        // The engine is borrowed, so it must outlive its use by this source.
        m_dataEngine = in_dataEngine;
    }

    DSIExtPartiallyFilteredMetadataSource::~DSIExtPartiallyFilteredMetadataSource() = default;

    // Call it before the first GetNextMatchingIdentifier, since identifiers already passed are not
    // tested again. With tags 0, 2 and 7, a table source takes 0 and 2 and leaves 7, whereas a
    // procedure source takes only 0. If two filters carry the same claimed tag, the later one
    // replaces the earlier.
    void DSIExtPartiallyFilteredMetadataSource::TakeOverFilters(std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>& io_filters)
    {
        std::vector<std::unique_ptr<DSI::DSIMetadataFilter>> kept;
        for (std::unique_ptr<DSI::DSIMetadataFilter>& filter : io_filters)
        {
            // A null entry gets -1, which equals none of the claimed tags, so it stays in the
            // list.
            const std::int32_t tag = filter ? filter->GetColumnTag() : -1;
            if (DSI_CATALOG_NAME_COLUMN_TAG == tag)
            {
                m_catalogFilter = std::move(filter);
            }
            else if (DSI_SCHEMA_NAME_COLUMN_TAG == tag)
            {
                m_schemaFilter = std::move(filter);
            }
            else if (m_nameColumnTag == tag)
            {
                m_nameFilter = std::move(filter);
            }
            else
            {
                kept.push_back(std::move(filter));
            }
        }
        // Claimed filters leave null slots behind in the old list, so it is replaced by the
        // remaining ones, in their original order.
        io_filters = std::move(kept);
    }

    bool DSIExtPartiallyFilteredMetadataSource::GetNextMatchingIdentifier()
    {
        for (;;)
        {
            // A fresh identifier for each round keeps parts of a rejected one from leaking into
            // the next. The current identifier is written only on a match, so it still holds the
            // last match after the helper runs out.
            DSIExtIdentifier next;
            const bool found = (DSI_PROCEDURE_NAME_COLUMN_TAG == m_nameColumnTag) ? m_metadataHelper->GetNextProcedure(next)
                                                                                   : m_metadataHelper->GetNextTable(next);
            if (!found)
            {
                return false;
            }
            // Restrictions go first: they are plain comparisons, and an identifier they reject is
            // never copied into the filters.
            if (IsRestrictedOut(next) || IsFilteredOut(next))
            {
                continue;
            }
            m_currentIdentifier = std::move(next);
            return true;
        }
    }

    bool DSIExtPartiallyFilteredMetadataSource::IsRestrictedOut(const DSIExtIdentifier& in_identifier) const
    {
        return IsPartialFilterMismatch(m_catalogRestriction, in_identifier.m_catalog) ||
               IsPartialFilterMismatch(m_schemaRestriction, in_identifier.m_schema) ||
               IsPartialFilterMismatch(m_nameRestriction, in_identifier.m_name);
    }

    bool DSIExtPartiallyFilteredMetadataSource::IsFilteredOut(const DSIExtIdentifier& in_identifier) const
    {
        return IsPartialFilterRejected(m_catalogFilter.get(), in_identifier.m_catalog) ||
               IsPartialFilterRejected(m_schemaFilter.get(), in_identifier.m_schema) ||
               IsPartialFilterRejected(m_nameFilter.get(), in_identifier.m_name);
    }
}
