/*
 * Covers the bookkeeping of a memory manager that shares one budget among queries. Settings fix
 * the strategy, limit and threshold; a token, bound to a query by its first use, then collects
 * used and reserved bytes. The tests compare three views of the same numbers: by token, by query
 * and for the whole manager. Tokens are released before the query's records are cleaned up, except
 * where a leak is the subject. Waiting is tested with a subclass that replaces the clock and the
 * wake-ups, so time passes just when the manager waits.
 */
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/MemoryFileBlock.h"
#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "Support/ErrorException.h"

using namespace Kelvo::DSI;
using namespace Kelvo::DSI::TestSupport;
using namespace Kelvo::Support;

namespace
{

    // An absent value leaves the choice to the manager, whose defaults the first test lists.
    // Settings(2, 10, 50, 100), for example, gives a 10 MiB limit, a threshold of 5 MiB and 100
    // MiB of swap.
    MemoryManagerSettings Settings(std::optional<std::uint16_t> in_strategy,
                                   std::optional<std::uint64_t> in_limitMiB,
                                   std::optional<std::uint16_t> in_percent = std::nullopt,
                                   std::optional<std::uint64_t> in_swapMiB = std::nullopt)
    {
        MemoryManagerSettings settings;
        settings.m_strategy = in_strategy;
        settings.m_memoryLimitMiB = in_limitMiB;
        settings.m_thresholdPercent = in_percent;
        settings.m_swapDiskLimitMiB = in_swapMiB;
        return settings;
    }

    // A manager of 1 MiB (threshold 80 %) and one query.
    class MemoryManagerTest : public ::testing::Test
    {
    protected:
        // With no strategy given the manager uses strategy 2. The threshold is 80 % of 1048576
        // bytes, cut to 838860.
        MemoryManagerTest() : m_manager(Settings(std::nullopt, 1))
        {
        }

        // Uses all but in_free bytes of the budget under a token of its own.
        MemoryToken Fill(std::uint64_t in_free)
        {
            MemoryToken filler = m_manager.GetUniqueMemoryToken();
            // AllocateBlocks may fill the budget beyond the threshold, which TryAllocate refuses
            // to start from. EXPECT is needed here because ASSERT cannot be used in a function
            // that returns a value. The caller releases the token.
            EXPECT_EQ(1u, m_manager.AllocateBlocks(&m_context, filler, 1, MIB - in_free, false));
            return filler;
        }

        std::uint64_t QueryUsage(const TestMemoryContext& in_context)
        {
            std::uint64_t usage = 0;
            std::uint32_t timeout = 0;
            // UINT64_MAX marks a query the manager has no record of, as distinct from a known
            // query with a usage of 0.
            return m_manager.GetQueryStatus(&in_context, usage, timeout) ? usage : UINT64_MAX;
        }

        MemoryManager m_manager;
        TestMemoryContext m_context;
    };

    // A manager whose clock and wake-ups the test drives: every wait is ended at once by a
    // wake-up that arrives in_step later, as when other threads keep freeing a little memory.
    class WokenManager : public MemoryManager
    {
    public:
        // The context passed in is the one that the emergency stop in WaitForWakeUp cancels. It is
        // held by reference and must outlive the manager.
        WokenManager(TestMemoryContext& io_context, std::chrono::milliseconds in_step) :
            MemoryManager(Settings(std::nullopt, 1)),
            m_context(io_context),
            m_step(in_step)
        {
        }

        // Time stands still between waits, so the results do not depend on the speed of the
        // machine.
        std::chrono::steady_clock::time_point Now() const override
        {
            return m_now;
        }

        bool WaitForWakeUp(std::uint32_t in_milliseconds) override
        {
            // Keeps the limit that the manager asked for before moving the clock, so a test can
            // check how the limits shrink.
            m_waitLimits.push_back(in_milliseconds);
            m_now += m_step;
            if (m_waitLimits.size() > 100)
            {
                // A reservation that would wait for ever: stop it another way.
                m_context.SetCanceled(true);
            }
            // Reports a wake-up, not a timeout. The manager has to find out from the clock that
            // its time is over.
            return true;
        }

        using MemoryManager::IsLockHeldByCurrentThread;

        std::vector<std::uint32_t> m_waitLimits;

    private:
        TestMemoryContext& m_context;
        const std::chrono::milliseconds m_step;
        std::chrono::steady_clock::time_point m_now{};
    };

