/*
 * Copies one constant string on four threads, 2000 rounds each, and counts the rounds in which an
 * append to one copy shows in another holder. The threads share the original, which they only
 * read, and a vector of counts that is checked after the joins.
 */
#include "Support/kelvo_wstring.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Kelvo::Support
{
    namespace
    {
        // Copies that hold one text, made, edited and dropped on several threads at once:
        // each thread sees its own edits only, and the original stays as it was.
        TEST(kelvo_wstringConcurrentTest, CopiesOfOneTextOnSeveralThreadsStayApart)
        {
            const kelvo_wstring original(u"the text every thread copies");
            constexpr int THREADS = 4;
            constexpr int ROUNDS = 2000;
            // One slot per thread: each thread writes its own element and the vector keeps its
            // size, so no lock is needed.
            std::vector<int> mismatches(THREADS, 0);
            std::vector<std::thread> threads;
            for (int t = 0; t < THREADS; ++t)
            {
                threads.emplace_back([&, t] {
                    // Thread 0 appends 'a' and thread 3 appends 'd', so a foreign edit changes the
                    // compared text.
                    const kelvo_wstring suffix(std::u16string(1, static_cast<char16_t>(u'a' + t)));
                    for (int round = 0; round < ROUNDS; ++round)
                    {
                        kelvo_wstring copy(original);
                        kelvo_wstring second = copy;
                        copy += suffix;
                        if ((copy != original + suffix) || (second != original))
                        {
                            ++mismatches[static_cast<std::size_t>(t)];
                        }
                    }
                });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            EXPECT_EQ(std::vector<int>(THREADS, 0), mismatches);
            EXPECT_EQ(u"the text every thread copies", original.GetAsPlatformWString());
        }
    }
}
