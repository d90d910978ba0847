#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Support/TypedDataWrapper/LargeInteger.h"

// The ODBC exact numeric struct (sqltypes.h), kept out of this widely included header.
struct tagSQL_NUMERIC_STRUCT;

namespace Kelvo::Support
{
    class kelvo_wstring;

    /// The value of SQL NUMERIC and DECIMAL items: sign x magnitude x 10^exponent with a
    /// magnitude of up to 135 decimal digits (134 from text) and a signed exponent; the
    /// scale is -exponent.
    ///
    /// The exponent is not normalised: text keeps its fraction digits (1.50 is 150 x 10^-2)
    /// and an integer's trailing zeros go into the exponent (1500 is 15 x 10^2). Equal values
    /// of different scales compare equal, hash alike and have the same sort key. Zero has no
    /// sign: every operation that makes a zero magnitude gives it sign +1, so -m of zero,
    /// m - m, a negative rounded or cast to zero, and text such as "-0.00" are all plain
    /// zero (a stored value of another origin with sign -1 and no magnitude still reads as
    /// zero).
    ///
    /// The invalid flag records that a non-throwing Set failed (or that text had more than
    /// 134 digits). Copies carry it, a later successful Set or an assignment of a number
    /// clears it. Operations never consult it: callers test IsValid.
    class TDWExactNumericType
    {
    public:
        /// Most significant digits accepted from text.
        static constexpr std::uint16_t MAX_NUMERIC_DIGITS = 134;

        /// Largest exponent magnitude of a product, a quotient or a value built from an
        /// integer and a scale; beyond it they raise "TDWNumericArithmeticError". Text gives
        /// at most 32767, so the product of any two values read from text stays within it,
        /// while repeated products cannot make a value whose text fills gigabytes.
        static constexpr std::int32_t MAX_EXPONENT = 65535;

        /// Buffer length GetSortKey requires.
        static constexpr std::size_t SORT_KEY_BUFFER_LENGTH = 140;

        /// Longest sort key: sign, adjusted exponent, 68 digit pairs, terminator.
        static constexpr std::size_t MAX_SORT_KEY_LENGTH = 74;

        /// Length of the sort key of zero (and the shortest key).
        static constexpr std::size_t ZERO_SORT_KEY_LENGTH = 6;

        /// Largest byte length of the magnitude bytes given to the byte form of Set.
        static constexpr std::int16_t MAX_MAGNITUDE_BYTES = 55;

        // Construction ----------------------------------------------------------------------

        /// Zero: exponent 0, sign +1.
        TDWExactNumericType() noexcept;

        TDWExactNumericType(std::int8_t in_value);
        TDWExactNumericType(std::int16_t in_value);
        TDWExactNumericType(std::int32_t in_value);
        TDWExactNumericType(std::int64_t in_value);
        TDWExactNumericType(std::uint8_t in_value);
        TDWExactNumericType(std::uint16_t in_value);
        TDWExactNumericType(std::uint32_t in_value);
        TDWExactNumericType(std::uint64_t in_value);

        /// The integer with exponent -in_scale; a scale beyond MAX_EXPONENT raises the
        /// arithmetic error ("Scale").
        TDWExactNumericType(std::int8_t in_value, std::int32_t in_scale);
        TDWExactNumericType(std::int16_t in_value, std::int32_t in_scale);
        TDWExactNumericType(std::int32_t in_value, std::int32_t in_scale);
        TDWExactNumericType(std::int64_t in_value, std::int32_t in_scale);

        /// Magnitude in_value, exponent -in_scale, sign -1 when in_sign is negative; a scale
        /// beyond MAX_EXPONENT raises the arithmetic error ("Scale").
        TDWExactNumericType(std::uint8_t in_value, std::int32_t in_scale, std::int16_t in_sign);
        TDWExactNumericType(std::uint16_t in_value, std::int32_t in_scale, std::int16_t in_sign);
        TDWExactNumericType(std::uint32_t in_value, std::int32_t in_scale, std::int16_t in_sign);
        TDWExactNumericType(std::uint64_t in_value, std::int32_t in_scale, std::int16_t in_sign);

        /// FromFloat / FromDouble: NaN and infinities raise.
        TDWExactNumericType(float in_value);
        TDWExactNumericType(double in_value);

        /// Set of the text.
        TDWExactNumericType(const char* in_text, std::size_t in_length, bool in_throwOnError);
        TDWExactNumericType(const kelvo_wstring& in_text, bool in_throwOnError);

