#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Kelvo::Support
{
    namespace Impl
    {
        /// Reason texts of the four checks of a numeric cast, in the order they run.
        inline constexpr const char* NUMERIC_CAST_NEGATIVE_TO_UNSIGNED = "trying to assign a negative number to an unsigned type.";
        inline constexpr const char* NUMERIC_CAST_BELOW_MINIMUM = "due to being outside the minimum bound of the new type.";
        inline constexpr const char* NUMERIC_CAST_ABOVE_MAXIMUM = "due to being outside the maximum bound of the new type.";
        inline constexpr const char* NUMERIC_CAST_OUTSIDE_BOUND = "due to being outside the bound of the new type.";

        /// The readable name of a type (demangled).
        std::string GetTypeName(const std::type_info& in_type);

        /// Traces and throws the "NumberCastError" ErrorException.
        [[noreturn]] void ThrowNumberCastError(
            const char* in_function,
            int in_line,
            const std::string& in_valueText,
            const std::string& in_sourceTypeName,
            const std::string& in_destinationTypeName,
            const char* in_file,
            const char* in_reason);

        /// Reports the failed cast on stderr and the trace and ends the process.
        [[noreturn]] void AbortNumberCastError(
            const char* in_function,
            int in_line,
            const std::string& in_valueText,
            const std::string& in_sourceTypeName,
            const std::string& in_destinationTypeName,
            const char* in_file,
            const char* in_reason) noexcept;

        /// The first failing check of a cast of in_value to TDest, or null when it fits.
        template <typename TDest, typename TSrc>
        constexpr const char* FindNumericCastFailure(TSrc in_value) noexcept
        {
            static_assert(std::is_integral_v<TDest> && std::is_integral_v<TSrc>, "integer casts only");
            if constexpr (std::is_signed_v<TSrc> && std::is_unsigned_v<TDest>)
            {
                if (in_value < 0)
                {
                    return NUMERIC_CAST_NEGATIVE_TO_UNSIGNED;
                }
            }
            if (std::cmp_less(in_value, std::numeric_limits<TDest>::min()))
            {
                return NUMERIC_CAST_BELOW_MINIMUM;
            }
            // A signed 64-bit count narrowed to an unsigned 32-bit one (the file layer's byte
            // counts) is refused by the round-trip check below, with its own text.
            constexpr bool isCountNarrowing = std::is_signed_v<TSrc> && (8 == sizeof(TSrc)) &&
                                              std::is_unsigned_v<TDest> && (4 == sizeof(TDest));
            if (!isCountNarrowing && std::cmp_greater(in_value, std::numeric_limits<TDest>::max()))
            {
                return NUMERIC_CAST_ABOVE_MAXIMUM;
            }
            if (static_cast<TSrc>(static_cast<TDest>(in_value)) != in_value)
            {
                return NUMERIC_CAST_OUTSIDE_BOUND;
            }
            return nullptr;
        }

        template <typename TSrc>
        std::string NumericValueText(TSrc in_value)
        {
            if constexpr (std::is_same_v<TSrc, bool>)
            {
                return in_value ? "1" : "0";
            }
            else if constexpr (std::is_signed_v<TSrc>)
            {
                return std::to_string(static_cast<long long>(in_value));
            }
            else
            {
                return std::to_string(static_cast<unsigned long long>(in_value));
            }
        }

        /// Does nothing when the check passed; otherwise throws "NumberCastError".
        template <typename TDest, typename TSrc>
        void CheckNumericCastBound(
            bool in_passed,
            const char* in_function,
            int in_line,
            TSrc in_value,
            const char* in_file,
            const char* in_reason)
        {
            if (!in_passed)
            {
                ThrowNumberCastError(
                    in_function,
                    in_line,
                    NumericValueText(in_value),
                    GetTypeName(typeid(TSrc)),
                    GetTypeName(typeid(TDest)),
                    in_file,
                    in_reason);
            }
        }
    }

    /// The integer value converted to TDest; throws an ErrorException with the Support key
    /// "NumberCastError" (value, types, failed check and call site as parameters) when it
    /// does not fit. Casts that always fit cost nothing at run time.
    template <typename TDest, typename TSrc>
    TDest NumericCast(TSrc in_value, const char* in_function, const char* in_file, int in_line)
    {
        const char* failure = Impl::FindNumericCastFailure<TDest>(in_value);
        Impl::CheckNumericCastBound<TDest>(nullptr == failure, in_function, in_line, in_value, in_file, failure);
        return static_cast<TDest>(in_value);
    }

    /// As NumericCast, for code that must not throw: a value that does not fit ends the
    /// process.
    template <typename TDest, typename TSrc>
    TDest NumericCastOrAbort(TSrc in_value, const char* in_function, const char* in_file, int in_line) noexcept
    {
        const char* failure = Impl::FindNumericCastFailure<TDest>(in_value);
        if (nullptr != failure)
        {
            Impl::AbortNumberCastError(
                in_function,
                in_line,
                Impl::NumericValueText(in_value),
                Impl::GetTypeName(typeid(TSrc)),
                Impl::GetTypeName(typeid(TDest)),
                in_file,
                failure);
        }
        return static_cast<TDest>(in_value);
    }
}

/// NumericCast with the caller's position.
#define KELVO_NUMERIC_CAST(in_type, in_value) \
    ::Kelvo::Support::NumericCast<in_type>((in_value), __func__, __FILE__, __LINE__)

/// NumericCastOrAbort with the caller's position.
#define KELVO_NUMERIC_CAST_OR_ABORT(in_type, in_value) \
    ::Kelvo::Support::NumericCastOrAbort<in_type>((in_value), __func__, __FILE__, __LINE__)