    TEST(MemoryManagerSettingsTest, Defaults)
    {
        // Braces make this an object; with round brackets the line would declare a function.
        MemoryManager manager{MemoryManagerSettings()};
        EXPECT_EQ(2, manager.GetStrategy());
        EXPECT_EQ(1024 * MIB, manager.GetMaximumMemorySize());
        // 80 % of 1073741824 is 858993459.2, and the fraction is dropped.
        EXPECT_EQ(858993459u, manager.GetLowMemoryThreshold());
        // The swap limit is 0 although swap is enabled, so 0 here does not mean that swap is off.
        EXPECT_EQ(0u, manager.GetSwapDiskLimit());
        EXPECT_TRUE(manager.IsSwapEnabled());
        EXPECT_EQ(7u, manager.GetInMemoryBlockLimit(7));
        EXPECT_EQ(0u, manager.GetAllocatedMemorySize());
    }

    TEST(MemoryManagerSettingsTest, Table)
    {
        // The rows cover the edges too: a limit of 0 falls back to 1024 MiB, the unknown strategy
        // 9 to strategy 2, 150 % is held at the maximum, and 0 % gives a threshold of 0.
        const struct
        {
            MemoryManagerSettings m_settings;
            std::uint16_t m_strategy;
            std::uint64_t m_maximum;
            std::uint64_t m_threshold;
            std::uint64_t m_swapLimit;
        } cases[] = {
            {Settings(2, 4095), 2, 4293918720ULL, 3435134976ULL, 0},
            // 4 GiB and more are honoured on 64-bit.
            {Settings(2, 4096), 2, 4096 * MIB, 3435973836ULL, 0},
            {Settings(2, 64 * 1024), 2, 64 * 1024 * MIB, 54975581388ULL, 0},
            {Settings(2, 0), 2, 1024 * MIB, 858993459ULL, 0},
            {Settings(9, 10), 2, 10 * MIB, 8388608ULL, 0},
            // Memory only: threshold at the maximum, no swap, whatever the properties say.
            {Settings(1, 10, 50, 100), 1, 10 * MIB, 10 * MIB, 0},
            {Settings(2, 10, 50, 100), 2, 10 * MIB, 5 * MIB, 100 * MIB},
            {Settings(3, 10, 150, 1), 3, 10 * MIB, 10 * MIB, MIB},
            {Settings(3, 10, 0), 3, 10 * MIB, 0, 0},
        };
        for (const auto& c : cases)
        {
            MemoryManager manager(c.m_settings);
            EXPECT_EQ(c.m_strategy, manager.GetStrategy());
            EXPECT_EQ(c.m_maximum, manager.GetMaximumMemorySize());
            EXPECT_EQ(c.m_threshold, manager.GetLowMemoryThreshold());
            EXPECT_EQ(c.m_swapLimit, manager.GetSwapDiskLimit());
            EXPECT_EQ(1 != c.m_strategy, manager.IsSwapEnabled());
            // Strategy 2 returns the requested block count unchanged; 1 and 3 return 0.
            EXPECT_EQ((2 == c.m_strategy) ? 5u : 0u, manager.GetInMemoryBlockLimit(5));
        }
    }

    TEST(MemoryManagerSettingsTest, ProcessWideInstanceIsCreatedOnce)
    {
        // This instance lives on across tests, so the other tests build managers of their own and
        // leave its counts untouched.
        MemoryManager& first = MemoryManager::GetInstance();
        EXPECT_EQ(&first, &MemoryManager::GetInstance());
        EXPECT_EQ(2, first.GetStrategy());
    }

    TEST_F(MemoryManagerTest, TokensAreReusedLastInFirstOut)
    {
        MemoryToken first = m_manager.GetUniqueMemoryToken();
        MemoryToken second = m_manager.GetUniqueMemoryToken();
        EXPECT_EQ(reinterpret_cast<MemoryToken>(1), first);
        EXPECT_EQ(reinterpret_cast<MemoryToken>(2), second);
        m_manager.ReleaseMemoryToken(first);
        // A released token is handed out again before a new number is used, so 3 comes after the
        // reuse of 1.
        EXPECT_EQ(first, m_manager.GetUniqueMemoryToken());
        EXPECT_EQ(reinterpret_cast<MemoryToken>(3), m_manager.GetUniqueMemoryToken());
    }

