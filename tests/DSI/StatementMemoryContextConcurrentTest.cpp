/*
 * Puts a statement's memory context under concurrent use: eight threads race to create and release
 * the context of one statement, and a cancel from the test's thread ends a reservation that
 * another thread is blocked in. A start barrier in the first test and a waiter count in the second
 * bring about the interleaving each one needs. Results pass back through locals captured by
 * reference, which are read after the join.
 */
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "DSI/DSIStmtProperties.h"
#include "DSI/IStatement.h"
#include "DSI/MemoryManager.h"
#include "DSI/StatementMemoryContext.h"
#include "Support/AttributeData.h"
#include "Support/DiagState.h"
#include "Support/Exceptions/OperationCanceledException.h"
#include "DSI/MemoryTestSupport.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

using Kelvo::DSI::TestSupport::MIB;

namespace
{
    class StatementMemoryContextConcurrentTest : public KelvoTest::ConnectionFixture
    {
    protected:
        std::unique_ptr<KelvoTest::TestConnection> m_connection = MakeConnection();
        // Created from m_connection, so it has to be declared after it; it is then also destroyed
        // first.
        std::unique_ptr<IStatement> m_statement = m_connection->CreateStatement();
    };

    TEST_F(StatementMemoryContextConcurrentTest, CreateAndReleaseFromManyThreads)
    {
        // Every thread keeps taking and dropping the statement's context, so final releases
        // meet concurrent creations; a context is never handed out after its count reached
        // zero, and each one ends once.
        constexpr int THREADS = 8;
        constexpr int ROUNDS = 2000;
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
        {
            threads.emplace_back([&] {
                // The counter is a start barrier: no thread enters its rounds until all 8 have
                // counted themselves in, so creations and releases overlap.
                ++ready;
                while (ready.load() < THREADS)
                {
                    std::this_thread::yield();
                }
                for (int i = 0; i < ROUNDS; ++i)
                {
                    SharedPtr<StatementMemoryContext> context = StatementMemoryContext::Create(m_statement.get());
                    ASSERT_GE(context->GetRefCount(), 1u);
                    ASSERT_EQ(m_statement.get(), &context->GetStatement());
                    // In every third round, i = 0, 3, 6 and so on, a second creation runs while
                    // context still holds a reference, so it must find the same object.
                    if (0 == (i % 3))
                    {
                        SharedPtr<StatementMemoryContext> again = StatementMemoryContext::Create(m_statement.get());
                        ASSERT_EQ(context.Get(), again.Get());
                    }
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        // With the threads joined, no other reference is left; a count above 1 would mean that a
        // round leaked one.
        SharedPtr<StatementMemoryContext> last = StatementMemoryContext::Create(m_statement.get());
        EXPECT_EQ(1u, last->GetRefCount());
    }

    TEST_F(StatementMemoryContextConcurrentTest, CancelEndsAWaitingReservation)
    {
        // A budget of 1 MiB, nearly all of it taken by another query.
        MemoryManager manager(MemoryManagerSettings{2, 1, std::nullopt, std::nullopt});
        std::unique_ptr<IStatement> otherStatement = m_connection->CreateStatement();
        SharedPtr<StatementMemoryContext> other = StatementMemoryContext::Create(otherStatement.get());
        MemoryToken filler = manager.GetUniqueMemoryToken();
        // This leaves 100 bytes of the budget, so the later request for 1000 cannot be met and has
        // to wait.
        ASSERT_EQ(1u, manager.AllocateBlocks(other.Get(), filler, 1, MIB - 100, false));

        // Query timeout 0: the reservation waits without limit, until the cancel.
        SharedPtr<StatementMemoryContext> context = StatementMemoryContext::Create(m_statement.get());
        MemoryToken token = manager.GetUniqueMemoryToken();
        DiagState state = DIAG_INVALID;
        std::string key;
        std::thread reserver([&] {
            try
            {
                manager.ReserveBlocks(context.Get(), token, 1, 1000);
            }
            catch (const OperationCanceledException& e)
            {
                state = e.GetDiagState();
                key = e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
            }
        });
        // The cancel must meet a reservation that is already waiting; without this loop it could
        // come before the wait began.
        while (manager.GetWaiterCount() < 1)
        {
            std::this_thread::yield();
        }
        // The flag is set before the wake-up, so the woken reservation finds it; in the other
        // order it could look too early and sleep on, as no timeout ends its wait.
        context->SetCanceled(true);
        manager.WakeWaiters();
        reserver.join();

        EXPECT_EQ(DIAG_OPER_CANCELED, state);
        EXPECT_EQ("OperationCanceled", key);
        manager.ReleaseMemoryToken(token);
        manager.ReleaseMemoryToken(filler);
        manager.CleanupMemoryRecords(context.Get());
        manager.CleanupMemoryRecords(other.Get());
    }
}