        /// The 16 value bytes of the struct with the given scale (the struct's own scale byte
        /// is not read), positive when its sign byte is 1. Raises on failure.
        TDWExactNumericType(const tagSQL_NUMERIC_STRUCT& in_numeric, std::int32_t in_scale);

        /// Decodes a key written by GetSortKey. The flag is not read. A malformed key (too
        /// short, too long, a bad digit) fails an assertion.
        TDWExactNumericType(const std::uint8_t* in_sortKeyBuff, std::size_t in_sortKeyLength, bool in_unused);

        TDWExactNumericType(const TDWExactNumericType& in_other) = default;
        TDWExactNumericType& operator=(const TDWExactNumericType& in_other) = default;

        /// As the matching constructor; the invalid flag is cleared.
        TDWExactNumericType& operator=(std::int8_t in_value);
        TDWExactNumericType& operator=(std::uint8_t in_value);
        TDWExactNumericType& operator=(std::int16_t in_value);
        TDWExactNumericType& operator=(std::uint16_t in_value);
        TDWExactNumericType& operator=(std::int32_t in_value);
        TDWExactNumericType& operator=(std::uint32_t in_value);
        TDWExactNumericType& operator=(std::int64_t in_value);
        TDWExactNumericType& operator=(std::uint64_t in_value);
        TDWExactNumericType& operator=(float in_value);
        TDWExactNumericType& operator=(double in_value);

        // Text ------------------------------------------------------------------------------

        /// Parses the text (FromString). With in_throwOnError clear a failure sets the
        /// invalid flag instead of raising and leaves the value as it was; a success clears
        /// the flag.
        void Set(const std::string& in_text, bool in_throwOnError);
        void Set(const kelvo_wstring& in_text, bool in_throwOnError);
        void Set(const char* in_text, std::size_t in_length, bool in_throwOnError);

        /// Parses decimal text: an optional sign, digits with at most one '.', and an
        /// optional exponent ('e' or 'E', an int16). Raises "TDWNumericStringError" for bad
        /// text and "TDWNumericOutOfRangeError" (also setting the invalid flag) for more
        /// than 134 significant digits. The text need not be terminated.
        void FromString(const char* in_text, std::size_t in_length);

        /// Writes the text, NUL-terminated, and returns its length: '-' for a negative
        /// value, no exponent, the scale's fraction digits; "0" before the point of a value
        /// below one only when in_keepLeadingZero is set; zero never has a sign.
        std::size_t ToCharArray(char* out_buffer, std::size_t in_bufferSize, bool in_keepLeadingZero) const;

        /// Characters ToCharArray needs, terminator included.
        std::size_t GetCharArraySize(bool in_keepLeadingZero) const;

        std::string ToString(bool in_keepLeadingZero) const;

        // Keys, hashes, comparison ----------------------------------------------------------

        /// Writes a key (at most MAX_SORT_KEY_LENGTH bytes) whose byte order (memcmp) is the
        /// order of the values; equal values of any scale have equal keys. The buffer must
        /// hold SORT_KEY_BUFFER_LENGTH bytes. Returns the key length.
        std::size_t GetSortKey(std::uint8_t* out_sortKeyBuffer, std::size_t in_lengthSortKeyBuffer) const;

        /// 64-bit hash of the canonical text; equal values of any scale hash alike.
        std::uint64_t Hash(std::uint32_t in_seed) const;

        /// -1, 0 or 1.
        int Compare(const TDWExactNumericType& in_other) const;

        bool operator==(const TDWExactNumericType& in_other) const;
        bool operator!=(const TDWExactNumericType& in_other) const;
        bool operator<(const TDWExactNumericType& in_other) const;
        bool operator<=(const TDWExactNumericType& in_other) const;
        bool operator>(const TDWExactNumericType& in_other) const;
        bool operator>=(const TDWExactNumericType& in_other) const;

        bool operator==(std::int32_t in_other) const;
        bool operator<(std::int32_t in_other) const;
        bool operator>(std::int32_t in_other) const;
        bool operator>=(std::int32_t in_other) const;

        // Inspection ------------------------------------------------------------------------

        bool IsZero() const noexcept
        {
            return m_magnitude.IsZero();
        }

        /// True for sign +1 and for every zero.
        bool IsPositive() const noexcept
        {
            return (0 < m_sign) || m_magnitude.IsZero();
        }

        bool IsValid() const noexcept
        {
            return !m_isInvalid;
        }

