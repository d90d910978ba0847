/*
 * Hashes a float or double from a raw buffer by the bytes of its canonical value; a null buffer
 * gives the bare seed.
 */
#include "DSI/ApproximateNumericHasher.h"

#include <cstring>

#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/HashBytes.h"

namespace Kelvo::DSI
{
    template <typename T>
    ApproximateNumericHasher<T>::~ApproximateNumericHasher() = default;

    template <typename T>
    std::uint64_t ApproximateNumericHasher<T>::Hash(const void* in_buffer, std::uint32_t in_length)
    {
        if (nullptr == in_buffer)
        {
            return m_seed;
        }
        KELVO_ASSERT(sizeof(T) == in_length);
        T value;
        // Copied because in_buffer need not be aligned for T.
        std::memcpy(&value, in_buffer, sizeof(T));
        value = CanonicalApproximate(value);
        return Support::HashBytes(&value, sizeof(T), m_seed);
    }

    // The member bodies are visible only here, so each supported type must be instantiated here to
    // link.
    template class ApproximateNumericHasher<float>;
    template class ApproximateNumericHasher<double>;
}
