#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSIExtTestSupport.h"

namespace
{
    using namespace Kelvo::SQLEngine;

    class EngineContextJoinTest : public KelvoTest::EngineFixture
    {
    };

    // The statement's memory context is joined by whichever thread asks first: threads that ask
    // a fresh context at once (a cancel from another thread racing the statement's own first
    // request) all reach the one context of the statement, and its cancel flag is the one a
    // second engine context of the statement reads.
    TEST_F(EngineContextJoinTest, ThreadsAskingAtOnceJoinTheStatementsOneMemoryContext)
    {
        constexpr int ROUNDS = 50;
        constexpr std::size_t ASKERS = 4;
        for (int round = 0; round < ROUNDS; ++round)
        {
            KelvoTest::TestSqlEngine engine(m_statement.get(), {});
            const Kelvo::Support::SharedPtr<DSIExtDataEngineContext> context = engine.GetContext();
            std::atomic<std::size_t> ready{0};
            std::vector<const void*> ids(ASKERS, nullptr);
            std::vector<std::thread> askers;
            for (std::size_t i = 0; i < ASKERS; ++i)
            {
                askers.emplace_back([&, i] {
                    ready.fetch_add(1);
                    while (ready.load() < ASKERS)
                    {
                        std::this_thread::yield();
                    }
                    if (0 == i)
                    {
                        context->SetCanceled(true);
                    }
                    ids[i] = (1 == (i % 2)) ? context->GetQueryID()
                                            : static_cast<const void*>(context->GetMemoryContext());
                });
            }
            for (std::thread& asker : askers)
            {
                asker.join();
            }
            EXPECT_EQ(1u, std::set<const void*>(ids.begin(), ids.end()).size()) << "round " << round;
            EXPECT_NE(nullptr, ids[0]);

            KelvoTest::TestSqlEngine other(m_statement.get(), {});
            EXPECT_EQ(ids[0], other.GetContext()->GetQueryID());
            EXPECT_TRUE(other.GetContext()->GetCancelFlag().load());
            context->SetCanceled(false);
        }
    }
}
