#pragma once

#include <memory>

#include "DSI/Client/DSIMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtMetadataHelper.h"

namespace Kelvo::SQLEngine
{
    /// The base of the catalog and schema listings: walks the helper's tables once; each
    /// listing keeps what it produced already so that a value comes once.
    class DSIExtListingMetadataSource : public DSI::DSIMetadataSource
    {
    public:
        ~DSIExtListingMetadataSource() override;

        /// Nothing to release: the walk is not restarted.
        void CloseCursor() override;

    protected:
        /// A null helper raises SEInvalidArgumentException.
        DSIExtListingMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper);

        /// The helper's next table into the current identifier; false at the end.
        bool NextTable();

        const DSIExtIdentifier& GetCurrentIdentifier() const
        {
            return m_currentIdentifier;
        }

    private:
        std::unique_ptr<DSIExtMetadataHelper> m_metadataHelper;
        DSIExtIdentifier m_currentIdentifier;
    };
}
