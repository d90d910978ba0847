/*
 * Checks the integer side of the converter: numbers to text, text to numbers, writing into caller
 * buffers, digit counts and two-digit fields. Most parsing tests go through ConversionOutcome,
 * which turns a returned value or a thrown conversion exception into one string, so a table can
 * list successes and failures side by side. Strict parsing demands that the whole text be a
 * number, while lenient parsing keeps the digits read so far; a value out of range is an error in
 * both. Most limits are tested at the last value that fits and the first that does not.
 */
#include "Support/TypedDataWrapper/NumberConverter.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Support/Exceptions/NumberConversionException.h"

namespace Kelvo::Support
{
    namespace
    {
        using N = NumberConverter;

        /// "ok:<value>", or the kind and key of the exception thrown, and its one parameter
        /// when it has one ("invalid:StrToNumConvFailed(12x)").
        template <typename T>
        std::string ConversionOutcome(const std::function<T()>& in_call)
        {
            // Takes the common base class, so both handlers below can share it. Only the first
            // parameter is shown, and the parentheses are left out when there is none, which keeps
            // "no parameter" apart from an empty one.
            auto describe = [](const char* in_kind, const NumberConversionException& in_exception) {
                std::string text = std::string(in_kind) + ":" + in_exception.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
                const std::vector<kelvo_wstring>& parameters = in_exception.GetMessageParameters();
                if (!parameters.empty())
                {
                    text += "(" + parameters[0].GetAsUTF8() + ")";
                }
                return text;
            };
            try
            {
                // Exceptions other than the two conversion kinds are not caught here and leave the
                // function, so a failed null check cannot pass for a conversion error.
                const T value = in_call();
                // The value is widened to 64 bits with its own signedness. A single signed cast
                // would print UINT64_MAX as -1.
                if constexpr (std::is_signed_v<T>)
                {
                    return "ok:" + std::to_string(static_cast<long long>(value));
                }
                else
                {
                    return "ok:" + std::to_string(static_cast<unsigned long long>(value));
                }
            }
            catch (const NumberConversionInvalidDataException& e)
            {
                return describe("invalid", e);
            }
            catch (const NumberConversionOutOfRangeException& e)
            {
                return describe("range", e);
            }
        }

        // Integer to text and back ---------------------------------------------------------

