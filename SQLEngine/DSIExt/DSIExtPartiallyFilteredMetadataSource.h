#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/Client/DSIMetadataSource.h"
#include "SQLEngine/DSIExt/DSIExtMetadataHelper.h"

namespace Kelvo::SQLEngine
{
    class DSIExtDataEngineFrame;

    /// The base of the engine's catalog sources that walk tables or procedures through the
    /// driver's metadata helper. It applies the catalog, schema and name restrictions (ignoring
    /// case) and takes over the catalog, schema and name filters of the call, so that only
    /// matching identifiers become rows; filters on other columns stay with the result.
    class DSIExtPartiallyFilteredMetadataSource : public DSI::DSIMetadataSource
    {
    public:
        /// The name tag is 2 (tables) or 5 (procedures); a null helper raises
        /// SEInvalidArgumentException.
        DSIExtPartiallyFilteredMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper,
            std::int32_t in_procedureOrTableColumnTag,
            bool in_isODBC2);

        /// The same for a source that opens what it walks through the data engine: the ODBC 2
        /// flag is the engine's; a null engine raises SEInvalidArgumentException.
        DSIExtPartiallyFilteredMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper,
            std::int32_t in_procedureOrTableColumnTag,
            DSIExtDataEngineFrame* in_dataEngine);

        ~DSIExtPartiallyFilteredMetadataSource() override;

        /// Takes the filters of the catalog, schema and name columns out of the list.
        void TakeOverFilters(std::vector<std::unique_ptr<DSI::DSIMetadataFilter>>& io_filters) override;

    protected:
        /// Advances to the next identifier that passes restrictions and filters; false when
        /// the helper has no more.
        bool GetNextMatchingIdentifier();

        const DSIExtIdentifier& GetCurrentIdentifier() const
        {
            return m_currentIdentifier;
        }

        DSIExtMetadataHelper* GetHelper() const
        {
            return m_metadataHelper.get();
        }

        bool IsODBC2() const
        {
            return m_isODBC2;
        }

        /// The data engine of the second constructor; null with the first.
        DSIExtDataEngineFrame* GetDataEngine() const
        {
            return m_dataEngine;
        }

    private:
        bool IsRestrictedOut(const DSIExtIdentifier& in_identifier) const;
        bool IsFilteredOut(const DSIExtIdentifier& in_identifier) const;

        std::unique_ptr<DSIExtMetadataHelper> m_metadataHelper;
        Support::kelvo_wstring m_catalogRestriction;
        Support::kelvo_wstring m_schemaRestriction;
        Support::kelvo_wstring m_nameRestriction;
        std::unique_ptr<DSI::DSIMetadataFilter> m_catalogFilter;
        std::unique_ptr<DSI::DSIMetadataFilter> m_schemaFilter;
        std::unique_ptr<DSI::DSIMetadataFilter> m_nameFilter;
        DSIExtIdentifier m_currentIdentifier;
        const std::int32_t m_nameColumnTag;
        const bool m_isODBC2;
        DSIExtDataEngineFrame* m_dataEngine = nullptr;
    };
}
