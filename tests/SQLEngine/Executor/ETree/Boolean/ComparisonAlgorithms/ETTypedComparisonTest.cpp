/*
 * Checks the comparison nodes that ETComparisonFactory builds for SQL values, running =, <>, >,
 * >=, < and <= over operand pairs whose order is known. Test tables hold one order or answer set
 * per pair; Pair makes the operands, Fixture::Compare builds, opens and evaluates the node, and
 * the result is matched against the entry at the same position as the operator in KINDS. Separate
 * tests cover NULL operands, a retrieval that throws, and the floating point rules for NaN,
 * infinities, signed zero and neighbouring values.
 */
#include <gtest/gtest.h>

#include <sqlext.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

#include "ETComparisonTestSupport.h"
#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFactory.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETComparisonValueTypes.h"

namespace Kelvo::SQLEngine::TypedComparisonTests
{
    namespace
    {
        using ETTesting::Metadata;
        using ETTesting::Value;
        using Operands = std::pair<ETValueExprPtr, ETValueExprPtr>;

        // The order here is shared with AnswersOfOrder and with every m_answers array: entry k of
        // an answer array belongs to KINDS[k]. Reordering one without the others pairs operators
        // with the wrong answers.
        constexpr std::array<SEComparisonType, 6> KINDS = {SE_COMP_EQ, SE_COMP_NE, SE_COMP_GT, SE_COMP_GE, SE_COMP_LT, SE_COMP_LE};

        /// The answers of =, <>, >, >=, <, <= for operands that order as in_order (-1, 0, 1).
        std::array<bool, 6> AnswersOfOrder(int in_order)
        {
            // For in_order -1 this gives {false, true, false, false, true, true}: only <>, < and
            // <= hold for a smaller left operand.
            return {in_order == 0, in_order != 0, in_order > 0, in_order >= 0, in_order < 0, in_order <= 0};
        }

        // Returns a factory rather than the operands themselves. The values are captured by copy,
        // so each call makes two new value nodes and no comparison inherits state, such as
        // retrieval counts, from the one before it.
        template <typename T>
        std::function<Operands()> Pair(T in_left, T in_right)
        {
            return [=]() { return Operands(Value<T>(in_left), Value<T>(in_right)); };
        }

        // Holds the column metadata and the functor hook that the factory takes by pointer. Both
        // are members, so they outlive the nodes, which live only inside Compare.
        struct Fixture
        {
            DSI::DSIColumnMetadata m_column{Support::SharedPtr<DSI::ICollation>(new DSI::DSIBinaryCollation())};
            DSIExtOperatorFunctorFactory m_hook;

            ETBoolean Compare(SEComparisonType in_kind, std::int16_t in_sqlType, bool in_isUnsigned, Operands in_operands)
            {
                // Declared before the node so that it is destroyed after it; the factory receives
                // only a raw pointer.
                auto metadata = Metadata(in_sqlType, in_isUnsigned);
                std::unique_ptr<ETBooleanExpr> node = ETComparisonFactory::MakeNewComparison(
                    in_kind, metadata.get(), &m_column, in_operands.first, in_operands.second, &m_hook, false);
                // Compare opens the node before evaluating it and evaluates it twice, so a
                // retrieval count read by the caller afterwards covers two evaluations.
                node->Open();
                const ETBoolean result = node->Evaluate();
                // A second evaluation of the same row answers alike.
                EXPECT_EQ(result, node->Evaluate());
                return result;
            }
        };

        // One row of the truth table: the SQL type and signedness select the comparison,
        // m_operands builds a new pair on demand, and m_answers lists the results in the order of
        // KINDS.
        struct OrderCase
        {
            const char* m_name;
            std::int16_t m_sqlType;
            bool m_isUnsigned;
            std::function<Operands()> m_operands;
            std::array<bool, 6> m_answers;
        };

