#pragma once

#include <cstdint>
#include <map>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlData;
}

namespace Kelvo::SQLEngine
{
    /// Writes a catalog cell of text (a NULL string makes a NULL cell); true when the value
    /// was cut at in_maxSize and more remains from the offset on.
    bool OutputMetadataString(
        const Support::kelvo_wstring& in_value,
        Support::SqlData* io_data,
        std::int32_t in_offset,
        std::int32_t in_maxSize);

    /// Writes a fixed-size catalog cell; a holder smaller than the value is refused.
    bool OutputMetadataInt16(std::int16_t in_value, Support::SqlData* io_data);
    bool OutputMetadataInt32(std::int32_t in_value, Support::SqlData* io_data);
    bool OutputMetadataBoolean(bool in_value, Support::SqlData* io_data);

    /// Marks the cell NULL; false (nothing remains).
    bool OutputMetadataNull(Support::SqlData* io_data);

    /// The restriction of the tag, NULL when the call gave none.
    Support::kelvo_wstring FindMetadataRestriction(const std::map<std::int32_t, Support::kelvo_wstring>& in_restrictions, std::int32_t in_tag);

    /// The DSI refusal of a tag the source does not produce ("InvalidColumnNum").
    [[noreturn]] void ThrowMetadataBadColumn(std::int32_t in_columnTag);

    /// The DSI refusal of a direction other than next ("ResultSetTraverseDirNotSupported").
    void CheckMetadataMoveDirection(std::int32_t in_direction);
}
