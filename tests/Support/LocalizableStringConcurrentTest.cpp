/*
 * Checks that copies of a string or an exception can be made, assigned and destroyed on other
 * threads without harming the original. The first test watches the shared reference count return
 * to its starting value, and the second keeps a worker's copy past the end of its thread.
 */
#include "Support/LocalizableString.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"

namespace Kelvo::Support
{
    namespace
    {
        TEST(LocalizableStringTest, CopiesShareOneImplementationAcrossThreads)
        {
            const LocalizableString original(kelvo_wstring(u"shared"));
            const auto* impl = original.GetImpl();
            ASSERT_NE(nullptr, impl);
            EXPECT_EQ(1u, impl->GetRefCount());
            {
                // The joins must come before the final count check: a running thread may still
                // hold copies, and destroying a joinable std::thread ends the process.
                std::vector<std::thread> threads;
                for (int t = 0; t < 4; ++t)
                {
                    threads.emplace_back([&original]() {
                        for (int i = 0; i < 1000; ++i)
                        {
                            LocalizableString copy(original);
                            // Starts as a null string, so the assignment has to take a share of
                            // its own, which is released again when the iteration ends.
                            LocalizableString assigned;
                            assigned = copy;
                        }
                    });
                }
                for (std::thread& thread : threads)
                {
                    thread.join();
                }
            }
            EXPECT_EQ(1u, impl->GetRefCount());
            EXPECT_EQ(u"shared", original.ToString().GetAsPlatformWString());
            EXPECT_TRUE(LocalizableString().ToString().IsNull());
        }

        TEST(ErrorExceptionConcurrentTest, CopiesAreHeldAndDroppedOnOtherThreads)
        {
            // A worker stores a copy of a caught exception for its owner; both sides use their
            // own copy of the shared message and cache.
            ErrorException original(DIAG_GENERAL_ERROR, SUPPORT_ERROR, "Key");
            const char* ownerText = original.what();
            std::vector<ErrorException> stored;
            std::thread worker([&original, &stored]() {
                ErrorException copy(original);
                EXPECT_STREQ(original.GetMessageText().GetAsUTF8().c_str(), copy.what());
                stored.push_back(copy);
            });
            // The vector has no lock; joining first makes the worker's push_back visible here.
            worker.join();
            ASSERT_EQ(1u, stored.size());
            EXPECT_STREQ(ownerText, stored[0].what());
            EXPECT_STREQ(ownerText, original.what());
        }
    }
}