    TEST_F(MemoryManagerTest, ReleasingABadTokenEndsTheProcess)
    {
        // In this style the child process runs the test anew from the start instead of continuing
        // after a fork, which suits a process that may have other threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        MemoryToken token = m_manager.GetUniqueMemoryToken();
        // The release runs in a child process, so the manager of this process keeps its state. The
        // second argument must match the error output and tells which check ended the child.
        EXPECT_DEATH(m_manager.ReleaseMemoryToken(nullptr), "in_token");
        EXPECT_DEATH(m_manager.ReleaseMemoryToken(reinterpret_cast<MemoryToken>(5)), "m_nextToken");
        // The next token to be handed out has not been issued yet either.
        EXPECT_DEATH(m_manager.ReleaseMemoryToken(reinterpret_cast<MemoryToken>(2)), "m_nextToken");
        m_manager.ReleaseMemoryToken(token);
        // The token is already back in the pool, so a second release must be caught; otherwise two
        // consumers could receive the same token.
        EXPECT_DEATH(m_manager.ReleaseMemoryToken(token), "m_tokenPool");
    }

    TEST_F(MemoryManagerTest, ReserveAllocateAndRelease)
    {
        MemoryToken token = m_manager.GetUniqueMemoryToken();
        // A reservation counts at once against both the manager and the query, although none of it
        // is used yet.
        m_manager.ReserveBlocks(&m_context, token, 4, 1000);
        std::uint64_t used = 0;
        std::uint64_t reserved = 0;
        ASSERT_TRUE(m_manager.GetTokenUsage(token, used, reserved));
        EXPECT_EQ(0u, used);
        EXPECT_EQ(4000u, reserved);
        EXPECT_EQ(4000u, m_manager.GetAllocatedMemorySize());
        EXPECT_EQ(4000u, QueryUsage(m_context));

        // From the reservation: 3000 of 4000, nothing new counted.
        EXPECT_EQ(3u, m_manager.AllocateBlocks(&m_context, token, 3, 1000, true));
        ASSERT_TRUE(m_manager.GetTokenUsage(token, used, reserved));
        EXPECT_EQ(3000u, used);
        EXPECT_EQ(1000u, reserved);
        EXPECT_EQ(4000u, m_manager.GetAllocatedMemorySize());

        // Comes off the used bytes: 3000 become 1000, and with the 1000 still reserved the total
        // is 2000.
        m_manager.ReleaseBlock(token, 2000);
        EXPECT_EQ(2000u, m_manager.GetAllocatedMemorySize());
        EXPECT_EQ(2000u, QueryUsage(m_context));

        // Releasing the token returns the rest.
        m_manager.ReleaseMemoryToken(token);
        EXPECT_EQ(0u, m_manager.GetAllocatedMemorySize());
        // The query is still known, with a usage of 0. Its record goes away in
        // CleanupMemoryRecords, after which the helper returns UINT64_MAX.
        EXPECT_EQ(0u, QueryUsage(m_context));
        EXPECT_FALSE(m_manager.GetTokenUsage(token, used, reserved));
        m_manager.CleanupMemoryRecords(&m_context);
        EXPECT_EQ(UINT64_MAX, QueryUsage(m_context));
    }

    TEST_F(MemoryManagerTest, AllocationBeyondTheReservationReturnsItFirst)
    {
        MemoryToken token = m_manager.GetUniqueMemoryToken();
        m_manager.ReserveBlocks(&m_context, token, 4, 1000);
        // Five blocks exceed the four reserved. The 4000 bytes are given back and 5000 are counted
        // anew, which yields 5000 and not 9000.
        EXPECT_EQ(5u, m_manager.AllocateBlocks(&m_context, token, 5, 1000, true));
        std::uint64_t used = 0;
        std::uint64_t reserved = 0;
        ASSERT_TRUE(m_manager.GetTokenUsage(token, used, reserved));
        EXPECT_EQ(5000u, used);
        EXPECT_EQ(0u, reserved);
        EXPECT_EQ(5000u, m_manager.GetAllocatedMemorySize());
        EXPECT_EQ(5000u, QueryUsage(m_context));
        // Nothing reserved any more.
        EXPECT_EQ("DSIMemAllocErr", ErrorKeyOf([&] { m_manager.AllocateBlocks(&m_context, token, 1, 1000, true); }));
        m_manager.ReleaseMemoryToken(token);
    }

