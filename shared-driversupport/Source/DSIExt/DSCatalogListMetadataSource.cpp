/*
 * Passes the prepared names to the name list source with column tag 0, so each name is output as a
 * catalog name.
 */
#include "shared-driversupport/Source/DSIExt/DSCatalogListMetadataSource.h"

namespace Kelvo::DriverSupport
{
    DSCatalogListMetadataSource::DSCatalogListMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        const std::vector<Support::kelvo_wstring>& in_names) :
        DSNameListMetadataSource(in_restrictions, in_names, 0)
    {
    }

    DSCatalogListMetadataSource::~DSCatalogListMetadataSource() = default;
}
