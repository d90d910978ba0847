#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "DSI/IHasher.h"

namespace Kelvo::DSI
{
    /// One representative of each class of approximate values the engine's comparison finds
    /// equal: 0.0 for both zeros, the quiet NaN for every NaN; any other value as it is.
    template <typename T>
    T CanonicalApproximate(T in_value)
    {
        if (0 == in_value)
        {
            return T(0);
        }
        return std::isnan(in_value) ? std::numeric_limits<T>::quiet_NaN() : in_value;
    }

    /// Hashes a REAL (T float) or FLOAT/DOUBLE (T double) value as stored in row buffers,
    /// so that values the engine's comparison finds equal hash alike: -0.0 as 0.0, and every
    /// NaN as one value (NaN equals NaN in joins and groups, as on the server).
    template <typename T>
    class ApproximateNumericHasher : public IHasher
    {
        static_assert((sizeof(T) == 4) || (sizeof(T) == 8), "float or double");

    public:
        ApproximateNumericHasher() = default;
        ~ApproximateNumericHasher() override;

        /// A non-null buffer of another length than sizeof(T) fails an assertion; the buffer
        /// need not be aligned. NULL hashes as the seed.
        std::uint64_t Hash(const void* in_buffer, std::uint32_t in_length) override;

        void SetSeed(std::uint32_t in_seed) override
        {
            m_seed = in_seed;
        }

    private:
        std::uint32_t m_seed = 0;
    };

    extern template class ApproximateNumericHasher<float>;
    extern template class ApproximateNumericHasher<double>;
}
