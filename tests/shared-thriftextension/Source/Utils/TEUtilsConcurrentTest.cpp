// The qualifier removal every statement's preparation runs, from many threads at once: each
// thread's text comes out as one thread alone would make it (and, under ThreadSanitizer,
// without a race in the pattern matching).

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shared-thriftextension/Source/Utils/TEUtils.h"

namespace
{
    using Kelvo::ThriftExtension::TEUtils;

    constexpr int threadCount = 16;

    /// Runs in_round(thread, round) for in_rounds rounds on each of threadCount threads at
    /// once; in_round answers whether its result was the expected one.
    void ExpectEveryRoundOnEveryThread(int in_rounds, const std::function<bool(int, int)>& in_round)
    {
        std::vector<std::thread> threads;
        std::vector<int> mismatches(threadCount, 0);
        for (int t = 0; t < threadCount; ++t)
        {
            threads.emplace_back([t, in_rounds, &in_round, &mismatches] {
                for (int round = 0; round < in_rounds; ++round)
                {
                    mismatches[t] += in_round(t, round) ? 0 : 1;
                }
            });
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        for (int t = 0; t < threadCount; ++t)
        {
            EXPECT_EQ(0, mismatches[t]) << "thread " << t;
        }
    }

    TEST(TEUtilsConcurrentTest, QualifiersAreRemovedFromManyThreadsAtOnce)
    {
        ExpectEveryRoundOnEveryThread(200, [](int t, int) {
            const std::string column = "c" + std::to_string(t);
            std::string query = "SELECT " + column + " FROM #temp.t JOIN spark.s.u ON (spark.s.u.k = 1)";
            TEUtils::RemoveCatalogOrTempSchemaFromQueryString("#[Tt][Ee][Mm][Pp]", query, true, nullptr);
            TEUtils::RemoveCatalogOrTempSchemaFromQueryString("[Ss][Pp][Aa][Rr][Kk]", query, false, nullptr);
            std::string masked = "grant=x&assertion=secret" + column + "&scope=y";
            TEUtils::RegexReplace("assertion=[^&]*", "assertion=***", masked, nullptr);
            return (("SELECT " + column + " FROM t JOIN s.u ON  (s.u.k = 1)") == query) &&
                   ("grant=x&assertion=***&scope=y" == masked);
        });
    }

    // Fragments first used from many threads at once, more of them than are kept: each
    // thread's removal matches its own names, whether it compiled them, another thread kept
    // them first, or none is kept.
    TEST(TEUtilsConcurrentTest, FragmentsFirstUsedFromManyThreadsAtOnce)
    {
        ExpectEveryRoundOnEveryThread(50, [](int t, int round) {
            const std::string shared = "shared" + std::to_string(t % 4);
            const std::string own = "own" + std::to_string(t) + "x" + std::to_string(round % 3);
            std::string query = "SELECT " + own + ".a, " + shared + ".b FROM " + shared + "." + own + ".t";
            TEUtils::RemoveTempSchemaAndCatalogFromQueryString(own, shared, query, nullptr);
            return "SELECT a, b FROM t" == query;
        });
    }
}
