/*
 * Checks how CASE expressions derive three kinds of type: that of the result, that of each
 * comparison in a simple CASE, and that of parameters placed inside. Building the CASE sets all
 * three, so a test creates its branches first, hands them over, and then reads types from the
 * CASE, its clauses or a parameter it kept. Later changes to the ELSE or the operand show which
 * types follow at once and which wait for UpdateMetadata. Two further tests cover the DEFAULT
 * node's copied type and the searches over a subtree.
 */
#include <sqlext.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AETreeSearch.h"
#include "SQLEngine/AEProcessor/AETree/AETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEDefault.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENull.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::SharedPtr;
    using Kelvo::Support::SqlTypeMetadata;
    using KelvoTest::CaptureFailure;
    using KelvoTest::Column;
    using KelvoTest::Literal;
    using KelvoTest::TypeFactory;

    // The helpers assemble both CASE forms with the handler and context of the base fixture, so a
    // test states just the branches it cares about.
    class AECaseTest : public KelvoTest::AERelationalFixture
    {
    protected:
        static AEValueExprPtr Null()
        {
            return AEValueExprPtr(new AENull());
        }

        // The condition is a constant TRUE because these tests look at the results; a searched
        // condition adds nothing to the result type.
        static AEValueExprPtr When(const AEValueExprPtr& in_result)
        {
            return AEValueExprPtr(new AESearchedWhenClause(std::make_unique<AEBooleanTrue>(), in_result));
        }

        static AEValueExprPtr SimpleWhen(const AEValueExprPtr& in_value, const AEValueExprPtr& in_result)
        {
            return AEValueExprPtr(new AESimpleWhenClause(in_value, in_result));
        }

        // Makes one WHEN clause per result, in the given order, and moves the list into the CASE.
        // An empty in_else stands for a CASE without ELSE, which differs from an ELSE NULL made
        // with Null().
        SharedPtr<AESearchedCase> Searched(std::initializer_list<AEValueExprPtr> in_results, const AEValueExprPtr& in_else = AEValueExprPtr())
        {
            auto clauses = std::make_unique<AEValueList>();
            for (const AEValueExprPtr& result : in_results)
            {
                clauses->AddValue(When(result));
            }
            return SharedPtr<AESearchedCase>(new AESearchedCase(std::move(clauses), in_else, &Handler()));
        }

        // Each pair holds the compared value first and the result second, matching child positions
        // 0 and 1 of the clause. As in Searched, an empty in_else leaves the ELSE out.
        SharedPtr<AESimpleCase> Simple(
            const AEValueExprPtr& in_operand,
            std::initializer_list<std::pair<AEValueExprPtr, AEValueExprPtr>> in_clauses,
            const AEValueExprPtr& in_else = AEValueExprPtr())
        {
            auto clauses = std::make_unique<AEValueList>();
            for (const auto& clause : in_clauses)
            {
                clauses->AddValue(SimpleWhen(clause.first, clause.second));
            }
            return SharedPtr<AESimpleCase>(new AESimpleCase(in_operand, std::move(clauses), in_else, &Handler()));
        }

        // Returns the parameter's own pointer type so that a test can keep it and read the type
        // the surrounding CASE gave it.
        AEParameterPtr Param(std::uint16_t in_number)
        {
            return AEParameterPtr(new AEParameter(in_number, false, Context()));
        }
    };

    TEST_F(AECaseTest, ResultTypeSkipsNullBranches)
    {
        struct Case
        {
            const char* m_what;
            // A function and not a finished node, so that the tree is built inside the loop that
            // checks it.
            std::function<SharedPtr<AESearchedCase>()> m_make;
            std::int16_t m_type;
        };
        // NULL branches are passed over while the others are combined: INTEGER, NULL and DOUBLE
        // give DOUBLE. If nothing but NULL is left, with or without an ELSE, the type is the WCHAR
        // that a NULL node reports for itself.
        const Case cases[] = {
            {"THEN NULL ELSE integer", [&] { return Searched({Null()}, Column(u"i", SQL_INTEGER)); }, SQL_INTEGER},
            {"THEN NULL only", [&] { return Searched({Null()}); }, SQL_WCHAR},
            {"THEN NULL ELSE NULL", [&] { return Searched({Null()}, Null()); }, SQL_WCHAR},
            {"INTEGER and DOUBLE", [&] { return Searched({Column(u"i", SQL_INTEGER), Null()}, Column(u"d", SQL_DOUBLE)); }, SQL_DOUBLE},
        };
        for (const Case& testCase : cases)
        {
            const SharedPtr<AESearchedCase> node = testCase.m_make();
            EXPECT_EQ(testCase.m_type, node->GetMetadata()->GetSqlType()) << testCase.m_what;
            EXPECT_TRUE(node->IsUnnamed()) << testCase.m_what;
        }
        // The VARCHAR operand and the compared string have no say in the result type; the single
        // THEN is NULL, so the ELSE decides.
        const SharedPtr<AESimpleCase> simple =
            Simple(Column(u"x", SQL_VARCHAR), {{Literal(PS_LITERAL_CHARSTR, "'a'"), Null()}}, Column(u"d", SQL_DOUBLE));
        EXPECT_EQ(SQL_DOUBLE, simple->GetMetadata()->GetSqlType());
    }

    TEST_F(AECaseTest, SimpleCaseComparesEachValueInItsOwnType)
    {
        const auto node = Simple(
            Column(u"x", SQL_INTEGER),
            {{Null(), Literal(PS_LITERAL_USINT, "1")}, {Column(u"d", SQL_DOUBLE), Literal(PS_LITERAL_USINT, "2")}});
        // Comparison types are worked out per clause: INTEGER against NULL stays INTEGER, INTEGER
        // against DOUBLE becomes DOUBLE. The second clause does not widen the first.
        EXPECT_EQ(SQL_INTEGER, node->GetComparisonMetadata(0)->GetSqlType());
        EXPECT_EQ(SQL_DOUBLE, node->GetComparisonMetadata(1)->GetSqlType());
        EXPECT_EQ(2U, node->GetComparisonColumnMetadata().size());
        // The clause can be asked directly and answers the same type as its CASE does for index 0.
        const AESimpleWhenClause& first = *node->GetWhenClauseList()->GetElement(0)->GetAsSimpleWhenClause();
        EXPECT_EQ(SQL_INTEGER, first.GetComparisonMetadata()->GetSqlType());
        // The clause reports its result's type, not the compared value's.
        EXPECT_EQ(node->GetWhenClauseList()->GetElement(0)->GetChild(1)->GetAsValueExpr()->GetMetadata()->GetSqlType(), first.GetMetadata()->GetSqlType());
        std::vector<AENode*> dependencies;
        node->GetWhenClauseList()->GetElement(0)->GetDependencies(dependencies);
        // The clause names just its result, child 1, as a dependency. The compared value at child
        // 0 is left out.
        ASSERT_EQ(1U, dependencies.size());
        EXPECT_EQ(first.GetChild(1), dependencies[0]);
    }

    TEST_F(AECaseTest, ElseClauseChangesAndTakes)
    {
        const auto searched = Searched({Column(u"i", SQL_INTEGER)});
        // The WHEN list is the one child so far; an ELSE adds the second.
        EXPECT_EQ(1U, searched->GetChildCount());
        // Asking for an absent ELSE fails instead of returning null, so callers have to check
        // first.
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { searched->GetElseClause(); }).m_keyOrText);
        searched->SetElseClause(Column(u"d", SQL_DOUBLE));
        // Setting an ELSE retypes the CASE at once: INTEGER combined with DOUBLE gives DOUBLE.
        EXPECT_EQ(SQL_DOUBLE, searched->GetMetadata()->GetSqlType());
        EXPECT_EQ(2U, searched->GetChildCount());
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { searched->SetElseClause(Column(u"e", SQL_DOUBLE)); }).m_keyOrText);
        // An ELSE is already present, yet the null pointer is what gets reported, so the argument
        // is checked before the state.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { searched->SetElseClause(AEValueExprPtr()); }).m_keyOrText);
        const AEValueExprPtr taken = searched->TakeElseClause();
        // Taking the ELSE also cuts its link to the old parent, which leaves it free to be placed
        // elsewhere.
        EXPECT_EQ(nullptr, taken->GetParent());
        EXPECT_EQ(SQL_DOUBLE, searched->GetMetadata()->GetSqlType());
        searched->UpdateMetadata(nullptr);
        // A refresh leaves the searched form at DOUBLE although an INTEGER branch is all that
        // remains. The simple form further down returns to INTEGER after the same steps.
        EXPECT_EQ(SQL_DOUBLE, searched->GetMetadata()->GetSqlType());

        const auto simple = Simple(Column(u"x", SQL_INTEGER), {{Literal(PS_LITERAL_USINT, "1"), Column(u"i", SQL_INTEGER)}});
        // The operand and the WHEN list fill positions 0 and 1, so position 2 exists only with an
        // ELSE.
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { simple->GetChild(2); }).m_keyOrText);
        simple->SetElseClause(Column(u"d", SQL_DOUBLE));
        EXPECT_EQ(SQL_DOUBLE, simple->GetMetadata()->GetSqlType());
        simple->TakeElseClause();
        // Removing the ELSE does not retype by itself: the old DOUBLE stays until UpdateMetadata
        // runs.
        EXPECT_EQ(SQL_DOUBLE, simple->GetMetadata()->GetSqlType());
        simple->UpdateMetadata(nullptr);
        EXPECT_EQ(SQL_INTEGER, simple->GetMetadata()->GetSqlType());

        // The operand can be taken out and replaced. In between, asking for it fails.
        const AEValueExprPtr operand = simple->TakeCaseOperand();
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { simple->GetCaseOperand(); }).m_keyOrText);
        simple->SetCaseOperand(Column(u"y", SQL_DOUBLE));
        // The new operand retypes the comparisons immediately: the literal 1 is now compared with
        // a DOUBLE column, without a call to UpdateMetadata.
        EXPECT_EQ(SQL_DOUBLE, simple->GetComparisonMetadata(0)->GetSqlType());
    }

    TEST_F(AECaseTest, ComparisonTypesOutliveTheirCase)
    {
        // Both are declared outside the block so that they survive the CASE they come from.
        AEValueExprPtr keptClause;
        std::unique_ptr<AENode> copy;
        {
            const auto simple = Simple(Column(u"x", SQL_DOUBLE), {{Literal(PS_LITERAL_USINT, "1"), Column(u"i", SQL_INTEGER)}});
            // Wrapping the raw pointer adds a reference, which keeps the clause alive after its
            // list is destroyed.
            keptClause = AEValueExprPtr(simple->GetWhenClauseList()->GetElement(0));
            copy.reset(simple->Clone());
            const std::unique_ptr<AENode> bareClause(keptClause->Clone());
            // A clause cloned by itself belongs to no CASE and has no comparison type to report.
            // Cloning the whole CASE, as above, does supply its copied clauses with one.
            EXPECT_EQ("InvalidOperation", CaptureFailure([&] { bareClause->GetAsValueExpr()->GetAsSimpleWhenClause()->GetComparisonMetadata(); }).m_keyOrText);
        }
        // The source CASE is gone: its clause and its copy still answer.
        EXPECT_EQ(SQL_DOUBLE, keptClause->GetAsSimpleWhenClause()->GetComparisonMetadata()->GetSqlType());
        const AESimpleCase& cloned = *copy->GetAsValueExpr()->GetAsSimpleCase();
        EXPECT_EQ(SQL_DOUBLE, cloned.GetWhenClauseList()->GetElement(0)->GetAsSimpleWhenClause()->GetComparisonMetadata()->GetSqlType());
        EXPECT_EQ(SQL_INTEGER, cloned.GetMetadata()->GetSqlType());
        // The copied operand must point to the copied CASE, as the source has been destroyed by
        // now.
        EXPECT_EQ(copy.get(), cloned.GetChild(0)->GetParent());
    }

    TEST_F(AECaseTest, ParametersTakeTheTypeOfTheirCase)
    {
        struct Case
        {
            const char* m_what;
            // Builds the CASE, stores it in keep and returns the parameter placed inside it.
            std::function<AEParameterPtr()> m_make;
            std::int16_t m_type;
        };
        // Holds every CASE until the checks are done, since the functions below return just the
        // parameter. It has to be declared before them because they capture it by reference.
        std::vector<SharedPtr<AEValueExpr>> keep;
        const Case cases[] = {
            {"searched THEN beside a DECIMAL",
             [&] {
                 const AEParameterPtr p = Param(1);
                 keep.push_back(Searched({p, Column(u"n", SQL_DECIMAL)}));
                 return p;
             },
             SQL_DECIMAL},
            {"searched THEN with a DOUBLE ELSE",
             [&] {
                 const AEParameterPtr p = Param(1);
                 keep.push_back(Searched({p}, Column(u"d", SQL_DOUBLE)));
                 return p;
             },
             SQL_DOUBLE},
            {"searched THEN without ELSE",
             [&] {
                 const AEParameterPtr p = Param(1);
                 // No other branch offers a type, so the parameter falls back to INTEGER.
                 keep.push_back(Searched({p}));
                 return p;
             },
             SQL_INTEGER},
            {"searched ELSE",
             [&] {
                 const AEParameterPtr p = Param(1);
                 keep.push_back(Searched({Column(u"d", SQL_DOUBLE)}, p));
                 return p;
             },
             SQL_DOUBLE},
            {"simple case operand",
             [&] {
                 const AEParameterPtr p = Param(1);
                 // An operand parameter follows the compared value, VARCHAR, and not the numeric
                 // result of the clause.
                 keep.push_back(Simple(p, {{Column(u"v", SQL_VARCHAR), Literal(PS_LITERAL_USINT, "1")}}));
                 return p;
             },
             SQL_VARCHAR},
            {"simple WHEN value",
             [&] {
                 const AEParameterPtr p = Param(1);
                 keep.push_back(Simple(Column(u"n", SQL_DECIMAL), {{p, Literal(PS_LITERAL_USINT, "1")}}));
                 return p;
             },
             SQL_DECIMAL},
            {"simple THEN beside parameters and a DOUBLE ELSE",
             [&] {
                 const AEParameterPtr p = Param(1);
                 // The other THEN is an untyped parameter and gives no hint, so the DOUBLE of the
                 // ELSE is used. The INTEGER operand belongs to the comparison and is ignored.
                 keep.push_back(Simple(
                     Column(u"n", SQL_INTEGER),
                     {{Literal(PS_LITERAL_USINT, "1"), p}, {Literal(PS_LITERAL_USINT, "2"), Param(2)}},
                     Column(u"d", SQL_DOUBLE)));
                 return p;
             },
             SQL_DOUBLE},
            {"simple ELSE",
             [&] {
                 const AEParameterPtr p = Param(1);
                 keep.push_back(Simple(Column(u"n", SQL_INTEGER), {{Literal(PS_LITERAL_USINT, "1"), Column(u"d", SQL_DOUBLE)}}, p));
                 return p;
             },
             SQL_DOUBLE},
            {"simple, everything a parameter",
             [&] {
                 const AEParameterPtr p = Param(1);
                 // With no typed neighbour at all the THEN parameter gets the INTEGER fallback
                 // again.
                 keep.push_back(Simple(Param(2), {{Param(3), p}}, Param(4)));
                 return p;
             },
             SQL_INTEGER},
        };
        for (const Case& testCase : cases)
        {
            const AEParameterPtr parameter = testCase.m_make();
            EXPECT_EQ(testCase.m_type, parameter->GetMetadata()->GetSqlType()) << testCase.m_what;
        }
    }

    TEST_F(AECaseTest, DefaultKeepsItsOwnCopyOfTheTargetType)
    {
        const SharedPtr<AEDefault> unbound(new AEDefault());
        // A DEFAULT has no type until a target is set, and says so with a failure instead of a
        // null pointer.
        EXPECT_EQ("InvalidOperation", CaptureFailure([&] { unbound->GetMetadata(); }).m_keyOrText);
        std::unique_ptr<AENode> copy;
        {
            // The target and the bound node both end with this block. The copy can still answer
            // VARCHAR(40) afterwards only because the type was copied twice, into the node and
            // then into its clone.
            std::unique_ptr<SqlTypeMetadata> target = TypeFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR);
            target->SetLength(40);
            const SharedPtr<AEDefault> bound(new AEDefault());
            bound->SetTargetMetadata(*target);
            EXPECT_EQ(40, bound->GetMetadata()->GetLength());
            copy.reset(bound->Clone());
        }
        EXPECT_EQ(SQL_VARCHAR, copy->GetAsValueExpr()->GetAsDefault()->GetMetadata()->GetSqlType());
        EXPECT_EQ(40, copy->GetAsValueExpr()->GetMetadata()->GetLength());
        EXPECT_EQ("InvalidArgument", CaptureFailure([&] { copy->GetChild(0); }).m_keyOrText);
    }

    TEST_F(AECaseTest, SubtreeSearches)
    {
        // The tables are declared before the columns that point at them, so they are destroyed
        // after them.
        auto left = Table({{u"a", SQL_INTEGER}}, u"l");
        auto right = Table({{u"b", SQL_INTEGER}}, u"r");
        const AEValueExprPtr leftColumn(new AEColumn(left.get(), 0));
        const AEValueExprPtr rightColumn(new AEColumn(right.get(), 0));
        // Relations are recognised by address, so a set must hold the same table object the column
        // was built on.
        const AERelationSet leftSide{left.get()};
        const AERelationSet rightSide{right.get()};

        const AEValueExprPtr constant(new AEAdd(&Handler(), Literal(PS_LITERAL_USINT, "1"), Literal(PS_LITERAL_USINT, "2")));
        const AEValueExprPtr mixed(new AEAdd(&Handler(), leftColumn, rightColumn));
        struct Case
        {
            const char* m_what;
            AENode* m_root;
            // A bit mask: 0 means neither side is referenced, and a tree touching both sides has
            // both bits set.
            std::uint32_t m_classification;
        };
        const Case cases[] = {
            {"left column alone", leftColumn.Get(), AE_REFERENCES_LEFT},
            {"right column alone", rightColumn.Get(), AE_REFERENCES_RIGHT},
            {"constant", constant.Get(), 0},
            {"both sides", mixed.Get(), AE_REFERENCES_LEFT | AE_REFERENCES_RIGHT},
        };
        for (const Case& testCase : cases)
        {
            EXPECT_EQ(testCase.m_classification, AEClassifyReferences(leftSide, rightSide, testCase.m_root)) << testCase.m_what;
        }
        EXPECT_TRUE(SubtreeReferencesRelations(leftSide, leftColumn.Get()));

        EXPECT_TRUE(SubtreeContainsNodeType(AE_NT_VX_COLUMN, mixed.Get()));
        // The root counts as part of its own subtree, so the addition finds itself here.
        EXPECT_TRUE(SubtreeContainsNodeType(AE_NT_VX_ADD, mixed.Get()));
        EXPECT_FALSE(SubtreeContainsNodeType(AE_NT_VX_COLUMN, constant.Get()));

        EXPECT_EQ(mixed.Get(), FindNodeInSubtree(mixed.Get(), mixed.Get()));
        EXPECT_EQ(rightColumn.Get(), FindNodeInSubtree(mixed.Get(), rightColumn.Get()));
        // A node outside the tree gives a null pointer, not a failure.
        EXPECT_EQ(nullptr, FindNodeInSubtree(constant.Get(), rightColumn.Get()));
    }
}
