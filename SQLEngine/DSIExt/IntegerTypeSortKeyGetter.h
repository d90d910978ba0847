#pragma once

#include <cstdint>
#include <cstring>

#include "SQLEngine/DSIExt/DSIExtFixedSortKeyGetter.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    /// The sort-key getter of an integer type: the value big-endian, the sign bit of signed
    /// types flipped (signed bytes offset by 128), so byte order is numeric order.
    template <typename T, void (*Encode)(T, std::uint8_t*), T (*Decode)(const std::uint8_t*)>
    class IntegerTypeSortKeyGetter : public DSIExtFixedSortKeyGetter
    {
    public:
        /// Writes sizeof(T) bytes; the caller gives a buffer of GetSortKeyLength.
        std::uint32_t GetSortKey(
            const void* in_value,
            std::uint32_t /* in_valueLength */,
            std::uint8_t* out_key,
            std::uint32_t /* in_keyBufferLength */) override
        {
            T value;
            std::memcpy(&value, in_value, sizeof(T));
            Encode(value, out_key);
            return sizeof(T);
        }

        std::uint32_t GetSortKeyLength(const void* /* in_value */, std::uint32_t /* in_valueLength */) override
        {
            return sizeof(T);
        }

        bool RetrieveData(
            const std::uint8_t* in_key,
            std::uint32_t /* in_keyLength */,
            Support::SqlData* out_data,
            std::int32_t /* in_offset */,
            std::int32_t /* in_maxSize */) override
        {
            const T value = Decode(in_key);
            std::memcpy(out_data->GetBuffer(), &value, sizeof(T));
            out_data->SetNull(false);
            return false;
        }
    };
}