        TEST(NumberConverterTest, LimitsOfEveryTypeGoThroughTextAndBack)
        {
            EXPECT_EQ("-128", N::ConvertInt8ToString(INT8_MIN));
            EXPECT_EQ("127", N::ConvertInt8ToString(INT8_MAX));
            EXPECT_EQ("255", N::ConvertUInt8ToString(UINT8_MAX));
            EXPECT_EQ("-32768", N::ConvertInt16ToString(INT16_MIN));
            EXPECT_EQ("65535", N::ConvertUInt16ToString(UINT16_MAX));
            EXPECT_EQ("-2147483648", N::ConvertInt32ToString(INT32_MIN));
            EXPECT_EQ("4294967295", N::ConvertUInt32ToStdString(UINT32_MAX));
            // The magnitude of the smallest value has no positive counterpart in the same type, so
            // a writer that simply negated its argument would overflow here. The same holds for
            // the other signed minima.
            EXPECT_EQ("-9223372036854775808", N::ConvertInt64ToString(INT64_MIN));
            // The native form has to be 64 bits wide for this value to come through whole.
            EXPECT_EQ("9223372036854775807", N::ConvertIntNativeToString(INT64_MAX));
            EXPECT_EQ("18446744073709551615", N::ConvertUInt64ToString(UINT64_MAX));
            EXPECT_EQ("0", N::ConvertInt32ToString(0));
            EXPECT_EQ("0", N::ConvertUIntNativeToString(0));

            // Reading back what was just written checks each reader at the exact limits of its
            // type, where an overflow test that is off by one would refuse a valid number.
            EXPECT_EQ(INT8_MIN, N::ConvertStringToInt8(N::ConvertInt8ToString(INT8_MIN), true));
            EXPECT_EQ(INT8_MAX, N::ConvertStringToInt8(N::ConvertInt8ToString(INT8_MAX), true));
            EXPECT_EQ(UINT8_MAX, N::ConvertStringToUInt8(N::ConvertUInt8ToString(UINT8_MAX), true));
            EXPECT_EQ(INT16_MIN, N::ConvertStringToInt16(N::ConvertInt16ToString(INT16_MIN), true));
            EXPECT_EQ(INT16_MAX, N::ConvertStringToInt16(N::ConvertInt16ToString(INT16_MAX), true));
            EXPECT_EQ(UINT16_MAX, N::ConvertStringToUInt16(N::ConvertUInt16ToString(UINT16_MAX), true));
            EXPECT_EQ(INT32_MIN, N::ConvertStringToInt32(N::ConvertInt32ToString(INT32_MIN), true));
            EXPECT_EQ(INT32_MAX, N::ConvertStringToInt32(N::ConvertInt32ToString(INT32_MAX), true));
            EXPECT_EQ(UINT32_MAX, N::ConvertStringToUInt32(N::ConvertUInt32ToStdString(UINT32_MAX), true));
            EXPECT_EQ(INT64_MIN, N::ConvertStringToInt64(N::ConvertInt64ToString(INT64_MIN), true));
            EXPECT_EQ(INT64_MAX, N::ConvertStringToInt64(N::ConvertInt64ToString(INT64_MAX), true));
            EXPECT_EQ(UINT64_MAX, N::ConvertStringToUInt64(N::ConvertUInt64ToString(UINT64_MAX), true));

            // Every power of ten and its neighbours through the wide forms.
            for (std::uint64_t power = 1; power <= 1000000000000000000ULL; power *= 10)
            {
                // The neighbours of a power of ten are where the digit count changes, as in 999,
                // 1000 and 1001. The loop ends cleanly because the step after the last round gives
                // 10^19, which still fits in 64 unsigned bits.
                for (std::uint64_t value : {power - 1, power, power + 1})
                {
                    EXPECT_EQ(value, N::ConvertWStringToUInt64(N::ConvertUInt64ToWString(value), true));
                    // The largest value is 10^18 + 1, well below INT64_MAX, so neither the cast
                    // nor the negation can overflow.
                    const auto negative = -static_cast<std::int64_t>(value);
                    EXPECT_EQ(negative, N::ConvertWStringToInt64(N::ConvertInt64ToWString(negative), true));
                    // std::to_string serves as an independent witness: in a pure round trip,
                    // matching mistakes in writer and reader would cancel out.
                    EXPECT_EQ(std::to_string(negative), N::ConvertIntNativeToWString(negative).GetAsUTF8());
                }
            }
            EXPECT_EQ(u"-32768", N::ConvertToWString<std::int16_t>(INT16_MIN).GetAsPlatformWString());
            EXPECT_EQ(u"-2147483648", N::ConvertToWString<std::int32_t>(INT32_MIN).GetAsPlatformWString());
            EXPECT_EQ(u"-128", N::ConvertInt8ToWString(INT8_MIN).GetAsPlatformWString());
            EXPECT_EQ(u"4294967295", N::ConvertUInt32ToWString(UINT32_MAX).GetAsPlatformWString());
        }

        // One text with the outcome expected in strict mode and in lenient mode, both in the
        // notation of ConversionOutcome.
        struct NumberParseCase
        {
            const char* m_text;
            const char* m_strict;
            const char* m_lenient;
        };

