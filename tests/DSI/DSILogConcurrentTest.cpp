/*
 * Stresses DSILog and ETWLogger from several threads and then checks what reached the disk. In the
 * first test four writers share one log while a fifth thread keeps changing its level and file; in
 * the second, four threads create short-lived loggers beside a long-lived one. Both join their
 * threads before looking at the results, and the first also destroys the log before it reads the
 * files.
 */
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSILog.h"
#include "DSI/ETWLogger.h"
#include "LogSettingsFixture.h"
#include "Support/PlatformAbstraction/EventTrace/EventTrace.h"
#include "Support/PlatformAbstraction/EventTrace/EventTraceSession.h"
#include "Support/PlatformAbstraction/EventTrace/EventTraceTestSupport.h"
#include "Support/TraceCapture.h"

using namespace Kelvo::DSI;

namespace
{
    // Records of several threads stay whole lines while another thread switches the level
    // and the file.
    TEST(DSILogConcurrentTest, LinesStayWholeWhileTheFileChanges)
    {
        KelvoTest::TempFolder folder;
        const KelvoTest::ScopedLogSettings settings(
            std::map<std::string, std::string>{{"LogLevel", "INFO"}, {"LogPath", folder.Path().string()}});
        constexpr int THREADS = 4;
        constexpr int RECORDS = 300;
        const std::string text(200, 'q');
        {
            DSILog log(kelvo_wstring(u"first.log"));
            std::atomic<bool> done{false};
            std::thread switcher(
                [&]()
                {
                    // Two cycles of different length run against each other: the level has period
                    // 2 and the file period 3. Pass 1 sets INFO and second.log, pass 3 INFO and
                    // first.log, so both files can take records. How many records fall into the
                    // OFF phases depends on timing, so the number of lines cannot be predicted.
                    for (int i = 0; !done.load(); ++i)
                    {
                        log.SetLogLevel((0 == (i % 2)) ? Kelvo::Support::LOG_OFF : Kelvo::Support::LOG_INFO);
                        log.SetLogFileName(kelvo_wstring::CreateFromUTF8(folder / ((0 == (i % 3)) ? "first.log" : "second.log")));
                    }
                });
            std::vector<std::thread> writers;
            for (int t = 0; t < THREADS; ++t)
            {
                writers.emplace_back(
                    [&]()
                    {
                        for (int i = 0; i < RECORDS; ++i)
                        {
                            log.LogInfo("N", "C", "F", "%s", text.c_str());
                        }
                    });
            }
            for (std::thread& writer : writers)
            {
                writer.join();
            }
            // The order matters: the switcher loops until done is set, so joining it earlier would
            // never return, and setting done before the writers finish would end the switching
            // while records are still being written.
            done.store(true);
            switcher.join();
        }
        for (const char* name : {"first.log", "second.log"})
        {
            for (const std::string& line : KelvoTest::FileLines(KelvoTest::ReadFile(folder / name)))
            {
                // The first ": " ends the heading, because the colons in the time and between the
                // names have no space after them. Exactly 200 characters must follow; two records
                // run together would leave more.
                ASSERT_EQ(text.size(), line.size() - line.find(": ") - 2) << line;
                ASSERT_EQ(text, line.substr(line.size() - text.size())) << line;
            }
        }
    }

    // Loggers of one provider come and go on several threads while others log: the provider
    // stays registered exactly while a logger lives.
    TEST(ETWLoggerConcurrentTest, RegistrationFollowsTheLiveLoggers)
    {
        const KelvoTest::ScopedLogSettings settings(std::map<std::string, std::string>{{"LogLevel", "INFO"}});
        const Kelvo::Support::EventProviderGuid provider = KelvoTest::MakeProviderGuid(300);
        KelvoTest::TempFolder folder;
        KelvoTest::TraceCapture quiet(0);
        {
            ETWLogger keeper(provider);
            Kelvo::Support::EventTraceSession session(provider, 0, 0, folder / "events.log");
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t)
            {
                threads.emplace_back(
                    [&]()
                    {
                        for (int i = 0; i < 100; ++i)
                        {
                            ETWLogger logger(provider);
                            logger.LogInfo("N", "C", "F", "record %d", i);
                            keeper.LogWarning("N", "C", "F", "kept %d", i);
                        }
                    });
            }
            for (std::thread& thread : threads)
            {
                thread.join();
            }
            // The short-lived loggers are gone after the joins, so keeper alone holds the
            // registration.
            EXPECT_EQ(1u, Kelvo::Support::EventTrace::GetRegistrationCount(provider));
            // 4 threads times 100 rounds times 2 records, one from the local logger and one from
            // keeper, make 800.
            EXPECT_EQ(800u, KelvoTest::ReadLines(folder / "events.log").size());
        }
        EXPECT_EQ(0u, Kelvo::Support::EventTrace::GetRegistrationCount(provider));
    }
}
