/*
 * Sends messages through `ILogger::Log` into a `RecordingLogger` and reads back what arrived as a
 * list of entries. The checks cover the whole path of a call: the level filter comes first, then
 * the level picks the operation, then the format and its arguments become the entry's message.
 * Each test builds its own loggers, so no entry passes from one test to another.
 */
#include "Support/ILogger.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "RecordingLogger.h"

using namespace Kelvo::Support;
using KelvoTest::RecordingLogger;

TEST(ILoggerTest, LogGoesThroughTheOperationOfItsLevel)
{
    struct Case
    {
        LogLevel m_level;
        const char* m_operation; // null: nothing written
    };
    // Level 7 lies above the logger's LOG_TRACE, so the filter drops it quietly before the level
    // is mapped to an operation; LOG_OFF writes nothing either.
    const Case cases[] = {
        {LOG_OFF, nullptr},          {LOG_FATAL, "LogFatal"}, {LOG_ERROR, "LogError"},
        {LOG_WARNING, "LogWarning"}, {LOG_INFO, "LogInfo"},   {LOG_DEBUG, "LogDebug"},
        {LOG_TRACE, "LogTrace"},     {static_cast<LogLevel>(7), nullptr},
    };
    for (const Case& c : cases)
    {
        // A new logger for each case keeps the count of entries at zero or one.
        RecordingLogger logger(LOG_TRACE);
        logger.Log(c.m_level, "Ns", "Cls", "Fn", "value %d of %s", 42, "x");
        const auto entries = logger.Entries();
        if (c.m_operation == nullptr)
        {
            EXPECT_TRUE(entries.empty()) << "level " << c.m_level;
            continue;
        }
        // The assertion leaves the test on a wrong count, so `entries[0]` below is not read from
        // an empty list.
        ASSERT_EQ(1u, entries.size()) << "level " << c.m_level;
        EXPECT_EQ(c.m_operation, entries[0].m_operation);
        EXPECT_EQ("Ns", entries[0].m_namespace);
        EXPECT_EQ("Cls", entries[0].m_className);
        EXPECT_EQ("Fn", entries[0].m_functionName);
        EXPECT_EQ("value 42 of x", entries[0].m_message);
    }
}

TEST(ILoggerTest, LogAboveTheLoggerLevelWritesNothing)
{
    RecordingLogger logger(LOG_WARNING);
    logger.Log(LOG_INFO, "Ns", "Cls", "Fn", "%s", "dropped");
    logger.Log(LOG_WARNING, "Ns", "Cls", "Fn", "%s", "kept");
    const auto entries = logger.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("kept", entries[0].m_message);
}

TEST(ILoggerTest, LogWithAnInvalidLevelIsAnAssertion)
{
    RecordingLogger logger(LOG_TRACE);
    try
    {
        // -1 is not above the logger's level, so the filter lets it pass and the mapping to an
        // operation has to refuse it.
        logger.Log(static_cast<LogLevel>(-1), "Ns", "Cls", "Fn", "%s", "x");
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        const std::string what = e.what();
        EXPECT_NE(std::string::npos, what.find("LogLevelToMethod")) << what;
        EXPECT_NE(std::string::npos, what.find("Invalid enum value -1")) << what;
    }
    EXPECT_TRUE(logger.Entries().empty());

    // A logger whose own level lies above 6 lets level 7 through to the same assertion.
    RecordingLogger wide(static_cast<LogLevel>(9));
    EXPECT_THROW(wide.Log(static_cast<LogLevel>(7), "Ns", "Cls", "Fn", "%s", "x"), std::runtime_error);
}

TEST(ILoggerTest, LongMessagesLeaveTheScratchAreaIntact)
{
    RecordingLogger logger(LOG_TRACE);
    // The brackets around the 5000 characters show that neither the start nor the end of a long
    // message is lost.
    const std::string longText(5000, 'q');
    logger.Log(LOG_INFO, "Ns", "Cls", "Fn", "<%s>", longText.c_str());
    const auto entries = logger.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("<" + longText + ">", entries[0].m_message);
}

TEST(ILoggerTest, DefaultPrefixIsOneSharedEmptyString)
{
    RecordingLogger first;
    RecordingLogger second;
    EXPECT_TRUE(first.GetLogPrefix().empty());
    // Addresses are compared, not contents: both loggers must return a reference to the same
    // string object.
    EXPECT_EQ(&first.GetLogPrefix(), &second.GetLogPrefix());
}
