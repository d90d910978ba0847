/*
 * Checks how a memory scope divides its budget among consumers, and how the manager of one query
 * reserves that budget from a shared MemoryManager. Fake consumers record each offer and answer it
 * by a fixed rule, so a test can follow the division step by step. In these cases a scope's total
 * is the sum of its requirements plus the assigned amount once per consumer. The flow is to build
 * the scope, assign a budget, allocate, and then compare offers and held amounts.
 */
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "../../../../DSI/MemoryTestSupport.h"
#include "DSI/MemoryManager.h"
#include "SQLEngine/Executor/ETree/MemManager/ETMemoryManager.h"
#include "SQLEngine/Executor/ETree/MemManager/MemScopeManager.h"
#include "Support/Exceptions/InvalidOperationException.h"

using namespace Kelvo;
using namespace Kelvo::SQLEngine;

namespace
{
    constexpr std::uint64_t MiB = 1048576;

    /// A consumer that records its offers and takes what its rule says.
    class FakeConsumer : public MemConsumer
    {
    public:
        // The rules cover the three possible answers to an offer: all of it, less than it, and
        // more than it.
        enum Rule
        {
            GREEDY,   ///< takes every offer whole
            MODEST,   ///< takes its requirement, then nothing more
            OVERTAKE  ///< claims one byte more than offered
        };

        FakeConsumer(std::uint64_t in_requirement, Rule in_rule) : m_requirement(in_requirement), m_rule(in_rule)
        {
        }

        // Keeps the agent so that tests can request and release memory through it, and can see it
        // turn null when the scope is destroyed.
        void SetMemManagerAgent(MemManagerAgent* in_agent) override
        {
            m_agent = in_agent;
        }

        // The return value is what the consumer claims to have taken, and m_held adds up the same
        // figure.
        std::uint64_t AssignMemory(std::uint64_t in_amount) override
        {
            m_offers.push_back(in_amount);
            std::uint64_t taken = in_amount;
            if (MODEST == m_rule)
            {
                // For a requirement of 2 MiB and a first offer of 2 MiB this gives 2 MiB, the
                // whole offer, so the step below lowers it to 2 MiB - 1.
                taken = (m_held < m_requirement) ? std::min(in_amount, m_requirement - m_held) : 0;
                if (taken == in_amount)
                {
                    --taken; // needs no more: take a byte less to leave the hungry list
                }
            }
            else if (OVERTAKE == m_rule)
            {
                // One byte over is the smallest claim that breaks the limit of the offer.
                taken = in_amount + 1;
            }
            m_held += taken;
            return taken;
        }

        std::uint64_t GetMemRequirement() override
        {
            return m_requirement;
        }

        std::uint64_t m_requirement;
        Rule m_rule;
        // Only grows: releasing memory through the agent does not lower it.
        std::uint64_t m_held = 0;
        std::vector<std::uint64_t> m_offers;
        MemManagerAgent* m_agent = nullptr;
    };

    // The scope takes over the child scopes, but consumers stay owned by the test and are declared
    // before the scope so that they outlive it.
    std::unique_ptr<MemScopeManager> Scope(std::vector<MemConsumer*> in_consumers, std::vector<std::unique_ptr<MemScopeManager>> in_children = {})
    {
        return std::make_unique<MemScopeManager>(std::move(in_consumers), std::move(in_children));
    }

    // The total is 10 + 2 + 2 x 4 = 20 MiB. After the requirements of 10 and 2 MiB, the remaining
    // 8 MiB are split into 4 each, which gives 14 and 6.
    TEST(MemScopeManagerTest, RequirementsFirstThenEqualShares)
    {
        FakeConsumer big(10 * MiB, FakeConsumer::GREEDY);
        FakeConsumer small(2 * MiB, FakeConsumer::GREEDY);
        auto scope = Scope({&big, &small});
        // The agent is handed over on construction, before there is any budget.
        EXPECT_NE(nullptr, big.m_agent);
        scope->AssignBudget(4 * MiB);
        EXPECT_EQ(20 * MiB, scope->GetTotal());
        scope->Allocate();
        // Asserted, not expected, because the next line indexes the vector.
        ASSERT_LE(1u, big.m_offers.size());
        EXPECT_EQ(10 * MiB, big.m_offers[0]);
        EXPECT_EQ(2 * MiB, small.m_offers[0]);
        EXPECT_EQ(14 * MiB, big.m_held);
        EXPECT_EQ(6 * MiB, small.m_held);
        EXPECT_EQ(0u, scope->GetAvailable());
        scope.reset();
        EXPECT_EQ(nullptr, big.m_agent); // destroying the scope detaches its consumers
    }