        // The value initialisation zeroes the other fields, so two of these differ in Data1 alone
        // and order by it.
        Support::TDWGuid Guid(std::uint32_t in_data1)
        {
            SQLGUID raw{};
            raw.Data1 = in_data1;
            return Support::TDWGuid(raw);
        }

        /// A zero interval with its sign flag set, as a row buffer may hold it.
        Support::TDWSingleFieldInterval NegativeZeroInterval()
        {
            Support::TDWSingleFieldInterval value(0, false);
            // The flag is set on the finished value, so the result carries a zero magnitude and a
            // raised sign whatever the constructor does with its arguments.
            value.IsNegative = true;
            return value;
        }

        TEST(ETTypedComparison, TruthTableOfEveryValueType)
        {
            using namespace Support;
            // The C++ type given to Pair has to fit the SQL type and the unsigned flag of its row.
            // The byte 200 shows why the flag matters: read as signed it is 200 - 256 = -56 and
            // lies below 100, read as unsigned it lies above. Most rows state an order through
            // AnswersOfOrder. The row of two GUIDs with equal data but different valid flags
            // spells its answers out, since no order gives them: the two are unequal, yet none of
            // >, >=, < and <= holds.
            const std::vector<OrderCase> cases = {
                {"tinyint byte 200 signed is -56", SQL_TINYINT, false, Pair<std::int8_t>(static_cast<std::int8_t>(200), 100), AnswersOfOrder(-1)},
                {"tinyint byte 200 unsigned", SQL_TINYINT, true, Pair<std::uint8_t>(200, 100), AnswersOfOrder(1)},
                {"bit as unsigned byte", SQL_BIT, false, Pair<std::uint8_t>(1, 0), AnswersOfOrder(1)},
                {"smallint", SQL_SMALLINT, false, Pair<std::int16_t>(-1, 1), AnswersOfOrder(-1)},
                {"smallint unsigned", SQL_SMALLINT, true, Pair<std::uint16_t>(65535, 1), AnswersOfOrder(1)},
                {"integer equal", SQL_INTEGER, false, Pair<std::int32_t>(-5, -5), AnswersOfOrder(0)},
                {"integer unsigned max", SQL_INTEGER, true, Pair<std::uint32_t>(4294967295U, 1), AnswersOfOrder(1)},
                {"bigint -1 < 0", SQL_BIGINT, false, Pair<std::int64_t>(-1, 0), AnswersOfOrder(-1)},
                {"bigint unsigned max", SQL_BIGINT, true, Pair<std::uint64_t>(std::numeric_limits<std::uint64_t>::max(), 0), AnswersOfOrder(1)},
                {"real", SQL_REAL, false, Pair<float>(1.5F, 1.5F), AnswersOfOrder(0)},
                {"float is double", SQL_FLOAT, false, Pair<double>(1.0, 2.0), AnswersOfOrder(-1)},
                {"double", SQL_DOUBLE, false, Pair<double>(2.0, 1.0), AnswersOfOrder(1)},
                {"numeric 1.0 = 1.00", SQL_NUMERIC, false, Pair(TDWExactNumericType(std::int32_t{10}, 1), TDWExactNumericType(std::int32_t{100}, 2)), AnswersOfOrder(0)},
                {"decimal -1 < 0", SQL_DECIMAL, false, Pair(TDWExactNumericType(std::int32_t{-1}), TDWExactNumericType(std::int32_t{0})), AnswersOfOrder(-1)},
                {"date negative year first", SQL_TYPE_DATE, false, Pair(TDWDate(-5, 1, 1), TDWDate(1, 1, 1)), AnswersOfOrder(-1)},
                {"date (ODBC 2 code)", SQL_DATE, false, Pair(TDWDate(2020, 2, 29), TDWDate(2020, 2, 29)), AnswersOfOrder(0)},
                {"time", SQL_TYPE_TIME, false, Pair(TDWTime(10, 0, 0, 1), TDWTime(10, 0, 0, 0)), AnswersOfOrder(1)},
                {"timestamp", SQL_TIMESTAMP, false, Pair(TDWTimestamp(2020, 1, 1, 0, 0, 0, 0), TDWTimestamp(2020, 1, 1, 0, 0, 0, 1)), AnswersOfOrder(-1)},
                {"guid order", SQL_GUID, false, Pair(Guid(1), Guid(2)), AnswersOfOrder(-1)},
                {"guid equal data, different valid flags", SQL_GUID, false, Pair(TDWGuid(), Guid(0)), {false, true, false, false, false, false}},
                {"interval negative zero below zero", SQL_INTERVAL_DAY, false, Pair(NegativeZeroInterval(), TDWSingleFieldInterval(0, false)), AnswersOfOrder(-1)},
                {"interval -2 days < -1 day", SQL_INTERVAL_DAY, false, Pair(TDWSingleFieldInterval(2, true), TDWSingleFieldInterval(1, true)), AnswersOfOrder(-1)},
                {"interval second", SQL_INTERVAL_SECOND, false, Pair(TDWSecondInterval(1, 5, false), TDWSecondInterval(1, 5, false)), AnswersOfOrder(0)},
                {"interval year-month sign", SQL_INTERVAL_YEAR_TO_MONTH, false, Pair(TDWYearMonthInterval(1, 0, true), TDWYearMonthInterval(0, 1, false)), AnswersOfOrder(-1)},
                {"interval day-hour", SQL_INTERVAL_DAY_TO_HOUR, false, Pair(TDWDayHourInterval(1, 2, false), TDWDayHourInterval(1, 1, false)), AnswersOfOrder(1)},
                {"interval day-minute", SQL_INTERVAL_DAY_TO_MINUTE, false, Pair(TDWDayMinuteInterval(1, 2, 3, false), TDWDayMinuteInterval(1, 2, 3, false)), AnswersOfOrder(0)},
                {"interval day-second negatives reverse", SQL_INTERVAL_DAY_TO_SECOND, false, Pair(TDWDaySecondInterval(1, 0, 0, 0, 0, true), TDWDaySecondInterval(0, 23, 0, 0, 0, true)), AnswersOfOrder(-1)},
                {"interval hour-minute", SQL_INTERVAL_HOUR_TO_MINUTE, false, Pair(TDWHourMinuteInterval(0, 59, false), TDWHourMinuteInterval(1, 0, false)), AnswersOfOrder(-1)},
                {"interval hour-second", SQL_INTERVAL_HOUR_TO_SECOND, false, Pair(TDWHourSecondInterval(0, 0, 1, 0, false), TDWHourSecondInterval(0, 0, 0, 999, false)), AnswersOfOrder(1)},
                {"interval minute-second", SQL_INTERVAL_MINUTE_TO_SECOND, false, Pair(TDWMinuteSecondInterval(1, 1, 1, false), TDWMinuteSecondInterval(1, 1, 1, false)), AnswersOfOrder(0)},
            };
            Fixture fixture;
            for (const OrderCase& testCase : cases)
            {
                for (std::size_t k = 0; k < KINDS.size(); ++k)
                {
                    // Adds the case name and the operator to a failure message, since the same
                    // EXPECT_EQ line serves the whole table.
                    SCOPED_TRACE(std::string(testCase.m_name) + " " + SEGetStringForComparisonType(KINDS[k]).GetAsUTF8());
                    const ETBoolean expected = testCase.m_answers[k] ? ET_TRUE : ET_FALSE;
                    // The factory is called inside the inner loop, so each of the six operators
                    // gets its own pair of operands.
                    EXPECT_EQ(expected, fixture.Compare(KINDS[k], testCase.m_sqlType, testCase.m_isUnsigned, testCase.m_operands()));
                }
            }
        }

