/*
 * Hashes one fixed-length value from a row buffer under the seed held by the hasher. Hash checks
 * the length, answers the bare seed for a null buffer, and otherwise copies the bytes into a local
 * value for HashValue. That calls the value class's own static Hash or, for times and GUIDs, packs
 * the fields into a byte array for HashBytes. SetSeed must come before Hash to have an effect on
 * its result.
 */
#include "DSI/FixedLenTypeHasher.h"

#include <cstring>
#include <type_traits>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/HashBytes.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::DSI
{
    using namespace Kelvo::Support;

    namespace
    {
        // Writes the low in_bytes bytes, lowest first, and leaves the cursor just past them so
        // that calls chain: 0x1234 in 2 bytes becomes 0x34, 0x12. in_bytes may be at most 8, since
        // shifting a 64-bit value by 64 is undefined.
        void AppendLittleEndian(std::uint8_t*& io_cursor, std::uint64_t in_value, std::size_t in_bytes)
        {
            for (std::size_t i = 0; i < in_bytes; ++i)
            {
                *io_cursor++ = static_cast<std::uint8_t>(in_value >> (8 * i));
            }
        }

        // The value classes with a hash of their own.
        template <typename T>
        std::uint64_t HashValue(const T& in_value, std::uint32_t in_seed)
        {
            return T::Hash(in_value, in_seed);
        }

        // A time has no hash of its own: its four fields, little-endian.
        template <>
        std::uint64_t HashValue<TDWTime>(const TDWTime& in_value, std::uint32_t in_seed)
        {
            // 2 + 2 + 2 + 4 bytes fill the array exactly. Packing field by field keeps any padding
            // inside the class out of the hash.
            std::uint8_t bytes[10];
            std::uint8_t* cursor = bytes;
            AppendLittleEndian(cursor, in_value.Hour, 2);
            AppendLittleEndian(cursor, in_value.Minute, 2);
            AppendLittleEndian(cursor, in_value.Second, 2);
            AppendLittleEndian(cursor, in_value.Fraction, 4);
            return HashBytes(bytes, sizeof(bytes), in_seed);
        }

        // Nor has a GUID: its groups, then the validity flag (both take part in equality).
        template <>
        std::uint64_t HashValue<TDWGuid>(const TDWGuid& in_value, std::uint32_t in_seed)
        {
            // The first three groups take 4 + 2 + 2 bytes, so Data4 has to be 8 bytes long for the
            // flag to land in the last of the 17.
            std::uint8_t bytes[17];
            std::uint8_t* cursor = bytes;
            AppendLittleEndian(cursor, in_value.Data1, 4);
            AppendLittleEndian(cursor, in_value.Data2, 2);
            AppendLittleEndian(cursor, in_value.Data3, 2);
            std::memcpy(cursor, in_value.Data4, sizeof(in_value.Data4));
            cursor += sizeof(in_value.Data4);
            *cursor = in_value.IsValid() ? 1 : 0;
            return HashBytes(bytes, sizeof(bytes), in_seed);
        }
    }

    template <typename TDWTypeClass>
    FixedLenTypeHasher<TDWTypeClass>::~FixedLenTypeHasher() = default;

    template <typename TDWTypeClass>
    std::uint64_t FixedLenTypeHasher<TDWTypeClass>::Hash(const void* in_buffer, std::uint32_t in_length)
    {
        static_assert(std::is_trivially_copyable_v<TDWTypeClass>, "values are copied out of row buffers");
        // A null buffer passes with any length.
        KELVO_ASSERT(!in_buffer || (in_length == sizeof(TDWTypeClass)));
        if (nullptr == in_buffer)
        {
            // Every null hashes alike under one seed, and a new seed changes the result.
            return m_seed;
        }
        // Row buffers need not be aligned for the class.
        TDWTypeClass value;
        std::memcpy(static_cast<void*>(&value), in_buffer, sizeof(TDWTypeClass));
        return HashValue(value, m_seed);
    }

    // The bodies above are visible only in this source, so a value class added to the header's
    // extern list needs its line here too, or its users fail to link.
    template class FixedLenTypeHasher<TDWDate>;
    template class FixedLenTypeHasher<TDWTime>;
    template class FixedLenTypeHasher<TDWTimestamp>;
    template class FixedLenTypeHasher<TDWGuid>;
    template class FixedLenTypeHasher<TDWSingleFieldInterval>;
    template class FixedLenTypeHasher<TDWDayHourInterval>;
    template class FixedLenTypeHasher<TDWDayMinuteInterval>;
    template class FixedLenTypeHasher<TDWDaySecondInterval>;
    template class FixedLenTypeHasher<TDWHourMinuteInterval>;
    template class FixedLenTypeHasher<TDWHourSecondInterval>;
    template class FixedLenTypeHasher<TDWMinuteSecondInterval>;
    template class FixedLenTypeHasher<TDWSecondInterval>;
    template class FixedLenTypeHasher<TDWYearMonthInterval>;
}
