#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"

#include <cstddef>
#include <type_traits>

namespace Kelvo::Support
{
// Values are copied byte for byte in and out of row buffers: the layout must not move.
static_assert(std::is_standard_layout_v<TDWMinuteSecondInterval> && std::is_trivially_copyable_v<TDWMinuteSecondInterval>);
static_assert((sizeof(TDWMinuteSecondInterval) == 16) &&
              (offsetof(TDWMinuteSecondInterval, Minute) == 0) &&
              (offsetof(TDWMinuteSecondInterval, Second) == 4) &&
              (offsetof(TDWMinuteSecondInterval, Fraction) == 8) &&
              (offsetof(TDWMinuteSecondInterval, IsNegative) == 12));

TDWMinuteSecondInterval::TDWMinuteSecondInterval(std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction, bool in_isNegative) :
    Minute(in_minute),
    Second(in_second),
    Fraction(in_fraction),
    IsNegative(in_isNegative)
{
    CheckFields();
}

TDWMinuteSecondInterval::TDWMinuteSecondInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError)
{
    SetFromText(in_value, in_leadingPrecision, in_fractionalPrecision, in_throwOnError);
}

TDWMinuteSecondInterval::TDWMinuteSecondInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool /* in_validate */)
{
    // Keys of this class are always checked, whatever the flag says.
    SetFromSortKey(in_sortkeyBuffer, in_length, true);
}

bool TDWMinuteSecondInterval::IsValid(std::uint32_t in_minute, std::uint32_t in_second, std::uint32_t in_fraction)
{
    return AreValidFields({in_minute, in_second, in_fraction});
}
}
