// The hash aggregate factory, cell by cell: every function id over every SQL type with and
// without the unsigned flag gives the class this file lists (written out separately from
// the factory's table) or the argument error.

#include <sqlext.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "AggregateTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETAvgHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETCountHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeCharHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETExtremeHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETHashAggrFnFactory.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETSumHashAggrFn.h"
#include "SQLEngine/Executor/ETree/Aggregate/ETVarHashAggrFn.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;
using namespace Kelvo::SQLEngine::AggregateTesting;
using namespace Kelvo::Support;

namespace
{
    /// Every type a column may have here, and one the engine does not know.
    const std::vector<std::int16_t> ALL_TYPES = {
        SQL_BIT, SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER, SQL_BIGINT, SQL_REAL, SQL_FLOAT, SQL_DOUBLE, SQL_NUMERIC, SQL_DECIMAL,
        SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR, SQL_WCHAR, SQL_WVARCHAR, SQL_WLONGVARCHAR, SQL_BINARY, SQL_VARBINARY,
        SQL_LONGVARBINARY, SQL_GUID, SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP, SQL_INTERVAL_YEAR, SQL_INTERVAL_MONTH,
        SQL_INTERVAL_DAY, SQL_INTERVAL_HOUR, SQL_INTERVAL_MINUTE, SQL_INTERVAL_SECOND, SQL_INTERVAL_YEAR_TO_MONTH,
        SQL_INTERVAL_DAY_TO_HOUR, SQL_INTERVAL_DAY_TO_MINUTE, SQL_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL_HOUR_TO_MINUTE,
        SQL_INTERVAL_HOUR_TO_SECOND, SQL_INTERVAL_MINUTE_TO_SECOND};

    /// The class of an aggregate over binary numbers read as I.
    template <typename I>
    std::type_index NumberClass(std::int32_t in_functionId)
    {
        // The default arm answers MIN for any id not listed above it, COUNT and COUNT(*) included.
        // That holds only because ExpectedHashClass answers both counts before it looks at the
        // type; a new function id needs its own case here, or it is expected to build a MIN.
        switch (in_functionId)
        {
            case SE_FUNCT_AVG:
                return typeid(ETAvgHashAggrFn<double, I>);
            case SE_FUNCT_SUM:
                return typeid(ETSumHashAggrFn<SumAccumulator<I>, I>);
            case SE_FUNCT_VAR:
            case SE_FUNCT_VAR_POP:
                return typeid(ETVarHashAggrFn<double, I>);
            case SE_FUNCT_STDDEV:
            case SE_FUNCT_STDDEV_POP:
                return typeid(ETStdDevHashAggrFn<double, I>);
            case SE_FUNCT_MAX:
                return typeid(ETMaxHashAggrFn<I>);
            default:
                return typeid(ETMinHashAggrFn<I>);
        }
    }

    /// The class of AVG, SUM, MAX or MIN over an interval T; void for VAR and STDDEV.
    template <typename T, bool HasSeconds>
    std::type_index IntervalClass(std::int32_t in_functionId)
    {
        // MIN has its own case here, unlike in NumberClass, because the default must stay free for
        // the functions that have no interval form.
        switch (in_functionId)
        {
            case SE_FUNCT_AVG:
                // HasSeconds picks the class at run time through an ordinary conditional, so both
                // arms are compiled for each T. The interval-second templates must therefore also
                // instantiate for intervals without a seconds field.
                return HasSeconds ? std::type_index(typeid(ETAvgIntervalSecondHashAggrFn<T>)) : std::type_index(typeid(ETAvgHashAggrFn<T, T>));
            case SE_FUNCT_SUM:
                return HasSeconds ? std::type_index(typeid(ETSumIntervalSecondHashAggrFn<T>)) : std::type_index(typeid(ETSumHashAggrFn<T, T>));
            case SE_FUNCT_MAX:
                return typeid(ETMaxHashAggrFn<T>);
            case SE_FUNCT_MIN:
                return typeid(ETMinHashAggrFn<T>);
            default:
                return typeid(void);
        }
    }

