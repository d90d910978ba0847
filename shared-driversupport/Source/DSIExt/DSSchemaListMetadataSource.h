#pragma once

#include "shared-driversupport/Source/DSIExt/DSNameListMetadataSource.h"

namespace Kelvo::DriverSupport
{
    /// The schema listing of SQLTables (schema name, tag 1) from a prepared list of names.
    class DSSchemaListMetadataSource : public DSNameListMetadataSource
    {
    public:
        DSSchemaListMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            const std::vector<Support::kelvo_wstring>& in_names);

        ~DSSchemaListMetadataSource() override;
    };
}
