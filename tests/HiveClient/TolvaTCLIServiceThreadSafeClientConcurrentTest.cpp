// The thread-safe decorator lets one call at a time reach the client below it, and a call
// that throws frees it for the next.
#include "HiveClient/TolvaTCLIServiceThreadSafeClient.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <thrift/transport/TTransportException.h>

#include "DriverCommon/TolvaSettings.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace thrift_cli = apache::hive::service::cli::thrift;
using Kelvo::Tolva::TolvaSettings;
using Kelvo::Tolva::TolvaTCLIServiceThreadSafeClient;

namespace
{
    /// The client below the decorator: counts the calls inside it at once; GetOperationStatus
    /// waits until released, FetchResults throws when asked.
    class ThreadSafeClientInner : public thrift_cli::TCLIServiceNull
    {
    public:
        // Signals only after Enter, so a test that sees the signal knows the call is already
        // counted as inside. m_release must be assigned beforehand, since waiting on an empty
        // shared_future is undefined, and a second call on the same object would throw because a
        // promise can be set only once.
        void GetOperationStatus(thrift_cli::TGetOperationStatusResp&, const thrift_cli::TGetOperationStatusReq&) override
        {
            Enter();
            m_statusEntered.set_value();
            m_release.wait();
            Leave();
        }

        // Leaves before throwing, so m_inside returns to zero on the failing path too and the
        // counters stay usable for the next call.
        void FetchResults(thrift_cli::TFetchResultsResp& out_response, const thrift_cli::TFetchResultsReq&) override
        {
            Enter();
            out_response.__set_hasMoreRows(true);
            Leave();
            if (m_throwAtFetch)
            {
                throw apache::thrift::transport::TTransportException("scripted failure");
            }
        }

        std::atomic<int> m_inside{0};
        // High-water mark of m_inside. It stays at 1 if calls are serialised and reaches 2 as soon
        // as two overlap.
        std::atomic<int> m_mostInside{0};
        std::atomic<int> m_calls{0};
        std::promise<void> m_statusEntered;
        std::shared_future<void> m_release;
        bool m_throwAtFetch = false;

    private:
        void Enter()
        {
            ++m_calls;
            const int inside = ++m_inside;
            int most = m_mostInside.load();
            // Raises the maximum without losing a concurrent update. A failed exchange reloads
            // most, and the loop ends once the stored value is at least inside: with inside 2 and
            // most 1 it stores 2, with most already 2 it does nothing.
            while (inside > most && !m_mostInside.compare_exchange_weak(most, inside))
            {
            }
        }

        void Leave()
        {
            --m_inside;
        }
    };

    struct ThreadSafeClientFixture
    {
        Kelvo::Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        // Owned by m_client, whose initialiser wraps this pointer in a unique_ptr. It must
        // therefore be declared before m_client and must not be deleted here.
        ThreadSafeClientInner* m_inner = new ThreadSafeClientInner();
        TolvaTCLIServiceThreadSafeClient m_client{std::unique_ptr<thrift_cli::TCLIServiceIf>(m_inner), m_settings, nullptr, nullptr};
    };
}

TEST(TolvaTCLIServiceThreadSafeClient, SecondThreadsCallWaitsForTheFirstToReturn)
{
    ThreadSafeClientFixture fixture;
    std::promise<void> release;
    // Both futures are set up before any thread starts, so the inner client finds a valid
    // m_release.
    fixture.m_inner->m_release = release.get_future().share();
    std::future<void> statusEntered = fixture.m_inner->m_statusEntered.get_future();

    std::thread first([&fixture] {
        thrift_cli::TGetOperationStatusResp response;
        fixture.m_client.GetOperationStatus(response, thrift_cli::TGetOperationStatusReq());
    });
    // Guarantees that the first call is inside the inner client before the second thread exists;
    // otherwise the second might get there first and the checks below would mean nothing.
    statusEntered.wait();
    std::atomic<bool> secondReturned{false};
    std::thread second([&fixture, &secondReturned] {
        thrift_cli::TFetchResultsResp response;
        fixture.m_client.FetchResults(response, thrift_cli::TFetchResultsReq());
        secondReturned = true;
    });
    // Whatever the scheduling, the second call must not reach the inner client while the
    // first is inside it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The one call counted is the first thread's, still blocked. A second call that slipped
    // through would make this 2.
    EXPECT_EQ(1, fixture.m_inner->m_calls.load());
    EXPECT_FALSE(secondReturned.load());
    // Must come before the joins: the first thread waits for this release and the second for the
    // first.
    release.set_value();
    first.join();
    second.join();
    EXPECT_EQ(2, fixture.m_inner->m_calls.load());
    // Both calls arrived in the end, yet no more than one was inside at a time.
    EXPECT_EQ(1, fixture.m_inner->m_mostInside.load());
}

TEST(TolvaTCLIServiceThreadSafeClient, ThrowingCallReachesTheCallerAndFreesTheLock)
{
    ThreadSafeClientFixture fixture;
    fixture.m_inner->m_throwAtFetch = true;
    thrift_cli::TFetchResultsResp response;
    // The exception must come out with its own type, not swallowed or wrapped by the decorator.
    EXPECT_THROW(fixture.m_client.FetchResults(response, thrift_cli::TFetchResultsReq()),
                 apache::thrift::transport::TTransportException);

    // Another thread gets through: the lock was left on the way out.
    fixture.m_inner->m_throwAtFetch = false;
    // A separate thread is used because a re-entrant lock would let the same thread in again even
    // if it were still held. Were the lock not released, the join below would hang.
    std::thread other([&fixture] {
        thrift_cli::TFetchResultsResp otherResponse;
        fixture.m_client.FetchResults(otherResponse, thrift_cli::TFetchResultsReq());
        EXPECT_TRUE(otherResponse.hasMoreRows);
    });
    other.join();
    EXPECT_EQ(2, fixture.m_inner->m_calls.load());
}
