#include <cstdarg>
#include <filesystem>
#include <atomic>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Support/PlatformAbstraction/FileHandler.h"
#include "Support/PlatformAbstraction/SettingsTestSupport.h"
#include "Support/RecordingLogger.h"
#include "Support/ThreadTestHelpers.h"

using namespace Kelvo::Support;

namespace
{
    bool WriteLine(FileHandler& io_handler, const char* in_format, ...) __attribute__((format(printf, 2, 3)));

    bool WriteLine(FileHandler& io_handler, const char* in_format, ...)
    {
        if (!io_handler.CanWrite())
        {
            return false;
        }
        va_list args;
        va_start(args, in_format);
        const bool written = io_handler.WriteFormattedLine(in_format, args, false);
        va_end(args);
        return written;
    }

    /// Every line of the log's files, in no particular order.
    std::multiset<std::string> LinesOfFolder(const std::filesystem::path& in_folder)
    {
        std::multiset<std::string> lines;
        for (const auto& entry : std::filesystem::directory_iterator(in_folder))
        {
            const std::string contents = KelvoTest::ReadFile(entry.path().string());
            std::size_t start = 0;
            while (start < contents.size())
            {
                const std::size_t end = contents.find("\r\n", start);
                EXPECT_NE(std::string::npos, end) << "a cut line in " << entry.path();
                if (std::string::npos == end)
                {
                    break;
                }
                lines.insert(contents.substr(start, end - start));
                start = end + 2;
            }
        }
        return lines;
    }
}

// Lines of several threads, with rotations among them, end up whole and each exactly once
// across the log's files.
TEST(FileHandlerConcurrentTest, LinesNeverMixAcrossThreadsAndRotations)
{
    constexpr int THREADS = 4;
    constexpr int LINES = 300;
    KelvoTest::TempFolder folder;
    auto* handler = new FileHandler(kelvo_wstring::CreateFromUTF8(folder / "driver.log"), 512, 1000);
    handler->Retain();

    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back([handler, t]() {
            for (int i = 0; i < LINES; ++i)
            {
                EXPECT_TRUE(WriteLine(*handler, "thread %d line %03d %s", t, i, "padding-padding-padding"));
            }
        });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    handler->Release();

    const std::multiset<std::string> lines = LinesOfFolder(folder.Path());
    const auto files = std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator());
    EXPECT_GT(files, 10);
    ASSERT_EQ(static_cast<std::size_t>(THREADS * LINES), lines.size());
    for (int t = 0; t < THREADS; ++t)
    {
        for (int i = 0; i < LINES; ++i)
        {
            char expected[64];
            std::snprintf(expected, sizeof(expected), "thread %d line %03d padding-padding-padding", t, i);
            EXPECT_EQ(1u, lines.count(expected)) << expected;
        }
    }
}

// Three threads that log the way a driver start-up does: one rotates the driver log, one
// fans a message out of the global logger into the driver log, one registers a sink. The
// rotating thread closes its old file, which logs through the global logger; with a sink
// registration queued, the global logger's sink list is not given to it until the fan-out
// ends, and the fan-out needs the log's lock. Closing under that lock would block all
// three for ever; each step below waits until the thread before it is blocked.
TEST(FileHandlerConcurrentTest, RotationFanOutAndSinkRegistrationDoNotDeadlock)
{
    KelvoTest::TempFolder folder;
    // Every line rotates the log.
    auto* handler = new FileHandler(kelvo_wstring::CreateFromUTF8(folder / "driver.log"), 1, 1000);
    handler->Retain();

    KelvoTest::RecordingLogger driverLog(LOG_TRACE);
    KelvoTest::RecordingLogger late;
    std::thread registrar;
    std::thread rotator;
    std::atomic<pid_t> registrarId{0};
    std::atomic<pid_t> rotatorId{0};
    driverLog.SetHook([&](const KelvoTest::RecordingLogger::Entry& in_entry) {
        if ("outer" == in_entry.m_message)
        {
            // The fan-out holds the sink list shared; a registration queues for it.
            registrar = std::thread([&] {
                registrarId = KelvoTest::CurrentThreadId();
                ILogger::RegisterGlobalLoggerSink(&late);
            });
            KelvoTest::SpinUntil([&] { return registrarId.load() != 0; });
            KelvoTest::WaitUntilAsleep(registrarId);
            // A line that rotates the log: closing the old file asks for the sink list.
            rotator = std::thread([&] {
                rotatorId = KelvoTest::CurrentThreadId();
                EXPECT_TRUE(WriteLine(*handler, "%s", "rotating line"));
            });
            KelvoTest::SpinUntil([&] { return rotatorId.load() != 0; });
            KelvoTest::WaitUntilAsleep(rotatorId);
        }
        // The fan-out into the driver log.
        EXPECT_TRUE(WriteLine(*handler, "%s", in_entry.m_message.c_str()));
    });
    {
        KelvoTest::ScopedSink registered(driverLog);
        ILogger::GetGlobalLogger().LogInfo("Ns", "Cls", "Fn", "%s", "outer");
        rotator.join();
        registrar.join();
        ILogger::UnregisterGlobalLoggerSink(&late);
    }
    handler->Release();

    const std::multiset<std::string> lines = LinesOfFolder(folder.Path());
    EXPECT_EQ(1u, lines.count("outer"));
    EXPECT_EQ(1u, lines.count("rotating line"));
}
