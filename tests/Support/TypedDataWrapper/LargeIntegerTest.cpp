/*
 * Tests an unsigned integer of up to fourteen 32-bit words by comparing it with an unbounded
 * reference type. FromBig and ToBig move values between the two, so an expected result is computed
 * in the reference first and also decides whether the operation should overflow. Outcome turns
 * what a call raises into text, with "ok" meaning that nothing was raised. The tests cover
 * arithmetic, decimal text, scaling by powers of ten, conversion from and to binary floating
 * point, and narrowing to native integers and numeric bytes. Random operands come from seeded
 * generators and are backed by fixed edge cases.
 */
#include "Support/TypedDataWrapper/LargeInteger.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <fast_float/fast_float.h>
#include <gtest/gtest.h>

#include "NumericTestHelpers.h"
#include "Support/TypedDataWrapper/LargeIntegerPowerTables.h"

namespace Kelvo::Support
{
    namespace
    {
        using NumericTest::BigInt;
        using NumericTest::FromBig;
        using NumericTest::LargestValue;
        using NumericTest::Outcome;
        using NumericTest::Pow;
        using NumericTest::RandomWords;
        using NumericTest::ToBig;

        // Goes through the constructor taking characters and a length, so malformed or oversized
        // text raises here.
        LargeInteger Parse(const std::string& in_digits)
        {
            return LargeInteger(in_digits.data(), in_digits.size());
        }

        // The buffer starts full of '?', so a terminator found inside it must have been written by
        // ToString. The text is then cut to the returned length, which does not count the
        // terminator.
        std::string Text(const LargeInteger& in_value, std::int32_t in_fracDigits = 0)
        {
            std::string text(in_value.GetStringSize(in_fracDigits), '?');
            const std::size_t length = in_value.ToString(text.data(), text.size(), in_fracDigits);
            EXPECT_EQ('\0', text[length]);
            text.resize(length);
            return text;
        }

        // Arithmetic ------------------------------------------------------------------------

        TEST(LargeIntegerTest, DivisionMatchesTheReferenceOnRandomOperands)
        {
            RandomWords random(0x5EED0001);
            for (int i = 0; i < 20000; ++i)
            {
                const auto dividendWords = static_cast<std::uint16_t>(1 + random.Below(14));
                // The divisor's word count is bounded by the dividend's, which keeps the draws
                // away from divisors that are longer and would only give a zero quotient.
                const auto divisorWords = static_cast<std::uint16_t>(1 + random.Below(dividendWords));
                const LargeInteger dividend = random.Value(dividendWords);
                const LargeInteger divisor = random.Value(divisorWords);
                const LargeInteger quotient = dividend / divisor;
                const LargeInteger remainder = dividend % divisor;
                const BigInt a = ToBig(dividend);
                const BigInt b = ToBig(divisor);
                ASSERT_EQ(a / b, ToBig(quotient)) << a << " / " << b;
                ASSERT_EQ(a % b, ToBig(remainder)) << a << " % " << b;
                // Quotient and remainder come from two separate operator calls, and this identity
                // ties them together.
                ASSERT_EQ(a, ToBig(quotient) * b + ToBig(remainder));
                // Comparing values could miss nonzero words left above the word count; Validate
                // raises on them.
                ASSERT_NO_THROW(quotient.Validate());
                ASSERT_NO_THROW(remainder.Validate());
            }
        }

        TEST(LargeIntegerTest, DivisionNeedingTheAddBackStep)
        {
            // Dividends of the form B^k - 1 divided by divisors with a top word of 0x80000000
            // make the quotient estimate one too large, which only the add-back corrects.
            const BigInt dividend = (BigInt(1) << 192) - (BigInt(1) << 64) + 1;
            // From the lowest word up, the dividend is 1, 0 and four words of FFFFFFFF, and the
            // divisor is FFFFFFFF, FFFFFFFF, 0, 80000000. The divisor's top bit is already set, so
            // long division needs no normalising shift here.
            const BigInt divisor = (BigInt(1) << 127) + (BigInt(1) << 64) - 1;
            EXPECT_EQ(dividend / divisor, ToBig(FromBig(dividend) / FromBig(divisor)));
            EXPECT_EQ(dividend % divisor, ToBig(FromBig(dividend) % FromBig(divisor)));

            // Knuth's own example of a two-word divisor that needs normalising.
            const BigInt tenTo40 = Pow(10, 40);
            // d lies between 2^52 and 2^53, so its upper word has 21 significant bits and
            // normalising has to shift it by 11. The remainder must be shifted back by the same
            // amount.
            const BigInt d = BigInt(7) * Pow(10, 15) + 3;
            const LargeInteger q = FromBig(tenTo40) / FromBig(d);
            const LargeInteger r = FromBig(tenTo40) % FromBig(d);
            EXPECT_EQ(tenTo40 / d, ToBig(q));
            EXPECT_EQ(tenTo40, ToBig(q) * d + ToBig(r));
        }

