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
    /// A value of INTERVAL YEAR TO MONTH: magnitudes in the fields, the sign in IsNegative. A zero is
    /// never negative: construction, parsing, arithmetic and Negate all leave zero with
    /// one sign.
    class TDWYearMonthInterval :
        public TDWMultiFieldInterval<TDWYearMonthInterval,
                                     TDWIntervalShape{.m_fieldCount = 2, .m_hasFraction = false, .m_hasSignedArithmetic = true}>
    {
    public:
        using TDWMultiFieldInterval::IsValid;
        using TDWMultiFieldInterval::Set;

        TDWYearMonthInterval() = default;

        /// Raises KV_ERR_INVALID_YEARMONTH_INTERVAL_VALUE when a field is beyond its limit.
        TDWYearMonthInterval(std::uint32_t in_year, std::uint32_t in_month, bool in_isNegative);

        /// Parses the text (converted to narrow UTF-8) with Set.
        TDWYearMonthInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, bool in_throwOnError);

        /// Decodes a sort key of exactly SORTKEY_LENGTH bytes, validating always.
        TDWYearMonthInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool in_validate);

        /// The server's text: Set with leading precision 9.
        void Set(const char* in_value, std::size_t in_length, bool in_throwOnError);

        static bool IsValid(std::uint32_t in_year, std::uint32_t in_month);

        std::uint32_t Year = 0;
        std::uint32_t Month = 0;
        bool IsNegative = false;

    private:
        friend TDWMultiFieldInterval;

        static constexpr TDWIntervalLayout s_layout = {
            "TDWYearMonthInterval",
            2,
            "-",
            1,
            false,
            {0, 11, 0, 0, 0},
            {12ULL, 1ULL, 0ULL, 0ULL, 0ULL},
            KV_ERR_INVALID_YEARMONTH_INTERVAL_VALUE,
            false};

        static constexpr std::array<std::uint32_t TDWYearMonthInterval::*, 2> s_fields = {
            &TDWYearMonthInterval::Year,
            &TDWYearMonthInterval::Month};
    };
}
