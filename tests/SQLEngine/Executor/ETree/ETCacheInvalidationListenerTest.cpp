/*
 * Checks which relations and parameters an expression tree depends on, and that a cache flag
 * registered with them is set when one of them changes. The fixture builds algebraic nodes whose
 * execution counterparts are known row sets and parameter datums. Tests hand a tree to
 * ExtractDependenciesHelper and compare the collected pointers, or register an ETDependencyFlag
 * and then move a relation or set a parameter to see whether the flag reacts. Other cases cover
 * refused input, a column that outlives its table, the two flags of a LIKE predicate and a very
 * deep AND chain.
 */
#include <sqlext.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/Client/DSIBinaryCollation.h"
#include "ETreeTestSupport.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AERelationalTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENullPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/Common/ETParameterData.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Executor/ETree/Boolean/ETLikePredicate.h"
#include "SQLEngine/Executor/ETree/ETCacheInvalidationListener.h"
#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SmallStack.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::SharedPtr;
    using ETTesting::VectorRelation;
    using KelvoTest::List;

    constexpr ETMoveRequest NEXT{Kelvo::DSI::DSI_DIR_NEXT, 1};

    /// The text of the assertion failure the call raised ("" when it raised none).
    std::string AssertionText(const std::function<void()>& in_call)
    {
        try
        {
            // Just std::runtime_error is turned into text. An exception of an unrelated type
            // leaves this function and fails the test that called it.
            in_call();
        }
        catch (const std::runtime_error& in_error)
        {
            return in_error.what();
        }
        return std::string();
    }

    bool EndsWith(const std::string& in_text, const std::string& in_end)
    {
        // The size test comes first because the subtraction is unsigned and would wrap for a text
        // shorter than the ending. With "x: expr" (7) and ": expr" (6) the comparison starts at
        // position 1. The empty text of a call that raised nothing never matches a non-empty
        // ending, so a missing assertion shows up as a failure.
        return (in_text.size() >= in_end.size()) && (0 == in_text.compare(in_text.size() - in_end.size(), in_end.size(), in_end));
    }

    /// Two tables and a projection over a third, materialized into counting execution
    /// relations, and a statement whose parameter datums the parameters are attached to.
    class ETCacheInvalidationListenerTest : public KelvoTest::AERelationalFixture
    {
    protected:
        // GoogleTest builds a new fixture object for each test, so listener counts and parameter
        // values do not carry over from one test to the next.
        void SetUp() override
        {
            m_first = Table({{u"a", SQL_INTEGER}, {u"b", SQL_CHAR}}, u"t1");
            m_second = Table({{u"c", SQL_CHAR}}, u"t2");
            m_first->SetExecutionNode(&m_firstRows);
            m_second->SetExecutionNode(&m_secondRows);
            std::unique_ptr<AETable> third = Table({{u"d", SQL_INTEGER}}, u"t3");
            // Taken while third still holds the table, because the move on the next line leaves
            // third null. The column's raw pointer stays good: the table itself does not move,
            // only its ownership passes on to the projection.
            m_selected = Column(third.get(), 0);
            m_project = std::make_unique<AEProject>(std::move(third), List({m_selected}));
            m_project->SetExecutionNode(&m_projectRows);
            // These are the same datums that Param() attaches, since both look them up in
            // m_statement by number. Setting a value through m_one is therefore seen by every
            // attached parameter numbered 1.
            m_one = m_statement.GetOrCreateParameterData(1).Get();
            m_two = m_statement.GetOrCreateParameterData(2).Get();
        }

        static AEValueExprPtr Column(AENamedRelationalExpr* in_relation, std::uint16_t in_column)
        {
            return AEValueExprPtr(new AEColumn(in_relation, in_column));
        }

        /// A column that the materializer gave an execution operator of its own.
        AEValueExprPtr ColumnWithOwnOperator()
        {
            AEValueExprPtr column = Column(m_first.get(), 0);
            // The column still names t1, whose operator is m_firstRows. The different row set lets
            // a test tell which of the two was collected.
            column->GetAsColumn()->SetMaterializedRelation(&m_ownRows);
            return column;
        }

        /// A proxy for the projection's column; with in_materialized, the relation the
        /// materializer recorded on it.
        AEValueExprPtr Proxy(AERelationalExpr* in_materialized = nullptr)
        {
            // The last argument picks the projection's only column. Without in_materialized the
            // operator has to come from m_project, which is m_projectRows.
            SharedPtr<AEProxyColumn> proxy(new AEProxyColumn(m_selected, m_scope, m_project.get(), 0));
            if (nullptr != in_materialized)
            {
                proxy->SetMaterializedRelationalExpr(in_materialized);
            }
            return proxy;
        }

        /// A parameter of the number with the statement's datum attached (none without).
        AEValueExprPtr Param(std::uint16_t in_number, bool in_attach = true)
        {
            AEParameterPtr parameter(new AEParameter(in_number, false, Context()));
            if (in_attach)
            {
                // Repeated calls with one number make separate AEParameter nodes that share one
                // datum.
                parameter->SetExecutionParameterData(m_statement.GetOrCreateParameterData(in_number));
            }
            return parameter;
        }

        // Members are destroyed in reverse order, so the statement and the row sets declared here
        // outlive the tables, the projection and the columns that point at them. Keep them ahead
        // of those members.
        KelvoTest::TestAEStatement m_statement;
        VectorRelation m_firstRows{{1, 2, 3}};
        VectorRelation m_secondRows{{1, 2, 3}};
        VectorRelation m_projectRows{{1, 2, 3}};
        VectorRelation m_ownRows{{1, 2, 3}};
        std::unique_ptr<AETable> m_first;
        std::unique_ptr<AETable> m_second;
        AEValueExprPtr m_selected;
        std::unique_ptr<AEProject> m_project;
        const SharedPtr<AEQueryScope> m_scope{new AEQueryScope()};
        ETParameterData* m_one = nullptr;
        ETParameterData* m_two = nullptr;
    };

    TEST_F(ETCacheInvalidationListenerTest, CollectsWhatTheSubtreeReadsOnceEach)
    {
        struct Case
        {
            const char* m_label;
            std::vector<AEValueExprPtr> m_values;
            // The relation whose columns are to be ignored, or null to ignore none.
            AERelationalExpr* m_excluded;
            // The sets hold pointers, so a case passes only when the very same objects are
            // collected, not merely equal ones.
            std::set<ETRelationalExpr*> m_etRelations;
            std::set<ETParameterData*> m_etParameters;
            std::set<AERelationalExpr*> m_aeRelations;
            /// The positions in m_values of the parameters the algebraic form lists.
            std::vector<std::size_t> m_aeParameters;
        };
        AETable* first = m_first.get();
        AETable* second = m_second.get();
        AEProject* project = m_project.get();
        // The execution and algebraic results can differ for one tree. Param(1), Param(2),
        // Param(1) gives two datums but three parameter nodes, hence positions 0, 1 and 2.
        // Proxy(second) gives m_secondRows on the execution side while the algebraic side still
        // lists the projection, and a column with its own operator gives m_ownRows but still lists
        // t1.
        const std::vector<Case> cases = {
            {"columns of two relations", {Column(first, 0), Column(second, 0)}, nullptr,
             {&m_firstRows, &m_secondRows}, {}, {first, second}, {}},
            {"the excluded relation's column is left out", {Column(first, 0), Column(second, 0)}, second,
             {&m_firstRows}, {}, {first}, {}},
            {"columns of one relation collapse", {Column(first, 0), Column(first, 1), Column(first, 0)}, nullptr,
             {&m_firstRows}, {}, {first}, {}},
            {"a column's own operator wins over its relation's", {ColumnWithOwnOperator()}, nullptr,
             {&m_ownRows}, {}, {first}, {}},
            {"a proxy column reads its relation's operator", {Proxy()}, nullptr,
             {&m_projectRows}, {}, {project}, {}},
            {"a proxy column reads its materialized relation's operator", {Proxy(second)}, nullptr,
             {&m_secondRows}, {}, {project}, {}},
            {"a proxy column of the excluded relation is left out", {Proxy(), Column(first, 1)}, project,
             {&m_firstRows}, {}, {first}, {}},
            {"two parameters of one number share their datum", {Param(1), Param(2), Param(1)}, nullptr,
             {}, {m_one, m_two}, {}, {0, 1, 2}},
            {"an excluded relation outside the subtree changes nothing", {Param(2), Column(first, 0)}, second,
             {&m_firstRows}, {m_two}, {first}, {0}},
            {"literals depend on nothing", {KelvoTest::Literal(PS_LITERAL_USINT, "1")}, nullptr, {}, {}, {}, {}},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            const std::unique_ptr<AEValueList> root = List({});
            std::set<AEParameter*> expectedAeParameters;
            for (const AEValueExprPtr& value : testCase.m_values)
            {
                // The list and the case refer to the same nodes, which is what lets the pointers
                // taken from m_values below be compared with the collected ones.
                root->AddValue(value);
            }
            for (std::size_t position : testCase.m_aeParameters)
            {
                expectedAeParameters.insert(testCase.m_values[position]->GetAsParameter());
            }

            std::set<AERelationalExpr*> aeRelations;
            std::set<AEParameter*> aeParameters;
            std::set<ETRelationalExpr*> etRelations;
            std::set<ETParameterData*> etParameters;
            // This form fills both pairs of sets in one call, algebraic and execution.
            ExtractDependenciesHelper(root.get(), testCase.m_excluded, &aeRelations, &aeParameters, &etRelations, &etParameters);
            EXPECT_EQ(testCase.m_etRelations, etRelations);
            EXPECT_EQ(testCase.m_etParameters, etParameters);
            EXPECT_EQ(testCase.m_aeRelations, aeRelations);
            EXPECT_EQ(expectedAeParameters, aeParameters);

            std::set<AERelationalExpr*> aeOnlyRelations;
            std::set<AEParameter*> aeOnlyParameters;
            // The form without execution sets has to find the same algebraic dependencies as the
            // combined call above.
            ExtractDependenciesHelper(root.get(), testCase.m_excluded, aeOnlyRelations, aeOnlyParameters);
            EXPECT_EQ(aeRelations, aeOnlyRelations);
            EXPECT_EQ(aeParameters, aeOnlyParameters);
        }
    }

    TEST_F(ETCacheInvalidationListenerTest, RegisteredListenerSeesMovesAndChangesExceptOfTheExcludedRelation)
    {
        // The tree reads t1, t2 and parameter 1. Registration below excludes t2, so just t1 and
        // the parameter may set the flag.
        const std::unique_ptr<AEValueList> root = List({Column(m_first.get(), 0), Column(m_second.get(), 0), Param(1)});
        ETDependencyFlag flag(false);
        flag.RegisterDependencies(root.get(), m_second.get());
        // Registering again adds nothing: one Move sets the flag once.
        flag.RegisterDependencies(root.get(), m_second.get());
        EXPECT_EQ(1U, m_firstRows.GetCacheInvalidationListenerCount());
        // The excluded relation does not even receive the listener, so its moves cannot reach the
        // flag.
        EXPECT_EQ(0U, m_secondRows.GetCacheInvalidationListenerCount());

        const std::int32_t five = 5;
        struct Case
        {
            const char* m_label;
            std::function<void()> m_change;
            bool m_invalidates;
        };
        // The order matters because the parameter keeps its value between cases. It goes from NULL
        // to 5, then 5 again, which is no change, then back to NULL, which is one. Swapping the
        // first two parameter cases would break both expectations.
        const std::vector<Case> cases = {
            {"a move of the registered relation", [&] { m_firstRows.Move(NEXT); }, true},
            {"a move of the excluded relation", [&] { m_secondRows.Move(NEXT); }, false},
            {"a new value of the parameter", [&] { m_one->SetData(&five, sizeof(five)); }, true},
            {"the same value again", [&] { m_one->SetData(&five, sizeof(five)); }, false},
            {"the parameter back to NULL", [&] { m_one->SetData(nullptr, 0); }, true},
            {"a value of another number's parameter", [&] { m_two->SetData(&five, sizeof(five)); }, false},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            // Cleared before each change so that the result belongs to this case and not to an
            // earlier one.
            flag.SetInvalidated(false);
            testCase.m_change();
            EXPECT_EQ(testCase.m_invalidates, flag.IsInvalidated());
        }
    }

    TEST_F(ETCacheInvalidationListenerTest, UnmaterializedReferencesAreRefusedWithoutRegisteringAnything)
    {
        std::unique_ptr<AETable> unmaterialized = Table({{u"e", SQL_INTEGER}}, u"t4");
        struct Case
        {
            const char* m_label;
            AEValueExprPtr m_missing;
            // The expected end of the assertion text, which tells a missing operator from a
            // missing datum.
            const char* m_condition;
        };
        const std::vector<Case> cases = {
            {"a column whose relation has no operator", Column(unmaterialized.get(), 0), ": expr"},
            {"a proxy column whose relation has no operator", AEValueExprPtr(new AEProxyColumn(m_selected, m_scope, unmaterialized.get(), 0)), ": expr"},
            {"a parameter without datum", Param(3, false), ": etParam"},
        };
        std::int32_t value = 0;
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            // The faulty reference comes last, after a good column and a good parameter. Code that
            // registered while still collecting would already have left the flag with those two,
            // and the checks below would notice.
            const std::unique_ptr<AEValueList> root = List({Column(m_first.get(), 0), Param(1), testCase.m_missing});
            ETDependencyFlag flag(false);
            EXPECT_TRUE(EndsWith(AssertionText([&] { flag.RegisterDependencies(root.get(), nullptr); }), testCase.m_condition));
            EXPECT_EQ(0U, m_firstRows.GetCacheInvalidationListenerCount());
            // Setting an equal value does not invalidate, and m_one keeps its value from one case
            // to the next. Counting up to 1, 2 and 3 makes each write a real change, so a flag
            // that stays clear proves it was not registered.
            ++value;
            m_one->SetData(&value, sizeof(value));
            EXPECT_FALSE(flag.IsInvalidated());

            // The caller's sets stay as they were.
            std::set<AERelationalExpr*> aeRelations;
            std::set<AEParameter*> aeParameters;
            // Seeded with one entry so that both clearing the set and adding to it would be
            // noticed.
            std::set<ETRelationalExpr*> etRelations{&m_ownRows};
            std::set<ETParameterData*> etParameters;
            EXPECT_TRUE(EndsWith(
                AssertionText([&] {
                    ExtractDependenciesHelper(root.get(), nullptr, &aeRelations, &aeParameters, &etRelations, &etParameters);
                }),
                testCase.m_condition));
            EXPECT_EQ(std::set<ETRelationalExpr*>{&m_ownRows}, etRelations);
            EXPECT_TRUE(aeRelations.empty());
            EXPECT_TRUE(etParameters.empty());

            // Planning needs no execution side.
            ExtractDependenciesHelper(root.get(), nullptr, aeRelations, aeParameters);
            // With a missing operator the relations are t1 and t4 and the one parameter is number
            // 1, giving 2 and 1. With a missing datum the relation is t1 alone and the parameters
            // are numbers 1 and 3, giving 1 and 2.
            const bool missesDatum = (AE_NT_VX_PARAMETER == testCase.m_missing->GetNodeType());
            EXPECT_EQ(missesDatum ? 1U : 2U, aeRelations.size());
            EXPECT_EQ(missesDatum ? 2U : 1U, aeParameters.size());
        }
    }

    TEST_F(ETCacheInvalidationListenerTest, ColumnWhoseRelationIsGoneReadsOnlyItsOwnOperator)
    {
        std::unique_ptr<AETable> gone = Table({{u"e", SQL_INTEGER}}, u"t4");
        // The table has an operator when the columns are made. Once the table is destroyed this
        // operator can no longer be found through it.
        gone->SetExecutionNode(&m_secondRows);
        const AEValueExprPtr kept = Column(gone.get(), 0);
        kept->GetAsColumn()->SetMaterializedRelation(&m_ownRows);
        const AEValueExprPtr lost = Column(gone.get(), 0);
        // Both columns now outlive their table. Only kept has an operator recorded on itself.
        gone.reset();

        // Nothing is excluded: the column still depends on the rows of its own operator.
        ETDependencyFlag flag(false);
        // The root is the column itself here, not a list around it.
        flag.RegisterDependencies(kept.Get(), nullptr);
        m_ownRows.Move(NEXT);
        EXPECT_TRUE(flag.IsInvalidated());
        std::set<AERelationalExpr*> aeRelations;
        std::set<AEParameter*> aeParameters;
        ExtractDependenciesHelper(kept.Get(), nullptr, aeRelations, aeParameters);
        // The algebraic form lists relations, and the column's relation no longer exists, so
        // nothing is reported and no error is raised.
        EXPECT_TRUE(aeRelations.empty());

        // Without one there is nothing left to read; the freed relation is never asked.
        EXPECT_TRUE(EndsWith(AssertionText([&] { flag.RegisterDependencies(lost.Get(), nullptr); }), ": expr"));
    }

    TEST_F(ETCacheInvalidationListenerTest, RefusesCallsWithoutAPairOfSetsOrARoot)
    {
        const std::unique_ptr<AEValueList> root = List({Column(m_first.get(), 0)});
        std::set<AERelationalExpr*> aeRelations;
        std::set<ETRelationalExpr*> etRelations;
        // One set from each pair is given, so neither half of the condition holds. A pair is
        // usable only when both of its sets are present.
        EXPECT_TRUE(EndsWith(
            AssertionText([&] { ExtractDependenciesHelper(root.get(), nullptr, &aeRelations, nullptr, &etRelations, nullptr); }),
            ": (out_aeParameters && out_aeRelations) || (out_etRelations && out_etParam)"));
        ETDependencyFlag flag(false);
        EXPECT_THROW(flag.RegisterDependencies(nullptr, nullptr), SEInvalidArgumentException);
    }

    TEST_F(ETCacheInvalidationListenerTest, LikeFlagsRegisterWithTheirOwnOperandsDependencies)
    {
        // The operands in order are the match value t1.b, the pattern as parameter 1 and the
        // escape t2.c. Each reads a different source, so a change can be traced to one operand.
        const std::unique_ptr<AELikePredicate> aeLike = std::make_unique<AELikePredicate>(
            Context(), Column(m_first.get(), 1), Param(1), Column(m_second.get(), 0));
        const std::unique_ptr<Kelvo::Support::SqlTypeMetadata> varchar = ETTesting::Metadata(SQL_VARCHAR);
        // The execution operands are plain integers that read none of those sources. What the
        // flags react to below must therefore come from the algebraic predicate passed to
        // RegisterDependencies.
        ETLikePredicate like(
            varchar.get(),
            ETTesting::Int(1),
            ETTesting::Int(2),
            ETTesting::Int(3),
            SharedPtr<Kelvo::DSI::ICollation>(new Kelvo::DSI::DSIBinaryCollation()),
            false);
        like.RegisterDependencies(*aeLike);

        struct Case
        {
            const char* m_label;
            std::function<void()> m_change;
            // The expected state of the pattern and value flags after the change. The escape
            // counts towards the pattern flag, so a move of t2 sets that one and leaves the value
            // flag clear.
            bool m_pattern;
            bool m_value;
        };
        const std::int32_t five = 5;
        const std::vector<Case> cases = {
            {"the match value's relation moves", [&] { m_firstRows.Move(NEXT); }, false, true},
            {"the pattern's parameter changes", [&] { m_one->SetData(&five, sizeof(five)); }, true, false},
            {"the escape's relation moves", [&] { m_secondRows.Move(NEXT); }, true, false},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(testCase.m_label);
            // Both flags are cleared so that each case also shows which one stays untouched.
            like.GetPatternListener()->SetInvalidated(false);
            like.GetValueListener()->SetInvalidated(false);
            testCase.m_change();
            EXPECT_EQ(testCase.m_pattern, like.GetPatternListener()->IsInvalidated());
            EXPECT_EQ(testCase.m_value, like.GetValueListener()->IsInvalidated());
        }
    }

    TEST_F(ETCacheInvalidationListenerTest, AndChainAsDeepAsTheParserAllowsOnASmallStack)
    {
        KelvoTest::RunOnStack(KelvoTest::SMALL_STACK_BYTES, [this] {
            AEBooleanExprPtr chain = std::make_unique<AENullPredicate>(List({Column(m_first.get(), 0)}));
            for (std::uint32_t level = 0; level < PS_MAX_PARSE_TREE_DEPTH; ++level)
            {
                const AEValueExprPtr operand = (0 == level % 2) ? Column(m_second.get(), 0) : Param(1);
                // The chain so far becomes the left operand, so the tree grows one level deeper on
                // the left with each pass. Level 0 adds t2.c, level 1 adds parameter 1, level 2
                // adds t2.c again, and so on.
                chain = std::make_unique<AEAnd>(std::move(chain), std::make_unique<AENullPredicate>(List({operand})));
            }
            ETDependencyFlag flag(false);
            flag.RegisterDependencies(chain.get(), nullptr);
            EXPECT_EQ(1U, m_firstRows.GetCacheInvalidationListenerCount());
            // Many levels read t2, yet its operator holds the listener once.
            EXPECT_EQ(1U, m_secondRows.GetCacheInvalidationListenerCount());
            const std::int32_t five = 5;
            m_one->SetData(&five, sizeof(five));
            EXPECT_TRUE(flag.IsInvalidated());
            // Destroyed here so that tearing down the deep chain also has to fit on the small
            // stack.
            chain.reset();
        });
    }
}
