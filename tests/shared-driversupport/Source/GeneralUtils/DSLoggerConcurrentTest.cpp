/*
 * Four threads log through one shared DSLogger while the main thread keeps moving its log folder,
 * and the marker lines found on disk afterwards must add up to the number written. The writers
 * start under the driver-wide settings, so early lines may land in that log folder and later ones
 * in one of two connection folders. Counting begins only after the writers are joined and the
 * logger is destroyed.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSITestSupport.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"

namespace
{
    using namespace Kelvo::DriverSupport;

    // Counts lines, not occurrences: two markers run together on one line add 1, so the total
    // would fall short.
    std::size_t CountLines(const std::filesystem::path& in_folder, const std::string& in_marker)
    {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(in_folder))
        {
            if (!entry.is_regular_file())
            {
                continue;
            }
            std::ifstream stream(entry.path());
            for (std::string line; std::getline(stream, line);)
            {
                count += (std::string::npos != line.find(in_marker)) ? 1 : 0;
            }
        }
        return count;
    }

    TEST(DSLoggerConcurrentTest, SinkSwitchesLoseNoLineAndTearNone)
    {
        KelvoTest::ScopedDriverSettings driverSettings({{"LogLevel", "INFO"}, {"UseLogPrefix", "0"}});
        KelvoTest::TempDir folder;
        constexpr int THREADS = 4;
        constexpr int LINES = 200;
        {
            // The inner block ends the logger's life before the files are read.
            DSLogger logger(kelvo_wstring(u"switch.log"));
            std::vector<std::thread> writers;
            for (int thread = 0; thread < THREADS; ++thread)
            {
                // The loop counter is captured by value because it changes while the threads run;
                // the logger is captured by reference, so the joins must come before the block
                // ends.
                writers.emplace_back([&logger, thread] {
                    for (int line = 0; line < LINES; ++line)
                    {
                        logger.LogInfo("Kelvo::Test", "Writer", "Run", "marker-line %d %d end", thread, line);
                    }
                });
            }
            // Even rounds choose folder "a" and odd ones "b", so 20 rounds end on "b".
            for (int round = 0; round < 20; ++round)
            {
                logger.UpdateSettings(KelvoTest::Settings(
                    {{"LogLevel", "INFO"}, {"LogPath", folder.Folder() + ((0 == round % 2) ? "a" : "b")}}));
            }
            for (std::thread& writer : writers)
            {
                writer.join();
            }
        }
        // 4 * 200 = 800 lines are expected over both places.
        EXPECT_EQ(static_cast<std::size_t>(THREADS * LINES),
                  CountLines(folder.Path(), "marker-line") +
                      CountLines(std::filesystem::path(driverSettings.LogFolder()), "marker-line"));
    }
}
