/*
 * Connects the Day and Hour fields to the shared interval code in TDWMultiFieldInterval, to which
 * the constructors and the static check hand their work.
 */
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"

#include <cstddef>
#include <type_traits>

namespace Kelvo::Support
{
// Values are copied byte for byte in and out of row buffers: the layout must not move.
static_assert(std::is_standard_layout_v<TDWDayHourInterval> && std::is_trivially_copyable_v<TDWDayHourInterval>);
// Two 4-byte fields and the flag take 9 bytes; alignment pads them to 12.
static_assert((sizeof(TDWDayHourInterval) == 12) &&
              (offsetof(TDWDayHourInterval, Day) == 0) &&
              (offsetof(TDWDayHourInterval, Hour) == 4) &&
              (offsetof(TDWDayHourInterval, IsNegative) == 8));

TDWDayHourInterval::TDWDayHourInterval(std::uint32_t in_day, std::uint32_t in_hour, bool in_isNegative) :
    Day(in_day),
    Hour(in_hour),
    IsNegative(in_isNegative)
{
    CheckFields();
}

TDWDayHourInterval::TDWDayHourInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, bool in_throwOnError)
{
    // The 0 is the fractional precision, as this type has no fraction.
    SetFromText(in_value, in_leadingPrecision, 0, in_throwOnError);
}

TDWDayHourInterval::TDWDayHourInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool in_validate)
{
    SetFromSortKey(in_sortkeyBuffer, in_length, in_validate);
}

bool TDWDayHourInterval::IsValid(std::uint32_t in_day, std::uint32_t in_hour)
{
    // The values must be listed in the order of s_fields, day before hour.
    return AreValidFields({in_day, in_hour});
}
}
