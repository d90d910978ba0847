/*
 * Exercises the interval classes through parsing, printing, sort keys and arithmetic, mostly by
 * comparing a result with a value built from its fields. A fraction is a plain integer whose unit
 * depends on the precision passed to a call, so the same 5 means 0.5 at precision 1 and 0.000005
 * at precision 6. Leading fields stop at 999999999, results are truncated toward zero, and zero
 * carries no minus sign. The helpers DaySecond and YearMonth parse with raising switched on, while
 * RaisedKey, CatchError and RaisedStdText turn a raised error into something comparable.
 */
#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"
#include "NumericTestHelpers.h"
#include "TDWTestHelpers.h"

using namespace Kelvo::Support;
using Kelvo::Support::NumericTest::Num;
using Kelvo::Support::Testing::CatchError;
using Kelvo::Support::Testing::RaisedKey;
using Kelvo::Support::Testing::RaisedStdText;
using Kelvo::Support::Testing::SortKey;

namespace
{
    // A literal 0 as the first field names the fields: it does not convert to the bytes of
    // the sort-key constructors.
    static_assert(requires { TDWYearMonthInterval(0, 11, false); });
    static_assert(requires { TDWSingleFieldInterval(0, false); });
    static_assert(requires { TDWDaySecondInterval(0, 0, 0, 0, 0, false); });
    static_assert(requires { TDWDayHourInterval(0, 1, false); });
    static_assert(requires { TDWHourMinuteInterval(0, 1, false); });
    static_assert(requires { TDWMinuteSecondInterval(0, 1, 2, false); });
    // A literal 0 is also a null pointer constant, which could make a call with fields ambiguous
    // with one taking key bytes. These traits test types rather than literals, so they complement
    // the requires checks above. A real unsigned char pointer still has to convert, or the
    // decoding constructors could not be called with key.data().
    static_assert(!std::is_convertible_v<int, TDWSortKeyBytes>);
    static_assert(!std::is_convertible_v<int, TDWValueText>);
    static_assert(!std::is_convertible_v<const char*, TDWValueText>);
    static_assert(!std::is_convertible_v<std::nullptr_t, TDWSortKeyBytes>);
    static_assert(std::is_convertible_v<unsigned char*, TDWSortKeyBytes>);

    TDWDaySecondInterval DaySecond(const std::string& in_text, std::int16_t in_precision)
    {
        TDWDaySecondInterval value;
        // The 9 is the leading precision, the widest day count the type can hold, so only the
        // fractional precision varies between callers.
        value.Set(in_text.c_str(), in_text.size(), 9, in_precision, true);
        return value;
    }

    TDWYearMonthInterval YearMonth(const std::string& in_text)
    {
        TDWYearMonthInterval value;
        value.Set(in_text.c_str(), in_text.size(), 9, true);
        return value;
    }

    // Every pair of the ordered values compares the same way through operator< and through
    // the byte order of their sort keys, and each key decodes to its value.
    template <typename T>
    void ExpectKeysOrderLikeOperator(const std::vector<T>& in_ascending)
    {
        for (std::size_t i = 0; i < in_ascending.size(); ++i)
        {
            // The input must be strictly ascending without duplicates, because i < j is the
            // expected answer for both comparisons. Comparing all pairs in both directions,
            // including each value with itself, also catches an operator that is not a strict
            // order. The vectors compare as unsigned bytes from the front.
            const std::vector<unsigned char> key = SortKey(in_ascending[i]);
            EXPECT_EQ(in_ascending[i], T(key.data(), key.size(), true)) << i;
            for (std::size_t j = 0; j < in_ascending.size(); ++j)
            {
                const std::vector<unsigned char> other = SortKey(in_ascending[j]);
                EXPECT_EQ(i < j, in_ascending[i] < in_ascending[j]) << i << " " << j;
                EXPECT_EQ(i < j, key < other) << i << " " << j;
                EXPECT_EQ(i == j, in_ascending[i] == in_ascending[j]) << i << " " << j;
            }
        }
    }
}

