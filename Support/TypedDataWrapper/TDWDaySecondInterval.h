#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Support/TypedDataWrapper/TDWIntervalUtils.h"
#include "Support/TypedDataWrapper/TDWMultiFieldInterval.h"
#include "Support/kelvo_wstring.h"
#include "Support/TypedDataWrapper/TDWSortKeyBytes.h"
#include "Support/TypedDataWrapper/TDWValueText.h"

namespace Kelvo::Support
{
    /// A value of INTERVAL DAY TO SECOND: magnitudes in the fields, the sign in IsNegative. A zero is
    /// never negative: construction, parsing, arithmetic and Negate all leave zero with
    /// one sign.
    ///
    /// Fraction counts units of 10^-p second; p, the fractional-seconds precision, is passed
    /// to every operation that needs it and is the same for all values of one operation.
    class TDWDaySecondInterval :
        public TDWMultiFieldInterval<TDWDaySecondInterval,
                                     TDWIntervalShape{.m_fieldCount = 5, .m_hasFraction = true, .m_hasSignedArithmetic = false}>
    {
    public:
        using TDWMultiFieldInterval::IsValid;
        using TDWMultiFieldInterval::Set;

        TDWDaySecondInterval() = default;

        /// Raises KV_ERR_INVALID_DAYSECOND_INTERVAL_VALUE when a field is beyond its limit.
        TDWDaySecondInterval(std::uint32_t in_day, std::uint32_t in_hour, std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction, bool in_isNegative);

        /// Parses the text (converted to narrow UTF-8) with Set.
        TDWDaySecondInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes, validating always.
        TDWDaySecondInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool in_validate);

        /// The server's text: all separators present, the fraction digits kept as written,
        /// no precision checks.
        void Set(const char* in_value, std::size_t in_length, bool in_throwOnError);

        static bool IsValid(std::uint32_t in_day, std::uint32_t in_hour, std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction);

        std::uint32_t Day = 0;
        std::uint32_t Hour = 0;
        std::uint32_t Minute = 0;
        std::uint32_t Second = 0;
        std::uint32_t Fraction = 0;
        bool IsNegative = false;

    private:
        friend TDWMultiFieldInterval;

        static constexpr TDWIntervalLayout s_layout = {
            "TDWDaySecondInterval",
            5,
            " ::.",
            3,
            true,
            {0, 23, 59, 59, 0},
            {86400ULL, 3600ULL, 60ULL, 1ULL, 0ULL},
            KV_ERR_INVALID_DAYSECOND_INTERVAL_VALUE,
            false};

        static constexpr std::array<std::uint32_t TDWDaySecondInterval::*, 5> s_fields = {
            &TDWDaySecondInterval::Day,
            &TDWDaySecondInterval::Hour,
            &TDWDaySecondInterval::Minute,
            &TDWDaySecondInterval::Second,
            &TDWDaySecondInterval::Fraction};
    };
}
