/*
 * Checks a file logger from the parsing of its size setting to the lines and files it leaves
 * behind. The tests log a few messages, then read them back from a temporary folder or from
 * captured standard error. Where files are read, the logger lives in an inner scope and is
 * destroyed before the reading starts.
 */
#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "DSI/DSIFileLogger.h"
#include "DSITestSupport.h"

namespace
{
    using Kelvo::DSI::DSIFileLogger;
    using Kelvo::Support::kelvo_wstring;
    using KelvoTest::ScopedDriverSettings;
    using KelvoTest::TempDir;

    // A size is a number with an optional unit in either letter case, and blanks are ignored
    // around both. Fractions count, so 1.5K is 1.5 * 1024 = 1536. Results are capped at
    // 4294967295, which is why 4G, one more than that, loses one and inf gives the cap. Empty,
    // negative or malformed text gives the default, but 0 is a valid size.
    TEST(DSIFileLoggerTest, ByteSizesReadUnitsAndFallBackToTheDefault)
    {
        // This is 20 * 1024 * 1024, a value that no parsed case yields, so a fallback cannot be
        // mistaken for a result.
        constexpr std::uint64_t DEFAULT = 20971520;
        const std::pair<const char*, std::uint64_t> cases[] = {
            {"", DEFAULT},           {"1024", 1024},          {"10K", 10240},
            {"10 kb", 10240},        {"2M", 2097152},         {"1g", 1073741824},
            {"  5  ", 5},            {"0", 0},                {"5GB", 4294967295ULL},
            {"99999999999999999999", 4294967295ULL},          {"-1", DEFAULT},
            {"abc", DEFAULT},        {"10X", DEFAULT},        {"10 K B x", DEFAULT},
            {"K", DEFAULT},          {"1.5K", 1536},          {"10 MB", 10485760},
            {"3G", 3221225472ULL},   {"4G", 4294967295ULL},   {"inf", 4294967295ULL},
            {"nan", DEFAULT},        {"B", DEFAULT},          {"  ", DEFAULT},
            {"7", 7}};
        for (const auto& [text, expected] : cases)
        {
            EXPECT_EQ(expected, DSIFileLogger::ParseByteSize(text, DEFAULT)) << "'" << text << "'";
        }
    }

    TEST(DSIFileLoggerTest, LineHoldsTimeTagThreadNamesAndMessage)
    {
        ScopedDriverSettings settings;
        TempDir folder;
        const std::string path = folder.Folder() + "test.log";
        {
            // With a size limit of 0 both lines stay in the one file.
            DSIFileLogger logger(kelvo_wstring::CreateFromUTF8(path), Kelvo::Support::LOG_INFO, "", 0, 3);
            logger.LogInfo("Kelvo::ODBC", "Connection", "SQLConnect", "Connected %d%%", 5);
            // Names are text: a '%' in them is written as it is.
            logger.LogWarning("Kelvo::%s", "C%d", "F%n", "%s", "done");
            logger.LogDebug("Kelvo::ODBC", "Connection", "SQLConnect", "filtered out");
        }
        const std::vector<std::string> lines = KelvoTest::SplitLines(folder.Read("test.log"));
        ASSERT_EQ(2u, lines.size());
        std::string rest;
        // The tag is five characters wide, so INFO and WARN carry a trailing blank.
        EXPECT_TRUE(KelvoTest::SplitLogLine(lines[0], "INFO ", rest)) << lines[0];
        EXPECT_EQ("Kelvo::ODBC::Connection::SQLConnect: Connected 5%", rest);
        EXPECT_TRUE(KelvoTest::SplitLogLine(lines[1], "WARN ", rest)) << lines[1];
        EXPECT_EQ("Kelvo::%s::C%d::F%n: done", rest);
    }

    TEST(DSIFileLoggerTest, UnwritableFileSendsLinesToStandardError)
    {
        ScopedDriverSettings settings;
        // A folder that cannot exist: its parent is a file.
        TempDir folder;
        // A regular file stands where the path needs a folder, so opening the log fails whatever
        // rights the user has.
        folder.Write("file", "");
        // The logger is built before the capture starts, so the capture covers just the two log
        // calls.
        DSIFileLogger logger(kelvo_wstring::CreateFromUTF8(folder.Folder() + "file/test.log"),
                             Kelvo::Support::LOG_TRACE, "", 0, 3);
        ::testing::internal::CaptureStderr();
        logger.LogError("Kelvo::DSI", "C", "F", "value %s %d", "a", 7);
        logger.LogTrace("Kelvo::DSI", "C", "F", "%s", "second");
        const std::string captured = ::testing::internal::GetCapturedStderr();
        // The standard error stream may carry other lines too.
        std::vector<std::string> written;
        for (const std::string& line : KelvoTest::SplitLines(captured))
        {
            std::string rest;
            // Lines that do not parse as an ERROR or TRACE record are ignored; the others keep
            // their order for the comparison below.
            if (KelvoTest::SplitLogLine(line, "ERROR", rest) || KelvoTest::SplitLogLine(line, "TRACE", rest))
            {
                written.push_back(rest);
            }
        }
        EXPECT_EQ((std::vector<std::string>{"Kelvo::DSI::C::F: value a 7", "Kelvo::DSI::C::F: second"}), written)
            << captured;
    }

    TEST(DSIFileLoggerTest, SettingsChooseFolderLevelAndRotation)
    {
        ScopedDriverSettings settings(
            {{"LogLevel", "INFO"}, {"LogFileSize", "1K"}, {"LogFileCount", "2"}, {"LogNamespace", "Kelvo"}});
        {
            DSIFileLogger logger(kelvo_wstring(u"rotating.log"));
            EXPECT_EQ(Kelvo::Support::LOG_INFO, logger.GetLogLevel());
            // Each line is longer than 100 bytes, so 40 of them pass 4000 bytes and force several
            // rotations at the 1K limit.
            const std::string filler(100, 'x');
            for (int i = 0; i < 40; ++i)
            {
                logger.LogInfo("Kelvo::Test", "C", "F", "%d %s", i, filler.c_str());
            }
            logger.LogInfo("Other", "C", "F", "filtered by namespace");
        }
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(settings.LogFolder()))
        {
            files.push_back(entry.path().filename().string());
            // The margin of 200 bytes leaves room for one whole line that carries a file past the
            // limit.
            EXPECT_LE(std::filesystem::file_size(entry.path()), 1024u + 200u) << entry.path();
        }
        // Directory order is unspecified. After sorting, rotating.1.log comes first because '1'
        // precedes 'l'. The count of 2 includes the file being written.
        std::sort(files.begin(), files.end());
        EXPECT_EQ((std::vector<std::string>{"rotating.1.log", "rotating.log"}), files);
    }
}