    // The class of MAX or MIN over T, and void for every other function. void can serve as the
    // "must throw" mark because no aggregate object can have that type.
    template <typename T>
    std::type_index ExtremeOnly(std::int32_t in_functionId)
    {
        if (SE_FUNCT_MAX == in_functionId)
        {
            return typeid(ETMaxHashAggrFn<T>);
        }
        return (SE_FUNCT_MIN == in_functionId) ? std::type_index(typeid(ETMinHashAggrFn<T>)) : std::type_index(typeid(void));
    }

    /// What the hash factory must build; void: SEInvalidArgumentException.
    std::type_index ExpectedHashClass(std::int32_t in_functionId, std::int16_t in_type, bool in_isUnsigned)
    {
        // Both counts are answered before the type is examined, so they are expected to build even
        // over types that every other function refuses, such as SQL_GUID. The template argument
        // separates them: 1 counts the non-NULL values of a column, 2 counts rows.
        if (SE_FUNCT_COUNT == in_functionId)
        {
            return typeid(ETCountHashAggrFn<1>);
        }
        if (SE_FUNCT_COUNT_STAR == in_functionId)
        {
            return typeid(ETCountHashAggrFn<2>);
        }
        const bool isExtreme = (SE_FUNCT_MAX == in_functionId) || (SE_FUNCT_MIN == in_functionId);
        switch (in_type)
        {
            // The unsigned flag changes the expected class for TINYINT, SMALLINT, INTEGER and
            // BIGINT alone. A BIT is read as unsigned char either way, and the remaining types
            // ignore the flag, so their two cells expect the same class.
            case SQL_BIT:
                return NumberClass<unsigned char>(in_functionId);
            case SQL_TINYINT:
                return in_isUnsigned ? NumberClass<unsigned char>(in_functionId) : NumberClass<signed char>(in_functionId);
            case SQL_SMALLINT:
                return in_isUnsigned ? NumberClass<unsigned short>(in_functionId) : NumberClass<short>(in_functionId);
            case SQL_INTEGER:
                return in_isUnsigned ? NumberClass<unsigned int>(in_functionId) : NumberClass<int>(in_functionId);
            case SQL_BIGINT:
                return in_isUnsigned ? NumberClass<std::uint64_t>(in_functionId) : NumberClass<std::int64_t>(in_functionId);
            case SQL_REAL:
                return NumberClass<float>(in_functionId);
            case SQL_FLOAT:
            case SQL_DOUBLE:
                return NumberClass<double>(in_functionId);
            case SQL_NUMERIC:
            case SQL_DECIMAL:
                // Exact numerics accumulate in their own type instead of double, for the variances
                // too, which is why they cannot go through NumberClass.
                switch (in_functionId)
                {
                    case SE_FUNCT_AVG:
                        return typeid(ETAvgHashAggrFn<TDWExactNumericType, TDWExactNumericType>);
                    case SE_FUNCT_SUM:
                        return typeid(ETSumHashAggrFn<TDWExactNumericType, TDWExactNumericType>);
                    case SE_FUNCT_VAR:
                    case SE_FUNCT_VAR_POP:
                        return typeid(ETVarHashAggrFn<TDWExactNumericType, TDWExactNumericType>);
                    case SE_FUNCT_STDDEV:
                    case SE_FUNCT_STDDEV_POP:
                        return typeid(ETStdDevHashAggrFn<TDWExactNumericType, TDWExactNumericType>);
                    default:
                        return ExtremeOnly<TDWExactNumericType>(in_functionId);
                }
            case SQL_CHAR:
            case SQL_VARCHAR:
            case SQL_LONGVARCHAR:
            case SQL_WCHAR:
            case SQL_WVARCHAR:
            case SQL_WLONGVARCHAR:
            case SQL_BINARY:
            case SQL_VARBINARY:
                // MAX and MIN share one class here, so the type check cannot tell a MAX built for
                // a MIN. The comparison of GetFunctionID in the test closes that gap.
                return isExtreme ? std::type_index(typeid(ETExtremeCharHashAggrFn)) : std::type_index(typeid(void));
            case SQL_TYPE_DATE:
                return ExtremeOnly<TDWDate>(in_functionId);
            case SQL_TYPE_TIME:
                return ExtremeOnly<TDWTime>(in_functionId);
            case SQL_TYPE_TIMESTAMP:
                return ExtremeOnly<TDWTimestamp>(in_functionId);
            // The five single-field intervals without seconds share one data type, so YEAR and
            // MINUTE expect the same class. SQL_INTERVAL_SECOND is also a single field but has a
            // data type of its own and takes the seconds variants of AVG and SUM.
            case SQL_INTERVAL_YEAR:
            case SQL_INTERVAL_MONTH:
            case SQL_INTERVAL_DAY:
            case SQL_INTERVAL_HOUR:
            case SQL_INTERVAL_MINUTE:
                return IntervalClass<TDWSingleFieldInterval, false>(in_functionId);
            case SQL_INTERVAL_YEAR_TO_MONTH:
                return IntervalClass<TDWYearMonthInterval, false>(in_functionId);
            case SQL_INTERVAL_DAY_TO_HOUR:
                return IntervalClass<TDWDayHourInterval, false>(in_functionId);
            case SQL_INTERVAL_DAY_TO_MINUTE:
                return IntervalClass<TDWDayMinuteInterval, false>(in_functionId);
            case SQL_INTERVAL_HOUR_TO_MINUTE:
                return IntervalClass<TDWHourMinuteInterval, false>(in_functionId);
            case SQL_INTERVAL_SECOND:
                return IntervalClass<TDWSecondInterval, true>(in_functionId);
            case SQL_INTERVAL_DAY_TO_SECOND:
                return IntervalClass<TDWDaySecondInterval, true>(in_functionId);
            case SQL_INTERVAL_HOUR_TO_SECOND:
                return IntervalClass<TDWHourSecondInterval, true>(in_functionId);
            case SQL_INTERVAL_MINUTE_TO_SECOND:
                return IntervalClass<TDWMinuteSecondInterval, true>(in_functionId);
            // SQL_LONGVARBINARY and SQL_GUID from ALL_TYPES end here: only the two counts accept
            // them. A type added to ALL_TYPES without a case above is likewise expected to throw.
            default:
                return typeid(void);
        }
    }