        TEST(ETTypedComparison, NullLeftReadsNoRightValue)
        {
            Fixture fixture;
            for (SEComparisonType kind : KINDS)
            {
                auto right = Value<std::int32_t>(1);
                // A read of the right operand would throw, so the test fails at once if a NULL
                // left operand does not end the comparison. The count of zero then confirms it
                // across both evaluations in Compare.
                right->m_failRetrieve = true;
                EXPECT_EQ(ET_UNKNOWN, fixture.Compare(kind, SQL_INTEGER, false, Operands(Value<std::int32_t>(std::nullopt), right)));
                EXPECT_EQ(0, right->m_retrievals);

                // The mirrored case: here the left value is present, so the right operand has to
                // be read to find its NULL, and the answer is UNKNOWN again for each operator, <>
                // included.
                auto left = Value<std::int32_t>(1);
                EXPECT_EQ(ET_UNKNOWN, fixture.Compare(kind, SQL_INTEGER, false, Operands(left, Value<std::int32_t>(std::nullopt))));
            }
        }

        TEST(ETTypedComparison, RetrievalFailurePassesAndTheNodeStaysUsable)
        {
            DSI::DSIColumnMetadata column;
            DSIExtOperatorFunctorFactory hook;
            auto metadata = Metadata(SQL_BIGINT);
            auto right = Value<std::int64_t>(7);
            // Built without Fixture because the same node must survive between two evaluations,
            // while Compare makes a new one per call. The test keeps its own pointer to the right
            // operand to switch the failure on and off.
            std::unique_ptr<ETBooleanExpr> node = ETComparisonFactory::MakeNewComparison(
                SE_COMP_EQ, metadata.get(), &column, Value<std::int64_t>(7), right, &hook, false);
            right->m_failRetrieve = true;
            EXPECT_THROW(node->Evaluate(), std::runtime_error);
            right->m_failRetrieve = false;
            // The failed evaluation must leave nothing behind: once the operand can be read again,
            // the same node compares 7 with 7 and answers TRUE without being reopened.
            EXPECT_EQ(ET_TRUE, node->Evaluate());
        }

