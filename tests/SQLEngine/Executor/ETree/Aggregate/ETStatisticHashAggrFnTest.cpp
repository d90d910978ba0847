// AVG, VAR, VAR_POP, STDDEV and STDDEV_POP hash aggregates: known answers (the variance
// figures were computed once with exact rational arithmetic), NULL rules and merges.

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AggregateTestSupport.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETAvgHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETVarHashAggrFn.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using namespace Kelvo::SQLEngine::AggregateTesting;
using namespace Kelvo::Support;

namespace
{
    // Yields no text for a NULL result, so a test that expects a number fails on NULL instead of
    // reading a missing value. Comparing text also pins the scale: "7.000" and "7" are the same
    // number but not the same answer.
    std::optional<std::string> ExactText(const Bytes& in_bytes)
    {
        const auto value = As<TDWExactNumericType>(in_bytes);
        return value ? std::optional<std::string>(value->ToString(true)) : std::nullopt;
    }

    // Builds a value from its digits and scale: Decimal(100, 2) is 1.00 and Decimal(-5, 2) is
    // -0.05.
    Bytes Decimal(std::int32_t in_unscaled, std::int32_t in_scale)
    {
        return Of(TDWExactNumericType(in_unscaled, in_scale));
    }

    // The returned maker is called later, when a Harness builds its function, so the population
    // flag is captured by value. The template arguments fix 32-bit signed input and a double
    // result, hence the maker fits only SQL_INTEGER columns.
    FunctionMaker Var(bool in_isPopulation)
    {
        return [=](SqlTypeMetadata* in_metadata) { return std::make_unique<ETVarHashAggrFn<double, std::int32_t>>(in_metadata, 0, in_isPopulation); };
    }

    // Counterpart of Var with the same input and result types, which lets one set of values run
    // through all four functions.
    FunctionMaker StdDev(bool in_isPopulation)
    {
        return [=](SqlTypeMetadata* in_metadata) { return std::make_unique<ETStdDevHashAggrFn<double, std::int32_t>>(in_metadata, 0, in_isPopulation); };
    }

    // Each expected average is exactly representable as a double, so the results are compared for
    // equality and not within a tolerance.
    TEST(ETAvgHashAggrFnTest, BinaryNumbersAverageInDouble)
    {
        struct Case
        {
            const char* name;
            // The maker's input type has to agree with type and isUnsigned below, because the
            // function reads the folded bytes as that C++ type.
            FunctionMaker make;
            std::int16_t type;
            bool isUnsigned;
            std::vector<Bytes> values;
            // An empty optional expects a NULL average, as for no rows or for NULL rows only.
            std::optional<double> expected;
        };
        // NULL rows count neither in the sum nor in the divisor: 2, NULL, 4 gives 6 / 2 = 3, where
        // counting the NULL would give 2. The two BIGINT maxima would overflow a 64-bit integer
        // sum. As doubles each one rounds up to 2^64, so the average is 18446744073709551616 and
        // not the maximum itself.
        const std::vector<Case> cases = {
            {"1, 2", Make<ETAvgHashAggrFn<double, std::int32_t>>(), SQL_INTEGER, false, Ints(1, 2), 1.5},
            {"2, NULL, 4", Make<ETAvgHashAggrFn<double, std::int32_t>>(), SQL_INTEGER, false, {Of<std::int32_t>(2), std::nullopt, Of<std::int32_t>(4)}, 3.0},
            {"unsigned TINYINT 255", Make<ETAvgHashAggrFn<double, std::uint8_t>>(), SQL_TINYINT, true, {Of<std::uint8_t>(255)}, 255.0},
            {"signed TINYINT -1", Make<ETAvgHashAggrFn<double, std::int8_t>>(), SQL_TINYINT, false, {Of<std::int8_t>(-1), Of<std::int8_t>(-2)}, -1.5},
            {"unsigned BIGINT max", Make<ETAvgHashAggrFn<double, std::uint64_t>>(), SQL_BIGINT, true,
             {Of(std::numeric_limits<std::uint64_t>::max()), Of(std::numeric_limits<std::uint64_t>::max())}, 18446744073709551616.0},
            {"REAL", Make<ETAvgHashAggrFn<double, float>>(), SQL_REAL, false, {Of(0.5f), Of(0.25f)}, 0.375},
            {"only NULL", Make<ETAvgHashAggrFn<double, double>>(), SQL_DOUBLE, false, {std::nullopt}, std::nullopt},
            {"no rows", Make<ETAvgHashAggrFn<double, double>>(), SQL_DOUBLE, false, {}, std::nullopt},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            Harness harness(c.make, Typed(c.type, c.isUnsigned), Typed(SQL_DOUBLE));
            auto state = harness.NewState();
            harness.Fold(state, c.values);
            // The 8 is the size in bytes of the double result. Comparing optionals checks NULL
            // against NULL as well as number against number.
            EXPECT_EQ(c.expected, As<double>(harness.Result(state, 8)));
        }
    }

