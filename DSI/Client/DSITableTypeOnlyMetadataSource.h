#pragma once

#include <cstddef>
#include <vector>

#include "DSI/Client/DSIMetadataSource.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    /// A complete metadata source for the list of table types: three rows, "TABLE",
    /// "SYSTEM TABLE" and "VIEW", in the TABLE_TYPE column (tag 3) only.
    class DSITableTypeOnlyMetadataSource : public DSIMetadataSource
    {
    public:
        DSITableTypeOnlyMetadataSource(const DSIMetadataRestrictions& in_restrictions, IDataEngine* in_parentDataEngine);

        ~DSITableTypeOnlyMetadataSource() override;

        /// The next Move starts from the first type again.
        void CloseCursor() override;

        /// The current type, converted to the holder's encoding; NULL before the first Move
        /// and after the last type. Any other tag than 3 raises BadColumnException
        /// "InvalidColumnNum" with the tag.
        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        /// Only DSI_DIR_NEXT (any other direction raises DSIException
        /// "ResultSetTraverseDirNotSupported" with the direction); the offset is ignored.
        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

    private:
        std::vector<Support::kelvo_wstring> m_tableTypes;
        bool m_isStarted = false;
        std::size_t m_position = 0;
    };
}
