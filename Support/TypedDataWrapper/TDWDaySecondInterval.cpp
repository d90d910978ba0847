/*
 * Connects the five fields of a day-to-second interval to the shared code in
 * TDWMultiFieldInterval. Construction from fields stores them and then checks them, while text and
 * sort keys go through the base's setters. Text has two routes, one with the caller's precisions
 * and one for the server's form without them.
 */
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"

#include <cstddef>
#include <type_traits>

namespace Kelvo::Support
{
// Values are copied byte for byte in and out of row buffers: the layout must not move.
static_assert(std::is_standard_layout_v<TDWDaySecondInterval> && std::is_trivially_copyable_v<TDWDaySecondInterval>);
// Five 4-byte fields and the flag take 21 bytes, padded to 24.
static_assert((sizeof(TDWDaySecondInterval) == 24) &&
              (offsetof(TDWDaySecondInterval, Day) == 0) &&
              (offsetof(TDWDaySecondInterval, Hour) == 4) &&
              (offsetof(TDWDaySecondInterval, Minute) == 8) &&
              (offsetof(TDWDaySecondInterval, Second) == 12) &&
              (offsetof(TDWDaySecondInterval, Fraction) == 16) &&
              (offsetof(TDWDaySecondInterval, IsNegative) == 20));

TDWDaySecondInterval::TDWDaySecondInterval(std::uint32_t in_day, std::uint32_t in_hour, std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction, bool in_isNegative) :
    Day(in_day),
    Hour(in_hour),
    Minute(in_minute),
    Second(in_second),
    Fraction(in_fraction),
    IsNegative(in_isNegative)
{
    // Runs in the body, once the initialisers have stored the fields it checks.
    CheckFields();
}

TDWDaySecondInterval::TDWDaySecondInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError)
{
    // The fractional precision sets the unit of Fraction: with precision 3, a Fraction of 250 is a
    // quarter of a second.
    SetFromText(in_value, in_leadingPrecision, in_fractionalPrecision, in_throwOnError);
}

TDWDaySecondInterval::TDWDaySecondInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool /* in_validate */)
{
    // Keys of this class are always checked, whatever the flag says.
    SetFromSortKey(in_sortkeyBuffer, in_length, true);
}

void TDWDaySecondInterval::Set(const char* in_value, std::size_t in_length, bool in_throwOnError)
{
    SetFromServerText(in_value, in_length, in_throwOnError);
}

bool TDWDaySecondInterval::IsValid(std::uint32_t in_day, std::uint32_t in_hour, std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction)
{
    // Takes no fractional precision, so the caller's precision plays no part in the result.
    return AreValidFields({in_day, in_hour, in_minute, in_second, in_fraction});
}
}