TEST(TDWIntervalTest, ParsesTheTextOfEveryClass)
{
    EXPECT_EQ(TDWYearMonthInterval(1, 2, true), TDWYearMonthInterval(kelvo_wstring("-1-02"), 9, true));
    // The fraction is scaled to the requested precision: .5 at precision 6 is stored as 500000.
    EXPECT_EQ(TDWMinuteSecondInterval(0, 1, 500000, false), TDWMinuteSecondInterval(kelvo_wstring("0:01.5"), 2, 6, true));
    EXPECT_EQ(TDWSingleFieldInterval(0, false), TDWSingleFieldInterval(kelvo_wstring("-0"), 2, true));
    const TDWDaySecondInterval daySecond = DaySecond("1 02:03:04.5", 6);
    EXPECT_EQ(TDWDaySecondInterval(1, 2, 3, 4, 500000, false), daySecond);
    EXPECT_EQ("1 02:03:04.500000", daySecond.ToString(6, false));
    EXPECT_EQ("1 02:03:04.500000", daySecond.ToString());
    EXPECT_EQ(TDWDaySecondInterval(1, 2, 3, 4, 0, false), DaySecond("1 02:03:04", 6));
    EXPECT_EQ(TDWDaySecondInterval(0, 0, 0, 0, 0, false), DaySecond("-0 00:00:00", 6));
    EXPECT_FALSE(DaySecond("-0 00:00:00", 6).IsNegative);

    // A leading plus is accepted on input but not printed. A one-digit month is accepted as well
    // and comes back padded to two digits.
    EXPECT_EQ(TDWYearMonthInterval(1, 2, false), YearMonth("+1-02"));
    EXPECT_EQ("1-02", YearMonth("+1-02").ToString());
    EXPECT_EQ("-12-00", YearMonth("-12-0").ToString());

    TDWDayHourInterval dayHour;
    dayHour.Set("-3 4", 4, 9, true);
    EXPECT_EQ("-3 04", dayHour.ToString());
    TDWDayMinuteInterval dayMinute;
    dayMinute.Set("3 4:5", 5, 9, true);
    EXPECT_EQ("3 04:05", dayMinute.ToString());
    TDWHourMinuteInterval hourMinute;
    // Only the fields after the first have a natural limit. Here 100 hours stay 100 hours and are
    // not turned into days, just as 90 minutes stay 90 below.
    hourMinute.Set("100:59", 6, 9, true);
    EXPECT_EQ("100:59", hourMinute.ToString());
    TDWHourSecondInterval hourSecond;
    // A text of .25 at precision 3 is stored as 250, which is why the print ends in .250 and not
    // in .25.
    hourSecond.Set("-1:2:3.25", 9, 5, 3, true);
    EXPECT_EQ(TDWHourSecondInterval(1, 2, 3, 250, true), hourSecond);
    EXPECT_EQ("-1:02:03.250", hourSecond.ToString());
    TDWMinuteSecondInterval minuteSecond;
    minuteSecond.Set("90:05", 5, 3, 3, true);
    EXPECT_EQ("90:05", minuteSecond.ToString());
    TDWSecondInterval second;
    second.Set("-4.5", 4, 3, 1, true);
    EXPECT_EQ(TDWSecondInterval(4, 5, true), second);
    EXPECT_EQ("-4.5", second.ToString());
    TDWSingleFieldInterval single;
    single.Set("-999999999", 10, 9, true);
    EXPECT_EQ(TDWSingleFieldInterval(999999999, true), single);
    EXPECT_EQ("-999999999", single.ToString());
}

TEST(TDWIntervalTest, RejectsUnusableAndOutOfRangeText)
{
    // m_leading and m_fraction are the precisions passed to Set. m_parameter is the single
    // parameter of the error: the exceeded precision for the two precision errors, the text for an
    // invalid value.
    struct Case
    {
        const char* m_text;
        std::int32_t m_leading;
        std::int16_t m_fraction;
        const char* m_key;
        const char* m_parameter;
    };
    // A fractional precision of 12 is cut to 9, so ten digits are refused with 9 as the parameter.
    // Text that can't be read loses its minus sign in the error, while text that parses to a field
    // out of range keeps it. 4294967296 is 2^32 and would wrap to 0 in 32 bits; 1000000000 fits in
    // 32 bits and in the leading precision of 10, but not under the field limit.
    const Case cases[] = {
        {"1 02:03:04.5", 9, 0, "FractionalPrecisionExceeded", "0"},
        {"1 02:03:04.1234567891", 9, 12, "FractionalPrecisionExceeded", "9"},
        {"100 02:03:04", 2, 6, "LeadingPrecisionExceeded", "2"},
        {"1 24:00:00", 9, 6, "InvalidDaySecondIntervalValue", "1 24:00:00"},
        {"-1 02:60:00", 9, 6, "InvalidDaySecondIntervalValue", "-1 02:60:00"},
        {"1 02:03", 9, 6, "InvalidDaySecondIntervalValue", "1 02:03"},
        {"-1 02:x3:04", 9, 6, "InvalidDaySecondIntervalValue", "1 02:x3:04"},
        {"1 02::04", 9, 6, "InvalidDaySecondIntervalValue", "1 02::04"},
        {"1 02:03:-4", 9, 6, "InvalidDaySecondIntervalValue", "1 02:03:-4"},
        {"4294967296 02:03:04", 19, 6, "InvalidDaySecondIntervalValue", "4294967296 02:03:04"},
        {"1000000000 00:00:00", 10, 6, "InvalidDaySecondIntervalValue", "1000000000 00:00:00"},
    };
    for (const Case& c : cases)
    {
        const auto error = CatchError([&] {
            TDWDaySecondInterval value;
            value.Set(c.m_text, std::strlen(c.m_text), c.m_leading, c.m_fraction, true);
        });
        EXPECT_EQ(c.m_key, error.m_key) << c.m_text;
        ASSERT_EQ(1U, error.m_parameters.size()) << c.m_text;
        EXPECT_EQ(c.m_parameter, error.m_parameters[0]) << c.m_text;
    }
    EXPECT_NO_THROW(DaySecond("999999999 23:59:59.999999", 6));
    // A leading precision above nine digits is no error in itself; what counts is whether the
    // value fits.
    TDWDaySecondInterval wide;
    EXPECT_NO_THROW(wide.Set("999999999 00:00:00", 18, 14, 6, true));

    // Without raising: the invalid marker for unusable text, the parsed fields for values
    // out of range.
    TDWYearMonthInterval marker;
    // This text has no month part, so there are no fields to keep. Both fields get a marker far
    // beyond their limits, which makes IsValid false without a separate flag.
    marker.Set("-5", 2, 9, false);
    EXPECT_EQ(0xFFFFFFFFU, marker.Year);
    EXPECT_EQ(0xFFFFFFFFU, marker.Month);
    EXPECT_TRUE(marker.IsNegative);
    EXPECT_FALSE(marker.IsValid());
    EXPECT_EQ("InvalidYearMonthIntervalValue", RaisedKey([] { YearMonth("5"); }));

    TDWYearMonthInterval outOfRange;
    // This text splits cleanly into two numbers, so the fields stay as parsed and only IsValid
    // tells that month 12 is beyond 11.
    outOfRange.Set("1-12", 4, 9, false);
    EXPECT_EQ(12U, outOfRange.Month);
    EXPECT_FALSE(outOfRange.IsValid());
    const auto error = CatchError([] { YearMonth("1-12"); });
    EXPECT_EQ("InvalidYearMonthIntervalValue", error.m_key);
    ASSERT_EQ(1U, error.m_parameters.size());
    EXPECT_EQ("1-12", error.m_parameters[0]);

    const auto singleError = CatchError([] {
        TDWSingleFieldInterval value;
        // The precision of 19 lets ten digits through, so it is the value limit that refuses this
        // text.
        value.Set("-1000000000", 11, 19, true);
    });
    EXPECT_EQ("InvalidSingleFieldIntervalValue", singleError.m_key);
    ASSERT_EQ(1U, singleError.m_parameters.size());
    EXPECT_EQ("-1000000000", singleError.m_parameters[0]);
}

