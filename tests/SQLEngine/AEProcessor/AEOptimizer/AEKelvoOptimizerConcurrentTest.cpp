/*
 * Runs the optimizer on two unrelated statements in two threads and checks that the tree dumps
 * both write to one log file stay whole. It first optimizes each statement alone to collect every
 * dump that can occur, empties the log, then lets the threads run and looks up each logged dump in
 * that collection. Each thread works on its own statement and executor context, so the log is what
 * they share.
 */
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AEKelvoOptimizerTestSupport.h"
#include "SQLEngine/AEProcessor/AETree/AEStatements.h"

namespace
{
    using namespace Kelvo::SQLEngine;

    // Five stages, hence the factor 5 in the expected number of dumps.
    constexpr std::uint32_t EVERY_PASS_DUMP = DEP_TREE_LOG_POST_DEMORGAN | DEP_TREE_LOG_POST_REORDER | DEP_TREE_LOG_POST_OPTIMIZE |
                                              DEP_TREE_LOG_POST_SIMPLIFY | DEP_TREE_LOG_POST_PASSDOWN;

    class KelvoOptimizerConcurrentTest : public KelvoTest::KelvoOptimizerFixture
    {
    };

    // Two statements of two data engines optimized at once, each dumping every stage: every
    // dump in the log is whole, one tree's lines under one header.
    TEST_F(KelvoOptimizerConcurrentTest, DumpsOfStatementsOptimizedAtOnceNeverInterleave)
    {
        constexpr int ROUNDS = 20;
        SetStages(EVERY_PASS_DUMP);
        std::unique_ptr<AEStatement> first = Build(u"SELECT a, b FROM t WHERE NOT (a = 1)");
        ASSERT_TRUE(first);

        // The second statement has its own statement, engine and executor, as on another
        // ODBC statement.
        KelvoTest::TestStatement otherStatement(m_connection.get(), true);
        auto otherEngine = std::make_unique<KelvoTest::TestSqlEngine>(&otherStatement, std::vector<KelvoTest::Row>{});
        otherEngine->m_tables = Engine().m_tables;
        otherEngine->SetProperty(DEP_TREE_LOG_STAGES, Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(EVERY_PASS_DUMP));
        std::unique_ptr<AEStatement> second;
        ASSERT_FALSE(KelvoTest::BuildStatement(*otherEngine, u"SELECT x FROM u WHERE NOT (y = 2 OR x > 3)", second).m_thrown);
        auto otherStatements = std::make_unique<AEStatements>();
        otherStatements->AddStatement(std::make_unique<KelvoTest::TestAEStatement>());
        std::unique_ptr<Kelvo::DSI::IQueryExecutor> otherExecutor = otherEngine->CreateQueryExecutor(std::move(otherStatements));
        // A plain pointer into the executor, so it may be used only while otherExecutor lives.
        DSIExtExecutorContext* otherContext = static_cast<DSIExtQueryExecutor*>(otherExecutor.get())->GetExecutorContext().Get();

        const auto optimizeFirst = [&] { Optimize(first.get()); };
        const auto optimizeSecond = [&] { AEKelvoOptimizer(otherContext, 1).Optimize(second.get()); };

        // Alone first, twice each, so that every dump a later round can write is known.
        std::set<std::string> wholeDumps;
        for (int round = 0; round < 2; ++round)
        {
            optimizeFirst();
            optimizeSecond();
        }
        for (const KelvoTest::TreeDump& dump : ReadDumps())
        {
            // Label and body together form the key. Equal dumps from the second round collapse
            // into one entry, so the set must hold at least 2 statements times 5 stages, or 10.
            wholeDumps.insert(dump.m_label + "\n" + dump.m_body);
        }
        ASSERT_LE(10U, wholeDumps.size());
        // Without this the dumps of the rounds run alone would be counted with those of the
        // threads.
        std::filesystem::remove(LogFile("AETree.log"));

        const auto optimizeMany = [](const std::function<void()>& in_optimize) {
            for (int round = 0; round < ROUNDS; ++round)
            {
                in_optimize();
            }
        };
        // The threads hold references to lambdas on this stack, so both must be joined before the
        // function goes on to tear anything down.
        std::thread firstThread(optimizeMany, std::cref(optimizeFirst));
        std::thread secondThread(optimizeMany, std::cref(optimizeSecond));
        firstThread.join();
        secondThread.join();

        const std::vector<KelvoTest::TreeDump> dumps = ReadDumps();
        // 2 statements times 5 stages times 20 rounds gives 200; a lost or merged header changes
        // the count.
        EXPECT_EQ(static_cast<std::size_t>(2 * 5 * ROUNDS), dumps.size());
        for (const KelvoTest::TreeDump& dump : dumps)
        {
            // A dump with lines of the other tree mixed in equals none of the known ones.
            EXPECT_EQ(1U, wholeDumps.count(dump.m_label + "\n" + dump.m_body)) << dump.m_label << "\n" << dump.m_body;
        }

        // The executor goes before the engine that created it, and only after both threads have
        // finished.
        otherExecutor.reset();
        otherEngine.reset();
    }
}
