/*
 * Walks the tables of an owned metadata helper once for a catalog or schema listing, overwriting
 * one current identifier at each step.
 */
#include "SQLEngine/DSIExt/DSIExtListingMetadataSource.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"

namespace Kelvo::SQLEngine
{
    DSIExtListingMetadataSource::DSIExtListingMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper) :
        DSIMetadataSource(in_restrictions, nullptr),
        m_metadataHelper(std::move(in_metadataHelper))
    {
        // The check belongs here because NextTable dereferences the helper without testing it.
        if (!m_metadataHelper)
        {
            SETHROW_INVALID_ARG();
        }
    }

    DSIExtListingMetadataSource::~DSIExtListingMetadataSource() = default;

    void DSIExtListingMetadataSource::CloseCursor()
    {
    }

    bool DSIExtListingMetadataSource::NextTable()
    {
        return m_metadataHelper->GetNextTable(m_currentIdentifier);
    }
}
