/*
 * Each test builds a statement from SQL text, picks one condition and one relation in its tree,
 * hands the pair to AETreeManipulator::PushDownFilter and checks where the condition ended up.
 * Prepare does the building and picking and leaves its results in the fixture, where the condition
 * and the relation are plain pointers into the tree that the fixture's statement owns, so it has
 * to run, and succeed, before each placement. Successful moves are compared as compact text made
 * by Shape and Condition, while calls that must leave the tree alone are compared by a snapshot
 * taken just before. The cases are tables of data, so a new situation usually needs only a new
 * row.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PushDownInfo.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "AEOptimizerTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using KelvoTest::CaptureFailure;
    using KelvoTest::DescribeCondition;
    using KelvoTest::FindKind;

    // Null becomes "-", so a missing condition reads differently from a condition that is TRUE.
    // The same text serves FindCondition for matching and Shape for printing, so a filter in a
    // case table must be spelled just as it appears in the expected shapes, for example EQ(b;y)
    // for b = y.
    std::string Condition(const AENode* in_condition)
    {
        if (nullptr == in_condition)
        {
            return "-";
        }
        return (AE_NT_BX_BOOLEAN_TRUE == in_condition->GetNodeType()) ? std::string("TRUE") : DescribeCondition(in_condition);
    }

    /// A relational tree as a compact text: tables by name, selections and joins with their
    /// conditions, other relations by kind.
    std::string Shape(const AENode* in_node)
    {
        // The node is dereferenced at once, so callers must not pass null. The recursion keeps
        // this for the default branch by testing each child first; the named kinds rely on their
        // operands being present.
        switch (in_node->GetNodeType())
        {
            case AE_NT_RX_TABLE:
            {
                Kelvo::Support::kelvo_wstring name;
                static_cast<const AENamedRelationalExpr*>(in_node->GetAsRelationalExpr())->GetTableName(name);
                return name.GetAsUTF8();
            }
            case AE_NT_RX_SELECT:
                // Child 0 of a selection is its operand and child 1 its condition; the text puts
                // the condition first. WHERE a = 1 over t gives SELECT[EQ(a;1)](t).
                return "SELECT[" + Condition(in_node->GetChild(1)) + "](" + Shape(in_node->GetChild(0)) + ")";
            case AE_NT_RX_JOIN:
            {
                // Indexed by the numeric value of the join type, so the order here must follow the
                // enumeration; a type beyond the fourth would read past the array.
                static const char* const kinds[] = {"JOIN", "LEFT", "RIGHT", "FULL"};
                // The cast only serves to reach the join accessor; the join is read and not
                // changed.
                const AEJoin* join = const_cast<AENode*>(in_node)->GetAsRelationalExpr()->GetAsJoin();
                return std::string(kinds[join->GetJoinType()]) + "[" + Condition(join->GetJoinCond()) + "](" + Shape(in_node->GetChild(0)) +
                       "," + Shape(in_node->GetChild(1)) + ")";
            }
            case AE_NT_RX_CROSSJOIN:
                return "CROSS(" + Shape(in_node->GetChild(0)) + "," + Shape(in_node->GetChild(1)) + ")";
            case AE_NT_RX_PROJECT:
                return "PROJECT(" + Shape(in_node->GetChild(0)) + ")";
            case AE_NT_RX_SUBQUERY:
                return "SUB(" + Shape(in_node->GetChild(0)) + ")";
            default:
            {
                // Operands are written side by side with no comma, unlike in the join branches.
                // Children that are not relations, such as conditions or column lists, are left
                // out, so a change in them does not show in the text.
                std::string text = in_node->GetLogString().GetAsUTF8() + "(";
                for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
                {
                    if ((nullptr != in_node->GetChild(i)) && in_node->GetChild(i)->IsRelationalExpr())
                    {
                        text += Shape(in_node->GetChild(i));
                    }
                }
                return text + ")";
            }
        }
    }

    /// The in_skip-th condition below in_root (pre-order) described as in_text.
    AEBooleanExpr* FindCondition(AENode* in_root, const std::string& in_text, std::uint32_t in_skip = 0)
    {
        // An explicit stack replaces recursion. Children are pushed from last to first, so the
        // first child is popped next and the walk is in pre-order.
        std::vector<AENode*> pending{in_root};
        while (!pending.empty())
        {
            AENode* node = pending.back();
            pending.pop_back();
            if (nullptr == node)
            {
                continue;
            }
            // The order of the tests matters: in_skip is decremented only for a node that already
            // matched the text. With in_skip 1 the first match compares 0 with 1, leaves 0 behind
            // and the walk goes on; the second match is returned. The wrap below zero after that
            // does no harm because the function returns at once.
            if (node->IsBooleanExpr() && (Condition(node) == in_text) && (0 == in_skip--))
            {
                return node->GetAsBooleanExpr();
            }
            for (std::uint32_t i = node->GetChildCount(); i > 0; --i)
            {
                pending.push_back(node->GetChild(i - 1));
            }
        }
        // Reached when the tree holds no more than in_skip matches; Prepare turns this into false.
        return nullptr;
    }

    /// A data engine that keeps filters at the join above its tables.
    class KeepAtJoin : public PushDownInfo
    {
    public:
        explicit KeepAtJoin(bool in_keep) : m_keep(in_keep)
        {
        }

        bool KeepFilterAtJoin(AERelationalExpr* /* in_joinNode */) override
        {
            return m_keep;
        }

        // The answer is false for every filter, so two instances of this class differ only in what
        // they say about keeping a filter at the join.
        bool PushFilterToTable(AEBooleanExpr* /* in_filter */) override
        {
            return false;
        }

    private:
        bool m_keep;
    };

    // Holds one statement at a time together with the filter and target picked from it. A test may
    // call Prepare again, and each call replaces all three.
    class FilterPlacementTest : public KelvoTest::OptimizerFixture
    {
    protected:
        FilterPlacementTest()
        {
            // The third table is there for the case that joins w to a cross join of t and u. Its
            // column has a name that neither of the other tables uses in these statements, so ON a
            // = f needs no qualifier.
            Engine().m_tables["w"] = {{u"f", SQL_INTEGER}};
        }

        /// The statement of the text with the filter (the in_skip-th condition described as
        /// in_filter) and the target (the in_targetSkip-th node of the kind).
        bool Prepare(const char16_t* in_text, const char* in_filter, std::uint32_t in_skip, AENodeType in_target, std::uint32_t in_targetSkip)
        {
            // The assignment destroys the previous statement, and m_filter and m_target still
            // point into that old tree until they are set below. After a false result neither may
            // be used, which is why every caller wraps the call in ASSERT_TRUE.
            m_statement = Build(in_text);
            if (!m_statement)
            {
                return false;
            }
            m_filter = FindCondition(m_statement.get(), in_filter, in_skip);
            // Skips count from zero: AE_NT_RX_TABLE with skip 1 is u in FROM t JOIN u.
            AENode* target = FindKind(m_statement.get(), in_target, in_targetSkip);
            m_target = (nullptr == target) ? nullptr : target->GetAsRelationalExpr();
            return (nullptr != m_filter) && (nullptr != m_target);
        }

        std::string StatementShape() const
        {
            // Starts below the statement node, so the expected texts for queries begin with
            // PROJECT rather than with the statement itself.
            return Shape(m_statement->GetChild(0));
        }

        // The policy used wherever a test does not ask for a particular answer from the data
        // engine.
        PushDownInfo m_defaultInfo;
        std::unique_ptr<AEStatement> m_statement;
        // Not owned. When a placement drops the filter as a repeat, this pointer must not be
        // followed afterwards.
        AEBooleanExpr* m_filter = nullptr;
        AERelationalExpr* m_target = nullptr;
    };

    // One row of a case table: what to build, which condition to move and where to. It is shared
    // by tests that read different parts of it.
    struct PlacementCase
    {
        const char* m_name;
        const char16_t* m_text;
        // Written in the form that Condition produces, not as SQL.
        const char* m_filter;
        std::uint32_t m_filterSkip;
        AENodeType m_target;
        std::uint32_t m_targetSkip;
        // Left empty by the tests that compare snapshots, as they never read it.
        const char* m_after;
        // True when the target already holds an equal condition and the call discards the filter
        // instead of placing it. The default lets the other rows leave it out.
        bool m_filterDeleted = false;
    };

    TEST_F(FilterPlacementTest, FiltersLandAtTheirTarget)
    {
        // Two patterns recur in the expected texts. A filter merged into an existing condition
        // becomes the left side of a new AND: with b = 1 AND c = 2, moving c = 2 gives
        // AND(EQ(c;2),EQ(b;1)). A selection whose only condition moved away stays in the tree as
        // SELECT[TRUE].
        const std::vector<PlacementCase> cases = {
            {"selection with a condition", u"SELECT a FROM t JOIN u ON a = x WHERE b = 1 AND c = 2", "EQ(c;2)", 0, AE_NT_RX_SELECT, 0,
             "PROJECT(SELECT[AND(EQ(c;2),EQ(b;1))](JOIN[EQ(a;x)](t,u)))"},
            {"inner join with a condition", u"SELECT a FROM t JOIN u ON a = x WHERE b = y", "EQ(b;y)", 0, AE_NT_RX_JOIN, 0,
             "PROJECT(SELECT[TRUE](JOIN[AND(EQ(b;y),EQ(a;x))](t,u)))"},
            {"left join: a selection above it, ON unchanged", u"SELECT a FROM t LEFT JOIN u ON a = x WHERE b = y", "EQ(b;y)", 0, AE_NT_RX_JOIN,
             0, "PROJECT(SELECT[TRUE](SELECT[EQ(b;y)](LEFT[EQ(a;x)](t,u))))"},
            {"full join: a selection above it", u"SELECT a FROM t FULL OUTER JOIN u ON a = x WHERE b = y", "EQ(b;y)", 0, AE_NT_RX_JOIN, 0,
             "PROJECT(SELECT[TRUE](SELECT[EQ(b;y)](FULL[EQ(a;x)](t,u))))"},
            {"inner join: a repeat of ON is dropped", u"SELECT a FROM t JOIN u ON a = x WHERE a = x", "EQ(a;x)", 1, AE_NT_RX_JOIN, 0,
             "PROJECT(SELECT[TRUE](JOIN[EQ(a;x)](t,u)))", true},
            // The WHERE filter removes the rows the LEFT JOIN padded; dropping it as a repeat of
            // ON would keep them.
            {"left join: a repeat of ON is kept above", u"SELECT a FROM t LEFT JOIN u ON a = x WHERE a = x", "EQ(a;x)", 1, AE_NT_RX_JOIN, 0,
             "PROJECT(SELECT[TRUE](SELECT[EQ(a;x)](LEFT[EQ(a;x)](t,u))))"},
            {"a table under a join gets its own selection", u"SELECT a FROM t JOIN u ON a = x WHERE y = 1", "EQ(y;1)", 0, AE_NT_RX_TABLE, 1,
             "PROJECT(SELECT[TRUE](JOIN[EQ(a;x)](t,SELECT[EQ(y;1)](u))))"},
            {"a table under a selection is merged into it", u"SELECT a FROM t WHERE a = 1 AND b = 2", "EQ(b;2)", 0, AE_NT_RX_TABLE, 0,
             "PROJECT(SELECT[AND(EQ(b;2),EQ(a;1))](t))"},
            {"a sub-query under a selection gets a second one", u"SELECT q.a FROM (SELECT a FROM t) AS q WHERE q.a = 1", "EQ(a;1)", 0,
             AE_NT_RX_SUBQUERY, 0, "PROJECT(SELECT[TRUE](SELECT[EQ(a;1)](SUB(PROJECT(t)))))"},
            {"a cross join under a selection", u"SELECT a FROM t, u WHERE a = x AND b = 1", "EQ(b;1)", 0, AE_NT_RX_CROSSJOIN, 0,
             "PROJECT(SELECT[AND(EQ(b;1),EQ(a;x))](CROSS(t,u)))"},
            {"a cross join under a join", u"SELECT a FROM (t CROSS JOIN u) JOIN w ON a = f WHERE b = x", "EQ(b;x)", 0, AE_NT_RX_CROSSJOIN, 0,
             "PROJECT(SELECT[TRUE](JOIN[EQ(a;f)](SELECT[EQ(b;x)](CROSS(t,u)),w)))"},
        };
        for (const PlacementCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // For the two rows that repeat ON in WHERE, skip 1 picks the WHERE copy. A selection's
            // operand is visited before its condition, so the copy inside the join is match 0 and
            // the one in WHERE is match 1.
            ASSERT_TRUE(Prepare(c.m_text, c.m_filter, c.m_filterSkip, c.m_target, c.m_targetSkip));
            AETreeManipulator::PushDownFilter(&m_defaultInfo, m_filter, m_target);
            EXPECT_EQ(c.m_after, StatementShape());
            // The mark can be read only while the filter node still exists.
            if (!c.m_filterDeleted)
            {
                EXPECT_TRUE(m_filter->IsPushedDown());
            }
        }
    }

    // The filter already belongs to the condition of the target join, or of the selection directly
    // over the target cross join. Moving it would gain nothing, so the call has to leave the tree
    // as it is and still report the filter as pushed down.
    TEST_F(FilterPlacementTest, FiltersAlreadyInPlaceOnlyGetTheirMark)
    {
        const std::vector<PlacementCase> cases = {
            {"part of the join condition", u"SELECT a FROM t JOIN u ON a = x AND b = 1", "EQ(b;1)", 0, AE_NT_RX_JOIN, 0, ""},
            {"part of a left join's condition", u"SELECT a FROM t LEFT JOIN u ON a = x AND y = 1", "EQ(y;1)", 0, AE_NT_RX_JOIN, 0, ""},
            {"a selection's condition over the cross join", u"SELECT a FROM t, u WHERE a = x", "EQ(a;x)", 0, AE_NT_RX_CROSSJOIN, 0, ""},
        };
        for (const PlacementCase& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            ASSERT_TRUE(Prepare(c.m_text, c.m_filter, c.m_filterSkip, c.m_target, c.m_targetSkip));
            // Has to be taken after Prepare and before the call, since each case builds a new
            // tree.
            const auto before = KelvoTest::Snapshot(m_statement.get());
            AETreeManipulator::PushDownFilter(&m_defaultInfo, m_filter, m_target);
            EXPECT_EQ(before, KelvoTest::Snapshot(m_statement.get()));
            EXPECT_TRUE(m_filter->IsPushedDown());
        }
    }

    // The filter y = 1 is part of ON and the target is the table u below that join. The same
    // statement is run with both answers of the data engine: kept, the tree is unchanged; not
    // kept, the condition leaves ON and becomes a selection over u.
    TEST_F(FilterPlacementTest, TheDataEngineMayKeepAFilterAtTheJoin)
    {
        ASSERT_TRUE(Prepare(u"SELECT a FROM t JOIN u ON a = x AND y = 1", "EQ(y;1)", 0, AE_NT_RX_TABLE, 1));
        const auto before = KelvoTest::Snapshot(m_statement.get());
        KeepAtJoin keep(true);
        AETreeManipulator::PushDownFilter(&keep, m_filter, m_target);
        EXPECT_EQ(before, KelvoTest::Snapshot(m_statement.get()));
        EXPECT_TRUE(m_filter->IsPushedDown());

        // A new statement is needed because the first call has already marked its filter as pushed
        // down, which would make the last check pass by itself.
        ASSERT_TRUE(Prepare(u"SELECT a FROM t JOIN u ON a = x AND y = 1", "EQ(y;1)", 0, AE_NT_RX_TABLE, 1));
        KeepAtJoin placeAnyway(false);
        AETreeManipulator::PushDownFilter(&placeAnyway, m_filter, m_target);
        EXPECT_EQ("PROJECT(JOIN[EQ(a;x)](t,SELECT[EQ(y;1)](u)))", StatementShape());
        EXPECT_TRUE(m_filter->IsPushedDown());
    }

    // A join whose condition became TRUE: an inner join takes the filter as its condition; an
    // outer join keeps TRUE (every row of t stays, padded) and gets the filter above it.
    TEST_F(FilterPlacementTest, JoinsOnTrueTakeTheFilterOnlyWhenInner)
    {
        struct Case
        {
            const char16_t* m_text;
            const char* m_after;
        };
        // ON b = 2 only gives the parser a join condition to build; it is replaced by TRUE before
        // the filter is placed, so b = 2 appears in none of the expected texts.
        const std::vector<Case> cases = {
            {u"SELECT a FROM t JOIN u ON b = 2 WHERE a = y", "PROJECT(SELECT[TRUE](JOIN[EQ(a;y)](t,u)))"},
            {u"SELECT a FROM t LEFT JOIN u ON b = 2 WHERE a = y", "PROJECT(SELECT[TRUE](SELECT[EQ(a;y)](LEFT[TRUE](t,u))))"},
            {u"SELECT a FROM t RIGHT JOIN u ON b = 2 WHERE a = y", "PROJECT(SELECT[TRUE](SELECT[EQ(a;y)](RIGHT[TRUE](t,u))))"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(c.m_text).GetAsUTF8());
            ASSERT_TRUE(Prepare(c.m_text, "EQ(a;y)", 0, AE_NT_RX_JOIN, 0));
            AEJoin* join = m_target->GetAsJoin();
            // The old condition is taken out and not kept. The filter is unaffected, because a = y
            // comes from WHERE and not from this condition.
            join->TakeJoinCond();
            join->SetJoinCond(std::make_unique<AEBooleanTrue>());
            AETreeManipulator::PushDownFilter(&m_defaultInfo, m_filter, m_target);
            EXPECT_EQ(c.m_after, StatementShape());
            EXPECT_TRUE(m_filter->IsPushedDown());
        }
    }

    // The filter placed here is a copy that is not yet part of the tree, so nothing has to be
    // removed from an old position.
    TEST_F(FilterPlacementTest, AFreeFilterJoinsASelection)
    {
        ASSERT_TRUE(Prepare(u"SELECT a FROM t WHERE a = 1 AND b = 2", "EQ(b;2)", 0, AE_NT_RX_SELECT, 0));
        // PushDownFilter links this very node into the tree, so the test does not delete it. The
        // condition it was copied from stays in place, which is why EQ(b;2) appears twice in the
        // expected text.
        AEBooleanExpr* free = static_cast<AEBooleanExpr*>(m_filter->Clone());
        AETreeManipulator::PushDownFilter(&m_defaultInfo, free, m_target);
        EXPECT_EQ("PROJECT(SELECT[AND(EQ(b;2),AND(EQ(a;1),EQ(b;2)))](t))", StatementShape());
        EXPECT_TRUE(free->IsPushedDown());
        // The parent is the new AND and the parent of that is the selection, so the upward links
        // are checked as well as the text.
        EXPECT_EQ(m_target, free->GetParent()->GetParent());
    }

    // Positions that take no filter, and placements refused: the tree, the filter and its mark
    // stay as they were.
    TEST_F(FilterPlacementTest, RefusedPlacementsChangeNothing)
    {
        struct Case
        {
            const char* m_name;
            PlacementCase m_placement;
            // Empty when the call returns without a failure; otherwise the text that
            // CaptureFailure must report.
            const char* m_failure;
        };
        // TOP and UNION are turned down quietly, the other positions with InvalidArgument. A
        // condition under OR cannot be moved alone: for b = 1 OR c = 2, a row with b = 5 and c = 2
        // passes the WHERE, but a filter b = 1 further down would remove it.
        const std::vector<Case> cases = {
            {"TOP takes no filter", {"", u"SELECT TOP 2 a FROM t WHERE a = 1", "EQ(a;1)", 0, AE_NT_RX_TOP, 0, ""}, ""},
            {"UNION takes no filter", {"", u"SELECT a FROM t WHERE a = 1 UNION SELECT x FROM u", "EQ(a;1)", 0, AE_NT_RX_UNION, 0, ""}, ""},
            {"a sub-query under EXISTS",
             {"", u"SELECT a FROM t WHERE b = 1 AND EXISTS (SELECT x FROM u)", "EQ(b;1)", 0, AE_NT_RX_SUBQUERY, 0, ""},
             "InvalidArgument"},
            {"the table of a DELETE", {"", u"DELETE FROM t WHERE a = 1", "EQ(a;1)", 0, AE_NT_RX_TABLE, 0, ""}, "InvalidArgument"},
            {"a filter under OR is no conjunct",
             {"", u"SELECT a FROM t JOIN u ON a = x WHERE b = 1 OR c = 2", "EQ(b;1)", 0, AE_NT_RX_JOIN, 0, ""},
             "InvalidArgument"},
            {"a filter under OR, to a left join",
             {"", u"SELECT a FROM t LEFT JOIN u ON a = x WHERE b = 1 OR c = 2", "EQ(b;1)", 0, AE_NT_RX_JOIN, 0, ""},
             "InvalidArgument"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const PlacementCase& p = c.m_placement;
            ASSERT_TRUE(Prepare(p.m_text, p.m_filter, p.m_filterSkip, p.m_target, p.m_targetSkip));
            const auto before = KelvoTest::Snapshot(m_statement.get());
            const std::string shape = StatementShape();
            EXPECT_EQ(c.m_failure, CaptureFailure([&] { AETreeManipulator::PushDownFilter(&m_defaultInfo, m_filter, m_target); }).m_keyOrText);
            EXPECT_EQ(before, KelvoTest::Snapshot(m_statement.get()));
            EXPECT_EQ(shape, StatementShape());
            // A quiet refusal must leave the filter unmarked too, or a caller would take it as
            // placed.
            EXPECT_FALSE(m_filter->IsPushedDown());
        }
    }

    // A cross join that is the body of a WITH: one new selection holding the filter becomes
    // the body.
    TEST_F(FilterPlacementTest, ACrossJoinAsTheBodyOfAWithGetsOneSelection)
    {
        // The parser puts a projection and a selection between the WITH scope and the cross join.
        // The steps below take these away by hand, so that the cross join itself is the body.
        ASSERT_TRUE(Prepare(u"WITH q AS (SELECT x FROM u) SELECT a FROM t, q WHERE a = 1", "EQ(a;1)", 0, AE_NT_RX_CROSSJOIN, 0));
        auto* scope = static_cast<AECommonTableExprScope*>(FindKind(m_statement.get(), AE_NT_RX_COMMON_TABLE_EXPR_SCOPE)->GetAsRelationalExpr());
        AESelect* select = m_target->GetParent()->GetAsRelationalExpr()->GetAsSelect();
        // The selection lives inside the old body, so the body must be held here while its operand
        // and condition are taken out; letting it go at once would leave select dangling.
        AERelationalExprPtr oldBody = scope->TakeRightOperand();
        // The scope now owns the cross join, so m_target stays valid when the old body is
        // destroyed at the end of the test.
        scope->SetRightOperand(select->TakeOperand());
        AEBooleanExprPtr filter = select->TakeSelectCond();
        // The filter must no longer name the old selection as its parent, since that selection has
        // left the statement.
        filter->SetParent(nullptr);

        // Ownership goes to the tree with release; m_filter still points to the same node and is
        // used for the checks below.
        AETreeManipulator::PushDownFilter(&m_defaultInfo, filter.release(), m_target);
        AENode* body = scope->GetChild(1);
        ASSERT_EQ(AE_NT_RX_SELECT, body->GetNodeType());
        // The target is the direct operand of the new body, which shows that one selection was
        // added and not two.
        EXPECT_EQ(m_target, body->GetChild(0));
        EXPECT_EQ(m_filter, body->GetChild(1));
        EXPECT_EQ(body, m_filter->GetParent());
        EXPECT_TRUE(m_filter->IsPushedDown());
    }
}
