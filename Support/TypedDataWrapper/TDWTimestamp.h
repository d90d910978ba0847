#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

        /// ReadFixedText for a text already known to have the fixed form (IsFixedText): the
        /// fields by position, nothing checked. Inline: the bulk fetch reads every timestamp
        /// text of a block with it.
        void ReadFixedFields(const char* in_value, std::size_t in_length) noexcept;

        /// Whether the text has the fixed form ReadFixedText reads (the form only: fields out
        /// of range pass). Two sixteen-byte range tests, for callers that check whole blocks.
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
        inline std::uint64_t LoadWord(const unsigned char* in_text) noexcept
        {
            std::uint64_t word = 0;
            std::memcpy(&word, in_text, sizeof(word));
            if constexpr (std::endian::big == std::endian::native)
            {
                word = __builtin_bswap64(word);
            }
            return word;
        }

        constexpr std::uint64_t ZERO_DIGITS = 0x3030303030303030ULL;

        /// Sixteen bytes handled at once (one vector register where the machine has them).
        using Bytes16 = unsigned char __attribute__((vector_size(16)));

        /// Sixteen characters widened into 16- or 32-bit code units.
        using Utf16Units16 = std::uint16_t __attribute__((vector_size(32)));
        using Utf32Units16 = std::uint32_t __attribute__((vector_size(64)));

        inline Bytes16 LoadBytes16(const char* in_text) noexcept
        {
            Bytes16 bytes;
            std::memcpy(&bytes, in_text, sizeof(bytes));
            return bytes;
        }

        /// The fixed form with nine fraction digits, 'd' for a digit.
        inline constexpr char FORM[] = "dddd-dd-dd dd:dd:dd.ddddddddd";

        /// What sixteen bytes of the form from one position allow: byte i is right when it
        /// lies from m_low[i] to m_low[i] + m_span[i] (a digit's span is 9, a separator's 0).
        struct FormWindow
        {
            unsigned char m_low[16];
            unsigned char m_span[16];
        };

        constexpr FormWindow WindowAt(std::size_t in_first) noexcept
        {
            FormWindow window{};
            for (std::size_t i = 0; i < 16; ++i)
            {
                const char expected = FORM[in_first + i];
                window.m_low[i] = static_cast<unsigned char>(('d' == expected) ? '0' : expected);
                window.m_span[i] = ('d' == expected) ? 9 : 0;
            }
            return window;
        }

        /// The first sixteen bytes of every length, and the last sixteen of the lengths 19 to
        /// 29 (by length - 19; 20 is no length of the form and is refused before).
        inline constexpr FormWindow HEAD_WINDOW = WindowAt(0);
        inline constexpr FormWindow TAIL_WINDOWS[11] = {WindowAt(3), WindowAt(4), WindowAt(5), WindowAt(6), WindowAt(7), WindowAt(8),
                                                        WindowAt(9), WindowAt(10), WindowAt(11), WindowAt(12), WindowAt(13)};

        /// Non-zero bytes where in_bytes does not lie in the window's ranges (the subtraction
        /// wraps, so a byte below its low end is far above the span).
        inline Bytes16 Outside(Bytes16 in_bytes, const FormWindow& in_window) noexcept
        {
            Bytes16 low;
            Bytes16 span;
            std::memcpy(&low, in_window.m_low, sizeof(low));
            std::memcpy(&span, in_window.m_span, sizeof(span));
            return reinterpret_cast<Bytes16>((in_bytes - low) > span);
        }

        /// The value of eight digit values (0 to 9, one a byte, the first the lowest byte),
        /// in three multiplications.
        inline std::uint32_t EightDigits(std::uint64_t in_digits) noexcept
        {
            std::uint64_t value = (in_digits * 10) + (in_digits >> 8);
            value = (((value & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
                     (((value >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
                    32;
            return static_cast<std::uint32_t>(value);
        }

        /// The fraction of a text of the fixed form in nanoseconds (0 without one).
        inline std::uint32_t FixedFraction(const unsigned char* in_text, std::size_t in_length) noexcept
        {
            if (in_length < 21)
            {
                return 0;
            }
            // The last eight bytes, the bytes before the fraction shifted out: its digits are
            // then followed by zeros up to eight, a ninth digit standing before them.
            const std::size_t digits = in_length - 20;
            const std::uint64_t word = LoadWord(in_text + in_length - 8) ^ ZERO_DIGITS;
            if (9 == digits)
            {
                return static_cast<std::uint32_t>(in_text[20] - '0') * 100000000U + EightDigits(word);
            }
            return EightDigits(word >> (8 * (8 - digits))) * 10U;
        }

        /// Whether a text of in_length bytes can have the fixed form: 19 characters without a
        /// fraction, 21 to 29 with one of one to nine digits.
        inline bool IsFixedLength(std::size_t in_length) noexcept
        {
            // The subtraction wraps for shorter texts.
            const std::size_t form = in_length - 19;
            return (form <= 10) && (1 != form);
        }

        /// Non-zero bytes where a text of a fixed length (IsFixedLength) is not of the fixed
        /// form: its first and its last sixteen bytes, which overlap and together cover it.
        /// Mismatches of several texts may be or-ed and tested once (IsAllZero).
        inline Bytes16 FormMismatch(const char* in_value, std::size_t in_length) noexcept
        {
            return Outside(LoadBytes16(in_value), HEAD_WINDOW) | Outside(LoadBytes16(in_value + in_length - 16), TAIL_WINDOWS[in_length - 19]);
        }

        inline bool IsAllZero(Bytes16 in_bytes) noexcept
        {
            std::uint64_t words[2];
            std::memcpy(words, &in_bytes, sizeof(words));
            return 0 == (words[0] | words[1]);
        }

        /// A text of the fixed form, checked in place of texts that are not read.
        inline constexpr char SAMPLE_TEXT[] = "2000-01-01 00:00:00";
    }

    inline bool TDWTimestamp::IsFixedText(const char* in_value, std::size_t in_length)
    {
        using namespace TimestampTextForm;
        return (nullptr != in_value) && IsFixedLength(in_length) && IsAllZero(FormMismatch(in_value, in_length));
    }

    inline void TDWTimestamp::ReadFixedFields(const char* in_value, std::size_t in_length) noexcept
    {
        const auto* text = reinterpret_cast<const unsigned char*>(in_value);
        const auto two = [text](std::size_t in_at) {
            return static_cast<std::uint64_t>(static_cast<std::uint16_t>(text[in_at] * 10 + text[in_at + 1] - '0' * 11));
        };
        // The fields go in as two whole words: a reader that takes the value at once is not
        // held up putting one word together from six narrow stores.
        static_assert(std::is_trivially_copyable_v<TDWTimestamp> && (16 == sizeof(TDWTimestamp)) && (0 == offsetof(TDWTimestamp, Year)) &&
                      (2 == offsetof(TDWTimestamp, Month)) && (4 == offsetof(TDWTimestamp, Day)) && (6 == offsetof(TDWTimestamp, Hour)) &&
                      (8 == offsetof(TDWTimestamp, Minute)) && (10 == offsetof(TDWTimestamp, Second)) &&
                      (12 == offsetof(TDWTimestamp, Fraction)) && (std::endian::native == std::endian::little));
        const std::uint64_t words[2] = {
            ((two(0) * 100 + two(2)) & 0xFFFF) | (two(5) << 16) | (two(8) << 32) | (two(11) << 48),
            two(14) | (two(17) << 16) | (static_cast<std::uint64_t>(TimestampTextForm::FixedFraction(text, in_length)) << 32)};
        std::memcpy(static_cast<void*>(this), words, sizeof(words));
    }
}