    TEST_F(MemoryManagerTest, PartialGrants)
    {
        MemoryToken filler = Fill(2500);
        MemoryToken token = m_manager.GetUniqueMemoryToken();
        // 2500 free bytes hold two whole blocks of 1000. The call grants those two and leaves 500
        // free.
        EXPECT_EQ(2u, m_manager.AllocateBlocks(&m_context, token, 5, 1000, false));
        EXPECT_EQ(MIB - 500, m_manager.GetAllocatedMemorySize());
        m_manager.ReleaseMemoryToken(filler);
        m_manager.ReleaseMemoryToken(token);

        filler = Fill(999);
        token = m_manager.GetUniqueMemoryToken();
        // With one byte too few for a single block the result is 0, without an exception and
        // without a change to the total.
        EXPECT_EQ(0u, m_manager.AllocateBlocks(&m_context, token, 5, 1000, false));
        EXPECT_EQ(MIB - 999, m_manager.GetAllocatedMemorySize());
        m_manager.ReleaseMemoryToken(filler);
        m_manager.ReleaseMemoryToken(token);
        EXPECT_EQ(0u, m_manager.GetAllocatedMemorySize());
    }

    TEST_F(MemoryManagerTest, ReserveMaxTakesAThirdOfTheFreeMemory)
    {
        MemoryToken token = m_manager.GetUniqueMemoryToken();
        // The token does not belong to a query yet, so there is no query to charge.
        EXPECT_EQ("DSIMemAllocErr", ErrorKeyOf([&] { m_manager.ReserveMax(token); }));
        // A block size of 0 ties the token to the query without counting a byte.
        m_manager.ReserveBlocks(&m_context, token, 1, 0);
        MemoryToken filler = Fill(10);
        // Each call takes a third of what is free, rounded down: 10 / 3 = 3 leaves 7, and 7 / 3 =
        // 2 leaves 5.
        EXPECT_EQ(3u, m_manager.ReserveMax(token));
        EXPECT_EQ(2u, m_manager.ReserveMax(token));
        EXPECT_EQ(1u, m_manager.ReserveMax(token)); // 5 free
        EXPECT_EQ(1u, m_manager.ReserveMax(token)); // 4 free
        EXPECT_EQ(1u, m_manager.ReserveMax(token)); // 3 free
        EXPECT_EQ(0u, m_manager.ReserveMax(token)); // 2 free: nothing, and no failure
        // The five grants add up to 8 of the 10 free bytes.
        EXPECT_EQ(MIB - 2, m_manager.GetAllocatedMemorySize());
        m_manager.ReleaseMemoryToken(filler);
        m_manager.ReleaseMemoryToken(token);
        EXPECT_EQ(0u, QueryUsage(m_context));
    }

    TEST_F(MemoryManagerTest, AReservationBeyondTheLimitFailsAtOnce)
    {
        MemoryToken token = m_manager.GetUniqueMemoryToken();
        m_manager.ReserveBlocks(&m_context, token, 1, MIB / 2);
        // The query already holds half of the budget, so this request would bring it to one byte
        // over the limit. Waiting for others could not help.
        EXPECT_EQ("DSIMemAllocErr", ErrorKeyOf([&] { m_manager.ReserveBlocks(&m_context, token, 1, MIB / 2 + 1); }));
        // The failed request leaves the earlier reservation in place.
        EXPECT_EQ(MIB / 2, QueryUsage(m_context));
        EXPECT_EQ(MIB / 2, m_manager.GetAllocatedMemorySize());
        // A product of count and size beyond 64 bits is refused too.
        EXPECT_EQ("DSIMemAllocErr",
                  ErrorKeyOf([&] { m_manager.ReserveBlocks(&m_context, token, 0xFFFFFFFFu, UINT64_MAX / 2); }));
        m_manager.ReleaseMemoryToken(token);
    }

