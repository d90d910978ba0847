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
    /// A value of INTERVAL DAY TO HOUR: magnitudes in the fields, the sign in IsNegative. A zero is
    /// never negative: construction, parsing, arithmetic and Negate all leave zero with
    /// one sign.
    class TDWDayHourInterval :
        public TDWMultiFieldInterval<TDWDayHourInterval,
                                     TDWIntervalShape{.m_fieldCount = 2, .m_hasFraction = false, .m_hasSignedArithmetic = true}>
    {
    public:
        using TDWMultiFieldInterval::IsValid;

        TDWDayHourInterval() = default;

        /// Raises KV_ERR_INVALID_DAYHOUR_INTERVAL_VALUE when a field is beyond its limit.
        TDWDayHourInterval(std::uint32_t in_day, std::uint32_t in_hour, bool in_isNegative);

        /// Parses the text (converted to narrow UTF-8) with Set.
        TDWDayHourInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, bool in_throwOnError);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes, validating when in_validate is set.
        TDWDayHourInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool in_validate);

        static bool IsValid(std::uint32_t in_day, std::uint32_t in_hour);

        std::uint32_t Day = 0;
        std::uint32_t Hour = 0;
        bool IsNegative = false;

    private:
        friend TDWMultiFieldInterval;

        static constexpr TDWIntervalLayout s_layout = {
            "TDWDayHourInterval",
            2,
            " ",
            1,
            false,
            {0, 23, 0, 0, 0},
            {24ULL, 1ULL, 0ULL, 0ULL, 0ULL},
            KV_ERR_INVALID_DAYHOUR_INTERVAL_VALUE,
            false};

        static constexpr std::array<std::uint32_t TDWDayHourInterval::*, 2> s_fields = {
            &TDWDayHourInterval::Day,
            &TDWDayHourInterval::Hour};
    };
}
