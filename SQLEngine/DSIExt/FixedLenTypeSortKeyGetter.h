#pragma once

#include <cstdint>
#include <type_traits>

#include "SQLEngine/DSIExt/DSIExtFixedSortKeyGetter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"

namespace Kelvo::SQLEngine
{
    /// The sort-key getter of a value class of the typed-data layer (exact numerics, dates,
    /// times, timestamps, intervals, GUIDs): the class writes its own order-preserving key
    /// and rebuilds itself from one. A holder of the type keeps the class itself as its value.
    template <typename T>
    class FixedLenTypeSortKeyGetter : public DSIExtFixedSortKeyGetter
    {
    public:
        /// The key length the class needs (the buffer an exact numeric asks for).
        static constexpr std::uint32_t KEY_LENGTH = []
        {
            if constexpr (std::is_same_v<T, Support::TDWExactNumericType>)
            {
                return static_cast<std::uint32_t>(Support::TDWExactNumericType::SORT_KEY_BUFFER_LENGTH);
            }
            else
            {
                return static_cast<std::uint32_t>(T::SORTKEY_LENGTH);
            }
        }();

        /// The value's key; the class asserts that the buffer holds a whole key.
        std::uint32_t GetSortKey(
            const void* in_value,
            std::uint32_t /* in_valueLength */,
            std::uint8_t* out_key,
            std::uint32_t in_keyBufferLength) override
        {
            return static_cast<std::uint32_t>(static_cast<const T*>(in_value)->GetSortKey(out_key, in_keyBufferLength));
        }

        std::uint32_t GetSortKeyLength(const void* /* in_value */, std::uint32_t /* in_valueLength */) override
        {
            return KEY_LENGTH;
        }

        /// Rebuilds the value into the holder and clears its null mark; the class asserts
        /// that the key has its length. Never more data: false.
        bool RetrieveData(
            const std::uint8_t* in_key,
            std::uint32_t in_keyLength,
            Support::SqlData* out_data,
            std::int32_t /* in_offset */,
            std::int32_t /* in_maxSize */) override
        {
            *static_cast<T*>(out_data->GetBuffer()) = FromKey(in_key, in_keyLength);
            out_data->SetNull(false);
            return false;
        }

    private:
        static T FromKey(const std::uint8_t* in_key, std::uint32_t in_keyLength)
        {
            if constexpr (std::is_same_v<T, Support::TDWExactNumericType>)
            {
                return T(in_key, in_keyLength, false);
            }
            else if constexpr (std::is_same_v<T, Support::TDWGuid>)
            {
                return T(in_key, in_keyLength);
            }
            else
            {
                return T(in_key, in_keyLength, false);
            }
        }
    };
}
