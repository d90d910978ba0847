#pragma once

#include <algorithm>
#include <climits>
#include <bit>
#include <cstdint>
#include <cstring>

#include "Support/TypedDataWrapper/ConversionUtilities.h"

// Small inline helpers of the SQL-to-C bodies.

namespace Kelvo::Support::SqlToCSupport
{
    static_assert(std::endian::native == std::endian::little, "values and C layouts are read as little-endian");

    /// The kinds carried by out-of-range, field-overflow and truncation results.
    inline constexpr std::int32_t KIND_ABOVE = 0;   ///< above the range (non-negative value)
    inline constexpr std::int32_t KIND_BELOW = 1;   ///< below the range (negative value)
    inline constexpr std::int32_t KIND_BUFFER = 2;  ///< does not fit the buffer

    /// Fractional truncation kinds: 1 for a non-negative value, 0 for a negative one.
    inline constexpr std::int32_t TruncationKind(bool in_isNegative) noexcept
    {
        return in_isNegative ? 0 : 1;
    }

    /// Out-of-range kinds: 1 for a negative value, 0 otherwise.
    inline constexpr std::int32_t RangeKind(bool in_isNegative) noexcept
    {
        return in_isNegative ? KIND_BELOW : KIND_ABOVE;
    }

    /// The bytes a body may use: the smaller of the bound buffer length and the length the
    /// call brings in, both as plain counts.
    inline std::int32_t Capacity(std::int32_t in_boundLength, std::int32_t in_incomingLength) noexcept
    {
        return std::min(
            ConversionUtilities::NormalizeTargetLength(in_boundLength),
            ConversionUtilities::NormalizeTargetLength(in_incomingLength));
    }

    /// A byte count as it is reported: the overflow marker beyond INT32_MAX.
    inline std::int32_t ReportedLength(std::int64_t in_length) noexcept
    {
        return (in_length > INT32_MAX) ? ConversionUtilities::LENGTH_OVERFLOW_MARKER
                                       : static_cast<std::int32_t>(in_length);
    }

    /// Reads a value of type T from a possibly unaligned address.
    template <typename T>
    inline T Load(const void* in_source) noexcept
    {
        T value;
        std::memcpy(&value, in_source, sizeof(T));
        return value;
    }

    /// Writes a value of type T to a possibly unaligned address; nothing for a null target.
    template <typename T>
    inline void Store(void* in_target, T in_value) noexcept
    {
        if (nullptr != in_target)
        {
            std::memcpy(in_target, &in_value, sizeof(T));
        }
    }

    /// Calls a conversion functor for one value the way every converter does: functors of
    /// interval text take the pad-leading-field flag they kept with each call.
    template <typename F, typename TListener>
    inline void CallFunctor(
        const F& in_functor,
        const void* in_source,
        std::int32_t in_sourceLength,
        void* in_target,
        std::int32_t& io_targetLength,
        TListener& in_listener)
    {
        if constexpr (requires { in_functor.GetPadLeadingIntervalField(); })
        {
            in_functor(in_source, in_sourceLength, in_target, io_targetLength, in_listener, in_functor.GetPadLeadingIntervalField());
        }
        else
        {
            in_functor(in_source, in_sourceLength, in_target, io_targetLength, in_listener);
        }
    }
}
