// DISTINCT aggregates: the value store walks each distinct non-NULL value once in order,
// spilling when the group outgrows memory; the families' results, the cached result, the
// cancel flag, and the factory's cells.

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "../../TemporaryTable/SortTestSupport.h"
#include "AggregateTestSupport.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETAggrFnFactory.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETDistinctAggrFns.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using namespace Kelvo::SQLEngine::AggregateTesting;
using namespace Kelvo::Support;

namespace
{
    /// Records the distinct values it walks; the result is their count.
    class WalkRecorder final : public ETDistinctAggregateFn<double, std::int32_t>
    {
    public:
        // Registers as a COUNT, though the result is a DOUBLE taken from the number of values
        // recorded.
        WalkRecorder(ETValueExprPtr in_operand, SqlTypeMetadata* in_metadata, const ETDistinctValueStore::Environment& in_environment) :
            ETDistinctAggregateFn(std::move(in_operand), in_metadata, SE_FUNCT_COUNT, in_environment)
        {
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("WalkRecorder");
        }

        // Runs the walk the way a real aggregate does and checks both of its ends: no value can be
        // fetched before the first move, nor after the move that returned false.
        bool ComputeResult(double& out_result) override
        {
            EXPECT_THROW(GetDistinctValue(), SEInvalidOperationException);
            while (MoveToNextDistinctValue())
            {
                m_walked.push_back(GetDistinctValue());
            }
            EXPECT_THROW(GetDistinctValue(), SEInvalidOperationException);
            out_result = static_cast<double>(m_walked.size());
            return false;
        }

        // Grows over all walks and is not emptied by Reset, so a repeated walk would show up as
        // extra entries. A test clears it by hand.
        std::vector<std::int32_t> m_walked;
    };

    /// One statement's memory (in_memoryMiB) and cancel flag, and a settable operand.
    class DistinctFixture
    {
    public:
        explicit DistinctFixture(std::uint32_t in_memoryMiB = 512) :
            m_memory(SortTesting::Budget(in_memoryMiB)),
            m_operand(new SettableValue())
        {
            // The environment keeps pointers to the fixture's own members, so aggregates built
            // from it must go before the fixture does.
            m_environment.m_memoryContext = &m_context;
            m_environment.m_cancelFlag = &m_canceled;
            m_environment.m_nullCollation = SQL_NC_LOW;
            m_environment.m_memoryManager = &m_memory;
        }

        // The functions go first, while the manager and the context they draw on still exist; only
        // then are the records of the query removed.
        ~DistinctFixture()
        {
            m_functions.clear();
            m_memory.CleanupMemoryRecords(m_context.GetQueryID());
        }

        // Returns a reference that stays good for the fixture's life: the aggregate is held
        // through a pointer, so later growth of m_functions does not move it.
        ETValueExpr& Make(std::int32_t in_functionId, std::unique_ptr<SqlTypeMetadata> in_argument, std::int16_t in_resultScale = 0)
        {
            // The factory is given only a plain pointer to the type, so the fixture keeps the type
            // here. m_types is declared before m_functions and therefore outlives the aggregates.
            m_types.push_back(std::move(in_argument));
            m_functions.push_back(
                ETAggrFnFactory::MakeNewAggrFn(in_functionId, SE_SQ_DISTINCT, m_types.back().get(), in_resultScale, m_operand, m_environment));
            return *m_functions.back();
        }

        /// Feeds the values to a reset aggregate and reads its result as in_output.
        Bytes Run(ETValueExpr& io_function, const std::vector<Bytes>& in_values, std::unique_ptr<SqlTypeMetadata> in_output)
        {
            // An aggregate whose result was already computed refuses further values, so each run
            // has to begin with a reset. This is what lets one function be run several times.
            io_function.Reset();
            for (const Bytes& value : in_values)
            {
                m_operand->m_value = value;
                // Update takes no argument: it fetches the row's value through m_operand, which
                // must be set first.
                io_function.Update();
            }
            return Read(io_function, std::move(in_output));
        }