        /// Floating point under the one rule: exact, symmetric, <> the negation of =, NaN
        /// equal to NaN and above +infinity, -0 equal to +0.
        template <typename T>
        void CheckFloatRule(std::int16_t in_sqlType)
        {
            const T inf = std::numeric_limits<T>::infinity();
            const T nan = std::numeric_limits<T>::quiet_NaN();
            // Negating a NaN flips its sign bit, which gives a second bit pattern. A comparison of
            // raw bytes would call the two different, while the rule expects them equal.
            const T otherNan = -std::numeric_limits<T>::quiet_NaN();
            const T eps = std::numeric_limits<T>::epsilon();
            // m_order is the expected order of left against right: -1, 0 or 1, as AnswersOfOrder
            // takes it.
            struct FloatCase
            {
                const char* m_name;
                T m_left;
                T m_right;
                int m_order;
            };
            // The neighbour rows rule out any tolerance. The spacing of values just below 1 is
            // half of that just above it, hence eps / 2 downwards and eps upwards. The tiny pair
            // differs by about 1e-30, far less than epsilon, so an absolute tolerance of that size
            // would wrongly make it equal.
            const std::vector<FloatCase> cases = {
                {"NaN = NaN", nan, nan, 0},
                {"NaN = NaN of another pattern", nan, otherNan, 0},
                {"NaN above +inf", nan, inf, 1},
                {"NaN above a number", nan, T(1), 1},
                {"-inf below NaN", -inf, nan, -1},
                {"+0 = -0", T(0), -T(0), 0},
                {"+inf = +inf", inf, inf, 0},
                {"+inf above -inf", inf, -inf, 1},
                {"5 below +inf", T(5), inf, -1},
                {"1 above its neighbour below", T(1), T(1) - eps / 2, 1},
                {"1 below its neighbour above", T(1), T(1) + eps, -1},
                {"large neighbours differ", T(1e20), std::nextafter(T(1e20), inf), -1},
                {"tiny values differ", T(1e-30), T(2e-30), -1},
            };
            Fixture fixture;
            for (const FloatCase& testCase : cases)
            {
                // The second pass exchanges the operands and negates the order, which tests
                // symmetry: NaN against +infinity expects 1, and +infinity against NaN expects -1.
                // An order of 0 stays 0.
                for (int swapped = 0; swapped < 2; ++swapped)
                {
                    const T left = swapped ? testCase.m_right : testCase.m_left;
                    const T right = swapped ? testCase.m_left : testCase.m_right;
                    const int order = swapped ? -testCase.m_order : testCase.m_order;
                    const std::array<bool, 6> answers = AnswersOfOrder(order);
                    for (std::size_t k = 0; k < KINDS.size(); ++k)
                    {
                        SCOPED_TRACE(std::string(testCase.m_name) + (swapped ? " (swapped) " : " ") +
                                     SEGetStringForComparisonType(KINDS[k]).GetAsUTF8());
                        EXPECT_EQ(answers[k] ? ET_TRUE : ET_FALSE, fixture.Compare(KINDS[k], in_sqlType, false, Pair<T>(left, right)()));
                    }
                    // NOT (a = b) is a <> b.
                    EXPECT_EQ(!fixture.Compare(SE_COMP_EQ, in_sqlType, false, Pair<T>(left, right)()),
                              fixture.Compare(SE_COMP_NE, in_sqlType, false, Pair<T>(left, right)()));
                }
            }
        }

