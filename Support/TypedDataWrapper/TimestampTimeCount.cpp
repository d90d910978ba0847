/*
 * Picks at run time the inline conversion instantiated for the given unit, so the four common
 * units divide by a constant.
 */
#include "Support/TypedDataWrapper/TimestampTimeCount.h"

namespace Kelvo::Support
{
    namespace
    {
        template <std::int64_t UNITS>
        using Units = std::integral_constant<std::int64_t, UNITS>;
    }

    TimeCountRange GetTimeCountRange(std::int64_t in_unitsPerSecond)
    {
        return TimeCounts::RangeOf(in_unitsPerSecond);
    }

    bool TimestampFromTimeCount(std::int64_t in_count, std::int64_t in_unitsPerSecond, TDWTimestamp& out_value)
    {
        switch (in_unitsPerSecond)
        {
        case 1: return TimestampFromTimeCountIn(in_count, Units<1>(), out_value);
        case 1000: return TimestampFromTimeCountIn(in_count, Units<1000>(), out_value);
        case 1000000: return TimestampFromTimeCountIn(in_count, MicrosecondUnits(), out_value);
        case 1000000000: return TimestampFromTimeCountIn(in_count, Units<1000000000>(), out_value);
        // Other units divide by a run-time value with the same arithmetic. Zero and negative units
        // also end here and give false before any division, as their range, 1 to 0, holds no
        // count.
        default: return TimestampFromTimeCountIn(in_count, in_unitsPerSecond, out_value);
        }
    }
}
