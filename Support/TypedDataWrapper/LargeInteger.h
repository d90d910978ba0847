#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Kelvo::Support
{
    /// An unsigned integer of up to 448 bits (135 decimal digits) held in a fixed array of
    /// 32-bit words on the stack; it never allocates. It carries the digits of the exact
    /// decimal value, which keeps sign and scale itself.
    ///
    /// The value is always normalised: words at and above m_wordCount are zero and the top
    /// word in use is not zero (zero has no words in use).
    ///
    /// Sums and products that need a fifteenth word raise the "Add" / "Multiply" arithmetic
    /// error; an operation that raises leaves its operands unchanged.
    class LargeInteger
    {
    public:
        /// Number of 32-bit words of the magnitude.
        static constexpr std::uint16_t WORD_ARRAY_SIZE = 14;

        /// Decimal digits of the largest value, 2^448 - 1.
        static constexpr std::uint16_t MAX_DIGITS = 135;

        /// Bytes of an ODBC SQL_NUMERIC_STRUCT value.
        static constexpr std::size_t NUMERIC_BYTES = 16;

        /// Zero.
        constexpr LargeInteger() noexcept : m_wordArray{}, m_wordCount(0)
        {
        }

        LargeInteger(std::uint8_t in_value) noexcept;
        LargeInteger(std::uint16_t in_value) noexcept;
        LargeInteger(std::uint32_t in_value) noexcept;
        LargeInteger(std::uint64_t in_value) noexcept;

        /// The absolute value: callers keep the sign themselves.
        LargeInteger(std::int32_t in_value) noexcept;
        LargeInteger(std::int64_t in_value) noexcept;

        /// Copies in_wordCount words, least significant first, and drops high zero words.
        /// A count above WORD_ARRAY_SIZE fails an assertion.
        LargeInteger(const std::uint32_t* in_wordArray, std::uint16_t in_wordCount);

        /// Takes the first in_wordCount (at most WORD_ARRAY_SIZE) of the given words; the
        /// form that compile-time tables use.
        constexpr LargeInteger(
            std::uint16_t in_wordCount,
            const std::array<std::uint32_t, WORD_ARRAY_SIZE>& in_words) noexcept :
            m_wordArray{},
            m_wordCount(0)
        {
            const std::uint16_t count = (in_wordCount > WORD_ARRAY_SIZE) ? WORD_ARRAY_SIZE : in_wordCount;
            for (std::uint16_t i = 0; i < count; ++i)
            {
                m_wordArray[i] = in_words[i];
            }
            m_wordCount = count;
            while ((0 < m_wordCount) && (0 == m_wordArray[m_wordCount - 1]))
            {
                --m_wordCount;
            }
        }

        /// Decimal digits, as FromString.
        LargeInteger(const char* in_digits, std::size_t in_length);

        constexpr LargeInteger(const LargeInteger& in_other) noexcept = default;
        constexpr LargeInteger& operator=(const LargeInteger& in_other) noexcept = default;

        // Arithmetic ------------------------------------------------------------------------

        LargeInteger operator+(const LargeInteger& in_other) const;

        /// Requires *this >= in_other; otherwise raises the "Subtract" argument error.
        LargeInteger operator-(const LargeInteger& in_other) const;

        LargeInteger operator*(const LargeInteger& in_other) const;
        LargeInteger operator*(std::uint32_t in_other) const;
        LargeInteger operator*(std::uint64_t in_other) const;
        LargeInteger& operator*=(const LargeInteger& in_other);
        LargeInteger& operator*=(std::uint32_t in_other);

        /// Truncated quotient; a zero divisor raises the "Divide" argument error.
        LargeInteger operator/(const LargeInteger& in_other) const;

        /// Remainder; a zero divisor raises the "Modulus" argument error.
        LargeInteger operator%(const LargeInteger& in_other) const;

        bool operator==(const LargeInteger& in_other) const noexcept;
        bool operator<(const LargeInteger& in_other) const noexcept;
        bool operator>(const LargeInteger& in_other) const noexcept;

        /// True when the value is greater; always true for a negative argument.
        bool operator>(std::int32_t in_other) const noexcept;

        // Inspection ------------------------------------------------------------------------

        /// Number of decimal digits; 1 for zero. Never divides.
        std::uint16_t CountDigits() const;

        constexpr bool IsZero() const noexcept
        {
            return 0 == m_wordCount;
        }

        constexpr std::uint16_t GetWordCount() const noexcept
        {
            return m_wordCount;
        }

        constexpr const std::uint32_t* GetWords() const noexcept
        {
            return m_wordArray;
        }

        /// Byte offsets of the stored words and of the word count, for layout descriptions
        /// of value buffers that hold a large integer.
        static constexpr std::size_t GetWordArrayOffset() noexcept;
        static constexpr std::size_t GetWordCountOffset() noexcept;

        /// Checks the stored form (count and zero words above it); raises "InvalidNumeric".
        void Validate() const;

        // Decimal text ----------------------------------------------------------------------

        /// Sets the value from in_length decimal digits (no sign, no point). A null or empty
        /// text or a non-digit raises the "FromString" argument error; a value that needs
        /// more than 448 bits raises the "RadixTwoConversion" arithmetic error.
        void FromString(const char* in_digits, std::size_t in_length);

        /// Characters ToString needs for in_fracDigitCount fraction digits, terminator
        /// included.
        std::size_t GetStringSize(std::int32_t in_fracDigitCount) const;

        /// Writes the decimal text, NUL-terminated, and returns its length. With
        /// in_fracDigitCount > 0 a '.' stands before the last in_fracDigitCount digits (zeros
        /// are added in front when the value has fewer digits, without a "0" before the
        /// point); zero is always "0". A buffer smaller than GetStringSize fails an
        /// assertion.
        std::size_t ToString(char* out_string, std::size_t in_bufferSize, std::int32_t in_fracDigitCount) const;

        // Powers of ten ---------------------------------------------------------------------

        /// Multiplies by 10^in_exponent (in_exponent > 0) or divides by 10^-in_exponent,
        /// truncating. For a division, io_remainder (zero on entry, optional) receives the
        /// value modulo 10^-in_exponent. Returns true when a multiplication overflowed; the
        /// value is then unusable.
        bool ScaleByPow10(std::int32_t in_exponent, LargeInteger* io_remainder = nullptr);

        /// As ScaleByPow10, but a division rounds half up. Returns true on a multiplication
        /// overflow.
        bool RoundByPow10(std::int32_t in_exponent);

        // Binary floating point -------------------------------------------------------------

        /// Turns value x 10^in_exponent into at most 64 significant bits (the truncated
        /// value) and a count of 32-bit words by which it must be shifted left. The value is
        /// first truncated to 19 significant digits.
        void AdjustLargeIntegerToScale(std::int32_t in_exponent, std::int32_t& out_wordShift);

        /// Sets the value to the decimal digits of in_mantissa x 2^in_binaryExponent and
        /// returns the decimal exponent x with value x 10^x equal to it (rounded to 19
        /// significant digits where the exact digits would not fit).
        std::int16_t SetFromBinary(std::uint64_t in_mantissa, std::int16_t in_binaryExponent);

        /// The 24-bit significand of value x 10^in_decimalExponent, rounded half up on the
        /// next bit, and the position of its top bit in out_binaryExponent (significand x
        /// 2^(E - 23)). Zero gives 0 and -127; below the normal range (E <= -127) the
        /// significand is that of a subnormal float and E is -127; values far beyond the
        /// float range give 0x800000 and 128.
        std::uint32_t GetSingleMantissa(std::int32_t in_decimalExponent, std::int16_t& out_binaryExponent) const;

        // Native integers -------------------------------------------------------------------

        /// The value, negated when in_negate is set; out_overflow is set (and 0 returned)
        /// when it does not fit.
        std::int8_t GetInt8(bool in_negate, bool& out_overflow) const;
        std::int16_t GetInt16(bool in_negate, bool& out_overflow) const;
        std::int32_t GetInt32(bool in_negate, bool& out_overflow) const;
        std::int64_t GetInt64(bool in_negate, bool& out_overflow) const;

        std::uint8_t GetUInt8(bool& out_overflow) const;
        std::uint16_t GetUInt16(bool& out_overflow) const;
        std::uint32_t GetUInt32(bool& out_overflow) const;
        std::uint64_t GetUInt64(bool& out_overflow) const;

        /// The 16 little-endian value bytes of an SQL_NUMERIC_STRUCT and the digit count.
        /// More than 128 bits set out_overflow and write nothing; more than 38 digits set it
        /// after writing.
        void ToNumericBytes(std::uint8_t* out_bytes, std::uint8_t& out_precision, bool& out_overflow) const;

    private:
        /// The magnitude in base 2^32, least significant word first.
        std::uint32_t m_wordArray[WORD_ARRAY_SIZE];

        /// Number of words in use.
        std::uint16_t m_wordCount;
    };

    constexpr std::size_t LargeInteger::GetWordArrayOffset() noexcept
    {
        return offsetof(LargeInteger, m_wordArray);
    }

    constexpr std::size_t LargeInteger::GetWordCountOffset() noexcept
    {
        return offsetof(LargeInteger, m_wordCount);
    }
}