        std::int32_t GetScale() const noexcept
        {
            return -m_exponent;
        }

        std::int32_t GetExponent() const noexcept
        {
            return m_exponent;
        }

        const LargeInteger& GetMagnitude() const noexcept
        {
            return m_magnitude;
        }

        /// Byte offsets of the stored exponent, magnitude, sign and invalid flag, for layout
        /// descriptions of value buffers (type descriptors).
        static constexpr std::size_t GetExponentOffset() noexcept;
        static constexpr std::size_t GetMagnitudeOffset() noexcept;
        static constexpr std::size_t GetSignOffset() noexcept;
        static constexpr std::size_t GetInvalidFlagOffset() noexcept;

        /// Digits + exponent for an exponent of 0 or more, else the larger of the digit
        /// count and -exponent (capped at 65535).
        std::uint16_t GetPrecision() const;

        /// Flips the sign of a non-zero value; zero stays unsigned.
        void Negate() noexcept
        {
            if (!m_magnitude.IsZero())
            {
                m_sign = static_cast<std::int8_t>(-m_sign);
            }
        }

        // Scale -----------------------------------------------------------------------------

        /// Rescales to in_scale by truncation. Returns true when non-zero digits were
        /// dropped. Dropping integer digits (for a negative scale) or a multiplication
        /// overflow sets out_overflow and leaves the value unchanged.
        bool SetScale(std::int16_t in_scale, bool& out_overflow);

        /// As above, raising "TDWNumericArithmeticError" (value text, "SetScale") on
        /// overflow.
        bool SetScale(std::int16_t in_scale);

        /// Rescales rounding half away from zero; an overflow raises (parameter "Round").
        void Round(std::int16_t in_scale);

        /// Rescales dropping digits; an overflow raises (parameter "Truncate").
        void Truncate(std::int16_t in_scale);

        /// Fits the value to a declared precision and scale by truncation; raises the range
        /// error when in_precision < in_scale or the value needs more digits.
        void Adjust(std::uint16_t in_precision, std::int16_t in_scale, bool* out_truncated = nullptr);

        /// Checks a stored value: its buffer length, magnitude and sign.
        static void Validate(const void* in_data, std::size_t in_length);

        // Arithmetic ------------------------------------------------------------------------

        TDWExactNumericType operator+(const TDWExactNumericType& in_other) const;
        TDWExactNumericType operator+(std::int32_t in_other) const;
        TDWExactNumericType operator-(const TDWExactNumericType& in_other) const;

        /// An exponent sum beyond MAX_EXPONENT raises the arithmetic error ("*").
        TDWExactNumericType operator*(const TDWExactNumericType& in_other) const;
        TDWExactNumericType operator*(std::int32_t in_other) const;
        TDWExactNumericType operator*(std::uint32_t in_other) const;
        TDWExactNumericType operator*(std::uint64_t in_other) const;

        /// About 134 significant digits, truncated. A zero dividend gives zero; a zero
        /// divisor raises the "Divide" argument error; a result exponent beyond MAX_EXPONENT
        /// raises the arithmetic error ("/").
        TDWExactNumericType operator/(const TDWExactNumericType& in_other) const;
        TDWExactNumericType operator/(std::uint64_t in_other) const;

        /// Remainder with the sign of the dividend.
        TDWExactNumericType operator%(const TDWExactNumericType& in_other) const;

        TDWExactNumericType& operator+=(const TDWExactNumericType& in_other);
        TDWExactNumericType& operator/=(const TDWExactNumericType& in_other);
        TDWExactNumericType& operator*=(std::int32_t in_other);

        // Conversions -----------------------------------------------------------------------

        /// A decimal128 of in_scale: 16 bytes, little-endian two's complement.
        void SetFromDecimal128(const void* in_bytes, std::int16_t in_scale);

        /// A decimal128's 16 bytes as magnitude and sign. The magnitude is negated as an
        /// unsigned number, so the smallest value, -2^127, keeps its magnitude 2^127.
        static unsigned __int128 Decimal128Magnitude(const void* in_bytes, bool& out_isNegative) noexcept
        {
            unsigned __int128 magnitude = 0;
            std::memcpy(&magnitude, in_bytes, sizeof(magnitude));
            out_isNegative = 0 != (magnitude >> 127);
            return out_isNegative ? ~magnitude + 1 : magnitude;
        }

