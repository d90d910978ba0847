#pragma once

#include <memory>

#include "DSI/Client/DSIMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtMetadataHelper.h"
#include "SQLEngine/DSIExt/DSIExtMetadataOutput.h"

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

        /// A listing's Move: the direction checked, the tables walked up to the next whose
        /// identifier in_isNew takes (it records what it takes); false at the end.
        template <typename IsNew>
        bool MoveToNew(std::int32_t in_direction, IsNew&& in_isNew)
        {
            CheckMetadataMoveDirection(in_direction);
            while (NextTable())
            {
                if (in_isNew(m_currentIdentifier))
                {
                    return true;
                }
            }
            return false;
        }

    private:
        std::unique_ptr<DSIExtMetadataHelper> m_metadataHelper;
        DSIExtIdentifier m_currentIdentifier;
    };
}