TEST(TDWIntervalTest, ServerDaySecondTextNeedsAFractionAndKeepsItsDigits)
{
    TDWDaySecondInterval value;
    // The overload without precisions stores the fraction digits as a number: .05 becomes 5, not
    // 50000 as it would at precision 6. The leading zero survives only if the caller prints with
    // precision 2.
    value.Set("-1 02:03:04.05", 14, true);
    EXPECT_EQ(TDWDaySecondInterval(1, 2, 3, 4, 5, true), value);
    // With no precision argument to fall back on, this overload refuses a text without a fraction,
    // though the overload with precisions accepts the same text.
    EXPECT_EQ("InvalidDaySecondIntervalValue", RaisedKey([] {
                  TDWDaySecondInterval v;
                  v.Set("1 02:03:04", 10, true);
              }));
    TDWYearMonthInterval yearMonth;
    yearMonth.Set("123456789-11", 12, true);
    EXPECT_EQ(TDWYearMonthInterval(123456789, 11, false), yearMonth);
}

TEST(TDWIntervalTest, PrintsFractionsAtTheRequestedPrecision)
{
    const TDWDaySecondInterval fraction(1, 2, 3, 4, 123, false);
    // The stored 123 needs three digits. Two would drop one, so ToString raises instead of cutting
    // it; at precision 6 the number is padded on the left to .000123, because it is read in units
    // of the requested precision.
    EXPECT_EQ("InvalidArgument", RaisedKey([&] { fraction.ToString(2, false); }));
    EXPECT_EQ("1 02:03:04.123", fraction.ToString(3, false));
    EXPECT_EQ("1 02:03:04.000123", fraction.ToString(6, false));

    const TDWDaySecondInterval whole(1, 2, 3, 4, 0, false);
    // The flag matters only for a zero fraction: true prints the zeros, false leaves out the point
    // and the digits. At precision 0 there is nothing to print in either case.
    EXPECT_EQ("1 02:03:04.000", whole.ToString(3, true));
    EXPECT_EQ("1 02:03:04", whole.ToString(3, false));
    EXPECT_EQ("1 02:03:04", whole.ToString(0, true));
    EXPECT_EQ("1 02:03:04", whole.ToString());

    EXPECT_EQ("-7", TDWSecondInterval(7, 0, true).ToString());
    EXPECT_EQ("-7.050", TDWSecondInterval(7, 50, true).ToString(3, false));

    TDWDaySecondInterval invalid;
    // Hour 24 leaves the object invalid without raising, and the error then comes from ToString,
    // which refuses to print fields out of range.
    invalid.Set("1 24:00:00", 10, 9, 6, false);
    EXPECT_EQ("InvalidOperation", RaisedKey([&] { invalid.ToString(); }));
}

