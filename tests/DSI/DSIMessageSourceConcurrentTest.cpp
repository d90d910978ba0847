/*
 * Runs four threads that look up messages in one shared DSIMessageSource while a fifth keeps
 * telling it that the message folder setting changed. The files stay the same throughout, so a
 * lookup must return the right text and code whether it is answered from the cache or has to read
 * the file again.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIMessageSource.h"
#include "DSITestSupport.h"
#include "Support/ThreadTestHelpers.h"

namespace
{
    using Kelvo::DSI::DSIMessageSource;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::KelvoSettingReader;
    using Kelvo::Support::SharedPtr;
    using KelvoTest::Gate;

    TEST(DSIMessageSourceConcurrentTest, LookupsWhileTheFilesAreReloaded)
    {
        KelvoTest::TempDir messages;
        std::string errors;
        for (int key = 0; key < 20; ++key)
        {
            // The key number is also the native code and part of the text, so an answer that mixed
            // up two messages would be visible.
            errors += KelvoTest::ErrorElement("Key" + std::to_string(key), key, "text %1% of " + std::to_string(key));
        }
        messages.Write("en-US/ODBCMessages.xml", KelvoTest::MessageFile("ODBC", 2, errors));
        KelvoTest::ScopedDriverSettings settings(KelvoTest::SettingMap{{"ERRORMESSAGESPATH", messages.Folder()}});

        SharedPtr<DSIMessageSource> source(new DSIMessageSource(true));
        // Reading the settings calls the source (which takes the message lock) with the
        // reader's lock held; lookups must take the two one after the other, never the
        // reader's inside the message lock. The thread sanitizer reports the two orders
        // should a lookup ever nest them.
        ASSERT_EQ(messages.Folder(), KelvoSettingReader::GetErrorMessagesPath(""));
        {
            kelvo_wstring text;
            source->LoadMessage("en-US", kelvo_wstring(u"Key0"), 2, text);
            ASSERT_EQ("[Kelvo][ODBC] (0) text %1% of 0", text.GetAsUTF8());
        }

        // Holds the threads back until all five exist, so that lookups and resets overlap from the
        // start.
        Gate start;
        std::atomic<int> lookersDone{0};
        constexpr int LOOKERS = 4;
        std::vector<std::thread> threads;
        for (int looker = 0; looker < LOOKERS; ++looker)
        {
            threads.emplace_back([&, looker] {
                start.Pass();
                for (int round = 0; round < 400; ++round)
                {
                    // The offset makes the threads ask for different keys in the same round: in
                    // round 19 thread 0 asks for Key19 and thread 1 for Key0.
                    const int key = (round + looker) % 20;
                    kelvo_wstring text;
                    // No key has this code, so a lookup that leaves it unset fails the comparison.
                    std::int32_t code = -2;
                    source->LoadMessage("en-US", kelvo_wstring::CreateFromUTF8("Key" + std::to_string(key)), 2,
                                        {kelvo_wstring::CreateFromUTF8(std::to_string(looker))}, text, code);
                    EXPECT_EQ(key, code);
                    EXPECT_EQ("[Kelvo][ODBC] (" + std::to_string(key) + ") text " + std::to_string(looker) + " of " +
                                  std::to_string(key),
                              text.GetAsUTF8());
                }
                ++lookersDone;
            });
        }
        threads.emplace_back([&] {
            start.Pass();
            // Runs until the last lookup thread has finished, so resets go on for as long as there
            // are lookups.
            for (int round = 0; lookersDone.load() < LOOKERS; ++round)
            {
                // The old and new values must differ, because the source throws when told of a
                // change between equal values. They are not used as a folder here: the lookups go
                // on finding the real files.
                source->OnSettingChanged("ERRORMESSAGESPATH", std::to_string(round), std::to_string(round + 1));
            }
        });
        start.Open();
        for (std::thread& thread : threads)
        {
            thread.join();
        }
    }
}
