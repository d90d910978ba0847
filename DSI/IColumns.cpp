/*
 * Turns a list's size into the 16-bit column count, throwing when it does not fit.
 */
#include "DSI/IColumns.h"

#include "DSI/BadColumnException.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    IColumns::~IColumns() = default;

    std::uint16_t IColumns::CheckedColumnCount(std::size_t in_count)
    {
        // 65535 itself passes; 65536 would become 0 in the cast below, so it throws.
        if (in_count > MAX_COLUMN_COUNT)
        {
            KELVO_THROW(BadColumnException(
                Support::kelvo_wstring(Support::MessageKeys::InvalidColumnNum),
                {Support::NumberConverter::ConvertInt32ToWString(static_cast<std::int32_t>(MAX_COLUMN_COUNT))}));
        }
        return static_cast<std::uint16_t>(in_count);
    }
}
