#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"

#include <cstddef>
#include <type_traits>

namespace Kelvo::Support
{
// Values are copied byte for byte in and out of row buffers: the layout must not move.
static_assert(std::is_standard_layout_v<TDWYearMonthInterval> && std::is_trivially_copyable_v<TDWYearMonthInterval>);
static_assert((sizeof(TDWYearMonthInterval) == 12) &&
              (offsetof(TDWYearMonthInterval, Year) == 0) &&
              (offsetof(TDWYearMonthInterval, Month) == 4) &&
              (offsetof(TDWYearMonthInterval, IsNegative) == 8));

TDWYearMonthInterval::TDWYearMonthInterval(std::uint32_t in_year, std::uint32_t in_month, bool in_isNegative) :
    Year(in_year),
    Month(in_month),
    IsNegative(in_isNegative)
{
    CheckFields();
}

TDWYearMonthInterval::TDWYearMonthInterval(TDWValueText in_value, std::int32_t in_leadingPrecision, bool in_throwOnError)
{
    SetFromText(in_value, in_leadingPrecision, 0, in_throwOnError);
}

TDWYearMonthInterval::TDWYearMonthInterval(TDWSortKeyBytes in_sortkeyBuffer, std::size_t in_length, bool /* in_validate */)
{
    // Keys of this class are always checked, whatever the flag says.
    SetFromSortKey(in_sortkeyBuffer, in_length, true);
}

void TDWYearMonthInterval::Set(const char* in_value, std::size_t in_length, bool in_throwOnError)
{
    Set(in_value, in_length, 9, in_throwOnError);
}

bool TDWYearMonthInterval::IsValid(std::uint32_t in_year, std::uint32_t in_month)
{
    return AreValidFields({in_year, in_month});
}
}
