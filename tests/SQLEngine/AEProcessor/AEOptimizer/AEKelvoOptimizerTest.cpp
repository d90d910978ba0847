/*
 * Runs the whole optimizer on small statements and checks its effects from outside: which passes
 * left a dump in the log, which nodes remain in the tree, which files exist and what a data
 * engine's factory was told. Engine properties and the stage mask are set first, then the
 * statement is built and optimized, and only then are the tree and the log folder examined. Tests
 * that loop over several settings restart the engine for each one, so that a case does not inherit
 * the settings of the one before.
 */
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AEKelvoOptimizerTestSupport.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PassdownHandlerFactory.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"

namespace
{
    using namespace Kelvo::SQLEngine;
    using Kelvo::Support::SharedPtr;

    constexpr std::uint32_t EVERY_PASS_DUMP = DEP_TREE_LOG_POST_DEMORGAN | DEP_TREE_LOG_POST_REORDER | DEP_TREE_LOG_POST_OPTIMIZE |
                                              DEP_TREE_LOG_POST_SIMPLIFY | DEP_TREE_LOG_POST_PASSDOWN;

    // In the order in which the stages write their dumps; tests compare it as a whole and by
    // position.
    const std::vector<std::string> EVERY_PASS_LABEL = {"Post-DeMorgan's", "Post-ReOrder", "Post-Optimize", "Post-Simplify", "Post-Passdown"};

    const char* const EVERY_GRAPH_FILE[] = {
        "AETreePostDeMorgan.dot", "AETreePostReOrder.dot", "AETreePostOptimize.dot", "AETreePostSimplify.dot", "AETreePostPassdown.dot"};

    class KelvoOptimizerTest : public KelvoTest::KelvoOptimizerFixture
    {
    };

    // The five labels in the log stand for the passes that ran. The NOT in the statement is a
    // second witness, independent of logging: it disappears only when the rewriting passes run.
    TEST_F(KelvoOptimizerTest, OnlyAnExactYesRunsTheRewritingPasses)
    {
        struct Case
        {
            const char16_t* m_switch;
            // Expected labels in log order, not merely as a set.
            std::vector<std::string> m_labels;
            bool m_notRemains;
        };
        // With the switch off just the pass-down stage still runs, so one dump is written and NOT
        // (a = 1) stays as it was built.
        const Case cases[] = {
            {u"Y", EVERY_PASS_LABEL, false},
            {u"N", {"Post-Passdown"}, true},
            // The switch is compared exactly: lower case is off.
            {u"y", {"Post-Passdown"}, true},
        };
        for (const Case& testCase : cases)
        {
            // Narrowing to char is enough for the trace because each switch is a single ASCII
            // letter.
            SCOPED_TRACE(std::string(1, static_cast<char>(testCase.m_switch[0])));
            RestartEngine();
            // DumpLabels reads the whole log, so labels left by the previous case would be counted
            // in this one.
            std::filesystem::remove(LogFile("AETree.log"));
            SetEngineProperty(DEP_OPTIMIZE_TREE, testCase.m_switch);
            SetStages(EVERY_PASS_DUMP);
            std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM t WHERE NOT (a = 1)");
            ASSERT_TRUE(statement);
            Optimize(statement.get());
            EXPECT_EQ(testCase.m_labels, DumpLabels());
            EXPECT_EQ(testCase.m_notRemains, nullptr != KelvoTest::FindKind(statement.get(), AE_NT_BX_NOT));
        }
    }

    // With the switch on, a query's filters go to the relations they read and a FROM list
    // joined by a WHERE comparison becomes a join.
    TEST_F(KelvoOptimizerTest, QueryFiltersArePushedToTheirRelations)
    {
        // u.x = t.b reads both tables and turns the cross join into a join, while t.a = 1 reads
        // only t and moves down to it.
        SetEngineProperty(DEP_OPTIMIZE_TREE, u"Y");
        std::unique_ptr<AEStatement> statement = Build(u"SELECT t.a FROM t, u WHERE t.a = 1 AND u.x = t.b");
        ASSERT_TRUE(statement);
        Optimize(statement.get());
        EXPECT_EQ(nullptr, KelvoTest::FindKind(statement.get(), AE_NT_RX_CROSSJOIN));
        EXPECT_NE(nullptr, KelvoTest::FindKind(statement.get(), AE_NT_RX_JOIN));
        const AENode* select = KelvoTest::FindKind(statement.get(), AE_NT_RX_SELECT);
        ASSERT_NE(nullptr, select);
        // A selection directly over a table shows that the filter went below the join instead of
        // staying above it.
        EXPECT_EQ(AE_NT_RX_TABLE, select->GetChild(0)->GetNodeType());
    }

