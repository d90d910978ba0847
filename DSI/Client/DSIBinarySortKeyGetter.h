#pragma once

#include <cstdint>
#include <vector>

#include "Support/TypedDataWrapper/ISortKeyGetter.h"

namespace Kelvo::DSI
{
    /// Sort keys of the binary collation: the value's bytes re-encoded without zero bytes
    /// (ISortKeyGetter::EncodeNulls), then one 0 byte, so that byte order of keys is byte
    /// order of values and a prefix sorts first. Keys keep trailing blanks: the getter
    /// knows no encoding.
    class DSIBinarySortKeyGetter : public Support::ISortKeyGetter
    {
    public:
        DSIBinarySortKeyGetter() = default;
        ~DSIBinarySortKeyGetter() override;

        /// Writes the key and returns its length; the buffer must hold GetSortKeyLength bytes.
        std::uint32_t GetSortKey(
            const void* in_value,
            std::uint32_t in_valueLength,
            std::uint8_t* out_key,
            std::uint32_t in_keyBufferLength) override;

        std::uint32_t GetSortKeyLength(const void* in_value, std::uint32_t in_valueLength) override;

        /// False for property 0, true for property 1; any other value fails the assertion
        /// "Invalid Sort Key Property.".
        bool GetSortKeyProperty(std::int32_t in_property) override;

        /// Rebuilds the value's bytes from the key, skips in_offset bytes and appends at most
        /// in_maxSize of the rest (-1: all) to out_bytes, which is cleared first. True when
        /// bytes remain beyond those copied.
        static bool DecodeSortKey(
            const std::uint8_t* in_key,
            std::uint32_t in_keyLength,
            std::int32_t in_offset,
            std::int32_t in_maxSize,
            std::vector<std::uint8_t>& out_bytes);
    };
}
