/*
 * Posts errors to one InterceptingWarningListener from four threads while the main thread takes
 * them, and checks that the total is right. A minimal statement holds the listener pointer, so the
 * interceptor has a listener to stand in for.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/IWarningSource.h"
#include "DSI/InterceptingWarningListener.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

namespace
{
    // Keeps just the pointer to the registered listener and does not own it.
    class ListenerHolder : public IWarningSource
    {
    public:
        SharedPtr<DSIMessageSource> GetMessageSource() override
        {
            return SharedPtr<DSIMessageSource>();
        }

        IWarningListener* GetWarningListener() override
        {
            return m_listener;
        }

        void RegisterWarningListener(IWarningListener* in_listener) override
        {
            m_listener = in_listener;
        }

    private:
        IWarningListener* m_listener = nullptr;
    };

    // Executors may post from their own threads while the batch thread checks and takes the
    // pending errors.
    TEST(InterceptingWarningListenerConcurrentTest, PostsFromManyThreadsAreAllKept)
    {
        ListenerHolder statement;
        Testing::RecordingWarningListener own;
        statement.RegisterWarningListener(&own);
        InterceptingWarningListener interceptor(&statement);
        interceptor.Attach();

        constexpr int THREADS = 4;
        constexpr int POSTS = 200;
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
        {
            // The threads use the interceptor by reference, so they have to be joined before it is
            // destroyed.
            threads.emplace_back([&interceptor]() {
                for (int i = 0; i < POSTS; ++i)
                {
                    interceptor.PostError(DIAG_GENERAL_ERROR, DSI_ERROR, kelvo_wstring(u"Posted"), i, -1);
                }
            });
        }
        std::size_t taken = 0;
        // Taking runs alongside the posts until 4 * 200 = 800 errors have arrived. An error taken
        // twice could push the total past 800.
        while (taken < THREADS * POSTS)
        {
            if (interceptor.HasPending())
            {
                taken += interceptor.TakePending().size();
            }
            else
            {
                std::this_thread::yield();
            }
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        EXPECT_EQ(static_cast<std::size_t>(THREADS * POSTS), taken);
        interceptor.Detach();
        // The test's own listener must have received none of the errors, even after Detach.
        EXPECT_TRUE(own.Take().empty());
    }
}