    TEST_F(MemoryManagerTest, ATimedOutReservationLeavesTheWaitLimitWhole)
    {
        // Nothing frees memory here, so the wait can only time out.
        TestMemoryContext limited(5);
        MemoryToken filler = Fill(100);
        MemoryToken token = m_manager.GetUniqueMemoryToken();
        EXPECT_EQ("DSIMemAllocErr", ErrorKeyOf([&] { m_manager.ReserveBlocks(&limited, token, 1, 1000); }));
        std::uint64_t usage = 0;
        std::uint32_t timeout = 0;
        ASSERT_TRUE(m_manager.GetQueryStatus(&limited, usage, timeout));
        EXPECT_EQ(0u, usage);
        // The manager must not store the used-up remainder as the query's limit, or the second
        // reservation would give up at once.
        EXPECT_EQ(5u, timeout); // the next reservation of the query waits as long again
        EXPECT_EQ("DSIMemAllocErr", ErrorKeyOf([&] { m_manager.ReserveBlocks(&limited, token, 1, 1000); }));
        ASSERT_TRUE(m_manager.GetQueryStatus(&limited, usage, timeout));
        EXPECT_EQ(5u, timeout);
        // A reservation that timed out has to take itself off the waiter count, which the
        // concurrent tests rely on.
        EXPECT_EQ(0u, m_manager.GetWaiterCount());
        m_manager.ReleaseMemoryToken(token);
        m_manager.ReleaseMemoryToken(filler);
        m_manager.CleanupMemoryRecords(&limited);
    }

    TEST(MemoryManagerWaitTest, TheWaitLimitHoldsHoweverOftenWaitersAreWoken)
    {
        TestMemoryContext limited(50);
        TestMemoryContext other;
        WokenManager manager(limited, std::chrono::milliseconds(10));
        MemoryToken filler = manager.GetUniqueMemoryToken();
        // The filler belongs to another query, so the limited one is not refused for its own usage
        // and really waits for the 1000 bytes.
        ASSERT_EQ(1u, manager.AllocateBlocks(&other, filler, 1, MIB - 100, false));
        MemoryToken token = manager.GetUniqueMemoryToken();

        EXPECT_EQ("DSIMemAllocErr", ErrorKeyOf([&] { manager.ReserveBlocks(&limited, token, 1, 1000); }));
        // Each wait is bounded by what is left of the 50 ms, and none starts after them.
        EXPECT_EQ((std::vector<std::uint32_t>{50, 40, 30, 20, 10}), manager.m_waitLimits);
        EXPECT_EQ(0u, manager.GetWaiterCount());
        manager.ReleaseMemoryToken(token);
        manager.ReleaseMemoryToken(filler);
        manager.CleanupMemoryRecords(&limited);
        manager.CleanupMemoryRecords(&other);
    }

    // A context whose wait limit comes from a getter that must not run under the manager's
    // lock (a statement's getter takes the statement's own lock).
    class ObservedContext : public TestMemoryContext
    {
    public:
        // The base gets 0, which stands for a wait without limit.
        explicit ObservedContext(std::function<void()> in_onGetWaitTimeout) :
            TestMemoryContext(0),
            m_onGetWaitTimeout(std::move(in_onGetWaitTimeout))
        {
        }

        std::uint32_t GetWaitTimeout() const override
        {
            // The callback runs at the moment the manager reads the limit, so it can see whether
            // the calling thread holds the lock.
            m_onGetWaitTimeout();
            return TestMemoryContext::GetWaitTimeout();
        }

    private:
        std::function<void()> m_onGetWaitTimeout;
    };

    TEST(MemoryManagerWaitTest, TheWaitLimitIsReadOutsideTheLock)
    {
        TestMemoryContext unused;
        // The context is built before the manager that its callback looks at. The pointer must
        // therefore be set before the first reservation, which triggers the callback.
        WokenManager* observed = nullptr;
        int reads = 0;
        ObservedContext context([&] {
            ++reads;
            EXPECT_FALSE(observed->IsLockHeldByCurrentThread());
        });
        WokenManager manager(unused, std::chrono::milliseconds(1));
        observed = &manager;
        MemoryToken token = manager.GetUniqueMemoryToken();
        // 1000 bytes fit into the empty budget, so nothing waits here; the limit is still read,
        // exactly once.
        manager.ReserveBlocks(&context, token, 1, 1000);
        EXPECT_EQ(1, reads);
        manager.ReleaseMemoryToken(token);
        manager.CleanupMemoryRecords(&context);
    }

