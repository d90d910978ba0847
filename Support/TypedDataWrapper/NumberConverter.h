#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// Conversions between numbers and their decimal texts, the same in every locale: ASCII
    /// digits, '-' and '+' as the only signs, '.' as the decimal point, no white space,
    /// grouping or radix prefixes (the floating-point parser alone skips leading white space).
    ///
    /// Failures raise NumberConversionInvalidDataException ("NumToStrConvFailed",
    /// "StrToNumConvFailed") or NumberConversionOutOfRangeException
    /// ("StrToNumConvFailedOverflow", "StrToNumConvFailedUnderflow",
    /// "StrToNumConvFailedUnsigned"); null pointers are assertion failures.
    ///
    /// Every operation is a pure function of its arguments and may run on any thread.
    class NumberConverter
    {
    public:
        /// The widest texts of the floating-point writers plus the terminator: a sign, 17
        /// digits, a point and a five-character exponent such as "e-308".
        static constexpr std::size_t FLOATING_POINT_BUFFER_LENGTH = 25;

        /// Significant digits of the float and double texts.
        static constexpr std::uint16_t FLOAT_TEXT_PRECISION = 9;
        static constexpr std::uint16_t DOUBLE_TEXT_PRECISION = 17;

        // Integer to text ---------------------------------------------------------------

        static std::string ConvertInt8ToString(std::int8_t in_value);
        static std::string ConvertInt16ToString(std::int16_t in_value);
        static std::string ConvertInt32ToString(std::int32_t in_value);
        static std::string ConvertInt64ToString(std::int64_t in_value);
        /// The native signed integer (64 bits here).
        static std::string ConvertIntNativeToString(std::int64_t in_value);
        static std::string ConvertUInt8ToString(std::uint8_t in_value);
        static std::string ConvertUInt16ToString(std::uint16_t in_value);
        static std::string ConvertUInt32ToStdString(std::uint32_t in_value);
        static std::string ConvertUInt64ToString(std::uint64_t in_value);
        static std::string ConvertUIntNativeToString(std::uint64_t in_value);

        static kelvo_wstring ConvertInt8ToWString(std::int8_t in_value);
        static kelvo_wstring ConvertInt16ToWString(std::int16_t in_value);
        static kelvo_wstring ConvertInt32ToWString(std::int32_t in_value);
        static kelvo_wstring ConvertInt64ToWString(std::int64_t in_value);
        /// The native signed integer (64 bits here).
        static kelvo_wstring ConvertIntNativeToWString(std::int64_t in_value);
        static kelvo_wstring ConvertUInt16ToWString(std::uint16_t in_value);
        static kelvo_wstring ConvertUInt32ToWString(std::uint32_t in_value);
        static kelvo_wstring ConvertUInt64ToWString(std::uint64_t in_value);
        static kelvo_wstring ConvertUIntNativeToWString(std::uint64_t in_value);

        /// Decimal text of an int16 or int32 value.
        template <typename T>
        static kelvo_wstring ConvertToWString(T in_value);

        /// Writers into a caller's buffer of in_bufferLength bytes: the text is written
        /// right-aligned (its last character on the last usable byte: the byte before the
        /// NUL that in_terminate puts on the last byte), the bytes before it are left as they
        /// were, and the result points at the first character. A buffer too small for the
        /// text raises "NumToStrConvFailed" (for a type's minimum, "StrToNumConvFailed"
        /// naming its text).
        template <typename T>
        struct Int_And_Float_Impl;

        /// The unsigned 32-bit writer, always terminated.
        static char* ConvertUInt32ToString(std::uint32_t in_value, std::size_t in_bufferLength, char* io_buffer);

        // Text to integer ---------------------------------------------------------------
        //
        // An optional '-' (signed types only: unsigned types raise
        // "StrToNumConvFailedUnsigned" for it) or '+', then decimal digits; leading zeros are
        // accepted. With in_strict, anything else raises "StrToNumConvFailed" naming the
        // whole text, and so does a text without digits; without it, parsing stops at the
        // first character that is not a digit and keeps the value read so far. A value out
        // of the type's range raises "StrToNumConvFailedOverflow" or
        // "StrToNumConvFailedUnderflow" in both modes.

        /// Terminated text: an embedded NUL ends it.
        static std::int8_t ConvertStringToInt8(const std::string& in_value, bool in_strict);
        static std::int16_t ConvertStringToInt16(const std::string& in_value, bool in_strict);
        static std::int32_t ConvertStringToInt32(const std::string& in_value, bool in_strict);
        static std::int64_t ConvertStringToInt64(const std::string& in_value, bool in_strict);
        static std::uint8_t ConvertStringToUInt8(const std::string& in_value, bool in_strict);
        static std::uint16_t ConvertStringToUInt16(const std::string& in_value, bool in_strict);
        static std::uint32_t ConvertStringToUInt32(const std::string& in_value, bool in_strict);
        static std::uint64_t ConvertStringToUInt64(const std::string& in_value, bool in_strict);

        /// Counted text: exactly in_length bytes, NUL being an ordinary (invalid) character. A
        /// length of 0 raises "StrToNumConvFailed" ("Cannot convert an empty string to an
        /// integer") in both modes.
        static std::int8_t ConvertCharArrayToInt8(const char* in_strValue, std::size_t in_length, bool in_strict);
        static std::int16_t ConvertCharArrayToInt16(const char* in_strValue, std::size_t in_length, bool in_strict);
        static std::int32_t ConvertCharArrayToInt32(const char* in_strValue, std::size_t in_length, bool in_strict);
        static std::int64_t ConvertCharArrayToInt64(const char* in_strValue, std::size_t in_length, bool in_strict);
        static std::uint8_t ConvertCharArrayToUInt8(const char* in_strValue, std::size_t in_length, bool in_strict);
        static std::uint16_t ConvertCharArrayToUInt16(const char* in_strValue, std::size_t in_length, bool in_strict);
        static std::uint32_t ConvertCharArrayToUInt32(const char* in_strValue, std::size_t in_length, bool in_strict);
        static std::uint64_t ConvertCharArrayToUInt64(const char* in_strValue, std::size_t in_length, bool in_strict);

        /// NUL-terminated text.
        static std::int32_t ConvertCStringToInt32(const char* in_strValue, bool in_strict);
        static std::uint16_t ConvertCStringToUInt16(const char* in_strValue, bool in_strict);
        static std::uint32_t ConvertCStringToUInt32(const char* in_strValue, bool in_strict);

        /// The wide text as UTF-8 (NULL: the empty text), then as terminated text.
        static std::int8_t ConvertWStringToInt8(const kelvo_wstring& in_value, bool in_strict);
        static std::int16_t ConvertWStringToInt16(const kelvo_wstring& in_value, bool in_strict);
        static std::int32_t ConvertWStringToInt32(const kelvo_wstring& in_value, bool in_strict);
        static std::int64_t ConvertWStringToInt64(const kelvo_wstring& in_value, bool in_strict);
        static std::uint8_t ConvertWStringToUInt8(const kelvo_wstring& in_value, bool in_strict);
        static std::uint16_t ConvertWStringToUInt16(const kelvo_wstring& in_value, bool in_strict);
        static std::uint32_t ConvertWStringToUInt32(const kelvo_wstring& in_value, bool in_strict);
        static std::uint64_t ConvertWStringToUInt64(const kelvo_wstring& in_value, bool in_strict);

        // Digit counts and fields -------------------------------------------------------

        /// Decimal digits of the magnitude, without the sign (0 has one digit).
        static std::uint8_t CountDigitsInt8(std::int8_t in_value);
        static std::uint8_t CountDigitsUInt8(std::uint8_t in_value);
        static std::uint8_t CountDigitsInt16(std::int16_t in_value);
        static std::uint8_t CountDigitsUInt16(std::uint16_t in_value);
        static std::uint8_t CountDigitsInt32(std::int32_t in_value);
        static std::uint8_t CountDigitsUInt32(std::uint32_t in_value);
        static std::uint8_t CountDigitsInt64(std::int64_t in_value);
        static std::uint8_t CountDigitsUInt64(std::uint64_t in_value);

        /// 10 to the power in_exponent, 0 to 19 (the largest power a uint64 holds).
        static std::uint64_t PowerOfTen(std::uint32_t in_exponent);

        /// Reads exactly two characters; true when both are digits (out_value is then their
        /// number, otherwise it must not be used).
        static bool ParseTwoDigits(const char* in_digits, std::int16_t& out_value);

        // Floating point ----------------------------------------------------------------
        //
        // Texts: "NaN" (any sign or payload), "INFINITY", "-INFINITY"; otherwise the value
        // with at most the given number of significant digits, trailing fraction zeros
        // dropped, and exponents of at least three digits ("3e+020").

        static std::string ConvertFloatToString(float in_value);
        static std::string ConvertDoubleToString(double in_value);
        static kelvo_wstring ConvertDoubleToWString(double in_value);

        /// The text of the value (float or double) with in_precision significant digits
        /// (at most 17) into out_buffer; returns its length without the NUL that follows it.
        /// A buffer below FLOATING_POINT_BUFFER_LENGTH bytes raises "NumToStrConvFailed".
        template <typename T>
        static std::size_t DoubleToCharArrayHelper(
            T in_value,
            std::uint16_t in_precision,
            char* out_buffer,
            std::size_t in_bufferLen);

        /// The text of a finite value (NaN and infinities are the caller's) with
        /// in_precision significant digits (at most 17), NUL-terminated, into a buffer of at
        /// least FLOATING_POINT_BUFFER_LENGTH bytes; returns its length. Magnitudes from
        /// 10^-min(P, 22 - P) up to 2147483647 are written in fixed notation; the others as
        /// printf's "%.*g" would write them in the C locale (two-digit exponents).
        static std::size_t FormatDoubleToChars(double in_value, char* out_buffer, std::uint16_t in_precision);

        /// Text to float or double.
        template <typename T>
        struct Float_only_Impl;

        /// The wide text as UTF-8 (NULL: the empty text) parsed as a double or float; with
        /// in_throw off a bad text gives 0.
        static double ConvertWStringToDouble(const kelvo_wstring& in_value, bool in_throw);
        static float ConvertWStringToFloat(const kelvo_wstring& in_value, bool in_throw);

        /// True when the exponent bits are all ones and the fraction bits are not all zero.
        static bool IsNaN(float in_value);
        static bool IsNaN(double in_value);
    };

    template <>
    kelvo_wstring NumberConverter::ConvertToWString<std::int16_t>(std::int16_t in_value);

    template <>
    kelvo_wstring NumberConverter::ConvertToWString<std::int32_t>(std::int32_t in_value);

    template <>
    struct NumberConverter::Int_And_Float_Impl<short>
    {
        static char* ConvertToString(short in_value, std::size_t in_bufferLength, char* io_buffer, bool in_terminate);
    };

    template <>
    struct NumberConverter::Int_And_Float_Impl<unsigned short>
    {
        static char* ConvertToString(
            unsigned short in_value,
            std::size_t in_bufferLength,
            char* io_buffer,
            bool in_terminate);
    };

    template <>
    struct NumberConverter::Int_And_Float_Impl<int>
    {
        static char* ConvertToString(int in_value, std::size_t in_bufferLength, char* io_buffer, bool in_terminate);
    };

    template <>
    struct NumberConverter::Int_And_Float_Impl<unsigned int>
    {
        static char* ConvertToString(
            unsigned int in_value,
            std::size_t in_bufferLength,
            char* io_buffer,
            bool in_terminate);
    };

    /// Text to floating point: in_length bytes of in_source (not necessarily terminated),
    /// after optional leading white space, must be one number in fixed or scientific notation
    /// with an optional '-' or '+', or one of the words inf, infinity, -infinity and nan in
    /// any letter case (a prefix of "INFINITY" of at least three letters counts). Values out
    /// of range become infinities or zero without error. Anything else (trailing characters
    /// included) raises "StrToNumConvFailed" naming the text when in_throw is set, otherwise
    /// sets *out_failed (when given) and gives 0. *out_failed is cleared first.
    template <>
    struct NumberConverter::Float_only_Impl<double>
    {
        static double ConvertStringToFloatingPoint(
            const char* in_source,
            std::size_t in_length,
            bool in_throw,
            bool* out_failed = nullptr);
    };

    template <>
    struct NumberConverter::Float_only_Impl<float>
    {
        static float ConvertStringToFloatingPoint(
            const char* in_source,
            std::size_t in_length,
            bool in_throw,
            bool* out_failed = nullptr);
    };

    extern template std::size_t NumberConverter::DoubleToCharArrayHelper<float>(float, std::uint16_t, char*, std::size_t);
    extern template std::size_t NumberConverter::DoubleToCharArrayHelper<double>(double, std::uint16_t, char*, std::size_t);

    /// strtod over [in_begin, in_end) without the locale: skips leading white space, takes
    /// one '+' (not followed by '-'), then the longest number fast_float reads in its general
    /// format (or inf, infinity, nan with an optional '-'). *out_end (when given) receives the
    /// end of the parsed text; errno receives 0, 22 (EINVAL: no number) or 34 (ERANGE: the
    /// value overflowed to an infinity).
    double kelvo_strtod(const char* in_begin, const char* in_end, const char** out_end);

    /// Decimal texts of numbers for message parameters.
    kelvo_wstring Int16ToWString(std::int16_t in_value);
    kelvo_wstring Int32ToWString(std::int32_t in_value);
}
