#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "DSI/DSIFileLogger.h"
#include "LogSettingsFixture.h"

using namespace Kelvo::DSI;
using KelvoTest::FileLines;
using KelvoTest::ReadFile;
using KelvoTest::ScopedLogSettings;
using KelvoTest::TempFolder;

namespace
{
    /// The lines of a log file without their line ends.
    std::vector<std::string> LogLines(const std::string& in_path)
    {
        std::vector<std::string> lines = FileLines(ReadFile(in_path));
        for (std::string& line : lines)
        {
            if (!line.empty() && ('\r' == line.back()))
            {
                line.pop_back();
            }
        }
        return lines;
    }

    /// The names of the files in a folder.
    std::set<std::string> FileNames(const std::filesystem::path& in_folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(in_folder))
        {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // The newest older file is .1; the oldest beyond the count goes; every file is the
    // user's alone; the milliseconds keep their leading zeros.
    TEST(DSIFileLoggerOutputTest, RotationKeepsTheNewestFilesOfTheUser)
    {
        const ScopedLogSettings settings(std::map<std::string, std::string>{{"DriverLocale", "en-US"}});
        TempFolder folder;
        const std::string path = folder / "driver.log";
        {
            // Every line reaches the limit: each write starts a new file.
            DSIFileLogger logger(kelvo_wstring::CreateFromUTF8(path), Kelvo::Support::LOG_INFO, "", 1, 3);
            for (int i = 1; i <= 5; ++i)
            {
                logger.LogInfo("N", "C", "F", "line %d", i);
            }
        }
        EXPECT_EQ((std::set<std::string>{"driver.log", "driver.1.log", "driver.2.log"}), FileNames(folder.Path()));
        EXPECT_TRUE(LogLines(path).empty());
        const std::vector<std::string> newest = LogLines(folder / "driver.1.log");
        const std::vector<std::string> older = LogLines(folder / "driver.2.log");
        ASSERT_EQ(1u, newest.size());
        ASSERT_EQ(1u, older.size());
        EXPECT_TRUE(KelvoTest::MatchesShape(newest[0], "Aaa 99 99:99:99.999 INFO  # N::C::F: line 5")) << newest[0];
        EXPECT_TRUE(KelvoTest::MatchesShape(older[0], "Aaa 99 99:99:99.999 INFO  # N::C::F: line 4")) << older[0];
        for (const std::string& name : FileNames(folder.Path()))
        {
            struct stat info{};
            ASSERT_EQ(0, ::stat((folder / name).c_str(), &info));
            EXPECT_EQ(0600u, info.st_mode & 07777) << name;
        }
    }

    // A value quoted in a message (here a setting with a line break and a terminal escape)
    // stays inside its record: the file holds one line per record, and no line begins with
    // the heading the value forged.
    TEST(DSIFileLoggerOutputTest, AMessageCannotStartALineOfItsOwn)
    {
        const ScopedLogSettings settings(std::map<std::string, std::string>{{"DriverLocale", "en-US"}});
        TempFolder folder;
        const std::string path = folder / "driver.log";
        {
            DSIFileLogger logger(kelvo_wstring::CreateFromUTF8(path), Kelvo::Support::LOG_INFO, "", 1 << 20, 3);
            logger.LogInfo("N", "C", "F", "Initial Schema: %s",
                           "s\nDec 30 23:59:59.999 ERROR 1 FORGED::Line: injected\x1b[2J");
            logger.Log(Kelvo::Support::LOG_WARNING, "N", "C", "F", "%s", "tab\there\r");
        }
        const std::string text = ReadFile(path);
        EXPECT_EQ(std::string::npos, text.find('\x1b')) << text;
        const std::vector<std::string> lines = LogLines(path);
        ASSERT_EQ(2u, lines.size()) << text;
        EXPECT_TRUE(KelvoTest::MatchesShape(
            lines[0], "Aaa 99 99:99:99.999 INFO  # N::C::F: Initial Schema: s\\nDec 30 23:59:59.999 ERROR 1 "
                      "FORGED::Line: injected\\x1b[2J"))
            << lines[0];
        EXPECT_TRUE(KelvoTest::MatchesShape(lines[1], "Aaa 99 99:99:99.999 WARN  # N::C::F: tab\\there\\r"))
            << lines[1];
    }

    struct SettingLimitsCase
    {
        const char* m_fileSize;
        const char* m_fileCount;
        int m_lines;
        std::size_t m_expectedFiles;
    };

    class DSIFileLoggerSettingLimitsTest : public testing::TestWithParam<SettingLimitsCase>
    {
    };

    // The file name is appended to LogPath; a count of 0 or a text that is no number keeps
    // 50 files, and an empty size (20 MiB) never rotates small files.
    TEST_P(DSIFileLoggerSettingLimitsTest, LimitsComeFromTheSettings)
    {
        const SettingLimitsCase& limits = GetParam();
        TempFolder folder;
        const ScopedLogSettings settings({{"LogLevel", "INFO"},
                                          {"LogPath", folder.Path().string()},
                                          {"LogFileSize", limits.m_fileSize},
                                          {"LogFileCount", limits.m_fileCount}});
        {
            DSIFileLogger logger(kelvo_wstring(u"driver.log"));
            for (int i = 0; i < limits.m_lines; ++i)
            {
                logger.LogInfo("N", "C", "F", "line %d", i);
            }
        }
        EXPECT_EQ(limits.m_expectedFiles, FileNames(folder.Path()).size());
    }

    INSTANTIATE_TEST_SUITE_P(
        Settings,
        DSIFileLoggerSettingLimitsTest,
        testing::Values(
            SettingLimitsCase{"1", "3", 10, 3},
            SettingLimitsCase{"1", "0", 60, 50},
            SettingLimitsCase{"1", "many", 60, 50},
            SettingLimitsCase{"", "3", 60, 1},
            SettingLimitsCase{"1K", "4", 150, 4}));
}
