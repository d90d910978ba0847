/*
 * Runs reservations on several threads against one manager of 1 MiB and checks who waits, what
 * wakes the waiters and whether the counts return to zero. A filler token first uses up nearly the
 * whole budget, so that later reservations must block. The tests then watch the manager's waiter
 * count before they cancel a query or release memory, which fixes the order of events without
 * sleeping. Threads are joined before the final checks. The last test instead stays far below the
 * limit and stresses the bookkeeping.
 */
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/MemoryFileBlock.h"
#include "DSI/MemoryManager.h"
#include "DSI/MemoryTestSupport.h"
#include "Support/DiagState.h"
#include "Support/ErrorException.h"
#include "Support/Exceptions/OperationCanceledException.h"

using namespace Kelvo::DSI;
using namespace Kelvo::DSI::TestSupport;
using namespace Kelvo::Support;

namespace
{

    // Blocks until in_count reservations wait inside the manager (driven by its state, not
    // by time).
    void AwaitWaiters(MemoryManager& io_manager, std::uint32_t in_count)
    {
        // Yields until at least in_count threads are waiting. Without this step a release or
        // cancel could come before the reservation started to wait, and the wake-up would go
        // untested.
        while (io_manager.GetWaiterCount() < in_count)
        {
            std::this_thread::yield();
        }
    }

    class MemoryManagerConcurrentTest : public ::testing::Test
    {
    protected:
        // Strategy 2 with a limit of 1 MiB, so memory-file blocks are refused once usage reaches
        // the low-memory threshold.
        MemoryManagerConcurrentTest() : m_manager(MemoryManagerSettings{2, 1, std::nullopt, std::nullopt})
        {
        }

        MemoryManager m_manager;
        TestMemoryContext m_fillerContext;
    };

    TEST_F(MemoryManagerConcurrentTest, CancelEndsAWaitingReservation)
    {
        MemoryToken filler = m_manager.GetUniqueMemoryToken();
        // Leaves 100 bytes free, so the reservation of 1000 below has to wait.
        ASSERT_EQ(1u, m_manager.AllocateBlocks(&m_fillerContext, filler, 1, MIB - 100, false));

        TestMemoryContext waiting(0); // waits without limit
        MemoryToken token = m_manager.GetUniqueMemoryToken();
        // Starts with a value other than the expected one. The reserver thread writes it and the
        // test reads it after join, so no lock is needed.
        DiagState state = DIAG_INVALID;
        std::string key;
        std::thread reserver([&] {
            // The exception has to be caught inside the thread: one that escapes a thread function
            // ends the process.
            try
            {
                m_manager.ReserveBlocks(&waiting, token, 1, 1000);
            }
            catch (const OperationCanceledException& e)
            {
                state = e.GetDiagState();
                key = e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
            }
        });
        AwaitWaiters(m_manager, 1);
        // The statement's cancel path: flag, then wake.
        waiting.SetCanceled(true);
        // The flag must be set before the wake-up. A waiter woken first would find neither memory
        // nor a cancel and go back to waiting.
        m_manager.WakeWaiters();
        reserver.join();

        EXPECT_EQ(DIAG_OPER_CANCELED, state);
        EXPECT_EQ("OperationCanceled", key);
        // Nonzero start values, so that a usage of 0 must come from the manager.
        std::uint64_t usage = 1;
        std::uint32_t timeout = 1;
        ASSERT_TRUE(m_manager.GetQueryStatus(&waiting, usage, timeout));
        EXPECT_EQ(0u, usage);
        EXPECT_EQ(MIB - 100, m_manager.GetAllocatedMemorySize());
        m_manager.ReleaseMemoryToken(token);
        m_manager.ReleaseMemoryToken(filler);
        m_manager.CleanupMemoryRecords(&waiting);
        m_manager.CleanupMemoryRecords(&m_fillerContext);
    }

