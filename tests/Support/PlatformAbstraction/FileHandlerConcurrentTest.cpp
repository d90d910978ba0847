#include <cstdarg>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Support/PlatformAbstraction/FileHandler.h"
#include "Support/PlatformAbstraction/SettingsTestSupport.h"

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

    std::multiset<std::string> lines;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    {
        ++files;
        const std::string contents = KelvoTest::ReadFile(entry.path().string());
        std::size_t start = 0;
        while (start < contents.size())
        {
            const std::size_t end = contents.find("\r\n", start);
            ASSERT_NE(std::string::npos, end) << "a cut line in " << entry.path();
            lines.insert(contents.substr(start, end - start));
            start = end + 2;
        }
    }
    EXPECT_GT(files, 10u);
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
