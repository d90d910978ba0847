/*
 * Runs start-up, message loading and shutdown of the shared singletons from several threads at
 * once. In the first test, gates hold six threads and release them together, so that their
 * Initialize calls, and later their Uninitialize calls, compete; the main thread looks at counts
 * and pointers only after joining them. The second test has four readers load messages from one
 * source while its file is being parsed.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/SharedSingletonManager.h"
#include "StartupTestSupport.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/ThreadTestHelpers.h"

namespace
{
    using Kelvo::DSI::DSIDriverSingleton;
    using Kelvo::DSI::SharedSingletonManager;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::CountingDriver;
    using KelvoTest::Gate;

    TEST(SharedSingletonManagerConcurrentTest, ConcurrentUsersBuildOneSetAndTheLastTearsItDown)
    {
        KelvoTest::StartupEnvironment environment;
        CountingDriver::s_constructed = 0;
        // The counters are static and outlive a test, so they start from zero here; they are not
        // reset between rounds and therefore grow by one in each.
        CountingDriver::s_destroyed = 0;
        const std::size_t threadsBefore = KelvoTest::CountThreads();

        for (int round = 0; round < 3; ++round)
        {
            constexpr int USERS = 6;
            Gate start;
            // Each thread writes only its own element and the vector is not resized, so no lock is
            // needed; the joins make the writes visible to the checks.
            std::vector<Kelvo::DSI::IDriver*> seen(USERS, nullptr);
            std::vector<std::thread> users;
            for (int user = 0; user < USERS; ++user)
            {
                // The index is captured by value because the loop changes it while the threads
                // run.
                users.emplace_back([&, user] {
                    start.Pass();
                    SharedSingletonManager::Initialize(Kelvo::Support::DriverType::ODBC);
                    seen[static_cast<std::size_t>(user)] = DSIDriverSingleton::GetDSIDriver();
                });
            }
            start.Open();
            for (std::thread& user : users)
            {
                user.join();
            }
            EXPECT_EQ(static_cast<std::uint32_t>(USERS), SharedSingletonManager::GetInitCount());
            // Six users, one driver: the total is 1, 2 and 3 after the three start-ups.
            EXPECT_EQ(round + 1, CountingDriver::s_constructed.load());
            for (Kelvo::DSI::IDriver* driver : seen)
            {
                EXPECT_EQ(DSIDriverSingleton::GetDSIDriver(), driver);
            }

            Gate stop;
            std::vector<std::thread> leavers;
            for (int user = 0; user < USERS; ++user)
            {
                leavers.emplace_back([&] {
                    stop.Pass();
                    SharedSingletonManager::Uninitialize();
                });
            }
            stop.Open();
            for (std::thread& leaver : leavers)
            {
                leaver.join();
            }
            // Six leavers match the six users exactly; one more call would find the count at zero,
            // which ends the process.
            EXPECT_EQ(0u, SharedSingletonManager::GetInitCount());
            EXPECT_EQ(round + 1, CountingDriver::s_destroyed.load());
            EXPECT_EQ(nullptr, Kelvo::Support::Platform::GetPlatform());
            EXPECT_EQ(threadsBefore, KelvoTest::SettledThreadCount(threadsBefore));
        }
    }

    TEST(SharedSingletonManagerConcurrentTest, MessagesReadWhileOtherThreadsParseTheSameFile)
    {
        KelvoTest::StartupEnvironment environment;
        // Large enough for several pieces, so that parses pause and resume across requests
        // from different threads.
        constexpr int KEYS = 400;
        std::string errors;
        for (int key = 0; key < KEYS; ++key)
        {
            errors += KelvoTest::ErrorElement("Key" + std::to_string(key), key,
                                              "text " + std::string(40, 'x') + " of " + std::to_string(key));
        }
        // This is the folder WriteSettings names as ERRORMESSAGESPATH when a test gives none.
        environment.Folder().Write("messages/en-US/ODBCMessages.xml", KelvoTest::MessageFile("ODBC", 2, errors));
        SharedSingletonManager::Initialize(Kelvo::Support::DriverType::ODBC);
        {
            // The inner scope drops this reference before the shutdown below, and the readers,
            // which use it by reference, are joined inside it.
            Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource> source =
                DSIDriverSingleton::GetDSIDriver()->GetMessageSource();

            Gate start;
            constexpr int READERS = 4;
            std::vector<std::thread> readers;
            for (int reader = 0; reader < READERS; ++reader)
            {
                readers.emplace_back([&, reader] {
                    start.Pass();
                    for (int round = 0; round < KEYS; ++round)
                    {
                        // Each thread walks the keys in its own order.
                        const int key = (reader % 2 == 0) ? round : (KEYS - 1 - round);
                        kelvo_wstring text;
                        // No key has the code -2, so a load that leaves the argument untouched
                        // fails the check.
                        std::int32_t code = -2;
                        source->LoadMessage("en-US", kelvo_wstring::CreateFromUTF8("Key" + std::to_string(key)), 2,
                                            text, code);
                        // In round 0 the even readers ask for key 0 and the odd ones for key 399;
                        // each must get the code and text of its own key.
                        EXPECT_EQ(key, code);
                        EXPECT_EQ("[Kelvo][ODBC] (" + std::to_string(key) + ") text " + std::string(40, 'x') +
                                      " of " + std::to_string(key),
                                  text.GetAsUTF8());
                    }
                });
            }
            start.Open();
            for (std::thread& reader : readers)
            {
                reader.join();
            }
        }
        SharedSingletonManager::Uninitialize();
    }
}