    TEST_F(MemoryManagerConcurrentTest, WaitersWakeWhenMemoryComesBack)
    {
        MemoryToken filler = m_manager.GetUniqueMemoryToken();
        ASSERT_EQ(1u, m_manager.AllocateBlocks(&m_fillerContext, filler, 1, MIB - 100, false));
        MemoryFileBlock* block = nullptr;

        // Three queries wait: one for a released block, one for a memory-file block, one for
        // a released token.
        TestMemoryContext queries[3];
        MemoryToken tokens[3];
        // Counts finished reservations. Which of the three threads gets the memory first is left
        // open.
        std::atomic<int> reserved{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; ++i)
        {
            tokens[i] = m_manager.GetUniqueMemoryToken();
            threads.emplace_back([&, i] {
                m_manager.ReserveBlocks(&queries[i], tokens[i], 1, 1000);
                reserved.fetch_add(1);
            });
        }
        AwaitWaiters(m_manager, 3);

        // 100 + 1000 = 1100 free bytes serve one waiter of 1000 and leave 100, so the other two
        // keep waiting. The next release repeats this for the second.
        m_manager.ReleaseBlock(filler, 1000);
        while (reserved.load() < 1)
        {
            std::this_thread::yield();
        }
        m_manager.ReleaseBlock(filler, 1000);
        while (reserved.load() < 2)
        {
            std::this_thread::yield();
        }
        // Gives back all that the filler still holds, enough for the last waiter.
        m_manager.ReleaseMemoryToken(filler);
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(3, reserved.load());
        EXPECT_EQ(3000u, m_manager.GetAllocatedMemorySize());

        // A memory-file block coming back wakes a waiter too.
        MemoryToken big = m_manager.GetUniqueMemoryToken();
        // Together with the 3000 bytes reserved, this leaves 20000 free. A block of 16400 would
        // fit, yet usage is above the threshold.
        ASSERT_EQ(1u, m_manager.AllocateBlocks(&m_fillerContext, big, 1, MIB - 3000 - 20000, false));
        block = m_manager.AllocateMemoryFileBlock(16384);
        ASSERT_EQ(nullptr, block); // above the threshold: no blocks lent
        m_manager.ReleaseMemoryToken(big);
        block = m_manager.AllocateMemoryFileBlock(16384);
        ASSERT_NE(nullptr, block);
        big = m_manager.GetUniqueMemoryToken();
        // After the lent block is counted, 3000 + 16400 and this allocation leave 10 bytes free,
        // so the 16000 requested next must wait.
        ASSERT_EQ(1u, m_manager.AllocateBlocks(&m_fillerContext, big, 1, MIB - 3000 - 16400 - 10, false));
        TestMemoryContext blockWaiter;
        MemoryToken waiterToken = m_manager.GetUniqueMemoryToken();
        std::thread fileWaiter([&] { m_manager.ReserveBlocks(&blockWaiter, waiterToken, 1, 16000); });
        AwaitWaiters(m_manager, 1);
        // Returns 16400 bytes, which makes 16410 free and lets the waiter have its 16000.
        m_manager.ReleaseMemoryFileBlock(block);
        fileWaiter.join();

        for (int i = 0; i < 3; ++i)
        {
            m_manager.ReleaseMemoryToken(tokens[i]);
            m_manager.CleanupMemoryRecords(&queries[i]);
        }
        m_manager.ReleaseMemoryToken(waiterToken);
        m_manager.ReleaseMemoryToken(big);
        m_manager.CleanupMemoryRecords(&blockWaiter);
        m_manager.CleanupMemoryRecords(&m_fillerContext);
        EXPECT_EQ(0u, m_manager.GetAllocatedMemorySize());
    }

    TEST_F(MemoryManagerConcurrentTest, ConcurrentConsumersKeepTheBooksBalanced)
    {
        constexpr int THREADS = 8;
        constexpr int ROUNDS = 300;
        std::vector<std::thread> threads;
        // One context for each thread, since a token serves a single query.
        TestMemoryContext contexts[THREADS];
        for (int t = 0; t < THREADS; ++t)
        {
            threads.emplace_back([&, t] {
                for (int round = 0; round < ROUNDS; ++round)
                {
                    MemoryToken token = m_manager.GetUniqueMemoryToken();
                    // One round needs at most 2048 reserved, 512 tried and 4112 for the file
                    // block, or 6672 bytes. Eight threads stay at or below 53376, far under the
                    // threshold, so no thread has to wait.
                    m_manager.ReserveBlocks(&contexts[t], token, 2, 1024);
                    // Takes 1024 bytes out of the reservation. The unused half goes back with the
                    // token.
                    m_manager.AllocateBlocks(&contexts[t], token, 1, 1024, true);
                    if (m_manager.TryAllocate(&contexts[t], token, 512))
                    {
                        m_manager.ReleaseBlock(token, 512);
                    }
                    MemoryFileBlock* block = m_manager.AllocateMemoryFileBlock(4096);
                    m_manager.ReleaseMemoryFileBlock(block);
                    m_manager.ReleaseMemoryToken(token);
                }
                // Runs after the thread's last token release, when its query has no usage left.
                m_manager.CleanupMemoryRecords(&contexts[t]);
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(0u, m_manager.GetAllocatedMemorySize());
        // Every token came back: the next ones are reused, none new beyond the peak.
        MemoryToken token = m_manager.GetUniqueMemoryToken();
        // Tokens are numbers counted up from 1, and each thread holds one at a time. After 2400
        // rounds a value above 8 would mean that released tokens were not reused.
        EXPECT_LE(reinterpret_cast<std::uintptr_t>(token), static_cast<std::uintptr_t>(THREADS));
        m_manager.ReleaseMemoryToken(token);
    }
}
