#pragma once
// The value ranges of the narrow native kinds and the errors of reading a cell into a kind
// it does not fit.

#include <cstdint>
#include <string>

namespace Kelvo::Tolva
{
    struct TolvaNativeKindRange
    {
        std::int64_t m_min;
        std::int64_t m_max;
    };

    /// The inclusive range of target kinds 1 to 7; false for kinds without one (8 to 11).
    bool GetNativeKindRange(std::int16_t in_kind, TolvaNativeKindRange& out_range) noexcept;

    /// Whether *in_value lies within the range of target kind in_kind. Floating values are
    /// compared in their own type: a bound that rounds up to a power of two (2147483647 as
    /// a float) is itself out of range, and NaN never fits.
    template <typename T>
    bool IsInNativeKindRange(std::int16_t in_kind, const T* in_value) noexcept
    {
        TolvaNativeKindRange range{};
        if (!GetNativeKindRange(in_kind, range))
        {
            return false;
        }
        if constexpr (std::is_floating_point_v<T>)
        {
            const T value = *in_value;
            const T low = static_cast<T>(range.m_min);
            const T high = static_cast<T>(range.m_max);
            if (!(value >= low))
            {
                return false;
            }
            // A bound the type cannot hold exactly became the next power of two above it.
            return (static_cast<long double>(high) > static_cast<long double>(range.m_max)) ? (value < high)
                                                                                            : (value <= high);
        }
        else
        {
            const auto value = static_cast<std::int64_t>(*in_value);
            return (range.m_min <= value) && (value <= range.m_max);
        }
    }

    /// The text a data conversion error shows for a value of a source kind.
    std::string NativeValueText(std::int64_t in_value);
    std::string NativeValueText(double in_value);
    std::string NativeValueText(float in_value);

    /// Raises "DataConversionError" (value text, source kind name, target kind name).
    [[noreturn]] void ThrowTolvaDataConversionError(const std::string& in_valueText,
                                                    std::int16_t in_sourceKind,
                                                    std::int16_t in_targetKind);

    /// The binary form: the bytes shown as "0x" and upper-case hexadecimal digits.
    [[noreturn]] void ThrowTolvaBinaryDataConversionError(const std::string& in_bytes, std::int16_t in_targetKind);

    /// Raises "TolvaBulkRetrieveDataNotSupported".
    [[noreturn]] void ThrowBulkRetrieveDataNotSupported();

    /// Raises "TolvaInvalidRowSetColumn": the server's row set lacks the values of a column.
    [[noreturn]] void ThrowInvalidRowSetColumn(std::uint16_t in_column, std::int16_t in_sourceKind, std::int64_t in_row);
}