        TEST(ETTypedComparison, DoubleFollowsTheSortOrder)
        {
            CheckFloatRule<double>(SQL_DOUBLE);
            // The values that used to be both = and <> (or neither).
            Fixture fixture;
            // 1e20 lies between 2^66 and 2^67, where doubles are 2^(66-52) = 16384 apart, so the
            // right operand is the very next double and must already count as different.
            EXPECT_EQ(ET_FALSE, fixture.Compare(SE_COMP_EQ, SQL_DOUBLE, false, Pair<double>(1e20, 1e20 + 16384)()));
            EXPECT_EQ(ET_TRUE, fixture.Compare(SE_COMP_NE, SQL_DOUBLE, false, Pair<double>(1e20, 1e20 + 16384)()));
            // Both values are far smaller than epsilon, and so is their difference, yet they are
            // distinct doubles and <> must hold.
            EXPECT_EQ(ET_TRUE, fixture.Compare(SE_COMP_NE, SQL_DOUBLE, false, Pair<double>(1e-300, 2e-300)()));
            // Doubles just below 1 are 2^-53 apart, so this operand is two steps below 1. The next
            // line swaps the sides to show that the answer does not depend on which one comes
            // first.
            EXPECT_EQ(ET_FALSE, fixture.Compare(SE_COMP_EQ, SQL_DOUBLE, false, Pair<double>(1.0, 1.0 - 0x1p-52)()));
            EXPECT_EQ(ET_FALSE, fixture.Compare(SE_COMP_EQ, SQL_DOUBLE, false, Pair<double>(1.0 - 0x1p-52, 1.0)()));
        }

        TEST(ETTypedComparison, RealFollowsTheSortOrder)
        {
            CheckFloatRule<float>(SQL_REAL);
            Fixture fixture;
            // 2^-23 is the epsilon of float, so the operands are 1 and the next float above it.
            EXPECT_EQ(ET_FALSE, fixture.Compare(SE_COMP_EQ, SQL_REAL, false, Pair<float>(1.0F, 1.0F + 0x1p-23F)()));
            // The difference of about 1e-8 is below the float epsilon of about 1.2e-7, so only an
            // exact comparison tells the two apart.
            EXPECT_EQ(ET_TRUE, fixture.Compare(SE_COMP_NE, SQL_REAL, false, Pair<float>(1e-8F, 2e-8F)()));
        }
    }
}
