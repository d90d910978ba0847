/*
 * Builds an hour-to-second interval from separate fields, text or a sort key and leaves checking,
 * parsing and decoding to CheckFields, SetFromText and SetFromSortKey. The field constructor
 * stores its arguments first, because CheckFields takes none and works on the stored members.
 */
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"

#include <cstddef>
#include <type_traits>

namespace Kelvo::Support
{
// Values are copied byte for byte in and out of row buffers: the layout must not move.
static_assert(std::is_standard_layout_v<TDWHourSecondInterval> && std::is_trivially_copyable_v<TDWHourSecondInterval>);
// Four 4-byte numbers, the sign at offset 16 and three bytes of padding make 20.
static_assert((sizeof(TDWHourSecondInterval) == 20) &&
              (offsetof(TDWHourSecondInterval, Hour) == 0) &&
              (offsetof(TDWHourSecondInterval, Minute) == 4) &&
              (offsetof(TDWHourSecondInterval, Second) == 8) &&
              (offsetof(TDWHourSecondInterval, Fraction) == 12) &&
              (offsetof(TDWHourSecondInterval, IsNegative) == 16));

TDWHourSecondInterval::TDWHourSecondInterval(std::uint32_t in_hour, std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction, bool in_isNegative) :
    Hour(in_hour),
    Minute(in_minute),
    Second(in_second),
    Fraction(in_fraction),
    IsNegative(in_isNegative)
{
    CheckFields();
}

TDWHourSecondInterval::TDWHourSecondInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError)
{
    // The fractional precision matters here, whereas the hour-to-minute class passes 0.
    SetFromText(in_value, in_leadingPrecision, in_fractionalPrecision, in_throwOnError);
}

TDWHourSecondInterval::TDWHourSecondInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool /* in_validate */)
{
    // Keys of this class are always checked, whatever the flag says.
    SetFromSortKey(in_sortkeyBuffer, in_length, true);
}

bool TDWHourSecondInterval::IsValid(std::uint32_t in_hour, std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction)
{
    // The braces must list the values from largest unit to fraction.
    return AreValidFields({in_hour, in_minute, in_second, in_fraction});
}
}