    TEST_F(MemoryManagerTest, ACancelledQueryDoesNotStartWaiting)
    {
        MemoryToken filler = Fill(100);
        MemoryToken token = m_manager.GetUniqueMemoryToken();
        TestMemoryContext canceled(0);
        // Set before the reservation. With no limit on the wait and nobody to wake it, the call
        // would hang if the flag were looked at only after a wake-up.
        canceled.SetCanceled(true);
        EXPECT_EQ("OperationCanceled", ErrorKeyOf([&] { m_manager.ReserveBlocks(&canceled, token, 1, 1000); }));
        EXPECT_EQ(0u, QueryUsage(canceled));
        m_manager.ReleaseMemoryToken(token);
        m_manager.ReleaseMemoryToken(filler);
        m_manager.CleanupMemoryRecords(&canceled);
    }

    TEST_F(MemoryManagerTest, ThresholdTests)
    {
        const std::uint64_t threshold = m_manager.GetLowMemoryThreshold();
        MemoryToken token = m_manager.GetUniqueMemoryToken();
        // Brings usage to 838859, one byte below the threshold, where a further request is still
        // accepted.
        EXPECT_TRUE(m_manager.TryAllocate(&m_context, token, threshold - 1));
        EXPECT_TRUE(m_manager.IsMemoryAvailable(1));
        EXPECT_TRUE(m_manager.TryAllocate(&m_context, token, 1));
        // At exactly the threshold: memory is still reported, the threshold test fails.
        EXPECT_EQ(MIB - threshold, m_manager.GetAvailableMemory());
        EXPECT_FALSE(m_manager.IsMemoryAvailable(1));
        EXPECT_FALSE(m_manager.TryAllocate(&m_context, token, 1));
        // Memory-file blocks obey the same threshold: 32 bytes with overhead would fit, but none
        // is lent.
        EXPECT_EQ(nullptr, m_manager.AllocateMemoryFileBlock(16));
        m_manager.ReleaseBlock(token, 1);
        // Asks for the whole budget while most of it is in use, so no block is granted and usage
        // stays one below the threshold.
        EXPECT_EQ(0u, m_manager.AllocateBlocks(&m_context, token, 1, MIB, false));
        // The test looks at usage before the request is added. Starting from 838859, two bytes
        // pass and end at 838861, above the threshold.
        EXPECT_TRUE(m_manager.TryAllocate(&m_context, token, 2));
        // Past the threshold the available memory is reported as 0, although 209715 bytes of the
        // budget are unused.
        EXPECT_EQ(0u, m_manager.GetAvailableMemory());
        m_manager.ReleaseMemoryToken(token);
        EXPECT_EQ(0u, m_manager.GetAllocatedMemorySize());
    }

    TEST_F(MemoryManagerTest, MemoryFileBlocksCountTheirOverhead)
    {
        MemoryFileBlock* block = m_manager.AllocateMemoryFileBlock(16384);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(16384u, block->GetSize());
        // The first and last byte stand for the whole block, which is handed out zeroed.
        EXPECT_EQ(0, block->GetData()[0]);
        EXPECT_EQ(0, block->GetData()[16383]);
        EXPECT_EQ(16400u, m_manager.GetAllocatedMemorySize());
        EXPECT_TRUE(m_manager.ReleaseMemoryFileBlock(block));
        // Null is accepted as a release of nothing, so a caller need not check whether it got a
        // block.
        EXPECT_TRUE(m_manager.ReleaseMemoryFileBlock(nullptr));
        EXPECT_EQ(0u, m_manager.GetAllocatedMemorySize());
    }

    TEST_F(MemoryManagerTest, TransferMovesUsedBytes)
    {
        TestMemoryContext other;
        MemoryToken source = m_manager.GetUniqueMemoryToken();
        MemoryToken target = m_manager.GetUniqueMemoryToken();
        ASSERT_TRUE(m_manager.TryAllocate(&m_context, source, 3000));
        // The target token has no query before the call; the transfer ties it to the other one.
        // 1000 bytes change owner, and the manager's total stays at 3000.
        m_manager.TransferAllocationBetweenRequesters(source, target, &other, 1000);
        std::uint64_t used = 0;
        std::uint64_t reserved = 0;
        ASSERT_TRUE(m_manager.GetTokenUsage(target, used, reserved));
        EXPECT_EQ(1000u, used);
        EXPECT_EQ(2000u, QueryUsage(m_context));
        EXPECT_EQ(1000u, QueryUsage(other));
        EXPECT_EQ(3000u, m_manager.GetAllocatedMemorySize());
        EXPECT_EQ("DSIMemAllocErr",
                  ErrorKeyOf([&] { m_manager.TransferAllocationBetweenRequesters(source, source, &m_context, 1); }));
        // The source still has 2000 used bytes, so 2001 is one too many. A transfer to the same
        // token and one from an unknown token are refused as well.
        EXPECT_EQ("DSIMemAllocErr",
                  ErrorKeyOf([&] { m_manager.TransferAllocationBetweenRequesters(source, target, &other, 2001); }));
        EXPECT_EQ("DSIMemAllocErr", ErrorKeyOf([&] {
                      m_manager.TransferAllocationBetweenRequesters(reinterpret_cast<MemoryToken>(99), target, &other, 1);
                  }));
        m_manager.ReleaseMemoryToken(source);
        m_manager.ReleaseMemoryToken(target);
        EXPECT_EQ(0u, m_manager.GetAllocatedMemorySize());
        m_manager.CleanupMemoryRecords(&other);
    }