    // Taking a single byte less than offered ends the offers to a consumer. The byte is not lost:
    // the greedy one ends with 10 MiB - (2 MiB - 1), which is 8 MiB and one byte.
    TEST(MemScopeManagerTest, ConsumerTakingLessGetsNothingMore)
    {
        FakeConsumer modest(2 * MiB, FakeConsumer::MODEST);
        FakeConsumer greedy(2 * MiB, FakeConsumer::GREEDY);
        auto scope = Scope({&modest, &greedy});
        scope->AssignBudget(3 * MiB);
        scope->Allocate();
        EXPECT_EQ(1u, modest.m_offers.size());
        EXPECT_EQ(2 * MiB - 1, modest.m_held);
        EXPECT_EQ(10 * MiB - modest.m_held, greedy.m_held); // a budget of 2 x (2 + 3) MiB
    }

    // An equal share would be 0.75 MiB each. Instead the first consumer gets a full 1 MiB chunk
    // and the second the 0.5 MiB that is left.
    TEST(MemScopeManagerTest, BelowOneMebibytePerConsumerChunksGoRoundRobin)
    {
        FakeConsumer first(0, FakeConsumer::GREEDY);
        FakeConsumer second(0, FakeConsumer::GREEDY);
        auto scope = Scope({&first, &second});
        scope->AssignBudget(3 * MiB / 4); // 1.5 MiB over two consumers
        scope->Allocate();
        // Requirements of 0 are offered first; a greedy consumer takes them (0 of 0).
        ASSERT_EQ(2u, first.m_offers.size());
        EXPECT_EQ(MiB, first.m_offers[1]);
        ASSERT_EQ(2u, second.m_offers.size());
        EXPECT_EQ(MiB / 2, second.m_offers[1]);
        EXPECT_EQ(0u, scope->GetAvailable());
    }

    // With nothing assigned on top, the total just covers the two requirements of 1 MiB.
    TEST(MemScopeManagerTest, ReleasedMemoryGoesToTheHungryAtOnce)
    {
        FakeConsumer releaser(MiB, FakeConsumer::GREEDY);
        FakeConsumer other(MiB, FakeConsumer::GREEDY);
        auto scope = Scope({&releaser, &other});
        scope->AssignBudget(0);
        scope->Allocate();
        EXPECT_EQ(0u, scope->GetAvailable());
        // Nothing is available, so even one byte is refused with 0.
        EXPECT_EQ(0u, releaser.m_agent->RequestMemory(1)); // all or nothing
        releaser.m_agent->ReleaseMemory(4 * MiB);
        // The other consumer took its whole first offer and so still counts as hungry: it goes
        // from 1 to 5 MiB without a call to Allocate. The releaser gets no new offer.
        EXPECT_EQ(5 * MiB, other.m_held);
        EXPECT_EQ(1u, releaser.m_offers.size());
        // While memory is out, a new Allocate changes nothing.
        const std::size_t offers = other.m_offers.size();
        scope->Allocate();
        EXPECT_EQ(offers, other.m_offers.size());
    }

    // The consumer answers the offer for its requirement with one byte more, and Allocate throws
    // instead of booking it.
    TEST(MemScopeManagerTest, ConsumerTakingMoreThanOfferedIsRefused)
    {
        FakeConsumer overtaking(MiB, FakeConsumer::OVERTAKE);
        auto scope = Scope({&overtaking});
        scope->AssignBudget(MiB);
        EXPECT_THROW(scope->Allocate(), std::runtime_error);
    }

