#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"

#include <cstddef>
#include <type_traits>

namespace Kelvo::Support
{
// Values are copied byte for byte in and out of row buffers: the layout must not move.
static_assert(std::is_standard_layout_v<TDWHourMinuteInterval> && std::is_trivially_copyable_v<TDWHourMinuteInterval>);
static_assert((sizeof(TDWHourMinuteInterval) == 12) &&
              (offsetof(TDWHourMinuteInterval, Hour) == 0) &&
              (offsetof(TDWHourMinuteInterval, Minute) == 4) &&
              (offsetof(TDWHourMinuteInterval, IsNegative) == 8));

TDWHourMinuteInterval::TDWHourMinuteInterval(std::uint32_t in_hour, std::uint32_t in_minute, bool in_isNegative) :
    Hour(in_hour),
    Minute(in_minute),
    IsNegative(in_isNegative)
{
    CheckFields();
}

TDWHourMinuteInterval::TDWHourMinuteInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, bool in_throwOnError)
{
    SetFromText(in_value, in_leadingPrecision, 0, in_throwOnError);
}

TDWHourMinuteInterval::TDWHourMinuteInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool /* in_validate */)
{
    // Keys of this class are always checked, whatever the flag says.
    SetFromSortKey(in_sortkeyBuffer, in_length, true);
}

bool TDWHourMinuteInterval::IsValid(std::uint32_t in_hour, std::uint32_t in_minute)
{
    return AreValidFields({in_hour, in_minute});
}
}
