/*
 * Runs the same checks over eight interval classes made of a sign, a leading field of up to nine
 * digits and whatever smaller fields the class has. IntervalCase<T> supplies texts and an error
 * key, ParseInterval turns texts into values, and the typed tests compare values, sort keys,
 * hashes and raised errors. The tests lean on the order of the texts: the first must be negative,
 * and the last must start with 999999999, because out-of-range texts are built from it.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"
#include "TDWTestHelpers.h"

using namespace Kelvo::Support;
using Kelvo::Support::Testing::RaisedKey;
using Kelvo::Support::Testing::SortKey;

namespace
{
    // What the shared checks need to know of each multi-field class: texts in ascending
    // order, each printed back as written; the key of its invalid-value error; whether its
    // sort-key constructor skips the field check when asked to.
    template <typename T>
    struct IntervalCase;

    // The sign covers the whole value, not just the years: "-0-01" is minus one month, so it sorts
    // above "-1-00" and below "0-00".
    template <>
    struct IntervalCase<TDWYearMonthInterval>
    {
        static std::vector<std::string> Ascending()
        {
            return {"-999999999-11", "-1-00", "-0-01", "0-00", "0-11", "1-00", "999999999-11"};
        }
        static constexpr const char* INVALID_KEY = "InvalidYearMonthIntervalValue";
        static constexpr bool HONOURS_VALIDATE_FLAG = false;
    };

    template <>
    struct IntervalCase<TDWDayHourInterval>
    {
        static std::vector<std::string> Ascending()
        {
            return {"-5 23", "-0 01", "0 00", "0 23", "1 00", "999999999 23"};
        }
        static constexpr const char* INVALID_KEY = "InvalidDayHourIntervalValue";
        static constexpr bool HONOURS_VALIDATE_FLAG = true;
    };

    template <>
    struct IntervalCase<TDWDayMinuteInterval>
    {
        static std::vector<std::string> Ascending()
        {
            return {"-1 00:00", "-0 23:59", "0 00:00", "0 00:01", "999999999 23:59"};
        }
        static constexpr const char* INVALID_KEY = "InvalidDayMinuteIntervalValue";
        static constexpr bool HONOURS_VALIDATE_FLAG = false;
    };

    // The leading hours are not bounded by a day, so "-100:00" is a valid text.
    template <>
    struct IntervalCase<TDWHourMinuteInterval>
    {
        static std::vector<std::string> Ascending()
        {
            return {"-100:00", "-0:59", "0:00", "1:00", "999999999:59"};
        }
        static constexpr const char* INVALID_KEY = "InvalidHourMinuteIntervalValue";
        static constexpr bool HONOURS_VALIDATE_FLAG = false;
    };

    template <>
    struct IntervalCase<TDWDaySecondInterval>
    {
        static std::vector<std::string> Ascending()
        {
            return {"-1 00:00:00", "-0 23:59:59.999999999", "0 00:00:00", "0 00:00:01", "999999999 23:59:59.999999999"};
        }
        static constexpr const char* INVALID_KEY = "InvalidDaySecondIntervalValue";
        static constexpr bool HONOURS_VALIDATE_FLAG = false;
    };

    template <>
    struct IntervalCase<TDWHourSecondInterval>
    {
        static std::vector<std::string> Ascending()
        {
            return {"-1:00:00", "-0:00:00.123456789", "0:00:00", "0:59:59", "999999999:59:59.999999999"};
        }
        static constexpr const char* INVALID_KEY = "InvalidHourSecondIntervalValue";
        static constexpr bool HONOURS_VALIDATE_FLAG = false;
    };

    template <>
    struct IntervalCase<TDWMinuteSecondInterval>
    {
        static std::vector<std::string> Ascending()
        {
            return {"-1:00", "-0:00.123456789", "0:00", "0:59.999999999", "999999999:59"};
        }
        static constexpr const char* INVALID_KEY = "InvalidMinuteSecondIntervalValue";
        static constexpr bool HONOURS_VALIDATE_FLAG = false;
    };

    // Nothing follows the nine digits of the last text, so the out-of-range text built from it is
    // plain "1000000000".
    template <>
    struct IntervalCase<TDWSecondInterval>
    {
        static std::vector<std::string> Ascending()
        {
            return {"-5", "-0.123456789", "0", "1.123456789", "999999999"};
        }
        static constexpr const char* INVALID_KEY = "InvalidSecondIntervalValue";
        static constexpr bool HONOURS_VALIDATE_FLAG = false;
    };

    // The default leading precision 10 admits a leading field beyond the limit; the classes
    // with seconds take 9 fraction digits.
    template <typename T>
    T ParseInterval(const std::string& in_text, bool in_throwOnError, std::int32_t in_leadingPrecision = 10)
    {
        T value;
        // Asks at compile time whether Set takes a fraction precision besides the leading one. The
        // condition depends on T, so the branch not taken is discarded and a call that does not
        // fit the class is never compiled.
        if constexpr (requires { value.Set("", 0, 10, std::int16_t{9}, true); })
        {
            value.Set(in_text.c_str(), in_text.size(), in_leadingPrecision, 9, in_throwOnError);
        }
        else
        {
            value.Set(in_text.c_str(), in_text.size(), in_leadingPrecision, in_throwOnError);
        }
        return value;
    }

    template <typename T>
    class TDWMultiFieldIntervalTest : public ::testing::Test
    {
    };

    using IntervalClasses = ::testing::Types<
        TDWYearMonthInterval,
        TDWDayHourInterval,
        TDWDayMinuteInterval,
        TDWHourMinuteInterval,
        TDWDaySecondInterval,
        TDWHourSecondInterval,
        TDWMinuteSecondInterval,
        TDWSecondInterval>;
    // Instantiates the typed tests once per listed class. A class added to the list also needs an
    // IntervalCase specialization, because the primary template is only declared.
    TYPED_TEST_SUITE(TDWMultiFieldIntervalTest, IntervalClasses);
}

// The texts are strictly ascending, so their positions tell what each operator must answer: for i
// = 1 and j = 3, the operators <, <= and != hold and the other three do not. Running j over the
// full range covers both orders and a value compared with itself.
TYPED_TEST(TDWMultiFieldIntervalTest, TextSortKeysAndOperatorsAgree)
{
    using T = TypeParam;
    const std::vector<std::string> texts = IntervalCase<T>::Ascending();
    std::vector<T> values;
    for (const std::string& text : texts)
    {
        values.push_back(ParseInterval<T>(text, true));
        EXPECT_TRUE(values.back().IsValid()) << text;
        EXPECT_EQ(text, values.back().ToString());
    }
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const std::vector<unsigned char> key = SortKey(values[i]);
        // Decoding the key with validation on must give back an equal value, so the key may lose
        // neither the sign nor a field.
        EXPECT_EQ(values[i], T(key.data(), key.size(), true)) << texts[i];
        EXPECT_EQ(T::Hash(values[i], 7), T::Hash(T(values[i]), 7)) << texts[i];
        for (std::size_t j = 0; j < values.size(); ++j)
        {
            const std::string pair = texts[i] + " " + texts[j];
            EXPECT_EQ(i == j, values[i] == values[j]) << pair;
            EXPECT_EQ(i != j, values[i] != values[j]) << pair;
            EXPECT_EQ(i < j, values[i] < values[j]) << pair;
            EXPECT_EQ(i <= j, values[i] <= values[j]) << pair;
            EXPECT_EQ(i > j, values[i] > values[j]) << pair;
            EXPECT_EQ(i >= j, values[i] >= values[j]) << pair;
            // Vectors of unsigned char compare byte by byte from the front, so the keys must sort
            // like the values without being decoded.
            EXPECT_EQ(i < j, key < SortKey(values[j])) << pair;
        }
    }
}

TYPED_TEST(TDWMultiFieldIntervalTest, ZeroStaysZeroWhenNegated)
{
    using T = TypeParam;
    T zero;
    T negated(zero);
    // Negate changes the value in place and returns that same object, hence the comparison of
    // addresses.
    EXPECT_EQ(&negated, &negated.Negate());
    EXPECT_FALSE(negated.IsNegative);
    EXPECT_EQ(zero, negated);
    EXPECT_EQ(T::Hash(zero, 7), T::Hash(negated, 7));
    EXPECT_EQ(SortKey(zero), SortKey(negated));

    // Parsing never leaves a negative zero.
    const std::string zeroText = zero.ToString();
    // For days and hours this parses "-0 00", which must come out without the sign.
    EXPECT_FALSE(ParseInterval<T>("-" + zeroText, true).IsNegative) << zeroText;

    // Nor does a negative value turned into zero.
    const T negative = ParseInterval<T>(IntervalCase<T>::Ascending().front(), true);
    ASSERT_TRUE(negative.IsNegative);
    T back(negative);
    back.Negate();
    EXPECT_FALSE(back.IsNegative);
    EXPECT_TRUE(back.Negate().IsNegative);
}

TYPED_TEST(TDWMultiFieldIntervalTest, SortKeysOfOutOfRangeValuesAreRefused)
{
    using T = TypeParam;
    const std::string largest = IntervalCase<T>::Ascending().back();
    // Swaps the nine leading digits for ten: "999999999-11" becomes "1000000000-11". Ten digits
    // still fit the default leading precision, so the range of the field, not the precision,
    // decides the error.
    const std::string text = "1000000000" + largest.substr(std::strlen("999999999"));
    const T tooLarge = ParseInterval<T>(text, false);
    EXPECT_FALSE(tooLarge.IsValid()) << text;
    EXPECT_EQ(IntervalCase<T>::INVALID_KEY, RaisedKey([&] { ParseInterval<T>(text, true); }));

    // GetSortKey encodes an out-of-range value without raising; the refusal comes when the key is
    // decoded.
    const std::vector<unsigned char> key = SortKey(tooLarge);
    EXPECT_EQ(IntervalCase<T>::INVALID_KEY, RaisedKey([&] { T(key.data(), key.size(), true); }));
    if (IntervalCase<T>::HONOURS_VALIDATE_FLAG)
    {
        const T decoded(key.data(), key.size(), false);
        EXPECT_FALSE(decoded.IsValid());
        EXPECT_EQ(SortKey(tooLarge), SortKey(decoded));
    }
    else
    {
        EXPECT_EQ(IntervalCase<T>::INVALID_KEY, RaisedKey([&] { T(key.data(), key.size(), false); }));
    }
    // A key one byte short raises something other than an ErrorException, which RaisedKey reports
    // as "<other>".
    EXPECT_EQ("<other>", RaisedKey([&] { T(key.data(), key.size() - 1, true); }));
}

TYPED_TEST(TDWMultiFieldIntervalTest, DivisionOfAnInvalidValueRaisesTheInvalidValueError)
{
    using T = TypeParam;
    const std::string largest = IntervalCase<T>::Ascending().back();
    const T tooLarge = ParseInterval<T>("1000000000" + largest.substr(std::strlen("999999999")), false);
    const T marker = ParseInterval<T>("x", false);
    const TDWExactNumericType two(std::int32_t{2});
    // Two kinds of invalid value go through the same divisions: a leading field that is too large,
    // and a text that could not be read. The divisors are nonzero, so they give no reason for an
    // error of their own.
    for (const T& value : {tooLarge, marker})
    {
        // Classes whose DoDivide takes a fraction precision are tried with unsigned, signed,
        // floating-point and exact numeric divisors; the others go through Divide and operator /.
        if constexpr (requires { value.DoDivide(std::uint64_t{2}, std::int16_t{9}); })
        {
            EXPECT_EQ(IntervalCase<T>::INVALID_KEY, RaisedKey([&] { value.DoDivide(std::uint64_t{2}, 9); }));
            EXPECT_EQ(IntervalCase<T>::INVALID_KEY, RaisedKey([&] { value.DoDivide(std::int64_t{-2}, 9); }));
            EXPECT_EQ(IntervalCase<T>::INVALID_KEY, RaisedKey([&] { value.DoDivide(2.0, 9); }));
            EXPECT_EQ(IntervalCase<T>::INVALID_KEY, RaisedKey([&] { value.Divide(two, 9); }));
        }
        else
        {
            EXPECT_EQ(IntervalCase<T>::INVALID_KEY, RaisedKey([&] { value.Divide(std::uint64_t{2}); }));
            EXPECT_EQ(IntervalCase<T>::INVALID_KEY, RaisedKey([&] { value / two; }));
        }
    }
}

TYPED_TEST(TDWMultiFieldIntervalTest, TextThatCannotBeReadLeavesTheInvalidMarker)
{
    using T = TypeParam;
    // The minus sign is read before the text fails at 'x', and the marker keeps it.
    const T marker = ParseInterval<T>("-x", false);
    EXPECT_TRUE(marker.IsNegative);
    EXPECT_FALSE(marker.IsValid());
    EXPECT_EQ("InvalidOperation", RaisedKey([&] { marker.ToString(); }));
    EXPECT_EQ(IntervalCase<T>::INVALID_KEY, RaisedKey([] { ParseInterval<T>("x", true); }));
    // The text is valid in itself, but its nine leading digits exceed a leading precision of 2,
    // which has an error key of its own.
    EXPECT_EQ("LeadingPrecisionExceeded",
              RaisedKey([] { ParseInterval<T>(IntervalCase<T>::Ascending().back(), true, 2); }));
}

TEST(TDWMultiFieldIntervalTest, YearMonthServerTextHasLeadingPrecisionNine)
{
    // This Set takes no leading precision and allows nine digits. Both texts are 13 characters
    // long, but the first spends ten digits on the years, while the second has nine and a sign,
    // which does not count as a digit.
    TDWYearMonthInterval value;
    EXPECT_EQ("LeadingPrecisionExceeded", RaisedKey([&] { value.Set("1000000000-00", 13, true); }));
    value.Set("-999999999-11", 13, true);
    EXPECT_EQ(TDWYearMonthInterval(999999999, 11, true), value);
}