        TEST(LargeIntegerTest, SumsDifferencesAndProductsMatchTheReference)
        {
            RandomWords random(0x5EED0002);
            for (int i = 0; i < 20000; ++i)
            {
                const LargeInteger a = random.Value(static_cast<std::uint16_t>(random.Below(15)));
                const LargeInteger b = random.Value(static_cast<std::uint16_t>(random.Below(15)));
                // The reference type does not overflow, so the true sum tells whether the 448-bit
                // addition must succeed or raise.
                const BigInt sum = ToBig(a) + ToBig(b);
                if (sum <= LargestValue())
                {
                    ASSERT_EQ(sum, ToBig(a + b));
                }
                else
                {
                    ASSERT_EQ("support:TDWNumericArithmeticError(Add)", Outcome([&] { (void)(a + b); }));
                }
                const BigInt product = ToBig(a) * ToBig(b);
                if (product <= LargestValue())
                {
                    ASSERT_EQ(product, ToBig(a * b)) << ToBig(a) << " * " << ToBig(b);
                    // The in-place product is checked apart from a * b because it overwrites one
                    // of its own operands.
                    LargeInteger inPlace(a);
                    inPlace *= b;
                    ASSERT_EQ(product, ToBig(inPlace));
                }
                else
                {
                    LargeInteger inPlace(a);
                    ASSERT_NE("ok", Outcome([&] { inPlace *= b; }));
                    ASSERT_EQ(ToBig(a), ToBig(inPlace)) << "an in-place product that raises keeps its operand";
                }
                // Values have no sign and subtracting a larger one raises, so the operands are put
                // in order first.
                const LargeInteger& larger = (a < b) ? b : a;
                const LargeInteger& smaller = (a < b) ? a : b;
                ASSERT_EQ(ToBig(larger) - ToBig(smaller), ToBig(larger - smaller));

                // Multiplying by a single word is checked on its own, including its overflow
                // error.
                const auto word = static_cast<std::uint32_t>(random.Word());
                const BigInt wordProduct = ToBig(a) * word;
                if (wordProduct <= LargestValue())
                {
                    ASSERT_EQ(wordProduct, ToBig(a * word));
                }
                else
                {
                    ASSERT_EQ("support:TDWNumericArithmeticError(Multiply)", Outcome([&] { (void)(a * word); }));
                }
            }
        }

        TEST(LargeIntegerTest, ArithmeticEdges)
        {
            const LargeInteger largest = FromBig(LargestValue());
            EXPECT_EQ("support:TDWNumericArithmeticError(Add)", Outcome([&] { (void)(largest + LargeInteger(1u)); }));
            EXPECT_EQ("support:TDWNumericArithmeticError(Multiply)", Outcome([&] { (void)(largest * LargeInteger(2u)); }));
            EXPECT_EQ("support:TDWNumericArithmeticError(Multiply)", Outcome([&] { (void)(largest * 2u); }));
            EXPECT_EQ(LargestValue(), ToBig(largest * LargeInteger(1u)));

            const LargeInteger twoTo32(std::uint64_t{1} << 32);
            // The borrow empties the second word, so the count must drop from 2 to 1. The value
            // alone would not show a count left too high.
            const LargeInteger difference = twoTo32 - LargeInteger(1u);
            EXPECT_EQ(1, difference.GetWordCount());
            EXPECT_EQ(0xFFFFFFFFu, difference.GetWords()[0]);
            // A negative difference is reported as a bad argument and not as an arithmetic
            // overflow, both for one-word operands and for operands of different lengths.
            EXPECT_EQ("arg:InvalidArgumentParam(Subtract)", Outcome([] { (void)(LargeInteger(1u) - LargeInteger(2u)); }));
            EXPECT_EQ("arg:InvalidArgumentParam(Subtract)", Outcome([&] { (void)(LargeInteger(5u) - twoTo32); }));

            // A dividend below the divisor gives quotient 0 and comes back whole as the remainder,
            // as 6 % 7 shows further down.
            EXPECT_TRUE((LargeInteger(6u) / LargeInteger(7u)).IsZero());
            EXPECT_EQ(1u, (LargeInteger(7u) / LargeInteger(7u)).GetWords()[0]);
            EXPECT_EQ(LargestValue(), ToBig(largest / LargeInteger(1u)));
            EXPECT_TRUE((largest % LargeInteger(1u)).IsZero());
            EXPECT_EQ(6u, (LargeInteger(6u) % LargeInteger(7u)).GetWords()[0]);
            // A zero divisor raises an argument error naming the operation, so division and
            // modulus stay distinguishable.
            EXPECT_EQ("arg:InvalidArgumentParam(Divide)", Outcome([&] { (void)(largest / LargeInteger()); }));
            EXPECT_EQ("arg:InvalidArgumentParam(Modulus)", Outcome([&] { (void)(largest % LargeInteger()); }));

            // Signed constructors keep the magnitude only.
            EXPECT_EQ(BigInt(2147483648u), ToBig(LargeInteger(INT32_MIN)));
            EXPECT_EQ(BigInt(9223372036854775808ull), ToBig(LargeInteger(INT64_MIN)));
            EXPECT_TRUE(LargeInteger(-1) > LargeInteger(0u));
            // Unlike the constructors, a comparison with an int respects the sign: 0 > -1 holds,
            // whereas comparing magnitudes would ask whether 0 > 1.
            EXPECT_TRUE(LargeInteger() > -1);
            EXPECT_FALSE(LargeInteger(5u) > 5);
            EXPECT_TRUE(twoTo32 > 2147483647);
        }

