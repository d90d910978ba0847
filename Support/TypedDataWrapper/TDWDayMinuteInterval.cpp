#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"

#include <cstddef>
#include <type_traits>

namespace Kelvo::Support
{
// Values are copied byte for byte in and out of row buffers: the layout must not move.
static_assert(std::is_standard_layout_v<TDWDayMinuteInterval> && std::is_trivially_copyable_v<TDWDayMinuteInterval>);
static_assert((sizeof(TDWDayMinuteInterval) == 16) &&
              (offsetof(TDWDayMinuteInterval, Day) == 0) &&
              (offsetof(TDWDayMinuteInterval, Hour) == 4) &&
              (offsetof(TDWDayMinuteInterval, Minute) == 8) &&
              (offsetof(TDWDayMinuteInterval, IsNegative) == 12));

TDWDayMinuteInterval::TDWDayMinuteInterval(std::uint32_t in_day, std::uint32_t in_hour, std::uint32_t in_minute, bool in_isNegative) :
    Day(in_day),
    Hour(in_hour),
    Minute(in_minute),
    IsNegative(in_isNegative)
{
    CheckFields();
}

TDWDayMinuteInterval::TDWDayMinuteInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, bool in_throwOnError)
{
    SetFromText(in_value, in_leadingPrecision, 0, in_throwOnError);
}

TDWDayMinuteInterval::TDWDayMinuteInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool /* in_validate */)
{
    // Keys of this class are always checked, whatever the flag says.
    SetFromSortKey(in_sortkeyBuffer, in_length, true);
}

bool TDWDayMinuteInterval::IsValid(std::uint32_t in_day, std::uint32_t in_hour, std::uint32_t in_minute)
{
    return AreValidFields({in_day, in_hour, in_minute});
}
}
