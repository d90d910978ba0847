/*
 * Runs DSILog against real files in a temporary folder and compares what it wrote. The fixture
 * turns a level and a namespace into scoped settings whose log path is that folder; a test then
 * builds the log in an inner block, writes records, and usually reads the file after the block has
 * destroyed the log. A small subclass with its own layout exercises the overridable format step,
 * and a table test covers the conversion of level texts.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "DSI/DSIException.h"
#include "DSI/DSILog.h"
#include "DSI/DSILogger.h"
#include "LogSettingsFixture.h"
#include "Support/Assertions.h"

using namespace Kelvo::DSI;
using Kelvo::Support::LogLevel;
using KelvoTest::FileLines;
using KelvoTest::ReadFile;
using KelvoTest::ScopedLogSettings;
using KelvoTest::TempFolder;

namespace
{
    struct LogLevelTextCase
    {
        const char* m_text;
        LogLevel m_level;
    };

    class DSILogLevelTextTest : public testing::TestWithParam<LogLevelTextCase>
    {
    };

    TEST_P(DSILogLevelTextTest, ReadsNamesDigitsAndNumbers)
    {
        EXPECT_EQ(GetParam().m_level, DSILogger::ConvertStringToLogLevel(std::string(GetParam().m_text))) << GetParam().m_text;
    }

    // Case does not matter, and a number beyond the range is clamped: "9" becomes TRACE (6) and
    // "-2" becomes OFF (0). A text that is neither a known name nor a complete number, such as
    // "verbose" or "2x", also gives OFF, so a mistyped level silences the log instead of raising
    // an error.
    INSTANTIATE_TEST_SUITE_P(
        Texts,
        DSILogLevelTextTest,
        testing::Values(
            LogLevelTextCase{"LOG_debug", Kelvo::Support::LOG_DEBUG},
            LogLevelTextCase{"Debug", Kelvo::Support::LOG_DEBUG},
            LogLevelTextCase{"5", Kelvo::Support::LOG_DEBUG},
            LogLevelTextCase{"log_WARNING", Kelvo::Support::LOG_WARNING},
            LogLevelTextCase{"off", Kelvo::Support::LOG_OFF},
            LogLevelTextCase{"LOG_6", Kelvo::Support::LOG_TRACE},
            LogLevelTextCase{"LOG_", Kelvo::Support::LOG_OFF},  // four characters are no prefix
            LogLevelTextCase{"9", Kelvo::Support::LOG_TRACE},
            LogLevelTextCase{"-2", Kelvo::Support::LOG_OFF},
            LogLevelTextCase{"verbose", Kelvo::Support::LOG_OFF},
            LogLevelTextCase{"2x", Kelvo::Support::LOG_OFF},
            LogLevelTextCase{"", Kelvo::Support::LOG_OFF}));

    /// A log with a layout of its own, as the SQL engine's dumps have.
    class DumpLog : public DSILog
    {
    public:
        using DSILog::DSILog;

    protected:
        // The override supplies the closing newline itself and ignores level and names. Tests
        // below compare the complete file with this layout, so nothing may be added around it.
        void FormatLogLine(LogLevel, const char*, const char*, const char*, const char* in_messageFormat,
                           Kelvo::kelvo_string& io_line) override
        {
            io_line += "dump: ";
            io_line += in_messageFormat;
            io_line += "\n";
        }
    };

    /// A log whose settings point into a temporary folder.
    class DSILogTest : public testing::Test
    {
    protected:
        // Returns the settings by pointer so that the test decides how long they live. Tests keep
        // it in a local declared before the log's block, so the settings are in place when the log
        // is built and outlive it.
        std::unique_ptr<ScopedLogSettings> Settings(const std::string& in_level, const std::string& in_namespace = "")
        {
            return std::make_unique<ScopedLogSettings>(std::map<std::string, std::string>{
                {"LogLevel", in_level}, {"LogPath", m_folder.Path().string()}, {"LogNamespace", in_namespace}});
        }

        std::string LogText() const
        {
            return ReadFile(m_folder / "dsi.log");
        }

        TempFolder m_folder;
    };

    TEST_F(DSILogTest, LineHoldsTimeLevelThreadNamesAndMessage)
    {
        const auto settings = Settings("TRACE");
        {
            DSILog log(kelvo_wstring(u"dsi.log"));
            // The percent signs in the class and function names must come out unchanged and take
            // no argument: 42 belongs to the %d of the message, not to the one in "Parse%d". Names
            // pasted unescaped into the format would shift the arguments.
            log.LogInfo("Kelvo::SQLEngine", "Parser%", "Parse%d", "%d rows of %s", 42, "t");
            log.LogFunctionEntrance("Kelvo::SQLEngine", "Parser", "Parse");
            log.Log(Kelvo::Support::LOG_FATAL, "Kelvo::SQLEngine", "Parser", "Parse", "stop");
        }
        const std::vector<std::string> lines = FileLines(LogText());
        ASSERT_EQ(3u, lines.size());
        EXPECT_TRUE(KelvoTest::MatchesShape(lines[0], "Aaa 99 99:99:99 INFO  # Kelvo::SQLEngine::Parser%::Parse%d: 42 rows of t"))
            << lines[0];
        EXPECT_NE(std::string::npos, lines[1].find(" TRACE ")) << lines[1];
        EXPECT_NE(std::string::npos, lines[1].find("::Parse: +++++ enter +++++")) << lines[1];
        EXPECT_NE(std::string::npos, lines[2].find(" FATAL ")) << lines[2];
    }

    TEST_F(DSILogTest, LevelDecidesWhatIsWritten)
    {
        const auto settings = Settings("ERROR");
        {
            DSILog log(kelvo_wstring(u"dsi.log"));
            log.LogWarning("N", "C", "F", "warning");
            log.LogFunctionEntrance("N", "C", "F");
            log.Log(Kelvo::Support::LOG_INFO, "N", "C", "F", "info");
            // LOG_OFF is 0 and so numerically below ERROR, which is 2; a bare comparison with the
            // log's level would let this record through. It must be dropped all the same, leaving
            // one line.
            log.Log(Kelvo::Support::LOG_OFF, "N", "C", "F", "off");
            log.LogError("N", "C", "F", "error");
        }
        const std::vector<std::string> lines = FileLines(LogText());
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find(" ERROR ")) << lines[0];
    }

    TEST_F(DSILogTest, NamespaceIsAPrefixFilter)
    {
        // The digit 4 means INFO. Of the four namespaces below, the first equals the filter and
        // the second continues it, so both pass; the third differs and "Kelvo" is shorter than the
        // filter, so both are dropped.
        const auto settings = Settings("4", "Kelvo::SQLEngine");
        {
            DSILog log(kelvo_wstring(u"dsi.log"));
            log.LogInfo("Kelvo::SQLEngine", "C", "F", "same");
            log.LogInfo("Kelvo::SQLEngine::AETree", "C", "F", "longer");
            log.LogInfo("Kelvo::DSI", "C", "F", "other");
            log.LogInfo("Kelvo", "C", "F", "shorter");
        }
        const std::vector<std::string> lines = FileLines(LogText());
        ASSERT_EQ(2u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find(": same"));
        EXPECT_NE(std::string::npos, lines[1].find(": longer"));
    }

    TEST_F(DSILogTest, OffOpensNothingUntilALevelIsSet)
    {
        const auto settings = Settings("OFF");
        // The file exists beforehand with text and mode 0644, so the test can tell whether OFF
        // left it untouched, whether the first record was appended instead of replacing the text,
        // and whether the mode was narrowed.
        KelvoTest::WriteFile(m_folder / "dsi.log", "earlier\n");
        ::chmod((m_folder / "dsi.log").c_str(), 0644);
        {
            DSILog log(kelvo_wstring(u"dsi.log"));
            log.LogFatal("N", "C", "F", "not written");
            EXPECT_EQ("earlier\n", LogText());

            log.SetLogLevel(Kelvo::Support::LOG_INFO);
            log.LogInfo("N", "C", "F", "appended");
            log.SetLogLevel(Kelvo::Support::LOG_OFF);
            log.LogFatal("N", "C", "F", "off again");
        }
        const std::vector<std::string> lines = FileLines(LogText());
        ASSERT_EQ(2u, lines.size());
        EXPECT_EQ("earlier", lines[0]);
        EXPECT_NE(std::string::npos, lines[1].find(": appended"));
        struct stat info{};
        ASSERT_EQ(0, ::stat((m_folder / "dsi.log").c_str(), &info));
        // 07777 keeps the permission bits and masks out the file type that st_mode also carries.
        // 0600 leaves the file to its owner, although it was 0644 before the log used it.
        EXPECT_EQ(0600u, info.st_mode & 07777);
    }

    TEST_F(DSILogTest, NewFileNameTakesTheFollowingRecords)
    {
        const auto settings = Settings("INFO");
        {
            DSILog log(kelvo_wstring(u"dsi.log"));
            log.LogInfo("N", "C", "F", "first");
            // The constructor got a bare name that ended up in the settings' folder, while here a
            // full path is passed. The record written before the change stays in dsi.log, hence
            // one line in either file.
            log.SetLogFileName(kelvo_wstring::CreateFromUTF8(m_folder / "second.log"));
            log.LogInfo("N", "C", "F", "second");
        }
        EXPECT_EQ(1u, FileLines(LogText()).size());
        const std::vector<std::string> lines = FileLines(ReadFile(m_folder / "second.log"));
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find(": second"));
    }

    TEST_F(DSILogTest, MissingFolderSendsLinesToStandardErrorWhichStaysOpen)
    {
        const auto settings = std::make_unique<ScopedLogSettings>(std::map<std::string, std::string>{
            {"LogLevel", "INFO"}, {"LogPath", m_folder / "missing"}});
        testing::internal::CaptureStderr();
        {
            DSILog log(kelvo_wstring(u"dsi.log"));
            log.LogInfo("N", "C", "F", "one");
            log.LogInfo("N", "C", "F", "two");
        }
        const std::string captured = testing::internal::GetCapturedStderr();
        const std::vector<std::string> lines = FileLines(captured);
        ASSERT_EQ(2u, lines.size()) << captured;
        EXPECT_NE(std::string::npos, lines[0].find("N::C::F: one"));
        EXPECT_EQ('\n', captured.back());
        // F_GETFD fails with -1 on a closed descriptor. The log's destructor has run by now, so
        // this shows that it did not close descriptor 2 as it would a file of its own; otherwise
        // later error output of the process would be lost.
        EXPECT_NE(-1, ::fcntl(2, F_GETFD));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "missing"));
    }

    TEST_F(DSILogTest, ErrorExceptionIsWrittenWithItsText)
    {
        const auto settings = Settings("ERROR");
        {
            DSILog log(kelvo_wstring(u"dsi.log"));
            log.LogError("N", "C", "F", DSIException(true, kelvo_wstring(u"caf\u00E9 failed"), DSI_INVALID_ERRORCODE));
            log.LogWarning("N", "C", "F", "below the level");
        }
        const std::vector<std::string> lines = FileLines(LogText());
        ASSERT_EQ(1u, lines.size());
        // U+00E9 must arrive as its UTF-8 bytes C3 A9.
        EXPECT_NE(std::string::npos, lines[0].find("N::C::F: caf\xC3\xA9 failed")) << lines[0];
    }

    TEST_F(DSILogTest, SubclassesChangeTheLineLayout)
    {
        const auto settings = Settings("TRACE");
        {
            DumpLog log(kelvo_wstring(u"dsi.log"));
            log.LogDebug("N", "C", "F", "%s", "tree");
        }
        EXPECT_EQ("dump: tree\n", LogText());
    }

    // What a message quotes stays inside its record, for every layout: the plain line and a
    // subclass's own (the SQL engine's dumps) alike.
    TEST_F(DSILogTest, AMessageCannotStartALineOfItsOwn)
    {
        // The text holds a newline followed by a plausible heading, and an escape byte that a
        // terminal would obey. Both must reach the file as visible characters: the newline as a
        // backslash and an n, the byte 1B as a backslash and x1b.
        const char* const forged = "s\nDec 30 23:59:59 ERROR 1 FORGED::Line: injected\x1b[2J";
        const auto settings = Settings("TRACE");
        {
            DSILog log(kelvo_wstring(u"dsi.log"));
            log.LogInfo("N", "C", "F", "Schema %s", forged);
        }
        const std::vector<std::string> lines = FileLines(LogText());
        ASSERT_EQ(1u, lines.size()) << LogText();
        EXPECT_TRUE(KelvoTest::MatchesShape(
            lines[0], "Aaa 99 99:99:99 INFO  # N::C::F: Schema s\\nDec 30 23:59:59 ERROR 1 FORGED::Line: injected\\x1b[2J"))
            << lines[0];

        // A log appends to an existing file, so the first record has to go before the complete
        // text is compared below.
        std::filesystem::remove(m_folder / "dsi.log");
        {
            DumpLog log(kelvo_wstring(u"dsi.log"));
            log.LogDebug("N", "C", "F", "%s", forged);
        }
        // The newline that the layout itself appends stays a real one; the escaping applies to the
        // message, not to the finished line.
        EXPECT_EQ("dump: s\\nDec 30 23:59:59 ERROR 1 FORGED::Line: injected\\x1b[2J\n", LogText());
    }

    TEST_F(DSILogTest, EmptyFileNameIsRefused)
    {
        const auto settings = Settings("INFO");
        EXPECT_THROW(DSILog(kelvo_wstring(u"")), std::runtime_error);
    }
}
