/*
 * These tests check which node the arithmetic factory builds for an operator and a combination of
 * result and operand types, and which error it raises when there is none. A table of cases drives
 * the main test, which compares the dynamic class of the node, or the error key and its
 * parameters, without evaluating anything. The tests after it evaluate nodes to show that operands
 * are swapped, read and counted correctly. The remaining ones cover negation, missing operands,
 * unknown operators and a hook whose functor takes precedence over the typed nodes. In all of them
 * the metadata is a local that outlives the nodes built from its raw pointers.
 */
#include <functional>
#include <typeindex>

#include <gtest/gtest.h>

#include "ArithmeticAlgorithms/ArithmeticTestSupport.h"
#include "ArithmeticAlgorithms/IntervalTestValues.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/DSIExtOperatorFunctorFactory.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETAddCharFunctor.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETArithmeticFunctorsT.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETBinaryArithmeticExprT.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETIntervalFunctorsT.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETNegateFunctorT.h"
#include "SQLEngine/Executor/ETree/Value/ArithmeticAlgorithms/ETOperIntervalFunctorT.h"
#include "SQLEngine/Executor/ETree/Value/ETBinaryArithmeticExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETUnaryArithmeticExpr.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        using namespace ArithmeticTesting;
        using Support::TDWDate;
        using Support::TDWTimestamp;

        // Names the node class for functor F without creating a node. As a plain function it fits
        // into the m_node column of the table and is called only when its row is checked.
        template <typename F>
        std::type_index NodeOf()
        {
            return std::type_index(typeid(ETBinaryArithmeticExprT<F>));
        }

        /// One SQL type of an operand or result: the code and the unsigned flag.
        struct TypeSpec
        {
            std::int16_t m_sqlType;
            // Signed unless stated: S16 and U16 share the code SQL_SMALLINT and differ only in
            // this flag.
            bool m_isUnsigned = false;
        };

        /// A node class, or an error key with its parameters ("$L" and "$R" stand for the
        /// left and right operand's type names).
        struct DispatchCase
        {
            SEArithmeticExprType m_op;
            TypeSpec m_result;
            TypeSpec m_left;
            TypeSpec m_right;
            // Empty when an error is expected, and this alone decides which half of the dispatch
            // test checks the row.
            std::function<std::type_index()> m_node;
            // "" in rows that expect a node, as ErrorOf then reports an empty key.
            const char* m_error;
            // Listed in the order the error reports them. Besides the two placeholders, "*"
            // accepts any text at its position.
            std::vector<std::string> m_parameters;
        };

        // Turns a table entry into metadata of its own, so the result and the operands never share
        // an object even when their specs are equal.
        MetadataPtr Make(TypeSpec in_spec)
        {
            MetadataPtr type = Type(in_spec.m_sqlType, in_spec.m_isUnsigned);
            if (type->IsIntervalType())
            {
                // Interval types also need a precision. All of them get the same one, so rows
                // differ only in operator and types.
                type->SetIntervalPrecision(9);
            }
            return type;
        }

        constexpr TypeSpec U16{SQL_SMALLINT, true};
        constexpr TypeSpec S16{SQL_SMALLINT};
        constexpr TypeSpec S32{SQL_INTEGER};
        constexpr TypeSpec U8{SQL_TINYINT, true};
        constexpr TypeSpec S64{SQL_BIGINT};
        constexpr TypeSpec REAL{SQL_REAL};
        constexpr TypeSpec DBL{SQL_DOUBLE};
        // SQL_FLOAT is computed in double precision like SQL_DOUBLE; only REAL uses float, as the
        // rows of the table show.
        constexpr TypeSpec FLT{SQL_FLOAT};
        // NUMERIC and DECIMAL use the same C++ value class, so a node type alone cannot tell them
        // apart.
        constexpr TypeSpec NUM{SQL_NUMERIC};
        constexpr TypeSpec DEC{SQL_DECIMAL};
        constexpr TypeSpec VCHAR{SQL_VARCHAR};
        constexpr TypeSpec WVCHAR{SQL_WVARCHAR};
        constexpr TypeSpec BIT{SQL_BIT};
        constexpr TypeSpec DATE{SQL_TYPE_DATE};
        constexpr TypeSpec TIME{SQL_TYPE_TIME};
        constexpr TypeSpec TS{SQL_TYPE_TIMESTAMP};
        constexpr TypeSpec GUID{SQL_GUID};
        constexpr TypeSpec IDAY{SQL_INTERVAL_DAY};
        constexpr TypeSpec IHOUR{SQL_INTERVAL_HOUR};
        constexpr TypeSpec ISEC{SQL_INTERVAL_SECOND};
        constexpr TypeSpec IDS{SQL_INTERVAL_DAY_TO_SECOND};
        constexpr TypeSpec IHM{SQL_INTERVAL_HOUR_TO_MINUTE};

        const std::string A = "InvalidBinaryArithmeticOperandType";

        // The table is a function-local static: it is built on the first call and returned by
        // reference, so callers may loop over it directly but must not change it.
        const std::vector<DispatchCase>& DispatchCases()
        {
            using Single = Support::TDWSingleFieldInterval;
            using Second = Support::TDWSecondInterval;
            // Columns are operator, result, left, right, node, error key and parameters. For sums
            // and products the factory may swap the operands: DATE + INTEGER and INTEGER + DATE
            // expect the same node. The swap also shows in errors, where DATE from IHOUR + DATE
            // reports "$R" before "$L". Subtraction is never swapped, so TIME from IHM - TIME is
            // refused with the names in their written order.
            static const std::vector<DispatchCase> cases = {
                // Numbers: the result fixes the width and the sign.
                {SE_ARITH_PLUS, U16, U16, U16, NodeOf<ETAddFunctorT<std::uint16_t, std::uint16_t, std::uint16_t>>, "", {}},
                {SE_ARITH_PLUS, S16, S16, S16, NodeOf<ETAddFunctorT<std::int16_t, std::int16_t, std::int16_t>>, "", {}},
                {SE_ARITH_MINUS, S32, S32, S32, NodeOf<ETSubtractFunctorT<std::int32_t, std::int32_t, std::int32_t>>, "", {}},
                {SE_ARITH_MULTIPLY, DBL, DBL, DBL, NodeOf<ETMultiplyFunctorT<double, double, double>>, "", {}},
                {SE_ARITH_DIVIDE, FLT, FLT, FLT, NodeOf<ETDivideFunctorT<double, double, double>>, "", {}},
                {SE_ARITH_PLUS, REAL, REAL, REAL, NodeOf<ETAddFunctorT<float, float, float>>, "", {}},
                {SE_ARITH_DIVIDE, DEC, DEC, DEC, NodeOf<ETDivideFunctorT<Support::TDWExactNumericType, Support::TDWExactNumericType, Support::TDWExactNumericType>>, "", {}},
                // Operands of another value type than the node reads are refused.
                {SE_ARITH_PLUS, S64, S32, S64, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "addition"}},
                {SE_ARITH_PLUS, U16, S16, S16, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "addition"}},
                {SE_ARITH_MULTIPLY, NUM, NUM, DBL, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "multiplication"}},
                {SE_ARITH_DIVIDE, S32, S32, IDAY, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "division"}},
                // Character data concatenates; nothing else applies to it.
                {SE_ARITH_PLUS, VCHAR, VCHAR, VCHAR, NodeOf<ETAddCharFunctor>, "", {}},
                {SE_ARITH_PLUS, WVCHAR, WVCHAR, WVCHAR, NodeOf<ETAddWCharFunctor>, "", {}},
                {SE_ARITH_MINUS, VCHAR, VCHAR, VCHAR, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "subtraction"}},
                {SE_ARITH_PLUS, VCHAR, VCHAR, S32, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "addition"}},
                {SE_ARITH_PLUS, BIT, BIT, BIT, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "addition"}},
                {SE_ARITH_PLUS, GUID, GUID, GUID, nullptr, "InvalidSqlDataType", {"SQL_GUID", "*", "*"}},
                // Dates and timestamps.
                {SE_ARITH_PLUS, DATE, DATE, S32, NodeOf<ETAddFunctorT<TDWDate, TDWDate, std::int32_t>>, "", {}},
                {SE_ARITH_PLUS, DATE, S32, DATE, NodeOf<ETAddFunctorT<TDWDate, TDWDate, std::int32_t>>, "", {}},
                {SE_ARITH_PLUS, DATE, DATE, U8, NodeOf<ETAddFunctorT<TDWDate, TDWDate, std::uint8_t>>, "", {}},
                {SE_ARITH_MINUS, TS, TS, S64, NodeOf<ETSubtractFunctorT<TDWTimestamp, TDWTimestamp, std::int64_t>>, "", {}},
                {SE_ARITH_MINUS, DBL, DATE, DATE, NodeOf<ETSubtractFunctorT<double, TDWDate, TDWDate>>, "", {}},
                {SE_ARITH_MINUS, IDS, DATE, DATE, NodeOf<ETSubtractFunctorT<Support::TDWDaySecondInterval, TDWDate, TDWDate>>, "", {}},
                {SE_ARITH_MINUS, DBL, DATE, TS, NodeOf<ETSubtractFunctorT<double, TDWDate, TDWTimestamp>>, "", {}},
                {SE_ARITH_MINUS, DBL, TS, DATE, NodeOf<ETSubtractFunctorT<double, TDWTimestamp, TDWDate>>, "", {}},
                {SE_ARITH_PLUS, DATE, DATE, IDAY, NodeOf<ETOperIntervalFunctorT<FindDatetimeIntervalPair(Support::TDW_SQL_TYPE_DATE, Support::TDW_SQL_INTERVAL_DAY), SE_ARITH_PLUS>>, "", {}},
                {SE_ARITH_PLUS, TS, ISEC, TS, NodeOf<ETOperIntervalFunctorT<FindDatetimeIntervalPair(Support::TDW_SQL_TYPE_TIMESTAMP, Support::TDW_SQL_INTERVAL_SECOND), SE_ARITH_PLUS>>, "", {}},
                {SE_ARITH_MINUS, TIME, TIME, IHM, NodeOf<ETOperIntervalFunctorT<FindDatetimeIntervalPair(Support::TDW_SQL_TYPE_TIME, Support::TDW_SQL_INTERVAL_HOUR_TO_MINUTE), SE_ARITH_MINUS>>, "", {}},
                {SE_ARITH_MINUS, TIME, IHM, TIME, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "subtraction"}},
                {SE_ARITH_PLUS, DATE, DATE, IHOUR, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "addition"}},
                {SE_ARITH_PLUS, DATE, IHOUR, DATE, nullptr, "InvalidBinaryArithmeticOperandType", {"$R", "$L", "addition"}},
                {SE_ARITH_PLUS, TIME, TIME, IDAY, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "addition"}},
                {SE_ARITH_PLUS, TIME, TIME, S32, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "addition"}},
                {SE_ARITH_MINUS, TIME, TIME, TIME, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "subtraction"}},
                {SE_ARITH_MINUS, DATE, S32, DATE, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "subtraction"}},
                {SE_ARITH_MULTIPLY, DATE, DATE, S32, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "multiplication"}},
                {SE_ARITH_PLUS, DATE, S32, S32, nullptr, "InvalidBinaryArithmeticOperandType", {"$R", "$L", "addition"}},
                // Intervals: a number times an interval goes to the interval's maker.
                {SE_ARITH_MULTIPLY, IDAY, S32, IDAY, NodeOf<ETMultiplyIntervalFunctorT<Single, Single, std::int32_t>>, "", {}},
                {SE_ARITH_MULTIPLY, IDAY, IDAY, BIT, NodeOf<ETMultiplyIntervalFunctorT<Single, Single, std::uint8_t>>, "", {}},
                {SE_ARITH_MULTIPLY, ISEC, ISEC, REAL, NodeOf<ETMultiplyIntervalSecondFunctorT<Second, Second, float>>, "", {}},
                {SE_ARITH_DIVIDE, IDAY, IDAY, NUM, NodeOf<ETDivideFunctorT<Single, Single, Support::TDWExactNumericType>>, "", {}},
                {SE_ARITH_DIVIDE, ISEC, ISEC, S64, NodeOf<ETDivideIntervalSecondFunctorT<Second, Second, std::int64_t>>, "", {}},
                {SE_ARITH_PLUS, IDAY, IDAY, IDAY, NodeOf<ETAddFunctorT<Single, Single, Single>>, "", {}},
                {SE_ARITH_MINUS, ISEC, ISEC, ISEC, NodeOf<ETSubtractIntervalSecondFunctorT<Second, Second, Second>>, "", {}},
                {SE_ARITH_PLUS, IDS, IDS, IHM, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "addition"}},
                {SE_ARITH_MULTIPLY, IDAY, IDAY, VCHAR, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "multiplication"}},
                {SE_ARITH_MULTIPLY, IDAY, VCHAR, IDAY, nullptr, "InvalidBinaryArithmeticOperandType", {"$R", "$L", "multiplication"}},
                {SE_ARITH_MULTIPLY, IDAY, IDAY, IDAY, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "multiplication"}},
                {SE_ARITH_DIVIDE, IDAY, IDAY, IDAY, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "division"}},
                {SE_ARITH_DIVIDE, IHM, IHM, GUID, nullptr, "InvalidBinaryArithmeticOperandType", {"$L", "$R", "division"}},
            };
            // Rows are independent of each other, so a new one can go anywhere; group it with its
            // type family to keep the table readable.
            return cases;
        }

        TEST(ETArithmeticExprFactory, DispatchesEachTypeCombinationToItsNodeOrError)
        {
            for (const DispatchCase& dispatchCase : DispatchCases())
            {
                // Created anew for every row and declared before the node, which therefore goes
                // away first.
                const MetadataPtr result = Make(dispatchCase.m_result);
                const MetadataPtr left = Make(dispatchCase.m_left);
                const MetadataPtr right = Make(dispatchCase.m_right);
                // Prints the SQL type codes but not the unsigned flags, so a signed and an
                // unsigned row of the same type look alike in a failure message.
                SCOPED_TRACE(
                    "op " + std::to_string(dispatchCase.m_op) + " result " + std::to_string(dispatchCase.m_result.m_sqlType) +
                    " left " + std::to_string(dispatchCase.m_left.m_sqlType) + " right " +
                    std::to_string(dispatchCase.m_right.m_sqlType));
                // Declared outside the lambda so it can be inspected afterwards. If Binary throws,
                // the assignment never happens and the pointer stays null.
                ETValueExprPtr node;
                const ErrorInfo error = ErrorOf([&] {
                    // Both operands are 64-bit zeros whatever the row says. That works because the
                    // choice rests on the metadata and the node is never evaluated; evaluating it
                    // could read a value of the wrong type.
                    node = Binary(
                        dispatchCase.m_op, result.get(), left.get(), Of<std::int64_t>(0), right.get(), Of<std::int64_t>(0));
                });
                // Checked for every row: a row with a node expects the empty key, so an unexpected
                // error shows here by name.
                EXPECT_EQ(dispatchCase.m_error, error.m_key);
                if (dispatchCase.m_node)
                {
                    // Stops before a null node is dereferenced. Inside the test body this ends the
                    // whole test, so later rows are not run.
                    ASSERT_FALSE(node.IsNull());
                    // typeid of the dereferenced node gives its dynamic class, so the match is
                    // exact and a derived or sibling class fails.
                    EXPECT_EQ(dispatchCase.m_node(), std::type_index(typeid(*node)));
                    // The parameter checks below apply to errors only.
                    continue;
                }
                EXPECT_TRUE(node.IsNull());
                // The loop indexes both lists with one counter, so their sizes must agree before
                // it starts.
                ASSERT_EQ(dispatchCase.m_parameters.size(), error.m_parameters.size());
                for (std::size_t i = 0; i < error.m_parameters.size(); ++i)
                {
                    const std::string& expected = dispatchCase.m_parameters[i];
                    if ("$L" == expected)
                    {
                        // The expected name comes from the metadata of this row, so the table does
                        // not repeat type names.
                        EXPECT_EQ(left->GetTypeName().GetAsUTF8(), error.m_parameters[i]);
                    }
                    else if ("$R" == expected)
                    {
                        EXPECT_EQ(right->GetTypeName().GetAsUTF8(), error.m_parameters[i]);
                    }
                    else if ("*" != expected)
                    {
                        // "*" falls through without a check; any other text has to match
                        // literally.
                        EXPECT_EQ(expected, error.m_parameters[i]);
                    }
                }
            }
        }

        // Both halves pass the number on the left and the other operand on the right, the reverse
        // of the order the node works in.
        TEST(ETArithmeticExprFactory, PutsTheDatetimeAndTheIntervalOnTheLeft)
        {
            const MetadataPtr date = Type(SQL_TYPE_DATE);
            const MetadataPtr integer = Type(SQL_INTEGER);
            const ETValueExprPtr dateOperand = Of<TDWDate>(TDWDate(2024, 1, 1));
            const ETValueExprPtr five = Of<std::int32_t>(5);
            const ETValueExprPtr sum = Binary(SE_ARITH_PLUS, date.get(), integer.get(), five, date.get(), dateOperand);
            // Compares addresses, not values: the node must hold the very operand that was passed
            // in, moved to position 0.
            EXPECT_EQ(dateOperand.Get(), sum->GetChild(0));
            EXPECT_EQ(five.Get(), sum->GetChild(1));
            const std::optional<TDWDate> moved = Evaluate<TDWDate>(*sum, date.get());
            // 1 January plus 5 days is 6 January, so the swapped operands are also read with their
            // proper types.
            EXPECT_EQ(TDWDate(2024, 1, 6), *moved);

            // A product of number and interval has the interval's type, so one metadata object
            // serves as the result type and as the type of the right operand.
            const MetadataPtr day = Interval(SQL_INTERVAL_DAY, 9);
            const ETValueExprPtr interval = IntervalOperand(SQL_INTERVAL_DAY, Fields(2));
            const ETValueExprPtr three = Of<std::int32_t>(3);
            const ETValueExprPtr product = Binary(SE_ARITH_MULTIPLY, day.get(), integer.get(), three, day.get(), interval);
            EXPECT_EQ(interval.Get(), product->GetChild(0));
            // 3 times 2 days gives 6 days with a positive sign.
            EXPECT_EQ(Fields(6), EvaluateInterval(*product, day.get()));
        }

        // The difference is a DAY TO SECOND interval, but for dates only the day field is ever
        // set.
        TEST(ETArithmeticExprFactory, TwoDatesAreWholeDaysApart)
        {
            const MetadataPtr date = Type(SQL_TYPE_DATE);
            // The precision has to hold the longest difference below, 3652058 days, which needs
            // seven digits.
            const MetadataPtr days = Interval(SQL_INTERVAL_DAY_TO_SECOND, 9);
            // The rows cover a leap day (28 February to 1 March 2024 is 2 days), a step back over
            // the new year (minus 2, with the sign in its own flag), equal dates (zero, not
            // negative) and the span from year 1 to year 9999.
            const struct
            {
                TDWDate m_left;
                TDWDate m_right;
                IntervalFields m_expected;
            } cases[] = {
                {TDWDate(2024, 3, 1), TDWDate(2024, 2, 28), Fields(2)},
                {TDWDate(2023, 12, 31), TDWDate(2024, 1, 2), Fields(2, 0, 0, 0, 0, true)},
                {TDWDate(2024, 1, 1), TDWDate(2024, 1, 1), Fields(0)},
                {TDWDate(9999, 12, 31), TDWDate(1, 1, 1), Fields(3652058)},
            };
            for (const auto& c : cases)
            {
                const ETValueExprPtr difference =
                    Binary(SE_ARITH_MINUS, days.get(), date.get(), Of<TDWDate>(c.m_left), date.get(), Of<TDWDate>(c.m_right));
                // The expected fields are appended to the message to identify the row, since this
                // loop has no trace.
                EXPECT_EQ(c.m_expected, EvaluateInterval(*difference, days.get())) << c.m_expected;
            }
        }

        // Each operand must be read by its own class and sign; the cases pick values for which a
        // mix-up changes the result.
        TEST(ETArithmeticExprFactory, MixedAndUnsignedDateOperandsAreReadAsWhatTheyAre)
        {
            const MetadataPtr date = Type(SQL_TYPE_DATE);
            const MetadataPtr timestamp = Type(SQL_TYPE_TIMESTAMP);
            const MetadataPtr dbl = Type(SQL_DOUBLE);
            const MetadataPtr unsignedTiny = Type(SQL_TINYINT, true);

            // TIMESTAMP - DATE reads the date as a date: whole days between the date parts.
            const ETValueExprPtr difference = Binary(
                SE_ARITH_MINUS,
                dbl.get(),
                timestamp.get(),
                Of<TDWTimestamp>(TDWTimestamp(2024, 3, 1, 23, 59, 59, 0)),
                date.get(),
                Of<TDWDate>(TDWDate(2024, 2, 1)));
            // From 1 February to 1 March 2024 is 29 days. The time 23:59:59 is left out; counting
            // it would give almost 30.
            EXPECT_EQ(29.0, *Evaluate<double>(*difference, dbl.get()));
            const ETValueExprPtr backwards = Binary(
                SE_ARITH_MINUS,
                dbl.get(),
                date.get(),
                Of<TDWDate>(TDWDate(2024, 1, 1)),
                timestamp.get(),
                Of<TDWTimestamp>(TDWTimestamp(2024, 1, 2, 0, 0, 0, 0)));
            // The same rule with the date on the left: the later timestamp makes the difference
            // negative.
            EXPECT_EQ(-1.0, *Evaluate<double>(*backwards, dbl.get()));

            // An unsigned day count of 200 moves forward 200 days, not back 56.
            const ETValueExprPtr later = Binary(
                SE_ARITH_PLUS,
                date.get(),
                date.get(),
                Of<TDWDate>(TDWDate(2024, 1, 1)),
                unsignedTiny.get(),
                Of<std::uint8_t>(200));
            // 1 January is day 1, so 200 days later is day 201. In the leap year 2024 June ends on
            // day 182, which makes it 19 July.
            EXPECT_EQ(TDWDate(2024, 7, 19), *Evaluate<TDWDate>(*later, date.get()));
            const ETValueExprPtr earlier = Binary(
                SE_ARITH_MINUS,
                date.get(),
                date.get(),
                Of<TDWDate>(TDWDate(2024, 7, 19)),
                unsignedTiny.get(),
                Of<std::uint8_t>(200));
            // Subtracting the same count must lead back to the start.
            EXPECT_EQ(TDWDate(2024, 1, 1), *Evaluate<TDWDate>(*earlier, date.get()));

            // Counts beyond every calendar are date errors, whatever their width and sign.
            const MetadataPtr unsignedBig = Type(SQL_BIGINT, true);
            // The signed counterpart, used with INT64_MIN, whose negation does not fit in 64 bits.
            // A subtraction can therefore not simply be turned into adding the negated count.
            const MetadataPtr big = Type(SQL_BIGINT);
            for (const SEArithmeticExprType op : {SE_ARITH_PLUS, SE_ARITH_MINUS})
            {
                // Reinterpreted as signed, UINT64_MAX would be -1 and move the date by a single
                // day without any error.
                const ETValueExprPtr far = Binary(
                    op, date.get(), date.get(), Of<TDWDate>(TDWDate(2024, 1, 1)), unsignedBig.get(), Of<std::uint64_t>(UINT64_MAX));
                // Building the node succeeds; the error comes with the evaluation. Any non-empty
                // key passes, because the key may differ between the cases.
                EXPECT_NE("", ErrorOf([&] { Evaluate<TDWDate>(*far, date.get()); }).m_key);
                const ETValueExprPtr farBack = Binary(
                    op, timestamp.get(), timestamp.get(), Of<TDWTimestamp>(TDWTimestamp()), big.get(), Of<std::int64_t>(INT64_MIN));
                EXPECT_NE("", ErrorOf([&] { Evaluate<TDWTimestamp>(*farBack, timestamp.get()); }).m_key);
            }
        }

        // The factory's result goes straight into an ETValueExprPtr, which then holds the node.
        // The null last argument means that no hook is used.
        TEST(ETArithmeticExprFactory, NegationBuildsTypedNodes)
        {
            const MetadataPtr integer = Type(SQL_INTEGER);
            const MetadataPtr date = Type(SQL_TYPE_DATE);
            const ETValueExprPtr negatedInteger(
                ETArithmeticExprFactory::MakeNewUnaryExpr(integer.get(), Of<std::int32_t>(4), nullptr));
            // The SQL type given for the operand fixes the template argument: INTEGER leads to
            // std::int32_t.
            EXPECT_EQ(std::type_index(typeid(ETNegateExprT<std::int32_t>)), std::type_index(typeid(*negatedInteger)));
            EXPECT_EQ(-4, *Evaluate<std::int32_t>(*negatedInteger, integer.get()));
            const ETValueExprPtr negatedDate(
                ETArithmeticExprFactory::MakeNewUnaryExpr(date.get(), Of<TDWDate>(TDWDate(2024, 1, 1)), nullptr));
            // Only the class is checked for a date; the node is not evaluated, so nothing is said
            // here about its value.
            EXPECT_EQ(std::type_index(typeid(ETNegateExprT<TDWDate>)), std::type_index(typeid(*negatedDate)));
        }

        // A default-constructed ETValueExprPtr holds no node. It must be refused when the
        // expression is built, before anything could dereference it.
        TEST(ETArithmeticExprFactory, RefusesMissingOperands)
        {
            const MetadataPtr integer = Type(SQL_INTEGER);
            // Calls the factory directly, with the left operand missing and a valid right one, so
            // the exception can only come from the missing side.
            EXPECT_THROW(
                ETArithmeticExprFactory::MakeNewBinaryExpr(
                    SE_ARITH_PLUS, integer.get(), integer.get(), ETValueExprPtr(), integer.get(), Of<std::int32_t>(1), nullptr),
                SEInvalidArgumentException);
            EXPECT_THROW(
                ETArithmeticExprFactory::MakeNewUnaryExpr(integer.get(), ETValueExprPtr(), nullptr),
                SEInvalidArgumentException);
        }

        TEST(ETArithmeticExprFactory, RefusesUnknownOperatorKinds)
        {
            // A value outside the named operators can only be made by a cast.
            const auto unknown = static_cast<SEArithmeticExprType>(7);
            const MetadataPtr integer = Type(SQL_INTEGER);
            // VARCHAR takes another route: for an unknown operator it ends in the type error,
            // whose text needs a word for the operator such as "addition".
            const MetadataPtr varchar = Type(SQL_VARCHAR);
            // INTEGER operands are valid for every known operator here, so the operator is the
            // only reason to refuse.
            EXPECT_THROW(
                Binary(unknown, integer.get(), integer.get(), Of<std::int32_t>(1), integer.get(), Of<std::int32_t>(1)),
                SEInvalidArgumentException);
            // The message of the type error has no text for the kind.
            EXPECT_THROW(
                Binary(unknown, varchar.get(), varchar.get(), Text("a"), varchar.get(), Text("b")),
                SEInvalidArgumentException);
        }

        /// A hook that supplies the tests' integer functor for every operator.
        class IntegerHook : public DSIExtOperatorFunctorFactory
        {
        public:
            // Fills out_functor whatever the operator and the result type are, and hands its
            // ownership to the caller.
            void CreateBinaryArithmeticFunctor(
                std::unique_ptr<IETArithmeticFunctor>& out_functor,
                SEArithmeticExprType /*in_exprType*/,
                const SqlTypeMetadata* /*in_resultMetadata*/) override
            {
                // The functor keeps a pointer to m_calls, so the hook must outlive every functor
                // it has made and every node that holds one.
                out_functor = std::make_unique<ETTesting::IntArithmeticFunctor>(&m_calls);
            }

            // Supplies the same functor class as the binary version, with the same counter.
            void CreateUnaryArithmeticFunctor(
                std::unique_ptr<IETArithmeticFunctor>& out_functor,
                const SqlTypeMetadata* /*in_metadata*/) override
            {
                out_functor = std::make_unique<ETTesting::IntArithmeticFunctor>(&m_calls);
            }

            // Shared by all functors of this hook, so it counts over all of them together.
            int m_calls = 0;
        };

        TEST(ETArithmeticExprFactory, AHookFunctorReplacesTheTypedNode)
        {
            // Declared before the nodes and so destroyed after them, which keeps the counter their
            // functors point to alive.
            IntegerHook hook;
            const MetadataPtr integer = Type(SQL_INTEGER);
            const MetadataPtr varchar = Type(SQL_VARCHAR);
            // Even a combination without a node of its own: the hook decides.
            const ETValueExprPtr sum(ETArithmeticExprFactory::MakeNewBinaryExpr(
                SE_ARITH_MINUS, integer.get(), integer.get(), Of<std::int32_t>(2), integer.get(), Of<std::int32_t>(3), &hook));
            // A hook functor is wrapped in the general ETBinaryArithmeticExpr and not in the
            // ETBinaryArithmeticExprT template used for the typed nodes.
            EXPECT_EQ(std::type_index(typeid(ETBinaryArithmeticExpr)), std::type_index(typeid(*sum)));
            // The operator is MINUS, yet 2 and 3 give 5. A typed subtraction would give -1, so the
            // value proves that the hook's functor did the work.
            EXPECT_EQ(5, *Evaluate<std::int32_t>(*sum, integer.get()));
            // One evaluation of the node leads to one call of the functor.
            EXPECT_EQ(1, hook.m_calls);

            // The declared type is VARCHAR while the operand is an integer. With a hook the type
            // does not select a node, and since the node is not evaluated, the mismatch does no
            // harm.
            const ETValueExprPtr negated(
                ETArithmeticExprFactory::MakeNewUnaryExpr(varchar.get(), Of<std::int32_t>(7), &hook));
            EXPECT_EQ(std::type_index(typeid(ETUnaryArithmeticExpr)), std::type_index(typeid(*negated)));

            // The default hook supplies nothing.
            DSIExtOperatorFunctorFactory defaultHook;
            // With a hook that leaves the functor unset, the factory falls back to the typed node,
            // just as it does when the hook is null.
            const ETValueExprPtr typed(ETArithmeticExprFactory::MakeNewBinaryExpr(
                SE_ARITH_PLUS, integer.get(), integer.get(), Of<std::int32_t>(2), integer.get(), Of<std::int32_t>(3), &defaultHook));
            // The extra parentheses keep the commas between the template arguments from being
            // taken as separators of macro arguments.
            EXPECT_EQ(
                (std::type_index(typeid(ETBinaryArithmeticExprT<ETAddFunctorT<std::int32_t, std::int32_t, std::int32_t>>))),
                std::type_index(typeid(*typed)));
        }
    }
}