        TEST(LargeIntegerTest, ConstructionChecksTheWordCount)
        {
            const std::uint32_t words[15] = {1, 2, 0, 0};
            EXPECT_EQ(2, LargeInteger(words, 4).GetWordCount()) << "high zero words are dropped";
            // Fifteen words are one more than the capacity of fourteen, and the count is refused
            // even though the upper words are zero.
            EXPECT_EQ("assert", Outcome([&] { LargeInteger tooLong(words, 15); }));
        }

        // Words above the count must be zero. The value 7 uses one word, so a nonzero word higher
        // up has to make Validate raise.
        TEST(LargeIntegerTest, ValidateRejectsWordsAboveTheCount)
        {
            LargeInteger value(7u);
            EXPECT_NO_THROW(value.Validate());
            // Corrupt the stored form the way a bad buffer would.
            std::uint32_t* words = reinterpret_cast<std::uint32_t*>(&value);
            words[5] = 1;
            EXPECT_EQ("support:InvalidNumeric()", Outcome([&] { value.Validate(); }));
        }

        // Digits and text -------------------------------------------------------------------

        TEST(LargeIntegerTest, CountDigitsAtEveryPowerOfTen)
        {
            // Zero counts as one digit, in line with its text "0".
            EXPECT_EQ(1, LargeInteger().CountDigits());
            EXPECT_EQ(9, LargeInteger(999999999u).CountDigits());
            EXPECT_EQ(10, LargeInteger(1000000000u).CountDigits());
            for (unsigned n = 1; n <= 134; ++n)
            {
                // The values on both sides of a power of ten can share a bit length: 999 and 1000
                // both have 10 bits but 3 and 4 digits. Bit length alone therefore cannot give the
                // answer.
                ASSERT_EQ(n + 1, FromBig(Pow(10, n)).CountDigits()) << "10^" << n;
                ASSERT_EQ(n, FromBig(Pow(10, n) - 1).CountDigits()) << "10^" << n << " - 1";
            }
            EXPECT_EQ(135, FromBig(LargestValue()).CountDigits());
        }

        TEST(LargeIntegerTest, TextRoundTripsForEveryLength)
        {
            RandomWords random(0x5EED0003);
            for (std::size_t length = 1; length <= 135; ++length)
            {
                for (int i = 0; i < 20; ++i)
                {
                    std::string digits = random.Digits(length);
                    // The largest value is about 7.27 x 10^134, so some 135-digit numbers do not
                    // fit and are skipped. Every shorter number fits.
                    if ((135 == length) && (BigInt(digits) > LargestValue()))
                    {
                        continue;
                    }
                    const LargeInteger value = Parse(digits);
                    ASSERT_EQ(BigInt(digits), ToBig(value)) << digits;
                    ASSERT_EQ(digits, Text(value));
                    ASSERT_EQ(length, value.CountDigits());
                }
            }
            EXPECT_EQ(LargestValue().str(), Text(FromBig(LargestValue())));
            // Leading zeros are dropped on parsing, and a string of zeros prints as a single "0".
            EXPECT_EQ("0", Text(Parse("000")));
            EXPECT_EQ("7", Text(Parse("0000000000000000000000007")));
        }