TEST(TDWIntervalTest, ZeroHasOneSign)
{
    // The constructor drops the sign of a zero, so callers may pass the sign of an operand without
    // testing the fields first.
    TDWDaySecondInterval zero(0, 0, 0, 0, 0, true);
    EXPECT_FALSE(zero.IsNegative);
    TDWDaySecondInterval negated(zero);
    EXPECT_EQ(&negated, &negated.Negate());
    EXPECT_EQ(zero, negated);
    EXPECT_EQ("0 00:00:00", negated.ToString());
    // Values that compare equal have to hash alike, or hash-based grouping would split zero into
    // two groups.
    EXPECT_EQ(TDWDaySecondInterval::Hash(zero, 3), TDWDaySecondInterval::Hash(negated, 3));
    EXPECT_FALSE(TDWSingleFieldInterval(0, false).Negate().IsNegative);
    EXPECT_FALSE(TDWSingleFieldInterval(0, true).IsNegative);

    // Sums that cancel give the one zero, in place as well: a SUM of +1 and -1 day groups
    // with zero.
    const TDWYearMonthInterval value(3, 4, true);
    TDWYearMonthInterval opposite(value);
    opposite.Negate();
    EXPECT_FALSE((value + opposite).IsNegative);
    EXPECT_FALSE(DaySecond("-1 00:00:00.5", 1).Add(DaySecond("1 00:00:00.5", 1), 1).IsNegative);
    EXPECT_FALSE((TDWSingleFieldInterval(5, true) + TDWSingleFieldInterval(5, false)).IsNegative);
    TDWYearMonthInterval running(value);
    // The cancelling sum is run in both directions, negative plus positive and positive plus
    // negative, so a sign taken over from either operand would be noticed.
    running += opposite;
    EXPECT_EQ(TDWYearMonthInterval(0, 0, false), running);
    TDWYearMonthInterval other(opposite);
    other += value;
    EXPECT_EQ(TDWYearMonthInterval(0, 0, false), other);
    EXPECT_EQ("0-00", other.ToString());
    TDWDayHourInterval day(1, 0, false);
    day += TDWDayHourInterval(1, 0, true);
    EXPECT_EQ("0 00", day.ToString());
    TDWSingleFieldInterval single(5, false);
    single += TDWSingleFieldInterval(5, true);
    EXPECT_FALSE(single.IsNegative);
}

TEST(TDWIntervalTest, SortKeysOrderLikeTheOperator)
{
    // Among negative values the larger magnitude comes first, so the magnitude part of a key has
    // to run backwards below zero. The two ends of the range and the neighbours of zero are where
    // a wrong sign or inversion shows first.
    ExpectKeysOrderLikeOperator<TDWSingleFieldInterval>({TDWSingleFieldInterval(999999999, true),
                                                         TDWSingleFieldInterval(2, true), TDWSingleFieldInterval(1, true),
                                                         TDWSingleFieldInterval(0, false), TDWSingleFieldInterval(1, false),
                                                         TDWSingleFieldInterval(999999999, false)});
    // Neighbours differ in different fields, from days down to the fraction, on both sides of
    // zero. Minus 1 23:59:59 with fraction 9 must sort after minus 2 days but before minus 1 day
    // with fraction 1. The fraction is compared as a bare number, so values are comparable only
    // when they share a precision.
    ExpectKeysOrderLikeOperator<TDWDaySecondInterval>(
        {TDWDaySecondInterval(2, 0, 0, 0, 0, true), TDWDaySecondInterval(1, 23, 59, 59, 9, true),
         TDWDaySecondInterval(1, 0, 0, 0, 1, true), TDWDaySecondInterval(1, 0, 0, 0, 0, true),
         TDWDaySecondInterval(0, 0, 0, 0, 1, true), TDWDaySecondInterval(0, 0, 0, 0, 0, false),
         TDWDaySecondInterval(0, 0, 0, 0, 1, false), TDWDaySecondInterval(0, 0, 0, 1, 0, false),
         TDWDaySecondInterval(1, 0, 0, 0, 0, false), TDWDaySecondInterval(999999999, 23, 59, 59, 999999999, false)});
    ExpectKeysOrderLikeOperator<TDWYearMonthInterval>({TDWYearMonthInterval(1, 0, true), TDWYearMonthInterval(0, 11, true),
                                                       TDWYearMonthInterval(0, 0, false), TDWYearMonthInterval(0, 1, false),
                                                       TDWYearMonthInterval(1, 0, false)});

    // Keys of out-of-range values are refused when decoded.
    TDWYearMonthInterval bad;
    bad.Set("1-12", 4, 9, false);
    const std::vector<unsigned char> key = SortKey(bad);
    // The year-month constructor refuses the decoded month 12 even with false as its last
    // argument. A key of the wrong length raises a different error, which RaisedKey reports as
    // "<other>".
    EXPECT_EQ("InvalidYearMonthIntervalValue", RaisedKey([&] { TDWYearMonthInterval(key.data(), key.size(), false); }));
    EXPECT_EQ("<other>", RaisedKey([&] { TDWYearMonthInterval(key.data(), key.size() - 1, false); }));
    TDWSingleFieldInterval tooLarge;
    // Writing the field directly skips the checks that Set makes. For the single-field class the
    // last constructor argument decides whether decoding checks the range: false lets 1000000000
    // through, true raises.
    tooLarge.Value = 1000000000;
    const std::vector<unsigned char> singleKey = SortKey(tooLarge);
    EXPECT_NO_THROW(TDWSingleFieldInterval(singleKey.data(), singleKey.size(), false));
    EXPECT_EQ("InvalidSingleFieldIntervalValue",
              RaisedKey([&] { TDWSingleFieldInterval(singleKey.data(), singleKey.size(), true); }));
}