        // Does not reset, so it can be called again on the same aggregate. The first successful
        // read computes the result and later ones repeat it.
        Bytes Read(ETValueExpr& io_function, std::unique_ptr<SqlTypeMetadata> in_output)
        {
            ETDataRequest request(in_output.get(), true);
            request.GetSqlData()->SetNull(false);
            EXPECT_FALSE(io_function.RetrieveData(request));
            if (request.GetSqlData()->IsNull())
            {
                return std::nullopt;
            }
            const auto* bytes = static_cast<const std::uint8_t*>(request.GetSqlData()->GetBuffer());
            // The size comes from the holder, for fixed-size types as well, unlike
            // Harness::Result, where the caller names it.
            return std::vector<std::uint8_t>(bytes, bytes + request.GetSqlData()->GetLength());
        }

        // The manager and the context come before the functions in this list and so are destroyed
        // after them.
        DSI::MemoryManager m_memory;
        DSI::TestSupport::TestMemoryContext m_context;
        // Reaches the aggregates through the environment's pointer, so a test can set and clear it
        // between calls.
        std::atomic<bool> m_canceled{false};
        ETDistinctValueStore::Environment m_environment;
        SharedPtr<SettableValue> m_operand;
        std::vector<std::unique_ptr<SqlTypeMetadata>> m_types;
        std::vector<ETValueExprPtr> m_functions;
    };