    TEST(MemScopeManagerTest, ChildScopesCountAndBudgetAlike)
    {
        FakeConsumer parent(MiB, FakeConsumer::GREEDY);
        FakeConsumer child(3 * MiB, FakeConsumer::GREEDY);
        std::vector<std::unique_ptr<MemScopeManager>> children;
        children.push_back(Scope({&child}));
        // Taken before the vector is moved into the root, which owns the child scope from then on.
        MemScopeManager* const childScope = children.back().get();
        auto root = Scope({&parent}, std::move(children));
        EXPECT_EQ(2u, root->GetNumConsumer());
        // Both levels count: 1 MiB of the parent and 3 MiB of the child.
        EXPECT_EQ(4 * MiB, root->GetTotalRequirement());
        root->AssignBudget(MiB);
        // The child gets the same 1 MiB per consumer, not a part of the parent's: 1 + 1 = 2 MiB
        // here and 3 + 1 = 4 MiB in the child.
        EXPECT_EQ(2 * MiB, root->GetTotal());
        EXPECT_EQ(4 * MiB, childScope->GetTotal());
        root->Allocate();
        EXPECT_TRUE(child.m_offers.empty()); // a child scope is allocated by its subquery
    }

    class ETMemoryManagerTest : public ::testing::Test
    {
    protected:
        ETMemoryManagerTest() : m_memory(Settings())
        {
        }

        // Runs while the memory manager and both contexts are still alive, as members are
        // destroyed after this body.
        ~ETMemoryManagerTest() override
        {
            m_memory.CleanupMemoryRecords(m_first.GetQueryID());
            m_memory.CleanupMemoryRecords(m_second.GetQueryID());
        }

        // Static because the constructor calls it to initialise m_memory, before the fixture is
        // complete.
        static DSI::MemoryManagerSettings Settings()
        {
            DSI::MemoryManagerSettings settings;
            settings.m_strategy = 2;
            // The upper bound that the two-query test checks against.
            settings.m_memoryLimitMiB = 64;
            settings.m_thresholdPercent = 100;
            return settings;
        }

        DSI::MemoryManager m_memory;
        DSI::TestSupport::TestMemoryContext m_first;
        DSI::TestSupport::TestMemoryContext m_second;
    };

    // Without a requirement the manager makes no offers, not even one of 0 bytes. Deallocate is
    // accepted after such an Allocate, and a scope without consumers may be allocated too.
    TEST_F(ETMemoryManagerTest, NothingRequiredReservesNothing)
    {
        FakeConsumer idle(0, FakeConsumer::GREEDY);
        ETMemoryManager manager(&m_first, Scope({&idle}), &m_memory);
        manager.Allocate();
        EXPECT_EQ(0u, manager.GetAllocated());
        EXPECT_TRUE(idle.m_offers.empty());
        manager.Deallocate();
        ETMemoryManager empty(&m_first, Scope({}), &m_memory);
        EXPECT_NO_THROW(empty.Allocate());
    }

    // Both queries need 8 MiB out of 64. Each must get at least that, and together they may not
    // pass the limit.
    TEST_F(ETMemoryManagerTest, TwoQueriesShareTheBudgetAndBothFinish)
    {
        FakeConsumer joinA(8 * MiB, FakeConsumer::GREEDY);
        FakeConsumer joinB(8 * MiB, FakeConsumer::GREEDY);
        ETMemoryManager first(&m_first, Scope({&joinA}), &m_memory);
        ETMemoryManager second(&m_second, Scope({&joinB}), &m_memory);
        first.Allocate();
        second.Allocate();
        EXPECT_LE(8 * MiB, first.GetAllocated());
        EXPECT_LE(8 * MiB, second.GetAllocated());
        EXPECT_LE(first.GetAllocated() + second.GetAllocated(), 64 * MiB);
        // Neither query took all that was free: the second still got more than it needs.
        EXPECT_LT(8 * MiB, second.GetAllocated());
        // The only consumer is greedy, so it holds exactly what its query has reserved.
        EXPECT_EQ(first.GetAllocated(), joinA.m_held);
        // A second Allocate without a Deallocate in between is refused.
        EXPECT_THROW(first.Allocate(), Support::InvalidOperationException);
        first.Deallocate();
        second.Deallocate();
        // Both queries must have given everything back to the shared manager, not just reset their
        // own figures.
        EXPECT_EQ(0u, m_memory.GetAllocatedMemorySize());
        first.Allocate(); // a later open allocates again
        // Checked against the manager's own figure, since m_held still includes the first round.
        EXPECT_LE(8 * MiB, first.GetAllocated());
        first.Deallocate();
    }
}