    // Walks function id, type and unsigned flag in three nested loops and compares each result
    // with ExpectedHashClass. A void answer demands the exception; any other answer demands an
    // object of exactly that class. Two ids outside the enumeration follow at the end.
    TEST(ETHashAggrFnFactoryTest, EveryCellGivesItsClassOrTheArgumentError)
    {
        int built = 0;
        // The ids are walked as plain integers, so AVG must stay the lowest and VAR_POP the
        // highest. A function id placed outside that range would go unchecked.
        for (std::int32_t id = SE_FUNCT_AVG; id <= SE_FUNCT_VAR_POP; ++id)
        {
            for (const std::int16_t type : ALL_TYPES)
            {
                for (const bool isUnsigned : {false, true})
                {
                    SCOPED_TRACE("id " + std::to_string(id) + " type " + std::to_string(type) + (isUnsigned ? " unsigned" : ""));
                    auto metadata = Metadata(type, isUnsigned);
                    const auto column = KelvoTest::Column(u"x", type);
                    const std::type_index expected = ExpectedHashClass(id, type, isUnsigned);
                    if (typeid(void) == expected)
                    {
                        EXPECT_THROW(ETHashAggrFnFactory::MakeNewHashAggrFn(id, SE_SQ_ALL, metadata.get(), column.Get()), SEInvalidArgumentException);
                        continue;
                    }
                    const auto function = ETHashAggrFnFactory::MakeNewHashAggrFn(id, SE_SQ_ALL, metadata.get(), column.Get());
                    // The fatal form is needed: it leaves the test at once, where a mere
                    // expectation would go on to dereference the null pointer.
                    ASSERT_NE(nullptr, function);
                    // typeid applied to a reference to a polymorphic object gives the class of the
                    // object itself. Applied to the pointer, it would give the pointer's static
                    // type and match no cell.
                    const ETHashAggregateFn& made = *function;
                    EXPECT_EQ(expected, std::type_index(typeid(made)));
                    EXPECT_EQ(id, function->GetFunctionID());
                    // The cast succeeds just for objects that are, or derive from, the variance
                    // over double input. For instance, a variance over INTEGER is
                    // ETVarHashAggrFn<double, int> and passes by; the log text below covers such
                    // instances.
                    if (const auto* variance = dynamic_cast<const ETVarHashAggrFn<double, double>*>(&made))
                    {
                        EXPECT_EQ((SE_FUNCT_VAR_POP == id) || (SE_FUNCT_STDDEV_POP == id), variance->IsPopulation());
                    }
                    // The log text names the kind of variance after " - ", as in "ETStdDevAggrFn -
                    // Population". This reaches variances of any input type without naming their
                    // classes.
                    if (std::string(function->GetLogString().GetAsUTF8()).find(" - ") != std::string::npos)
                    {
                        const bool population = std::string(function->GetLogString().GetAsUTF8()).find("Population") != std::string::npos;
                        EXPECT_EQ((SE_FUNCT_VAR_POP == id) || (SE_FUNCT_STDDEV_POP == id), population);
                    }
                    ++built;
                }
            }
        }
        // Keeps the loops from passing while checking little. The counts alone fill 2 functions x
        // 36 types x 2 flags = 144 cells, so the bound also needs a good part of the other
        // functions to have been built.
        EXPECT_GT(built, 300);
        auto metadata = Metadata(SQL_INTEGER);
        // An id outside the enumeration is told apart from an unsupported type by its message,
        // which must contain the number, for example "Invalid enum value 10". EXPECT_THROW would
        // not show the text, hence the try block.
        for (const std::int32_t id : {10, -1})
        {
            try
            {
                ETHashAggrFnFactory::MakeNewHashAggrFn(id, SE_SQ_ALL, metadata.get(), nullptr);
                // Reached only when the call returns normally; without it a silently accepted id
                // would pass.
                ADD_FAILURE() << "id " << id;
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_NE(std::string::npos, std::string(e.what()).find("Invalid enum value " + std::to_string(id)));
            }
        }
    }

