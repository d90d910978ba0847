/*
 * Hashes an exact numeric from a row buffer by copying it into a local object and calling that
 * object's hash with the seed.
 */
#include "DSI/ExactNumericHasher.h"

#include <cstring>
#include <type_traits>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::DSI
{
    using Kelvo::Support::TDWExactNumericType;

    ExactNumericHasher::~ExactNumericHasher() = default;

    std::uint64_t ExactNumericHasher::Hash(const void* in_buffer, std::uint32_t in_length)
    {
        static_assert(std::is_trivially_copyable_v<TDWExactNumericType>, "values are copied out of row buffers");
        // A null buffer passes with whatever length.
        KELVO_ASSERT(!in_buffer || (in_length == sizeof(TDWExactNumericType)));
        if (nullptr == in_buffer)
        {
            // NULL values all hash to the seed itself.
            return m_seed;
        }
        // Row buffers need not be aligned for the class.
        TDWExactNumericType value;
        std::memcpy(static_cast<void*>(&value), in_buffer, sizeof(TDWExactNumericType));
        return value.Hash(m_seed);
    }
}