TEST(TDWIntervalTest, AdditionCarriesAndBorrows)
{
    // Sums work on the total in the smallest unit: 18 months plus 7 are 25, which is 2-01. The
    // next line gives 18 minus 24, so the magnitude 6 is split into fields and the sign is set
    // apart.
    EXPECT_EQ(TDWYearMonthInterval(2, 1, false), TDWYearMonthInterval(1, 6, false) + TDWYearMonthInterval(0, 7, false));
    EXPECT_EQ(TDWYearMonthInterval(0, 6, true), TDWYearMonthInterval(1, 6, false) - TDWYearMonthInterval(2, 0, false));
    EXPECT_EQ(TDWDayMinuteInterval(1, 0, 0, false),
              TDWDayMinuteInterval(0, 23, 59, false) + TDWDayMinuteInterval(0, 0, 1, false));
    EXPECT_EQ(TDWHourMinuteInterval(0, 59, false), TDWHourMinuteInterval(1, 0, false) - TDWHourMinuteInterval(0, 1, false));

    // At precision 1 a fraction unit is a tenth of a second: 1.6 plus 0.5 is 2.1, so ten tenths
    // carry into the seconds. The subtraction after it borrows instead, 1.2 minus 0.5 giving 0.7.
    EXPECT_EQ(TDWDaySecondInterval(0, 0, 0, 2, 1, false),
              TDWDaySecondInterval(0, 0, 0, 1, 6, false).Add(TDWDaySecondInterval(0, 0, 0, 0, 5, false), 1));
    EXPECT_EQ(TDWDaySecondInterval(0, 0, 0, 0, 7, false),
              TDWDaySecondInterval(0, 0, 0, 1, 2, false).Subtract(TDWDaySecondInterval(0, 0, 0, 0, 5, false), 1));
    // The borrow runs through every field here. A tenth of a second minus one day is minus
    // 23:59:59.9, with the sign on the whole value and not on single fields.
    EXPECT_EQ(TDWDaySecondInterval(0, 23, 59, 59, 9, true),
              TDWDaySecondInterval(0, 0, 0, 0, 1, false).Subtract(TDWDaySecondInterval(1, 0, 0, 0, 0, false), 1));
    EXPECT_EQ(TDWSecondInterval(0, 3, true), TDWSecondInterval(3, 2, false).Add(TDWSecondInterval(3, 5, true), 1));
    EXPECT_EQ(TDWMinuteSecondInterval(1, 0, 0, false),
              TDWMinuteSecondInterval(0, 59, 999999999, false).Add(TDWMinuteSecondInterval(0, 0, 1, false), 9));

    // Past the limit, operator+ and Add raise the invalid-value key of their class, whereas
    // operator+= raises IntervalArithOverflow. Callers that match on the key have to know which
    // form they use.
    EXPECT_EQ("InvalidDayHourIntervalValue",
              RaisedKey([] { TDWDayHourInterval(999999999, 0, false) + TDWDayHourInterval(999999999, 0, false); }));
    EXPECT_EQ("InvalidDaySecondIntervalValue", RaisedKey([] {
                  TDWDaySecondInterval(999999999, 23, 59, 59, 9, false)
                      .Add(TDWDaySecondInterval(0, 0, 0, 0, 1, false), 1);
              }));
    // A precision outside 0..9 is clamped, as multiplication and division clamp it.
    EXPECT_EQ(TDWSecondInterval(2, 2, false), TDWSecondInterval(1, 1, false).Add(TDWSecondInterval(1, 1, false), 10));
    EXPECT_EQ(TDWSecondInterval(1, 999999999, false),
              TDWSecondInterval(3, 0, false).Subtract(TDWSecondInterval(1, 1, false), 12));
    EXPECT_EQ(TDWSecondInterval(3, 0, false), TDWSecondInterval(1, 0, false).Add(TDWSecondInterval(2, 0, false), -1));
    EXPECT_EQ("InvalidSingleFieldIntervalValue",
              RaisedKey([] { TDWSingleFieldInterval(600000000, false) + TDWSingleFieldInterval(500000000, false); }));

}

TEST(TDWIntervalTest, RunningSumsStopAtTheLimit)
{
    // The first sum past the leading-field limit raises and leaves the running value as it
    // was; the sums up to the limit are exact.
    TDWSingleFieldInterval single(999999999, false);
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { single += TDWSingleFieldInterval(999999999, false); }));
    EXPECT_EQ(TDWSingleFieldInterval(999999999, false), single);
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { single += TDWSingleFieldInterval(1, false); }));
    // Adding the opposite gives exactly zero only if neither failed sum above changed the running
    // value.
    single += TDWSingleFieldInterval(999999999, true);
    EXPECT_EQ(TDWSingleFieldInterval(0, false), single);
    TDWSingleFieldInterval negative(999999998, true);
    negative += TDWSingleFieldInterval(1, true);
    EXPECT_EQ(TDWSingleFieldInterval(999999999, true), negative);
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { negative += TDWSingleFieldInterval(1, true); }));

    TDWDayHourInterval sum(999999999, 22, false);
    // 22 hours plus one still fits. One more hour would carry into day 1000000000, so the limit
    // has to be checked on the total and not on the hour field alone.
    sum += TDWDayHourInterval(0, 1, false);
    EXPECT_EQ(TDWDayHourInterval(999999999, 23, false), sum);
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { sum += TDWDayHourInterval(0, 1, false); }));
    EXPECT_EQ(TDWDayHourInterval(999999999, 23, false), sum);
    TDWYearMonthInterval negativeSum(999999999, 11, true);
    // The limit is the same below zero: one month more would carry to year 1000000000 with a minus
    // sign.
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { negativeSum += TDWYearMonthInterval(0, 1, true); }));
    EXPECT_EQ(TDWYearMonthInterval(999999999, 11, true), negativeSum);
}