    // An UPDATE gets the first and the last of the five stages: NOT is still rewritten and
    // pass-down still runs, while the three stages between them leave no dump. The switch is not
    // set here, so the result rests on the value the fixture's engine starts with.
    TEST_F(KelvoOptimizerTest, DataChangingStatementSkipsTheQueryPasses)
    {
        SetStages(EVERY_PASS_DUMP);
        std::unique_ptr<AEStatement> statement = Build(u"UPDATE t SET a = 1 WHERE NOT (b = 2)");
        ASSERT_TRUE(statement);
        Optimize(statement.get());
        EXPECT_EQ((std::vector<std::string>{"Post-DeMorgan's", "Post-Passdown"}), DumpLabels());
        EXPECT_EQ(nullptr, KelvoTest::FindKind(statement.get(), AE_NT_BX_NOT));
    }

    TEST_F(KelvoOptimizerTest, EveryStageWithGraphsWritesFiveDumpsInOrderInTheLogFolder)
    {
        SetStages(EVERY_PASS_DUMP | DEP_TREE_LOG_GRAPHVIZ);
        std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM t WHERE a = 1");
        ASSERT_TRUE(statement);
        Optimize(statement.get());

        const std::vector<KelvoTest::TreeDump> dumps = ReadDumps();
        // Must be an assertion that stops the test, since the loop below uses the dump's position
        // as an index into the five labels.
        ASSERT_EQ(5U, dumps.size());
        for (std::size_t i = 0; i < dumps.size(); ++i)
        {
            EXPECT_EQ(EVERY_PASS_LABEL[i], dumps[i].m_label);
            // The whole tree, the statement first, four blanks a level.
            EXPECT_EQ(0U, dumps[i].m_body.rfind("AEQuery\n    ", 0)) << dumps[i].m_body;
        }
        for (const char* name : EVERY_GRAPH_FILE)
        {
            SCOPED_TRACE(name);
            const std::filesystem::path path = LogFile(name);
            ASSERT_TRUE(std::filesystem::exists(path));
            std::ifstream file(path);
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            EXPECT_EQ(0U, text.rfind("digraph query {\n", 0));
            EXPECT_NE(std::string::npos, text.find("AEQuery"));
            // The mode must be exactly read and write for the owner. Masking with perms::all drops
            // special bits such as set-user-ID before the comparison.
            EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                std::filesystem::status(path).permissions() & std::filesystem::perms::all);
            // Never in the application's working directory.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / name));
        }
        // Looser than the check on the graphs: group and others must have no access, but the
        // owner's own bits are not examined.
        EXPECT_EQ(std::filesystem::perms::none,
            std::filesystem::status(LogFile("AETree.log")).permissions() &
                (std::filesystem::perms::group_all | std::filesystem::perms::others_all));
    }

    // Dumps are a side output, so a failure to write one must neither throw nor stop the passes.
    // That NOT is gone afterwards shows that the rewriting was still carried out.
    TEST_F(KelvoOptimizerTest, ADumpThatCannotBeWrittenDoesNotFailTheStatement)
    {
        // The text log cannot be opened (a folder holds its name) and a graph's name is a link
        // to a file elsewhere, which must stay as it is.
        std::filesystem::create_directory(LogFile("AETree.log"));
        const std::filesystem::path target = m_settings.Folder().Path() / "elsewhere.txt";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the link is made and the optimizer runs.
        std::ofstream(target) << "keep";
        std::filesystem::create_symlink(target, LogFile("AETreePostPassdown.dot"));
        SetStages(EVERY_PASS_DUMP | DEP_TREE_LOG_GRAPHVIZ);
        std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM t WHERE NOT (a = 1)");
        ASSERT_TRUE(statement);
        EXPECT_NO_THROW(Optimize(statement.get()));
        EXPECT_EQ(nullptr, KelvoTest::FindKind(statement.get(), AE_NT_BX_NOT));
        std::ifstream file(target);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Had the graph been written through the link, this text would have been replaced.
        EXPECT_EQ("keep", text);
    }

    TEST_F(KelvoOptimizerTest, MasksWithoutAPassBitWriteNothing)
    {
        // The graph bit only adds a graph to a dump; the pre-optimisation bit is the frame's.
        for (const std::uint32_t stages : {0x20U, 0x01U, 0x21U, 0x80U})
        {
            SCOPED_TRACE(stages);
            RestartEngine();
            SetStages(stages);
            std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM t WHERE NOT (a = 1)");
            ASSERT_TRUE(statement);
            Optimize(statement.get());
            // Nothing is deleted between the masks: each round requires that no file exists, so a
            // file left by an earlier mask would already have failed there.
            EXPECT_FALSE(std::filesystem::exists(LogFile("AETree.log")));
            for (const char* name : EVERY_GRAPH_FILE)
            {
                EXPECT_FALSE(std::filesystem::exists(LogFile(name))) << name;
            }
        }
    }

    // A join goes through one side once and reads the other again for each row of the first, so
    // only that other side is worth caching. The mark must therefore depend on the join type and
    // not on the position alone.
    TEST_F(KelvoOptimizerTest, CachingSwitchMarksTheRelationAJoinReadsAgain)
    {
        struct Case
        {
            const char16_t* m_text;
            const char16_t* m_switch;
            bool m_leftMarked;
            bool m_rightMarked;
        };
        // For inner and left joins u is the side read again. The last two rows repeat the inner
        // join with a lower-case and a negative switch, where neither table may be marked.
        const Case cases[] = {
            {u"SELECT * FROM t INNER JOIN u ON t.a = u.x", u"Y", false, true},
            {u"SELECT * FROM t LEFT OUTER JOIN u ON t.a = u.x", u"Y", false, true},
            // A right outer join reads its left side again for every row of the right.
            {u"SELECT * FROM t RIGHT OUTER JOIN u ON t.a = u.x", u"Y", true, false},
            {u"SELECT * FROM t INNER JOIN u ON t.a = u.x", u"y", false, false},
            {u"SELECT * FROM t INNER JOIN u ON t.a = u.x", u"N", false, false},
        };
        for (const Case& testCase : cases)
        {
            SCOPED_TRACE(Kelvo::Support::kelvo_wstring(testCase.m_text).GetAsUTF8() + " / " +
                         Kelvo::Support::kelvo_wstring(testCase.m_switch).GetAsUTF8());
            RestartEngine();
            SetEngineProperty(DEP_RELATIONAL_POST_PASS, testCase.m_switch);
            std::unique_ptr<AEStatement> statement = Build(testCase.m_text);
            ASSERT_TRUE(statement);
            Optimize(statement.get());
            // The first table found is t and the second u, in the order of the FROM clause.
            AENode* left = KelvoTest::FindKind(statement.get(), AE_NT_RX_TABLE, 0);
            AENode* right = KelvoTest::FindKind(statement.get(), AE_NT_RX_TABLE, 1);
            ASSERT_NE(nullptr, left);
            ASSERT_NE(nullptr, right);
            EXPECT_EQ(testCase.m_leftMarked, left->GetAsRelationalExpr()->IsRescanned());
            EXPECT_EQ(testCase.m_rightMarked, right->GetAsRelationalExpr()->IsRescanned());
            // The join itself is not read again.
            EXPECT_FALSE(KelvoTest::FindKind(statement.get(), AE_NT_RX_JOIN)->GetAsRelationalExpr()->IsRescanned());
        }
    }

    /// A data engine's factory that declines every offer and records what it was told.
    class DecliningFactory : public PassdownHandlerFactory
    {
    public:
        explicit DecliningFactory(std::vector<std::string>& io_log) : m_log(io_log)
        {
        }

        void SetParameterSetCount(std::int64_t in_count) override
        {
            // The number is part of the entry, so a test can check the value that arrived as well
            // as the fact that it was told.
            m_log.push_back("sets " + std::to_string(in_count));
        }

        // Like the other offers below, this only records a name and declines. The result sets are
        // ignored, so their parameters are unnamed.
        std::unique_ptr<PassdownRelationalHandler> MakeAggregationHandler(SharedPtr<DSIExtResultSet>) override
        {
            return Offered<PassdownRelationalHandler>("aggregation");
        }

        std::unique_ptr<PassdownConditionHandler> MakeFilterHandler(SharedPtr<DSIExtResultSet>) override
        {
            return Offered<PassdownConditionHandler>("filter");
        }

        std::unique_ptr<PassdownConditionHandler> MakeJoinHandler(SharedPtr<DSIExtResultSet>, SharedPtr<DSIExtResultSet>, AEJoinType) override
        {
            return Offered<PassdownConditionHandler>("join");
        }

        std::unique_ptr<PassdownRelationalHandler> MakeUnionHandler() override
        {
            return Offered<PassdownRelationalHandler>("union");
        }

        std::unique_ptr<PassdownRelationalHandler> MakeUnpivotHandler(SharedPtr<DSIExtResultSet>) override
        {
            return Offered<PassdownRelationalHandler>("unpivot");
        }

        std::unique_ptr<PassdownRelationalHandler> MakeExceptHandler() override
        {
            return Offered<PassdownRelationalHandler>("except");
        }

        std::unique_ptr<PassdownRelationalHandler> MakeIntersectHandler() override
        {
            return Offered<PassdownRelationalHandler>("intersect");
        }

        std::unique_ptr<PassdownProjectionHandler> MakeConstantProjectionHandler() override
        {
            return Offered<PassdownProjectionHandler>("constant projection");
        }

        std::unique_ptr<PassdownProjectionHandler> MakeProjectionHandler(SharedPtr<DSIExtResultSet>) override
        {
            return Offered<PassdownProjectionHandler>("projection");
        }

        std::unique_ptr<PassdownRelationalHandler> MakePivotHandler(SharedPtr<DSIExtResultSet>) override
        {
            return Offered<PassdownRelationalHandler>("pivot");
        }

        std::unique_ptr<PassdownRelationalHandler> MakeDistinctHandler() override
        {
            return Offered<PassdownRelationalHandler>("distinct");
        }

        std::unique_ptr<PassdownNativeHandler> MakeNativeRelationalHandler() override
        {
            return Offered<PassdownNativeHandler>("native");
        }

        std::unique_ptr<PassdownRelationalHandler> MakeTopHandler(SharedPtr<DSIExtResultSet>) override
        {
            return Offered<PassdownRelationalHandler>("top");
        }

        std::unique_ptr<PassdownSortHandler> MakeSortHandler(SharedPtr<DSIExtResultSet>) override
        {
            return Offered<PassdownSortHandler>("sort");
        }

    private:
        // The handler type appears only in the return type and cannot be deduced, so each caller
        // names it. The null result is how an offer is declined, which leaves the work with the
        // engine.
        template <typename THandler>
        std::unique_ptr<THandler> Offered(const char* in_what)
        {
            m_log.push_back(in_what);
            return nullptr;
        }

        // A reference, so the test sees the entries while the factory is owned elsewhere. The
        // vector must outlive every call made on the factory.
        std::vector<std::string>& m_log;
    };

    TEST_F(KelvoOptimizerTest, DataEngineFactoryIsToldTheParameterSetsAndOfferedTheStatement)
    {
        std::vector<std::string> log;
        // Has to be set before the context is first asked for its factory on the next line.
        Engine().m_passdownFactoryMaker = [&log] { return std::make_unique<DecliningFactory>(log); };
        ASSERT_NE(nullptr, ExecutorContext().GetPassdownHandlerFactory());
        // Creating the factory tells it nothing yet, so all entries checked below come from the
        // Optimize call.
        EXPECT_TRUE(log.empty());

        std::unique_ptr<AEStatement> statement = Build(u"SELECT a FROM t WHERE a = 1");
        ASSERT_TRUE(statement);
        Optimize(statement.get(), 7);
        ASSERT_FALSE(log.empty());
        // The count must come before the first offer, so that a handler could already take it into
        // account when it is made.
        EXPECT_EQ("sets 7", log.front());
        // Told once for the whole statement, not again with each offer.
        EXPECT_EQ(1, std::count(log.begin(), log.end(), "sets 7"));
        // WHERE a = 1 is what leads to a filter offer. Other offers may be in the log too, so the
        // test looks for this entry and does not compare the full list.
        EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "filter"));
    }

    TEST_F(KelvoOptimizerTest, TheFramesEngineSuppliesNoFactoryAndTheDefaultPolicy)
    {
        EXPECT_EQ(nullptr, ExecutorContext().GetPassdownHandlerFactory());
        EXPECT_NE(nullptr, ExecutorContext().GetPushDownInfo());

        // Without a factory pass-down still rewrites: a reference to a WITH definition
        // becomes a copy of it.
        MakeTablesCopyable({"u"});
        std::unique_ptr<AEStatement> statement = Build(u"WITH q AS (SELECT x FROM u WHERE y = 1) SELECT x FROM q");
        ASSERT_TRUE(statement);
        // Makes sure that the built tree holds the reference; otherwise the last check would pass
        // even if pass-down did nothing.
        ASSERT_NE(nullptr, KelvoTest::FindKind(statement.get(), AE_NT_RX_COMMON_TABLE_EXPR));
        Optimize(statement.get());
        EXPECT_EQ(nullptr, KelvoTest::FindKind(statement.get(), AE_NT_RX_COMMON_TABLE_EXPR));
    }

    // A missing context or push-down policy is caught in the constructor, a missing statement only
    // when Optimize is called.
    TEST_F(KelvoOptimizerTest, MissingPiecesAreAssertionFailures)
    {
        EXPECT_ANY_THROW(AEKelvoOptimizer(nullptr, 1));
        EXPECT_ANY_THROW(AEKelvoOptimizer(&ExecutorContext(), 1).Optimize(nullptr));
        // Kept for last because it changes the shared context, and the check above needs a context
        // that still has its policy.
        ExecutorContext().SetPushDownInfo(nullptr);
        EXPECT_ANY_THROW(AEKelvoOptimizer(&ExecutorContext(), 1));
    }
}
