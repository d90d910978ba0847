#pragma once

#include <cstddef>
#include <cstdint>

#include "DSI/Client/DSIMetadataSource.h"

namespace KelvoE2E
{
    /// The test data source's answer to SQLGetTypeInfo: one row per type the scripts know
    /// (the character types with 8000 as their largest size), in the columns of the ODBC
    /// result; the ODBC layer filters by the requested type.
    class E2ETypeInfoSource : public Kelvo::DSI::DSIMetadataSource
    {
    public:
        E2ETypeInfoSource(const Kelvo::DSI::DSIMetadataRestrictions& in_restrictions, Kelvo::DSI::IDataEngine* in_dataEngine);

        void CloseCursor() override;

        /// The cell of the current row; NULL where the type has no value.
        bool GetMetadata(std::int32_t in_columnTag, Kelvo::Support::SqlData* io_data, std::int32_t in_offset, std::int32_t in_maxSize) override;

        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    private:
        bool m_isStarted = false;
        std::size_t m_position = 0;
    };
}
