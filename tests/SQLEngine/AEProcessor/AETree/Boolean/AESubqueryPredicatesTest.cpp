/*
 * Checks how IN predicates and quantified comparisons settle the common type of a left operand and
 * the columns of a subquery. Each case builds a small subquery, hands it to the predicate's
 * constructor, then reads the coerced metadata or the key of the captured failure. The fixture's
 * handler counts the coercion calls and can supply an answer of its own, so the cases also show
 * when it is asked. Those counts and answers last for a whole test, which makes the order of the
 * statements matter.
 */
#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEInPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEQuantifiedComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDummyTable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Column;
    using KelvoTest::List;

    class AESubqueryPredicatesTest : public KelvoTest::AERelationalFixture
    {
    protected:
        /// A subquery over one VALUES row of the given values.
        static AERelationalExprPtr Subquery(std::initializer_list<AEValueExprPtr> in_values)
        {
            return std::make_unique<AESubQuery>(Row(in_values), kelvo_wstring(u"q"), false, -1);
        }

        // The dummy table offers no columns, so both predicates refuse this subquery with
        // InvalidAET.
        static AERelationalExprPtr EmptySubquery()
        {
            return std::make_unique<AESubQuery>(std::make_unique<AEDummyTable>(), kelvo_wstring(u"q"), false, -1);
        }

        // Builds "left > ANY (subquery)". The left value is wrapped in a one-element list, and the
        // subquery is moved into the node, which owns it from then on.
        std::unique_ptr<AEQuantifiedComparison> Quantified(const AEValueExprPtr& in_left, AERelationalExprPtr in_subquery)
        {
            return std::make_unique<AEQuantifiedComparison>(Context(), SE_COMP_GT, SE_CQ_ANY, List({in_left}), std::move(in_subquery));
        }
    };

    TEST_F(AESubqueryPredicatesTest, InTypesASubqueryFromItsColumns)
    {
        // INTEGER against DECIMAL with scale 3 coerces to DECIMAL, and the scale of the subquery's
        // column survives.
        const AEInPredicate in(Context(), List({Column(u"i", SQL_INTEGER)}), Subquery({Column(u"d", SQL_DECIMAL, 0, 12, 3)}));
        EXPECT_EQ(SQL_DECIMAL, in.GetCoercedMetadata()->GetSqlType());
        EXPECT_EQ(3, in.GetCoercedMetadata()->GetScale());
        // Read before the failing constructions below, so the count covers this one predicate.
        EXPECT_EQ(1, Handler().Calls("CoerceInType"));
        EXPECT_EQ("InvalidAET", CaptureFailure([&] { AEInPredicate(Context(), List({Column(u"i", SQL_INTEGER)}), EmptySubquery()); }).m_keyOrText);
        EXPECT_EQ("CompareBinaryTypesNotSupported", CaptureFailure([&] {
                      AEInPredicate(Context(), List({Column(u"i", SQL_INTEGER)}), Subquery({Column(u"b", SQL_VARBINARY, 4)}));
                  }).m_keyOrText);
    }

    TEST_F(AESubqueryPredicatesTest, QuantifiedComparisonTypesAgainstTheSubquerysColumns)
    {
        // INTEGER against DOUBLE gives DOUBLE.
        const auto standard = Quantified(Column(u"i", SQL_INTEGER), Subquery({Column(u"x", SQL_DOUBLE)}));
        EXPECT_EQ(SQL_DOUBLE, standard->GetCoercedMetadata()->GetSqlType());
        EXPECT_EQ("AEQuantifiedComparison: GT", standard->GetLogString().GetAsUTF8());
        EXPECT_TRUE(standard->IsPredicate());
        EXPECT_EQ(SE_CQ_ANY, standard->GetQuantifier());
        EXPECT_EQ(1, Handler().Calls("CoerceComparisonType"));
        EXPECT_EQ(1, Handler().Calls("CoerceComparisonColumnMetadata"));

        // The handler's answer wins over the engine's rules.
        Handler().m_left = SQL_INTEGER;
        // These settings match the operand types of the next comparison. BIGINT is the type of
        // neither operand, so finding it in the result shows that the configured answer was used.
        Handler().m_right = SQL_SMALLINT;
        Handler().m_answer = SQL_BIGINT;
        const auto answered = Quantified(Column(u"i", SQL_INTEGER), Subquery({Column(u"s", SQL_SMALLINT)}));
        EXPECT_EQ(SQL_BIGINT, answered->GetCoercedMetadata()->GetSqlType());

        // Clone returns a raw pointer that the caller must own. The copy keeps the coerced type,
        // and its second child points back to the copy instead of the original.
        const std::unique_ptr<AENode> copy(answered->Clone());
        EXPECT_EQ(SQL_BIGINT, copy->GetAsBooleanExpr()->GetCoercedMetadata()->GetSqlType());
        EXPECT_EQ(copy.get(), copy->GetChild(1)->GetParent());

        // A subquery without columns is refused before the handler is asked.
        const int before = Handler().TotalCalls();
        EXPECT_EQ("InvalidAET", CaptureFailure([&] { Quantified(Column(u"i", SQL_INTEGER), EmptySubquery()); }).m_keyOrText);
        EXPECT_EQ(before, Handler().TotalCalls());
        // Binary values compare as bytes with binary ones and with text, and with nothing else.
        EXPECT_EQ(SQL_VARBINARY, Quantified(Column(u"b", SQL_BINARY, 4), Subquery({Column(u"c", SQL_BINARY, 4)}))->GetCoercedMetadata()->GetSqlType());
        // Text on the other side still gives VARBINARY, not a character type.
        EXPECT_EQ(SQL_VARBINARY, Quantified(Column(u"b", SQL_BINARY, 4), Subquery({Column(u"c", SQL_VARCHAR, 4)}))->GetCoercedMetadata()->GetSqlType());
        EXPECT_EQ("CompareBinaryTypesNotSupported",
                  CaptureFailure([&] { Quantified(Column(u"b", SQL_BINARY, 4), Subquery({Column(u"c", SQL_DOUBLE)})); }).m_keyOrText);
    }
}
