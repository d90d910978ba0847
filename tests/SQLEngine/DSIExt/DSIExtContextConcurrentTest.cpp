#include <atomic>
#include <memory>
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

    // Contexts let go on any thread are kept for any thread's next one: threads making and
    // letting go contexts of their own engines at once, some let go by another thread, each
    // get a context of their own engine that starts empty.
    TEST_F(EngineContextJoinTest, ContextsLetGoOnAnyThreadServeAnyThreadsNextStatement)
    {
        constexpr int ROUNDS = 200;
        constexpr std::size_t MAKERS = 4;
        std::atomic<int> failures{0};
        std::vector<std::thread> makers;
        for (std::size_t m = 0; m < MAKERS; ++m)
        {
            makers.emplace_back([&] {
                for (int round = 0; round < ROUNDS; ++round)
                {
                    auto engine = std::make_unique<KelvoTest::TestSqlEngine>(m_statement.get(), std::vector<KelvoTest::Row>{});
                    Kelvo::Support::SharedPtr<DSIExtDataEngineContext> context = engine->GetContext();
                    const bool isFresh = (engine.get() == context->GetDataEngine()) && context->GetParameters().empty() &&
                                         (1U == context->GenerateCommonTableExprScopeID());
                    if (!isFresh)
                    {
                        failures.fetch_add(1);
                    }
                    {
                        Kelvo::Support::SharedPtr<AEParameter> parameter(new AEParameter(1, false, context.Get()));
                        context->RegisterParameter(parameter.Get());
                    }
                    engine.reset();
                    if (0 == (round % 3))
                    {
                        // The last holder lets go on another thread.
                        std::thread([held = std::move(context)]() mutable { held = Kelvo::Support::SharedPtr<DSIExtDataEngineContext>(); }).join();
                    }
                }
            });
        }
        for (std::thread& maker : makers)
        {
            maker.join();
        }
        EXPECT_EQ(0, failures.load());
    }
}
