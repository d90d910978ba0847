/*
 * Builds small arithmetic trees from typed columns and literals and checks the metadata, flags,
 * equivalence and failures they report; no expression is evaluated. A node works out its type
 * while it is being constructed, may retype a literal operand on the way, and can be told to work
 * the type out again through UpdateMetadata. Nodes built through the fixture share its counting
 * handler, so an answer set on the handler must be in place before the node is made. Call counts
 * start afresh in each test, because GoogleTest creates a new fixture object for every one.
 */
#include <sqlext.h>

#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AESqlTypesLookupTable.h"
#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECountStarAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEDivide.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEMultiply.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENegate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENull.h"
#include "SQLEngine/AEProcessor/AETree/Value/AESubtract.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Column;
    using KelvoTest::Literal;

    class AEArithmeticTest : public ::testing::Test
    {
    protected:
        // GoogleTest calls this after constructing the fixture, so m_a and m_b are built before
        // this call and the test bodies run after it.
        void SetUp() override
        {
            Kelvo::Support::Testing::InstallTypedDataServices();
        }

        // Hands the fixture's own handler to the node by address. Nodes go on using it after
        // construction, as the second CoerceAddType call in the handler test shows, so a node made
        // here must not outlive the fixture.
        template <typename TNode>
        SharedPtr<TNode> Make(const AEValueExprPtr& in_left, const AEValueExprPtr& in_right)
        {
            return SharedPtr<TNode>(new TNode(&m_handler, in_left, in_right));
        }

        KelvoTest::CountingCoercionHandler m_handler;
        // These two columns are shared operands: one test puts the same two objects under many
        // parents at once, which the counted pointers allow.
        const AEValueExprPtr m_a = Column(u"a", SQL_INTEGER);
        const AEValueExprPtr m_b = Column(u"b", SQL_INTEGER);
    };

    TEST_F(AEArithmeticTest, NumericLiteralTakesTheExactTypeOfTheOtherSide)
    {
        const AEValueExprPtr one = Literal(PS_LITERAL_USINT, "1");
        const AEValueExprPtr twoAndAHalf = Literal(PS_LITERAL_DECIMAL, "2.5");
        const auto sum = Make<AEAdd>(one, twoAndAHalf);
        EXPECT_EQ(twoAndAHalf->GetMetadata()->GetSqlType(), one->GetMetadata()->GetSqlType());
        EXPECT_TRUE(sum->GetMetadata()->IsExactNumericType());
        // The scales passed are those of the operands, 0 for 1 and 1 for 2.5. The expected
        // precision comes from the library's own formula, so this checks which operator and scales
        // the node feeds into it, not the formula.
        EXPECT_EQ(
            AEMetadataUtils::CalcPrecision(SE_OP_ADD, one->GetMetadata()->GetPrecision(), twoAndAHalf->GetMetadata()->GetPrecision(), 0, 1),
            sum->GetMetadata()->GetPrecision());
        EXPECT_EQ(1, sum->GetMetadata()->GetScale());
        EXPECT_TRUE(sum->IsNativeArithmetic());

        // An approximate side gives the table's type to the literal.
        const AEValueExprPtr three = Literal(PS_LITERAL_USINT, "3");
        const auto product = Make<AEMultiply>(Column(u"d", SQL_DOUBLE), three);
        // The operand is read here, not the result: building the product has changed the type of
        // the literal object itself.
        EXPECT_EQ(SQL_DOUBLE, three->GetMetadata()->GetSqlType());
        EXPECT_EQ(SQL_DOUBLE, product->GetMetadata()->GetSqlType());
    }

    TEST_F(AEArithmeticTest, NullOperandMakesANullOfTheOtherType)
    {
        const auto x = Column(u"x", SQL_DECIMAL, 0, 12, 3);
        // Covers NULL on the left of an addition and on the right of a subtraction.
        for (const bool nullFirst : {true, false})
        {
            const AEValueExprPtr null(new AENull());
            // Both branches are converted to AEValueExprPtr because a conditional needs one common
            // type. The new pointer takes its own reference before the temporary from Make goes
            // away.
            const AEValueExprPtr sum = nullFirst ? AEValueExprPtr(Make<AEAdd>(null, x).Get()) : AEValueExprPtr(Make<AESubtract>(x, null).Get());
            EXPECT_TRUE(sum->IsNullValue());
            EXPECT_EQ(SQL_DECIMAL, sum->GetMetadata()->GetSqlType());
            EXPECT_EQ(12, sum->GetMetadata()->GetPrecision());
            // The type is equal but the object is not: the result holds metadata of its own, so
            // changing it cannot alter the column.
            EXPECT_NE(x->GetMetadata(), sum->GetMetadata());
            EXPECT_TRUE(sum->IsUnnamed());
            EXPECT_EQ(0, sum->GetLabel().GetLength());
        }
        // A NULL operand settles the type before the handler is consulted, in both orders.
        EXPECT_EQ(0, m_handler.TotalCalls());
    }

    TEST_F(AEArithmeticTest, ConcatenationLengthsAddUpAndWidenPastFourThousandNinetySix)
    {
        struct Row
        {
            std::int64_t m_left;
            std::int64_t m_right;
            std::int16_t m_type;
            std::int64_t m_length;
        };
        // The limit is inclusive: 2048 + 2048 = 4096 stays VARCHAR, while one character more,
        // 4097, turns the result into LONGVARCHAR. The length remains the exact sum on both sides
        // of the limit.
        const Row rows[] = {
            {2000, 2000, SQL_VARCHAR, 4000},
            {2048, 2048, SQL_VARCHAR, 4096},
            {2048, 2049, SQL_LONGVARCHAR, 4097},
            {3000, 3000, SQL_LONGVARCHAR, 6000},
        };
        for (const Row& row : rows)
        {
            const auto text = Make<AEAdd>(Column(u"l", SQL_VARCHAR, row.m_left), Column(u"r", SQL_VARCHAR, row.m_right));
            EXPECT_EQ(row.m_type, text->GetMetadata()->GetSqlType()) << row.m_left << "+" << row.m_right;
            EXPECT_EQ(row.m_length, text->GetMetadata()->GetLength());
        }
        // 3000 + 3000 passes the same limit, and wide operands move to the wide long type. Mixing
        // fixed and variable length does not prevent it.
        const auto wide = Make<AEAdd>(Column(u"l", SQL_WVARCHAR, 3000), Column(u"r", SQL_WCHAR, 3000));
        EXPECT_EQ(SQL_WLONGVARCHAR, wide->GetMetadata()->GetSqlType());
        // Lengths that together exceed 64 bits saturate.
        const auto huge = Make<AEAdd>(
            Column(u"l", SQL_VARCHAR, std::numeric_limits<std::int64_t>::max()), Column(u"r", SQL_VARCHAR, std::numeric_limits<std::int64_t>::max()));
        // A sum that wrapped round would be -2, which lies below 4096 and would pass for a short
        // VARCHAR. Stopping at the largest value keeps the long type.
        EXPECT_EQ(SQL_LONGVARCHAR, huge->GetMetadata()->GetSqlType());
        EXPECT_EQ(std::numeric_limits<std::int64_t>::max(), huge->GetMetadata()->GetLength());
    }

    TEST_F(AEArithmeticTest, DatesAndScaledIntervalsAreNotNativeArithmetic)
    {
        const auto days = Column(u"d", SQL_INTERVAL_DAY);
        // Scaling keeps the interval type, yet the node is not flagged native; the division by a
        // BIT column below behaves the same way.
        const auto scaled = Make<AEMultiply>(days, Literal(PS_LITERAL_USINT, "2"));
        EXPECT_EQ(SQL_INTERVAL_DAY, scaled->GetMetadata()->GetSqlType());
        EXPECT_FALSE(scaled->IsNativeArithmetic());
        const auto divided = Make<AEDivide>(days, Column(u"n", SQL_BIT));
        EXPECT_FALSE(divided->IsNativeArithmetic());
        const auto later = Make<AEAdd>(Column(u"t", SQL_TYPE_DATE), days);
        EXPECT_EQ(SQL_TYPE_DATE, later->GetMetadata()->GetSqlType());
        EXPECT_FALSE(later->IsNativeArithmetic());
        const auto span = Make<AEAdd>(days, Column(u"e", SQL_INTERVAL_HOUR));
        // The result type spans the fields of both operands, DAY and HOUR. Adding two intervals is
        // flagged native, unlike adding an interval to a date.
        EXPECT_EQ(SQL_INTERVAL_DAY_TO_HOUR, span->GetMetadata()->GetSqlType());
        EXPECT_TRUE(span->IsNativeArithmetic());
        // The clone keeps the flag.
        std::unique_ptr<AENode> copy(scaled->Clone());
        EXPECT_FALSE(copy->GetAsValueExpr()->GetAsBinaryValueExpr()->IsNativeArithmetic());
        // release() gives up the unique_ptr's ownership before the counted pointer takes over, so
        // the copy is destroyed once.
        const AEValueExprPtr owner(copy.release()->GetAsValueExpr());
    }

    TEST_F(AEArithmeticTest, OnlyNumericAdditionAndMultiplicationAreCommutative)
    {
        const AEValueExprPtr s = Column(u"s", SQL_VARCHAR, 5);
        const AEValueExprPtr t = Column(u"t", SQL_VARCHAR, 7);
        struct Row
        {
            const char* m_name;
            AEValueExprPtr m_first;
            AEValueExprPtr m_second;
            bool m_equivalent;
        };
        // Both nodes of a row use the same operand objects, so a false result comes from the
        // operator or the operand order. For s and t the lengths give 5 + 7 = 12 either way, which
        // leaves the order as the difference.
        const Row rows[] = {
            {"a+b, b+a", Make<AEAdd>(m_a, m_b), Make<AEAdd>(m_b, m_a), true},
            {"a+b, a+b", Make<AEAdd>(m_a, m_b), Make<AEAdd>(m_a, m_b), true},
            {"a*b, b*a", Make<AEMultiply>(m_a, m_b), Make<AEMultiply>(m_b, m_a), true},
            {"a-b, b-a", Make<AESubtract>(m_a, m_b), Make<AESubtract>(m_b, m_a), false},
            {"a/b, b/a", Make<AEDivide>(m_a, m_b), Make<AEDivide>(m_b, m_a), false},
            {"a-b, a-b", Make<AESubtract>(m_a, m_b), Make<AESubtract>(m_a, m_b), true},
            {"s||t, t||s", Make<AEAdd>(s, t), Make<AEAdd>(t, s), false},
            {"s||t, s||t", Make<AEAdd>(s, t), Make<AEAdd>(s, t), true},
            {"a+b, a*b", Make<AEAdd>(m_a, m_b), Make<AEMultiply>(m_a, m_b), false},
        };
        for (const Row& row : rows)
        {
            EXPECT_EQ(row.m_equivalent, row.m_first->IsEquivalent(row.m_second.Get())) << row.m_name;
            // Asked the other way round as well, because equivalence has to be symmetric.
            EXPECT_EQ(row.m_equivalent, row.m_second->IsEquivalent(row.m_first.Get())) << row.m_name;
        }
    }

    TEST_F(AEArithmeticTest, BinaryOperandsHaveNoSum)
    {
        // Hexadecimal literals are binary, and addition refuses two of them instead of joining
        // them as it does character strings.
        const KelvoTest::Failure failure =
            CaptureFailure([&] { Make<AEAdd>(Literal(PS_LITERAL_HEXSTR, "01"), Literal(PS_LITERAL_HEXSTR, "02")); });
        EXPECT_EQ("IncompatibleBinaryOperandTypes", failure.m_keyOrText);
        EXPECT_EQ("binary plus", failure.m_parameters.at(2));
        // A missing operand is reported as a bad argument, not as a type conflict.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { Make<AESubtract>(m_a, AEValueExprPtr()); }).m_keyOrText);
    }

    TEST_F(AEArithmeticTest, HandlersTypeIsKeptAndRefreshLeavesUnchangedTypesAlone)
    {
        // The handler must be primed first, since the constructor already asks it.
        m_handler.m_left = SQL_INTEGER;
        m_handler.m_right = SQL_INTEGER;
        m_handler.m_answer = SQL_BIGINT;
        const auto sum = Make<AEAdd>(m_a, m_b);
        // Compares addresses: the node adopts the very object the handler returned.
        EXPECT_EQ(m_handler.m_lastAnswer, sum->GetMetadata());
        EXPECT_EQ(1, m_handler.Calls("CoerceAddColumnMetadata"));
        EXPECT_EQ(1, m_handler.Calls("CoerceAddType"));

        // The operands still give DOUBLE, which differs from the handler's BIGINT: retyped.
        sum->UpdateMetadata(nullptr);
        EXPECT_EQ(2, m_handler.Calls("CoerceAddType"));

        m_handler.m_answer = 0;
        const auto difference = Make<AESubtract>(m_a, m_b);
        // The address is remembered because an equal type in a new object would also count as a
        // replacement here.
        const Kelvo::Support::SqlTypeMetadata* before = difference->GetMetadata();
        difference->UpdateMetadata(nullptr);
        EXPECT_EQ(before, difference->GetMetadata());
        // One call covers both construction and refresh, so a refresh that finds the type
        // unchanged does not ask the handler again.
        EXPECT_EQ(1, m_handler.Calls("CoerceSubtractType"));
    }

    TEST_F(AEArithmeticTest, ParameterFlagsPropagate)
    {
        const auto parameter = Column(u"p", SQL_INTEGER);
        // The flag is set on a plain column, which shows that a parent follows its operand's flag
        // and not its node kind.
        parameter->SetParameterFlag();
        EXPECT_TRUE(Make<AEAdd>(m_a, parameter)->ContainsParameter());
        EXPECT_FALSE(Make<AEAdd>(m_a, m_b)->ContainsParameter());
        const AEValueExprPtr negated(new AENegate(parameter));
        EXPECT_TRUE(negated->ContainsParameter());
    }

    TEST_F(AEArithmeticTest, SmallValueNodes)
    {
        const AEValueExprPtr null(new AENull());
        EXPECT_EQ(SQL_WCHAR, null->GetMetadata()->GetSqlType());
        EXPECT_EQ(1, null->GetMetadata()->GetLength());
        EXPECT_TRUE(null->IsNullValue());
        EXPECT_EQ(0U, null->GetChildCount());

        const AEValueExprPtr negated(new AENegate(m_a));
        // Negation has no metadata of its own here; it passes on the operand's object.
        EXPECT_EQ(m_a->GetMetadata(), negated->GetMetadata());
        EXPECT_EQ(kelvo_wstring(u"AENegate"), negated->GetLogString());
        // The braces matter: with parentheses this statement would declare a function and
        // construct nothing.
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AENegate{AEValueExprPtr()}; }).m_keyOrText);

        const AEValueExprPtr count(new AECountStarAggrFunction());
        const AEValueExprPtr other(new AECountStarAggrFunction());
        EXPECT_EQ(SQL_BIGINT, count->GetMetadata()->GetSqlType());
        // Signed, in contrast to COUNT over an operand, which AEFunctionNodesTest expects to be
        // unsigned.
        EXPECT_FALSE(count->GetMetadata()->IsUnsigned());
        EXPECT_TRUE(count->IsEqual(other.Get()));
        EXPECT_TRUE(count->IsEquivalent(other.Get()));
        EXPECT_FALSE(count->IsEquivalent(m_a.Get()));
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { count->GetChild(0); }).m_keyOrText);
        const AEValueExprPtr copy(count->Clone()->GetAsValueExpr());
        // A clone gets its own metadata object, so neither node depends on the other's lifetime.
        EXPECT_NE(count->GetMetadata(), copy->GetMetadata());
        EXPECT_EQ(SQL_BIGINT, copy->GetMetadata()->GetSqlType());
        EXPECT_EQ(count.Get(), count->GetAsCountStarAggrFunction());
    }
}