        TEST(LargeIntegerTest, TextErrors)
        {
            const std::string nines134(134, '9');
            EXPECT_EQ(Pow(10, 134) - 1, ToBig(Parse(nines134)));
            // Having 135 digits is not an error in itself, since the largest value has as many.
            // This number fails because it exceeds that value.
            const std::string nines135(135, '9');
            EXPECT_EQ("support:TDWNumericArithmeticError(RadixTwoConversion)", Outcome([&] { Parse(nines135); }));
            EXPECT_EQ("support:TDWNumericArithmeticError(RadixTwoConversion)",
                      Outcome([] { Parse("1" + std::string(200, '0')); }));
            // A stray character, a sign, empty text and a null pointer all raise the same argument
            // error, distinct from the one for numbers that are too large.
            EXPECT_EQ("arg:InvalidArgumentParam(FromString)", Outcome([] { Parse("12a4"); }));
            EXPECT_EQ("arg:InvalidArgumentParam(FromString)", Outcome([] { Parse("-1"); }));
            EXPECT_EQ("arg:InvalidArgumentParam(FromString)", Outcome([] { Parse(""); }));
            // The cast selects the character constructor, since another constructor takes a
            // pointer to words.
            EXPECT_EQ("arg:InvalidArgumentParam(FromString)", Outcome([] { LargeInteger(static_cast<const char*>(nullptr), 3); }));

            LargeInteger kept(42u);
            EXPECT_NE("ok", Outcome([&] { kept.FromString(nines135.data(), nines135.size()); }));
            EXPECT_EQ(42, ToBig(kept)) << "a failed parse leaves the value";
        }

        TEST(LargeIntegerTest, TextWithFractionDigits)
        {
            struct Case
            {
                std::string digits;
                std::int32_t fraction;
                std::string text;
            };
            // No zero is printed before the point, but zeros are filled in after it: 5 with 2
            // fraction digits gives ".05". Zero prints as "0" whatever the fraction, and a
            // negative fraction count acts like 0.
            const Case cases[] = {
                {"0", 3, "0"},
                {"5", 2, ".05"},
                {"5", 12, ".000000000005"},
                {"150", 2, "1.50"},
                {"1000000000", 3, "1000000.000"},
                {"7", -1, "7"},
                {"7", 0, "7"},
                {"123456789012345678901", 21, ".123456789012345678901"},
                {"123456789012345678901", 20, "1.23456789012345678901"},
                {"123456789012345678901", 1, "12345678901234567890.1"},
            };
            for (const Case& c : cases)
            {
                EXPECT_EQ(c.text, Text(Parse(c.digits), c.fraction)) << c.digits << " f=" << c.fraction;
            }
            // Five digits and a terminator need six bytes, so a buffer of four trips the size
            // check.
            char small[4];
            EXPECT_EQ("assert", Outcome([&] { Parse("12345").ToString(small, sizeof(small), 0); }));
        }

        // Powers of ten ---------------------------------------------------------------------

        TEST(LargeIntegerTest, ScaleByPow10MatchesTheReference)
        {
            RandomWords random(0x5EED0004);
            for (int i = 0; i < 5000; ++i)
            {
                const LargeInteger value = random.Value(static_cast<std::uint16_t>(random.Below(15)));
                // Exponents on both sides of zero can go past 134, the largest power of ten that
                // fits. Multiplication can then overflow, and division can meet a power larger
                // than any stored value.
                const int exponent = static_cast<int>(random.Below(301)) - 150;
                LargeInteger scaled(value);
                LargeInteger remainder;
                // Overflow is returned as a flag and not raised. Only a negative exponent divides,
                // so only then is a remainder requested.
                const bool overflow = scaled.ScaleByPow10(exponent, (exponent < 0) ? &remainder : nullptr);
                const BigInt v = ToBig(value);
                if (0 <= exponent)
                {
                    const BigInt expected = v * Pow(10, static_cast<unsigned>(exponent));
                    // On overflow only the flag is checked; these tests expect nothing of the
                    // value left behind. A zero value never overflows, whatever the exponent.
                    ASSERT_EQ(expected > LargestValue(), overflow) << v << " e" << exponent;
                    if (!overflow)
                    {
                        ASSERT_EQ(expected, ToBig(scaled));
                    }
                }
                else
                {
                    const BigInt power = Pow(10, static_cast<unsigned>(-exponent));
                    ASSERT_FALSE(overflow);
                    // When the power exceeds the value the quotient is 0 and the remainder is the
                    // whole value.
                    ASSERT_EQ(v / power, ToBig(scaled)) << v << " e" << exponent;
                    ASSERT_EQ(v % power, ToBig(remainder)) << v << " e" << exponent;
                }
            }
        }