TEST(TDWIntervalTest, MultiplicationAndDivisionByNumbers)
{
    const TDWYearMonthInterval yearMonth(1, 6, false);
    // The interval counts as 18 months. Divided by 4 that is 4.5, truncated to 4; times 1.5 it is
    // 27 months, or 2-03.
    EXPECT_EQ(TDWYearMonthInterval(0, 4, false), yearMonth.Divide(std::uint64_t{4}));
    EXPECT_EQ(TDWYearMonthInterval(3, 0, true), yearMonth.Multiply(std::int64_t{-2}));
    EXPECT_EQ(TDWYearMonthInterval(2, 3, false), yearMonth.Multiply(1.5));
    EXPECT_EQ(TDWYearMonthInterval(0, 9, true), yearMonth.Divide(-2.0));
    EXPECT_EQ(TDWHourMinuteInterval(0, 30, false), TDWHourMinuteInterval(1, 0, false).Divide(std::uint64_t{2}));
    EXPECT_EQ(TDWDayMinuteInterval(2, 2, 2, false), TDWDayMinuteInterval(1, 1, 1, false).Multiply(std::int64_t{2}));
    EXPECT_EQ("IntervalArithOverflow",
              RaisedKey([] { TDWDayHourInterval(500000000, 0, false).Multiply(std::uint64_t{2}); }));
    // One day is 24 hours, and 24 times 2^62 is a multiple of 2^64. A plain 64-bit product would
    // wrap to exactly 0 and look valid, so overflow has to be found before or during the
    // multiplication.
    EXPECT_EQ("IntervalArithOverflow",
              RaisedKey([] { TDWDayHourInterval(1, 0, false).Multiply(std::uint64_t{1} << 62); }));
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { yearMonth.Multiply(1e300); }));
    // Every ordered comparison with NaN is false, so a test of the form "greater than the limit"
    // would let it pass. It is reported as an overflow for products and quotients alike.
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { yearMonth.Multiply(std::nan("")); }));
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { yearMonth.Divide(std::nan("")); }));
    // Division by zero is not a keyed error. Its text names the class, the method and the argument
    // type, so each overload has its own message.
    EXPECT_EQ("TDWYearMonthInterval::Divide(kelvo_uint64): Division by zero!",
              RaisedStdText([&] { yearMonth.Divide(std::uint64_t{0}); }));
    EXPECT_EQ("TDWYearMonthInterval::Divide(kelvo_double64): Division by zero!",
              RaisedStdText([&] { yearMonth.Divide(0.0); }));

    const TDWDaySecondInterval oneDay(1, 0, 0, 0, 0, false);
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { oneDay.DoMultiply(1000000000, 0); }));
    EXPECT_EQ(TDWDaySecondInterval(999999999, 0, 0, 0, 0, false), oneDay.DoMultiply(999999999, 0));
    // The second argument of DoMultiply and DoDivide is the fractional precision, here 1: 10.5
    // seconds times 3 is 31.5.
    EXPECT_EQ(TDWDaySecondInterval(0, 0, 0, 31, 5, false), TDWDaySecondInterval(0, 0, 0, 10, 5, false).DoMultiply(3, 1));
    // 1.9 divided by 2 is 0.95, and the digit beyond the precision is dropped, not rounded. The
    // negative divisor below gives minus 0.9, so truncation goes toward zero on both sides.
    EXPECT_EQ(TDWSecondInterval(0, 9, false), TDWSecondInterval(1, 9, false).DoDivide(std::uint64_t{2}, 1));
    EXPECT_EQ(TDWSecondInterval(0, 9, true), TDWSecondInterval(1, 9, false).DoDivide(std::int64_t{-2}, 1));
    EXPECT_EQ(TDWSecondInterval(0, 333333, false), TDWSecondInterval(1, 0, false).DoDivide(3.0, 6));
    EXPECT_EQ(TDWSecondInterval(1, 500000, true), TDWSecondInterval(3, 0, false).DoDivide(-2.0, 6));
    EXPECT_EQ(TDWDaySecondInterval(0, 12, 0, 0, 0, false), oneDay.DoDivide(2.0, 0));
    // One second divided by 10^9 is one billionth, the smallest step precision 9 can express. The
    // division has to run on the scaled fraction units; dividing whole seconds first would give 0.
    EXPECT_EQ(TDWDaySecondInterval(0, 0, 0, 0, 1, false),
              TDWDaySecondInterval(0, 0, 0, 1, 0, false).DoDivide(std::uint64_t{1000000000}, 9));
    EXPECT_EQ("TDWSecondInterval::DoDivide(kelvo_int64): Division by zero!",
              RaisedStdText([] { TDWSecondInterval(1, 0, false).DoDivide(std::int64_t{0}, 1); }));
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([] { TDWSecondInterval(1, 0, false).DoDivide(1e-300, 6); }));
}

