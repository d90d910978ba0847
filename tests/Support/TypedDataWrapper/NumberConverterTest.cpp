#include "Support/TypedDataWrapper/NumberConverter.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Support/Exceptions/NumberConversionException.h"

namespace Kelvo::Support
{
    namespace
    {
        TEST(NumberConverterTest, NumbersToText)
        {
            EXPECT_EQ(u"0", NumberConverter::ConvertInt32ToWString(0).GetAsPlatformWString());
            EXPECT_EQ(u"-2147483648", NumberConverter::ConvertInt32ToWString(INT32_MIN).GetAsPlatformWString());
            EXPECT_EQ(u"18446744073709551615", NumberConverter::ConvertUInt64ToWString(UINT64_MAX).GetAsPlatformWString());
            EXPECT_EQ(u"-32768", NumberConverter::ConvertToWString<std::int16_t>(INT16_MIN).GetAsPlatformWString());
            EXPECT_EQ(u"0.10000000000000001", NumberConverter::ConvertDoubleToWString(0.1).GetAsPlatformWString());
            EXPECT_EQ(u"1.0000000000000001e+300", NumberConverter::ConvertDoubleToWString(1e300).GetAsPlatformWString());
            EXPECT_EQ(u"-9223372036854775808",
                      NumberConverter::ConvertIntNativeToWString(INT64_MIN).GetAsPlatformWString());
        }

        // "ok:<value>" or the key of the exception thrown.
        std::string Outcome(const std::function<long long()>& in_parse)
        {
            try
            {
                return "ok:" + std::to_string(in_parse());
            }
            catch (const NumberConversionInvalidDataException& e)
            {
                return "invalid:" + e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
            }
            catch (const NumberConversionOutOfRangeException& e)
            {
                return "range:" + e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
            }
        }

        TEST(NumberConverterTest, TextToNumbersAtTheirBounds)
        {
            using N = NumberConverter;
            EXPECT_EQ("ok:32767", Outcome([] { return N::ConvertWStringToInt16(u"32767", true); }));
            EXPECT_EQ("range:StrToNumConvFailedOverflow", Outcome([] { return N::ConvertWStringToInt16(u"32768", true); }));
            EXPECT_EQ("ok:-32768", Outcome([] { return N::ConvertWStringToInt16(u"-32768", true); }));
            EXPECT_EQ("range:StrToNumConvFailedUnderflow", Outcome([] { return N::ConvertWStringToInt16(u"-32769", true); }));
            EXPECT_EQ("ok:-2147483648", Outcome([] { return N::ConvertWStringToInt32(u"-2147483648", true); }));
            EXPECT_EQ("ok:65535", Outcome([] { return N::ConvertWStringToUInt16(u"+65535", true); }));
            EXPECT_EQ("range:StrToNumConvFailedUnsigned", Outcome([] { return N::ConvertWStringToUInt16(u"-1", true); }));
            EXPECT_EQ("ok:4294967295", Outcome([] { return N::ConvertWStringToUInt32(u"4294967295", true); }));
            EXPECT_EQ("range:StrToNumConvFailedOverflow", Outcome([] { return N::ConvertWStringToUInt32(u"4294967296", true); }));
            EXPECT_EQ("range:StrToNumConvFailedOverflow",
                      Outcome([] { return static_cast<long long>(N::ConvertWStringToUInt64(u"18446744073709551616", true)); }));
            EXPECT_EQ("ok:-1", Outcome([] { return static_cast<long long>(N::ConvertWStringToUInt64(u"18446744073709551615", true)); }));
            // Strict and lenient parsing.
            EXPECT_EQ("invalid:StrToNumConvFailed", Outcome([] { return N::ConvertWStringToInt32(u"12x", true); }));
            EXPECT_EQ("ok:12", Outcome([] { return N::ConvertWStringToInt32(u"12x", false); }));
            EXPECT_EQ("ok:0", Outcome([] { return N::ConvertWStringToInt32(u"x", false); }));
            EXPECT_EQ("invalid:StrToNumConvFailed", Outcome([] { return N::ConvertWStringToInt32(u"", false); }));
            EXPECT_EQ("invalid:StrToNumConvFailed", Outcome([] { return N::ConvertWStringToInt32(kelvo_wstring(), true); }));
            EXPECT_EQ("ok:7", Outcome([] { return N::ConvertStringToUInt32("7 files", false); }));
            EXPECT_EQ("range:StrToNumConvFailedUnsigned", Outcome([] { return N::ConvertStringToUInt32("-7", false); }));
            EXPECT_EQ("invalid:StrToNumConvFailed", Outcome([] { return N::ConvertStringToUInt32("7 files", true); }));
        }

        TEST(NumberConverterTest, EmptyTextNamesTheProblem)
        {
            try
            {
                NumberConverter::ConvertWStringToUInt32(u"", true);
                FAIL();
            }
            catch (const NumberConversionException& e)
            {
                ASSERT_EQ(1u, e.GetMessageParameters().size());
                EXPECT_EQ(u"Cannot convert an empty string to an integer", e.GetMessageParameters()[0].GetAsPlatformWString());
            }
        }
    }
}