    // Feeds 3, 1, 3, 2, 1 and NULL: the walk must give 1, 2, 3 in ascending order, leaving out the
    // repeats and the NULL.
    TEST(ETDistinctAggregateFnTest, WalksEachDistinctValueOnceInOrder)
    {
        DistinctFixture fixture;
        auto type = Typed(SQL_INTEGER);
        // Made directly rather than through the factory. It is declared after the fixture and the
        // type, so it is destroyed before both.
        SharedPtr<WalkRecorder> recorder(new WalkRecorder(fixture.m_operand, type.get(), fixture.m_environment));
        std::vector<Bytes> values = Ints(3, 1, 3, 2, 1);
        values.push_back(std::nullopt);
        EXPECT_EQ(3.0, As<double>(fixture.Run(*recorder, values, Typed(SQL_DOUBLE))));
        EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3}), recorder->m_walked);
        EXPECT_EQ(ET_NT_DISTINCT_AGGR_FN, recorder->GetNodeType());
        EXPECT_EQ(SE_SQ_DISTINCT, recorder->GetSetQuantifier());
        EXPECT_EQ(fixture.m_operand.Get(), recorder->GetChild(0));

        // The result is computed once: no further walk (the cancel flag is not even read),
        // no further values until a reset.
        fixture.m_canceled = true;
        // A new walk under a set cancel flag would raise an error, as
        // CancelEndsTheWalkWithoutAResult shows, so getting 3 again proves that the stored result
        // was used.
        EXPECT_EQ(3.0, As<double>(fixture.Read(*recorder, Typed(SQL_DOUBLE))));
        EXPECT_EQ(3u, recorder->m_walked.size());
        EXPECT_THROW(recorder->Update(), std::runtime_error);
        fixture.m_canceled = false;
        // Leaves only what the next walk records, so that the values of the first run cannot hide
        // a fault in the reset.
        recorder->m_walked.clear();
        // After the reset only the new values count: 7 and 7 give one distinct value, and nothing
        // of 1, 2, 3 remains.
        EXPECT_EQ(1.0, As<double>(fixture.Run(*recorder, Ints(7, 7), Typed(SQL_DOUBLE))));
        EXPECT_EQ((std::vector<std::int32_t>{7}), recorder->m_walked);
        // A null operand is refused on construction, not on the first update.
        EXPECT_THROW(WalkRecorder(ETValueExprPtr(), type.get(), fixture.m_environment), SEInvalidArgumentException);
    }

    // A canceled read must fail and store nothing. HY008 is the ODBC state for a canceled
    // operation.
    TEST(ETDistinctAggregateFnTest, CancelEndsTheWalkWithoutAResult)
    {
        DistinctFixture fixture;
        ETValueExpr& count = fixture.Make(SE_FUNCT_COUNT, Typed(SQL_INTEGER));
        count.Reset();
        fixture.m_operand->m_value = Of<std::int32_t>(5);
        count.Update();
        fixture.m_canceled = true;
        EXPECT_EQ("HY008", SqlStateOf([&] { fixture.Read(count, Typed(SQL_BIGINT)); }));
        fixture.m_canceled = false;
        // The same aggregate is read again without a reset and walks from the start: the value 5
        // is still there and is counted once.
        EXPECT_EQ(1u, As<std::uint64_t>(fixture.Read(count, Typed(SQL_BIGINT))));
    }

    // Each case repeats or omits values so that a plain aggregate would give another answer in
    // most of them, and the empty and NULL-only inputs pin down which families give 0 and which
    // give NULL.
    TEST(ETDistinctAggregateFnTest, FamiliesOverDistinctValues)
    {
        struct Case
        {
            const char* name;
            std::int32_t id;
            std::int16_t type;
            std::vector<Bytes> values;
            std::int16_t outputType;
            // nullopt stands for a NULL result. The BIGINT cases are dereferenced below without a
            // test, so they must all name a number.
            std::optional<double> expected;
        };
        // The values 2, 4, 4, 6 reduce to 2, 4, 6 with mean 4 and squared deviations 4 + 0 + 4 =
        // 8: VAR is 8 / 2 = 4, VAR_POP 8 / 3, and the deviations are their roots. With the
        // repeated 4 kept, VAR would be 8 / 3. A single distinct value leaves VAR a divisor of 0
        // and so NULL, while VAR_POP gives 0. TINYINT 255 and 1 average 128 only if read as
        // unsigned; as signed, 255 would be -1 and the average 0.
        const std::vector<Case> cases = {
            {"COUNT 1, 1, 2, NULL", SE_FUNCT_COUNT, SQL_INTEGER, {Of<std::int32_t>(1), Of<std::int32_t>(1), Of<std::int32_t>(2), std::nullopt}, SQL_BIGINT, 2},
            {"COUNT no rows", SE_FUNCT_COUNT, SQL_INTEGER, {}, SQL_BIGINT, 0},
            {"COUNT only NULL", SE_FUNCT_COUNT_STAR, SQL_INTEGER, {std::nullopt}, SQL_BIGINT, 0},
            {"SUM 1, 1, 2", SE_FUNCT_SUM, SQL_INTEGER, Ints(1, 1, 2), SQL_BIGINT, 3},
            {"SUM only NULL", SE_FUNCT_SUM, SQL_INTEGER, {std::nullopt}, SQL_DOUBLE, std::nullopt},
            {"AVG 1, 1, 2", SE_FUNCT_AVG, SQL_INTEGER, Ints(1, 1, 2), SQL_DOUBLE, 1.5},
            {"AVG none", SE_FUNCT_AVG, SQL_INTEGER, {}, SQL_DOUBLE, std::nullopt},
            {"VAR 2, 4, 4, 6", SE_FUNCT_VAR, SQL_INTEGER, Ints(2, 4, 4, 6), SQL_DOUBLE, 4.0},
            {"VAR_POP 2, 4, 4, 6", SE_FUNCT_VAR_POP, SQL_INTEGER, Ints(2, 4, 4, 6), SQL_DOUBLE, 2.6666666666666665},
            {"STDDEV 2, 4, 4, 6", SE_FUNCT_STDDEV, SQL_INTEGER, Ints(2, 4, 4, 6), SQL_DOUBLE, 2.0},
            {"STDDEV_POP 2, 4, 4, 6", SE_FUNCT_STDDEV_POP, SQL_INTEGER, Ints(2, 4, 4, 6), SQL_DOUBLE, 1.632993161855452},
            {"VAR one distinct value", SE_FUNCT_VAR, SQL_INTEGER, Ints(3, 3), SQL_DOUBLE, std::nullopt},
            {"VAR_POP one distinct value", SE_FUNCT_VAR_POP, SQL_INTEGER, Ints(3, 3), SQL_DOUBLE, 0.0},
            {"STDDEV_POP none", SE_FUNCT_STDDEV_POP, SQL_INTEGER, {std::nullopt}, SQL_DOUBLE, std::nullopt},
            {"unsigned TINYINT 255", SE_FUNCT_AVG, SQL_TINYINT, {Of<std::uint8_t>(255), Of<std::uint8_t>(1)}, SQL_DOUBLE, 128.0},
            {"DOUBLE -0.5, 0.25", SE_FUNCT_SUM, SQL_DOUBLE, {Of(-0.5), Of(0.25), Of(0.25)}, SQL_DOUBLE, -0.25},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // A fresh fixture for each case, so no values, types or memory carry over from the one
            // before.
            DistinctFixture fixture;
            // Only the TINYINT case is unsigned; the other types are made signed.
            ETValueExpr& function = fixture.Make(c.id, Typed(c.type, SQL_TINYINT == c.type));
            const Bytes result = fixture.Run(function, c.values, Typed(c.outputType));
            // This branch demands a value, so a sum that is expected to be NULL has to ask for
            // DOUBLE output, as the case "SUM only NULL" does.
            if (SQL_BIGINT == c.outputType)
            {
                ASSERT_TRUE(result.has_value());
                EXPECT_EQ(static_cast<std::uint64_t>(*c.expected), *As<std::uint64_t>(result));
            }
            else
            {
                // Compares without a tolerance, and two nullopts count as equal. The expected
                // values are therefore written with all their digits.
                EXPECT_EQ(c.expected, As<double>(result));
            }
        }
    }

    // Uses one fixture for several aggregates that share the operand. This works because Run
    // resets a function, feeds it and reads it before the next one is touched.
    TEST(ETDistinctAggregateFnTest, ExactAndIntervalFamilies)
    {
        DistinctFixture fixture;
        // Takes the number without its decimal point: 100 at scale 2 is 1.00.
        const auto decimal = [](std::int32_t in_unscaled) { return Of(TDWExactNumericType(in_unscaled, 2)); };
        ETValueExpr& average = fixture.Make(SE_FUNCT_AVG, Typed(SQL_NUMERIC, false, 2), 2);
        // Dereferences the value directly, so it fits only results that are not NULL.
        auto text = [](const Bytes& in_bytes) { return As<TDWExactNumericType>(in_bytes)->ToString(true); };
        // (1.00 + 2.00) / 2 = 1.50. With the repeated 2.00 the average would be 5.00 / 3, about
        // 1.67.
        EXPECT_EQ("1.50", text(fixture.Run(average, {decimal(100), decimal(200), decimal(200)}, Typed(SQL_NUMERIC, false, 2))));

        // (4 + 16 + 36 - 144 / 3) / 2 = 4 and its square root, at the result scale 3.
        ETValueExpr& variance = fixture.Make(SE_FUNCT_VAR, Typed(SQL_NUMERIC, false, 2), 3);
        EXPECT_EQ("4.000", text(fixture.Run(variance, {decimal(200), decimal(400), decimal(400), decimal(600)}, Typed(SQL_NUMERIC, false, 3))));
        ETValueExpr& deviation = fixture.Make(SE_FUNCT_STDDEV_POP, Typed(SQL_NUMERIC, false, 2), 3);
        // The population form divides by the count of 3 instead of 2: (56 - 48) / 3 = 2.667, whose
        // root is 1.633 at scale 3.
        EXPECT_EQ("1.633", text(fixture.Run(deviation, {decimal(200), decimal(400), decimal(400), decimal(600)}, Typed(SQL_NUMERIC, false, 3))));
        // The sample and population forms share one class, so the log string is where the
        // difference can be seen.
        EXPECT_EQ("ETStdDevDistinctExactNumAggrFn - Population", deviation.GetLogString().GetAsUTF8());

        ETValueExpr& hours = fixture.Make(SE_FUNCT_AVG, Typed(SQL_INTERVAL_HOUR, false, -1, 2));
        const Bytes oneHour = Of(TDWSingleFieldInterval(1, false));
        const Bytes twoHours = Of(TDWSingleFieldInterval(2, false));
        // The average of 1 and 2 hours is 1.5, and an hour interval has no field for the half, so
        // the result is cut to 1 hour.
        EXPECT_TRUE(SameValue<TDWSingleFieldInterval>(oneHour, fixture.Run(hours, {oneHour, twoHours, twoHours}, Typed(SQL_INTERVAL_HOUR, false, -1, 2))));

        ETValueExpr& seconds = fixture.Make(SE_FUNCT_SUM, Typed(SQL_INTERVAL_HOUR_TO_SECOND, false, 3, 2));
        // Whole seconds and fractions add up separately: 1 + 2 = 3 and 250 + 250 = 500, which is
        // 3.500 seconds at three fractional digits. The comparison uses the interval's own
        // equality, so padding bytes do not matter.
        EXPECT_TRUE(SameValue<TDWHourSecondInterval>(
            Of(TDWHourSecondInterval(0, 0, 3, 500, false)),
            fixture.Run(seconds, {Of(TDWHourSecondInterval(0, 0, 1, 250, false)), Of(TDWHourSecondInterval(0, 0, 2, 250, false))},
                        Typed(SQL_INTERVAL_HOUR_TO_SECOND, false, 3, 2))));
    }

    // Each addend fits in two digits, but 60 + 50 = 110 days needs three, so the sum has to be
    // refused with 22015, the state for an interval field overflow.
    TEST(ETDistinctAggregateFnTest, IntervalSumsKeepTheLeadingPrecision)
    {
        DistinctFixture fixture;
        ETValueExpr& days = fixture.Make(SE_FUNCT_SUM, Typed(SQL_INTERVAL_DAY, false, -1, 2));
        std::vector<std::string> parameters;
        EXPECT_EQ("22015", SqlStateOf([&] {
                      fixture.Run(days, {Of(TDWSingleFieldInterval(60, false)), Of(TDWSingleFieldInterval(50, false))},
                                  Typed(SQL_INTERVAL_DAY, false, -1, 2));
                  },
                  &parameters));
        // The only message parameter is the leading precision that was exceeded.
        EXPECT_EQ(std::vector<std::string>{"2"}, parameters);
        // 60 + 39 = 99 is the largest value two digits can hold. The same aggregate is used again,
        // so this also shows that the reset inside Run clears a failed sum.
        EXPECT_TRUE(SameValue<TDWSingleFieldInterval>(
            Of(TDWSingleFieldInterval(99, false)),
            fixture.Run(days, {Of(TDWSingleFieldInterval(60, false)), Of(TDWSingleFieldInterval(39, false))}, Typed(SQL_INTERVAL_DAY, false, -1, 2))));
    }

    // Two aggregates collect the same values under a budget of 1 MiB. The 150000 distinct values
    // of 8 bytes take 1200000 bytes for one aggregate alone, more than the 1048576 available, so
    // the values cannot all stay in memory.
    TEST(ETDistinctAggregateFnTest, AGroupLargerThanMemorySpills)
    {
        DistinctFixture fixture(1);
        ETValueExpr& count = fixture.Make(SE_FUNCT_COUNT, Typed(SQL_BIGINT));
        ETValueExpr& sum = fixture.Make(SE_FUNCT_SUM, Typed(SQL_BIGINT));
        count.Reset();
        sum.Reset();
        const std::int64_t distinct = 150000;
        std::int64_t expectedSum = 0;
        // 7919 and 150000 have no common factor, so the first 150000 steps hit every remainder
        // exactly once, in scattered order, and the second half repeats them. A value and its
        // repeat are thus 150000 rows apart, and the shift gives the range -75000 to 74999.
        for (std::int64_t i = 0; i < 2 * distinct; ++i)
        {
            // Every value twice, far apart.
            const std::int64_t value = (i * 7919) % distinct - distinct / 2;
            // Adds each value on its first appearance only, which gives the sum over distinct
            // values.
            if (i < distinct)
            {
                expectedSum += value;
            }
            fixture.m_operand->m_value = Of(value);
            // Both aggregates are updated for each row, so their stores grow side by side and
            // compete for the same budget.
            count.Update();
            sum.Update();
        }
        EXPECT_EQ(static_cast<std::uint64_t>(distinct), As<std::uint64_t>(fixture.Read(count, Typed(SQL_BIGINT))));
        EXPECT_EQ(expectedSum, As<std::int64_t>(fixture.Read(sum, Typed(SQL_BIGINT))));
        // The cast relies on the factory building an ETCountDistinctAggrFn for COUNT, which
        // EveryCellGivesItsClassOrTheArgumentError checks.
        auto* store = &static_cast<ETCountDistinctAggrFn&>(count).GetValueStore();
        // Without this check the test could pass with everything kept in memory and would say
        // nothing about spilling.
        EXPECT_TRUE(store->HasSpilled());
    }

    // Walks the store through its required order: append a cell, write its data, move to it, then
    // retrieve. Each step taken too early must be refused.
    TEST(ETDistinctAggregateFnTest, StoreRefusesOutOfOrderUse)
    {
        DistinctFixture fixture;
        auto type = Typed(SQL_INTEGER);
        ETDistinctValueStore store(type.get(), 16384, 8, fixture.m_environment);
        ETDataRequest request(type.get(), true);
        // There is no cell to write into until AppendCell has been called.
        EXPECT_THROW(store.WriteData(request.GetSqlData(), 0), SEInvalidOperationException);
        EXPECT_THROW(store.RetrieveValue(request), SEInvalidOperationException);
        // Moving in an empty store is no error, just false, and the store still accepts a value
        // afterwards.
        EXPECT_FALSE(store.MoveToNext());
        store.AppendCell();
        std::int32_t value = 9;
        std::memcpy(request.GetSqlData()->GetBuffer(), &value, sizeof(value));
        store.WriteData(request.GetSqlData(), 0);
        EXPECT_TRUE(store.MoveToNext());
        store.RetrieveValue(request);
        EXPECT_EQ(9, *static_cast<const std::int32_t*>(request.GetSqlData()->GetBuffer()));
        store.Clear();
        // Clearing also drops the position, so a value that could be read a moment ago no longer
        // can.
        EXPECT_THROW(store.RetrieveValue(request), SEInvalidOperationException);
    }

    /// What the DISTINCT factory must build for a cell; void: SEInvalidArgumentException.
    template <typename I>
    std::type_index DistinctNumberClass(std::int32_t in_id)
    {
        // The COUNT functions never get here, as ExpectedDistinctClass answers them first. The
        // results are computed as double except for SUM, whose accumulator type depends on the
        // operand.
        switch (in_id)
        {
            case SE_FUNCT_AVG:
                return typeid(ETAvgDistinctAggrFn<double, I>);
            case SE_FUNCT_SUM:
                return typeid(ETSumDistinctAggrFn<SumAccumulator<I>, I>);
            case SE_FUNCT_VAR:
            // The sample and population forms give the same class; the factory test tells them
            // apart by the log string.
            case SE_FUNCT_VAR_POP:
                return typeid(ETVarDistinctAggrFn<double, I>);
            // Within the ids that the factory test passes, only STDDEV and STDDEV_POP are left
            // here.
            default:
                return typeid(ETStdDevDistinctAggrFn<double, I>);
        }
    }

    // HasSeconds picks the classes made for intervals with a seconds field. The others use the
    // general templates, with the interval as both result and operand type.
    template <typename T, bool HasSeconds>
    std::type_index DistinctIntervalClass(std::int32_t in_id)
    {
        if (SE_FUNCT_AVG == in_id)
        {
            return HasSeconds ? std::type_index(typeid(ETAvgDistinctIntervalSecondAggrFn<T>)) : std::type_index(typeid(ETAvgDistinctAggrFn<T, T>));
        }
        if (SE_FUNCT_SUM == in_id)
        {
            return HasSeconds ? std::type_index(typeid(ETSumDistinctIntervalSecondAggrFn<T>)) : std::type_index(typeid(ETSumDistinctAggrFn<T, T>));
        }
        // Variance and deviation have no interval form, so void tells the test to expect the
        // argument error.
        return typeid(void);
    }

    // Restates the factory's choice as a plain table, independent of the factory's code. A new
    // type or function has to be entered here as well.
    std::type_index ExpectedDistinctClass(std::int32_t in_id, std::int16_t in_type, bool in_isUnsigned)
    {
        // Must come before the switch: COUNT takes any type, also those such as character or date
        // for which the switch gives void.
        if ((SE_FUNCT_COUNT == in_id) || (SE_FUNCT_COUNT_STAR == in_id))
        {
            return typeid(ETCountDistinctAggrFn);
        }
        switch (in_type)
        {
            case SQL_BIT:
                // BIT is summed as an unsigned byte whatever the unsigned flag says; the flag
                // matters only for the four integer types below.
                return DistinctNumberClass<unsigned char>(in_id);
            case SQL_TINYINT:
                return in_isUnsigned ? DistinctNumberClass<unsigned char>(in_id) : DistinctNumberClass<signed char>(in_id);
            case SQL_SMALLINT:
                return in_isUnsigned ? DistinctNumberClass<unsigned short>(in_id) : DistinctNumberClass<short>(in_id);
            case SQL_INTEGER:
                return in_isUnsigned ? DistinctNumberClass<unsigned int>(in_id) : DistinctNumberClass<int>(in_id);
            case SQL_BIGINT:
                return in_isUnsigned ? DistinctNumberClass<std::uint64_t>(in_id) : DistinctNumberClass<std::int64_t>(in_id);
            case SQL_REAL:
                return DistinctNumberClass<float>(in_id);
            case SQL_FLOAT:
            case SQL_DOUBLE:
                return DistinctNumberClass<double>(in_id);
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                // Exact numbers stay exact in the result. Variance and deviation have classes of
                // their own instead of the double templates.
                switch (in_id)
                {
                    case SE_FUNCT_AVG:
                        return typeid(ETAvgDistinctAggrFn<TDWExactNumericType, TDWExactNumericType>);
                    case SE_FUNCT_SUM:
                        return typeid(ETSumDistinctAggrFn<TDWExactNumericType, TDWExactNumericType>);
                    case SE_FUNCT_VAR:
                    case SE_FUNCT_VAR_POP:
                        return typeid(ETVarDistinctExactNumAggrFn);
                    default:
                        return typeid(ETStdDevDistinctExactNumAggrFn);
                }
            case SQL_INTERVAL_YEAR:
            case SQL_INTERVAL_MONTH:
            case SQL_INTERVAL_DAY:
            case SQL_INTERVAL_HOUR:
            case SQL_INTERVAL_MINUTE:
                // The five types with a single field share one value class, so they also share
                // their aggregate classes.
                return DistinctIntervalClass<TDWSingleFieldInterval, false>(in_id);
            case SQL_INTERVAL_YEAR_TO_MONTH:
                return DistinctIntervalClass<TDWYearMonthInterval, false>(in_id);
            case SQL_INTERVAL_DAY_TO_HOUR:
                return DistinctIntervalClass<TDWDayHourInterval, false>(in_id);
            case SQL_INTERVAL_DAY_TO_MINUTE:
                return DistinctIntervalClass<TDWDayMinuteInterval, false>(in_id);
            case SQL_INTERVAL_HOUR_TO_MINUTE:
                return DistinctIntervalClass<TDWHourMinuteInterval, false>(in_id);
            case SQL_INTERVAL_SECOND:
                return DistinctIntervalClass<TDWSecondInterval, true>(in_id);
            case SQL_INTERVAL_DAY_TO_SECOND:
                return DistinctIntervalClass<TDWDaySecondInterval, true>(in_id);
            case SQL_INTERVAL_HOUR_TO_SECOND:
                return DistinctIntervalClass<TDWHourSecondInterval, true>(in_id);
            case SQL_INTERVAL_MINUTE_TO_SECOND:
                return DistinctIntervalClass<TDWMinuteSecondInterval, true>(in_id);
            default:
                // Character, binary, GUID, date, time and timestamp operands end here: of the
                // functions tested, they can only be counted.
                return typeid(void);
        }
    }

    // Goes through 8 functions, 33 types and both signs, 528 cells in all, and compares the class
    // made with the expected one. A cell without a class must raise SEInvalidArgumentException and
    // never return something else.
    TEST(ETAggrFnFactoryTest, EveryCellGivesItsClassOrTheArgumentError)
    {
        const std::vector<std::int16_t> types = {
            SQL_BIT, SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER, SQL_BIGINT, SQL_REAL, SQL_FLOAT, SQL_DOUBLE, SQL_NUMERIC, SQL_DECIMAL,
            SQL_CHAR, SQL_VARCHAR, SQL_WLONGVARCHAR, SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY, SQL_GUID, SQL_TYPE_DATE,
            SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP, SQL_INTERVAL_YEAR, SQL_INTERVAL_MONTH, SQL_INTERVAL_DAY, SQL_INTERVAL_HOUR,
            SQL_INTERVAL_MINUTE, SQL_INTERVAL_SECOND, SQL_INTERVAL_YEAR_TO_MONTH, SQL_INTERVAL_DAY_TO_HOUR, SQL_INTERVAL_DAY_TO_MINUTE,
            SQL_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL_HOUR_TO_MINUTE, SQL_INTERVAL_HOUR_TO_SECOND, SQL_INTERVAL_MINUTE_TO_SECOND};
        DistinctFixture fixture;
        for (const std::int32_t id : {SE_FUNCT_AVG, SE_FUNCT_COUNT, SE_FUNCT_COUNT_STAR, SE_FUNCT_STDDEV, SE_FUNCT_STDDEV_POP, SE_FUNCT_SUM,
                                      SE_FUNCT_VAR, SE_FUNCT_VAR_POP})
        {
            for (const std::int16_t type : types)
            {
                for (const bool isUnsigned : {false, true})
                {
                    // Names the cell in any failure message, as the loops would otherwise not show
                    // which one failed.
                    SCOPED_TRACE("id " + std::to_string(id) + " type " + std::to_string(type) + (isUnsigned ? " unsigned" : ""));
                    // Declared before the function in the same scope, so the type is still there
                    // when the aggregate is destroyed.
                    auto metadata = Typed(type, isUnsigned);
                    const std::type_index expected = ExpectedDistinctClass(id, type, isUnsigned);
                    if (typeid(void) == expected)
                    {
                        EXPECT_THROW(ETAggrFnFactory::MakeNewAggrFn(id, SE_SQ_DISTINCT, metadata.get(), 0, fixture.m_operand, fixture.m_environment),
                                     SEInvalidArgumentException);
                        continue;
                    }
                    const ETValueExprPtr function = ETAggrFnFactory::MakeNewAggrFn(id, SE_SQ_DISTINCT, metadata.get(), 0, fixture.m_operand,
                                                                                   fixture.m_environment);
                    // typeid of a reference to a polymorphic object gives its run-time class, here
                    // the one the factory chose, not ETValueExpr.
                    const ETValueExpr& made = *function;
                    EXPECT_EQ(expected, std::type_index(typeid(made)));
                    const std::string text = function->GetLogString().GetAsUTF8();
                    // Only some log strings carry a suffix after " - ". Those must say Population
                    // exactly for the two _POP functions; the rest are not checked here.
                    if (std::string::npos != text.find(" - "))
                    {
                        EXPECT_EQ((SE_FUNCT_VAR_POP == id) || (SE_FUNCT_STDDEV_POP == id), std::string::npos != text.find("Population"));
                    }
                }
            }
        }
        auto metadata = Typed(SQL_INTEGER);
        // MAX and MIN have no DISTINCT class of their own in this factory. The explicit
        // std::int32_t gives the braced list a single element type, which the loop needs.
        for (const std::int32_t id : {std::int32_t{SE_FUNCT_MAX}, std::int32_t{SE_FUNCT_MIN}, std::int32_t{10}})
        {
            try
            {
                ETAggrFnFactory::MakeNewAggrFn(id, SE_SQ_DISTINCT, metadata.get(), 0, fixture.m_operand, fixture.m_environment);
                // Reached only when nothing was thrown, and prints the id that was wrongly
                // accepted.
                ADD_FAILURE() << id;
            }
            catch (const std::runtime_error& e)
            {
                // The error must name the offending id, so the text is compared and not only the
                // exception type.
                EXPECT_NE(std::string::npos, std::string(e.what()).find("Invalid enum value " + std::to_string(id)));
            }
        }
        // SUM over an integer is a valid cell with DISTINCT, so here the quantifier ALL alone
        // causes the refusal.
        EXPECT_THROW(ETAggrFnFactory::MakeNewAggrFn(SE_FUNCT_SUM, SE_SQ_ALL, metadata.get(), 0, fixture.m_operand, fixture.m_environment),
                     std::runtime_error);
    }
}
