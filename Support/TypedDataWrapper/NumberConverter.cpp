#include "Support/TypedDataWrapper/NumberConverter.h"

#include <charconv>
#include <limits>
#include <type_traits>

#include "Support/Exceptions/NumberConversionException.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/MessageComponents.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        // Decimal digits are ASCII: widen them straight into the string.
        kelvo_wstring FromAscii(const char* in_begin, const char* in_end)
        {
            std::u16string text(in_begin, in_end);
            return kelvo_wstring(text);
        }

        template <typename T>
        kelvo_wstring IntegerToWString(T in_value)
        {
            char buffer[24];
            const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), in_value);
            return FromAscii(buffer, result.ptr);
        }

        LocalizableDiagnostic MakeDiagnostic(const char* in_key, const kelvo_wstring& in_parameter)
        {
            return LocalizableDiagnostic(SUPPORT_ERROR, in_key, std::vector<LocalizableString>{LocalizableString(in_parameter)});
        }

        [[noreturn]] void ThrowInvalidData(const kelvo_wstring& in_parameter)
        {
            KELVO_THROW(NumberConversionInvalidDataException(MakeDiagnostic("StrToNumConvFailed", in_parameter)));
        }

        [[noreturn]] void ThrowOutOfRange(const char* in_key, const kelvo_wstring& in_parameter)
        {
            KELVO_THROW(NumberConversionOutOfRangeException(MakeDiagnostic(in_key, in_parameter)));
        }

        /// An optional sign and decimal digits into T. in_parameter is the text named in
        /// errors.
        template <typename T>
        T ParseInteger(const kelvo_string& in_text, bool in_strict, const kelvo_wstring& in_parameter)
        {
            using Magnitude = std::uint64_t;
            std::size_t position = 0;
            bool negative = false;
            if ((position < in_text.size()) && (('+' == in_text[position]) || ('-' == in_text[position])))
            {
                negative = ('-' == in_text[position]);
                ++position;
            }
            if (negative && std::is_unsigned_v<T>)
            {
                ThrowOutOfRange("StrToNumConvFailedUnsigned", in_parameter);
            }

            // The largest magnitude the type takes in the direction of the sign.
            const Magnitude limit = negative
                ? static_cast<Magnitude>(-(static_cast<std::int64_t>(std::numeric_limits<T>::min()) + 1)) + 1
                : static_cast<Magnitude>(std::numeric_limits<T>::max());
            Magnitude magnitude = 0;
            for (; position < in_text.size(); ++position)
            {
                const char c = in_text[position];
                if ((c < '0') || (c > '9'))
                {
                    if (in_strict)
                    {
                        ThrowInvalidData(in_parameter);
                    }
                    break;
                }
                const Magnitude digit = static_cast<Magnitude>(c - '0');
                if ((magnitude > (limit - digit) / 10))
                {
                    ThrowOutOfRange(negative ? "StrToNumConvFailedUnderflow" : "StrToNumConvFailedOverflow", in_parameter);
                }
                magnitude = magnitude * 10 + digit;
            }
            if (negative)
            {
                // magnitude <= limit = |min|: negate in the unsigned domain, then narrow.
                return static_cast<T>(static_cast<std::int64_t>(0 - magnitude));
            }
            return static_cast<T>(magnitude);
        }

        template <typename T>
        T ParseWString(const kelvo_wstring& in_value, bool in_strict)
        {
            if (0 == in_value.GetLength())
            {
                ThrowInvalidData(kelvo_wstring(u"Cannot convert an empty string to an integer"));
            }
            return ParseInteger<T>(in_value.GetAsUTF8(), in_strict, in_value);
        }
    }

    kelvo_wstring NumberConverter::ConvertDoubleToWString(double in_value)
    {
        char buffer[32];
        const std::to_chars_result result =
            std::to_chars(buffer, buffer + sizeof(buffer), in_value, std::chars_format::general, 17);
        return FromAscii(buffer, result.ptr);
    }

    kelvo_wstring NumberConverter::ConvertInt16ToWString(std::int16_t in_value)
    {
        return IntegerToWString(in_value);
    }

    kelvo_wstring NumberConverter::ConvertUInt16ToWString(std::uint16_t in_value)
    {
        return IntegerToWString(in_value);
    }

    kelvo_wstring NumberConverter::ConvertInt32ToWString(std::int32_t in_value)
    {
        return IntegerToWString(in_value);
    }

    kelvo_wstring NumberConverter::ConvertUInt32ToWString(std::uint32_t in_value)
    {
        return IntegerToWString(in_value);
    }

    kelvo_wstring NumberConverter::ConvertInt64ToWString(std::int64_t in_value)
    {
        return IntegerToWString(in_value);
    }

    kelvo_wstring NumberConverter::ConvertUInt64ToWString(std::uint64_t in_value)
    {
        return IntegerToWString(in_value);
    }

    kelvo_wstring NumberConverter::ConvertIntNativeToWString(std::int64_t in_value)
    {
        return IntegerToWString(in_value);
    }

    template <>
    kelvo_wstring NumberConverter::ConvertToWString<std::int16_t>(std::int16_t in_value)
    {
        return IntegerToWString(in_value);
    }

    template <>
    kelvo_wstring NumberConverter::ConvertToWString<std::int32_t>(std::int32_t in_value)
    {
        return IntegerToWString(in_value);
    }

    std::uint32_t NumberConverter::ConvertStringToUInt32(const kelvo_string& in_value, bool in_strict)
    {
        return ParseInteger<std::uint32_t>(in_value, in_strict, kelvo_wstring::CreateFromUTF8(in_value));
    }

    std::int16_t NumberConverter::ConvertWStringToInt16(const kelvo_wstring& in_value, bool in_strict)
    {
        return ParseWString<std::int16_t>(in_value, in_strict);
    }

    std::int32_t NumberConverter::ConvertWStringToInt32(const kelvo_wstring& in_value, bool in_strict)
    {
        return ParseWString<std::int32_t>(in_value, in_strict);
    }

    std::uint16_t NumberConverter::ConvertWStringToUInt16(const kelvo_wstring& in_value, bool in_strict)
    {
        return ParseWString<std::uint16_t>(in_value, in_strict);
    }

    std::uint32_t NumberConverter::ConvertWStringToUInt32(const kelvo_wstring& in_value, bool in_strict)
    {
        return ParseWString<std::uint32_t>(in_value, in_strict);
    }

    std::uint64_t NumberConverter::ConvertWStringToUInt64(const kelvo_wstring& in_value, bool in_strict)
    {
        return ParseWString<std::uint64_t>(in_value, in_strict);
    }

    kelvo_wstring Int16ToWString(std::int16_t in_value)
    {
        return NumberConverter::ConvertInt16ToWString(in_value);
    }

    kelvo_wstring Int32ToWString(std::int32_t in_value)
    {
        return NumberConverter::ConvertInt32ToWString(in_value);
    }
}
