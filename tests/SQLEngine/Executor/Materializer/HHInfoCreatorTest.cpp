#include <sqlext.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEOr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/Executor/Materializer/HHInfoCreator.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::List;

    /// t1 (a, c, big) on the left, t2 (b, d, big) on the right; big is a long column.
    class HHInfoCreatorTest : public KelvoTest::AERelationalFixture
    {
    protected:
        void SetUp() override
        {
            m_t1 = Table({{u"a", SQL_INTEGER}, {u"c", SQL_VARCHAR}, {u"big", SQL_LONGVARCHAR, 100000}}, u"t1");
            m_t2 = Table({{u"b", SQL_INTEGER}, {u"d", SQL_VARCHAR}, {u"big", SQL_LONGVARCHAR, 100000}}, u"t2");
            m_t3 = Table({{u"e", SQL_INTEGER}}, u"t3");
        }

        AEValueExprPtr Col(AETable* in_table, std::uint16_t in_column)
        {
            return AEValueExprPtr(new AEColumn(in_table, in_column));
        }

        AEBooleanExprPtr Compare(SEComparisonType in_type, const AEValueExprPtr& in_left, const AEValueExprPtr& in_right)
        {
            return AEBooleanExprPtr(new AEComparison(Context(), in_type, List({in_left}), List({in_right})));
        }

        AEBooleanExprPtr Eq(const AEValueExprPtr& in_left, const AEValueExprPtr& in_right)
        {
            return Compare(SE_COMP_EQ, in_left, in_right);
        }

        struct Found
        {
            std::vector<AEValueExpr*> m_left;
            std::vector<AEValueExpr*> m_right;
            std::vector<AEComparison*> m_comparisons;
        };

        Found Run(AEBooleanExpr* in_condition, AENode* in_right = nullptr, const HHScreeningContext& in_screen = nullptr)
        {
            Found found;
            // Stale entries must go.
            found.m_left.push_back(nullptr);
            const HHScreeningContext everything = [](AEValueExpr&) { return true; };
            HHInfoCreator::CreateHHInfo(m_t1.get(), (nullptr != in_right) ? in_right : m_t2.get(), in_condition,
                                        in_screen ? in_screen : everything, found.m_left, found.m_right,
                                        found.m_comparisons);
            EXPECT_EQ(found.m_left.size(), found.m_right.size());
            EXPECT_EQ(found.m_left.size(), found.m_comparisons.size());
            return found;
        }

        std::unique_ptr<AETable> m_t1;
        std::unique_ptr<AETable> m_t2;
        std::unique_ptr<AETable> m_t3;
    };

    TEST_F(HHInfoCreatorTest, TwoEqualitiesGiveTwoKeysRightOperandFirst)
    {
        const AEValueExprPtr a = Col(m_t1.get(), 0);
        const AEValueExprPtr b = Col(m_t2.get(), 0);
        const AEValueExprPtr c = Col(m_t1.get(), 1);
        const AEValueExprPtr d = Col(m_t2.get(), 1);
        AEBooleanExprPtr first = Eq(a, b);
        AEBooleanExprPtr second = Eq(c, d);
        AEBooleanExpr* firstRaw = first.get();
        AEBooleanExpr* secondRaw = second.get();
        AEAnd condition(std::move(first), std::move(second));
        const Found found = Run(&condition);
        EXPECT_EQ((std::vector<AEValueExpr*>{c.Get(), a.Get()}), found.m_left);
        EXPECT_EQ((std::vector<AEValueExpr*>{d.Get(), b.Get()}), found.m_right);
        EXPECT_EQ((std::vector<AEComparison*>{secondRaw->GetAsComparison(), firstRaw->GetAsComparison()}),
                  found.m_comparisons);
    }

    TEST_F(HHInfoCreatorTest, RightColumnOnTheLeftIsSwapped)
    {
        const AEValueExprPtr a = Col(m_t1.get(), 0);
        const AEValueExprPtr b = Col(m_t2.get(), 0);
        AEBooleanExprPtr condition = Eq(b, a);
        const Found found = Run(condition.get());
        EXPECT_EQ((std::vector<AEValueExpr*>{a.Get()}), found.m_left);
        EXPECT_EQ((std::vector<AEValueExpr*>{b.Get()}), found.m_right);
        ASSERT_EQ(1u, found.m_comparisons.size());
        // The comparison itself is left as it was.
        EXPECT_EQ(b.Get(), found.m_comparisons[0]->GetLeftOperand()->GetChild(0));
    }

    TEST_F(HHInfoCreatorTest, ConditionsWithoutAKey)
    {
        struct Case
        {
            const char* m_name;
            std::function<AEBooleanExprPtr()> m_make;
        };
        const std::vector<Case> cases{
            {"same side", [&] { return Eq(Col(m_t1.get(), 0), Col(m_t1.get(), 1)); }},
            {"a + b = 5",
             [&] {
                 const AEValueExprPtr sum(new AEAdd(&Handler(), Col(m_t1.get(), 0), Col(m_t2.get(), 0)));
                 return Eq(sum, KelvoTest::Literal(PS_LITERAL_USINT, "5"));
             }},
            {"a < b", [&] { return Compare(SE_COMP_LT, Col(m_t1.get(), 0), Col(m_t2.get(), 0)); }},
            {"or",
             [&] {
                 return AEBooleanExprPtr(new AEOr(Eq(Col(m_t1.get(), 0), Col(m_t2.get(), 0)),
                                                  Eq(Col(m_t1.get(), 1), Col(m_t2.get(), 1))));
             }},
            {"long data", [&] { return Eq(Col(m_t1.get(), 2), Col(m_t2.get(), 2)); }},
            {"table of neither side", [&] { return Eq(Col(m_t1.get(), 0), Col(m_t3.get(), 0)); }},
        };
        ASSERT_TRUE(Col(m_t1.get(), 2)->GetMetadata()->IsLOBType());
        for (const Case& c : cases)
        {
            AEBooleanExprPtr condition = c.m_make();
            EXPECT_TRUE(Run(condition.get()).m_left.empty()) << c.m_name;
        }
    }

    TEST_F(HHInfoCreatorTest, RelationsInsideAJoinedOperandCountAndTheScreenDecides)
    {
        // The right operand is a cross join of t2 and t3: both tables are the right side.
        std::unique_ptr<AETable> t2 = std::move(m_t2);
        AETable* t2Raw = t2.get();
        AETable* t3Raw = m_t3.get();
        AECrossJoin right(std::move(t2), std::move(m_t3));
        const AEValueExprPtr a = Col(m_t1.get(), 0);
        const AEValueExprPtr e = Col(t3Raw, 0);
        AEBooleanExprPtr condition(new AEAnd(Eq(a, e), Eq(Col(m_t1.get(), 1), Col(t2Raw, 1))));
        EXPECT_EQ(2u, Run(condition.get(), &right).m_left.size());
        // A value the materializer cannot make a key of is no key.
        const Found screened = Run(condition.get(), &right, [&](AEValueExpr& in_value) { return &in_value != e.Get(); });
        ASSERT_EQ(1u, screened.m_left.size());
        EXPECT_EQ(1u, screened.m_left[0]->GetAsColumn()->GetColumnNum());
    }
}
