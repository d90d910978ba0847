#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>

#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

namespace Kelvo::SQLEngine
{
    /// The value types every non-character comparison is made in, in the order of
    /// ETComparisonValueType. Every creator table of the comparison factory is generated from
    /// this one list.
    using ETComparisonValueTypes = std::tuple<
        std::int8_t,
        std::uint8_t,
        std::int16_t,
        std::uint16_t,
        std::int32_t,
        std::uint32_t,
        std::int64_t,
        std::uint64_t,
        float,
        double,
        Support::TDWExactNumericType,
        Support::TDWDate,
        Support::TDWTime,
        Support::TDWTimestamp,
        Support::TDWGuid,
        Support::TDWSingleFieldInterval,
        Support::TDWYearMonthInterval,
        Support::TDWDayHourInterval,
        Support::TDWDayMinuteInterval,
        Support::TDWDaySecondInterval,
        Support::TDWHourMinuteInterval,
        Support::TDWHourSecondInterval,
        Support::TDWMinuteSecondInterval,
        Support::TDWSecondInterval>;

    /// Positions in ETComparisonValueTypes.
    enum ETComparisonValueType : std::int32_t
    {
        ET_CVT_INT8,
        ET_CVT_UINT8,
        ET_CVT_INT16,
        ET_CVT_UINT16,
        ET_CVT_INT32,
        ET_CVT_UINT32,
        ET_CVT_INT64,
        ET_CVT_UINT64,
        ET_CVT_FLOAT,
        ET_CVT_DOUBLE,
        ET_CVT_EXACT_NUMERIC,
        ET_CVT_DATE,
        ET_CVT_TIME,
        ET_CVT_TIMESTAMP,
        ET_CVT_GUID,
        ET_CVT_SINGLE_FIELD_INTERVAL,
        ET_CVT_YEAR_MONTH_INTERVAL,
        ET_CVT_DAY_HOUR_INTERVAL,
        ET_CVT_DAY_MINUTE_INTERVAL,
        ET_CVT_DAY_SECOND_INTERVAL,
        ET_CVT_HOUR_MINUTE_INTERVAL,
        ET_CVT_HOUR_SECOND_INTERVAL,
        ET_CVT_MINUTE_SECOND_INTERVAL,
        ET_CVT_SECOND_INTERVAL,
        /// No value type: character data (collated) or a type without comparison.
        ET_CVT_NONE
    };

    inline constexpr std::size_t ET_COMPARISON_VALUE_TYPE_COUNT = std::tuple_size_v<ETComparisonValueTypes>;
    static_assert(ET_COMPARISON_VALUE_TYPE_COUNT == ET_CVT_NONE);

    template <std::size_t Index>
    using ETComparisonValueTypeAt = std::tuple_element_t<Index, ETComparisonValueTypes>;

    /// The value type an SQL type is held in (integers unsigned when flagged; BIT always as an
    /// unsigned byte); ET_CVT_NONE for character, binary and unknown types.
    ETComparisonValueType GetComparisonValueType(std::int16_t in_sqlType, bool in_isUnsigned);

    /// The six comparison kinds, the number of rows of every creator table.
    inline constexpr std::size_t ET_COMPARISON_KIND_COUNT = 6;
}
