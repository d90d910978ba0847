#pragma once

#include <cstddef>
#include <cstdint>

#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"
#include "Support/TypedDataWrapper/TDWSortKeyBytes.h"

namespace Kelvo::Support
{
    /// An SQL TIME with a nanosecond fraction. Seconds 60 and 61 admit leap seconds.
    ///
    /// Parsing checks the form only; IsValid tells whether the fields are in range. A Set
    /// told not to raise leaves the invalid marker (65535 in the 16-bit fields, 4294967295 in
    /// Fraction).
    class TDWTime
    {
    public:
        static constexpr std::size_t SORTKEY_LENGTH = 10;

        /// 00:00:00.000000000.
        TDWTime() = default;

        /// Raises KV_ERR_INVALID_DATETIME_VALUE when a field is out of range.
        TDWTime(std::uint16_t in_hour, std::uint16_t in_minute, std::uint16_t in_second, std::uint32_t in_fraction);

        /// Parses "HH:MM:SS[.F...]". With in_validate a bad text or an out-of-range field
        /// raises; without it a bad text leaves the invalid marker.
        TDWTime(const kelvo_wstring& in_value, bool in_validate);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes.
        TDWTime(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool in_validate);

        /// Parses "HH:MM:SS" with an optional "." and 1 to 9 fraction digits; no range check.
        void Set(const char* in_value, std::size_t in_length, bool in_throwOnError);

        /// What ReadText found in a text.
        enum class TextForm
        {
            OK,
            /// Null, a length outside 8..18, or no ':' at offsets 2 and 5.
            FORMAT_ERROR,
            /// A non-digit among the time digits, or a fraction that is not "." and 1 to 9
            /// digits.
            VALUE_ERROR
        };

        /// The one reader of "HH:MM:SS[.F]" for times and the time part of timestamps:
        /// out_time receives the fields when the form is OK (no range check) and is left
        /// alone otherwise.
        static TextForm ReadText(const char* in_value, std::size_t in_length, TDWTime& out_time);

        bool IsValid() const;
        static bool IsValid(std::uint16_t in_hour, std::uint16_t in_minute, std::uint16_t in_second, std::uint32_t in_fraction);

        /// "HH:MM:SS", followed by "." and the first in_fractionPrecision of nine fraction
        /// digits (cut, never rounded) when the precision is not 0 and the fraction is not 0
        /// or in_keepZeroFraction is set. Raises on an invalid time or a precision above 9.
        kelvo_string ToString(std::uint16_t in_fractionPrecision, bool in_keepZeroFraction) const;

        std::size_t GetSortKey(unsigned char* io_buffer, std::size_t in_length) const;

        bool operator==(const TDWTime& in_other) const;
        bool operator!=(const TDWTime& in_other) const;
        bool operator<(const TDWTime& in_other) const;
        bool operator<=(const TDWTime& in_other) const;
        bool operator>(const TDWTime& in_other) const;
        bool operator>=(const TDWTime& in_other) const;

        /// Clock arithmetic: the time in_seconds (and in_fraction nanoseconds, moving in the
        /// direction of the sign of in_seconds; added when it is 0) later. out_dayCarry
        /// receives the whole days crossed (negative backwards).
        TDWTime AddSeconds(std::int64_t in_seconds, std::uint32_t in_fraction, std::int64_t& out_dayCarry) const;

        /// Clock arithmetic backwards: the time AddSeconds(in_seconds, in_fraction) would move
        /// forward, taken back as a whole (the fraction borrows from the seconds, so 0 s
        /// and half a second is half a second earlier).
        TDWTime SubtractSeconds(std::int64_t in_seconds, std::uint32_t in_fraction, std::int64_t& out_dayCarry) const;

        /// AddSeconds and SubtractSeconds with the day carry dropped: the clock wraps around
        /// midnight.
        TDWTime Add(std::int64_t in_seconds, std::uint32_t in_fraction) const;
        TDWTime Subtract(std::int64_t in_seconds, std::uint32_t in_fraction) const;

        /// Add and Subtract of whole seconds.
        TDWTime operator+(std::int64_t in_seconds) const;
        TDWTime operator-(std::int64_t in_seconds) const;

        /// The "HH:MM:SS" text of the fields without the validity check.
        kelvo_string FormatFields() const;

        std::uint16_t Hour = 0;
        std::uint16_t Minute = 0;
        std::uint16_t Second = 0;
        std::uint32_t Fraction = 0;

    private:
        void SetInvalidMarker();

        /// The clock moved in_seconds and in_fraction nanoseconds forward, or back when
        /// in_backwards is set; out_dayCarry receives the whole days crossed.
        TDWTime Shift(std::uint64_t in_seconds, std::uint32_t in_fraction, bool in_backwards, std::int64_t& out_dayCarry) const;
    };

    static_assert(sizeof(TDWTime) == 12, "three 16-bit fields and a 32-bit fraction");
}