        /// Sets magnitude (little-endian bytes), exponent -in_scale and sign. A negative
        /// length or one above MAX_MAGNITUDE_BYTES raises the range error, or with
        /// in_throwOnError clear sets the invalid flag and changes nothing else. A success
        /// clears the flag.
        void Set(const std::uint8_t* in_bytes, std::int16_t in_length, bool in_isPositive, std::int16_t in_scale,
                 bool in_throwOnError);

        /// The integer part, truncated toward zero; overflow sets the flag and returns 0.
        std::int8_t GetInt8(bool& out_overflow) const;
        std::int16_t GetInt16(bool& out_overflow) const;
        std::int32_t GetInt32(bool& out_overflow) const;
        std::int64_t GetInt64(bool& out_overflow) const;
        std::uint8_t GetUInt8(bool& out_overflow) const;
        std::uint16_t GetUInt16(bool& out_overflow) const;
        std::uint32_t GetUInt32(bool& out_overflow) const;
        std::uint64_t GetUInt64(bool& out_overflow) const;

        /// As above, raising the range error on overflow.
        std::uint32_t GetUInt32() const;
        std::uint64_t GetUInt64() const;

        /// The nearest double; an infinite result sets the flag (or raises) and gives 0.
        double GetDouble(bool& out_overflow) const;
        double GetDouble() const;

        /// The float with a significand rounded half up on the bit below it; an exponent
        /// outside the float range, or a non-zero value that becomes zero, sets the flag.
        float GetSingle(bool& out_overflow) const;

        /// The first in_digitCount digits after the point; out_truncated when non-zero
        /// digits follow them.
        std::uint32_t GetFraction(std::int32_t in_digitCount, bool& out_truncated, bool& out_overflow) const;

        /// True when a non-zero digit stands after the point.
        bool HasFractionalPart() const;

        /// Fills the struct for the precision and scale (truncating extra fraction digits)
        /// with the value's sign. A value that does not fit sets out_overflow and leaves the
        /// struct unwritten.
        void ToSqlNumericStruct(tagSQL_NUMERIC_STRUCT& out_numericStruct, std::int16_t in_precision,
                                std::int16_t in_scale, bool& out_overflow, bool& out_truncated) const;

        /// ToSqlNumericStruct of the value in_magnitude × 10^in_exponent (sign +1 when
        /// in_isPositive) without a value object, for a magnitude held in 128 bits (a
        /// decimal128 read where it lies): the same struct, overflow and truncation. False
        /// (nothing written) when the value needs the general arithmetic; the caller then
        /// takes ToSqlNumericStruct on the value.
        static bool ToSqlNumericStructFrom128(unsigned __int128 in_magnitude, bool in_isPositive, std::int32_t in_exponent,
                                              tagSQL_NUMERIC_STRUCT& out_numericStruct, std::int16_t in_precision,
                                              std::int16_t in_scale, bool& out_overflow, bool& out_truncated);

        /// The shortest decimal of 17 (double) or 9 (float) significant digits, rounded half
        /// up; NaN and infinities raise the range error.
        void FromDouble(double in_value);
        void FromFloat(float in_value);

    private:
        /// Takes a magnitude, exponent and sign as they are, but a zero magnitude is unsigned.
        TDWExactNumericType(const LargeInteger& in_magnitude, std::int32_t in_exponent, std::int8_t in_sign) noexcept;

        /// Sign +1 for a zero magnitude: zero has no sign.
        void DropSignOfZero() noexcept
        {
            if (m_magnitude.IsZero())
            {
                m_sign = 1;
            }
        }

        /// The value with its magnitude scaled down by its trailing zeros.
        TDWExactNumericType Normalized() const;

        template <typename T>
        T GetInteger(bool& out_overflow) const;

        /// value = sign x magnitude x 10^exponent
        std::int32_t m_exponent;
        LargeInteger m_magnitude;
        std::int8_t m_sign;
        bool m_isInvalid;
    };

    constexpr std::size_t TDWExactNumericType::GetExponentOffset() noexcept
    {
        return offsetof(TDWExactNumericType, m_exponent);
    }

    constexpr std::size_t TDWExactNumericType::GetMagnitudeOffset() noexcept
    {
        return offsetof(TDWExactNumericType, m_magnitude);
    }

    constexpr std::size_t TDWExactNumericType::GetSignOffset() noexcept
    {
        return offsetof(TDWExactNumericType, m_sign);
    }

    constexpr std::size_t TDWExactNumericType::GetInvalidFlagOffset() noexcept
    {
        return offsetof(TDWExactNumericType, m_isInvalid);
    }
}
