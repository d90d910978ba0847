/*
 * Pins down the behaviour of DSILogger, largely through a logger that keeps its lines in memory.
 * Table tests turn level texts into levels and levels into tags, then check which calls get past
 * the level and the namespace filter. Further tests cover construction from explicit values and
 * from settings, later changes of level and locale, and the formatting of messages. The last one
 * follows an exception through the registered driver to a message file, with the settings made
 * before the driver and its registration.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "DSI/DSILogger.h"
#include "DSITestSupport.h"
#include "MemoryDSILogger.h"
#include "Support/ErrorException.h"
#include "tools/kelvo_trace.h"

namespace
{
    using Kelvo::DSI::DSILogger;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::LogLevel;
    using KelvoTest::MemoryDSILogger;
    using KelvoTest::ScopedDriverSettings;

    // Level names -----------------------------------------------------------------------

    struct LevelTextCase
    {
        const char* m_text;
        LogLevel m_expected;
    };

    class LevelTextTest : public ::testing::TestWithParam<LevelTextCase>
    {
    };

    TEST_P(LevelTextTest, NarrowAndWideTextsGiveTheLevel)
    {
        EXPECT_EQ(GetParam().m_expected, DSILogger::ConvertStringToLogLevel(std::string(GetParam().m_text)));
        EXPECT_EQ(GetParam().m_expected,
                  DSILogger::ConvertStringToLogLevel(kelvo_wstring::CreateFromUTF8(GetParam().m_text)));
    }

    // A plain number is clamped to the range 0 to 6, so "42" becomes TRACE and "-1" becomes OFF.
    // One too large for a 32-bit integer, like "99999999999", is not clamped to TRACE but gives
    // OFF. After the prefix a single digit works, as in "LOG_6". "warn" fails although the printed
    // tag is WARN: the accepted name is "warning".
    INSTANTIATE_TEST_SUITE_P(
        Texts,
        LevelTextTest,
        ::testing::Values(LevelTextCase{"log_debug", Kelvo::Support::LOG_DEBUG},
                          LevelTextCase{"DEBUG", Kelvo::Support::LOG_DEBUG},
                          LevelTextCase{"5", Kelvo::Support::LOG_DEBUG},
                          LevelTextCase{"Warning", Kelvo::Support::LOG_WARNING},
                          LevelTextCase{"LOG_fatal", Kelvo::Support::LOG_FATAL},
                          LevelTextCase{"off", Kelvo::Support::LOG_OFF},
                          LevelTextCase{"LOG_6", Kelvo::Support::LOG_TRACE},
                          // Four characters alone are no prefix.
                          LevelTextCase{"LOG_", Kelvo::Support::LOG_OFF},
                          LevelTextCase{"42", Kelvo::Support::LOG_TRACE},
                          LevelTextCase{"+3", Kelvo::Support::LOG_WARNING},
                          LevelTextCase{"-1", Kelvo::Support::LOG_OFF},
                          LevelTextCase{"warn", Kelvo::Support::LOG_OFF},
                          LevelTextCase{"verbose", Kelvo::Support::LOG_OFF},
                          LevelTextCase{"2x", Kelvo::Support::LOG_OFF},
                          // The number is read with its prefix, which makes it fail.
                          LevelTextCase{"LOG_42", Kelvo::Support::LOG_OFF},
                          LevelTextCase{"99999999999", Kelvo::Support::LOG_OFF},
                          LevelTextCase{"", Kelvo::Support::LOG_OFF}));

    TEST(DSILoggerTest, LevelTagsHaveFiveCharacters)
    {
        // Shorter names are padded with spaces, so the text after the tag starts in the same
        // column. Numbers outside 0 to 6, below as well as above, share the tag UNKWN.
        const std::pair<int, const char*> cases[] = {{0, "OFF  "}, {1, "FATAL"}, {2, "ERROR"}, {3, "WARN "},
                                                     {4, "INFO "}, {5, "DEBUG"}, {6, "TRACE"}, {9, "UNKWN"},
                                                     {-1, "UNKWN"}};
        for (const auto& [level, tag] : cases)
        {
            EXPECT_STREQ(tag, DSILogger::GetLogLevelTag(level)) << level;
        }
    }

    TEST(DSILoggerTest, LineHeadingPrintsNamesLiterally)
    {
        const std::string thread = Kelvo::GetThreadID();
        // Percent signs in the time and the names are doubled so that the heading can stand in a
        // printf format: "C%d" becomes "C%%d", which prints as "C%d" again and takes no argument.
        EXPECT_EQ("Jan 02 03:04:05 WARN  " + thread + " Kelvo%%::C%%d::F: ",
                  DSILogger::FormatLineHeading("Jan 02 03:04:05", Kelvo::Support::LOG_WARNING, "Kelvo%", "C%d", "F"));
        // Null names count as empty: the two "::" separators and the closing ": " remain, which
        // gives the five colons.
        EXPECT_EQ("%%s UNKWN " + thread + " ::::: ",
                  DSILogger::FormatLineHeading("%s", static_cast<LogLevel>(9), nullptr, nullptr, nullptr));
    }

    // Filtering --------------------------------------------------------------------------

    using LogCall = std::function<void(DSILogger&)>;

    struct FilterCase
    {
        const char* m_name;
        LogLevel m_loggerLevel;
        LogCall m_call;
        bool m_written;
    };

    TEST(DSILoggerTest, LevelDecidesWhichCallsAreWritten)
    {
        const LogCall debug = [](DSILogger& io_logger) { io_logger.LogDebug("Kelvo::ODBC", "C", "F", "x"); };
        const LogCall info = [](DSILogger& io_logger) { io_logger.LogInfo("Kelvo::ODBC", "C", "F", "x"); };
        const LogCall warning = [](DSILogger& io_logger) { io_logger.LogWarning("Kelvo::ODBC", "C", "F", "x"); };
        const LogCall fatal = [](DSILogger& io_logger) { io_logger.LogFatal("Kelvo::ODBC", "C", "F", "x"); };
        const LogCall trace = [](DSILogger& io_logger) { io_logger.LogTrace("Kelvo::ODBC", "C", "F", "x"); };
        const LogCall entrance = [](DSILogger& io_logger) { io_logger.LogFunctionEntrance("Kelvo::ODBC", "C", "F"); };
        // Builds a call for a chosen level. in_level is captured by value because the returned
        // lambda runs after this parameter is gone.
        const auto logAt = [](LogLevel in_level) {
            return [in_level](DSILogger& io_logger) { io_logger.Log(in_level, "Kelvo::ODBC", "C", "F", "x"); };
        };

        // A record passes if its level is above 0 and not above the logger's level. At INFO (4),
        // level 4 passes and 5 does not; FATAL (1) fails at OFF (0). Levels 0 and -1 would pass a
        // bare comparison even at TRACE, so the lower bound has to refuse them.
        const FilterCase cases[] = {
            {"debug at info", Kelvo::Support::LOG_INFO, debug, false},
            {"info at info", Kelvo::Support::LOG_INFO, info, true},
            {"warning at info", Kelvo::Support::LOG_INFO, warning, true},
            {"Log 4 at info", Kelvo::Support::LOG_INFO, logAt(Kelvo::Support::LOG_INFO), true},
            {"Log 5 at info", Kelvo::Support::LOG_INFO, logAt(Kelvo::Support::LOG_DEBUG), false},
            {"Log 0 at info", Kelvo::Support::LOG_INFO, logAt(Kelvo::Support::LOG_OFF), false},
            {"Log 0 at trace", Kelvo::Support::LOG_TRACE, logAt(Kelvo::Support::LOG_OFF), false},
            {"Log -1 at trace", Kelvo::Support::LOG_TRACE, logAt(static_cast<LogLevel>(-1)), false},
            {"fatal when off", Kelvo::Support::LOG_OFF, fatal, false},
            {"fatal at fatal", Kelvo::Support::LOG_FATAL, fatal, true},
            {"trace at debug", Kelvo::Support::LOG_DEBUG, trace, false},
            {"entrance at debug", Kelvo::Support::LOG_DEBUG, entrance, false},
            {"entrance at trace", Kelvo::Support::LOG_TRACE, entrance, true},
        };
        for (const FilterCase& testCase : cases)
        {
            MemoryDSILogger logger(testCase.m_loggerLevel, "");
            testCase.m_call(logger);
            EXPECT_EQ(testCase.m_written ? 1u : 0u, logger.Count()) << testCase.m_name;
        }
    }

    TEST(DSILoggerTest, LinesCarryLevelNamesAndFormattedText)
    {
        MemoryDSILogger logger(Kelvo::Support::LOG_TRACE, "");
        logger.LogWarning("Kelvo::DSI", "DSIDriver", "GetProperty", "%s=%d", "id", 40);
        logger.LogFunctionEntrance("Kelvo::DSI", "DSIDriver", "DSIDriver");
        logger.SetLogLevel(static_cast<LogLevel>(9));
        // With the logger's level set to 9, level 8 is within the bound and is stored as 8, not
        // clamped to TRACE. Code that reads m_level must cope with numbers that have no
        // enumerator.
        logger.Log(static_cast<LogLevel>(8), "Kelvo::DSI", "C", "F", "beyond");

        const std::vector<MemoryDSILogger::Line> lines = logger.Lines();
        ASSERT_EQ(3u, lines.size());
        EXPECT_EQ(Kelvo::Support::LOG_WARNING, lines[0].m_level);
        EXPECT_EQ("Kelvo::DSI", lines[0].m_namespace);
        EXPECT_EQ("DSIDriver", lines[0].m_className);
        EXPECT_EQ("GetProperty", lines[0].m_functionName);
        EXPECT_EQ("id=40", lines[0].m_message);
        EXPECT_EQ(Kelvo::Support::LOG_TRACE, lines[1].m_level);
        EXPECT_EQ("+++++ enter +++++", lines[1].m_message);
        // SetLogLevel takes any value.
        EXPECT_EQ(8, lines[2].m_level);
    }

    TEST(DSILoggerTest, ANegativeLevelAdmitsNothing)
    {
        MemoryDSILogger logger(Kelvo::Support::LOG_TRACE, "");
        // The levels tried below are positive and thus above -1, so nothing passes, FATAL
        // included. The value is kept as given and reads back as -1 rather than as OFF.
        logger.SetLogLevel(static_cast<LogLevel>(-1));
        EXPECT_EQ(-1, logger.GetLogLevel());
        logger.LogTrace("Kelvo::DSI", "C", "F", "trace");
        logger.LogFatal("Kelvo::DSI", "C", "F", "fatal");
        logger.Log(Kelvo::Support::LOG_ERROR, "Kelvo::DSI", "C", "F", "error");
        EXPECT_EQ(0u, logger.Count());
    }

    TEST(DSILoggerTest, NamespaceFilterIsABytePrefix)
    {
        // The comparison ends with the filter's last character and gives "::" no special role, so
        // "Kelvo::ODBCX" passes as well as "Kelvo::ODBC::Sub". It is sensitive to case, and a name
        // shorter than the filter, like "Kelvo::OD", cannot match.
        const std::pair<const char*, bool> cases[] = {
            {"Kelvo::ODBC", true}, {"Kelvo::ODBCX", true}, {"Kelvo::ODBC::Sub", true},
            {"Kelvo::DSI", false}, {"Kelvo::OD", false},   {"kelvo::odbc", false},
            {"", false}};
        for (const auto& [callerNamespace, written] : cases)
        {
            MemoryDSILogger logger(Kelvo::Support::LOG_TRACE, "Kelvo::ODBC");
            logger.LogInfo(callerNamespace, "C", "F", "x");
            EXPECT_EQ(written ? 1u : 0u, logger.Count()) << callerNamespace;
        }
        MemoryDSILogger everything(Kelvo::Support::LOG_TRACE, "");
        everything.LogInfo("", "C", "F", "x");
        everything.LogInfo("Anything", "C", "F", "x");
        EXPECT_EQ(2u, everything.Count());
    }

    TEST(DSILoggerTest, LevelOutsideTheRangeIsRefusedAtConstruction)
    {
        // 7 and -1 lie just outside the range 0 to 6. The constructor refuses them, in contrast to
        // SetLogLevel, which takes 9 and -1 in the tests above.
        for (const int level : {7, -1})
        {
            try
            {
                MemoryDSILogger logger(static_cast<LogLevel>(level), "");
                ADD_FAILURE() << "level " << level << " accepted";
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_NE(std::string::npos, std::string(error.what()).find("Invalid Log Level")) << error.what();
            }
        }
    }

    TEST(DSILoggerTest, SettingsGiveLevelNamespaceAndLocale)
    {
        {
            // The settings must be in place before the logger, whose default constructor reads
            // them. The blocks keep the two cases apart: these values are gone before the second
            // logger falls back to OFF and en-US.
            ScopedDriverSettings settings(
                {{"LogLevel", "LOG_debug"}, {"LogNamespace", "Kelvo::ODBC"}, {"DriverLocale", "de-DE"}});
            MemoryDSILogger logger;
            EXPECT_EQ(Kelvo::Support::LOG_DEBUG, logger.GetLogLevel());
            EXPECT_EQ("Kelvo::ODBC", logger.GetNamespace());
            EXPECT_EQ("de-DE", logger.GetLocale());
        }
        {
            ScopedDriverSettings settings;
            MemoryDSILogger logger;
            EXPECT_EQ(Kelvo::Support::LOG_OFF, logger.GetLogLevel());
            EXPECT_EQ("", logger.GetNamespace());
            EXPECT_EQ("en-US", logger.GetLocale());
        }
    }

    TEST(DSILoggerTest, LocaleReferencesStayValidAfterChanges)
    {
        ScopedDriverSettings settings;
        MemoryDSILogger logger(Kelvo::Support::LOG_INFO, "");
        // GetLocale returns a reference, which a caller may hold across changes. SetLocale must
        // therefore neither overwrite nor free the string behind it, and on the return to en-US
        // the same object has to be found again instead of a new copy, as the address check
        // demands.
        const std::string& first = logger.GetLocale();
        logger.SetLocale("fr-FR");
        logger.SetLocale("de-DE");
        EXPECT_EQ("en-US", first);
        EXPECT_EQ("de-DE", logger.GetLocale());
        logger.SetLocale("en-US");
        EXPECT_EQ(&first, &logger.GetLocale());
    }

    TEST(DSILoggerTest, FormatMessageLeavesTheArgumentListUsable)
    {
        struct Formatter
        {
            static std::string Twice(const char* in_format, ...) __attribute__((format(printf, 1, 2)))
            {
                va_list args;
                va_start(args, in_format);
                // As a fan-out to two sinks would.
                const std::string first = DSILogger::FormatMessage(in_format, args);
                // A va_list that another function has read from may not be read again as it
                // stands. The second call works only if FormatMessage reads from a va_copy and
                // leaves args untouched; otherwise this text could hold wrong values or the read
                // could crash.
                const std::string second = DSILogger::FormatMessage(in_format, args);
                va_end(args);
                return first + "|" + second;
            }
        };
        EXPECT_EQ("a 1 2.5 b|a 1 2.5 b", Formatter::Twice("%s %d %.1f %s", "a", 1, 2.5, "b"));
    }

    TEST(DSILoggerTest, ExceptionsAreLocalizedThroughTheRegisteredDriver)
    {
        KelvoTest::TempDir messages;
        // Here the locale is part of the file name, not a folder of its own. The file supplies the
        // number 11560 and the text; the exception brings the key and the parameter x that
        // replaces %1%.
        messages.Write("ODBCMessages_de-DE.xml",
                       KelvoTest::MessageFile("ODBC", 1,
                                              KelvoTest::ErrorElement("InvalidConnStr", 11560, "Ungültig: %1%.")));
        ScopedDriverSettings settings({{"ERRORMESSAGESPATH", messages.Folder()}});
        const Kelvo::Support::ErrorException exception(
            Kelvo::Support::DIAG_GENERAL_ERROR, 1, kelvo_wstring(u"InvalidConnStr"),
            std::vector<Kelvo::Support::LocalizableString>{Kelvo::Support::LocalizableString(kelvo_wstring(u"x"))});

        const std::string ownText = exception.GetMessageText().GetAsUTF8();
        MemoryDSILogger logger(Kelvo::Support::LOG_ERROR, "Kelvo");
        logger.SetLocale("de-DE");

        // No driver: the exception's own text.
        logger.LogError("Kelvo::ODBC", "C", "F", exception);
        {
            KelvoTest::TestDriver driver;
            // The registration lasts for this block, so the same exception and locale now give the
            // German text where the call before gave the exception's own.
            KelvoTest::ScopedDriverRegistration registration(&driver);
            logger.LogError("Kelvo::ODBC", "C", "F", exception);
            // Filtered like every other call.
            logger.LogError("Other", "C", "F", exception);
            logger.SetLogLevel(Kelvo::Support::LOG_FATAL);
            logger.LogError("Kelvo::ODBC", "C", "F", exception);
        }

        const std::vector<MemoryDSILogger::Line> lines = logger.Lines();
        // Of the four calls two are stored. "Other" does not start with "Kelvo", and after the
        // change to FATAL (1) an ERROR (2) is above the logger's level.
        ASSERT_EQ(2u, lines.size());
        EXPECT_EQ(ownText, lines[0].m_message);
        EXPECT_EQ(Kelvo::Support::LOG_ERROR, lines[1].m_level);
        EXPECT_EQ("[Kelvo][ODBC] (11560) Ungültig: x.", lines[1].m_message);
    }
}
