// The shared converters used from many threads at once: results must be those of a
// single thread, and pooled converters must never be shared by two calls.

#include <atomic>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConverterTestHelpers.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "Support/PlatformAbstraction/ICU/WideStringConverter.h"

namespace Kelvo::Support
{
    namespace
    {
        using namespace ConverterTestHelpers;

        constexpr int THREADS = 8;
        constexpr int ROUNDS = 300;

        /// Runs in_body(thread index) on THREADS threads released together; returns the
        /// number of failed checks.
        template <typename TBody>
        int RunTogether(TBody in_body)
        {
            // The count must equal the number of threads started below; with fewer arrivals the
            // waiting threads would block forever.
            std::latch start(THREADS);
            std::atomic<int> failures{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < THREADS; ++t)
            {
                // The index is captured by value because the loop changes t while threads are
                // starting. The rest is captured by reference, which holds because the threads are
                // joined before this function returns.
                threads.emplace_back([&, t] {
                    start.arrive_and_wait();
                    // Bodies count their failures and return the sum, so a thread touches the
                    // shared counter once and the test thread alone makes the assertion.
                    failures += in_body(t);
                });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            return failures.load();
        }

        TEST(ConvertersConcurrentTest, OneODBCConverterFromEightThreads)
        {
            ODBCStringConverter converter(ENC_UTF16_LE);
            const int failures = RunTogether([&](int in_thread) {
                // Each thread has its own text ending in a surrogate pair, and cuts it at
                // every length, so that truncation and the dirty converter interleave.
                const std::u16string text = std::u16string(static_cast<std::size_t>(in_thread + 1), u'a' + in_thread) + u"\u00E9\U0001F600";
                // Thread 0 has "a", the accented letter and the pair, 4 units; thread 7 has 11.
                // Different lengths and letters make text leaking from one thread into another
                // visible.
                const kelvo_wstring value(text);
                int bad = 0;
                for (int round = 0; round < ROUNDS; ++round)
                {
                    // Runs two units past the text, so it covers no room at all, an exact fit with
                    // the NUL (size + 1) and spare room. The largest case is 13 units or 26 bytes,
                    // well within the buffer.
                    for (std::int32_t units = 0; units <= static_cast<std::int32_t>(text.size()) + 2; ++units)
                    {
                        char buffer[64];
                        std::memset(buffer, '#', sizeof(buffer));
                        bool truncated = false;
                        const std::int32_t written = converter.ConvertWStringToSQLWCHARString(value, buffer, units, false, &truncated);

                        // The longest whole-character prefix that leaves room for the NUL.
                        std::int32_t expected = std::min<std::int32_t>(std::max(units - 1, 0), static_cast<std::int32_t>(text.size()));
                        // A prefix one unit short of the text would end between the two
                        // surrogates. For thread 0, units = 4 leaves room for 3, which drops to 2.
                        if ((expected == static_cast<std::int32_t>(text.size()) - 1))
                        {
                            --expected; // not half of the pair
                        }
                        const bool expectTruncated = (expected < static_cast<std::int32_t>(text.size()));
                        bad += (written != expected) || (truncated != expectTruncated);
                        // With no room, not even the NUL can be written, so there is nothing to
                        // compare.
                        if (units > 0)
                        {
                            // The comparison includes the terminator: thread 0 with units = 4
                            // expects 2 units and a NUL, 6 bytes.
                            bad += UTF16LEZ(text.substr(0, static_cast<std::size_t>(expected))) !=
                                std::string(buffer, static_cast<std::size_t>(expected + 1) * 2);
                        }
                    }
                    // The length leaves out the terminator and must be right even after the cut
                    // conversions above.
                    bad += converter.GetLengthAsSQLWCHARString(value, false) != static_cast<std::int32_t>(text.size());
                }
                return bad;
            });
            EXPECT_EQ(0, failures);
        }

        TEST(ConvertersConcurrentTest, PooledConverterFromEightThreads)
        {
            WideStringConverter converter;
            const EncodingType sjis = EncodingType(18);
            const int failures = RunTogether([&](int in_thread) {
                // The two kana take two bytes each in this encoding and each x takes one, so
                // thread 0 expects 5 bytes and thread 7 expects 12.
                const std::u16string text = u"\u3042\u3044" + std::u16string(static_cast<std::size_t>(in_thread + 1), u'x');
                const kelvo_wstring value(text);
                int bad = 0;
                for (int round = 0; round < ROUNDS; ++round)
                {
                    char bytes[64];
                    // Starts as true so that the conversion has to clear it.
                    bool truncated = true;
                    const std::int32_t length = converter.ConvertFromWString(value, bytes, sizeof(bytes), sjis, &truncated);
                    bad += truncated || (length != 4 + in_thread + 1);

                    kelvo_wstring decoded;
                    converter.ConvertToWString(bytes, length, sjis, decoded);
                    bad += decoded.GetAsPlatformWString() != text;

                    // A cut conversion resets the converter before it goes back to the pool.
                    converter.ConvertFromWString(value, bytes, 3, sjis, &truncated);
                    // Three bytes hold the first kana and half of the second, so this conversion
                    // has to report a cut.
                    bad += !truncated;
                    // Measures the whole text right after the cut; state left over in a reused
                    // converter could show up here as a wrong length.
                    bad += converter.GetLengthAsEncoding(value, sjis) != 4 + in_thread + 1;

                    // Mixes in a second encoding, so a converter handed out for the wrong one
                    // would garble the text. The three bytes decode to two characters.
                    converter.ConvertToWString("a\xC3\xA9", 3, ENC_UTF8, decoded);
                    bad += decoded.GetAsPlatformWString() != u"a\u00E9";
                }
                return bad;
            });
            EXPECT_EQ(0, failures);
            // Converters have to come back after use, so at least one is pooled. Eight threads
            // make at most eight calls at a time, so a larger pool would mean that idle converters
            // were not reused.
            EXPECT_GE(converter.GetPooledConverterCount(sjis), 1u);
            EXPECT_LE(converter.GetPooledConverterCount(sjis), static_cast<std::size_t>(THREADS));
        }
    }
}
