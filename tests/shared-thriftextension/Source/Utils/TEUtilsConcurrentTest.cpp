// The qualifier removal every statement's preparation runs, from many threads at once: each
// thread's text comes out as one thread alone would make it (and, under ThreadSanitizer,
// without a race in the pattern matching).

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shared-thriftextension/Source/Utils/TEUtils.h"

namespace
{
    using Kelvo::ThriftExtension::TEUtils;

    TEST(TEUtilsConcurrentTest, QualifiersAreRemovedFromManyThreadsAtOnce)
    {
        constexpr int threadCount = 16;
        constexpr int rounds = 200;
        std::vector<std::thread> threads;
        std::vector<int> mismatches(threadCount, 0);
        for (int t = 0; t < threadCount; ++t)
        {
            threads.emplace_back([t, &mismatches] {
                const std::string column = "c" + std::to_string(t);
                for (int round = 0; round < rounds; ++round)
                {
                    std::string query = "SELECT " + column + " FROM #temp.t JOIN spark.s.u ON (spark.s.u.k = 1)";
                    TEUtils::RemoveCatalogOrTempSchemaFromQueryString("#[Tt][Ee][Mm][Pp]", query, true, nullptr);
                    TEUtils::RemoveCatalogOrTempSchemaFromQueryString("[Ss][Pp][Aa][Rr][Kk]", query, false, nullptr);
                    std::string masked = "grant=x&assertion=secret" + column + "&scope=y";
                    TEUtils::RegexReplace("assertion=[^&]*", "assertion=***", masked, nullptr);
                    const bool isExpected =
                        (("SELECT " + column + " FROM t JOIN s.u ON  (s.u.k = 1)") == query) &&
                        ("grant=x&assertion=***&scope=y" == masked);
                    mismatches[t] += isExpected ? 0 : 1;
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

    // Fragments first used from many threads at once, more of them than are kept: each
    // thread's removal matches its own names, whether it compiled them, another thread kept
    // them first, or none is kept.
    TEST(TEUtilsConcurrentTest, FragmentsFirstUsedFromManyThreadsAtOnce)
    {
        constexpr int threadCount = 16;
        constexpr int rounds = 50;
        std::vector<std::thread> threads;
        std::vector<int> mismatches(threadCount, 0);
        for (int t = 0; t < threadCount; ++t)
        {
            threads.emplace_back([t, &mismatches] {
                const std::string shared = "shared" + std::to_string(t % 4);
                for (int round = 0; round < rounds; ++round)
                {
                    const std::string own = "own" + std::to_string(t) + "x" + std::to_string(round % 3);
                    std::string query = "SELECT " + own + ".a, " + shared + ".b FROM " + shared + "." + own + ".t";
                    TEUtils::RemoveTempSchemaAndCatalogFromQueryString(own, shared, query, nullptr);
                    mismatches[t] += ("SELECT a, b FROM t" == query) ? 0 : 1;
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
}