        TEST(LargeIntegerTest, ScaleByPow10Remainders)
        {
            // 10^10 is the first power of ten that needs two words, so this divides by more than a
            // single word: 123456789012 = 12 * 10^10 + 3456789012.
            LargeInteger twelveDigits = Parse("123456789012");
            LargeInteger remainder;
            EXPECT_FALSE(twelveDigits.ScaleByPow10(-10, &remainder));
            EXPECT_EQ("12", Text(twelveDigits));
            EXPECT_EQ("3456789012", Text(remainder));

            // Here the remainder 876543210123 itself is above 2^32 and takes two words.
            LargeInteger thirteenDigits = Parse("9876543210123");
            LargeInteger remainder2;
            thirteenDigits.ScaleByPow10(-12, &remainder2);
            EXPECT_EQ("9", Text(thirteenDigits));
            EXPECT_EQ("876543210123", Text(remainder2));

            LargeInteger large = FromBig(LargestValue());
            LargeInteger all;
            // An exponent far beyond the power table must still work: the value becomes 0 and all
            // of it moves to the remainder.
            EXPECT_FALSE(large.ScaleByPow10(-2000000000, &all));
            EXPECT_TRUE(large.IsZero());
            EXPECT_EQ(LargestValue(), ToBig(all));
        }

        TEST(LargeIntegerTest, RoundByPow10RoundsHalfUp)
        {
            struct Case
            {
                std::string digits;
                std::int32_t exponent;
                std::string rounded;
            };
            // A half goes up, so 15 gives 2 and 12350 gives 124. Rounding happens once on the
            // whole remainder: 449999 / 10^5 is 4.49999 and gives 4, while rounding digit by digit
            // would carry up to 5. 99999 shows a carry that lengthens the result, and a positive
            // exponent just multiplies.
            const Case cases[] = {
                {"14", -1, "1"}, {"15", -1, "2"}, {"5", -1, "1"}, {"4", -1, "0"},
                {"12345", -2, "123"}, {"12350", -2, "124"}, {"99999", -3, "100"}, {"7", 2, "700"},
                {"449999", -5, "4"}, {"450000", -5, "5"},
            };
            for (const Case& c : cases)
            {
                LargeInteger value = Parse(c.digits);
                EXPECT_FALSE(value.RoundByPow10(c.exponent));
                EXPECT_EQ(c.rounded, Text(value)) << c.digits << " e" << c.exponent;
            }
            LargeInteger largest = FromBig(LargestValue());
            // Ten times the largest value does not fit, and as with ScaleByPow10 the method
            // returns true to say so.
            EXPECT_TRUE(largest.RoundByPow10(1));
        }

        // Binary floating point -------------------------------------------------------------

        TEST(LargeIntegerTest, SetFromBinaryIsExactWhileTheDigitsFit)
        {
            LargeInteger value;
            // The method stores a decimal integer and returns its power of ten. 3 x 2^-1 is 1.5,
            // so it stores 15 and returns -1; 5 x 2^-3 is 0.625, stored as 625 with -3.
            EXPECT_EQ(-1, value.SetFromBinary(3, -1));
            EXPECT_EQ("15", Text(value));
            EXPECT_EQ(-3, value.SetFromBinary(5, -3));
            EXPECT_EQ("625", Text(value));
            const std::uint64_t mantissa = (std::uint64_t{1} << 52) + 1;
            // A positive exponent that fits is a plain left shift with decimal exponent 0. 32
            // moves by one whole word, while 37 also needs a shift of 5 bits within words.
            EXPECT_EQ(0, value.SetFromBinary(mantissa, 32));
            EXPECT_EQ(BigInt(mantissa) << 32, ToBig(value));
            EXPECT_EQ(0, value.SetFromBinary(mantissa, 37));
            EXPECT_EQ(BigInt(mantissa) << 37, ToBig(value));
            // Zero gives exponent 0 and does not keep the one passed in.
            EXPECT_EQ(0, value.SetFromBinary(0, -50));
            EXPECT_TRUE(value.IsZero());

            RandomWords random(0x5EED0005);
            for (int i = 0; i < 2000; ++i)
            {
                // Shifting the random 64-bit number right by a random amount varies the length of
                // the mantissa, down to very short ones.
                const std::uint64_t m = random.Engine()() >> random.Below(64);
                // m x 2^-n equals m x 5^n x 10^-n. With n up to 165, 5^n fits 384 bits and m fits
                // 64, so the product stays within 448 bits and must be exact.
                const auto n = static_cast<std::int16_t>(random.Below(166));
                const std::int16_t exponent = value.SetFromBinary(m, static_cast<std::int16_t>(-n));
                // A zero mantissa reports exponent 0 and not -n, so the general check does not
                // apply to it.
                if (0 == m || 0 == n)
                {
                    continue;
                }
                ASSERT_EQ(-n, exponent);
                ASSERT_EQ(BigInt(m) * Pow(5, static_cast<unsigned>(n)), ToBig(value));
            }
        }