TEST(TDWIntervalTest, SingleFieldArithmeticChecksEveryLimit)
{
    const TDWSingleFieldInterval zero(0, false);
    // The integer factor is held against the limit by itself, so even zero times 1000000000
    // raises. INT64_MIN is the exception for a zero interval and gives 0. Its magnitude doesn't
    // fit in a signed 64-bit integer, so it can't simply be negated.
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { zero.Multiply(std::int64_t{1000000000}); }));
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { zero.Multiply(std::uint64_t{1000000000}); }));
    EXPECT_EQ(TDWSingleFieldInterval(0, false), zero.Multiply(INT64_MIN));
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([] { TDWSingleFieldInterval(1, false).Multiply(INT64_MIN); }));
    // The pair brackets the limit: 333333333 times 3 is exactly 999999999, while 333333334 times 3
    // is 1000000002.
    EXPECT_EQ(TDWSingleFieldInterval(999999999, true), TDWSingleFieldInterval(333333333, false).Multiply(std::int64_t{-3}));
    EXPECT_EQ("IntervalArithOverflow",
              RaisedKey([] { TDWSingleFieldInterval(333333334, false).Multiply(std::uint64_t{3}); }));
    // Minus 7.5 is cut to minus 7; rounding down would give minus 8.
    EXPECT_EQ(TDWSingleFieldInterval(7, true), TDWSingleFieldInterval(5, false).Multiply(-1.5));
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([] { TDWSingleFieldInterval(5, false).Multiply(std::nan("")); }));

    const TDWSingleFieldInterval seven(7, false);
    EXPECT_EQ(TDWSingleFieldInterval(3, true), seven.Divide(std::int64_t{-2}));
    EXPECT_EQ(TDWSingleFieldInterval(2, false), seven.Divide(std::uint64_t{3}));
    EXPECT_EQ(TDWSingleFieldInterval(14, true), seven.Divide(-0.5));
    EXPECT_EQ("TDWSingleFieldInterval::Divide(kelvo_int64): Division by zero!",
              RaisedStdText([&] { seven.Divide(std::int64_t{0}); }));
    EXPECT_EQ("TDWSingleFieldInterval::Divide(kelvo_uint64): Division by zero!",
              RaisedStdText([&] { seven.Divide(std::uint64_t{0}); }));
    EXPECT_EQ("TDWSingleFieldInterval::Divide(kelvo_double64): Division by zero!",
              RaisedStdText([&] { seven.Divide(0.0); }));
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { seven.Divide(1e-300); }));

    TDWSingleFieldInterval tooLarge;
    tooLarge.Value = 1000000000;
    // With a value already out of range, Divide returns it unchanged, not halved, while Multiply
    // raises even for the factor 1.
    EXPECT_EQ(tooLarge, tooLarge.Divide(std::int64_t{2}));
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { tooLarge.Multiply(std::uint64_t{1}); }));
}

TEST(TDWIntervalTest, StaticFieldChecksIncludeTheFraction)
{
    // The static form takes the fields one by one and includes the fraction, whose limit is
    // 999999999 regardless of any precision. Each refused call has one field a single step too
    // high.
    EXPECT_TRUE(TDWDaySecondInterval::IsValid(999999999, 23, 59, 59, 999999999));
    EXPECT_FALSE(TDWDaySecondInterval::IsValid(999999999, 23, 59, 59, 1000000000));
    EXPECT_FALSE(TDWDaySecondInterval::IsValid(1000000000, 0, 0, 0, 0));
    EXPECT_FALSE(TDWHourSecondInterval::IsValid(1, 60, 0, 0));
    EXPECT_TRUE(TDWYearMonthInterval::IsValid(999999999, 11));
    EXPECT_FALSE(TDWYearMonthInterval::IsValid(0, 12));
    EXPECT_FALSE(TDWDayHourInterval::IsValid(0, 24));
    // IsValid on a value leaves the fraction alone.
    TDWSecondInterval wideFraction;
    wideFraction.Fraction = 4000000000U;
    EXPECT_TRUE(wideFraction.IsValid());
}

