#include "DSI/Client/DSIBinarySortKeyGetter.h"

#include <algorithm>

#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    DSIBinarySortKeyGetter::~DSIBinarySortKeyGetter() = default;

    std::uint32_t DSIBinarySortKeyGetter::GetSortKey(
        const void* in_value,
        std::uint32_t in_valueLength,
        std::uint8_t* out_key,
        std::uint32_t in_keyBufferLength)
    {
        KELVO_ASSERT(out_key);
        KELVO_ASSERT(in_keyBufferLength >= GetSortKeyLength(in_value, in_valueLength));
        std::uint32_t length = 0;
        if ((nullptr != in_value) && (0 != in_valueLength))
        {
            length = EncodeNulls(
                static_cast<const std::uint8_t*>(in_value), in_valueLength, out_key, in_keyBufferLength - 1);
        }
        out_key[length] = 0;
        return length + 1;
    }

    std::uint32_t DSIBinarySortKeyGetter::GetSortKeyLength(const void* in_value, std::uint32_t in_valueLength)
    {
        if ((nullptr == in_value) || (0 == in_valueLength))
        {
            return 1;
        }
        return GetEncodeNullsBufferLength(static_cast<const std::uint8_t*>(in_value), in_valueLength) + 1;
    }

    bool DSIBinarySortKeyGetter::GetSortKeyProperty(std::int32_t in_property)
    {
        switch (in_property)
        {
            case 0:
                return false;
            case 1:
                return true;
            default:
                KELVO_ASSERT_MSG(false, "%s", "Invalid Sort Key Property.");
        }
        return false;
    }

    bool DSIBinarySortKeyGetter::DecodeSortKey(
        const std::uint8_t* in_key,
        std::uint32_t in_keyLength,
        std::int32_t in_offset,
        std::int32_t in_maxSize,
        std::vector<std::uint8_t>& out_bytes)
    {
        KELVO_ASSERT(in_key);
        KELVO_ASSERT(in_keyLength >= 1);
        KELVO_ASSERT(in_offset >= 0);
        KELVO_ASSERT(in_maxSize >= -1);
        out_bytes.clear();

        // The key without its terminating 0 byte.
        const std::uint32_t encodedLength = in_keyLength - 1;
        std::vector<std::uint8_t> value;
        if (0 != encodedLength)
        {
            value.resize(GetDecodeNullsBufferLength(in_key, encodedLength));
            const std::uint32_t decoded = DecodeNulls(in_key, encodedLength, value.data(), static_cast<std::uint32_t>(value.size()));
            value.resize(decoded);
        }

        const std::size_t offset = std::min<std::size_t>(static_cast<std::size_t>(in_offset), value.size());
        const std::size_t remaining = value.size() - offset;
        const std::size_t count =
            (-1 == in_maxSize) ? remaining : std::min<std::size_t>(remaining, static_cast<std::size_t>(in_maxSize));
        out_bytes.assign(value.begin() + static_cast<std::ptrdiff_t>(offset),
                         value.begin() + static_cast<std::ptrdiff_t>(offset + count));
        return remaining > count;
    }
}
