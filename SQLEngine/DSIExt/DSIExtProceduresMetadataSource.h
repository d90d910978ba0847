#pragma once

#include "SQLEngine/DSIExt/DSIExtPartiallyFilteredMetadataSource.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class DSIExtProcedure;
    class DSIExtDataEngineFrame;

    /// SQLProcedures over the driver's metadata helper: each matching procedure that the
    /// data engine opens is a row. The parameter and result-set counts are unknown (-1).
    class DSIExtProceduresMetadataSource : public DSIExtPartiallyFilteredMetadataSource
    {
    public:
        DSIExtProceduresMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSIExtMetadataHelper> in_metadataHelper,
            DSIExtDataEngineFrame* in_dataEngine);

        ~DSIExtProceduresMetadataSource() override;

        /// Releases the current procedure.
        void CloseCursor() override;

        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    private:
        Support::SharedPtr<DSIExtProcedure> m_currentProcedure;
    };
}