    // Builds the wrapper from an aggregate node instead of loose arguments and checks what has to
    // survive the trip: the kind of function, its set quantifier and the operand.
    TEST(ETHashAggrFnFactoryTest, WrapsTheAggregateOfANode)
    {
        struct Case
        {
            std::int32_t id;
            std::int32_t quantifier;
            std::int16_t type;
            // The text is not always the class name: the standard deviation built for STDDEV_POP
            // over DOUBLE logs as "ETStdDevAggrFn - Population", without "Hash".
            const char* logText;
            // The quantifier the built function reports, which may differ from the node's. MAX
            // DISTINCT over VARBINARY turns into ALL, while MAX DISTINCT over INTEGER stays
            // DISTINCT.
            std::int32_t functionQuantifier;
        };
        // MAX and MIN of values of any length count as ALL: DISTINCT changes nothing there.
        const std::vector<Case> cases = {
            {SE_FUNCT_MIN, SE_SQ_ALL, SQL_WVARCHAR, "ETExtremeCharHashAggrFn", SE_SQ_ALL},
            {SE_FUNCT_MAX, SE_SQ_DISTINCT, SQL_VARBINARY, "ETExtremeCharHashAggrFn", SE_SQ_ALL},
            {SE_FUNCT_MAX, SE_SQ_DISTINCT, SQL_INTEGER, "ETMaxHashAggrFn", SE_SQ_DISTINCT},
            {SE_FUNCT_STDDEV_POP, SE_SQ_ALL, SQL_DOUBLE, "ETStdDevAggrFn - Population", SE_SQ_ALL},
            {SE_FUNCT_COUNT, SE_SQ_ALL, SQL_VARCHAR, "ETCountHashAggrFn", SE_SQ_ALL},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.logText);
            const auto column = KelvoTest::Column(u"x", c.type);
            const AEAggrFunction node(c.id, static_cast<SESetQuantifier>(c.quantifier), column, nullptr);
            SharedPtr<SettableValue> operand(new SettableValue());
            const auto wrapper = ETHashAggrFnFactory::MakeNewHashAggrFnWrapper(node, operand);
            EXPECT_EQ(c.logText, wrapper->GetLogString().GetAsUTF8());
            EXPECT_EQ(c.functionQuantifier, wrapper->GetFunction().GetSetQuantifier());
            // Compares addresses: the wrapper's child must be the very operand passed in, since a
            // caller changes that object between rows.
            EXPECT_EQ(operand.Get(), wrapper->GetChild(0));
        }
    }
}