    TEST_F(MemoryManagerTest, ATokenServesOneQuery)
    {
        TestMemoryContext other;
        MemoryToken token = m_manager.GetUniqueMemoryToken();
        ASSERT_TRUE(m_manager.TryAllocate(&m_context, token, 10));
        // The first allocation tied the token to m_context. Accepting a second query would charge
        // one token's bytes to two owners.
        EXPECT_EQ("DSIMemAllocErr", ErrorKeyOf([&] { m_manager.TryAllocate(&other, token, 10); }));
        EXPECT_EQ("DSIMemAllocErr", ErrorKeyOf([&] { m_manager.TryAllocate(&other, nullptr, 10); }));
        m_manager.ReleaseMemoryToken(token);
    }

    TEST_F(MemoryManagerTest, InvalidArgumentsAndBrokenBookkeeping)
    {
        MemoryToken token = m_manager.GetUniqueMemoryToken();
        EXPECT_EQ("InvalidArgument", ErrorKeyOf([&] { m_manager.AllocateBlocks(&m_context, token, 0, 10, false); }));
        EXPECT_EQ("InvalidArgument", ErrorKeyOf([&] { m_manager.AllocateBlocks(&m_context, token, 1, 0, false); }));
        EXPECT_EQ("InvalidArgument", ErrorKeyOf([&] { m_manager.AllocateMemoryFileBlock(0); }));
        EXPECT_EQ("InvalidArgument", ErrorKeyOf([&] { m_manager.IsMemoryAvailable(0); }));
        // Releasing under an unknown token raises std::runtime_error, not the InvalidArgument key
        // of the calls above.
        EXPECT_THROW(m_manager.ReleaseBlock(reinterpret_cast<MemoryToken>(77), 1), std::runtime_error);
        ASSERT_TRUE(m_manager.TryAllocate(&m_context, token, 10));
        // 11 bytes exceed the 10 in use. The check comes before any subtraction, so the total is
        // still 10 and cannot wrap below zero.
        EXPECT_THROW(m_manager.ReleaseBlock(token, 11), std::runtime_error);
        EXPECT_EQ(10u, m_manager.GetAllocatedMemorySize());
        m_manager.ReleaseMemoryToken(token);
    }

    TEST_F(MemoryManagerTest, ALeakedTokenIsReclaimedWhenTheQueryEnds)
    {
        // A consumer that failed before releasing its token: the context's clean-up gives
        // the memory back instead of ending the process.
        TestMemoryContext query;
        MemoryToken leaked = m_manager.GetUniqueMemoryToken();
        m_manager.ReserveBlocks(&query, leaked, 2, 1000);
        // Leaves the token with 1000 bytes used and 1000 reserved, so the clean-up has to return
        // both kinds.
        EXPECT_EQ(1u, m_manager.AllocateBlocks(&query, leaked, 1, 1000, true));
        m_manager.CleanupMemoryRecords(&query);
        EXPECT_EQ(0u, m_manager.GetAllocatedMemorySize());
        std::uint64_t used = 0;
        std::uint64_t reserved = 0;
        EXPECT_FALSE(m_manager.GetTokenUsage(leaked, used, reserved));
        // The token itself can still be returned later.
        m_manager.ReleaseMemoryToken(leaked);
        // The released token comes back from the pool; a new one would have had the next number.
        EXPECT_EQ(leaked, m_manager.GetUniqueMemoryToken());
    }
}
