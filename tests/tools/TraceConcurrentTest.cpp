/*
 * Lets four threads of a forked child trace into one file and then checks in the parent that no
 * line was torn, lost or moved within its thread. Each thread writes its number, a counter and 200
 * copies of its own letter, so a mixture of two lines shows up in the pattern or in the letters.
 */
#include "tools/kelvo_trace.h"

#include "TraceChild.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace Kelvo;

namespace
{
    constexpr int s_threads = 4;
    constexpr int s_linesPerThread = 300;

    // Lines written by several threads (and, in the 'l' mode, under the whole-file
    // lock) arrive whole: each line is intact and every thread's lines are there.
    void CheckWholeLines(const std::string& in_letters)
    {
        KelvoTest::TempDirectory dir;
        const std::string specification = in_letters + ":" + (dir / "t");
        const KelvoTest::ChildResult child = KelvoTest::RunInChild([&] {
            _kelvo_trace_check(specification.c_str());
            std::vector<std::thread> threads;
            for (int t = 0; t < s_threads; ++t)
            {
                threads.emplace_back([t] {
                    const std::string payload(200, static_cast<char>('a' + t));
                    for (int i = 0; i < s_linesPerThread; ++i)
                    {
                        KELVO_TRACE(1, "%d %d %s", t, i, payload.c_str());
                    }
                });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            return 0;
        });
        ASSERT_EQ(0, child.code);
        const std::vector<std::string> lines = KelvoTest::SplitLines(KelvoTest::ReadFile(dir / "t.log"));
        // One announcement and 4 * 300 messages make 1201 lines.
        ASSERT_EQ(1u + s_threads * s_linesPerThread, lines.size());
        // Groups 1 to 4 are the thread number, the counter, the payload and the thread id. The tab
        // and the file name at the end are optional.
        const std::string form("[^\t]+:[0-9]+\t([0-9]) ([0-9]+) ([a-z]{200})\t? tid:([0-9]+)( TraceConcurrentTest.cpp)?");
        std::map<int, int> perThread;
        std::map<int, std::string> threadIds;
        for (std::size_t i = 1; i < lines.size(); ++i)
        {
            std::vector<std::string> match;
            ASSERT_TRUE(KelvoTest::MatchesWhole(lines[i], form, &match)) << lines[i];
            const int t = std::stoi(match[1]);
            EXPECT_EQ(std::string(200, static_cast<char>('a' + t)), match[3]);
            // A new key starts at 0, so the third line found for a thread must carry the counter
            // 2.
            EXPECT_EQ(perThread[t]++, std::stoi(match[2]));  // each thread's lines in order
            if (threadIds.count(t) == 0)
            {
                threadIds[t] = match[4];
            }
            // The id saved from a thread's first line must be the same on its later ones.
            EXPECT_EQ(threadIds[t], match[4]);
        }
        EXPECT_EQ(static_cast<std::size_t>(s_threads), perThread.size());
    }
}

TEST(TraceConcurrentTest, LinesFromThreadsStayWhole)
{
    CheckWholeLines("1t");
}

TEST(TraceConcurrentTest, LinesFromThreadsStayWholeUnderTheFileLock)
{
    CheckWholeLines("1tl");
}