        TEST(NumberConverterTest, StrictAndLenientInt32Parsing)
        {
            // Lenient parsing takes one optional sign and then digits up to the first other
            // character: 12abc gives 12, and --5 gives 0 because it stops at the second sign.
            // Leading spaces are not skipped, unlike in the floating-point parse. Overflow depends
            // on the value and not on the length, so the long run of zeros before 42 is accepted.
            const NumberParseCase cases[] = {
                {"+5", "ok:5", "ok:5"},
                {"-5", "ok:-5", "ok:-5"},
                {"007", "ok:7", "ok:7"},
                {"--5", "invalid:StrToNumConvFailed(--5)", "ok:0"},
                {"+-5", "invalid:StrToNumConvFailed(+-5)", "ok:0"},
                {" 5", "invalid:StrToNumConvFailed( 5)", "ok:0"},
                {"5 ", "invalid:StrToNumConvFailed(5 )", "ok:5"},
                {"12abc", "invalid:StrToNumConvFailed(12abc)", "ok:12"},
                {"", "invalid:StrToNumConvFailed()", "ok:0"},
                {"-", "invalid:StrToNumConvFailed(-)", "ok:0"},
                {"+", "invalid:StrToNumConvFailed(+)", "ok:0"},
                {"2147483647", "ok:2147483647", "ok:2147483647"},
                {"-2147483648", "ok:-2147483648", "ok:-2147483648"},
                {"2147483648", "range:StrToNumConvFailedOverflow(2147483648)", "range:StrToNumConvFailedOverflow(2147483648)"},
                {"-2147483649", "range:StrToNumConvFailedUnderflow(-2147483649)", "range:StrToNumConvFailedUnderflow(-2147483649)"},
                // Reading goes on after an overflow: the letter decides in strict mode.
                {"99999999999a", "invalid:StrToNumConvFailed(99999999999a)", "range:StrToNumConvFailedOverflow(99999999999a)"},
                {"00000000000000000000000000042", "ok:42", "ok:42"},
            };
            for (const NumberParseCase& testCase : cases)
            {
                const std::string text = testCase.m_text;
                EXPECT_EQ(testCase.m_strict, ConversionOutcome<std::int32_t>([&] { return N::ConvertStringToInt32(text, true); }))
                    << "'" << text << "'";
                EXPECT_EQ(testCase.m_lenient, ConversionOutcome<std::int32_t>([&] { return N::ConvertStringToInt32(text, false); }))
                    << "'" << text << "'";
                // The terminated and wide forms read the same way.
                EXPECT_EQ(testCase.m_strict, ConversionOutcome<std::int32_t>([&] { return N::ConvertCStringToInt32(text.c_str(), true); }));
                EXPECT_EQ(testCase.m_lenient,
                          ConversionOutcome<std::int32_t>([&] { return N::ConvertWStringToInt32(kelvo_wstring(text), false); }));
            }
        }

        TEST(NumberConverterTest, UnsignedAndNarrowTypes)
        {
            // For unsigned types a leading minus is refused in both modes, before the rest is
            // looked at: -0 fails although its value would fit, and -x is reported as a sign error
            // rather than as bad text.
            EXPECT_EQ("range:StrToNumConvFailedUnsigned(-0)", ConversionOutcome<std::uint32_t>([] { return N::ConvertStringToUInt32("-0", false); }));
            EXPECT_EQ("range:StrToNumConvFailedUnsigned(-x)", ConversionOutcome<std::uint32_t>([] { return N::ConvertStringToUInt32("-x", true); }));
            EXPECT_EQ("ok:0", ConversionOutcome<std::uint32_t>([] { return N::ConvertStringToUInt32("+0", true); }));
            EXPECT_EQ("range:StrToNumConvFailedOverflow(4294967296)",
                      ConversionOutcome<std::uint32_t>([] { return N::ConvertStringToUInt32("4294967296", true); }));
            // This is UINT64_MAX + 1. No wider standard integer type is there to hold it, so the
            // overflow has to be noticed while the digits are being gathered.
            EXPECT_EQ("range:StrToNumConvFailedOverflow(18446744073709551616)",
                      ConversionOutcome<std::uint64_t>([] { return N::ConvertStringToUInt64("18446744073709551616", true); }));
            EXPECT_EQ("range:StrToNumConvFailedOverflow(256)", ConversionOutcome<std::uint8_t>([] { return N::ConvertStringToUInt8("256", true); }));
            // One below the smallest value is reported as an underflow, while -128 on the next
            // line is the last that fits.
            EXPECT_EQ("range:StrToNumConvFailedUnderflow(-129)", ConversionOutcome<std::int8_t>([] { return N::ConvertStringToInt8("-129", true); }));
            EXPECT_EQ("ok:-128", ConversionOutcome<std::int8_t>([] { return N::ConvertStringToInt8("-128", true); }));
            EXPECT_EQ("range:StrToNumConvFailedOverflow(65536)", ConversionOutcome<std::uint16_t>([] { return N::ConvertCStringToUInt16("65536", true); }));
            EXPECT_EQ("ok:65535", ConversionOutcome<std::uint16_t>([] { return N::ConvertWStringToUInt16(u"65535", true); }));
            EXPECT_EQ("ok:0", ConversionOutcome<std::int32_t>([] { return N::ConvertWStringToInt32(kelvo_wstring(), false); }));
            EXPECT_EQ("invalid:StrToNumConvFailed()", ConversionOutcome<std::int32_t>([] { return N::ConvertWStringToInt32(kelvo_wstring(), true); }));
        }