        // |in_approximation - in_exact| < in_exact x 10^-17
        bool CloseTo(const BigInt& in_approximation, const BigInt& in_exact)
        {
            const BigInt difference = (in_approximation < in_exact) ? in_exact - in_approximation
                                                                    : in_approximation - in_exact;
            // Multiplying the difference by 10^17 avoids a division, so the tolerance is tested
            // without rounding.
            return difference * Pow(10, 17) < in_exact;
        }

        TEST(LargeIntegerTest, SetFromBinaryRoundsFarExponentsTo19Digits)
        {
            // 2^-1074 = 5^1074 x 10^-1074: intermediate steps keep 19 significant digits.
            LargeInteger value;
            // 2^-1074 is the smallest positive double.
            const std::int16_t exponent = value.SetFromBinary(1, -1074);
            // The next line raises 10 to exponent + 1074 as an unsigned number, so a lower
            // exponent has to end the test here.
            ASSERT_LE(-1074, exponent);
            // Both sides are multiplied by 10^1074, which turns the comparison into one between
            // integers.
            EXPECT_TRUE(CloseTo(ToBig(value) * Pow(10, static_cast<unsigned>(exponent + 1074)), Pow(5, 1074)));
            // Only 18 digits are compared, because the last of the 19 kept digits may carry
            // rounding error from the intermediate steps.
            EXPECT_EQ("494065645841246544", Text(value).substr(0, 18));

            const std::int16_t exponent2 = value.SetFromBinary(1, 1000);
            ASSERT_LE(0, exponent2);
            EXPECT_TRUE(CloseTo(ToBig(value) * Pow(10, static_cast<unsigned>(exponent2)), BigInt(1) << 1000));

            const std::uint64_t largestMantissa = (std::uint64_t{1} << 53) - 1;
            // The mantissa 2^53 - 1 with exponent 971 is the largest finite double, the far end of
            // the range from the case above.
            const std::int16_t exponent3 = value.SetFromBinary(largestMantissa, 971);
            ASSERT_LE(0, exponent3);
            EXPECT_TRUE(CloseTo(ToBig(value) * Pow(10, static_cast<unsigned>(exponent3)), BigInt(largestMantissa) << 971));
        }

