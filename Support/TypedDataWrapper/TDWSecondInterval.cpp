#include "Support/TypedDataWrapper/TDWSecondInterval.h"

#include <cstddef>
#include <type_traits>

namespace Kelvo::Support
{
// Values are copied byte for byte in and out of row buffers: the layout must not move.
static_assert(std::is_standard_layout_v<TDWSecondInterval> && std::is_trivially_copyable_v<TDWSecondInterval>);
static_assert((sizeof(TDWSecondInterval) == 12) &&
              (offsetof(TDWSecondInterval, Second) == 0) &&
              (offsetof(TDWSecondInterval, Fraction) == 4) &&
              (offsetof(TDWSecondInterval, IsNegative) == 8));

TDWSecondInterval::TDWSecondInterval(std::uint32_t in_second, std::uint32_t in_fraction, bool in_isNegative) :
    Second(in_second),
    Fraction(in_fraction),
    IsNegative(in_isNegative)
{
    CheckFields();
}

TDWSecondInterval::TDWSecondInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, std::int16_t in_fractionalPrecision, bool in_throwOnError)
{
    SetFromText(in_value, in_leadingPrecision, in_fractionalPrecision, in_throwOnError);
}

TDWSecondInterval::TDWSecondInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool /* in_validate */)
{
    // Keys of this class are always checked, whatever the flag says.
    SetFromSortKey(in_sortkeyBuffer, in_length, true);
}

bool TDWSecondInterval::IsValid(std::uint32_t in_second, std::uint32_t in_fraction)
{
    return AreValidFields({in_second, in_fraction});
}
}
