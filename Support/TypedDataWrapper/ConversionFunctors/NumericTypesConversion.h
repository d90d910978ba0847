#pragma once

#include <cstdint>
#include <cstring>

#include <sqltypes.h>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/DivideByPow10.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::Support
{
    class IConversionListener;
    class TDWExactNumericType;

    /// Conversions of exact numbers (NUMERIC, DECIMAL) into C values and text, shared by the
    /// exact, approximate, integer and character sources and by the C-to-SQL and SQL-to-SQL
    /// conversions. Outcomes other than success are posted to the listener.
    ///
    /// Text: an optional '-', the integer digits and, for a positive scale, '.' and exactly
    /// scale digits; a value below 1 has "0" before the point only with in_keepLeadingZero;
    /// a negative scale appends zeros. Only the characters that fit are ever produced, so a
    /// value with a huge exponent costs no more than its buffer.
    class NumericTypesConversion
    {
    public:
        static constexpr std::int32_t SQL_NUMERIC_STRUCT_SIZE = 19;

        /// Narrow text into the target (io_targetLength in: its length; out: the length of
        /// the whole text, also when it was cut). False, with numeric value out of range kind
        /// 2 and nothing written, when not even the integer digits (and the NUL with
        /// in_terminate) fit; a cut fraction posts string right truncation.
        static bool ConvertExactNumericToChar(
            const TDWExactNumericType& in_value,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener,
            bool in_keepLeadingZero,
            bool in_truncateZero,
            bool in_terminate);

        /// The same text in a wide encoding.
        static void ConvertExactNumericToWChar(
            const TDWExactNumericType& in_value,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            EncodingType in_encoding,
            IConversionListener& in_listener,
            bool in_keepLeadingZero,
            bool in_truncateZero,
            bool in_terminate);

        /// ConvertExactNumericToChar and ConvertExactNumericToWChar of a decimal128 of
        /// in_scale (16 bytes, little-endian two's complement) read where it lies: its digits
        /// written from the 128-bit magnitude, no value object. The same text and warnings.
        static bool ConvertDecimal128ToChar(
            const void* in_bytes,
            std::int16_t in_scale,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener,
            bool in_keepLeadingZero,
            bool in_truncateZero,
            bool in_terminate);

        static void ConvertDecimal128ToWChar(
            const void* in_bytes,
            std::int16_t in_scale,
            void* in_target,
            std::int32_t& io_targetLength,
            EncodingType in_encoding,
            IConversionListener& in_listener,
            bool in_keepLeadingZero,
            bool in_truncateZero,
            bool in_terminate);

        /// 0 or 1 into one byte (a fraction posts fractional truncation); a negative value or
        /// one of 2 or more posts numeric value out of range and writes nothing.
        static void ConvertExactNumericToBit(
            const TDWExactNumericType& in_value,
            void* in_target,
            IConversionListener& in_listener);

        /// SQL_NUMERIC_STRUCT of the precision and scale (a null target: nothing written).
        static void ConvertExactNumericToSqlNumeric(
            const TDWExactNumericType& in_value,
            void* in_target,
            std::int16_t in_precision,
            std::int16_t in_scale,
            IConversionListener& in_listener);

        /// ConvertExactNumericToSqlNumeric of a decimal128 of in_sourceScale (16 bytes,
        /// little-endian two's complement) read where it lies: by sign and magnitude with
        /// 128-bit rescaling, no value object unless the target's scale needs the general
        /// arithmetic. The same struct and the same warnings.
        static void ConvertDecimal128ToSqlNumeric(
            const void* in_bytes,
            std::int16_t in_sourceScale,
            void* in_target,
            std::int16_t in_precision,
            std::int16_t in_scale,
            IConversionListener& in_listener);

        /// The integer part in the width; false after posting numeric value out of range.
        static bool ConvertExactNumericToInt8(const TDWExactNumericType& in_value, IConversionListener& in_listener, std::int8_t& out_value);
        static bool ConvertExactNumericToUInt8(const TDWExactNumericType& in_value, IConversionListener& in_listener, std::uint8_t& out_value);
        static bool ConvertExactNumericToInt16(const TDWExactNumericType& in_value, IConversionListener& in_listener, std::int16_t& out_value);
        static bool ConvertExactNumericToUInt16(const TDWExactNumericType& in_value, IConversionListener& in_listener, std::uint16_t& out_value);
        static bool ConvertExactNumericToInt64(const TDWExactNumericType& in_value, IConversionListener& in_listener, std::int64_t& out_value);
        static bool ConvertExactNumericToUInt64(const TDWExactNumericType& in_value, IConversionListener& in_listener, std::uint64_t& out_value);

        /// The integer part in the width of T (an 8- to 64-bit integer), dropped toward zero;
        /// out_overflow when it does not fit.
        template <typename T>
        static T GetInteger(const TDWExactNumericType& in_value, bool& out_overflow);

        // The bodies of the NUMERIC and DECIMAL sources ------------------------------------

        /// Integer C types: the getter's value is written, overflow or not; overflow posts
        /// numeric value out of range, a dropped fraction fractional truncation.
        template <typename T>
        static void ToInteger(
            const TDWExactNumericType& in_value,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// SQL_C_FLOAT and SQL_C_DOUBLE.
        static void ToFloat(const TDWExactNumericType& in_value, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);
        static void ToDouble(const TDWExactNumericType& in_value, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener);

        /// A single-field interval (in_code 1 to 6).
        static void ToInterval(
            const TDWExactNumericType& in_value,
            std::int32_t in_code,
            std::int32_t in_leadingPrecision,
            std::int16_t in_secondsPrecision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        // The SQL_C_NUMERIC parameters -------------------------------------------------------

        /// The structure's value (its 16 magnitude bytes at in_sourceScale; positive only for
        /// a sign byte of 1) rescaled to in_targetScale by truncation into the exact value of
        /// the target. Dropped digits that are not 0, or a rescale overflow, post numeric
        /// value out of range (kind by sign). True when a result was posted.
        static bool ConvertCNumericToExactNumeric(
            const void* in_source,
            std::int16_t in_sourceScale,
            std::int16_t in_targetScale,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The structure's value into an INTERVAL SECOND: an integer part beyond 999,999,999
        /// or longer than the leading precision posts interval field overflow (kind 0) and
        /// writes nothing; the fraction keeps its first in_fractionPrecision digits, with
        /// fractional truncation (kind 1) when others were not 0.
        static void ConvertCNumericToSecondInterval(
            const void* in_source,
            std::int16_t in_sourceScale,
            std::int32_t in_leadingPrecision,
            std::int16_t in_fractionPrecision,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);
    };

    /// ConvertDecimal128ToSqlNumeric for decimal128 values of one source scale into structs
    /// of one precision and scale, what depends on those alone worked out once: a magnitude
    /// of 64 bits is cut by a multiplication (at most 19 digits; more leave nothing) or
    /// widened by one, everything else takes the general conversion. The same struct and
    /// the same warnings.
    class Decimal128NumericRescaler
    {
    public:
        Decimal128NumericRescaler(std::int16_t in_sourceScale, std::int16_t in_precision, std::int16_t in_scale);

        std::int16_t GetSourceScale() const noexcept
        {
            return m_sourceScale;
        }

        /// What ConvertQuietly did with a value.
        enum class Outcome : std::uint8_t
        {
            /// The struct is written as it stands.
            Written,
            /// The struct is written with the fraction cut: the value warns of a fractional
            /// truncation, TruncationOf its sign.
            Cut,
            /// Nothing was done: Convert gives the value's struct and outcomes.
            NotQuiet
        };

        /// The conversion of a value whose outcome is known without posting: a 64-bit
        /// magnitude that fits the precision is written and said to be cut or not, with
        /// out_isNegative its sign; any other value (out of range, 128 bits, the general
        /// arithmetic) is left to Convert, nothing written.
        [[gnu::always_inline]] Outcome ConvertQuietly(const void* in_bytes, void* in_target, bool& out_isNegative) const noexcept
        {
            if (Road::General == m_road)
            {
                return Outcome::NotQuiet;
            }
            const unsigned __int128 magnitude = TDWExactNumericType::Decimal128Magnitude(in_bytes, out_isNegative);
            if (0 != (magnitude >> 64))
            {
                return Outcome::NotQuiet;
            }
            auto value = static_cast<std::uint64_t>(magnitude);
            std::uint64_t remainder = 0;
            if (Road::Cut == m_road)
            {
                value = m_divider.Divide(value, remainder);
            }
            else if (Road::CutAll == m_road)
            {
                remainder = value;
                value = 0;
            }
            else if (value <= m_largestToMultiply)
            {
                value *= m_multiplier;
            }
            else
            {
                return Outcome::NotQuiet;
            }
            if (value > m_largest)
            {
                return Outcome::NotQuiet;
            }
            if (nullptr != in_target)
            {
                // Field by field where the application reads it: a struct made aside and
                // copied would be read back while still being stored.
                auto* numeric = static_cast<SQL_NUMERIC_STRUCT*>(in_target);
                numeric->precision = m_structPrecision;
                numeric->scale = m_structScale;
                numeric->sign = out_isNegative ? 0 : 1;
                const unsigned __int128 wide = value;
                std::memcpy(numeric->val, &wide, sizeof(wide));
            }
            return (0 != remainder) ? Outcome::Cut : Outcome::Written;
        }

        /// The shared fractional truncation outcome of a value of the sign.
        const ConversionResult& TruncationOf(bool in_isNegative) const noexcept
        {
            return *m_truncations[in_isNegative ? 1 : 0];
        }

        void Convert(const void* in_bytes, void* in_target, IConversionListener& in_listener) const
        {
            bool isNegative = false;
            const Outcome outcome = ConvertQuietly(in_bytes, in_target, isNegative);
            if (Outcome::Written == outcome)
            {
                return;
            }
            if (Outcome::Cut == outcome)
            {
                in_listener.PostWarning(TruncationOf(isNegative));
                return;
            }
            ConvertLoud(in_bytes, in_target, in_listener);
        }

    private:
        /// Convert of a value ConvertQuietly leaves: a 64-bit magnitude out of range posts
        /// numeric value out of range, anything else takes the general conversion.
        void ConvertLoud(const void* in_bytes, void* in_target, IConversionListener& in_listener) const;

        std::int16_t m_sourceScale;
        std::int16_t m_precision;
        std::int16_t m_scale;
        /// The struct's fields, as the general conversion clamps them.
        SQLCHAR m_structPrecision = 0;
        SQLSCHAR m_structScale = 0;
        /// How a 64-bit magnitude is rescaled: cut by 10^1 to 10^19 (m_divider), cut by
        /// 10^20 or more (nothing is left), multiplied by m_multiplier (10^0 to 10^19) when
        /// it is at most m_largestToMultiply, or not at all (the general conversion).
        enum class Road : std::uint8_t
        {
            General,
            Cut,
            CutAll,
            Widen
        };
        Road m_road = Road::General;
        Pow10Divider m_divider{1};
        std::uint64_t m_multiplier = 1;
        std::uint64_t m_largestToMultiply = 0;
        /// The largest rescaled magnitude the precision holds.
        std::uint64_t m_largest = 0;
        /// The shared fractional truncation outcomes of a positive and a negative value,
        /// looked up once.
        const ConversionResult* m_truncations[2] = {nullptr, nullptr};
    };
}
