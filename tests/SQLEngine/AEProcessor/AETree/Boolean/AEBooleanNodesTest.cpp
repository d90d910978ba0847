/*
 * Checks the boolean nodes of the AE tree (comparisons, LIKE, IN, connectives, EXISTS, IS NULL)
 * and the value node that wraps a condition. Tests build small trees from columns and literals,
 * then look at the coerced type, the parent links, equivalence, cloning and the failure keys. The
 * fixture's type handler is shared by the nodes of a test: it is set up before a node is built,
 * because coercion is asked for during construction, and its call counts are read afterwards.
 * Operands of conditions are owned singly and moved in, while value expressions are held by shared
 * pointers and can stand under several nodes. Many checks compare addresses rather than contents,
 * to tell an adopted record from a copied one.
 */
#include <sqlext.h>

#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEExistsPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDummyTable.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEInPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENot.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENullPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEOr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEBooleanValueExpr.h"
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
    using Kelvo::Support::SqlTypeMetadata;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Column;
    using KelvoTest::List;
    using KelvoTest::Literal;

    /// A condition that counts its destruction.
    class CountedTrue : public AEBooleanTrue
    {
    public:
        // Keeps a reference to the caller's counter, which must outlive the node because the
        // destructor still writes to it.
        explicit CountedTrue(int& io_deaths) : m_deaths(io_deaths)
        {
        }

        ~CountedTrue() override
        {
            ++m_deaths;
        }

    private:
        // A reference and not a copy, so the count can be read after the node itself is gone.
        int& m_deaths;
    };

    /// A relational leaf, standing for a subquery.
    class TestRelation : public AETerminalExprT<AENode>
    {
    public:
        // Goes straight to the fallback visit, so a visitor needs no visit of its own for this
        // class.
        void AcceptVisitor(AENodeVisitor& in_visitor) override
        {
            in_visitor.DefaultVisit(this);
        }

        // Returns a new node that the caller must take ownership of, as with the other nodes'
        // Clone, whose results the tests wrap in a unique_ptr at once.
        AENode* Clone() const override
        {
            return new TestRelation(*this);
        }

        AE_NODE_KIND_IS(AE_NT_RX_TABLE)

        kelvo_wstring GetLogString() const override
        {
            return kelvo_wstring(u"relation");
        }

        // Answering true marks the node as a relation, which lets it stand as the right side of an
        // IN predicate in the test of refused shapes.
        bool IsRelationalExpr() const override
        {
            return true;
        }
    };

    // Makes a new node on every call, since a connective takes ownership of its operand and one
    // condition cannot stand in two places.
    AEBooleanExprPtr True()
    {
        return std::make_unique<AEBooleanTrue>();
    }

    // Supplies the helpers that the tests build conditions with. GoogleTest constructs a new
    // fixture object for each test, so the columns below are made afresh and a change to one
    // cannot reach another test.
    class AEBooleanNodesTest : public KelvoTest::AETreeFixture
    {
    protected:
        // Wraps each operand in a value list of one, the form a comparison takes its sides in. The
        // pointers are shared, so the same column can be passed to many comparisons or to both
        // sides of a swapped pair.
        std::unique_ptr<AEComparison> Compare(SEComparisonType in_type, const AEValueExprPtr& in_left, const AEValueExprPtr& in_right)
        {
            return std::make_unique<AEComparison>(Context(), in_type, List({in_left}), List({in_right}));
        }

        // Passes an empty pointer as the escape character, which gives a LIKE with two children;
        // tests that need an escape add it later or call the constructor themselves.
        std::unique_ptr<AELikePredicate> Like(const AEValueExprPtr& in_match, const AEValueExprPtr& in_pattern)
        {
            return std::make_unique<AELikePredicate>(Context(), in_match, in_pattern, AEValueExprPtr());
        }

        // The pointers are const but the columns behind them are not. Both are plain INTEGER
        // columns, so a comparison of the two takes the path for integer pairs unless the handler
        // answers.
        const AEValueExprPtr m_a = Column(u"a", SQL_INTEGER);
        const AEValueExprPtr m_b = Column(u"b", SQL_INTEGER);
    };

    // Comparisons ---------------------------------------------------------------------------

    TEST_F(AEBooleanNodesTest, HandlersComparisonTypeIsStoredUnchanged)
    {
        // The handler answers only for this ordered pair of types. INTEGER against VARCHAR gets
        // DOUBLE, while VARCHAR against INTEGER is declined, as the second comparison in this test
        // shows.
        Handler().m_left = SQL_INTEGER;
        Handler().m_right = SQL_VARCHAR;
        Handler().m_answer = SQL_DOUBLE;
        const auto text = Column(u"t", SQL_VARCHAR, 20);
        text->ColumnMetadata().m_nullable = SQL_NULLABLE;
        const std::unique_ptr<AEComparison> answered = Compare(SE_COMP_EQ, m_a, text);
        // Equal addresses prove that the comparison adopts the handler's record itself instead of
        // copying it.
        EXPECT_EQ(Handler().m_lastAnswer, answered->GetCoercedMetadata());
        EXPECT_EQ(SQL_DOUBLE, answered->GetCoercedMetadata()->GetSqlType());
        // The column metadata is still merged from both sides, then adjusted by the handler.
        EXPECT_EQ(SQL_NULLABLE, answered->GetCoercedColumnMetadata()->m_nullable);
        EXPECT_EQ(kelvo_wstring(u"adjusted"), answered->GetCoercedColumnMetadata()->m_label);
        // One comparison asks for the column metadata adjustment once, even though the handler has
        // already supplied the type.
        EXPECT_EQ(1, Handler().Calls("CoerceComparisonColumnMetadata"));

        // Another pair: the engine's own rule.
        const std::unique_ptr<AEComparison> declined = Compare(SE_COMP_EQ, text, m_a);
        // With the sides exchanged the pair no longer matches the handler's, so the character
        // column is compared as an INTEGER.
        EXPECT_EQ(SQL_INTEGER, declined->GetCoercedMetadata()->GetSqlType());
        // The count is two because the handler is asked before the engine's own rule is used, and
        // a declined question counts as well.
        EXPECT_EQ(2, Handler().Calls("CoerceComparisonType"));
        EXPECT_EQ(kelvo_wstring(u"AEComparison: EQ"), declined->GetLogString());
    }

    TEST_F(AEBooleanNodesTest, LiteralOperandCountsWithItsOwnAttributesWhetherOrNotItsRecordWasMade)
    {
        // A literal's attributes (its collation coercibility among them) are not a plain
        // expression's: a comparison reads the same ones from a literal that was never asked
        // for its record as from one that was, on either side.
        const auto text = Column(u"t", SQL_VARCHAR, 20);
        text->ColumnMetadata().m_nullable = SQL_NO_NULLS;
        text->ColumnMetadata().m_collatingCoercibility = 1;
        for (const bool literalOnLeft : {false, true})
        {
            SCOPED_TRACE(literalOnLeft ? "literal on the left" : "literal on the right");
            // This literal must not be asked for its column metadata until both comparisons exist;
            // asking earlier would create the record and leave only one case tested.
            const AEValueExprPtr unasked = Literal(PS_LITERAL_CHARSTR, "x");
            const AEValueExprPtr asked = Literal(PS_LITERAL_CHARSTR, "x");
            // The call creates the literal's record. It is copied by value here so that it can be
            // checked against the other literal's record at the end of the loop.
            const Kelvo::DSI::DSIColumnMetadata made = *asked->GetColumnMetadata();
            const std::unique_ptr<AEComparison> fromDefaults =
                literalOnLeft ? Compare(SE_COMP_EQ, unasked, text) : Compare(SE_COMP_EQ, text, unasked);
            const std::unique_ptr<AEComparison> fromRecord =
                literalOnLeft ? Compare(SE_COMP_EQ, asked, text) : Compare(SE_COMP_EQ, text, asked);
            EXPECT_TRUE(*fromDefaults->GetCoercedColumnMetadata() == *fromRecord->GetCoercedColumnMetadata());
            // Only now is the first literal asked. Its record has to equal the one made before any
            // comparison, so taking part in a comparison has not altered what the literal reports.
            EXPECT_TRUE(made == *unasked->GetColumnMetadata());
        }
    }

    TEST_F(AEBooleanNodesTest, ComparisonTypesOfIntegerPairsAreTheRulesAnswerAndEachComparisonsOwn)
    {
        // The type two integer operands are compared in is kept per shape of the pair and
        // copied: every comparison gets the rule's answer for its operands, in a record of its
        // own that a later comparison of the same shape does not share.
        const auto check = [this](const AEValueExprPtr& in_left, const AEValueExprPtr& in_right) {
            // Calls the rule directly with the operands' own metadata, which gives an expected
            // value that does not depend on any kept type.
            const std::unique_ptr<SqlTypeMetadata> expected =
                AEMetadataUtils::CoerceTypeMetadataForComparison(*in_left->GetMetadata(), *in_right->GetMetadata(), false, false);
            // This comparison stays alive to the end of the check, so its record's address cannot
            // be reused and the address test below means something.
            const std::unique_ptr<AEComparison> first = Compare(SE_COMP_GT, in_left, in_right);
            // A later stage may change a comparison's type in place.
            const_cast<SqlTypeMetadata*>(first->GetCoercedMetadata())->SetPrecision(1);
            // Two passes, each with a new comparison, so the answer is read again after an earlier
            // reader of the same shape has come and gone.
            for (int again = 0; again < 2; ++again)
            {
                const std::unique_ptr<AEComparison> later = Compare(SE_COMP_GT, in_left, in_right);
                const SqlTypeMetadata* type = later->GetCoercedMetadata();
                ASSERT_NE(nullptr, type);
                EXPECT_NE(first->GetCoercedMetadata(), type);
                EXPECT_EQ(expected->GetSqlType(), type->GetSqlType());
                EXPECT_EQ(expected->IsUnsigned(), type->IsUnsigned());
                EXPECT_EQ(expected->GetPrecision(), type->GetPrecision());
                EXPECT_EQ(expected->GetScale(), type->GetScale());
                EXPECT_EQ(expected->GetLength(), type->GetLength());
                EXPECT_EQ(expected->GetTypeName(), type->GetTypeName());
            }
        };
        // Same SQL type as m_a but with other numbers behind it, so that the type alone does not
        // tell the two columns apart.
        const AEValueExprPtr precise = Column(u"p", SQL_INTEGER, 10, 7);
        // Pairs of one shape but for a precision or a side follow each other.
        check(m_a, Literal(PS_LITERAL_USINT, "0"));
        // Follows m_a with the same literal on purpose: if shapes were told apart by SQL type
        // only, the answer kept for m_a would be returned here.
        check(precise, Literal(PS_LITERAL_USINT, "0"));
        // Puts the literal on the left, so that an answer kept for the opposite order is not taken
        // for this one.
        check(Literal(PS_LITERAL_USINT, "7"), m_a);
        check(Column(u"big", SQL_BIGINT), Column(u"tiny", SQL_TINYINT));
        check(precise, Column(u"q", SQL_SMALLINT, 10, 3));
        // 4000000000 is above 2147483647, the largest signed 32-bit value, but below 4294967295,
        // so this literal has another size or sign than the small ones used above.
        check(m_b, Literal(PS_LITERAL_USINT, "4000000000"));
    }

    TEST_F(AEBooleanNodesTest, ComparisonTypesFoundAfterOtherShapesOrKeptByAnotherThreadAreTheRulesAnswer)
    {
        // A thread finds the shapes it met last without asking the others' store: a shape met
        // again after more than a handful of others, or first kept by another thread, still
        // gets the rule's answer for its own operands, in a record of its own.
        const AEValueExprPtr precise = Column(u"p", SQL_INTEGER, 10, 7);
        const AEValueExprPtr tiny = Column(u"tiny", SQL_TINYINT);
        const AEValueExprPtr big = Column(u"big", SQL_BIGINT);
        // Seven pairs: when a round starts over, the first shape has been followed by six others.
        // Neighbours differ in little, such as the two orders of big and tiny, so a mix-up between
        // shapes would show.
        const std::vector<std::pair<AEValueExprPtr, AEValueExprPtr>> pairs = {
            {m_a, Literal(PS_LITERAL_USINT, "0")},
            {precise, Literal(PS_LITERAL_USINT, "0")},
            {Literal(PS_LITERAL_USINT, "7"), m_a},
            {big, tiny},
            {tiny, big},
            {precise, Column(u"q", SQL_SMALLINT, 10, 3)},
            {m_b, Literal(PS_LITERAL_USINT, "4000000000")},
        };
        // Collects the positions of wrong answers instead of asserting, because it also runs on a
        // second thread; the caller checks the list on the test's own thread. An empty list means
        // that every pair matched.
        const auto typeAll = [this, &pairs](std::vector<std::string>& out_wrong) {
            for (std::size_t index = 0; index < pairs.size(); ++index)
            {
                const auto& [left, right] = pairs[index];
                const std::unique_ptr<SqlTypeMetadata> expected =
                    AEMetadataUtils::CoerceTypeMetadataForComparison(*left->GetMetadata(), *right->GetMetadata(), false, false);
                const std::unique_ptr<AEComparison> comparison = Compare(SE_COMP_LT, left, right);
                const SqlTypeMetadata* type = comparison->GetCoercedMetadata();
                // The null test comes first and short-circuits, so a missing type is reported as
                // wrong without being dereferenced.
                if ((nullptr == type) || (expected->GetSqlType() != type->GetSqlType()) ||
                    (expected->IsUnsigned() != type->IsUnsigned()) || (expected->GetPrecision() != type->GetPrecision()) ||
                    (expected->GetScale() != type->GetScale()) || (expected->GetLength() != type->GetLength()) ||
                    (expected->GetTypeName() != type->GetTypeName()))
                {
                    out_wrong.push_back(std::to_string(index));
                }
                // Changing one comparison's record in place changes no other's.
                if (nullptr != type)
                {
                    // A record shared with the store or with another comparison would carry this
                    // precision of 1 into the next round, where its index would be listed as
                    // wrong.
                    const_cast<SqlTypeMetadata*>(type)->SetPrecision(1);
                }
            }
        };
        std::vector<std::string> wrongElsewhere;
        // Runs before this thread has typed any pair in this test, so the first round below meets
        // shapes that another thread has already been through.
        std::thread other([&] { typeAll(wrongElsewhere); });
        // Joined at once: the lambda uses the fixture and writes to a local vector by reference,
        // so the two threads must not run side by side.
        other.join();
        EXPECT_TRUE(wrongElsewhere.empty()) << ::testing::PrintToString(wrongElsewhere);
        // The first round follows the other thread's work; the later two meet shapes this thread
        // has seen, after the records handed out earlier were changed.
        for (int round = 0; round < 3; ++round)
        {
            std::vector<std::string> wrong;
            typeAll(wrong);
            EXPECT_TRUE(wrong.empty()) << "round " << round << ": " << ::testing::PrintToString(wrong);
        }
    }

    TEST_F(AEBooleanNodesTest, ClonesOfAnIntegerComparisonCarryItsTypeWhetherOrNotItWasAskedFor)
    {
        // An integer comparison's type is copied from the kept one when first asked for: a
        // clone made before then carries the rule's answer, one made after a change in place
        // carries the change, and no two of them share a record.
        const std::unique_ptr<AEComparison> source = Compare(SE_COMP_GT, m_a, Literal(PS_LITERAL_USINT, "0"));
        // Must come before the source is first asked for its type, since this clone covers the
        // case where nothing has been copied yet.
        const std::unique_ptr<AENode> early(source->Clone());
        // This first request makes the source's own record. The const is cast away so that the
        // record can be changed in place, as a later stage might do.
        auto* const type = const_cast<SqlTypeMetadata*>(source->GetCoercedMetadata());
        ASSERT_NE(nullptr, type);
        const std::int16_t precision = type->GetPrecision();
        // Picks a value sure to differ from the current precision: 10 becomes 1, and 1 becomes 2.
        // Otherwise the change could go unnoticed.
        const std::int16_t changed = (1 == precision) ? 2 : 1;
        type->SetPrecision(changed);
        const std::unique_ptr<AENode> late(source->Clone());
        const SqlTypeMetadata* const earlyType = early->GetAsBooleanExpr()->GetCoercedMetadata();
        const SqlTypeMetadata* const lateType = late->GetAsBooleanExpr()->GetCoercedMetadata();
        ASSERT_NE(nullptr, earlyType);
        ASSERT_NE(nullptr, lateType);
        EXPECT_NE(type, earlyType);
        EXPECT_NE(type, lateType);
        // The clone made before the change still answers with the original precision, and the one
        // made after it with the changed value.
        EXPECT_EQ(precision, earlyType->GetPrecision());
        EXPECT_EQ(changed, lateType->GetPrecision());
        EXPECT_EQ(type->GetSqlType(), earlyType->GetSqlType());
        // A new comparison of the same shape gets the original precision, so the change did not
        // reach the kept type either.
        EXPECT_EQ(precision, Compare(SE_COMP_GT, m_a, Literal(PS_LITERAL_USINT, "0"))->GetCoercedMetadata()->GetPrecision());
        // A type set later replaces the kept one.
        source->SetCoercedMetadata(AEMetadataUtils::MakeMetadata(SQL_DOUBLE, false));
        EXPECT_EQ(SQL_DOUBLE, source->GetCoercedMetadata()->GetSqlType());
        // Setting null is an answer too: the getter returns null afterwards and does not fall back
        // to the kept type.
        source->SetCoercedMetadata(nullptr);
        EXPECT_EQ(nullptr, source->GetCoercedMetadata());
    }

    TEST_F(AEBooleanNodesTest, SwappedOperandsAreEquivalentUnderTheSwappedOperator)
    {
        // One case: the first comparison is built over (a, b), the second over the same columns in
        // the given order, together with whether the two mean the same.
        struct Row
        {
            SEComparisonType m_first;
            bool m_swapped;  // the second comparison has its operands swapped
            SEComparisonType m_second;
            bool m_equivalent;
        };
        // Exchanging the operands requires the mirrored operator: a >= b equals b <= a but not b
        // >= a. EQ and NE are their own mirrors. Without a swap the operators must be the same, so
        // a > b does not match a < b.
        const Row rows[] = {
            {SE_COMP_GE, true, SE_COMP_LE, true},
            {SE_COMP_GE, true, SE_COMP_GE, false},
            {SE_COMP_GE, false, SE_COMP_GE, true},
            {SE_COMP_EQ, true, SE_COMP_EQ, true},
            {SE_COMP_NE, true, SE_COMP_NE, true},
            {SE_COMP_LT, true, SE_COMP_GT, true},
            {SE_COMP_GT, false, SE_COMP_LT, false},
            {SE_COMP_LE, true, SE_COMP_LT, false},
        };
        for (const Row& row : rows)
        {
            const std::unique_ptr<AEComparison> first = Compare(row.m_first, m_a, m_b);
            const std::unique_ptr<AEComparison> second =
                row.m_swapped ? Compare(row.m_second, m_b, m_a) : Compare(row.m_second, m_a, m_b);
            EXPECT_EQ(row.m_equivalent, first->IsEquivalent(second.get())) << row.m_first << " " << row.m_second;
            // Asked from the other side as well, because the answer must not depend on which of
            // the two is given as the argument.
            EXPECT_EQ(row.m_equivalent, second->IsEquivalent(first.get())) << row.m_first << " " << row.m_second;
        }
        // A comparison is never equivalent to another kind of node over the same values.
        const std::unique_ptr<AENullPredicate> isNull = std::make_unique<AENullPredicate>(List({m_a}));
        EXPECT_FALSE(Compare(SE_COMP_EQ, m_a, m_b)->IsEquivalent(isNull.get()));
    }

    TEST_F(AEBooleanNodesTest, NegationTurnsEachOperatorIntoItsComplement)
    {
        // The complement is not the mirror used for swapped operands: GT becomes LE here, whereas
        // exchanging the operands turns GT into LT.
        const std::pair<SEComparisonType, SEComparisonType> pairs[] = {
            {SE_COMP_EQ, SE_COMP_NE}, {SE_COMP_NE, SE_COMP_EQ}, {SE_COMP_GT, SE_COMP_LE},
            {SE_COMP_GE, SE_COMP_LT}, {SE_COMP_LT, SE_COMP_GE}, {SE_COMP_LE, SE_COMP_GT}};
        for (const auto& pair : pairs)
        {
            const std::unique_ptr<AEComparison> comparison = Compare(pair.first, m_a, m_b);
            comparison->NegateComparison();
            EXPECT_EQ(pair.second, comparison->GetComparisonType());
            // Negating twice leads back to the first operator, for example GE to LT to GE.
            comparison->NegateComparison();
            EXPECT_EQ(pair.first, comparison->GetComparisonType());
        }
        // The value 6 is none of the operators, and the free function refuses it rather than
        // returning some default.
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { NegateComparisonType(static_cast<SEComparisonType>(6)); }).m_keyOrText);
    }

    TEST_F(AEBooleanNodesTest, CloneKeepsTheCoercedMetadataWithoutAskingAgain)
    {
        // The answer BIGINT differs from both operand types, so finding it in the clone shows that
        // the handler's decision was carried over.
        Handler().m_left = SQL_INTEGER;
        Handler().m_right = SQL_INTEGER;
        Handler().m_answer = SQL_BIGINT;
        const std::unique_ptr<AEComparison> source = Compare(SE_COMP_LT, m_a, m_b);
        // Taken after construction, so that only calls made by Clone could raise the total.
        const int calls = Handler().TotalCalls();
        const std::unique_ptr<AENode> copy(source->Clone());
        EXPECT_EQ(calls, Handler().TotalCalls());
        const AEComparison& clone = *copy->GetAsBooleanExpr()->GetAsComparison();
        ASSERT_NE(nullptr, clone.GetCoercedMetadata());
        // The clone owns a separate record with the same type, so changing or freeing one
        // comparison leaves the other's record alone.
        EXPECT_NE(source->GetCoercedMetadata(), clone.GetCoercedMetadata());
        EXPECT_EQ(SQL_BIGINT, clone.GetCoercedMetadata()->GetSqlType());
        EXPECT_TRUE(*source->GetCoercedColumnMetadata() == *clone.GetCoercedColumnMetadata());
        // A clone starts as the root of its own tree. Its value lists point to the clone as
        // parent, not to the source they were copied from.
        EXPECT_EQ(nullptr, clone.GetParent());
        EXPECT_EQ(&clone, clone.GetChild(0)->GetParent());
        EXPECT_TRUE(clone.IsEquivalent(source.get()));
    }

    // The exact-text mark belongs to the meaning of a comparison: cloning copies it, negation
    // leaves it alone and equivalence takes it into account.
    TEST_F(AEBooleanNodesTest, ExactTextComparisonStaysExactThroughCloneAndNegationAndDiffersFromAPaddedOne)
    {
        const std::unique_ptr<AEComparison> padded = Compare(SE_COMP_GE, m_a, m_b);
        const std::unique_ptr<AEComparison> exact = Compare(SE_COMP_GE, m_a, m_b);
        EXPECT_FALSE(padded->ComparesTextExactly());
        exact->SetComparesTextExactly();
        const std::unique_ptr<AENode> copy(exact->Clone());
        // Refers into the tree that copy owns, so copy has to stay alive while the reference is
        // used.
        AEComparison& clone = *copy->GetAsBooleanExpr()->GetAsComparison();
        EXPECT_TRUE(clone.ComparesTextExactly());
        EXPECT_TRUE(clone.IsEquivalent(exact.get()));
        clone.NegateComparison();
        EXPECT_TRUE(clone.ComparesTextExactly());
        // Dropping one of the two as a repeat of the other would change what is compared.
        EXPECT_FALSE(exact->IsEquivalent(padded.get()));
        EXPECT_FALSE(padded->IsEquivalent(exact.get()));
        // b <= a would be equivalent to a >= b by the rule for swapped operands; only the
        // difference in the mark keeps the two apart here.
        const std::unique_ptr<AEComparison> swapped = Compare(SE_COMP_LE, m_b, m_a);
        EXPECT_FALSE(exact->IsEquivalent(swapped.get()));
    }

    TEST_F(AEBooleanNodesTest, FailedCastsNameTheCast)
    {
        const std::unique_ptr<AEComparison> comparison = Compare(SE_COMP_EQ, m_a, m_b);
        // CaptureFailure runs the callable and returns the failure it raised. For a cast to a
        // class the node is not, the first parameter is the name of the cast that was called.
        const KelvoTest::Failure failure = CaptureFailure([&] { comparison->GetAsLikePredicate(); });
        EXPECT_EQ("InvalidOperation", failure.m_keyOrText);
        // Ends the test here if there are no parameters, so that the index on the next line is
        // never out of range.
        ASSERT_FALSE(failure.m_parameters.empty());
        EXPECT_EQ("GetAsLikePredicate", failure.m_parameters[0]);
        EXPECT_TRUE(comparison->IsPredicate());
        // A comparison has two sides, but they are value lists and not conditions, so it does not
        // count as a binary boolean expression.
        EXPECT_FALSE(comparison->IsBinaryBooleanExpr());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { comparison->SetMaterializedExpr(nullptr); }).m_keyOrText);
    }

    // LIKE ----------------------------------------------------------------------------------

    TEST_F(AEBooleanNodesTest, LikeTakesValuesThatConvertToCharacters)
    {
        const auto pattern = Literal(PS_LITERAL_CHARSTR, "1%");
        const std::unique_ptr<AELikePredicate> like = Like(m_a, pattern);
        // An INTEGER match value is accepted because it converts to characters, and the predicate
        // is then typed as CHAR.
        EXPECT_EQ(SQL_CHAR, like->GetCoercedMetadata()->GetSqlType());

        Conversions().m_refuseIntegerToChar = true;
        // The count is taken to show that the conversion check comes before the handler is
        // consulted: the refused LIKE must not raise it.
        const int calls = Handler().TotalCalls();
        EXPECT_EQ("LikePredicateRequiresCharTypes", CaptureFailure([&] { Like(m_a, pattern); }).m_keyOrText);
        EXPECT_EQ(calls, Handler().TotalCalls());
    }

    TEST_F(AEBooleanNodesTest, EscapeCharacterIsSetOnceAndTakenOnce)
    {
        const std::unique_ptr<AELikePredicate> like = Like(Column(u"c", SQL_VARCHAR), Literal(PS_LITERAL_CHARSTR, "a!%"));
        EXPECT_FALSE(like->HasEscapeCharacter());
        EXPECT_EQ(2U, like->GetChildCount());
        // Without an escape character the valid child indexes are 0 and 1, so index 2 is refused
        // rather than answered with null.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { like->GetChild(2); }).m_keyOrText);

        const AEValueExprPtr escape = Literal(PS_LITERAL_CHARSTR, "!");
        like->SetEscapeCharacter(escape);
        EXPECT_EQ(3U, like->GetChildCount());
        EXPECT_EQ(escape.Get(), like->GetChild(2));
        // Setting the escape character also makes the predicate its parent, as for the operands
        // given at construction.
        EXPECT_EQ(like.get(), escape->GetParent());
        // A second escape character is refused and does not replace the first, which is still in
        // place afterwards.
        const KelvoTest::Failure twice = CaptureFailure([&] { like->SetEscapeCharacter(Literal(PS_LITERAL_CHARSTR, "#")); });
        EXPECT_EQ("InvalidOperation", twice.m_keyOrText);
        EXPECT_EQ("SetEscapeCharacter", twice.m_parameters.at(0));
        EXPECT_EQ(escape.Get(), like->GetEscapeCharacter());
        // The escape character is no dependency: match value and pattern are.
        std::vector<AENode*> dependencies;
        like->GetDependencies(dependencies);
        EXPECT_EQ((std::vector<AENode*>{like->GetChild(0), like->GetChild(1)}), dependencies);
        // An escape character is still set here, yet the failure is InvalidArgument and not
        // InvalidOperation, so the null argument is checked before the occupied slot.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { like->SetEscapeCharacter(AEValueExprPtr()); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { like->GetChild(3); }).m_keyOrText);

        // A clone carries its own escape character.
        const std::unique_ptr<AENode> copy(like->Clone());
        EXPECT_EQ(3U, copy->GetChildCount());
        EXPECT_NE(escape.Get(), copy->GetChild(2));
        EXPECT_EQ(copy.get(), copy->GetChild(2)->GetParent());

        // Taking gives back the very same object and empties the slot, so the child count falls
        // from 3 to 2. A second take fails instead of returning null.
        EXPECT_EQ(escape.Get(), like->TakeEscapeCharacter().Get());
        EXPECT_EQ(2U, like->GetChildCount());
        const KelvoTest::Failure taken = CaptureFailure([&] { like->TakeEscapeCharacter(); });
        EXPECT_EQ("InvalidOperation", taken.m_keyOrText);
        EXPECT_EQ("TakeEscapeCharacter", taken.m_parameters.at(0));
    }

    TEST_F(AEBooleanNodesTest, LikeTypeIsFreshAndAsLongAsTheLongerOperand)
    {
        struct Row
        {
            std::int64_t m_match;
            std::int64_t m_pattern;
            std::int64_t m_length;
        };
        // Both orders are tried, so neither side can be favoured: max(20, 10) is 20 and max(10,
        // 30) is 30.
        const Row rows[] = {{20, 10, 20}, {10, 30, 30}};
        for (const Row& row : rows)
        {
            const auto match = Column(u"m", SQL_CHAR, row.m_match);
            const auto pattern = Column(u"p", SQL_CHAR, row.m_pattern);
            const std::unique_ptr<AELikePredicate> like = Like(match, pattern);
            const SqlTypeMetadata* type = like->GetCoercedMetadata();
            EXPECT_EQ(SQL_CHAR, type->GetSqlType());
            EXPECT_EQ(row.m_length, type->GetLength());
            // The type is a record of the predicate's own even when its length equals an
            // operand's, so changing it does not alter the column.
            EXPECT_NE(match->GetMetadata(), type);
            EXPECT_NE(pattern->GetMetadata(), type);
        }
        // A length whose octet length does not fit 64 bits saturates.
        constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
        // A wide character takes more than one octet, so the octet length for this many characters
        // would exceed the 64-bit maximum; it has to stop at that maximum and not wrap to a
        // negative number.
        const auto huge = Column(u"h", SQL_WVARCHAR, MAX);
        const std::unique_ptr<AELikePredicate> like = Like(huge, Column(u"p", SQL_WCHAR, 1));
        // The character length itself still fits: it is the longer of the maximum and 1.
        EXPECT_EQ(MAX, like->GetCoercedMetadata()->GetLength());
        EXPECT_EQ(MAX, like->GetCoercedMetadata()->GetOctetLength());
    }

    TEST_F(AEBooleanNodesTest, LikeAsksTheHandlerWithTheEscapesColumnMetadata)
    {
        // The handler's pair is matched against the match value and the pattern, VARCHAR and CHAR;
        // the escape character takes no part in choosing the type.
        Handler().m_left = SQL_VARCHAR;
        Handler().m_right = SQL_CHAR;
        Handler().m_answer = SQL_WVARCHAR;
        // The name is what the test looks for later, to show that the handler was given this
        // column's metadata and not that of the match value or pattern.
        const auto escape = Column(u"esc", SQL_CHAR, 1);
        const std::unique_ptr<AELikePredicate> like =
            std::make_unique<AELikePredicate>(Context(), Column(u"v", SQL_VARCHAR), Column(u"p", SQL_CHAR), escape);
        EXPECT_EQ(Handler().m_lastAnswer, like->GetCoercedMetadata());
        EXPECT_EQ(kelvo_wstring(u"esc"), Handler().m_lastEscapeName);
        EXPECT_EQ(kelvo_wstring(u"adjusted"), like->GetCoercedColumnMetadata()->m_label);
        EXPECT_EQ(kelvo_wstring(u"AELikePredicate"), like->GetLogString());
    }

    // IN ------------------------------------------------------------------------------------

    TEST_F(AEBooleanNodesTest, InListCombinesTheRightValues)
    {
        // The scale of 1 comes from 2.5 alone. It is not added to the ten digits of the INTEGER
        // column, so the combined type has precision 10 and scale 1.
        const std::unique_ptr<AEInPredicate> numbers = std::make_unique<AEInPredicate>(Context(), List({m_a}),
            List({Literal(PS_LITERAL_USINT, "1"), Literal(PS_LITERAL_DECIMAL, "2.5"), Literal(PS_LITERAL_USINT, "3")}));
        const SqlTypeMetadata* type = numbers->GetCoercedMetadata();
        EXPECT_TRUE(type->IsExactNumericType());
        // The widest operand's digits: the INTEGER column's ten.
        EXPECT_EQ(10, type->GetPrecision());
        EXPECT_EQ(1, type->GetScale());

        const std::unique_ptr<AEInPredicate> texts = std::make_unique<AEInPredicate>(Context(), List({Column(u"c", SQL_CHAR, 3)}),
            List({Literal(PS_LITERAL_CHARSTR, "a"), Literal(PS_LITERAL_CHARSTR, "abcdef")}));
        EXPECT_TRUE(texts->GetCoercedMetadata()->IsAnyCharacterType());
        // The longest text wins, whichever side it is on: the lengths are 3, 1 and 6.
        EXPECT_EQ(6, texts->GetCoercedMetadata()->GetLength());
        // Two IN predicates have been built so far, and each asks once for its column metadata.
        EXPECT_EQ(2, Handler().Calls("CoerceInColumnMetadata"));

        // A number brings no fractional seconds to a timestamp comparison.
        const auto stamp = Column(u"ts", SQL_TYPE_TIMESTAMP);
        // The DOUBLE comes first in the list, ahead of the timestamp, and still leaves both the
        // type and the precision to the timestamp.
        const std::unique_ptr<AEInPredicate> stamps =
            std::make_unique<AEInPredicate>(Context(), List({stamp}), List({Column(u"d", SQL_DOUBLE), stamp}));
        EXPECT_EQ(SQL_TYPE_TIMESTAMP, stamps->GetCoercedMetadata()->GetSqlType());
        EXPECT_EQ(stamp->GetMetadata()->GetPrecision(), stamps->GetCoercedMetadata()->GetPrecision());

        // Binary values compare as bytes with binary ones and with text, and with nothing else.
        const std::unique_ptr<AEInPredicate> bytes =
            std::make_unique<AEInPredicate>(Context(), List({Column(u"b", SQL_BINARY, 1)}), List({Literal(PS_LITERAL_HEXSTR, "01")}));
        // The fixed-length BINARY column is widened to VARBINARY, with a hexadecimal literal as
        // well as with text.
        EXPECT_EQ(SQL_VARBINARY, bytes->GetCoercedMetadata()->GetSqlType());
        const std::unique_ptr<AEInPredicate> text =
            std::make_unique<AEInPredicate>(Context(), List({Column(u"b", SQL_BINARY, 1)}), List({Literal(PS_LITERAL_CHARSTR, "01")}));
        EXPECT_EQ(SQL_VARBINARY, text->GetCoercedMetadata()->GetSqlType());
        const KelvoTest::Failure binary = CaptureFailure([&] {
            // The refusal comes from the constructor, so the temporary never comes into being and
            // there is nothing to clean up here.
            AEInPredicate(Context(), List({Column(u"b", SQL_BINARY, 1)}), List({Literal(PS_LITERAL_USINT, "1")}));
        });
        EXPECT_EQ("CompareBinaryTypesNotSupported", binary.m_keyOrText);

        const KelvoTest::Failure shape = CaptureFailure([&] {
            // The right side may be something other than a value list, but this relation is
            // refused while the predicate is being built. An empty value list is refused too,
            // under another key.
            AEInPredicate(Context(), List({m_a}), std::make_unique<TestRelation>());
        });
        EXPECT_EQ("InvalidAET", shape.m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AEInPredicate(Context(), List({m_a}), List({})); }).m_keyOrText);
    }

    TEST_F(AEBooleanNodesTest, InListOfSeventyThousandLiterals)
    {
        auto values = std::make_unique<AEValueList>();
        // More than 65535, so a child count kept in 16 bits would wrap. It also makes any work
        // that grows with the square of the list's length show as a slow test.
        constexpr std::size_t COUNT = 70000;
        for (std::size_t index = 0; index < COUNT; ++index)
        {
            values->AddValue(Literal(PS_LITERAL_USINT, std::to_string(index).c_str()));
        }
        // The last value is of another type than the 70000 before it, and it brings the list to
        // 70001 values.
        values->AddValue(Literal(PS_LITERAL_DECIMAL, "0.5"));
        // The list is moved in; values is null from here on, so the counts below are read through
        // the predicate.
        const std::unique_ptr<AEInPredicate> in = std::make_unique<AEInPredicate>(Context(), List({m_a}), std::move(values));
        EXPECT_TRUE(in->GetCoercedMetadata()->IsExactNumericType());
        EXPECT_EQ(COUNT + 1, in->GetChild(1)->GetChildCount());
        const std::unique_ptr<AENode> copy(in->Clone());
        EXPECT_EQ(COUNT + 1, copy->GetChild(1)->GetChildCount());
        // Compares the two long lists value by value, so the clone must have kept both the number
        // and the order of the literals.
        EXPECT_TRUE(copy->IsEquivalent(in.get()));
    }

    TEST_F(AEBooleanNodesTest, HandlersInTypeTakesOverEntirely)
    {
        // The right type is that of the list's values, here the CHAR of a single literal.
        Handler().m_left = SQL_INTEGER;
        Handler().m_right = SQL_CHAR;
        Handler().m_answer = SQL_VARCHAR;
        const std::unique_ptr<AEInPredicate> in =
            std::make_unique<AEInPredicate>(Context(), List({m_a}), List({Literal(PS_LITERAL_CHARSTR, "x")}));
        EXPECT_EQ(Handler().m_lastAnswer, in->GetCoercedMetadata());
        // A handler that settles the type is still asked about the column metadata, just as for a
        // comparison.
        EXPECT_EQ(1, Handler().Calls("CoerceInColumnMetadata"));
    }

    // AND, OR, NOT, TRUE, EXISTS, IS NULL ---------------------------------------------------

    TEST_F(AEBooleanNodesTest, WalkerVisitsConnectivesLevelByLevel)
    {
        // The tree is AND(TRUE, OR(TRUE, a = b)). Its shape gives nodes at levels 0 to 2 and a
        // left operand without children beside a right one that has some.
        AEAnd tree(True(), std::make_unique<AEOr>(True(), Compare(SE_COMP_EQ, m_a, m_b)));
        std::vector<std::pair<AENodeType, std::uint32_t>> seen;
        AETreeWalker walker(&tree);
        while (walker.HasMore())
        {
            // Must be read before GetNext, which moves the walker on; read afterwards, the level
            // would belong to the following node.
            const std::uint32_t level = walker.GetNextLevel();
            AENode* node = walker.GetNext();
            seen.emplace_back(node->GetNodeType(), level);
            if (AE_NT_BX_COMPARISON == node->GetNodeType())
            {
                // Below a comparison lie its value lists; they are not walked here.
                walker.SkipCurSubTree();
            }
        }
        // The order is parent first, then left operand, then right. Both operands of the OR are at
        // level 2.
        const std::vector<std::pair<AENodeType, std::uint32_t>> expected = {
            {AE_NT_BX_AND, 0}, {AE_NT_BX_BOOLEAN_TRUE, 1}, {AE_NT_BX_OR, 1}, {AE_NT_BX_BOOLEAN_TRUE, 2}, {AE_NT_BX_COMPARISON, 2}};
        EXPECT_EQ(expected, seen);

        // Skipping the OR leaves its operands out.
        AETreeWalker skipping(&tree);
        std::vector<AENodeType> kinds;
        while (skipping.HasMore())
        {
            AENode* node = skipping.GetNext();
            kinds.push_back(node->GetNodeType());
            if (AE_NT_BX_OR == node->GetNodeType())
            {
                skipping.SkipCurSubTree();
            }
        }
        EXPECT_EQ((std::vector<AENodeType>{AE_NT_BX_AND, AE_NT_BX_BOOLEAN_TRUE, AE_NT_BX_OR}), kinds);
    }

    TEST_F(AEBooleanNodesTest, EmptiedSlotsAreSkipped)
    {
        AENot negation(True());
        AEBooleanExprPtr operand = negation.TakeOperand();
        ASSERT_NE(nullptr, operand);
        // An emptied slot reads as null and does not fail, so code that goes through children has
        // to allow for a null one.
        EXPECT_EQ(nullptr, negation.GetChild(0));
        AETreeWalker walker(&negation);
        // The walker yields the node itself and then ends, without handing out the null child.
        EXPECT_EQ(&negation, walker.GetNext());
        EXPECT_FALSE(walker.HasMore());
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { negation.TakeOperand(); }).m_keyOrText);
        // Putting the operand back fills the slot again and renews its parent link.
        negation.SetOperand(std::move(operand));
        EXPECT_EQ(&negation, negation.GetChild(0)->GetParent());

        AEAnd conjunction(True(), std::make_unique<AENot>(True()));
        // Only the left slot is emptied. The walk below must go past the gap and still reach the
        // NOT and the TRUE under it.
        const AEBooleanExprPtr left = conjunction.TakeLeftOperand();
        const KelvoTest::Failure again = CaptureFailure([&] { conjunction.TakeLeftOperand(); });
        EXPECT_EQ("TakeLeftOperand", again.m_parameters.at(0));
        std::vector<AENodeType> kinds;
        AETreeWalker rest(&conjunction);
        while (rest.HasMore())
        {
            kinds.push_back(rest.GetNext()->GetNodeType());
        }
        EXPECT_EQ((std::vector<AENodeType>{AE_NT_BX_AND, AE_NT_BX_NOT, AE_NT_BX_BOOLEAN_TRUE}), kinds);
    }

    TEST_F(AEBooleanNodesTest, ConnectivesRefuseAMissingOperandAndReleaseTheOther)
    {
        int deaths = 0;
        // The constructor has already been given the counted operand when it fails over the
        // missing one, so that operand must be freed on the way out. The count goes to 1 here and
        // to 2 with the operands the other way round.
        EXPECT_EQ("InvalidArgument",
            CaptureFailure([&] { AEAnd(std::make_unique<CountedTrue>(deaths), AEBooleanExprPtr()); }).m_keyOrText);
        EXPECT_EQ(1, deaths);
        EXPECT_EQ("InvalidArgument",
            CaptureFailure([&] { AEOr(AEBooleanExprPtr(), std::make_unique<CountedTrue>(deaths)); }).m_keyOrText);
        EXPECT_EQ(2, deaths);
        // Braces are needed: with parentheses, C++ would read this statement as a declaration and
        // construct nothing.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { AENot{AEBooleanExprPtr()}; }).m_keyOrText);
    }

    TEST_F(AEBooleanNodesTest, ConnectivesAnswerTheirOwnCastsAndKeepOperandOrder)
    {
        AEAnd conjunction(True(), Compare(SE_COMP_EQ, m_a, m_b));
        AEAnd swapped(Compare(SE_COMP_EQ, m_a, m_b), True());
        AEOr disjunction(True(), Compare(SE_COMP_EQ, m_a, m_b));
        EXPECT_EQ(&conjunction, conjunction.GetAsBinaryBooleanExpr());
        EXPECT_EQ(&disjunction, disjunction.GetAsBinaryBooleanExpr());
        EXPECT_EQ(&disjunction, disjunction.GetAsOr());
        // AND and OR are both binary boolean expressions, but a cast to the specific class still
        // tells them apart.
        const KelvoTest::Failure cast = CaptureFailure([&] { conjunction.GetAsOr(); });
        EXPECT_EQ("InvalidOperation", cast.m_keyOrText);
        EXPECT_EQ("GetAsOr", cast.m_parameters.at(0));
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { disjunction.GetChild(2); }).m_keyOrText);
        EXPECT_FALSE(conjunction.IsPredicate());
        // Unlike a comparison with mirrored sides, an AND with exchanged operands is not held
        // equivalent, although it has the same truth value.
        EXPECT_FALSE(conjunction.IsEquivalent(&swapped));
        EXPECT_FALSE(conjunction.IsEquivalent(&disjunction));
        std::vector<AENode*> dependencies;
        conjunction.GetDependencies(dependencies);
        EXPECT_EQ((std::vector<AENode*>{conjunction.GetChild(0), conjunction.GetChild(1)}), dependencies);

        // The clone is a tree of new nodes with new parents; the source keeps its own.
        const std::unique_ptr<AENode> copy(conjunction.Clone());
        EXPECT_TRUE(copy->IsEquivalent(&conjunction));
        EXPECT_NE(conjunction.GetChild(1), copy->GetChild(1));
        EXPECT_EQ(copy.get(), copy->GetChild(1)->GetParent());
        EXPECT_EQ(&conjunction, conjunction.GetChild(1)->GetParent());
        // One level further down: the cloned comparison's value list points to the cloned
        // comparison, so parent links are renewed throughout the copy and not just below its root.
        EXPECT_EQ(copy->GetChild(1), copy->GetChild(1)->GetChild(0)->GetParent());
    }

    TEST_F(AEBooleanNodesTest, ExistsOwnsARelationalOperand)
    {
        // The operand is a relation by its type: nothing else can be given.
        AEExistsPredicate exists(std::make_unique<AEDummyTable>());
        EXPECT_TRUE(exists.IsPredicate());
        std::vector<AENode*> dependencies;
        // The operand is a child but not a dependency, so the list stays empty, in contrast to AND
        // and LIKE, which report their operands.
        exists.GetDependencies(dependencies);
        EXPECT_TRUE(dependencies.empty());
        const AERelationalExprPtr operand = exists.TakeOperand();
        EXPECT_NE(nullptr, operand);
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { exists.TakeOperand(); }).m_keyOrText);
        // The slot is empty at this point, so the refusal is about the null argument and not about
        // an operand already being there.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { exists.SetOperand(nullptr); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AEExistsPredicate{nullptr}; }).m_keyOrText);
        exists.SetOperand(std::make_unique<AEDummyTable>());
        EXPECT_EQ(&exists, exists.GetChild(0)->GetParent());
    }

    TEST_F(AEBooleanNodesTest, NullPredicateComparesInItsFirstValuesType)
    {
        const auto text = Column(u"c", SQL_CHAR, 10);
        AENullPredicate isNull(List({text, m_a}));
        // The address is that of the first value's own metadata: the predicate makes no record for
        // itself, and the second value has no influence.
        EXPECT_EQ(text->GetMetadata(), isNull.GetCoercedMetadata());
        EXPECT_TRUE(isNull.IsPredicate());
        // The list has to be held, since it now owns the values. With no first value left to read
        // from, the predicate answers null for its type.
        const std::unique_ptr<AEValueList> list = isNull.TakeOperand();
        EXPECT_EQ(nullptr, isNull.GetCoercedMetadata());
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AENullPredicate{std::unique_ptr<AEValueList>()}; }).m_keyOrText);
    }

    TEST_F(AEBooleanNodesTest, BooleanValueIsABitOverItsCondition)
    {
        AEBooleanValueExpr value(Compare(SE_COMP_GT, m_a, m_b));
        EXPECT_EQ(SQL_BIT, value.GetMetadata()->GetSqlType());
        EXPECT_EQ(&value, value.GetAsBooleanValueExpr());
        // Passes without a failure while the condition is present; the same call is made again
        // below, after the condition has been taken.
        value.Validate();
        std::unique_ptr<AENode> copy(value.Clone());
        EXPECT_TRUE(copy->IsEquivalent(&value));
        const AEBooleanExprPtr condition = value.TakeOperand();
        EXPECT_EQ("InvalidAET", CaptureFailure([&] { value.Validate(); }).m_keyOrText);
        // Reading the emptied slot fails here, whereas a NOT answers null for its missing operand.
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { value.GetChild(0); }).m_keyOrText);
        EXPECT_EQ("InvalidArgument", CaptureFailure([] { AEBooleanValueExpr{AEBooleanExprPtr()}; }).m_keyOrText);
        // Held by a shared pointer like every value, it is freed with its condition.
        const AEValueExprPtr shared(copy.release()->GetAsValueExpr());
        // The clone has its own condition, so taking the source's condition did not empty it.
        EXPECT_EQ(1U, shared->GetChildCount());
    }

    /// Records the node each visit falls back with.
    class RecordingVisitor : public AENodeVisitor
    {
    public:
        void DefaultVisit(AENode* in_node) override
        {
            m_node = in_node;
        }

        // Starts as null, so a node that reaches no visit at all is told apart from one that does.
        AENode* m_node = nullptr;
    };

    TEST_F(AEBooleanNodesTest, EachNodeReachesItsVisitWithItsNodePart)
    {
        // Conditions are owned one by one and values by shared pointer, so they are kept in two
        // containers. Both must outlive the plain pointers gathered from them below.
        std::vector<std::unique_ptr<AENode>> owned;
        owned.push_back(std::make_unique<AEAnd>(True(), True()));
        owned.push_back(std::make_unique<AEOr>(True(), True()));
        owned.push_back(std::make_unique<AENot>(True()));
        owned.push_back(std::make_unique<AEBooleanTrue>());
        owned.push_back(Compare(SE_COMP_EQ, m_a, m_b));
        owned.push_back(Like(Column(u"c", SQL_CHAR), Literal(PS_LITERAL_CHARSTR, "x")));
        owned.push_back(std::make_unique<AEInPredicate>(Context(), List({m_a}), List({m_b})));
        owned.push_back(std::make_unique<AENullPredicate>(List({m_a})));
        owned.push_back(std::make_unique<AEExistsPredicate>(std::make_unique<AEDummyTable>()));
        // These nodes share the columns m_a and m_b as operands, which is possible because values
        // are reference counted.
        std::vector<AEValueExprPtr> shared = {
            AEValueExprPtr(new AEAdd(&Handler(), m_a, m_b)),
            AEValueExprPtr(new AESubtract(&Handler(), m_a, m_b)),
            AEValueExprPtr(new AEMultiply(&Handler(), m_a, m_b)),
            AEValueExprPtr(new AEDivide(&Handler(), m_a, m_b)),
            AEValueExprPtr(new AENegate(m_a)),
            AEValueExprPtr(new AENull()),
            AEValueExprPtr(new AECountStarAggrFunction()),
            AEValueExprPtr(new AEBooleanValueExpr(True())),
        };
        std::vector<AENode*> nodes;
        for (const auto& node : owned)
        {
            nodes.push_back(node.get());
        }
        for (const AEValueExprPtr& value : shared)
        {
            nodes.push_back(value.Get());
        }
        for (AENode* node : nodes)
        {
            // A new visitor for each node, so that a node recorded earlier cannot pass for the
            // current one.
            RecordingVisitor visitor;
            node->AcceptVisitor(visitor);
            EXPECT_EQ(node, visitor.m_node) << AEGetNodeClassName(node->GetNodeType());
            // Only the first eight characters are compared, because a log string may go on with
            // details: for "AEComparison: EQ" they are "AECompar".
            EXPECT_EQ(kelvo_wstring(AEGetNodeLogText(node->GetNodeType())).GetAsUTF8().substr(0, 8), node->GetLogString().GetAsUTF8().substr(0, 8));
            // Every node clones into an equivalent one of the same kind.
            std::unique_ptr<AENode> copy(node->Clone());
            EXPECT_EQ(node->GetNodeType(), copy->GetNodeType());
            EXPECT_TRUE(copy->IsEquivalent(node)) << AEGetNodeClassName(node->GetNodeType());
            if (copy->IsValueExpr())
            {
                // A value is meant to be freed through its shared pointer, so the copy is released
                // into one that ends with this block. Other copies are freed by the unique_ptr.
                const AEValueExprPtr release(copy.release()->GetAsValueExpr());
            }
        }
    }
}
