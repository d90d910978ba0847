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
    /// A value of INTERVAL MINUTE TO SECOND: magnitudes in the fields, the sign in IsNegative. A zero is
    /// never negative: construction, parsing, arithmetic and Negate all leave zero with
    /// one sign.
    ///
    /// Fraction counts units of 10^-p second; p, the fractional-seconds precision, is passed
    /// to every operation that needs it and is the same for all values of one operation.
    class TDWMinuteSecondInterval :
        public TDWMultiFieldInterval<TDWMinuteSecondInterval,
                                     TDWIntervalShape{.m_fieldCount = 3, .m_hasFraction = true, .m_hasSignedArithmetic = false}>
    {
    public:
        using TDWMultiFieldInterval::IsValid;

        TDWMinuteSecondInterval() = default;

        /// Raises KV_ERR_INVALID_MINUTESECOND_INTERVAL_VALUE when a field is beyond its limit.
        TDWMinuteSecondInterval(std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction, bool in_isNegative);

        /// Parses the text (converted to narrow UTF-8) with Set.
        TDWMinuteSecondInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes, validating always.
        TDWMinuteSecondInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool in_validate);

        static bool IsValid(std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction);

        std::uint32_t Minute = 0;
        std::uint32_t Second = 0;
        std::uint32_t Fraction = 0;
        bool IsNegative = false;

    private:
        friend TDWMultiFieldInterval;

        static constexpr TDWIntervalLayout s_layout = {
            "TDWMinuteSecondInterval",
            3,
            ":.",
            1,
            true,
            {0, 59, 0, 0, 0},
            {60ULL, 1ULL, 0ULL, 0ULL, 0ULL},
            KV_ERR_INVALID_MINUTESECOND_INTERVAL_VALUE,
            false};

        static constexpr std::array<std::uint32_t TDWMinuteSecondInterval::*, 3> s_fields = {
            &TDWMinuteSecondInterval::Minute,
            &TDWMinuteSecondInterval::Second,
            &TDWMinuteSecondInterval::Fraction};
    };
}
