#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Support/KelvoStringUtils.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/kelvo_wstring.h"
#include "Support/TypedDataWrapper/TDWSortKeyBytes.h"

namespace Kelvo::Support
{
    /// An SQL TIMESTAMP: a date of TDWDate's calendar and a time of day with a nanosecond
    /// fraction. Date arithmetic is TDWDate's, second arithmetic TDWTime::AddSeconds'.
    ///
    /// Parsing accepts "[-]YYYY-MM-DD HH:MM:SS[.F...]", a date alone (optionally followed by
    /// one space) and a time alone, which takes today's local date. A Set told not to raise
    /// leaves the invalid marker (Year 32767, 65535 in the other 16-bit fields, 4294967295 in
    /// Fraction).
    class TDWTimestamp
    {
    public:
        static constexpr std::size_t SORTKEY_LENGTH = 16;

        /// 1900-01-01 00:00:00.000000000.
        TDWTimestamp() = default;

        /// Raises KV_ERR_INVALID_DATETIME_VALUE when the fields name no valid timestamp.
        TDWTimestamp(
            std::int16_t in_year,
            std::uint16_t in_month,
            std::uint16_t in_day,
            std::uint16_t in_hour,
            std::uint16_t in_minute,
            std::uint16_t in_second,
            std::uint32_t in_fraction);

        /// Parses the text; with in_validate a bad text or an invalid value raises, without
        /// it a bad text leaves the invalid marker.
        TDWTimestamp(const kelvo_wstring& in_value, bool in_validate);
        TDWTimestamp(const char* in_value, std::size_t in_length, bool in_validate);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes.
        TDWTimestamp(TDWSortKeyBytes in_sortKeyBuff, std::size_t in_length, bool in_validate);

        /// Parses the text forms; no range check.
        void Set(const char* in_value, std::size_t in_length, bool in_throwOnError);

        /// Reads the fixed form servers send, "YYYY-MM-DD HH:MM:SS" with an optional "." and
        /// one to nine fraction digits, by position; the fields are those Set would give.
        /// False (nothing written) for any other text, which Set then reads.
        bool ReadFixedText(const char* in_value, std::size_t in_length);

        /// Whether the text has the fixed form ReadFixedText reads (the form only: fields out
        /// of range pass). A few word compares, for callers that check whole blocks.
        /// Inline: the bulk fetch checks every timestamp text of a block with it.
        static bool IsFixedText(const char* in_value, std::size_t in_length);

        bool IsValid() const;
        static bool IsValid(
            std::int16_t in_year,
            std::uint16_t in_month,
            std::uint16_t in_day,
            std::uint16_t in_hour,
            std::uint16_t in_minute,
            std::uint16_t in_second,
            std::uint32_t in_fraction);

        /// Bytes ToCharArray needs for a precision, terminator included.
        static std::size_t GetCharArraySize(std::uint16_t in_fractionPrecision);

        /// Writes "YYYY-MM-DD HH:MM:SS" and, when the precision is not 0 and the fraction is
        /// not 0 or in_keepZeroFraction is set, "." and the first min(precision, 9) of nine
        /// fraction digits (cut, never rounded), then a NUL. io_buffer must hold
        /// GetCharArraySize(in_fractionPrecision) bytes. Raises on an invalid timestamp.
        void ToCharArray(char* io_buffer, std::uint16_t in_fractionPrecision, bool in_keepZeroFraction) const;

        kelvo_string ToString(std::uint16_t in_fractionPrecision, bool in_keepZeroFraction) const;

        std::size_t GetSortKey(unsigned char* io_buffer, std::size_t in_length) const;

        static std::uint64_t Hash(const TDWTimestamp& in_timestamp, std::uint32_t in_seed);

        bool operator==(const TDWTimestamp& in_other) const;
        bool operator!=(const TDWTimestamp& in_other) const;
        bool operator<(const TDWTimestamp& in_other) const;
        bool operator<=(const TDWTimestamp& in_other) const;
        bool operator>(const TDWTimestamp& in_other) const;
        bool operator>=(const TDWTimestamp& in_other) const;

        /// Negates the year in place; the result must be valid.
        TDWTimestamp& operator-();

        /// The date part moved by whole days, the time kept.
        TDWTimestamp operator+(std::int64_t in_days) const;
        TDWTimestamp operator-(std::int64_t in_days) const;

        /// Days between the date parts (the times are ignored).
        double DiffDays(const TDWTimestamp& in_other) const;

        TDWTimestamp AddDays(std::int64_t in_days) const;
        TDWTimestamp AddMonths(std::int64_t in_months) const;

        /// Clock arithmetic carrying whole days into the date; the fraction moves in the
        /// direction of the sign of in_seconds (added when it is 0).
        TDWTimestamp AddSeconds(std::int64_t in_seconds, std::uint32_t in_fraction) const;