    // The quotient is rounded to the scale of the result column, not to that of the input column,
    // which stays at 2 throughout.
    TEST(ETAvgHashAggrFnTest, ExactAverageRoundsToTheOutputScale)
    {
        struct Case
        {
            std::int16_t outputScale;
            std::vector<Bytes> values;
            std::string expected;
        };
        // 1.00 + 2.00 + 2.00 = 5.00, and 5.00 / 3 = 1.666..., which is 1.67 at scale 2 and 2 at
        // scale 0. The single -0.05 lies halfway between two values at scale 1 and goes away from
        // zero to -0.1. The 7 is padded to three decimals.
        const std::vector<Case> cases = {
            {2, {Decimal(100, 2), Decimal(200, 2), Decimal(200, 2)}, "1.67"},
            {0, {Decimal(100, 2), Decimal(200, 2), Decimal(200, 2)}, "2"},
            {1, {Decimal(-5, 2)}, "-0.1"},
            {3, {Decimal(7, 0)}, "7.000"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.expected);
            Harness harness(Make<ETAvgHashAggrFn<TDWExactNumericType, TDWExactNumericType>>(), Typed(SQL_NUMERIC, false, 2),
                            Typed(SQL_NUMERIC, false, c.outputScale));
            auto state = harness.NewState();
            harness.Fold(state, c.values);
            EXPECT_EQ(c.expected, ExactText(harness.Result(state, sizeof(TDWExactNumericType))));
        }
    }

