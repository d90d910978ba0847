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
    /// A value of INTERVAL HOUR TO MINUTE: magnitudes in the fields, the sign in IsNegative. A zero is
    /// never negative: construction, parsing, arithmetic and Negate all leave zero with
    /// one sign.
    class TDWHourMinuteInterval :
        public TDWMultiFieldInterval<TDWHourMinuteInterval,
                                     TDWIntervalShape{.m_fieldCount = 2, .m_hasFraction = false, .m_hasSignedArithmetic = false}>
    {
    public:
        using TDWMultiFieldInterval::IsValid;

        TDWHourMinuteInterval() = default;

        /// Raises KV_ERR_INVALID_HOURMINUTE_INTERVAL_VALUE when a field is beyond its limit.
        TDWHourMinuteInterval(std::uint32_t in_hour, std::uint32_t in_minute, bool in_isNegative);

        /// Parses the text (converted to narrow UTF-8) with Set.
        TDWHourMinuteInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, bool in_throwOnError);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes, validating always.
        TDWHourMinuteInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool in_validate);

        static bool IsValid(std::uint32_t in_hour, std::uint32_t in_minute);

        std::uint32_t Hour = 0;
        std::uint32_t Minute = 0;
        bool IsNegative = false;

    private:
        friend TDWMultiFieldInterval;

        static constexpr TDWIntervalLayout s_layout = {
            "TDWHourMinuteInterval",
            2,
            ":",
            1,
            false,
            {0, 59, 0, 0, 0},
            {60ULL, 1ULL, 0ULL, 0ULL, 0ULL},
            KV_ERR_INVALID_HOURMINUTE_INTERVAL_VALUE,
            false};

        static constexpr std::array<std::uint32_t TDWHourMinuteInterval::*, 2> s_fields = {
            &TDWHourMinuteInterval::Hour,
            &TDWHourMinuteInterval::Minute};
    };
}
