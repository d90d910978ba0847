#pragma once

#include "shared-driversupport/Source/DSIExt/DSNameListMetadataSource.h"

namespace Kelvo::DriverSupport
{
    /// The catalog listing of SQLTables (catalog name, tag 0) from a prepared list of names.
    class DSCatalogListMetadataSource : public DSNameListMetadataSource
    {
    public:
        DSCatalogListMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            const std::vector<Support::kelvo_wstring>& in_names);

        ~DSCatalogListMetadataSource() override;
    };
}