        TDWTimestamp SubtractDays(std::int64_t in_days) const;
        TDWTimestamp SubtractMonths(std::int64_t in_months) const;
        /// The amount AddSeconds would add, taken back as a whole (the fraction borrows from
        /// the seconds: 0 s and half a second is half a second earlier).
        TDWTimestamp SubtractSeconds(std::int64_t in_seconds, std::uint32_t in_fraction) const;

        /// The text with nine fraction digits (when the fraction is not 0), formatted from the
        /// fields without the validity check, for error messages.
        kelvo_string FormatFields() const;

        std::int16_t Year = 1900;
        std::uint16_t Month = 1;
        std::uint16_t Day = 1;
        std::uint16_t Hour = 0;
        std::uint16_t Minute = 0;
        std::uint16_t Second = 0;
        std::uint32_t Fraction = 0;

    private:
        void SetInvalidMarker();
        void SetTodaysDate();
        void CheckValidOperand() const;
        TDWDate GetValidatedDate() const;
        TDWTimestamp WithDate(const TDWDate& in_date) const;
        /// AddSeconds, or SubtractSeconds when in_subtract is set.
        TDWTimestamp MoveSeconds(std::int64_t in_seconds, std::uint32_t in_fraction, bool in_subtract) const;
    };

    static_assert(sizeof(TDWTimestamp) == 16, "six 16-bit fields and a 32-bit fraction");

    namespace TimestampTextForm
    {
        /// Eight bytes of text as one little-endian word.
        inline std::uint64_t LoadWord(const unsigned char* in_text)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, in_text, sizeof(word));
            if constexpr (std::endian::big == std::endian::native)
            {
                word = __builtin_bswap64(word);
            }
            return word;
        }

        constexpr std::uint64_t HIGH_NIBBLES = 0xF0F0F0F0F0F0F0F0ULL;
        constexpr std::uint64_t ZERO_DIGITS = 0x3030303030303030ULL;

        /// Zero when the word's bytes are ASCII digits where in_digits has 0xFF and equal
        /// in_fixed elsewhere: the other bytes are made '0' before the digit test (a byte is
        /// a digit when its high nibble is 3 and adding 6 keeps it there; a byte that is not
        /// may carry into the next, but the answer is then non-zero already). Mismatches of
        /// several words are or-ed and tested once.
        inline std::uint64_t Mismatch(std::uint64_t in_word, std::uint64_t in_digits, std::uint64_t in_fixed)
        {
            const std::uint64_t digits = (in_word & in_digits) | (ZERO_DIGITS & ~in_digits);
            return ((in_word & ~in_digits) ^ in_fixed) | ((digits & HIGH_NIBBLES) ^ ZERO_DIGITS) |
                (((digits + 0x0606060606060606ULL) & HIGH_NIBBLES) ^ ZERO_DIGITS);
        }
    }

    inline bool TDWTimestamp::IsFixedText(const char* in_value, std::size_t in_length)
    {
        using namespace TimestampTextForm;
        // 19 characters without a fraction, 21 to 29 with one of one to nine digits.
        if ((nullptr == in_value) || ((19 != in_length) && ((in_length < 21) || (in_length > 29))))
        {
            return false;
        }
        const auto* text = reinterpret_cast<const unsigned char*>(in_value);
        // "YYYY-MM-", "DD HH:MM" and, overlapping, "HH:MM:SS" (bytes 11 to 18); byte i of a
        // word is bits 8i to 8i + 7.
        std::uint64_t mismatch = Mismatch(LoadWord(text), 0x00FFFF00FFFFFFFFULL, 0x2D00002D00000000ULL) |
            Mismatch(LoadWord(text + 8), 0xFFFF00FFFF00FFFFULL, 0x00003A0000200000ULL) |
            Mismatch(LoadWord(text + 11), 0xFFFF00FFFF00FFFFULL, 0x00003A00003A0000ULL);
        if (19 == in_length)
        {
            return 0 == mismatch;
        }
        // The last eight bytes hold the fraction's last digits in their high end (the bytes
        // before them were checked above); a ninth digit is byte 20.
        const std::size_t digits = in_length - 20;
        const std::uint64_t last = (digits >= 8) ? ~0ULL : (~0ULL << (8 * (8 - digits)));
        const std::uint64_t word = LoadWord(text + in_length - 8);
        mismatch |= Mismatch(word, last, word & ~last) | static_cast<std::uint64_t>(text[19] ^ '.');
        if (9 == digits)
        {
            mismatch |= static_cast<std::uint64_t>(static_cast<unsigned>(text[20] - '0') > 9);
        }
        return 0 == mismatch;
    }
}