        TEST(NumberConverterTest, CountedTextTreatsNulAsACharacter)
        {
            const char bytes[] = {'1', '2', '\0'};
            // Strict mode counts the NUL as a third character that is no digit. Only the start of
            // the outcome is compared, which leaves out the parameter made from bytes that include
            // the NUL.
            EXPECT_EQ("invalid:StrToNumConvFailed", ConversionOutcome<std::int32_t>([&] { return N::ConvertCharArrayToInt32(bytes, 3, true); })
                                                         .substr(0, std::strlen("invalid:StrToNumConvFailed")));
            EXPECT_EQ("ok:12", ConversionOutcome<std::int32_t>([&] { return N::ConvertCharArrayToInt32(bytes, 3, false); }));
            // The std::string form behaves differently from the counted one: with the same three
            // bytes it stops at the NUL and accepts 12 even in strict mode.
            EXPECT_EQ("ok:12", ConversionOutcome<std::int32_t>([&] { return N::ConvertStringToInt32(std::string(bytes, 3), true); }));
            // Only the counted bytes are read.
            EXPECT_EQ("ok:12", ConversionOutcome<std::int64_t>([] { return N::ConvertCharArrayToInt64("1234", 2, true); }));
            for (bool strict : {true, false})
            {
                // A count of 0 is an error in both modes and carries a sentence of its own as the
                // parameter, whereas the lenient string form turns an empty text into 0.
                EXPECT_EQ("invalid:StrToNumConvFailed(Cannot convert an empty string to an integer)",
                          ConversionOutcome<std::uint16_t>([&] { return N::ConvertCharArrayToUInt16("5", 0, strict); }));
            }
        }

        TEST(NumberConverterTest, WritersIntoCallerBuffers)
        {
            char buffer[16];

            // The fill with x makes visible which bytes the writer touches and which it leaves
            // alone.
            std::memset(buffer, 'x', sizeof(buffer));
            // The length includes the terminator when one is asked for: two digits and a NUL use
            // all 3 bytes, so the text begins at the start of the buffer.
            char* first = N::Int_And_Float_Impl<int>::ConvertToString(12, 3, buffer, true);
            EXPECT_EQ(buffer, first);
            EXPECT_EQ(0, std::memcmp("12\0", buffer, 3));

            // Right-aligned without terminator; the byte before it stays as it was.
            std::memset(buffer, 'x', sizeof(buffer));
            // Text is placed against the end of the given length. One digit in a field of 2 begins
            // at buffer + 1, so callers must use the returned pointer and not the buffer itself.
            first = N::Int_And_Float_Impl<unsigned short>::ConvertToString(5, 2, buffer, false);
            EXPECT_EQ(buffer + 1, first);
            EXPECT_EQ(0, std::memcmp("x5", buffer, 2));

            // A zero-padded field: fill, then write without terminator.
            std::memset(buffer, '0', 9);
            // Five digits in a field of 9 leave the first four bytes as they were, and the zeros
            // filled in beforehand become the padding.
            N::Int_And_Float_Impl<int>::ConvertToString(12345, 9, buffer, false);
            EXPECT_EQ("000012345", std::string(buffer, 9));

            std::memset(buffer, 'x', sizeof(buffer));
            first = N::Int_And_Float_Impl<short>::ConvertToString(-5, 2, buffer, false);
            EXPECT_EQ("-5", std::string(first, 2));
            // The text has 11 characters with its sign, so 12 bytes with the terminator are the
            // least that will do.
            first = N::Int_And_Float_Impl<int>::ConvertToString(INT32_MIN, 12, buffer, true);
            EXPECT_STREQ("-2147483648", first);
            first = N::ConvertUInt32ToString(UINT32_MAX, 11, buffer);
            EXPECT_STREQ("4294967295", first);
            first = N::Int_And_Float_Impl<unsigned int>::ConvertToString(0, 1, buffer, false);
            EXPECT_EQ('0', *first);

            EXPECT_EQ("invalid:StrToNumConvFailed(-2147483648)", ConversionOutcome<std::int32_t>([&] {
                          // One byte less is refused. For this value the error has the key of the
                          // opposite direction and names the number, while the values below report
                          // NumToStrConvFailed without a parameter.
                          N::Int_And_Float_Impl<int>::ConvertToString(INT32_MIN, 11, buffer, true);
                          // Reached only if the writer does not throw. The outcome would then be
                          // "ok:0" and the comparison would fail.
                          return 0;
                      }));
            // Every length here is exactly one short: 123 with a terminator needs 4 bytes, -5
            // without one needs 2, because the sign takes a byte too.
            for (const auto& [value, length, terminate] : std::vector<std::tuple<int, std::size_t, bool>>{
                     {123, 3, true}, {5, 0, false}, {5, 1, true}, {-5, 1, false}, {-12, 2, false}, {100, 2, false}})
            {
                EXPECT_EQ("invalid:NumToStrConvFailed", ConversionOutcome<std::int32_t>([&] {
                              N::Int_And_Float_Impl<int>::ConvertToString(value, length, buffer, terminate);
                              return 0;
                          }))
                    << value << " in " << length;
            }
            EXPECT_THROW(N::Int_And_Float_Impl<int>::ConvertToString(1, 4, nullptr, true), std::runtime_error);
        }