        // The significand and exponent that GetSingleMantissa must give, computed on exact
        // integers: value truncated to 19 digits, the top 24 bits, the rounding bit.
        std::pair<std::uint32_t, int> ReferenceSingle(BigInt in_value, int in_exponent)
        {
            // Zero has no top bit to find, so it is answered at once with the lowest exponent.
            if (0 == in_value)
            {
                return {0, -127};
            }
            const int digits = static_cast<int>(in_value.str().size());
            // Dropping digits - 19 digits and raising the exponent by the same amount keeps the
            // magnitude. The digits are cut off, not rounded.
            if (20 <= digits)
            {
                in_value /= Pow(10, static_cast<unsigned>(digits - 19));
                in_exponent += digits - 19;
            }
            constexpr int EXTRA_BITS = 700;
            // The multiplication binds tighter than the shift, so the scaled product is what moves
            // up by 700 bits. Those bits keep the fraction when dividing: the smallest scale used
            // below, 10^-100, is about 2^-332, so hundreds of bits remain and msb does not see
            // zero.
            BigInt scaled = (0 <= in_exponent) ? in_value * Pow(10, static_cast<unsigned>(in_exponent)) << EXTRA_BITS
                                               : (in_value << EXTRA_BITS) / Pow(10, static_cast<unsigned>(-in_exponent));
            const int top = static_cast<int>(boost::multiprecision::msb(scaled));
            int exponent = top - EXTRA_BITS;
            // The shift keeps the top bit and the 23 below it. For the value 1, scaled is 2^700,
            // so the result is 0x800000 with exponent 0.
            auto significand = static_cast<std::uint32_t>(scaled >> (top - 23));
            const auto next = static_cast<std::uint32_t>((scaled >> (top - 24)) & 1);
            if (-127 < exponent)
            {
                significand += next;
                // Rounding up 0xFFFFFF gives 0x1000000, which has 25 bits. Halving it and raising
                // the exponent restores the 24-bit form.
                if ((1u << 24) == significand)
                {
                    significand >>= 1;
                    ++exponent;
                }
            }
            if (exponent <= -127)
            {
                // Below the normal range the significand is shifted down to units of 2^-149, and
                // the last bit shifted out rounds it. For 10^-45 the exponent is -150, so a shift
                // of 23 leaves 1, and (1 >> 1) + (1 & 1) gives 1.
                const int shift = -127 - exponent;
                // A 24-bit significand is already 0 after 24 shifts, and the limit also avoids
                // shifting a 32-bit integer by 32 or more, which is undefined.
                significand = (30 < shift) ? 0 : (significand >> shift);
                significand = (significand >> 1) + (significand & 1);
                exponent = -127;
            }
            return {significand, exponent};
        }

        TEST(LargeIntegerTest, GetSingleMantissaExamples)
        {
            struct Case
            {
                std::string digits;
                std::int32_t exponent;
                std::uint32_t significand;
                int binaryExponent;
            };
            // 0.1 is 1.6 x 2^-4, and 1.6 x 2^23 rounds to 0xCCCCCD. 16777217 is 2^24 + 1, exactly
            // half way between two singles, and goes up to 0x800001. 10^-46 is less than half of
            // the smallest single and becomes 0.
            const Case cases[] = {
                {"1", -1, 0xCCCCCD, -4},
                {"16777217", 0, 0x800001, 24},
                {"1", -45, 1, -127},
                {"1", -46, 0, -127},
                {"0", 5, 0, -127},
                {"1", 0, 0x800000, 0},
                {"3", 0, 0xC00000, 1},
            };
            for (const Case& c : cases)
            {
                std::int16_t binaryExponent = 0;
                EXPECT_EQ(c.significand, Parse(c.digits).GetSingleMantissa(c.exponent, binaryExponent))
                    << c.digits << "e" << c.exponent;
                EXPECT_EQ(c.binaryExponent, binaryExponent) << c.digits << "e" << c.exponent;
            }
        }

        TEST(LargeIntegerTest, GetSingleMantissaMatchesTheExactReference)
        {
            RandomWords random(0x5EED0006);
            for (int i = 0; i < 5000; ++i)
            {
                const std::string digits = random.Digits(1 + random.Below(40));
                // Subtracting half the digit count partly offsets the size of longer numbers, so
                // the values spread over the range of a single and past both of its ends.
                const int exponent = static_cast<int>(random.Below(110)) - 80 - static_cast<int>(digits.size()) / 2;
                std::int16_t binaryExponent = 0;
                const std::uint32_t significand = Parse(digits).GetSingleMantissa(exponent, binaryExponent);
                const auto [expectedSignificand, expectedExponent] = ReferenceSingle(BigInt(digits), exponent);
                // Above 127 the value is too large for a single. The method signals this through
                // the exponent alone, so the significand is not compared.
                if (127 < expectedExponent)
                {
                    ASSERT_LT(127, binaryExponent) << digits << "e" << exponent;
                    continue;
                }
                ASSERT_EQ(expectedSignificand, significand) << digits << "e" << exponent;
                ASSERT_EQ(expectedExponent, binaryExponent) << digits << "e" << exponent;
            }
        }

        // Native integers and numeric bytes -------------------------------------------------

