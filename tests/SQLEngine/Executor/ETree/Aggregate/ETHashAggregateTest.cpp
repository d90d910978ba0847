/*
 * Drives the hash aggregates through their life on raw state buffers: a Harness makes a state,
 * folds rows into it, may merge it with another and reads the result. Rows and results travel as
 * Bytes, where nullopt stands for NULL, and the caller names the size of the result in bytes. The
 * states belong to the tests, so one function can serve several groups at once, and a merge may
 * write into one of its own inputs. Separate tests cover the single-handle character allocator and
 * the wrapper that hides one such state behind a value expression.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AggregateTestSupport.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETCountHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeCharAllocator.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnWrapper.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETSumHashAggrFn.h"
#include "Support/TypedDataWrapper/TDWDate.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using namespace Kelvo::SQLEngine::AggregateTesting;
using Kelvo::SQLEngine::ETTesting::Metadata;
using namespace Kelvo::Support;

namespace
{
    // The allocator has one slot, and its handle is 1. A second Create must fail while the slot is
    // taken, and so must any access through another handle or after Free.
    TEST(ETExtremeCharAllocatorTest, ServesOneHandleAndKeepsItsCapacity)
    {
        ETExtremeCharAllocator allocator;
        EXPECT_EQ(1u, allocator.Create(100));
        EXPECT_EQ(100u, allocator.GetAllocationSize(1));
        EXPECT_THROW(allocator.Create(10), std::runtime_error);
        EXPECT_THROW(allocator.GetAllocation(2), std::runtime_error);
        allocator.Free(1);
        EXPECT_THROW(allocator.GetAllocation(1), std::runtime_error);
        // Freeing gives up the handle but not the memory: the new allocation asks for 10 bytes,
        // yet the capacity is still at least the earlier 100. Code that sizes its work by
        // GetCapacity must not take it for the size of the current allocation.
        EXPECT_EQ(1u, allocator.Create(10));
        EXPECT_GE(allocator.GetCapacity(), 100u);
        EXPECT_THROW(allocator.SetAllocationListener(nullptr, 0), SEInvalidOperationException);
    }

    // Folds the same three NULL rows into both forms of COUNT: the column form ends at 0 and the
    // row form at 3. A count over nothing but NULL is 0 and not NULL, unlike the sums and extremes
    // further down.
    TEST(ETCountHashAggrFnTest, CountsNonNullValuesOrEveryRow)
    {
        const std::vector<Bytes> values = {std::nullopt, std::nullopt, std::nullopt};
        Harness column(Make<ETCountHashAggrFn<1>>(), Typed(SQL_INTEGER));
        auto counted = column.NewState();
        column.Fold(counted, values);
        EXPECT_EQ(Of<std::uint64_t>(0), column.Result(counted, 8));

        Harness star(Make<ETCountHashAggrFn<2>>(), Typed(SQL_BIGINT));
        auto all = star.NewState();
        star.Fold(all, values);
        EXPECT_EQ(Of<std::uint64_t>(3), star.Result(all, 8));
        // COUNT(*) reads no argument, so it has no metadata to offer.
        EXPECT_EQ(nullptr, star.m_function->GetArgumentMetadata());
        EXPECT_EQ(ET_NT_HASH_AGGR_FN, star.m_function->GetNodeType());
        // The function itself is a leaf of the tree. The operand is a child of
        // ETHashAggrFnWrapper, so a tree walk has to go through the wrapper.
        EXPECT_THROW(star.m_function->GetChild(0), SEInvalidOperationException);
    }

    // The state of a count is a single 64-bit number, so plain vectors stand in for state buffers
    // here. That allows starting values which no test could reach by folding rows.
    TEST(ETCountHashAggrFnTest, OverflowsAreErrorsAndLeaveTheState)
    {
        Harness star(Make<ETCountHashAggrFn<2>>(), Typed(SQL_BIGINT));
        std::vector<std::uint64_t> full = {std::numeric_limits<std::uint64_t>::max()};
        // One more row would wrap the count from the largest value to 0. The update has to notice
        // this before it writes, because the state must still hold the old count afterwards.
        EXPECT_THROW(star.m_updater->UpdateState(nullptr, full.data()), std::runtime_error);
        EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(), full[0]);

        struct Case
        {
            std::uint64_t left;
            std::uint64_t right;
            bool overflows;
        };
        // Half is 2^63. Half plus half is 2^64, which wraps to 0 and must be refused; half plus
        // half - 1 is 2^64 - 1, the largest value that fits. The two cases sit on either side of
        // the limit.
        const std::uint64_t half = std::uint64_t(1) << 63;
        for (const Case& c : {Case{half, half, true}, Case{half, half - 1, false}})
        {
            // The 7 marks the result buffer, so that a failed merge can be shown to have written
            // nothing.
            std::vector<std::uint64_t> left = {c.left}, right = {c.right}, result = {7};
            if (c.overflows)
            {
                EXPECT_THROW(star.m_manager->MergeState(nullptr, left.data(), nullptr, right.data(), nullptr, result.data()),
                             std::runtime_error);
                EXPECT_EQ(7u, result[0]);
            }
            else
            {
                star.m_manager->MergeState(nullptr, left.data(), nullptr, right.data(), nullptr, result.data());
                EXPECT_EQ(std::numeric_limits<std::uint64_t>::max(), result[0]);
            }
        }
    }

    // The wrapper keeps a state of its own and is used by calls alone: Update takes the operand's
    // current value, RetrieveData reads the result and Reset starts again.
    TEST(ETHashAggrFnWrapperTest, IsAValueExpressionOverOnePrivateState)
    {
        SharedPtr<SettableValue> operand(new SettableValue());
        auto metadata = Typed(SQL_INTEGER);
        // The function is handed a bare pointer to the metadata, which the local unique_ptr keeps
        // alive for as long as the wrapper is in use.
        ETHashAggrFnWrapper count(std::make_unique<ETCountHashAggrFn<1>>(metadata.get(), 0), operand);
        ETDataRequest request(Typed(SQL_BIGINT).release(), false);
        // The request was given a released pointer; this takes it back into an owner, so the
        // metadata is freed when the test ends.
        std::unique_ptr<SqlTypeMetadata> owned(request.GetMetadata());
        EXPECT_EQ(1u, count.GetChildCount());
        EXPECT_EQ(operand.Get(), count.GetChild(0));
        EXPECT_THROW(count.GetChild(1), SEInvalidArgumentException);
        EXPECT_EQ(&count, count.GetAsHashAggrFnWrapper());
        // Reading before any Update must already give 0, so the wrapper has a valid state from
        // construction on.
        count.RetrieveData(request);
        EXPECT_EQ(0u, *static_cast<const std::uint64_t*>(request.GetSqlData()->GetBuffer()));
        operand->m_value = Of<std::int32_t>(4);
        // Update looks at the operand at each call, so two calls count the same value 4 twice. The
        // read above did not end the accumulation either.
        count.Update();
        count.Update();
        count.RetrieveData(request);
        EXPECT_EQ(2u, *static_cast<const std::uint64_t*>(request.GetSqlData()->GetBuffer()));
        count.Reset();
        count.RetrieveData(request);
        EXPECT_EQ(0u, *static_cast<const std::uint64_t*>(request.GetSqlData()->GetBuffer()));

        // COUNT(*) has no operand. The null pointer has to show as zero children, not as one null
        // child.
        ETHashAggrFnWrapper star(std::make_unique<ETCountHashAggrFn<2>>(nullptr, 0), nullptr);
        EXPECT_EQ(0u, star.GetChildCount());
    }

    /// A spilled group's partial states are merged into one of the inputs: whichever state
    /// receives the result, it equals folding every row into one state.
    TEST(ETHashAggregateMergeTest, MergeIntoEitherInputEqualsOnePass)
    {
        struct Case
        {
            const char* name;
            FunctionMaker make;
            // A maker instead of the metadata itself: the Harness takes a unique_ptr, which cannot
            // be copied out of the constant table, so each run creates a fresh one.
            std::function<std::unique_ptr<SqlTypeMetadata>()> type;
            std::vector<Bytes> left;
            std::vector<Bytes> right;
            std::size_t resultSize;
            // Compares by value for the structured types. When it is null the results are compared
            // byte by byte, which suits the plain numbers in the table.
            bool (*same)(const Bytes&, const Bytes&) = nullptr;
        };
        // Each case splits its rows so that both sides contribute. The decimal sum adds 1.25 and
        // 2.5, which have different scales; the year-month sum carries 1-11 plus 0-2 into 2-1; the
        // seconds sum carries 1.6 plus 2.7 into 4.3. For the extremes the winner sits on the left
        // in the MAX cases and on the right in the MIN cases, so a merge that always kept one side
        // would fail.
        const std::vector<Case> cases = {
            {"COUNT", Make<ETCountHashAggrFn<1>>(), [] { return Typed(SQL_INTEGER); },
             {Of<std::int32_t>(1), std::nullopt}, {Of<std::int32_t>(2), Of<std::int32_t>(3)}, 8},
            {"COUNT(*)", Make<ETCountHashAggrFn<2>>(), [] { return Typed(SQL_INTEGER); },
             {Of<std::int32_t>(1)}, {Of<std::int32_t>(2), std::nullopt}, 8},
            {"SUM INTEGER", Make<ETSumHashAggrFn<std::int64_t, std::int32_t>>(), [] { return Typed(SQL_INTEGER); },
             {Of<std::int32_t>(5), Of<std::int32_t>(-2)}, {Of<std::int32_t>(40)}, 8},
            {"SUM DECIMAL", Make<ETSumHashAggrFn<TDWExactNumericType, TDWExactNumericType>>(), [] { return Typed(SQL_DECIMAL, false, 2); },
             {Of(TDWExactNumericType(std::int32_t(125), 2))}, {Of(TDWExactNumericType(std::int32_t(25), 1))}, sizeof(TDWExactNumericType),
             &SameValue<TDWExactNumericType>},
            {"SUM YEAR TO MONTH", Make<ETSumHashAggrFn<TDWYearMonthInterval, TDWYearMonthInterval>>(),
             [] { return Typed(SQL_INTERVAL_YEAR_TO_MONTH, false, -1, 9); },
             {Of(TDWYearMonthInterval(1, 11, false))}, {Of(TDWYearMonthInterval(0, 2, false))}, sizeof(TDWYearMonthInterval),
             &SameValue<TDWYearMonthInterval>},
            {"SUM DAY TO SECOND", Make<ETSumIntervalSecondHashAggrFn<TDWDaySecondInterval>>(),
             [] { return Typed(SQL_INTERVAL_DAY_TO_SECOND, false, 6, 9); },
             {Of(TDWDaySecondInterval(0, 0, 0, 1, 600000, false))}, {Of(TDWDaySecondInterval(0, 0, 0, 2, 700000, false))},
             sizeof(TDWDaySecondInterval), &SameValue<TDWDaySecondInterval>},
            {"MAX BIGINT", Make<ETMaxHashAggrFn<std::int64_t>>(), [] { return Typed(SQL_BIGINT); },
             {Of<std::int64_t>(7), Of<std::int64_t>(-9)}, {Of<std::int64_t>(3)}, 8},
            {"MIN DOUBLE", Make<ETMinHashAggrFn<double>>(), [] { return Typed(SQL_DOUBLE); },
             {Of(4.5)}, {Of(-1.5), Of(2.0)}, 8},
            {"MAX DATE", Make<ETMaxHashAggrFn<TDWDate>>(), [] { return Typed(SQL_TYPE_DATE); },
             {Of(TDWDate(2001, 5, 6))}, {Of(TDWDate(1999, 1, 1))}, sizeof(TDWDate), &SameValue<TDWDate>},
            {"MIN DECIMAL", Make<ETMinHashAggrFn<TDWExactNumericType>>(), [] { return Typed(SQL_DECIMAL, false, 2); },
             {Of(TDWExactNumericType(std::int32_t(300), 2))}, {Of(TDWExactNumericType(std::int32_t(-1), 0))}, sizeof(TDWExactNumericType),
             &SameValue<TDWExactNumericType>},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            Harness harness(c.make, c.type());
            auto onePass = harness.NewState();
            harness.Fold(onePass, c.left);
            harness.Fold(onePass, c.right);
            const Bytes expected = harness.Result(onePass, c.resultSize);

            // Where the merged state goes: a buffer of its own, or the buffer of one of the two
            // inputs.
            enum class Into
            {
                Third,
                Left,
                Right
            };
            for (const Into into : {Into::Third, Into::Left, Into::Right})
            {
                // The states are folded anew for each target, because merging into the left or
                // right one overwrites it.
                auto left = harness.NewState();
                auto right = harness.NewState();
                auto third = harness.NewState();
                harness.Fold(left, c.left);
                harness.Fold(right, c.right);
                // A reference and not a copy: for Left and Right the result is the very buffer of
                // that input. MergeState must therefore not clear or write the result before it
                // has finished reading both sides. For COUNT, left 1 and right 2 must give 3 in
                // all three places.
                auto& result = (Into::Left == into) ? left : ((Into::Right == into) ? right : third);
                harness.m_manager->MergeState(nullptr, left.data(), nullptr, right.data(), nullptr, result.data());
                const Bytes merged = harness.Result(result, c.resultSize);
                EXPECT_TRUE((nullptr != c.same) ? c.same(expected, merged) : (expected == merged)) << "into " << static_cast<int>(into);
            }
        }
    }

    TEST(ETSumHashAggrFnTest, AddsInTheAccumulatorType)
    {
        struct Case
        {
            const char* name;
            FunctionMaker make;
            std::int16_t type;
            bool isUnsigned;
            std::vector<Bytes> values;
            Bytes expected;
        };
        // Two of the largest doubles add up to infinity. Floating sums report this as a value,
        // whereas the BIGINT sum in the next test raises an error.
        const double inf = std::numeric_limits<double>::infinity();
        const double max = std::numeric_limits<double>::max();
        // The table goes exactly up to this limit: LARGEST - 1 plus 1 still fits. Two INTEGER
        // values of 2147483647 give 4294967294, which would not fit if the sum were kept in the
        // input's width. A sum with no non-NULL input is NULL, whether it saw only NULL rows or no
        // rows.
        constexpr std::int64_t LARGEST = std::numeric_limits<std::int64_t>::max();
        // Integers and bits sum exactly in a BIGINT, floating values in a double.
        const std::vector<Case> cases = {
            {"unsigned TINYINT", Make<ETSumHashAggrFn<std::int64_t, std::uint8_t>>(), SQL_TINYINT, true, {Of<std::uint8_t>(255)},
             Of<std::int64_t>(255)},
            {"BIT", Make<ETSumHashAggrFn<std::int64_t, std::uint8_t>>(), SQL_BIT, false, {Of<std::uint8_t>(1), Of<std::uint8_t>(1)},
             Of<std::int64_t>(2)},
            {"BIGINT to the largest", Make<ETSumHashAggrFn<std::int64_t, std::int64_t>>(), SQL_BIGINT, false,
             {Of<std::int64_t>(LARGEST - 1), Of<std::int64_t>(1)}, Of<std::int64_t>(LARGEST)},
            {"INTEGER", Make<ETSumHashAggrFn<std::int64_t, std::int32_t>>(), SQL_INTEGER, false,
             {Of<std::int32_t>(1), std::nullopt, Of<std::int32_t>(2), Of<std::int32_t>(3)}, Of<std::int64_t>(6)},
            {"INTEGER past its width", Make<ETSumHashAggrFn<std::int64_t, std::int32_t>>(), SQL_INTEGER, false,
             {Of<std::int32_t>(2147483647), Of<std::int32_t>(2147483647)}, Of<std::int64_t>(4294967294)},
            {"only NULL", Make<ETSumHashAggrFn<std::int64_t, std::int32_t>>(), SQL_INTEGER, false, {std::nullopt, std::nullopt},
             std::nullopt},
            {"no rows", Make<ETSumHashAggrFn<std::int64_t, std::int32_t>>(), SQL_INTEGER, false, {}, std::nullopt},
            {"DOUBLE overflow", Make<ETSumHashAggrFn<double, double>>(), SQL_DOUBLE, false, {Of(max), Of(max)}, Of(inf)},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            Harness harness(c.make, Typed(c.type, c.isUnsigned));
            auto state = harness.NewState();
            harness.Fold(state, c.values);
            // Eight bytes fit every case, since the accumulators used here are std::int64_t and
            // double.
            EXPECT_EQ(c.expected, harness.Result(state, 8));
        }
    }

    // One past the limit reached in the table above. The error comes while folding, so an
    // overflowing group fails on the row that causes it and not when the result is read.
    TEST(ETSumHashAggrFnTest, AnIntegerSumBeyondBigintOverflows)
    {
        Harness harness(Make<ETSumHashAggrFn<std::int64_t, std::int64_t>>(), Typed(SQL_BIGINT, false));
        auto state = harness.NewState();
        EXPECT_THROW(harness.Fold(state, {Of(std::numeric_limits<std::int64_t>::max()), Of<std::int64_t>(1)}),
                     Kelvo::SQLEngine::SESqlErrorException);
    }

    TEST(ETSumHashAggrFnTest, ExactAndIntervalSums)
    {
        // The inputs have scales 2 and 1 and the output type has scale 2: 1.25 plus 2.5 must give
        // 3.75 with scale 2.
        Harness exact(Make<ETSumHashAggrFn<TDWExactNumericType, TDWExactNumericType>>(), Typed(SQL_DECIMAL, false, 2));
        auto decimal = exact.NewState();
        exact.Fold(decimal, {Of(TDWExactNumericType(std::int32_t(125), 2)), Of(TDWExactNumericType(std::int32_t(25), 1))});
        TDWExactNumericType sum;
        // The result arrives as raw bytes, so they are copied into a real object before its
        // methods are used. The pointer comes from a temporary, which lives just to the end of
        // this statement.
        std::memcpy(&sum, exact.Result(decimal, sizeof(sum))->data(), sizeof(sum));
        EXPECT_EQ("3.75", sum.ToString(true));
        EXPECT_EQ(2, sum.GetScale());

        // 1 year 11 months is 23 months; with 2 more it makes 25, which must come back as 2 years
        // 1 month. The months field has to carry into the years.
        Harness yearMonth(Make<ETSumHashAggrFn<TDWYearMonthInterval, TDWYearMonthInterval>>(), Typed(SQL_INTERVAL_YEAR_TO_MONTH, false, -1, 2));
        auto months = yearMonth.NewState();
        yearMonth.Fold(months, {Of(TDWYearMonthInterval(1, 11, false)), Of(TDWYearMonthInterval(0, 2, false))});
        EXPECT_TRUE(SameValue<TDWYearMonthInterval>(Of(TDWYearMonthInterval(2, 1, false)), yearMonth.Result(months, sizeof(TDWYearMonthInterval))));

        // The fractions 600000 and 700000 add up to 1300000 millionths, so one second is carried:
        // 1 + 2 + 1 = 4 seconds and 300000 left.
        Harness seconds(Make<ETSumIntervalSecondHashAggrFn<TDWDaySecondInterval>>(), Typed(SQL_INTERVAL_DAY_TO_SECOND, false, 6, 2));
        auto daySeconds = seconds.NewState();
        seconds.Fold(daySeconds, {Of(TDWDaySecondInterval(0, 0, 0, 1, 600000, false)), Of(TDWDaySecondInterval(0, 0, 0, 2, 700000, false))});
        EXPECT_TRUE(SameValue<TDWDaySecondInterval>(Of(TDWDaySecondInterval(0, 0, 0, 4, 300000, false)),
                                                    seconds.Result(daySeconds, sizeof(TDWDaySecondInterval))));
        // The state holds the fractional precision next to the sum. A reset has to drop the sum
        // but keep the 6, or later rows would be added with the wrong precision.
        seconds.m_manager->ResetState(nullptr, daySeconds.data());
        EXPECT_EQ(6, reinterpret_cast<SumIntervalSecondFnState<TDWDaySecondInterval>*>(daySeconds.data())->m_fracPrecision);
    }

    // Two separate limits apply to interval sums: one is checked when the result is read, the
    // other on each addition.
    TEST(ETSumHashAggrFnTest, IntervalOverflowsAreDataErrors)
    {
        // The output type's leading precision bounds the result.
        Harness days(Make<ETSumHashAggrFn<TDWSingleFieldInterval, TDWSingleFieldInterval>>(), Typed(SQL_INTERVAL_DAY, false, -1, 2));
        auto state = days.NewState();
        // Each input fits in two digits, but 60 + 50 = 110 needs three. Folding succeeds, because
        // the declared precision is applied only when the result is read.
        days.Fold(state, {Of(TDWSingleFieldInterval(60, false)), Of(TDWSingleFieldInterval(50, false))});
        std::vector<std::string> parameters;
        // SQLSTATE 22015 is the interval field overflow; its one parameter is the leading
        // precision that was exceeded.
        EXPECT_EQ("22015", SqlStateOf([&] { days.Result(state, sizeof(TDWSingleFieldInterval)); }, &parameters));
        EXPECT_EQ(std::vector<std::string>{"2"}, parameters);

        // The running sum is bounded by the interval itself (checked in-place sum).
        Harness big(Make<ETSumHashAggrFn<TDWSingleFieldInterval, TDWSingleFieldInterval>>(), Typed(SQL_INTERVAL_DAY, false, -1, 9));
        auto running = big.NewState();
        const std::vector<Bytes> five(5, Of(TDWSingleFieldInterval(999999999, false)));
        EXPECT_EQ("IntervalArithOverflow", ErrorKeyOf([&] { big.Fold(running, five); }));
        // The sum still holds a single row, so it was the second addition that failed: 1999999998
        // needs ten digits where the interval takes nine. The refused addition left the state as
        // it was, and the remaining rows were not folded.
        EXPECT_TRUE(SameValue<TDWSingleFieldInterval>(Of(TDWSingleFieldInterval(999999999, false)),
                                                      big.Result(running, sizeof(TDWSingleFieldInterval))));
    }

    // Checks that the comparison follows the declared type, sign and special values included, and
    // that NULL rows neither win nor count as a first value.
    TEST(ETExtremeHashAggrFnTest, KeepsTheExtremeByTheTypesOrder)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        struct Case
        {
            const char* name;
            FunctionMaker make;
            std::int16_t type;
            bool isUnsigned;
            std::vector<Bytes> values;
            Bytes expected;
            std::size_t size;
            bool (*same)(const Bytes&, const Bytes&) = nullptr;
        };
        // The values are chosen so that a wrong reading picks the wrong winner. Read as signed,
        // 255 would be -1 and lose the unsigned MAX; cut to 32 bits, 4294967296 would be 0 and
        // lose to 4294967295. MAX of -5 and NULL must not give 0, so a state has to know whether
        // it holds a value yet. For the day intervals the flag is the sign: by magnitude alone, -1
        // would beat 0.
        const std::vector<Case> cases = {
            {"MAX TINYINT", Make<ETMaxHashAggrFn<signed char>>(), SQL_TINYINT, false, {Of<signed char>(-1), Of<signed char>(1)}, Of<signed char>(1), 1},
            {"MAX unsigned TINYINT", Make<ETMaxHashAggrFn<unsigned char>>(), SQL_TINYINT, true,
             {Of<unsigned char>(255), Of<unsigned char>(1)}, Of<unsigned char>(255), 1},
            {"MIN unsigned INTEGER", Make<ETMinHashAggrFn<unsigned int>>(), SQL_INTEGER, true,
             {Of<unsigned int>(1), Of<unsigned int>(4294967295u)}, Of<unsigned int>(1), 4},
            {"MAX BIGINT", Make<ETMaxHashAggrFn<std::int64_t>>(), SQL_BIGINT, false,
             {Of<std::int64_t>(4294967296), Of<std::int64_t>(4294967295)}, Of<std::int64_t>(4294967296), 8},
            {"MAX -5 and NULL", Make<ETMaxHashAggrFn<std::int32_t>>(), SQL_INTEGER, false, {Of<std::int32_t>(-5), std::nullopt}, Of<std::int32_t>(-5), 4},
            {"MAX only NULL", Make<ETMaxHashAggrFn<std::int32_t>>(), SQL_INTEGER, false, {std::nullopt}, std::nullopt, 4},
            // Floating values in the server's order: NaN above +Inf, the first of two zeros kept.
            {"MAX 1.0, NaN", Make<ETMaxHashAggrFn<double>>(), SQL_DOUBLE, false, {Of(1.0), Of(nan)}, Of(nan), 8},
            {"MAX NaN, 1.0", Make<ETMaxHashAggrFn<double>>(), SQL_DOUBLE, false, {Of(nan), Of(1.0)}, Of(nan), 8},
            {"MAX NaN, +Inf", Make<ETMaxHashAggrFn<double>>(), SQL_DOUBLE, false,
             {Of(nan), Of(std::numeric_limits<double>::infinity())}, Of(nan), 8},
            {"MIN 1.0, NaN", Make<ETMinHashAggrFn<double>>(), SQL_DOUBLE, false, {Of(1.0), Of(nan)}, Of(1.0), 8},
            {"MIN NaN, 1.0", Make<ETMinHashAggrFn<double>>(), SQL_DOUBLE, false, {Of(nan), Of(1.0)}, Of(1.0), 8},
            {"MAX REAL +0.0, -0.0", Make<ETMaxHashAggrFn<float>>(), SQL_REAL, false, {Of(0.0f), Of(-0.0f)}, Of(0.0f), 4},
            {"MIN -0.0, +0.0", Make<ETMinHashAggrFn<double>>(), SQL_DOUBLE, false, {Of(-0.0), Of(0.0)}, Of(-0.0), 8},
            {"MAX DATE 0001-01-01", Make<ETMaxHashAggrFn<TDWDate>>(), SQL_TYPE_DATE, false, {Of(TDWDate(1, 1, 1))}, Of(TDWDate(1, 1, 1)), sizeof(TDWDate), &SameValue<TDWDate>},
            {"MAX DAY -1, 0", Make<ETMaxHashAggrFn<TDWSingleFieldInterval>>(), SQL_INTERVAL_DAY, false,
             {Of(TDWSingleFieldInterval(1, true)), Of(TDWSingleFieldInterval(0, false))}, Of(TDWSingleFieldInterval(0, false)),
             sizeof(TDWSingleFieldInterval), &SameValue<TDWSingleFieldInterval>},
            {"MIN DAY -2, -1", Make<ETMinHashAggrFn<TDWSingleFieldInterval>>(), SQL_INTERVAL_DAY, false,
             {Of(TDWSingleFieldInterval(2, true)), Of(TDWSingleFieldInterval(1, true))}, Of(TDWSingleFieldInterval(2, true)),
             sizeof(TDWSingleFieldInterval), &SameValue<TDWSingleFieldInterval>},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            Harness harness(c.make, Typed(c.type, c.isUnsigned));
            auto state = harness.NewState();
            harness.Fold(state, c.values);
            const Bytes result = harness.Result(state, c.size);
            if (nullptr != c.same)
            {
                EXPECT_TRUE(c.same(c.expected, result));
            }
            else
            {
                // Comparing bytes is essential for the floating cases: NaN never equals itself as
                // a double, and +0.0 equals -0.0, so comparing numbers would fail the first and
                // miss a wrong zero in the second.
                EXPECT_EQ(c.expected, result);
            }
        }
    }

    // A state that saw no value must not take part in the comparison, and on a tie the left
    // state's value stays.
    TEST(ETExtremeHashAggrFnTest, MergesWithEmptyStatesAndTies)
    {
        struct Case
        {
            const char* name;
            FunctionMaker make;
            std::int16_t type;
            std::vector<Bytes> left;
            std::vector<Bytes> right;
            Bytes expected;
            std::size_t size;
        };
        // The first case is the telling one: if the empty side counted as 0, MAX would give 0
        // instead of -5. Two empty sides must merge into NULL. The zeros compare as equal, so the
        // expected +0.0 shows that the left value was kept.
        const std::vector<Case> cases = {
            {"-5 and empty", Make<ETMaxHashAggrFn<std::int32_t>>(), SQL_INTEGER, {Of<std::int32_t>(-5)}, {}, Of<std::int32_t>(-5), 4},
            {"empty and -5", Make<ETMinHashAggrFn<std::int32_t>>(), SQL_INTEGER, {}, {std::nullopt, Of<std::int32_t>(-5)}, Of<std::int32_t>(-5), 4},
            {"both empty", Make<ETMaxHashAggrFn<std::int32_t>>(), SQL_INTEGER, {}, {std::nullopt}, std::nullopt, 4},
            {"+0.0 and -0.0", Make<ETMaxHashAggrFn<float>>(), SQL_REAL, {Of(0.0f)}, {Of(-0.0f)}, Of(0.0f), 4},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            Harness harness(c.make, Typed(c.type));
            auto left = harness.NewState();
            auto right = harness.NewState();
            auto result = harness.NewState();
            harness.Fold(left, c.left);
            harness.Fold(right, c.right);
            // The result is a third, fresh state, so whatever it holds afterwards was put there by
            // the merge, including the mark that a value is present.
            harness.m_manager->MergeState(nullptr, left.data(), nullptr, right.data(), nullptr, result.data());
            EXPECT_EQ(c.expected, harness.Result(result, c.size));
        }
    }
}