    // Unlike the exact numerics above, interval averages drop the remainder and do not round it,
    // on both sides of zero.
    TEST(ETAvgHashAggrFnTest, IntervalAveragesTruncateTowardZero)
    {
        Harness dayHour(Make<ETAvgHashAggrFn<TDWDayHourInterval, TDWDayHourInterval>>(), Typed(SQL_INTERVAL_DAY_TO_HOUR, false, -1, 2));
        auto days = dayHour.NewState();
        // 1 day 1 hour is 25 hours; with 2 hours more the sum is 27, and 27 / 2 = 13.5 is cut to
        // 13 hours. The days must therefore be turned into hours before the division.
        dayHour.Fold(days, {Of(TDWDayHourInterval(1, 1, false)), Of(TDWDayHourInterval(0, 2, false))});
        EXPECT_TRUE(SameValue<TDWDayHourInterval>(Of(TDWDayHourInterval(0, 13, false)), dayHour.Result(days, sizeof(TDWDayHourInterval))));

        Harness hours(Make<ETAvgHashAggrFn<TDWSingleFieldInterval, TDWSingleFieldInterval>>(), Typed(SQL_INTERVAL_HOUR, false, -1, 2));
        auto negative = hours.NewState();
        // -3 and -4 hours sum to -7, and -7 / 2 = -3.5 becomes -3. Rounding down would give -4.
        hours.Fold(negative, {Of(TDWSingleFieldInterval(3, true)), Of(TDWSingleFieldInterval(4, true))});
        EXPECT_TRUE(SameValue<TDWSingleFieldInterval>(Of(TDWSingleFieldInterval(3, true)), hours.Result(negative, sizeof(TDWSingleFieldInterval))));

        struct Case
        {
            std::int16_t precision;
            std::vector<Bytes> values;
            TDWSecondInterval expected;
        };
        // 1 s + 2 s = 3 s, and half of it is 1.5 s: 1 second and 500 thousandths at precision 3,
        // but 1 second at precision 0. In the last case -0.003 s / 2 = -0.0015 s is cut to -0.001
        // s.
        const std::vector<Case> cases = {
            {3, {Of(TDWSecondInterval(1, 0, false)), Of(TDWSecondInterval(2, 0, false))}, TDWSecondInterval(1, 500, false)},
            {0, {Of(TDWSecondInterval(1, 0, false)), Of(TDWSecondInterval(2, 0, false))}, TDWSecondInterval(1, 0, false)},
            {3, {Of(TDWSecondInterval(0, 1, true)), Of(TDWSecondInterval(0, 2, true)), std::nullopt}, TDWSecondInterval(0, 1, true)},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.precision);
            Harness seconds(Make<ETAvgIntervalSecondHashAggrFn<TDWSecondInterval>>(), Typed(SQL_INTERVAL_SECOND, false, c.precision, 2));
            auto state = seconds.NewState();
            seconds.Fold(state, c.values);
            EXPECT_TRUE(SameValue<TDWSecondInterval>(Of(c.expected), seconds.Result(state, sizeof(TDWSecondInterval))));
            // A reset clears the sum and count but must keep the fraction precision, which belongs
            // to the column and not to the rows folded so far. With no rows left the average is
            // NULL again.
            seconds.m_manager->ResetState(nullptr, state.data());
            EXPECT_EQ(c.precision, reinterpret_cast<AvgIntervalSecondFnState<TDWSecondInterval>*>(state.data())->m_fracPrecision);
            EXPECT_EQ(std::nullopt, seconds.Result(state, sizeof(TDWSecondInterval)));
        }
    }

    // An addition that throws must leave both the sum and the count as they were, so that the
    // state still gives the average of the rows accepted before.
    TEST(ETAvgHashAggrFnTest, FailedAdditionLeavesTheState)
    {
        Harness seconds(Make<ETAvgIntervalSecondHashAggrFn<TDWSecondInterval>>(), Typed(SQL_INTERVAL_SECOND, false, 0, 9));
        auto state = seconds.NewState();
        seconds.Fold(state, {Of(TDWSecondInterval(999999999, 0, false))});
        // The sum would be 1000000001 seconds, ten digits, while the column is declared with a
        // last argument of 9 and already holds nine nines.
        EXPECT_ANY_THROW(seconds.Fold(state, {Of(TDWSecondInterval(2, 0, false))}));
        // Raising the count ahead of the failing addition would show here as 2, and the average
        // below would drop to about half.
        EXPECT_EQ(1u, reinterpret_cast<AvgIntervalSecondFnState<TDWSecondInterval>*>(state.data())->m_count);
        EXPECT_TRUE(SameValue<TDWSecondInterval>(Of(TDWSecondInterval(999999999, 0, false)), seconds.Result(state, sizeof(TDWSecondInterval))));
    }

    // VAR and STDDEV divide by n - 1, the population forms by n. The doubles are compared exactly,
    // so a change in the order of the arithmetic can fail this test by altering the last bit.
    TEST(ETVarHashAggrFnTest, KnownAnswersOverBinaryNumbers)
    {
        struct Case
        {
            const char* name;
            std::vector<Bytes> values;
            std::optional<double> var;
            std::optional<double> varPop;
            std::optional<double> stdDev;
            std::optional<double> stdDevPop;
        };
        // For 1, 2, 3, 4 the mean is 2.5 and the squared deviations sum to 5: 5 / 3 = 1.667 for
        // VAR and 5 / 4 = 1.25 for VAR_POP. A single value leaves the sample forms with a divisor
        // of 0, so they are NULL, while the population forms are 0. With no non-NULL value all
        // four are NULL.
        const std::vector<Case> cases = {
            {"1, 2, 3, 4", Ints(1, 2, 3, 4), 1.6666666666666667, 1.25, 1.2909944487358056, 1.118033988749895},
            {"2, 4, NULL, 6", {Of<std::int32_t>(2), Of<std::int32_t>(4), std::nullopt, Of<std::int32_t>(6)}, 4.0, 2.6666666666666665, 2.0,
             1.632993161855452},
            {"one value", Ints(7), std::nullopt, 0.0, std::nullopt, 0.0},
            {"equal values", Ints(5, 5, 5), 0.0, 0.0, 0.0, 0.0},
            {"only NULL", {std::nullopt}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            {"no rows", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const std::vector<std::pair<FunctionMaker, std::optional<double>>> functions = {
                {Var(false), c.var}, {Var(true), c.varPop}, {StdDev(false), c.stdDev}, {StdDev(true), c.stdDevPop}};
            for (const auto& [make, expected] : functions)
            {
                Harness harness(make, Typed(SQL_INTEGER), Typed(SQL_DOUBLE));
                // The function's own log text tells the four apart in a failure message, since the
                // case name is the same for them.
                SCOPED_TRACE(harness.m_function->GetLogString().GetAsUTF8());
                auto state = harness.NewState();
                harness.Fold(state, c.values);
                EXPECT_EQ(expected, As<double>(harness.Result(state, 8)));
            }
        }
    }

    TEST(ETVarHashAggrFnTest, KnownAnswersOverExactNumerics)
    {
        // 1.0, 2.0, 4.0: sum 7, sum of squares 21; VAR (21 - 49/3) / 2 = 7/3, VAR_POP 14/9.
        struct Case
        {
            bool isStdDev;
            bool isPopulation;
            std::int16_t outputScale;
            std::string expected;
        };
        // The standard deviations are the roots 1.5275 and 1.2472 of the two variances. At scale 0
        // the expected 1 shows the order of steps: the variance is first rounded to 2, whose root
        // 1.414 gives 1. Rounding the root of the exact 7/3, 1.5275, would give 2.
        const std::vector<Case> cases = {
            {false, false, 4, "2.3333"}, {false, true, 4, "1.5556"}, {true, false, 4, "1.5275"}, {true, true, 4, "1.2472"},
            {false, false, 0, "2"},      {true, false, 0, "1"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.expected);
            // The return type is spelled out because the two branches return pointers to different
            // classes, which a lambda can't deduce as one type.
            FunctionMaker make = [&](SqlTypeMetadata* in_metadata) -> std::unique_ptr<ETHashAggregateFn> {
                if (c.isStdDev)
                {
                    return std::make_unique<ETStdDevHashAggrFn<TDWExactNumericType, TDWExactNumericType>>(in_metadata, 0, c.isPopulation);
                }
                return std::make_unique<ETVarHashAggrFn<TDWExactNumericType, TDWExactNumericType>>(in_metadata, 0, c.isPopulation);
            };
            Harness harness(make, Typed(SQL_NUMERIC, false, 1), Typed(SQL_NUMERIC, false, c.outputScale));
            auto state = harness.NewState();
            harness.Fold(state, {Decimal(10, 1), Decimal(20, 1), std::nullopt, Decimal(40, 1)});
            EXPECT_EQ(c.expected, ExactText(harness.Result(state, sizeof(TDWExactNumericType))));
            // A tiny variance rounds to 0 at scale 0, and its square root stays 0.
            auto small = harness.NewState();
            harness.Fold(small, {Decimal(10, 1), Decimal(11, 1)});
            // The sample variance of 1.0 and 1.1 is 0.005, which scale 4 can show, so 0 is
            // expected just at scale 0.
            if (0 == c.outputScale)
            {
                EXPECT_EQ("0", ExactText(harness.Result(small, sizeof(TDWExactNumericType))));
            }
        }
    }

    // Folds the same values once in one state and once in two states that are then merged. The
    // values mix signs and magnitudes from 0.001 to a million, which makes lost precision in the
    // merge visible.
    TEST(ETVarHashAggrFnTest, MergedMomentsEqualOnePassWithinRounding)
    {
        const std::vector<double> values = {0.1, 2.5, -3.75, 1e6, 1e6 + 1, 42.0, -0.001, 7.0, 7.0};
        // The bounds are inclusive so that the first split leaves the left state empty and the
        // last one the right state.
        for (std::size_t split = 0; split <= values.size(); ++split)
        {
            SCOPED_TRACE(split);
            for (const bool population : {false, true})
            {
                Harness harness(
                    [=](SqlTypeMetadata* in_metadata) { return std::make_unique<ETVarHashAggrFn<double, double>>(in_metadata, 0, population); },
                    Typed(SQL_DOUBLE));
                auto onePass = harness.NewState();
                auto left = harness.NewState();
                auto right = harness.NewState();
                for (std::size_t i = 0; i < values.size(); ++i)
                {
                    harness.Fold(onePass, {Of(values[i])});
                    harness.Fold((i < split) ? left : right, {Of(values[i])});
                }
                // Nine values are enough for the sample form too, so the result is not NULL and
                // can be dereferenced.
                const double expected = *As<double>(harness.Result(onePass, 8));
                // Into a third state and into the left input itself.
                auto third = harness.NewState();
                // This merge has to come first: the next one writes its result over the left
                // input. That second merge fails if the implementation stores a field of the
                // output before it has finished reading the inputs.
                harness.m_manager->MergeState(nullptr, left.data(), nullptr, right.data(), nullptr, third.data());
                harness.m_manager->MergeState(nullptr, left.data(), nullptr, right.data(), nullptr, left.data());
                for (const auto* merged : {&third, &left})
                {
                    const double result = *As<double>(harness.Result(*merged, 8));
                    // The tolerance is relative to the expected value. Merging groups the
                    // floating-point additions differently from one pass, so equality can't be
                    // asked for, whereas the count below is exact.
                    EXPECT_NEAR(expected, result, std::abs(expected) * 1e-12);
                }
                EXPECT_EQ(values.size(), reinterpret_cast<VarAggrFnDoubleState*>(third.data())->m_count);
            }
        }
        Harness harness(Var(false), Typed(SQL_INTEGER));
        auto empty = harness.NewState();
        auto result = harness.NewState();
        harness.Fold(result, Ints(3));
        // The output state already holds the value 3. Merging two empty states must overwrite it,
        // not add to it or leave it alone, so both the count and the mean have to come back to 0.
        harness.m_manager->MergeState(nullptr, empty.data(), nullptr, empty.data(), nullptr, result.data());
        const auto* merged = reinterpret_cast<VarAggrFnDoubleState*>(result.data());
        EXPECT_EQ(0u, merged->m_count);
        EXPECT_EQ(0.0, merged->m_mean);
    }

    // The population flag changes the log text and the function id as well as the divisor, and the
    // two must stay in step for each of the four combinations.
    TEST(ETVarHashAggrFnTest, LogTextsAndFunctionIds)
    {
        struct Case
        {
            FunctionMaker make;
            const char* text;
            std::int32_t id;
        };
        const std::vector<Case> cases = {
            {Var(false), "ETVarAggrFn - Sample", SE_FUNCT_VAR},
            {Var(true), "ETVarAggrFn - Population", SE_FUNCT_VAR_POP},
            {StdDev(false), "ETStdDevAggrFn - Sample", SE_FUNCT_STDDEV},
            {StdDev(true), "ETStdDevAggrFn - Population", SE_FUNCT_STDDEV_POP},
        };
        for (const Case& c : cases)
        {
            Harness harness(c.make, Typed(SQL_INTEGER));
            EXPECT_EQ(c.text, harness.m_function->GetLogString().GetAsUTF8());
            EXPECT_EQ(c.id, harness.m_function->GetFunctionID());
        }
    }
}
