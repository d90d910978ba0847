/*
 * Checks the text that floating-point values turn into and the values that text turns into, bit
 * for bit where equality is not enough. Two tables fix the exact output, and ExpectTextTables runs
 * them both in the default locale and under one with a decimal comma. Further tests cover
 * rounding, NaN and infinity, buffer limits, accepted and refused input, and the errno and
 * end-pointer results of kelvo_strtod. The last two tests write pseudo-random values as text and
 * read them back, so writer and reader must agree with each other.
 */
#include "Support/TypedDataWrapper/NumberConverter.h"

#include <bit>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Support/BuiltLocale.h"
#include "Support/Exceptions/NumberConversionException.h"

namespace Kelvo::Support
{
    namespace
    {
        using N = NumberConverter;

        // A double and its exact expected text. The writer drops the sign of zero, so -0.0 and 0.0
        // share the text "0".
        struct DoubleText
        {
            double m_value;
            const char* m_text;
        };

        struct FloatText
        {
            float m_value;
            const char* m_text;
        };

        // Doubles with 17 significant digits, floats with 9.
        const DoubleText DOUBLE_TEXTS[] = {
            {0.1, "0.1"},
            {1.0 / 3.0, "0.33333333333333332"},
            {123.456, "123.456"},
            {-0.0, "0"},
            {0.0, "0"},
            {100.0, "100"},
            {-100.5, "-100.5"},
            {2147483647.0, "2147483647"},
            {1e10, "10000000000"},
            {3e20, "3e+020"},
            {1e-20, "9.9999999999999995e-021"},
            {1e100, "1e+100"},
            {-1e-300, "-1e-300"},
            {1e300, "1.0000000000000001e+300"},
            {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
            {std::numeric_limits<double>::denorm_min(), "4.9406564584124654e-324"},
            // Below 1 the zeros after the point do not count: all 17 digits are kept, in
            // fixed notation while the text fits, in scientific notation once it does not.
            {1.2345678901234567e-10, "1.2345678901234568e-010"},
            {0.00012345678901234567, "0.00012345678901234568"},
            {0.00001, "0.00001"},
            {0.000001, "9.9999999999999995e-007"},
        };

        // Nine digits show how far the nearest float lies from the decimal literal: 0.1f becomes
        // 0.100000001, while -2.5f is exact and stays short because trailing zeros are dropped.
        // Exponents have three digits, as in e-010.
        const FloatText FLOAT_TEXTS[] = {
            {0.1f, "0.100000001"},
            {123.456f, "123.456001"},
            {1e-10f, "1.00000001e-010"},
            {-2.5f, "-2.5"},
            {16777216.0f, "16777216"},
            {3.4028235e38f, "3.40282347e+038"},
        };

        // Shared by the plain test and the locale test, so that both demand the same characters.
        // The wide form for doubles is compared after conversion to UTF-8 and must match the
        // narrow one.
        void ExpectTextTables()
        {
            for (const DoubleText& entry : DOUBLE_TEXTS)
            {
                EXPECT_EQ(entry.m_text, N::ConvertDoubleToString(entry.m_value)) << entry.m_text;
                EXPECT_EQ(entry.m_text, N::ConvertDoubleToWString(entry.m_value).GetAsUTF8()) << entry.m_text;
            }
            for (const FloatText& entry : FLOAT_TEXTS)
            {
                EXPECT_EQ(entry.m_text, N::ConvertFloatToString(entry.m_value)) << entry.m_text;
            }
        }

        TEST(NumberConverterFloatingPointTest, TextOfDoublesAndFloats)
        {
            ExpectTextTables();
        }

        TEST(NumberConverterFloatingPointTest, CommaLocaleChangesNothing)
        {
            // A German locale: a decimal comma.
            KelvoTest::BuiltLocale locale("de_DE");
            // Without the locale the converter would run under ordinary settings and the test
            // would pass without proving anything, so it is skipped instead.
            if (!locale.IsActive())
            {
                GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
            }
            char printed[16];
            // The C library's own printf follows the locale, so a comma here proves that the
            // locale has taken effect before the converter is tried.
            std::snprintf(printed, sizeof(printed), "%.1f", 1.5);
            ASSERT_STREQ("1,5", printed) << "the locale must use a decimal comma for this test to mean anything";

            ExpectTextTables();
            EXPECT_EQ(1.5, N::Float_only_Impl<double>::ConvertStringToFloatingPoint("1.5", 3, true));
            EXPECT_EQ(-2.25f, N::ConvertWStringToFloat(u"-2.25", true));
            bool failed = false;
            // The comma is refused even where the locale uses it as the decimal mark. With
            // exceptions off, the failure shows as the value 0 together with the flag.
            EXPECT_EQ(0.0, N::Float_only_Impl<double>::ConvertStringToFloatingPoint("1,5", 3, false, &failed));
            EXPECT_TRUE(failed);
        }

        TEST(NumberConverterFloatingPointTest, FixedWriterRounding)
        {
            char buffer[N::FLOATING_POINT_BUFFER_LENGTH];
            // Each pair holds a value and a digit count, matched by index with the expected text.
            // Digits before the point are never cut: 123456.7 with a count of 3 still gives
            // 123457. A carry may lengthen the number, as 9.96 with 2 digits becomes 10. The exact
            // ties differ: 2.5 goes up to 3, but 0.125 goes to 0.12.
            const std::pair<double, std::uint16_t> cases[] = {{2.5, 1}, {3.5, 1}, {0.125, 2}, {0.375, 2}, {123456.7, 3}, {0.96, 1}, {9.96, 2}};
            const char* expected[] = {"3", "4", "0.12", "0.38", "123457", "1", "10"};
            for (std::size_t i = 0; i < std::size(cases); ++i)
            {
                // The returned length leaves out the terminator, which is why buffer[length] must
                // be the NUL.
                const std::size_t length = N::FormatDoubleToChars(cases[i].first, buffer, cases[i].second);
                EXPECT_EQ(expected[i], std::string(buffer, length)) << cases[i].first;
                EXPECT_EQ('\0', buffer[length]);
            }
        }

        TEST(NumberConverterFloatingPointTest, SpecialValuesAndShortBuffers)
        {
            EXPECT_EQ("NaN", N::ConvertDoubleToString(std::numeric_limits<double>::quiet_NaN()));
            EXPECT_EQ("NaN", N::ConvertDoubleToString(-std::numeric_limits<double>::quiet_NaN()));
            // All exponent bits are set and only the lowest fraction bit: a NaN that a check of
            // the quiet bit alone would miss. The text is the same for every NaN here, and the
            // sign is dropped.
            EXPECT_EQ("NaN", N::ConvertDoubleToString(std::bit_cast<double>(0x7FF0000000000001ULL)));
            EXPECT_EQ("NaN", N::ConvertFloatToString(std::numeric_limits<float>::signaling_NaN()));
            EXPECT_EQ("INFINITY", N::ConvertDoubleToString(std::numeric_limits<double>::infinity()));
            EXPECT_EQ("-INFINITY", N::ConvertFloatToString(-std::numeric_limits<float>::infinity()));
            EXPECT_TRUE(N::IsNaN(std::bit_cast<double>(0xFFF8000000000000ULL)));
            // Infinity has the same all-ones exponent as a NaN but a zero fraction, so a test of
            // the exponent alone would give the wrong answer.
            EXPECT_FALSE(N::IsNaN(std::numeric_limits<double>::infinity()));
            EXPECT_FALSE(N::IsNaN(std::numeric_limits<float>::infinity()));
            EXPECT_TRUE(N::IsNaN(std::bit_cast<float>(0x7F800001U)));

            char buffer[N::FLOATING_POINT_BUFFER_LENGTH];
            // The length is judged by the longest possible text, not by this value: "0" would fit,
            // yet 24 is refused. A text such as -1.7976931348623157e+308 has 24 characters and
            // needs a 25th byte for the terminator.
            EXPECT_THROW(N::DoubleToCharArrayHelper(0.0, 17, buffer, 24), NumberConversionInvalidDataException);
            EXPECT_EQ(1u, N::DoubleToCharArrayHelper(0.0, 17, buffer, sizeof(buffer)));
            EXPECT_THROW(N::DoubleToCharArrayHelper(0.0, 17, nullptr, 25), std::runtime_error);
        }

        // One input text, the value it must give and whether it counts as a number. Refused texts
        // carry 0.0, because that is what the non-throwing call returns for them.
        struct FloatingPointParseCase
        {
            const char* m_text;
            double m_value; ///< NaN: a NaN is expected.
            bool m_valid;
        };

        TEST(NumberConverterFloatingPointTest, TextToDouble)
        {
            const double inf = std::numeric_limits<double>::infinity();
            const double nan = std::numeric_limits<double>::quiet_NaN();
            // Overflow and underflow are valid input: 1e400 gives infinity and 1e-400 gives 0.
            // White space is allowed in front but not behind, a prefix such as "Infin" is taken as
            // infinity, and a NaN followed by parentheses is refused in every spelling listed, as
            // is hexadecimal.
            const FloatingPointParseCase cases[] = {
                {"inf", inf, true},       {"INF", inf, true},       {"Infin", inf, true},    {"infinity", inf, true},
                {"-inf", -inf, true},     {"-INFINITY", -inf, true}, {"nan", nan, true},      {"NAN", nan, true},
                {"1e400", inf, true},     {"-1e400", -inf, true},   {"1e-400", 0.0, true},   {" 5", 5.0, true},
                {"\t\n5", 5.0, true},     {"+5", 5.0, true},        {".5", 0.5, true},       {"5.", 5.0, true},
                {"-2.5e-3", -0.0025, true}, {"1E2", 100.0, true},
                {"5 ", 0.0, false},       {"+-5", 0.0, false},      {"++5", 0.0, false},     {"", 0.0, false},
                {"1e", 0.0, false},       {"1e+", 0.0, false},      {"abc", 0.0, false},     {"0x10", 0.0, false},
                {"1,5", 0.0, false},      {"infinityx", 0.0, false}, {"-", 0.0, false},      {"+", 0.0, false},
                {"1e5x", 0.0, false},     {"nan(123)", 0.0, false}, {"-nan(1)", 0.0, false}, {"NaN(abc)", 0.0, false},
                {"nan()", 0.0, false},    {"nan(", 0.0, false},     {"nanx", 0.0, false},    {"+nan(0)", 0.0, false},
            };
            for (const FloatingPointParseCase& testCase : cases)
            {
                const std::string text = testCase.m_text;
                // Starts as true so that a valid text passes only if the call really clears the
                // flag.
                bool failed = true;
                const double value =
                    N::Float_only_Impl<double>::ConvertStringToFloatingPoint(text.data(), text.size(), false, &failed);
                EXPECT_EQ(!testCase.m_valid, failed) << "'" << text << "'";
                // A NaN is unequal even to itself, so EXPECT_EQ could never accept it.
                if (std::isnan(testCase.m_value))
                {
                    EXPECT_TRUE(std::isnan(value)) << text;
                }
                else
                {
                    EXPECT_EQ(testCase.m_value, value) << "'" << text << "'";
                }
                if (!testCase.m_valid)
                {
                    // EXPECT_THROW would check only the type. The exception is caught here because
                    // its message key and its single parameter, the complete input text, are
                    // checked as well.
                    try
                    {
                        N::Float_only_Impl<double>::ConvertStringToFloatingPoint(text.data(), text.size(), true);
                        ADD_FAILURE() << "no exception for '" << text << "'";
                    }
                    catch (const NumberConversionInvalidDataException& e)
                    {
                        EXPECT_EQ("StrToNumConvFailed", e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
                        // An assertion rather than an expectation, because the next line reads
                        // element 0 and must not run on an empty list.
                        ASSERT_EQ(1u, e.GetMessageParameters().size());
                        EXPECT_EQ(text, e.GetMessageParameters()[0].GetAsUTF8());
                    }
                }
            }

            // The quiet NaN of the words, and the signed NaN of the general parse.
            const double quiet = N::Float_only_Impl<double>::ConvertStringToFloatingPoint("nan", 3, true);
            // Bits are compared because a NaN equals nothing. The pattern has a clear sign, a full
            // exponent and only the top fraction bit set.
            EXPECT_EQ(0x7FF8000000000000ULL, std::bit_cast<std::uint64_t>(quiet));
            EXPECT_TRUE(std::signbit(N::Float_only_Impl<double>::ConvertStringToFloatingPoint("-nan", 4, true)));

            // Only the given length is read.
            EXPECT_EQ(12.0, N::Float_only_Impl<double>::ConvertStringToFloatingPoint("12.5", 2, true));

            // The wide forms have no failure flag.
            EXPECT_EQ(0.0, N::ConvertWStringToDouble(u"abc", false));
            // An empty wide string follows the same rule as bad text: 0 when exceptions are off,
            // an exception when they are on.
            EXPECT_EQ(0.0, N::ConvertWStringToDouble(kelvo_wstring(), false));
            EXPECT_THROW(N::ConvertWStringToDouble(kelvo_wstring(), true), NumberConversionInvalidDataException);
            EXPECT_EQ(0.25, N::ConvertWStringToDouble(u"0.25", true));
            // A null pointer is refused even with length 0, whereas the empty but non-null text in
            // the table is an ordinary failed conversion.
            EXPECT_THROW(N::Float_only_Impl<double>::ConvertStringToFloatingPoint(nullptr, 0, true), std::runtime_error);
        }

        TEST(NumberConverterFloatingPointTest, TextToFloat)
        {
            bool failed = true;
            EXPECT_EQ(0.1f, N::Float_only_Impl<float>::ConvertStringToFloatingPoint("0.1", 3, false, &failed));
            EXPECT_FALSE(failed);
            // 1e39 fits in a double but lies above the largest float, about 3.4e38. It becomes
            // infinity without an exception, although exceptions are on.
            EXPECT_EQ(std::numeric_limits<float>::infinity(), N::Float_only_Impl<float>::ConvertStringToFloatingPoint("1e39", 4, true));
            EXPECT_EQ(-std::numeric_limits<float>::infinity(), N::ConvertWStringToFloat(u"-Infinity", true));
            EXPECT_EQ(0x7FC00000U, std::bit_cast<std::uint32_t>(N::Float_only_Impl<float>::ConvertStringToFloatingPoint("NaN", 3, true)));
            EXPECT_EQ(0.0f, N::Float_only_Impl<float>::ConvertStringToFloatingPoint("x", 1, false, &failed));
            EXPECT_TRUE(failed);
            // The previous call left the flag true. It is reset so that the check below can only
            // pass through the next call.
            failed = false;
            N::Float_only_Impl<float>::ConvertStringToFloatingPoint("nan(7)", 6, false, &failed);
            EXPECT_TRUE(failed);
        }

        TEST(NumberConverterFloatingPointTest, StrtodReportsThroughErrno)
        {
            const char text[] = "  +12.5xyz";
            const char* end = nullptr;
            // Cleared first, so that a code left behind by an earlier call cannot be taken for the
            // outcome of this one.
            errno = 0;
            EXPECT_EQ(12.5, kelvo_strtod(text, text + sizeof(text) - 1, &end));
            EXPECT_EQ(0, errno);
            // Two spaces, the sign and the four characters of 12.5 make seven, so the end pointer
            // stops at the x. Unread text is not an error at this level; the caller must compare
            // the end pointer with the end of its input.
            EXPECT_EQ(text + 7, end);

            // A missing end of input is reported through EINVAL and a zero result, not through an
            // exception.
            EXPECT_EQ(0.0, kelvo_strtod(text, nullptr, &end));
            EXPECT_EQ(EINVAL, errno);

            const char overflow[] = "1e999";
            // Overflow still returns infinity but sets ERANGE. ConvertStringToFloatingPoint
            // accepts the same kind of input as valid, so range errors and malformed text must
            // stay distinguishable.
            EXPECT_EQ(std::numeric_limits<double>::infinity(), kelvo_strtod(overflow, overflow + 5, &end));
            EXPECT_EQ(ERANGE, errno);

            // A NaN payload is not part of the number.
            const char payload[] = "-nan(42)";
            EXPECT_TRUE(std::isnan(kelvo_strtod(payload, payload + 8, &end)));
            // Parsing stops in front of the parenthesis and leaves four characters unread.
            EXPECT_EQ(payload + 4, end);

            const char signs[] = "+-1";
            EXPECT_EQ(0.0, kelvo_strtod(signs, signs + 3, &end));
            EXPECT_EQ(EINVAL, errno);
            // Nothing was converted, yet the end pointer has moved past the first sign;
            // std::strtod would hand back the start of the text. Only errno tells this case from a
            // number that was read.
            EXPECT_EQ(signs + 1, end);
        }

        TEST(NumberConverterFloatingPointTest, DoubleTextReadsBackAsTheSameValue)
        {
            // Seventeen significant digits identify every double; the text must keep them all,
            // including for values below 1 and in the fixed range.
            std::mt19937_64 generator(20240611);
            std::uniform_real_distribution<double> unit(0.0, 1.0);
            for (int i = 0; i < 200000; ++i)
            {
                double value = 0;
                // The four sources take turns, because random bits alone would seldom land in the
                // narrow ranges where the writer switches between fixed and scientific notation.
                switch (i % 4)
                {
                    case 0:
                        // The mask clears the sign and the lowest exponent bit. The exponent can
                        // then never be all ones, which rules out infinity and NaN, and the
                        // exponent fields drawn here are all even.
                        value = std::bit_cast<double>(generator() & 0x7FEFFFFFFFFFFFFFULL); // any finite
                        break;
                    case 1:
                        value = unit(generator); // below 1
                        break;
                    case 2:
                        value = unit(generator) * 2147483647.0; // the fixed range
                        break;
                    default:
                        value = unit(generator) * 1e-4; // small fixed and scientific
                        break;
                }
                // The sign changes every eight rounds, which is two full turns of the four
                // sources, so each source is tried with both signs.
                if (0 != (i & 8))
                {
                    value = -value;
                }
                const std::string text = N::ConvertDoubleToString(value);
                // 24 characters are the limit that the required 25-byte buffer leaves beside the
                // terminator. Being assertions, the checks in this loop stop at the first bad
                // value instead of reporting thousands.
                ASSERT_LE(text.size(), 24u) << text;
                const double readBack = N::Float_only_Impl<double>::ConvertStringToFloatingPoint(text.data(), text.size(), true);
                ASSERT_EQ(value, readBack) << text;
            }
        }

        TEST(NumberConverterFloatingPointTest, FloatTextReadsBackAsTheSameValue)
        {
            std::mt19937 generator(7);
            for (int i = 0; i < 200000; ++i)
            {
                // This mask clears only the lowest exponent bit and keeps the random sign, so
                // again no infinity or NaN appears. The cast to 32 bits is needed because the
                // generator's result type may be wider, and std::bit_cast demands equal sizes.
                const float value = std::bit_cast<float>(static_cast<std::uint32_t>(generator()) & 0xFF7FFFFFU);
                const std::string text = N::ConvertFloatToString(value);
                const float readBack = N::Float_only_Impl<float>::ConvertStringToFloatingPoint(text.data(), text.size(), true);
                ASSERT_EQ(value, readBack) << text;
            }
        }
    }
}
