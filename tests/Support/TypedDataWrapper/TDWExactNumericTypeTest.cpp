/*
 * Checks an exact decimal type that holds a sign, an integer magnitude and a power of ten, so 1.50
 * is 150 with exponent -2. Values enter as text, numbers, bytes, sort keys or SQL structs and are
 * read back in two ways: in the stored form, where 1.5 and 1.50 differ, or through Compare, where
 * they are equal. Random cases, seeded with constants, are set against the same calculation done
 * in arbitrary-precision integers. Expected failures go through Outcome, which turns an error's
 * key and parameters into one string and gives "ok" when nothing is raised.
 */
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fast_float/fast_float.h>
#include <gtest/gtest.h>
#include <sqltypes.h>

#include "NumericTestHelpers.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        using NumericTest::BigInt;
        using NumericTest::Num;
        using NumericTest::Outcome;
        using NumericTest::Pow;
        using NumericTest::RandomWords;
        using NumericTest::ToBig;
        using Exact = TDWExactNumericType;

        // "<sign><digits>e<exponent>", the stored form, e.g. "-15e-2"; a zero shows its sign
        // too (seen through the sign byte of an SQL numeric struct).
        std::string Stored(const Exact& in_value)
        {
            bool negative = !in_value.IsPositive();
            if (in_value.IsZero())
            {
                // IsPositive answers true for a zero, so the sign has to be read from the struct.
                // An overflow would leave the struct unwritten; a zero has one digit and fits
                // precision 127 at scale 0, so the sign byte is filled in before it is read.
                SQL_NUMERIC_STRUCT numeric;
                bool overflow = false;
                bool truncated = false;
                in_value.ToSqlNumericStruct(numeric, 127, 0, overflow, truncated);
                negative = (0 == numeric.sign);
            }
            return std::string(negative ? "-" : "") + ToBig(in_value.GetMagnitude()).str() + "e" +
                   std::to_string(in_value.GetExponent());
        }

        std::vector<std::uint8_t> Key(const Exact& in_value)
        {
            // GetSortKey demands the full buffer length even for a short key and returns the
            // number of bytes it used. Cutting the vector to that number keeps unused bytes out of
            // the comparisons.
            std::vector<std::uint8_t> key(Exact::SORT_KEY_BUFFER_LENGTH);
            key.resize(in_value.GetSortKey(key.data(), key.size()));
            return key;
        }

        // Writes two digits per byte, high nibble first, with a blank between bytes, so the
        // expected keys can be read in the tests as "01 80 00".
        std::string Hex(const std::vector<std::uint8_t>& in_bytes)
        {
            static const char* const DIGITS = "0123456789ABCDEF";
            std::string text;
            for (const std::uint8_t b : in_bytes)
            {
                text += (text.empty() ? "" : " ");
                text += DIGITS[b >> 4];
                text += DIGITS[b & 15];
            }
            return text;
        }

        // The exact rational value sign x magnitude x 10^exponent as numerator over 10^k.
        int ReferenceCompare(const Exact& in_a, const Exact& in_b)
        {
            // Both magnitudes are brought to the smaller exponent, which keeps the powers of ten
            // from being negative. For 1.5 (15e-1) and 1.51 (151e-2) the integers compared are 150
            // and 151.
            const int common = std::min(in_a.GetExponent(), in_b.GetExponent());
            BigInt a = ToBig(in_a.GetMagnitude()) * Pow(10, static_cast<unsigned>(in_a.GetExponent() - common));
            BigInt b = ToBig(in_b.GetMagnitude()) * Pow(10, static_cast<unsigned>(in_b.GetExponent() - common));
            if (!in_a.IsPositive())
            {
                a = -a;
            }
            if (!in_b.IsPositive())
            {
                b = -b;
            }
            return (a < b) ? -1 : ((b < a) ? 1 : 0);
        }

        // A random value: 1 to 40 digits, exponent -30 to 30, either sign.
        Exact RandomValue(RandomWords& io_random)
        {
            std::string text = ((0 == io_random.Below(2)) ? "-" : "") + io_random.Digits(1 + io_random.Below(40));
            // One value in ten is replaced by a zero, which still gets a random exponent below, so
            // zeros with different scales take part in the comparisons.
            if (0 == io_random.Below(10))
            {
                text = "0";
            }
            text += "e" + std::to_string(static_cast<int>(io_random.Below(61)) - 30);
            return Num(text);
        }

        // Parsing ---------------------------------------------------------------------------

        TEST(TDWExactNumericTypeTest, ParsesText)
        {
            struct Case
            {
                const char* text;
                const char* stored; // "<sign><magnitude>e<exponent>" or the error
            };
            // Trailing zeros of a number written without a point move into the exponent (1500 is
            // 15e2), while those of a number with a point stay as scale (100.0 is 1000e-1). A
            // written exponent is added to the scale: 12.34E2 is 1234 with -2 + 2 = 0. The bound
            // applies to the result as well: 0.5e32767 ends at 32766 and passes, but 100e32767
            // would reach 32769 once its two zeros move over, and is refused.
            const Case cases[] = {
                {"1.50", "150e-2"},
                {"-0.05", "-5e-2"},
                {".5", "5e-1"},
                {"5.", "5e0"},
                {"0.000", "0e-3"},
                {"0.0", "0e-1"},
                {"1500", "15e2"},
                {"100.0", "1000e-1"},
                {"007.0700", "70700e-4"},
                {"1e5", "1e5"},
                {"1.5e-3", "15e-4"},
                {"12.34E2", "1234e0"},
                {"0e5", "0e5"},
                {"0.e5", "0e0"},
                {"0.0e5", "0e0"},
                {".0x", "0e0"},
                {"-", "0e0"},
                {"+", "0e0"},
                {"-0", "0e0"},
                {"+5", "5e0"},
                {"-.5e-1", "-5e-2"},
                {"1e32767", "1e32767"},
                {"0.5e32767", "5e32766"},
                {"00.5", "5e-1"},
                {"0.", "0e0"},
                {"10e5", "1e6"},
                {"0.0005", "5e-4"},
                {"1.e2", "1e2"},
                {"1e-0005", "1e-5"},
                {"", "string"},
                {".", "string"},
                {"+.", "string"},
                {"abc", "string"},
                {"e5", "string"},
                {"1.2.3", "string"},
                {".5.", "string"},
                {"100e32767", "string"},
                {"1e", "string"},
                {"1e+", "string"},
                {"1e40000", "string"},
                {"1e-32768", "string"},
                {"12a", "string"},
                {" 12", "string"},
                {"1,5", "string"},
                {"0x", "string"},
                {"1e5x", "string"},
            };
            for (const Case& c : cases)
            {
                std::string result;
                try
                {
                    result = Stored(Num(c.text));
                }
                catch (const SupportException& e)
                {
                    // The error is caught here instead of through Outcome because its diagnostic
                    // state is checked too. The ASSERT on the number of parameters ends the test
                    // on a mismatch, so the two index accesses after it stay in range.
                    EXPECT_EQ(u"TDWNumericStringError", e.GetLocalizableDiagnostic().GetMessageKey().GetAsPlatformWString());
                    ASSERT_EQ(2u, e.GetMessageParameters().size());
                    EXPECT_EQ(c.text, e.GetMessageParameters()[0].GetAsUTF8());
                    EXPECT_EQ(u"ToString", e.GetMessageParameters()[1].GetAsPlatformWString());
                    EXPECT_EQ(DIAG_INVALID_CHAR_VAL_FOR_CAST, e.GetDiagState());
                    result = "string";
                }
                EXPECT_EQ(c.stored, result) << "'" << c.text << "'";
            }
        }

        TEST(TDWExactNumericTypeTest, ParsesOnlyTheGivenLength)
        {
            const char text[] = "12.5e3garbage";
            // Six characters are "12.5e3", that is 125e2; the seventh adds the "g" and spoils the
            // number. The parser must therefore go by the length it is given and not by the
            // terminating null.
            EXPECT_EQ("125e2", Stored(Exact(text, 6, true)));
            EXPECT_NE("ok", Outcome([&] { Exact(text, 7, true); }));
        }

        TEST(TDWExactNumericTypeTest, TextRoundTripsFrom1To134Digits)
        {
            RandomWords random(0x5EED1001);
            for (std::size_t digits = 1; digits <= Exact::MAX_NUMERIC_DIGITS; ++digits)
            {
                for (int i = 0; i < 10; ++i)
                {
                    std::string text = random.Digits(digits);
                    // This counts the digits to the right of the point. 0 puts the point at the
                    // very end, as in "123."; a draw equal to digits would put it before the first
                    // digit, so in that case the text stays without a point.
                    const std::size_t point = random.Below(digits + 1);
                    if (point < digits)
                    {
                        text.insert(text.size() - point, ".");
                    }
                    if (0 == random.Below(2))
                    {
                        text.insert(0, "-");
                    }
                    const Exact value = Num(text);
                    ASSERT_TRUE(value.IsValid());
                    const std::string printed = value.ToString(true);
                    const Exact reparsed = Num(printed);
                    ASSERT_EQ(0, reparsed.Compare(value)) << text << " printed " << printed;
                    // Scale is compared only if a point was printed. An integer text does not tell
                    // its scale: the zeros of 1500 move into the exponent when it is read again,
                    // which gives scale -2.
                    if (std::string::npos != printed.find('.'))
                    {
                        ASSERT_EQ(value.GetScale(), reparsed.GetScale()) << text;
                    }
                    // At least one digit stands before any point, so the text prints as written.
                    ASSERT_EQ(('.' == text.back()) ? text.substr(0, text.size() - 1) : text, printed);
                }
            }
        }

        TEST(TDWExactNumericTypeTest, MoreThan134DigitsRaiseAndMarkTheValueInvalid)
        {
            const std::string digits134(134, '9');
            const Exact largest = Num(digits134);
            EXPECT_TRUE(largest.IsValid());
            EXPECT_EQ(digits134, largest.ToString(false));
            EXPECT_EQ(134, largest.GetMagnitude().CountDigits());

            // One digit over the limit. The value starts out as a valid 7, so the change of the
            // flag can be seen after the failed Set.
            const std::string digits135 = "1" + std::string(133, '2') + "3";
            Exact value(7);
            EXPECT_EQ("support:TDWNumericOutOfRangeError(" + digits135 + ",ToString)",
                      Outcome([&] { value.Set(digits135, true); }));
            EXPECT_FALSE(value.IsValid());
            // Trailing zeros of an integer and leading zeros do not count.
            EXPECT_TRUE(Num("1" + std::string(200, '0')).IsValid());
            EXPECT_TRUE(Num(std::string(200, '0') + "1").IsValid());
            // Digits after the point count towards the limit as well. The first 33 characters are
            // the error key without its parameters, which would otherwise repeat the long text.
            EXPECT_EQ("support:TDWNumericOutOfRangeError", Outcome([] { Num("0." + std::string(135, '1')); }).substr(0, 33));
        }

        TEST(TDWExactNumericTypeTest, InvalidFlagFollowsTheLatestSetAndTravelsWithCopies)
        {
            Exact value;
            value.Set(std::string("abc"), false);
            EXPECT_FALSE(value.IsValid());
            // Compare looks at the number alone and does not raise for an invalid operand, so code
            // that needs to know whether a Set worked has to ask IsValid.
            EXPECT_EQ(0, value.Compare(Exact())) << "a failed parse leaves the value";

            // Both copy forms carry the flag, so a reused holder cannot pass it on silently.
            const Exact copied(value);
            EXPECT_FALSE(copied.IsValid());
            // Starts as a valid 5, so an assignment that copied the number but not the flag would
            // be noticed.
            Exact assigned(5);
            assigned = value;
            EXPECT_FALSE(assigned.IsValid());

            // A later successful Set makes the value valid again.
            value.Set(std::string("12.5"), false);
            EXPECT_TRUE(value.IsValid());
            EXPECT_EQ("12.5", value.ToString(false));

            value.Set(std::string(135, '1'), false);
            EXPECT_FALSE(value.IsValid());
            value = 3;
            EXPECT_TRUE(value.IsValid()) << "assigning a number clears the flag";

            // A NULL or empty wide string is empty text.
            Exact wide;
            wide.Set(kelvo_wstring(), false);
            EXPECT_FALSE(wide.IsValid());
            EXPECT_NE("ok", Outcome([] { Exact(kelvo_wstring(u""), true); }));
            EXPECT_EQ("-1.25", Exact(kelvo_wstring(u"-1.25"), true).ToString(false));

            // Byte form: a bad length sets the flag, a good one clears it.
            const std::uint8_t bytes[56] = {5};
            Exact fromBytes;
            // 55 bytes are the most that Set takes, and 56 are refused even though the bytes
            // beyond the first are zero. The first byte is the lowest, which is why the accepted
            // call reads 5.
            fromBytes.Set(bytes, 56, true, 0, false);
            EXPECT_FALSE(fromBytes.IsValid());
            fromBytes.Set(bytes, 55, true, 0, false);
            EXPECT_TRUE(fromBytes.IsValid());
            EXPECT_EQ("5", fromBytes.ToString(false));
        }

        // Text ------------------------------------------------------------------------------

        TEST(TDWExactNumericTypeTest, WritesText)
        {
            struct Case
            {
                const char* text;
                const char* plain;
                const char* leadingZero;
            };
            // The flag adds a zero before the point of a fraction: .05 becomes 0.05. A zero keeps
            // its decimals and its leading digit in both forms, as 0.000 shows, while a positive
            // exponent adds nothing to it, so 0e5 prints as 0.
            const Case cases[] = {
                {"0.05", ".05", "0.05"},
                {"-0.05", "-.05", "-0.05"},
                {"1500", "1500", "1500"},
                {"0.000", "0.000", "0.000"},
                {"0", "0", "0"},
                {"-0", "0", "0"},
                {"0e5", "0", "0"},
                {"1.50", "1.50", "1.50"},
                {"-0.5", "-.5", "-0.5"},
                {"12.5", "12.5", "12.5"},
                {"1e3", "1000", "1000"},
                {"-123.456", "-123.456", "-123.456"},
                {"5e-3", ".005", "0.005"},
            };
            for (const Case& c : cases)
            {
                const Exact value = Num(c.text);
                EXPECT_EQ(c.plain, value.ToString(false)) << c.text;
                EXPECT_EQ(c.leadingZero, value.ToString(true)) << c.text;
                // The size must cover the text and its terminating null. It is checked as an upper
                // bound, so it may be larger than needed.
                EXPECT_LE(value.ToString(true).size() + 1, value.GetCharArraySize(true)) << c.text;
            }
            EXPECT_EQ(2u, Num("0").GetCharArraySize(false));
            // "12.5" needs five bytes with its null. A buffer that is too small is refused by an
            // assertion and the text is not shortened to fit.
            char small[3];
            EXPECT_EQ("assert", Outcome([&] { Num("12.5").ToCharArray(small, sizeof(small), false); }));
            // The limit of 134 digits holds for parsing. Arithmetic may go past it as long as the
            // magnitude has room, so text buffers have to allow for such results.
            EXPECT_EQ(std::string(135, '5'), (Num(std::string(134, '5')) * 10 + 5).ToString(false))
                << "a 135-digit result prints in full";
        }

        // Sort keys, hashes, comparison -----------------------------------------------------

        TEST(TDWExactNumericTypeTest, SortKeyBytes)
        {
            // A key is ordered by plain byte comparison. The sign byte comes first, then the
            // position of the first digit, then the digits, each stored as digit plus one: 15
            // appears as 26. The zero at the end of 1.50 is dropped, so equal values share a key.
            EXPECT_EQ("01 80 00 00 01 26 00", Hex(Key(Num("1.50"))));
            EXPECT_EQ("01 80 00 00 03 23 45 67 00", Hex(Key(Num("123.456"))));
            EXPECT_EQ("01 7F FF FF FF 61 00", Hex(Key(Num("0.05"))));
            // Apart from the sign byte, a negative key is the inverse of the positive one: 61
            // becomes 9E and the closing 00 becomes FF. This reverses the order, so that a larger
            // magnitude sorts lower.
            EXPECT_EQ("00 80 00 00 00 9E FF", Hex(Key(Num("-0.05"))));
            EXPECT_EQ("01 00 00 00 00 00", Hex(Key(Num("-0"))));
            EXPECT_EQ("01 00 00 00 00 00", Hex(Key(Num("0.000"))));
            EXPECT_EQ(Key(Num("1.5")), Key(Num("1.50")));
            EXPECT_EQ(Key(Num("1500")), Key(Num("1500.000")));
            EXPECT_EQ(Key(Num("10") / Num("4")), Key(Num("2.5")));
            // A 135-digit product has the longest key, so the maximum length cannot be worked out
            // from the 134 digits that parsing allows.
            const std::vector<std::uint8_t> widest = Key(Num(std::string(134, '5')) * 10 + 5);
            EXPECT_EQ(Exact::MAX_SORT_KEY_LENGTH, widest.size());

            // The demand on the buffer does not depend on the value: one byte short is refused
            // even for 1, whose key is far smaller.
            std::vector<std::uint8_t> buffer(Exact::SORT_KEY_BUFFER_LENGTH - 1);
            EXPECT_EQ("assert", Outcome([&] { Num("1").GetSortKey(buffer.data(), buffer.size()); }));
        }

        TEST(TDWExactNumericTypeTest, SortKeyOrderIsValueOrderAndKeysDecode)
        {
            RandomWords random(0x5EED1002);
            for (int i = 0; i < 5000; ++i)
            {
                const Exact a = RandomValue(random);
                // A quarter of the pairs take b from a multiplied by 1.000, which adds three
                // decimals and keeps the value. Two independent draws would seldom be equal, and
                // the checks for equal keys and hashes would hardly run.
                const Exact b = (0 == random.Below(4)) ? Exact(a * Num("1.000")) : RandomValue(random);
                const std::vector<std::uint8_t> keyA = Key(a);
                const std::vector<std::uint8_t> keyB = Key(b);
                // Keys differ in length, so this comparison is lexicographic, with a key that is a
                // prefix of another sorting first. The result is brought to -1, 0 or 1 to match
                // Compare and the model.
                const int byKey = std::lexicographical_compare_three_way(keyA.begin(), keyA.end(), keyB.begin(),
                                                                         keyB.end()) < 0
                                      ? -1
                                      : (keyA == keyB ? 0 : 1);
                const int expected = ReferenceCompare(a, b);
                ASSERT_EQ(expected, byKey) << a.ToString(true) << " vs " << b.ToString(true);
                ASSERT_EQ(expected, a.Compare(b)) << a.ToString(true) << " vs " << b.ToString(true);
                if (0 == expected)
                {
                    ASSERT_EQ(a.Hash(17), b.Hash(17)) << a.ToString(true) << " vs " << b.ToString(true);
                }
                const Exact decoded(keyA.data(), keyA.size(), false);
                ASSERT_EQ(0, decoded.Compare(a)) << a.ToString(true);
                // Decoding loses the scale, so the value is compared first and then encoded again.
                // Getting the same bytes shows that a value has one key, whichever scale it was
                // built with.
                ASSERT_EQ(keyA, Key(decoded));
            }
        }

        TEST(TDWExactNumericTypeTest, SortKeysOutsideTheFormatAreRefused)
        {
            const std::vector<std::uint8_t> key = Key(Num("1.50"));
            const Exact decoded(key.data(), key.size(), false);
            EXPECT_EQ("15e-1", Stored(decoded)) << "the scale is not kept";
            const std::vector<std::uint8_t> zero = Key(Num("0"));
            EXPECT_TRUE(Exact(zero.data(), zero.size(), true).IsZero());

            // Only the length is out of bounds here: the sign byte, the digit bytes and the
            // closing zero keep the usual pattern.
            std::vector<std::uint8_t> tooLong(Exact::MAX_SORT_KEY_LENGTH + 1, 0x22);
            tooLong[0] = 0x01;
            tooLong.back() = 0x00;
            EXPECT_EQ("assert", Outcome([&] { Exact(tooLong.data(), tooLong.size(), false); }));
            // Five bytes hold the sign and the position but end before the first digit byte.
            EXPECT_EQ("assert", Outcome([&] { Exact(key.data(), 5, false); }));
            std::vector<std::uint8_t> badDigit = key;
            badDigit[5] = 0x2C; // nibble 12 is no digit
            EXPECT_EQ("assert", Outcome([&] { Exact(badDigit.data(), badDigit.size(), false); }));
        }

        TEST(TDWExactNumericTypeTest, EqualValuesHashAlike)
        {
            // Hashes must agree wherever Compare gives 0, or equal values would land in different
            // places of a hash table. Scale, the sign of a zero and the many zeros at the end of a
            // quotient such as 10 / 4 must therefore have no influence.
            EXPECT_EQ(Num("1.5").Hash(0), Num("1.50").Hash(0));
            EXPECT_EQ(Num("2.5").Hash(3), (Num("10") / Num("4")).Hash(3));
            EXPECT_EQ(Num("0").Hash(3), Num("-0.000").Hash(3));
            EXPECT_EQ(Num("1500").Hash(9), Num("1500.0").Hash(9));
            EXPECT_EQ(Num("-0.05").Hash(9), Num("-5e-2").Hash(9));
            EXPECT_NE(Num("1.5").Hash(0), Num("-1.5").Hash(0));
            EXPECT_NE(Num("1.5").Hash(0), Num("1.5").Hash(1));
            EXPECT_NE(Num("1.5").Hash(0), Num("15").Hash(0));
            // Very long canonical texts all hash as one marker.
            const Exact wide = Num(std::string(134, '3')) * 10 + 3;
            // 135 threes and 1e200 are different numbers with one hash, so a lookup by hash still
            // has to compare the values.
            EXPECT_EQ(wide.Hash(5), Num("1e200").Hash(5));
        }

        TEST(TDWExactNumericTypeTest, ComparesAcrossScalesAndSigns)
        {
            EXPECT_EQ(0, Num("1.5").Compare(Num("1.50")));
            EXPECT_EQ(0, Num("-0").Compare(Num("0.000")));
            EXPECT_EQ(-1, Num("-1").Compare(Num("-0.5")));
            EXPECT_EQ(-1, Num("-0.5").Compare(Num("0")));
            EXPECT_EQ(1, Num("0").Compare(Num("-0.5")));
            // 1e200 is stored with magnitude 1, far below the 101 nines it is compared with, so
            // the exponent must be weighed in. The negative pair checks that the order turns round
            // with the sign.
            EXPECT_EQ(1, Num("1e200").Compare(Num("9" + std::string(100, '9'))));
            EXPECT_EQ(-1, Num("-1e200").Compare(Num("-9" + std::string(100, '9'))));
            EXPECT_EQ(1, Num("1e-200").Compare(Num("0")));
            EXPECT_TRUE(Num("2") == 2);
            EXPECT_TRUE(Num("2.5") > 2);
            EXPECT_TRUE(Num("-2.5") < -2);
            EXPECT_TRUE(Num("3.0") >= 3);
            EXPECT_TRUE(Num("1.5") <= Num("1.50"));
            EXPECT_TRUE(Num("1.5") != Num("1.51"));
            EXPECT_TRUE(Num("-0").IsPositive());
        }

        // Scale -----------------------------------------------------------------------------

        TEST(TDWExactNumericTypeTest, RoundTruncateAndSetScale)
        {
            struct Case
            {
                const char* text;
                std::int16_t scale;
                const char* rounded;
                const char* truncated;
            };
            // Round takes a half away from zero, so -1.25 becomes -1.3, and it can carry into a
            // new digit, as from 9.99 to 10.0. Truncate just cuts. A negative scale works to the
            // left of the point: 125 at scale -1 gives 130 or 120. A larger scale appends zeros.
            const Case cases[] = {
                {"1.25", 1, "1.3", "1.2"},
                {"-1.25", 1, "-1.3", "-1.2"},
                {"1.35", 1, "1.4", "1.3"},
                {"9.99", 1, "10.0", "9.9"},
                {"125", -1, "130", "120"},
                {"0.5", 0, "1", "0"},
                {"-0.5", 0, "-1", "0"},
                {"0.4", 0, "0", "0"},
                {"2", 3, "2.000", "2.000"},
            };
            for (const Case& c : cases)
            {
                Exact rounded = Num(c.text);
                rounded.Round(c.scale);
                EXPECT_EQ(c.rounded, rounded.ToString(true)) << c.text;
                EXPECT_EQ(c.scale, rounded.GetScale());
                Exact truncated = Num(c.text);
                truncated.Truncate(c.scale);
                EXPECT_EQ(c.truncated, truncated.ToString(true)) << c.text;
            }

            Exact value = Num("125");
            bool overflow = false;
            // SetScale may drop decimals but no integer digit other than zero. Round and Truncate
            // accept the same step, so they cannot be swapped for it freely.
            EXPECT_FALSE(value.SetScale(-1, overflow));
            EXPECT_TRUE(overflow) << "the digit 5 is an integer digit";
            EXPECT_EQ("125", value.ToString(true)) << "a failed SetScale leaves the value";
            EXPECT_EQ("support:TDWNumericArithmeticError(125,SetScale)", Outcome([&] { value.SetScale(-1); }));

            Exact dropsFraction = Num("10.5");
            // The return value tells whether nonzero decimals were lost: the .5 here counts, while
            // going from 1.50 to one decimal drops only a zero and gives false. An overflow gives
            // false too, so the flag has to be read along with it.
            EXPECT_TRUE(dropsFraction.SetScale(-1, overflow));
            EXPECT_FALSE(overflow);
            EXPECT_EQ("10", dropsFraction.ToString(true));

            Exact exact = Num("1.50");
            EXPECT_FALSE(exact.SetScale(1, overflow));
            EXPECT_EQ("1.5", exact.ToString(true));

            // Ten decimals on a 130-digit integer would take 140 digits, more than the magnitude
            // can hold. All three ways of changing the scale must report that.
            Exact huge = Num(std::string(130, '9'));
            EXPECT_FALSE(huge.SetScale(10, overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ("support:TDWNumericArithmeticError(Round)", Outcome([&] { huge.Round(10); }));
            EXPECT_EQ("support:TDWNumericArithmeticError(Truncate)", Outcome([&] { huge.Truncate(10); }));
        }

        // Zero has no sign, however it is made: the server never answers a negative zero
        // decimal, and an application reading the struct's sign byte must not see one.
        TEST(TDWExactNumericTypeTest, EveryZeroIsUnsigned)
        {
            // These helpers apply an in-place operation to a fresh value and return it, so that a
            // table row can hold the finished result.
            const auto negated = [](const char* in_text) {
                Exact value = Num(in_text);
                value.Negate();
                return value;
            };
            const auto rounded = [](const char* in_text, std::int16_t in_scale, bool in_truncate) {
                Exact value = Num(in_text);
                in_truncate ? value.Truncate(in_scale) : value.Round(in_scale);
                return value;
            };
            const auto rescaled = [](const char* in_text, std::int16_t in_scale) {
                Exact value = Num(in_text);
                value.SetScale(in_scale);
                return value;
            };
            const auto adjusted = [](const char* in_text, std::uint16_t in_precision, std::int16_t in_scale) {
                Exact value = Num(in_text);
                value.Adjust(in_precision, in_scale);
                return value;
            };
            const auto timesMinusOne = [](const char* in_text) {
                Exact value = Num(in_text);
                value *= -1;
                return value;
            };
            const std::uint8_t noBytes[1] = {0};
            Exact fromBytes;
            // One zero byte with a negative sign and scale 6: even when the caller asks for a
            // minus, a zero is stored without it and keeps the scale.
            fromBytes.Set(noBytes, 1, false, 6, true);
            struct Case
            {
                const char* made;
                Exact value;
                const char* stored;
            };
            // The rows produce zeros by parsing, cancelling, multiplying, remainders, cutting and
            // conversion. Losing the sign must not cost the scale: -2.5 + 2.50 gives 0e-2, the
            // finer scale of the two. The row for -(-0.5) is a nonzero control, which must come
            // out positive by ordinary negation.
            const Case cases[] = {
                {"text -0.000000", Num("-0.000000"), "0e-6"},
                {"-(0.000000)", negated("0.000000"), "0e-6"},
                {"-(-0.5) stays signed", negated("-0.5"), "5e-1"},
                {"0.000000 - 0.000000", Num("0.000000") - Num("0.000000"), "0e-6"},
                {"-2.5 + 2.5", Num("-2.5") + Num("2.5"), "0e-1"},
                {"-2.5 + 2.50", Num("-2.5") + Num("2.50"), "0e-2"},
                {"-3 + 3", Num("-3") + 3, "0e0"},
                {"-0.000001 * 0", Num("-0.000001") * Num("0"), "0e-6"},
                {"0.000000 * -1", Num("0.000000") * -1, "0e-6"},
                {"0.000000 *= -1", timesMinusOne("0.000000"), "0e-6"},
                {"-6 % 3", Num("-6") % Num("3"), "0e0"},
                {"-6.0 % 1.5", Num("-6.0") % Num("1.5"), "0e-1"},
                {"round(-0.04, 1)", rounded("-0.04", 1, false), "0e-1"},
                {"round(-0.4, 0)", rounded("-0.4", 0, false), "0e0"},
                {"truncate(-0.4, 0)", rounded("-0.4", 0, true), "0e0"},
                {"truncate(-0.000001, 2)", rounded("-0.000001", 2, true), "0e-2"},
                {"set scale of -0.000001 to 0", rescaled("-0.000001", 0), "0e0"},
                {"fit -0.000001 to (20,0)", adjusted("-0.000001", 20, 0), "0e0"},
                {"negative bytes of zero", fromBytes, "0e-6"},
                {"double -0.0", Exact(-0.0), "0e0"},
            };
            for (const Case& c : cases)
            {
                EXPECT_EQ(c.stored, Stored(c.value)) << c.made;
            }
        }

        TEST(TDWExactNumericTypeTest, AdjustFitsPrecisionAndScale)
        {
            Exact value = Num("123.456");
            bool truncated = false;
            // Adjust cuts and does not round: 123.456 at two decimals is 123.45, whose five digits
            // just fit. The optional flag reports that the 6 was lost.
            value.Adjust(5, 2, &truncated);
            EXPECT_EQ("123.45", value.ToString(true));
            EXPECT_TRUE(truncated);

            // The scale is applied before the precision is checked, so the error names the cut
            // value 123.45, which has five digits where four are allowed.
            EXPECT_EQ("support:TDWNumericOutOfRangeError(123.45,Adjust)",
                      Outcome([] { Num("123.456").Adjust(4, 2); }));
            // Two decimals turn 1 into 1.00, and those three digits do not fit a precision of 1.
            EXPECT_EQ("support:TDWNumericOutOfRangeError(1,Adjust)", Outcome([] { Num("1").Adjust(1, 2); }));
            EXPECT_EQ("support:TDWNumericArithmeticError(125,SetScale)", Outcome([] { Num("125").Adjust(5, -1); }));

            EXPECT_EQ(5, Num("123.45").GetPrecision());
            // Precision covers the decimals and the written-out zeros, not just the significant
            // digits: 0.005 has three decimals and counts 3, and 1500, stored as 15e2, counts 4.
            EXPECT_EQ(3, Num("0.005").GetPrecision());
            EXPECT_EQ(4, Num("1500").GetPrecision());
            EXPECT_EQ(1, Num("0").GetPrecision());
            EXPECT_EQ(65535, (Num("1e32767") * Num("1e32767")).GetPrecision()) << "capped, not wrapped";
        }

        TEST(TDWExactNumericTypeTest, ValidateChecksAStoredValue)
        {
            Exact value = Num("-12.5");
            EXPECT_EQ("ok", Outcome([&] { Exact::Validate(&value, sizeof(value)); }));
            EXPECT_EQ("assert", Outcome([&] { Exact::Validate(&value, sizeof(value) - 1); }));
            EXPECT_EQ("assert", Outcome([&] { Exact::Validate(nullptr, sizeof(value)); }));
            // The value is copied into raw bytes so that its sign can be damaged without touching
            // the object. The offset used below relies on the order exponent, magnitude, sign; if
            // the fields of the class are moved, it has to move with them.
            unsigned char bytes[sizeof(Exact)];
            std::memcpy(bytes, &value, sizeof(value));
            // The sign byte follows the exponent and the magnitude.
            bytes[sizeof(std::int32_t) + sizeof(LargeInteger)] = 3;
            EXPECT_EQ("support:InvalidNumeric()", Outcome([&] { Exact::Validate(bytes, sizeof(bytes)); }));
        }

        // Arithmetic ------------------------------------------------------------------------

        TEST(TDWExactNumericTypeTest, ArithmeticExamples)
        {
            // A sum is formed at the smaller exponent: 15e-1 becomes 150e-2, and 150 + 225 gives
            // 375e-2.
            EXPECT_EQ("375e-2", Stored(Num("1.5") + Num("2.25")));
            EXPECT_EQ("-2e0", Stored(Num("1") + Num("-3")));
            EXPECT_EQ("0e-1", Stored(Num("-1.5") + Num("1.5")));
            EXPECT_EQ("999e-3", Stored(Num("1") - Num("0.001")));
            EXPECT_EQ("-375e-2", Stored(Num("1.5") * Num("-2.5")));
            // A product multiplies the magnitudes and adds the exponents: 15e2 times 1e-2 is 15e0.
            // No zeros are stripped afterwards, which is why 1.5 times -2 is stored as -30e-1 at
            // the end of this test.
            EXPECT_EQ("15e0", Stored(Num("1500") * Num("0.01")));
            EXPECT_EQ("1e0", Stored(Num("2") / Num("2")));
            EXPECT_EQ("0e0", Stored(Num("0") / Num("0")));
            EXPECT_EQ("1e0", Stored(Num("10") % Num("3")));
            // A remainder takes the sign of the dividend, so -7.5 % 2 is -1.5. It is formed at the
            // common exponent: 1 % 0.3 is 10 % 3 in tenths, which gives 1e-1.
            EXPECT_EQ("-15e-1", Stored(Num("-7.5") % Num("2")));
            EXPECT_EQ("1e-1", Stored(Num("1") % Num("0.3")));
            EXPECT_EQ("3e0", Stored(Num("3") % Num("3000")));
            EXPECT_EQ("0e0", Stored(Num("300") % Num("3")));
            EXPECT_EQ("55e-1", Stored(Num("2.5") + 3));
            EXPECT_EQ("1497e0", Stored(Num("1500") + (-3)));
            EXPECT_EQ("-75e-1", Stored(Num("2.5") * -3));
            EXPECT_EQ("75e-1", Stored(Num("2.5") * 3u));
            EXPECT_EQ("75e-1", Stored(Num("2.5") * std::uint64_t{3}));
            // Compared by value, because a quotient usually carries a long row of decimals and its
            // stored form would not be -2e0.
            EXPECT_EQ(0, (Num("-4") / std::uint64_t{2}).Compare(Num("-2")));

            // Division first widens the dividend to 134 digits: 1 becomes 10^133 with exponent
            // -133. Dividing that by 3 leaves 133 threes, cut and not rounded.
            const Exact third = Num("1") / Num("3");
            EXPECT_EQ(-133, third.GetExponent());
            EXPECT_EQ("." + std::string(133, '3'), third.ToString(false));
            const Exact tenByFour = Num("10") / Num("4");
            EXPECT_EQ(0, tenByFour.Compare(Num("2.5")));
            // 10 is stored as 1e1, and widening adds 133 zeros, so the exponent is 1 - 133 = -132.
            // The value is 2.5, but the scale stays at 132 until someone reduces it.
            EXPECT_EQ(132, tenByFour.GetScale());

            Exact sum = Num("1.5");
            sum += Num("1.25");
            EXPECT_EQ("275e-2", Stored(sum));
            sum /= Num("2");
            EXPECT_EQ(0, sum.Compare(Num("1.375")));
            Exact product = Num("1.5");
            product *= -2;
            EXPECT_EQ("-30e-1", Stored(product));
        }

        TEST(TDWExactNumericTypeTest, ArithmeticErrors)
        {
            EXPECT_EQ("arg:InvalidArgumentParam(Divide)", Outcome([] { (void)(Num("1") / Num("0")); }));
            EXPECT_EQ("arg:InvalidArgumentParam(Modulus)", Outcome([] { (void)(Num("1") % Num("0")); }));
            EXPECT_EQ("support:TDWNumericArithmeticError(+)",
                      Outcome([] { (void)(Num(std::string(134, '9') + "e1") + Num("1")); }));
            // Bringing both operands to one exponent must not need more than 134 digits. In
            // tenths, 1e133 is a 1 with 134 zeros, that is 135 digits, so even this tiny addend
            // makes the sum fail.
            EXPECT_EQ("support:TDWNumericArithmeticError(+)", Outcome([] { (void)(Num("1e133") + Num("0.1")); }));
            EXPECT_EQ("support:TDWNumericArithmeticError(+)", Outcome([] { (void)(Num("1e134") + 1); }));
            // The parameter tells two failures apart: "Multiply" stands for a product whose digits
            // do not fit, here about 200 of them, and "*" for an exponent out of bounds, as in the
            // cases further down.
            EXPECT_EQ("support:TDWNumericArithmeticError(Multiply)",
                      Outcome([] { (void)(Num(std::string(100, '9')) * Num(std::string(100, '9'))); }));
            EXPECT_EQ("support:TDWNumericOutOfRangeError(1" + std::string(200, '0') + ",%)",
                      Outcome([] { (void)(Num("1e200") % Num("3")); }));

            // Exponents stay bounded: the product of two values read from text is kept, a
            // further one is refused instead of growing the text towards gigabytes.
            const Exact largest = Num("1e32767");
            const Exact square = largest * largest;
            EXPECT_EQ(65534, square.GetExponent());
            EXPECT_EQ(-65534, (Num("1e-32767") * Num("1e-32767")).GetExponent());
            EXPECT_EQ("support:TDWNumericArithmeticError(*)", Outcome([&] { (void)(square * square); }));
            EXPECT_EQ("support:TDWNumericArithmeticError(*)", Outcome([&] { (void)(square * Num("100")); }));
            EXPECT_EQ("support:TDWNumericArithmeticError(*)",
                      Outcome([] { (void)(Num("1e-32767") * Num("1e-32767") * Num("0.01")); }));
            EXPECT_EQ("support:TDWNumericArithmeticError(/)", Outcome([&] { (void)(square / Num("1e-32767")); }));
            // The first quotient has equal magnitudes and is 1e-65534 without any widening.
            // Dividing it by 3 does widen, which would lower the exponent by another 133 and take
            // it past the bound.
            EXPECT_EQ("support:TDWNumericArithmeticError(/)",
                      Outcome([] { (void)(Num("1e-32767") / Num("1e32767") / Num("3")); }));
            // 1 / square is 1e-65534, so dividing by it would add up to an exponent of 131068.
            EXPECT_EQ("support:TDWNumericArithmeticError(/)", Outcome([&] { (void)(square / (Num("1") / square)); }));
            EXPECT_EQ(0, (square / largest).Compare(largest));
            // The constructor takes a scale, and the stored exponent is its negative. The bound
            // itself is still allowed, and one step beyond it on either side is not.
            EXPECT_EQ(-Exact::MAX_EXPONENT, Exact(std::int32_t{7}, Exact::MAX_EXPONENT).GetExponent());
            // INT32_MIN is in the list because its negation does not fit 32 bits: the range has to
            // be checked before the scale is turned into an exponent.
            for (const std::int32_t scale : {Exact::MAX_EXPONENT + 1, -Exact::MAX_EXPONENT - 1, INT32_MIN, INT32_MAX})
            {
                EXPECT_EQ("support:TDWNumericArithmeticError(Scale)", Outcome([&] { Exact(std::int64_t{1}, scale); }))
                    << scale;
                EXPECT_EQ("support:TDWNumericArithmeticError(Scale)",
                          Outcome([&] { Exact(std::uint64_t{1}, scale, std::int16_t{1}); }))
                    << scale;
            }
            // A zero addend has no digits to overflow at any exponent.
            EXPECT_EQ(0, (Num("0e5") + Num("1e-200")).Compare(Num("1e-200")));

            // Operands of a failed in-place operation stay as they were.
            Exact value = Num("1");
            EXPECT_NE("ok", Outcome([&] { value /= Num("0"); }));
            EXPECT_EQ("1", value.ToString(true));
            Exact big = Num(std::string(134, '9'));
            EXPECT_NE("ok", Outcome([&] { big *= 1000; }));
            EXPECT_EQ(std::string(134, '9'), big.ToString(true));
        }

        TEST(TDWExactNumericTypeTest, ArithmeticMatchesTheReference)
        {
            RandomWords random(0x5EED1003);
            for (int i = 0; i < 3000; ++i)
            {
                const Exact a = RandomValue(random);
                const Exact b = RandomValue(random);
                const int common = std::min(a.GetExponent(), b.GetExponent());
                // Expresses a value as a signed integer in units of ten to the common exponent. As
                // that is the smaller of the two exponents, the power is not negative and nothing
                // is lost.
                auto scaled = [&](const Exact& in_value) {
                    BigInt v = ToBig(in_value.GetMagnitude()) * Pow(10, static_cast<unsigned>(in_value.GetExponent() - common));
                    return in_value.IsPositive() ? v : BigInt(-v);
                };
                const Exact sum = a + b;
                BigInt expectedSum = scaled(a) + scaled(b);
                ASSERT_EQ(common, sum.GetExponent());
                ASSERT_EQ(boost::multiprecision::abs(expectedSum), ToBig(sum.GetMagnitude()));
                // The sign is compared only for a nonzero sum, since a zero counts as positive
                // whatever the operands were.
                ASSERT_TRUE(expectedSum == 0 || (expectedSum > 0) == sum.IsPositive());
                const Exact difference = a - b;
                ASSERT_EQ(boost::multiprecision::abs(scaled(a) - scaled(b)), ToBig(difference.GetMagnitude()));

                const Exact product = a * b;
                ASSERT_EQ(ToBig(a.GetMagnitude()) * ToBig(b.GetMagnitude()), ToBig(product.GetMagnitude()));
                ASSERT_EQ(a.GetExponent() + b.GetExponent(), product.GetExponent());

                // Equal magnitudes are left out because they divide to exactly 1 without widening,
                // and zeros because they follow rules of their own. The formula below describes
                // the widened division only.
                if (!b.IsZero() && !a.IsZero() && a.GetMagnitude() != b.GetMagnitude())
                {
                    const Exact quotient = a / b;
                    const int digits = a.GetMagnitude().CountDigits();
                    const BigInt widened = ToBig(a.GetMagnitude()) * Pow(10, static_cast<unsigned>(134 - digits));
                    // The integer division of the model cuts the remainder, so this also shows
                    // that the quotient is not rounded in its last place.
                    ASSERT_EQ(widened / ToBig(b.GetMagnitude()), ToBig(quotient.GetMagnitude()));
                    ASSERT_EQ(a.GetExponent() - (134 - digits) - b.GetExponent(), quotient.GetExponent());
                    ASSERT_EQ(a.IsPositive() == b.IsPositive(), quotient.IsPositive() || quotient.IsZero());
                }
            }
        }

        // Conversions -----------------------------------------------------------------------

        TEST(TDWExactNumericTypeTest, IntegerGettersTruncateTowardZero)
        {
            // Starts as true, so a getter that forgot to clear the flag on success would be
            // caught.
            bool overflow = true;
            EXPECT_EQ(0u, Num("-0.5").GetUInt32(overflow));
            EXPECT_FALSE(overflow);
            // The fraction is cut before the range is checked. -0.5 becomes 0 and fits an unsigned
            // type, while -1.5 becomes -1 and does not.
            EXPECT_EQ(0u, Num("-1.5").GetUInt32(overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ(2, Num("2.9").GetInt32(overflow));
            EXPECT_FALSE(overflow);
            EXPECT_EQ(-2, Num("-2.9").GetInt32(overflow));
            EXPECT_FALSE(overflow);
            EXPECT_EQ(0u, Num("1e10").GetUInt32(overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ(10000000000ull, Num("1e10").GetUInt64(overflow));
            EXPECT_FALSE(overflow);
            EXPECT_EQ(-128, Num("-128.7").GetInt8(overflow));
            EXPECT_FALSE(overflow);
            // On overflow the result is 0 and not the nearest limit, so the caller cannot tell it
            // from a real 0 without the flag.
            EXPECT_EQ(0, Num("128").GetInt8(overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ(255, Num("255.9").GetUInt8(overflow));
            EXPECT_EQ(-32768, Num("-32768").GetInt16(overflow));
            EXPECT_EQ(65535, Num("65535").GetUInt16(overflow));
            EXPECT_EQ(INT64_MIN, Num("-9223372036854775808.9").GetInt64(overflow));
            EXPECT_FALSE(overflow);
            EXPECT_EQ(0, Num("0.000").GetInt64(overflow));
            // A value far below 1 is simply cut to 0, which is no overflow, however small its
            // exponent is.
            EXPECT_EQ(0, Num("1e-30000").GetInt64(overflow));
            EXPECT_FALSE(overflow);
            for (const char* getter : {"i8", "i16", "i32", "i64", "u8", "u16", "u32", "u64"})
            {
                const Exact huge = Num("1e200");
                const std::string name = getter;
                // Cleared before each getter, so that a flag left by the previous one cannot hide
                // a getter that does not set it.
                overflow = false;
                if ("i8" == name) huge.GetInt8(overflow);
                if ("i16" == name) huge.GetInt16(overflow);
                if ("i32" == name) huge.GetInt32(overflow);
                if ("i64" == name) huge.GetInt64(overflow);
                if ("u8" == name) huge.GetUInt8(overflow);
                if ("u16" == name) huge.GetUInt16(overflow);
                if ("u32" == name) huge.GetUInt32(overflow);
                if ("u64" == name) huge.GetUInt64(overflow);
                EXPECT_TRUE(overflow) << getter;
            }
            // The forms without a flag raise instead. The message names the value before its
            // fraction was cut, along with the target type.
            EXPECT_EQ("support:TDWNumericOutOfRangeError(-1.5,uint32)", Outcome([] { Num("-1.5").GetUInt32(); }));
            // This is 2^64, one more than the largest unsigned 64-bit number.
            EXPECT_EQ("support:TDWNumericOutOfRangeError(18446744073709551616,uint64)",
                      Outcome([] { Num("18446744073709551616").GetUInt64(); }));
            EXPECT_EQ(7u, Num("7.2").GetUInt64());
        }

        TEST(TDWExactNumericTypeTest, Doubles)
        {
            bool overflow = true;
            EXPECT_EQ(0.1, Num("0.1").GetDouble(overflow));
            EXPECT_FALSE(overflow);
            EXPECT_EQ(-1234.5, Num("-1234.5").GetDouble());
            // A double that is too large comes back as 0.0 with the flag set, not as infinity. A
            // value too small for a double also gives 0.0, but without the flag.
            EXPECT_EQ(0.0, Num("1e400").GetDouble(overflow));
            EXPECT_TRUE(overflow);
            EXPECT_EQ(0.0, Num("1e-400").GetDouble(overflow));
            EXPECT_FALSE(overflow);
            EXPECT_EQ("support:TDWNumericOutOfRangeError(-1" + std::string(400, '0') + ",double)",
                      Outcome([] { Num("-1e400").GetDouble(); }));

            // A double is converted with 17 significant digits and not with the shortest text that
            // would identify it, so the deviation of 0.1 becomes visible.
            EXPECT_EQ("0.10000000000000001", Exact(0.1).ToString(true));
            EXPECT_EQ("0", Exact(-0.0).ToString(true));
            EXPECT_TRUE(Exact(-0.0).IsPositive());
            // 17 (9) significant digits, trailing zeros included.
            EXPECT_EQ("1.5000000000000000", Exact(1.5).ToString(true));
            EXPECT_EQ("-2.50000000", Exact(-2.5f).ToString(true));
            EXPECT_EQ("0.100000001", Exact(0.1f).ToString(true));
            EXPECT_EQ("16777216", Exact(16777216.0f).ToString(true));
            EXPECT_EQ(0, Exact(DBL_MAX).Compare(Num("1.7976931348623157e308")));
            EXPECT_EQ(0, Exact(4.9406564584124654e-324).Compare(Num("4.9406564584124654e-324")));
            EXPECT_EQ(0, Exact(1.401298464e-45f).Compare(Num("1.40129846e-45")));

            RandomWords random(0x5EED1004);
            for (int i = 0; i < 20000; ++i)
            {
                // Random bits reach the whole range of exponents, subnormal numbers included,
                // which evenly spread values would hardly do. Patterns that are NaN or infinite
                // have no decimal form and are skipped.
                const double value = std::bit_cast<double>(random.Engine()());
                if (!std::isfinite(value))
                {
                    continue;
                }
                const Exact exact(value);
                ASSERT_LE(exact.GetMagnitude().CountDigits(), 17);
                // 17 significant digits identify a double and 9 a float, so the way back must
                // return the very same number and not just a close one.
                ASSERT_EQ(value, exact.GetDouble()) << exact.ToString(true);
                const float single = std::bit_cast<float>(static_cast<std::uint32_t>(random.Engine()()));
                if (std::isfinite(single))
                {
                    bool singleOverflow = true;
                    const Exact fromSingle(single);
                    ASSERT_LE(fromSingle.GetMagnitude().CountDigits(), 9);
                    ASSERT_EQ(single, fromSingle.GetSingle(singleOverflow)) << fromSingle.ToString(true);
                    ASSERT_FALSE(singleOverflow && (0.0f != single));
                }
            }
        }

        TEST(TDWExactNumericTypeTest, NaNAndInfinitiesDoNotBecomeDecimals)
        {
            // A number without digits is named in words in the error, followed by the source type.
            EXPECT_EQ("support:TDWNumericOutOfRangeError(NaN,double)",
                      Outcome([] { Exact(std::numeric_limits<double>::quiet_NaN()); }));
            EXPECT_EQ("support:TDWNumericOutOfRangeError(INFINITY,double)",
                      Outcome([] { Exact(std::numeric_limits<double>::infinity()); }));
            EXPECT_EQ("support:TDWNumericOutOfRangeError(-INFINITY,float)",
                      Outcome([] { Exact(-std::numeric_limits<float>::infinity()); }));
            Exact kept = Num("4.5");
            // The conversion raises before the target is written, so a failed assignment keeps the
            // old 4.5.
            EXPECT_NE("ok", Outcome([&] { kept = std::numeric_limits<double>::quiet_NaN(); }));
            EXPECT_EQ("4.5", kept.ToString(true));
        }

        TEST(TDWExactNumericTypeTest, SinglesRoundHalfUp)
        {
            struct Case
            {
                const char* text;
                float expected;
                bool overflow;
            };
            // Above 2^24 neighbouring floats are 2 apart, so 16777217 lies exactly between
            // 16777216 and 16777218 and goes up, or away from zero if negative. 1e-45 is nearest
            // to the smallest subnormal. 1e-46 rounds to nothing and sets the flag, unlike
            // GetDouble, which returns a plain 0.0 for a value too small.
            const Case cases[] = {
                {"16777217", 16777218.0f, false},   // a tie rounds up, not to even
                {"16777219", 16777220.0f, false},
                {"-16777217", -16777218.0f, false},
                {"0.1", 0.1f, false},
                {"1e-45", std::bit_cast<float>(1u), false},
                {"1e-46", 0.0f, true},
                {"3.5e38", 0.0f, true},
                {"3.4028234e38", FLT_MAX, false},
                {"0", 0.0f, false},
                {"1.1754942e-38", std::bit_cast<float>(0x007FFFFFu), false},
                {"1.17549433e-38", FLT_MIN, false},  // a subnormal that rounds up to the smallest normal
            };
            for (const Case& c : cases)
            {
                // Starts as the opposite of what is expected, so the getter has to write the flag
                // in either case.
                bool overflow = !c.overflow;
                const float value = Num(c.text).GetSingle(overflow);
                // Comparing bits and not values also tells 0.0 from -0.0.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(c.expected), std::bit_cast<std::uint32_t>(value)) << c.text;
                EXPECT_EQ(c.overflow, overflow) << c.text;
            }
            EXPECT_NE(16777218.0f, static_cast<float>(16777217.0)) << "the compiler's cast ties to even";

            // Without exact ties (negative exponents never tie) the result is the nearest float.
            RandomWords random(0x5EED1005);
            for (int i = 0; i < 20000; ++i)
            {
                const std::string text = random.Digits(1 + random.Below(12)) + "e-" + std::to_string(1 + random.Below(55));
                float expected = 0.0f;
                fast_float::from_chars(text.data(), text.data() + text.size(), expected);
                bool overflow = false;
                const float value = Num(text).GetSingle(overflow);
                // The text is too small for any float. The reference parser gives zero, and
                // GetSingle must report this through the flag.
                if (0.0f == expected)
                {
                    ASSERT_TRUE(overflow) << text;
                    continue;
                }
                ASSERT_FALSE(overflow) << text;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(expected), std::bit_cast<std::uint32_t>(value)) << text;
            }
        }

        TEST(TDWExactNumericTypeTest, FractionDigits)
        {
            bool truncated = false;
            bool overflow = false;
            // The result is the first decimals read as an integer, without the sign: .456 cut to
            // two is 45, with the 6 reported as lost, and filled up to four it is 4560.
            EXPECT_EQ(45u, Num("123.456").GetFraction(2, truncated, overflow));
            EXPECT_TRUE(truncated);
            EXPECT_FALSE(overflow);
            EXPECT_EQ(4560u, Num("-123.456").GetFraction(4, truncated, overflow));
            EXPECT_FALSE(truncated);
            EXPECT_EQ(50u, Num("0.5").GetFraction(2, truncated, overflow));
            EXPECT_EQ(0u, Num("12").GetFraction(3, truncated, overflow));
            // The first three decimals are zeros, so the result is 0, and only the flag shows that
            // something further back was dropped.
            EXPECT_EQ(0u, Num("0.0000001").GetFraction(3, truncated, overflow));
            EXPECT_TRUE(truncated);
            // Twelve decimals of 0.5 would read 500000000000; this is reported as an overflow,
            // with 0 as the result.
            EXPECT_EQ(0u, Num("0.5").GetFraction(12, truncated, overflow));
            EXPECT_TRUE(overflow);

            EXPECT_TRUE(Num("1.01").HasFractionalPart());
            // The test goes by value and not by scale, so decimals that are all zero do not count
            // as a fraction.
            EXPECT_FALSE(Num("1.00").HasFractionalPart());
            EXPECT_FALSE(Num("1500").HasFractionalPart());
            EXPECT_TRUE(Num("1e-300").HasFractionalPart());
        }

        SQL_NUMERIC_STRUCT MakeStruct()
        {
            SQL_NUMERIC_STRUCT numeric;
            // The filler makes an untouched struct recognisable: after an overflow the precision
            // must still read 0x5A. A new case should therefore not use precision 90, which is the
            // same byte.
            std::memset(&numeric, 0x5A, sizeof(numeric));
            return numeric;
        }

        BigInt StructValue(const SQL_NUMERIC_STRUCT& in_numeric)
        {
            BigInt value = 0;
            // The lowest byte of the value comes first in the struct, so the number is built from
            // the last byte down.
            for (int i = SQL_MAX_NUMERIC_LEN - 1; 0 <= i; --i)
            {
                value = (value << 8) + in_numeric.val[i];
            }
            return value;
        }

        TEST(TDWExactNumericTypeTest, SqlNumericStructs)
        {
            struct Case
            {
                const char* text;
                std::int16_t precision;
                std::int16_t scale;
                const char* value; // unscaled value bytes, or "overflow"
                int sign;
                bool truncated;
            };
            // The value bytes hold the number times ten to the scale: 123.456 at scale 2 is 12345
            // with the 6 cut. 1234.5 would be 123450, six digits for a precision of 5, and
            // overflows. At scale -1 the 3 of 123 is an integer digit and cannot be cut. 1e38 has
            // 39 digits, and more than 38 are refused even at precision 127. In the sign column 1
            // is positive and 0 negative; overflow rows do not check it.
            const Case cases[] = {
                {"123.456", 5, 2, "12345", 1, true},
                {"1234.5", 5, 2, "overflow", 0, false},
                {"-0", 5, 2, "0", 1, false}, // zero has no sign
                {"-12.5", 10, 0, "12", 0, true},
                {"120", 10, -1, "12", 1, false},
                {"123", 10, -1, "overflow", 0, false},
                {"0", 0, 0, "overflow", 0, false},
                {"99999999999999999999999999999999999999", 38, 0, "99999999999999999999999999999999999999", 1, false},
                {"1e38", 127, 0, "overflow", 0, false},
                {"-0.001", 38, 3, "1", 0, false},
                {"1.5", 38, 300, "overflow", 0, false},
            };
            for (const Case& c : cases)
            {
                SQL_NUMERIC_STRUCT numeric = MakeStruct();
                bool overflow = false;
                bool truncated = false;
                Num(c.text).ToSqlNumericStruct(numeric, c.precision, c.scale, overflow, truncated);
                if (std::string("overflow") == c.value)
                {
                    EXPECT_TRUE(overflow) << c.text;
                    EXPECT_EQ(0x5A, numeric.precision) << "an overflow leaves the struct unwritten";
                    continue;
                }
                EXPECT_FALSE(overflow) << c.text;
                EXPECT_EQ(c.truncated, truncated) << c.text;
                // Precision and scale are single bytes in the struct, so the expected values are
                // limited to what such a byte can hold.
                EXPECT_EQ(std::min<int>(c.precision, 127), numeric.precision) << c.text;
                EXPECT_EQ(std::clamp<int>(c.scale, -128, 127), numeric.scale) << c.text;
                EXPECT_EQ(c.sign, numeric.sign) << c.text;
                EXPECT_EQ(BigInt(c.value), StructValue(numeric)) << c.text;
            }
        }

        TEST(TDWExactNumericTypeTest, SqlNumericStructsRoundTrip)
        {
            RandomWords random(0x5EED1006);
            for (int i = 0; i < 3000; ++i)
            {
                const int precision = 1 + static_cast<int>(random.Below(38));
                const int scale = static_cast<int>(random.Below(precision + 1));
                // No more digits than the precision, and a scale no larger than it, so each case
                // has to fit without overflow or cut. Both flags start as true to show that the
                // conversion clears them.
                std::string digits = random.Digits(1 + random.Below(precision));
                std::string text = ((0 == random.Below(2)) ? "-" : "") + digits + "e-" + std::to_string(scale);
                const Exact value = Num(text);
                SQL_NUMERIC_STRUCT numeric = MakeStruct();
                bool overflow = true;
                bool truncated = true;
                value.ToSqlNumericStruct(numeric, static_cast<std::int16_t>(precision), static_cast<std::int16_t>(scale),
                                         overflow, truncated);
                ASSERT_FALSE(overflow) << text << " p=" << precision << " s=" << scale;
                ASSERT_FALSE(truncated) << text;
                // The scale is passed separately because the constructor does not read it from the
                // struct.
                const Exact back(numeric, numeric.scale);
                ASSERT_EQ(0, back.Compare(value)) << text;
                ASSERT_EQ(scale, back.GetScale());
                ASSERT_TRUE(back.IsValid());
            }
        }

        // Magnitudes up to and beyond 128 bits, scaled up and down across the 128-bit edge
        // and past 38 digits, against an arbitrary-precision model of the rescaling: the
        // value, the sign, the cut fraction and the overflow all agree.
        TEST(TDWExactNumericTypeTest, SqlNumericStructsAgreeWithTheModelAcrossThe128BitEdge)
        {
            RandomWords random(0x5EED1284);
            for (int i = 0; i < 20000; ++i)
            {
                const auto words = static_cast<std::uint16_t>(random.Below(6));
                const BigInt magnitude = ToBig(random.Value(words));
                // Exponents from -45 to 10, together with scales from 0 to 40, make the conversion
                // both multiply and divide, in small steps and in steps past 38 digits.
                const int exponent = static_cast<int>(random.Below(56)) - 45;
                const bool negative = 0 == random.Below(2);
                const std::string text = std::string(negative ? "-" : "") + magnitude.str() + "e" + std::to_string(exponent);
                const auto precision = static_cast<std::int16_t>((0 == random.Below(8)) ? 127 : random.Below(41));
                const auto scale = static_cast<std::int16_t>(random.Below(41));

                // The struct needs magnitude x 10^exponent x 10^scale, so the two exponents add
                // up. 12345e-3 at scale 2 has power -1: it is divided by 10 and gives 1234, with
                // the 5 as the cut part.
                const int power = scale + exponent;
                BigInt expected = magnitude;
                bool expectCut = false;
                if (0 < power)
                {
                    expected *= Pow(10, static_cast<unsigned>(power));
                }
                else if (power < 0)
                {
                    const BigInt divisor = Pow(10, static_cast<unsigned>(-power));
                    expectCut = 0 != expected % divisor;
                    expected /= divisor;
                }
                const int digits = static_cast<int>(expected.str().size());
                // The precision must cover all digits and, unless the scale is 0, the decimals
                // too: 0.001 at scale 3 is the single digit 1 but needs a precision of 3. A zero
                // counts as one digit, so precision 0 overflows for it as well. The limit of 38
                // digits applies whatever precision is asked for.
                const bool expectOverflow = (precision < ((0 == scale) ? digits : std::max<int>(digits, scale))) || (38 < digits);

                SQL_NUMERIC_STRUCT numeric = MakeStruct();
                bool overflow = false;
                bool truncated = false;
                Num(text).ToSqlNumericStruct(numeric, precision, scale, overflow, truncated);
                ASSERT_EQ(expectOverflow, overflow) << text << " p=" << precision << " s=" << scale;
                if (expectOverflow)
                {
                    ASSERT_EQ(0x5A, numeric.precision) << "an overflow leaves the struct unwritten: " << text;
                    continue;
                }
                ASSERT_EQ(expectCut, truncated) << text << " s=" << scale;
                ASSERT_EQ(expected, StructValue(numeric)) << text << " s=" << scale;
                // Zero has no sign (a negative value cut to zero keeps its own).
                ASSERT_EQ((negative && (0 != magnitude)) ? 0 : 1, numeric.sign) << text;
                ASSERT_EQ(scale, numeric.scale) << text;
                ASSERT_EQ(precision, numeric.precision) << text;
            }
        }

        TEST(TDWExactNumericTypeTest, SetFromBytes)
        {
            std::uint8_t bytes[55];
            for (std::size_t i = 0; i < sizeof(bytes); ++i)
            {
                // The bytes run from 0x11 to 0xFF and start again, with no zero among them, so a
                // byte that is lost or put in the wrong place changes the result.
                bytes[i] = static_cast<std::uint8_t>(0x11 * (i % 15 + 1));
            }
            BigInt expected = 0;
            // The model takes the last byte as the highest, which states the byte order that Set
            // has to follow.
            for (int i = 54; 0 <= i; --i)
            {
                expected = (expected << 8) + bytes[i];
            }
            Exact value;
            value.Set(bytes, 55, false, 3, true);
            EXPECT_EQ(expected, ToBig(value.GetMagnitude()));
            EXPECT_EQ(-3, value.GetExponent());
            EXPECT_FALSE(value.IsPositive());
            // Three bytes after a full 55: what the longer value left in the upper part has to be
            // cleared, or the magnitude would not be 0x332211. Scale -2 is stored as exponent 2.
            value.Set(bytes, 3, true, -2, true);
            EXPECT_EQ(0x332211, ToBig(value.GetMagnitude()));
            EXPECT_EQ(2, value.GetExponent());

            // The length is signed, and a negative one gets a message of its own instead of being
            // taken for a huge count.
            EXPECT_EQ("support:TDWNumericOutOfRangeError(Negative value length,Set)",
                      Outcome([&] { value.Set(bytes, -1, true, 0, true); }));
            EXPECT_EQ("support:TDWNumericOutOfRangeError(Value length out-of-range,Set)",
                      Outcome([&] { value.Set(bytes, 56, true, 0, true); }));
            EXPECT_EQ(0x332211, ToBig(value.GetMagnitude())) << "a refused length changes nothing";

            SQL_NUMERIC_STRUCT numeric = MakeStruct();
            // Clears the filler, so that just the two bytes set below count: 0x3039 is 12345. Sign
            // 0 makes it negative, and the scale of 2 from the argument gives -123.45.
            std::memset(numeric.val, 0, sizeof(numeric.val));
            numeric.val[0] = 0x39;
            numeric.val[1] = 0x30;
            numeric.sign = 0;
            numeric.scale = 7; // not read
            EXPECT_EQ("-123.45", Exact(numeric, 2).ToString(true));
        }
    }
}
