/*
 * Passes the prepared names to the name list source with column tag 1, so each name is output as a
 * schema name.
 */
#include "shared-driversupport/Source/DSIExt/DSSchemaListMetadataSource.h"

namespace Kelvo::DriverSupport
{
    DSSchemaListMetadataSource::DSSchemaListMetadataSource(
        const DSI::DSIMetadataRestrictions& in_restrictions,
        const std::vector<Support::kelvo_wstring>& in_names) :
        DSNameListMetadataSource(in_restrictions, in_names, 1)
    {
    }

    DSSchemaListMetadataSource::~DSSchemaListMetadataSource() = default;
}
