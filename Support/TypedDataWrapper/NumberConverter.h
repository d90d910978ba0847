#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// Locale-independent conversions between numbers and their decimal texts.
    class NumberConverter
    {
    public:
        /// Decimal text with 17 significant digits.
        static kelvo_wstring ConvertDoubleToWString(double in_value);

        /// Decimal text: '-' before a negative number, no leading zeros ("0" for zero).
        static kelvo_wstring ConvertInt16ToWString(std::int16_t in_value);
        static kelvo_wstring ConvertUInt16ToWString(std::uint16_t in_value);
        static kelvo_wstring ConvertInt32ToWString(std::int32_t in_value);
        static kelvo_wstring ConvertUInt32ToWString(std::uint32_t in_value);
        static kelvo_wstring ConvertInt64ToWString(std::int64_t in_value);
        static kelvo_wstring ConvertUInt64ToWString(std::uint64_t in_value);

        /// The native signed integer (64 bits here).
        static kelvo_wstring ConvertIntNativeToWString(std::int64_t in_value);

        /// Decimal text of an int16 or int32 value.
        template <typename T>
        static kelvo_wstring ConvertToWString(T in_value);

        /// Parses an optional '+' and decimal digits. A '-' throws
        /// NumberConversionOutOfRangeException ("StrToNumConvFailedUnsigned"), a value above
        /// UINT32_MAX the same with "StrToNumConvFailedOverflow". Any other character throws
        /// NumberConversionInvalidDataException ("StrToNumConvFailed") when in_strict, and
        /// otherwise ends the number.
        static std::uint32_t ConvertStringToUInt32(const kelvo_string& in_value, bool in_strict);

        /// An optional '+' or '-' and decimal digits, by the rules of ConvertStringToUInt32
        /// widened to the type ("StrToNumConvFailedUnderflow" below the minimum). An empty
        /// text throws NumberConversionInvalidDataException.
        static std::int16_t ConvertWStringToInt16(const kelvo_wstring& in_value, bool in_strict);
        static std::int32_t ConvertWStringToInt32(const kelvo_wstring& in_value, bool in_strict);
        static std::uint16_t ConvertWStringToUInt16(const kelvo_wstring& in_value, bool in_strict);
        static std::uint32_t ConvertWStringToUInt32(const kelvo_wstring& in_value, bool in_strict);
        static std::uint64_t ConvertWStringToUInt64(const kelvo_wstring& in_value, bool in_strict);
    };

    template <>
    kelvo_wstring NumberConverter::ConvertToWString<std::int16_t>(std::int16_t in_value);

    template <>
    kelvo_wstring NumberConverter::ConvertToWString<std::int32_t>(std::int32_t in_value);

    /// Decimal texts of numbers for message parameters.
    kelvo_wstring Int16ToWString(std::int16_t in_value);
    kelvo_wstring Int32ToWString(std::int32_t in_value);
}