        TEST(LargeIntegerTest, IntegerGettersAtTheirBounds)
        {
            bool overflow = false;
            // The first argument says whether the value is negative. A magnitude of 128 fits only
            // as -128, so it is accepted with true and overflows with false.
            EXPECT_EQ(-128, LargeInteger(128u).GetInt8(true, overflow));
            EXPECT_FALSE(overflow);
            // On overflow the result is 0 and the flag is set. The flag is also cleared on
            // success, as the alternating checks on one shared variable show.
            EXPECT_EQ(0, LargeInteger(129u).GetInt8(true, overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ(0, LargeInteger(128u).GetInt8(false, overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ(127, LargeInteger(127u).GetInt8(false, overflow));
            EXPECT_FALSE(overflow);
            EXPECT_EQ(-32768, LargeInteger(32768u).GetInt16(true, overflow));
            EXPECT_FALSE(overflow);
            EXPECT_EQ(0, LargeInteger(32768u).GetInt16(false, overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ(INT32_MIN, LargeInteger(2147483648u).GetInt32(true, overflow));
            EXPECT_FALSE(overflow);
            // 2^63 plays the same role for 64 bits: valid as INT64_MIN, out of range as a positive
            // number.
            const LargeInteger twoTo63(std::uint64_t{1} << 63);
            EXPECT_EQ(INT64_MIN, twoTo63.GetInt64(true, overflow));
            EXPECT_FALSE(overflow);
            EXPECT_EQ(0, twoTo63.GetInt64(false, overflow));
            EXPECT_TRUE(overflow);
            // Three words with a second one set: out of range, not a failed check.
            const std::uint32_t threeWords[] = {1u, 2u, 3u};
            EXPECT_EQ(0, LargeInteger(threeWords, 3).GetInt64(true, overflow));
            EXPECT_TRUE(overflow);
            // Three words and more overflow (10^30 needs four).
            LargeInteger huge(std::uint64_t{1000000000000000});
            EXPECT_FALSE(huge.ScaleByPow10(15));
            EXPECT_EQ(0, huge.GetInt64(false, overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ(0, huge.GetInt64(true, overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ(255, LargeInteger(255u).GetUInt8(overflow));
            EXPECT_FALSE(overflow);
            EXPECT_EQ(0, LargeInteger(256u).GetUInt8(overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ(65535, LargeInteger(65535u).GetUInt16(overflow));
            EXPECT_FALSE(overflow);
            EXPECT_EQ(0, LargeInteger(65536u).GetUInt16(overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ(0xFFFFFFFFu, LargeInteger(0xFFFFFFFFu).GetUInt32(overflow));
            EXPECT_FALSE(overflow);
            EXPECT_EQ(0u, LargeInteger(std::uint64_t{1} << 32).GetUInt32(overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ(UINT64_MAX, LargeInteger(UINT64_MAX).GetUInt64(overflow));
            EXPECT_FALSE(overflow);
            // The two low words of 2^64 are zero, so a getter that looked only at them would
            // return 0 without reporting overflow.
            EXPECT_EQ(0u, FromBig(BigInt(1) << 64).GetUInt64(overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ(0, FromBig(BigInt(1) << 64).GetInt32(true, overflow));
            EXPECT_TRUE(overflow);
        }

        TEST(LargeIntegerTest, NumericBytes)
        {
            std::uint8_t bytes[16];
            std::uint8_t precision = 0;
            // Starting at true shows that a successful call clears the flag.
            bool overflow = true;
            const BigInt nines38 = Pow(10, 38) - 1;
            FromBig(nines38).ToNumericBytes(bytes, precision, overflow);
            EXPECT_FALSE(overflow);
            EXPECT_EQ(38, precision);
            BigInt fromBytes = 0;
            // The bytes are little-endian, so the value is rebuilt from the last byte down to the
            // first.
            for (int i = 15; 0 <= i; --i)
            {
                fromBytes = (fromBytes << 8) + bytes[i];
            }
            EXPECT_EQ(nines38, fromBytes);

            // 10^38 would fit the 16 bytes, as 2^128 is about 3.4 x 10^38, but it has 39 digits
            // and the limit is 38.
            FromBig(Pow(10, 38)).ToNumericBytes(bytes, precision, overflow);
            EXPECT_TRUE(overflow);

            std::memset(bytes, 0xAB, sizeof(bytes));
            FromBig(BigInt(1) << 128).ToNumericBytes(bytes, precision, overflow);
            EXPECT_TRUE(overflow);
            EXPECT_EQ(0xAB, bytes[0]) << "a five-word value writes nothing";

            // The previous call left 0xAB in the buffer, so a zero in the first byte proves that
            // zero is written out. Its precision is 1, not 0.
            LargeInteger().ToNumericBytes(bytes, precision, overflow);
            EXPECT_FALSE(overflow);
            EXPECT_EQ(1, precision);
            EXPECT_EQ(0, bytes[0]);
        }
    }
}
