/*
 * Parses time-only texts on eight threads at once and counts wrong results per thread, reading the
 * counts after all threads are joined.
 */
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Support/TypedDataWrapper/TDWTimestamp.h"

using namespace Kelvo::Support;

// Time-only texts read today's local date; fetch threads parse them at once, and each must
// get a whole, valid date of its own.
TEST(TDWTimestampConcurrentTest, TimeOnlyTextsParseOnManyThreads)
{
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 2000;
    std::vector<int> failures(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back([t, &failures] {
            // Thread 3 parses "13:30:15.5", so an hour taken from another thread's text shows up.
            const std::string text = "1" + std::to_string(t) + ":30:15.5";
            for (int i = 0; i < ROUNDS; ++i)
            {
                TDWTimestamp value;
                value.Set(text.c_str(), text.size(), true);
                const bool ok = value.IsValid() && (10 + t == value.Hour) && (30 == value.Minute) &&
                                (15 == value.Second) && (500000000U == value.Fraction) && (1970 <= value.Year);
                // Each thread writes only its own element, so the counters need no lock.
                failures[t] += ok ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    for (int t = 0; t < THREADS; ++t)
    {
        EXPECT_EQ(0, failures[t]) << "thread " << t;
    }
}
