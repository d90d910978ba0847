#pragma once

#include <charconv>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionListener.h"

namespace Kelvo::Support
{
    class TDWExactNumericType;

    /// The bodies of the eight integer sources (signed and unsigned TINYINT, SMALLINT,
    /// INTEGER, BIGINT). A value is handled as its sign and its magnitude, the magnitude
    /// negated as unsigned so that the most negative value of each width needs no wider
    /// type.
    class SqlIntegerToCFunctor
    {
    public:
        struct Value
        {
            bool m_isNegative;
            std::uint64_t m_magnitude;
        };

        /// The value of a source of type T.
        template <typename T>
        static Value Read(const void* in_source) noexcept
        {
            const T value = SqlToCSupport::Load<T>(in_source);
            if constexpr (std::is_signed_v<T>)
            {
                if (value < 0)
                {
                    return Value{true, 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))};
                }
            }
            return Value{false, static_cast<std::uint64_t>(value)};
        }

        /// Integer to integer C type: the value when it lies in the target's range, else
        /// numeric value out of range (kind 1 below, kind 0 above) and nothing written.
        template <typename TSource, typename TTarget>
        static void ToInteger(
            const void* in_source,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener)
        {
            io_targetLength = static_cast<std::int32_t>(sizeof(TTarget));
            const TSource value = SqlToCSupport::Load<TSource>(in_source);
            if (std::cmp_less(value, std::numeric_limits<TTarget>::min()))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::KIND_BELOW));
                return;
            }
            if (std::cmp_greater(value, std::numeric_limits<TTarget>::max()))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::KIND_ABOVE));
                return;
            }
            SqlToCSupport::Store<TTarget>(in_target, static_cast<TTarget>(value));
        }

        /// 0 and 1 as one byte; 2 or more numeric value out of range kind 0, a negative value
        /// kind 1.
        static void ToBit(Value in_value, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);

        /// The longest text, "-9223372036854775808" or "18446744073709551615".
        static constexpr std::int32_t MAX_TEXT_LENGTH = 20;

        /// Decimal text with a NUL into the smaller of the bound and the incoming length;
        /// numeric value out of range kind 2 when the text and its NUL do not fit. A buffer
        /// that holds any text of the type receives it directly.
        template <typename T>
        static void ToChar(
            const void* in_source,
            std::int32_t in_bufferLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener)
        {
            const std::int32_t capacity = SqlToCSupport::Capacity(in_bufferLength, io_targetLength);
            if ((nullptr != in_target) && (capacity > MAX_TEXT_LENGTH))
            {
                char* const target = static_cast<char*>(in_target);
                char* const end = std::to_chars(target, target + MAX_TEXT_LENGTH, SqlToCSupport::Load<T>(in_source)).ptr;
                *end = '\0';
                io_targetLength = static_cast<std::int32_t>(end - target);
                return;
            }
            io_targetLength = capacity;
            ToChar(Read<T>(in_source), capacity, in_target, io_targetLength, in_listener);
        }

        static void ToChar(
            Value in_value,
            std::int32_t in_bufferLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The same text widened into the encoding.
        static void ToWChar(
            Value in_value,
            std::int32_t in_bufferLength,
            EncodingType in_encoding,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// A single-field interval (in_code 1 to 6) with the leading precision.
        static void ToInterval(
            Value in_value,
            bool in_isSignedSource,
            std::int32_t in_code,
            std::int32_t in_leadingPrecision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// SQL_C_NUMERIC through the exact value of the source.
        static void ToNumeric(
            const TDWExactNumericType& in_value,
            std::int16_t in_precision,
            std::int16_t in_scale,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// Writes the decimal text of the value (at most 20 characters) and returns its
        /// length; no terminator.
        static std::int32_t FormatText(Value in_value, char* out_text) noexcept;
    };
}
