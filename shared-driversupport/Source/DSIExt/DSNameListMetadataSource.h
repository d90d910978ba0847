#pragma once

#include <cstdint>
#include <vector>

#include "DSI/Client/DSIMetadataSource.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    /// A catalog listing from a prepared list of names: one row per name, in list order,
    /// answering one column tag. The catalog and schema listings of SQLTables derive from it.
    class DSNameListMetadataSource : public DSI::DSIMetadataSource
    {
    public:
        ~DSNameListMetadataSource() override;

        /// The next Move starts again at the first name.
        void CloseCursor() override;

        /// The current name for the source's tag; any other tag writes nothing (false).
        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        /// Forward only; the direction and offset are not looked at.
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    protected:
        DSNameListMetadataSource(
            const DSI::DSIMetadataRestrictions& in_restrictions,
            const std::vector<Support::kelvo_wstring>& in_names,
            std::int32_t in_columnTag);

    private:
        std::vector<Support::kelvo_wstring> m_names;
        std::size_t m_position = 0;
        bool m_isStarted = false;
        const std::int32_t m_columnTag;
    };
}