TEST(TDWIntervalTest, ExactDecimalProductsAndQuotientsTruncate)
{
    const TDWYearMonthInterval yearMonth(1, 6, false);
    EXPECT_EQ(TDWYearMonthInterval(2, 3, false), yearMonth * Num("1.5"));
    EXPECT_EQ(TDWYearMonthInterval(3, 0, true), yearMonth * Num("-2"));
    // 18 months divided by 2.5 are 7.2, truncated to 7.
    EXPECT_EQ(TDWYearMonthInterval(0, 7, false), yearMonth / Num("2.5"));
    EXPECT_EQ(TDWYearMonthInterval(0, 9, true), yearMonth / Num("-2"));
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { yearMonth * Num("1000000000"); }));

    // A zero product or quotient is zero, not a negative zero.
    const TDWDayHourInterval negative(1, 2, true);
    EXPECT_EQ(TDWDayHourInterval(0, 0, false), negative * Num("0"));
    EXPECT_EQ(TDWDayHourInterval(0, 0, false), negative.Multiply(0.0));
    EXPECT_EQ(TDWDayHourInterval(0, 0, false), negative.Divide(std::int64_t{-100}));
    EXPECT_EQ(TDWDaySecondInterval(0, 0, 0, 0, 0, false),
              TDWDaySecondInterval(1, 0, 0, 0, 0, true).Multiply(Num("-0"), 6));
    // Minus 0.1 divided by 10 is minus 0.01, which has no digit left at precision 1. The sign must
    // be settled after truncation, because the exact quotient is still negative.
    EXPECT_EQ(TDWSecondInterval(0, 0, false), TDWSecondInterval(0, 1, true).DoDivide(std::uint64_t{10}, 1));
    EXPECT_EQ(TDWSingleFieldInterval(0, false), TDWSingleFieldInterval(3, true) * Num("0"));
    EXPECT_EQ(TDWSingleFieldInterval(0, false), TDWSingleFieldInterval(3, true).Divide(std::int64_t{-4}));

    EXPECT_EQ(TDWDaySecondInterval(0, 0, 0, 4, 400000, false),
              TDWDaySecondInterval(0, 0, 0, 11, 0, false).Divide(Num("2.5"), 6));
    // 10.5 times minus 1.5 is minus 15.75, and at precision 1 the last digit is dropped, leaving
    // fraction 7.
    EXPECT_EQ(TDWDaySecondInterval(0, 0, 0, 15, 7, true),
              TDWDaySecondInterval(0, 0, 0, 10, 5, false).Multiply(Num("-1.5"), 1));
    EXPECT_EQ(TDWSecondInterval(3, 333, false), TDWSecondInterval(10, 0, false).Divide(Num("3"), 3));
    EXPECT_EQ("IntervalArithOverflow",
              RaisedKey([] { TDWDaySecondInterval(1, 0, 0, 0, 0, false).Multiply(Num("1000000000"), 0); }));

    const TDWSingleFieldInterval seven(7, false);
    EXPECT_EQ(TDWSingleFieldInterval(3, true), seven / Num("-2"));
    EXPECT_EQ(TDWSingleFieldInterval(10, false), seven * Num("1.5"));
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { seven * Num("200000000"); }));
    EXPECT_EQ("TDWSingleFieldInterval::operator/(const TDWExactNumericType&): Division by zero!",
              RaisedStdText([&] { seven / Num("0"); }));
    // A quotient beyond the limit is the user's overflow, not an internal fault.
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { TDWSingleFieldInterval(999999999, false) / Num("0.5"); }));
    // This quotient is 7 * 10^20, beyond 64 bits and not just beyond the field limit, so
    // converting it to an integer must not fail with some other error first.
    EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { seven / Num("1e-20"); }));
    EXPECT_EQ(TDWSingleFieldInterval(999999999, true), TDWSingleFieldInterval(999999999, false) / Num("-1"));
}

TEST(TDWIntervalTest, ExactProductsAndQuotientsWithSecondsKeepTheWholeSeconds)
{
    // Whole seconds beyond 64 bits overflow at every fractional precision, not only when
    // the result has no fraction digits.
    const TDWDaySecondInterval oneDay(1, 0, 0, 0, 0, false);
    for (const std::int16_t precision : {0, 1, 6, 9})
    {
        // One day is 86400 seconds, so the product is 8.64 * 10^19 seconds, above 2^64 (about 1.8
        // * 10^19). In the division the fraction 5 shrinks with the precision: at 9 the quotient
        // is 5 * 10^11 seconds, which fits in 64 bits but not under the field limit.
        EXPECT_EQ("IntervalArithOverflow", RaisedKey([&] { oneDay.Multiply(Num("1e15"), precision); })) << precision;
        EXPECT_EQ("IntervalArithOverflow",
                  RaisedKey([&] { TDWSecondInterval(0, 5, false).Divide(Num("1e-20"), precision); }))
            << precision;
    }
    EXPECT_EQ("IntervalArithOverflow",
              RaisedKey([] { TDWHourSecondInterval(1, 0, 0, 0, false).Multiply(Num("-1e16"), 6); }));

    // A divisor below one moves fraction digits into whole seconds.
    EXPECT_EQ(TDWDaySecondInterval(23148148, 3, 16, 40, 0, false),
              TDWDaySecondInterval(0, 0, 0, 1, 999999999, false).Divide(Num("1e-12"), 9));
    EXPECT_EQ("IntervalArithOverflow",
              RaisedKey([] { TDWSecondInterval(1, 999999999, false).Divide(Num("1e-12"), 9); }));
    // The exact quotient is 1.8181809..., cut after six digits to 818180.
    EXPECT_EQ(TDWSecondInterval(1, 818180, false), TDWSecondInterval(1, 999999, false).Divide(Num("1.1"), 6));
    // One second divided by minus 0.01 is minus 100 seconds, which is split into one minute and 40
    // seconds.
    EXPECT_EQ(TDWMinuteSecondInterval(1, 40, 0, true), TDWMinuteSecondInterval(0, 1, 0, false).Divide(Num("-0.01"), 3));
}
