#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
    class TDWExactNumericType;

    /// Tags naming the text and byte representations of the SQL-to-SQL converter templates
    /// (the code-unit size of wide text comes from the holder's encoding, never from a C++
    /// character type).
    struct NarrowText {};
    struct WideText {};
    struct BinaryBytes {};

    /// What the SQL-to-SQL converters share: reading and writing fixed-size values and the
    /// results of their outcomes.
    namespace SqlToSqlSupport
    {
        using Result = std::unique_ptr<ConversionResult>;

        inline constexpr std::int32_t KIND_ABOVE = CONV_INFO_ABOVE;
        inline constexpr std::int32_t KIND_BELOW = CONV_INFO_BELOW;
        inline constexpr std::int32_t KIND_NOT_GIVEN = CONV_INFO_NOT_GIVEN;

        template <typename T>
        T Load(const SqlData& in_source)
        {
            T value;
            std::memcpy(&value, in_source.GetBuffer(), sizeof(T));
            return value;
        }

        /// Sizes the fixed target and writes the value.
        template <typename T>
        void Store(SqlData& io_target, const T& in_value)
        {
            io_target.SetLength(sizeof(T));
            std::memcpy(io_target.GetBuffer(), &in_value, sizeof(T));
        }

        inline Result OutOfRange(std::int32_t in_kind)
        {
            return ConversionResult::MAKE_NEW_NUMERIC_OUT_OF_RANGE(in_kind);
        }

        /// Fraction dropped: kind 1 for a value positive or zero, 0 for a negative one.
        inline Result FractionDropped(bool in_isNegative)
        {
            return ConversionResult::MAKE_NEW_FRACTIONAL_TRUNCATION(in_isNegative ? 0 : 1);
        }

        inline Result OutOfRangeBySign(bool in_isNegative)
        {
            return OutOfRange(in_isNegative ? KIND_BELOW : KIND_ABOVE);
        }

        /// Brings an exact value to the target's scale, rounding half away from zero where
        /// non-zero digits go (reported as fractional truncation), and checks its integer digits against precision minus scale, for
        /// NUMERIC and DECIMAL alike (numeric value out of range).
        Result FitExactToTarget(TDWExactNumericType& io_value, const SqlTypeMetadata& in_targetMeta);

        /// Fits the exact value to the target's precision and scale and stores it unless it
        /// is out of range.
        Result StoreFitted(TDWExactNumericType in_value, SqlData& io_target);

        /// A float or double into a NUMERIC or DECIMAL target (a float keeps at most 9
        /// significant digits, a double 17); NaN and infinities are out of range.
        Result ApproxNumToNumeric(float in_value, SqlData& io_target);
        Result ApproxNumToNumeric(double in_value, SqlData& io_target);

        /// Bytes of one code unit of the holder's encoding.
        std::uint32_t CodeUnitSize(EncodingType in_encoding);

        /// Writes in_count ASCII characters into a character or wide-character target in its
        /// encoding (length and buffer in 64 bits: a text above the holder's limit fails).
        /// True when the conversion failed.
        bool ToUnicodeString(const char* in_source, std::size_t in_count, SqlData& io_target, bool in_nulTerminate);

        /// Writes text into a narrow or wide target whole, or reports numeric value out of
        /// range kind 2 (nothing written).
        Result WriteWholeText(const char* in_text, std::size_t in_count, SqlData& io_target, bool in_wide);

        /// The text of a finite or special double (or of a float, with in_isSingle), as the
        /// approximate-to-text converters write it: the shortest digits that read back as the
        /// value, in the server's form ("0.1", "-0.0", "1.0E7", "4.9E-324", "Infinity");
        /// returns the length and, in out_mustFit, the characters that must fit.
        std::size_t ApproxText(double in_value, bool in_isSingle, char* out_text, std::size_t& out_mustFit);

        /// Approximate value into narrow or wide text, cut on the right with fractional
        /// truncation when the integer part fits but the rest does not.
        Result ApproxToText(double in_value, bool in_isSingle, SqlData& io_target, bool in_wide);

        /// Text to a bit, and to a float or double (special words, blanks, parse errors).
        Result StringToBit(const char* in_text, std::size_t in_length, std::uint8_t& out_value);
        Result StringToApproxNum(const char* in_text, std::size_t in_length, bool in_isDouble, void* out_value);
        Result TextToExact(const char* in_text, std::size_t in_length, SqlData& io_target);

        /// Text of the source holder as ASCII: a narrow source as it is, a wide one narrowed
        /// (false when a character is not ASCII).
        bool SourceAscii(const SqlData& in_source, bool in_wide, std::unique_ptr<char[]>& out_holder, const char*& out_text, std::size_t& out_length);

        /// Exact value into narrow or wide text.
        Result ExactToText(const TDWExactNumericType& in_value, SqlData& io_target, bool in_wide, bool in_keepLeadingZero, bool in_truncateZero);

        /// Binary bytes as upper-case hexadecimal text into a narrow or wide target; the
        /// length never exceeds what was written.
        Result BinaryToText(const SqlData& in_source, SqlData& io_target, bool in_wide);
    }
}