        TEST(NumberConverterTest, DigitCountsAndTwoDigitFields)
        {
            EXPECT_EQ(1, N::CountDigitsInt8(0));
            // The sign is not counted: -128 has 3 digits. A caller sizing a buffer has to add one
            // byte for the minus and one for a terminator.
            EXPECT_EQ(3, N::CountDigitsInt8(INT8_MIN));
            EXPECT_EQ(3, N::CountDigitsUInt8(UINT8_MAX));
            EXPECT_EQ(1, N::CountDigitsInt16(-5));
            EXPECT_EQ(5, N::CountDigitsUInt16(UINT16_MAX));
            EXPECT_EQ(10, N::CountDigitsInt32(INT32_MIN));
            EXPECT_EQ(10, N::CountDigitsUInt32(1000000000U));
            EXPECT_EQ(9, N::CountDigitsUInt32(999999999U));
            EXPECT_EQ(19, N::CountDigitsInt64(INT64_MIN));
            EXPECT_EQ(20, N::CountDigitsUInt64(UINT64_MAX));
            EXPECT_EQ(1, N::CountDigitsUInt64(0));
            std::uint64_t power = 1;
            // At each step power is the smallest number with that many digits and power * 10 - 1
            // the largest. Nineteen is the last count for which power * 10 still fits in 64 bits;
            // twenty digits are covered by UINT64_MAX above.
            for (std::uint8_t digits = 1; digits <= 19; ++digits, power *= 10)
            {
                EXPECT_EQ(digits, N::CountDigitsUInt64(power));
                EXPECT_EQ(digits, N::CountDigitsUInt64(power * 10 - 1));
            }

            // Begins at a value that two digits cannot produce, so the first check shows that the
            // function really stored its result.
            std::int16_t value = -1;
            EXPECT_TRUE(N::ParseTwoDigits("07", value));
            EXPECT_EQ(7, value);
            // Only the first two characters are read, so a field can be parsed in the middle of a
            // longer text.
            EXPECT_TRUE(N::ParseTwoDigits("59x", value));
            EXPECT_EQ(59, value);
            EXPECT_FALSE(N::ParseTwoDigits("7a", value));
            EXPECT_FALSE(N::ParseTwoDigits(" 7", value));
            // The slash comes directly before 0 in ASCII, which tests the lower edge of the digit
            // check.
            EXPECT_FALSE(N::ParseTwoDigits("/0", value));
        }

        TEST(NumberConverterTest, NullTextIsAnAssertion)
        {
            // A null pointer is expected to raise std::runtime_error, for terminated text and for
            // counted text with a nonzero count alike.
            EXPECT_THROW(N::ConvertCStringToInt32(nullptr, true), std::runtime_error);
            EXPECT_THROW(N::ConvertCharArrayToInt16(nullptr, 2, true), std::runtime_error);
        }
    }
}
