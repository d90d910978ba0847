/*
 * Checks the bridge that sends one log call to a logger, to the trace, or to both. A message kind
 * is mapped to a logger level and that level to a coarser trace level; a guard built on these maps
 * decides whether anybody listens before the logging macros evaluate their arguments.
 * `RecordingLogger` shows what the logger received and `TraceCapture` sets the trace level and
 * shows the traced text. Where the trace cannot be captured, the checks on its text are left out.
 */
#include "Support/KelvoLogging.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "RecordingLogger.h"
#include "Support/ErrorException.h"
#include "Support/SupportTestHelpers.h"
#include "TraceCapture.h"

using namespace Kelvo::Support;
using Kelvo::Support::TestHelpers::Contains;
using Kelvo::Support::TestHelpers::WhatOf;
using KelvoTest::RecordingLogger;
using KelvoTest::TraceCapture;

// The bridge's internals under test; a bare Impl could also mean the assertions' Kelvo::Impl.
namespace LoggingImpl = Kelvo::Support::Impl;

TEST(KelvoLoggingTest, LevelMaps)
{
    // Indexed by kind. Kinds 5 and 6 both give LOG_TRACE, so a function entrance is filtered like
    // a trace message.
    const LogLevel logLevels[] = {LOG_FATAL, LOG_ERROR, LOG_WARNING, LOG_INFO, LOG_DEBUG, LOG_TRACE, LOG_TRACE};
    for (int kind = 0; kind <= 6; ++kind)
    {
        EXPECT_EQ(logLevels[kind], LoggingImpl::ToLogLevel(kind)) << kind;
    }
    // Indexed by logger level. The trace has fewer steps, so levels 1 and 2 share step 1, and
    // levels 4 and 5 share step 3.
    const int traceLevels[] = {0, 1, 1, 2, 3, 3, 4};
    for (int level = 0; level <= 6; ++level)
    {
        EXPECT_EQ(traceLevels[level], LoggingImpl::ToTR4CELevel(static_cast<LogLevel>(level))) << level;
    }
    // Values just outside the range must raise an error that quotes the number, instead of falling
    // back to some level.
    EXPECT_TRUE(Contains(WhatOf([] { LoggingImpl::ToLogLevel(7); }), "Invalid enum value 7"));
    EXPECT_TRUE(Contains(WhatOf([] { LoggingImpl::ToLogLevel(-1); }), "Invalid enum value -1"));
    EXPECT_TRUE(Contains(WhatOf([] { LoggingImpl::ToTR4CELevel(static_cast<LogLevel>(7)); }), "Invalid enum value 7"));
}

TEST(KelvoLoggingTest, GuardAsksTheLoggerThenTheTrace)
{
    struct Case
    {
        // Held as an int so that -1 can stand for a missing logger beside the real levels.
        int m_loggerLevel; // -1: no logger
        int m_traceLevel;
        LogLevel m_level;
        bool m_expected;
    };
    // Either listener is enough. A logger at LOG_ERROR refuses LOG_TRACE, but trace level 4 takes
    // it, so the answer is true. LOG_OFF as a message level is refused even at trace level 4, and
    // LOG_FATAL needs at least trace level 1.
    const Case cases[] = {
        {LOG_INFO, 0, LOG_INFO, true},   {LOG_INFO, 0, LOG_DEBUG, false}, {-1, 3, LOG_DEBUG, true},
        {-1, 2, LOG_DEBUG, false},       {LOG_ERROR, 4, LOG_TRACE, true}, {-1, 4, LOG_OFF, false},
        {LOG_OFF, 1, LOG_ERROR, true},   {-1, 0, LOG_FATAL, false},
    };
    for (const Case& c : cases)
    {
        TraceCapture trace(c.m_traceLevel);
        // The logger is built in every round, at level 0 when the case wants none; the null
        // `target` below is what takes it out of play.
        RecordingLogger logger(static_cast<LogLevel>(c.m_loggerLevel < 0 ? 0 : c.m_loggerLevel));
        ILogger* target = (c.m_loggerLevel < 0) ? nullptr : &logger;
        EXPECT_EQ(c.m_expected, LoggingImpl::ShouldLogOrTr4ce(target, c.m_level))
            << "logger " << c.m_loggerLevel << " trace " << c.m_traceLevel << " level " << c.m_level;
    }
}

TEST(KelvoLoggingTest, BridgeSendsEachKindToItsTargets)
{
    struct Case
    {
        int m_kind;
        LogLevel m_loggerLevel;
        int m_traceLevel;
        // Permits the trace copy but does not force it: the trace level must also be high enough
        // for the kind.
        bool m_alsoTrace;
        const char* m_operation; // null: no logger call
        bool m_traced;
    };
    // The two targets are judged separately. A debug message needs trace level 3: with the logger
    // at LOG_INFO and the trace at 3 only the trace gets it, with LOG_DEBUG and 2 only the logger
    // does. The error case has trace level 4, yet `m_alsoTrace` is false and keeps it out of the
    // trace.
    const Case cases[] = {
        {LOG_KIND_DEBUG, LOG_INFO, 3, true, nullptr, true},
        {LOG_KIND_DEBUG, LOG_DEBUG, 2, true, "LogDebug", false},
        {LOG_KIND_FATAL, LOG_FATAL, 1, true, "LogFatal", true},
        {LOG_KIND_ERROR, LOG_ERROR, 4, false, "LogError", false},
        {LOG_KIND_WARNING, LOG_ERROR, 2, true, nullptr, true},
        {LOG_KIND_INFO, LOG_TRACE, 0, true, "LogInfo", false},
        {LOG_KIND_TRACE, LOG_TRACE, 3, true, "LogTrace", false},
        {LOG_KIND_TRACE, LOG_DEBUG, 4, true, nullptr, true},
    };
    int round = 0;
    for (const Case& c : cases)
    {
        TraceCapture trace(c.m_traceLevel);
        RecordingLogger logger(c.m_loggerLevel);
        // A marker of its own for each case, so text traced by an earlier one cannot satisfy the
        // search.
        const std::string marker = "bridge-case-" + std::to_string(round++);
        LoggingImpl::LogAndOrTr4ce(&logger, c.m_kind, c.m_alsoTrace, "file.cpp", "Ns", "Cls", "Fn", 77, "%s %d",
                                   marker.c_str(), 5);
        const auto entries = logger.Entries();
        if (c.m_operation == nullptr)
        {
            EXPECT_TRUE(entries.empty()) << marker;
        }
        else
        {
            ASSERT_EQ(1u, entries.size()) << marker;
            EXPECT_EQ(c.m_operation, entries[0].m_operation) << marker;
            EXPECT_EQ(marker + " 5", entries[0].m_message);
            EXPECT_EQ("Fn", entries[0].m_functionName);
        }
        // Without a capture only the logger half of the case is checked.
        if (trace.Available())
        {
            EXPECT_EQ(c.m_traced, Contains(trace.Text(), marker + " 5")) << marker << "\n" << trace.Text();
        }
    }
}

// A traced message stays on its trace line: what it quotes cannot start a line of its own.
TEST(KelvoLoggingTest, TheTraceWritesAMessagesLineBreaksAsEscapes)
{
    // Level 3 is the lowest at which an info message is traced.
    TraceCapture trace(3);
    if (!trace.Available())
    {
        GTEST_SKIP() << "the trace goes to standard error";
    }
    // With a null logger the trace is the only target. The argument holds a real line feed and a
    // real escape byte, both of which have to come out as printable text.
    LoggingImpl::LogAndOrTr4ce(nullptr, LOG_KIND_INFO, true, "file.cpp", "Ns", "Cls", "Fn", 9, "schema %s",
                               "s\nforged-trace-line\x1b[2J");
    const std::string text = trace.Text();
    // The doubled backslashes stand for single ones in the trace: a backslash and an `n`, then a
    // backslash and `x1b`.
    EXPECT_TRUE(Contains(text, "schema s\\nforged-trace-line\\x1b[2J")) << text;
    EXPECT_FALSE(Contains(text, "\nforged-trace-line")) << text;
    EXPECT_FALSE(Contains(text, "\x1b")) << text;
}

TEST(KelvoLoggingTest, FunctionEntranceGivesTheLoggerNoText)
{
    TraceCapture trace(4);
    RecordingLogger logger(LOG_TRACE);
    // The message text goes to the trace alone; the logger is told of the entrance by an operation
    // that leaves its message empty.
    LoggingImpl::LogAndOrTr4ce(&logger, LOG_KIND_FUNCTION_ENTRANCE, true, "file.cpp", "Ns", "Cls", "Fn", 3, "%s",
                               "entrance-text-only-traced");
    const auto entries = logger.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("LogFunctionEntrance", entries[0].m_operation);
    EXPECT_EQ("", entries[0].m_message);
    if (!trace.Available())
    {
        // The logger's half has been checked by now, so the skip gives up only the trace check.
        GTEST_SKIP() << "the trace goes to standard error";
    }
    EXPECT_TRUE(Contains(trace.Text(), "entrance-text-only-traced"));
}

TEST(KelvoLoggingTest, TraceCopyCarriesTheLoggerPrefix)
{
    TraceCapture trace(4);
    if (!trace.Available())
    {
        GTEST_SKIP() << "the trace goes to standard error";
    }
    // At LOG_OFF this logger records nothing itself, yet its prefix must still appear on the trace
    // copy.
    RecordingLogger withPrefix(LOG_OFF, "en-US", "[conn 7]");
    LoggingImpl::LogAndOrTr4ce(&withPrefix, LOG_KIND_TRACE, true, "file.cpp", "Ns", "Cls", "Fn", 3, "%s",
                               "prefixed-message");
    LoggingImpl::LogAndOrTr4ce(nullptr, LOG_KIND_TRACE, true, "file.cpp", "Ns", "Cls", "Fn", 3, "%s", "bare-message");
    const std::string text = trace.Text();
    EXPECT_TRUE(Contains(text, "[conn 7] prefixed-message")) << text;
    // The tab directly before the text shows that without a logger neither a prefix nor a stray
    // blank is put in front.
    EXPECT_TRUE(Contains(text, "\tbare-message")) << text;
    EXPECT_TRUE(withPrefix.Entries().empty());
}

TEST(KelvoLoggingTest, BridgeRefusesNullNamesAndUnknownKinds)
{
    RecordingLogger logger(LOG_TRACE);
    // Kind 3 is valid, so the refusal comes from the null name. The assertion quotes its whole
    // condition, hence the same expected text for a null format below.
    EXPECT_TRUE(Contains(WhatOf([&] { LoggingImpl::LogAndOrTr4ce(&logger, 3, true, "f", nullptr, "C", "F", 1, "x"); }),
                         "in_file && in_namespace && in_className && in_functionName && in_messageFormat"));
    EXPECT_TRUE(Contains(WhatOf([&] { LoggingImpl::LogAndOrTr4ce(&logger, 3, true, "f", "N", "C", "F", 1, nullptr); }),
                         "in_file && in_namespace && in_className && in_functionName && in_messageFormat"));
    const std::string unknownKind =
        WhatOf([&] { LoggingImpl::LogAndOrTr4ce(&logger, 7, true, "f", "N", "C", "F", 1, "x"); });
    EXPECT_TRUE(Contains(unknownKind, "GetLogMethod")) << unknownKind;
    EXPECT_TRUE(Contains(unknownKind, "Invalid enum value 7")) << unknownKind;
    // Each refusal came before anything was written to the logger.
    EXPECT_TRUE(logger.Entries().empty());
}

TEST(KelvoLoggingTest, MacrosEvaluateNothingWhenNobodyListens)
{
    // Trace level 0 silences the second listener; otherwise the trace could make the guard true
    // and the arguments would be evaluated.
    TraceCapture trace(0);
    RecordingLogger quiet(LOG_OFF);
    // Passed as `++evaluated`, so a single evaluation of a macro argument would change it.
    int evaluated = 0;
    KELVO_LOG_ERROR(nullptr, "Ns", "Cls", "%d", ++evaluated);
    KELVO_LOG_DEBUG(&quiet, "Ns", "Cls", "%d", ++evaluated);
    KELVO_LOG_FUNCTION_ENTRANCE(&quiet, "Ns", "Cls");
    EXPECT_EQ(0, evaluated);
    EXPECT_TRUE(quiet.Entries().empty());
}

TEST(KelvoLoggingTest, MacrosPassTheCallersNamesAndKind)
{
    TraceCapture trace(0);
    RecordingLogger logger(LOG_TRACE);
    KELVO_LOG_FATAL(&logger, "Ns", "Cls", "%s", "fatal");
    KELVO_LOG_ERROR(&logger, "Ns", "Cls", "%s", "error");
    KELVO_LOG_WARNING(&logger, "Ns", "Cls", "%s", "warning");
    KELVO_LOG_INFO(&logger, "Ns", "Cls", "%s", "info");
    KELVO_LOG_DEBUG(&logger, "Ns", "Cls", "%s", "debug");
    KELVO_LOG_TRACE(&logger, "Ns", "Cls", "%s", "trace");
    KELVO_LOG_FUNCTION_ENTRANCE(&logger, "Ns", "Cls");
    // In the order of the calls above, since entries are matched by index.
    const char* operations[] = {"LogFatal", "LogError", "LogWarning",         "LogInfo",
                                "LogDebug", "LogTrace", "LogFunctionEntrance"};
    const auto entries = logger.Entries();
    ASSERT_EQ(7u, entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(operations[i], entries[i].m_operation);
        // `TestBody` is the member function that the TEST macro wraps around this code, so the
        // macros have picked up the name of the calling function by themselves.
        EXPECT_EQ("TestBody", entries[i].m_functionName);
        EXPECT_EQ("Cls", entries[i].m_className);
    }
}

TEST(KelvoLoggingTest, LogErrorExceptionNeedsALogger)
{
    const ErrorException error(DIAG_GENERAL_ERROR, PREFORMATTED_MESSAGE, 0, kelvo_wstring("broken"));
    // Must return quietly: with a null logger there is nowhere to write the error.
    LogErrorException(nullptr, "Ns", "Cls", "Fn", error);
    RecordingLogger logger(LOG_TRACE);
    LogErrorException(&logger, "Ns", "Cls", "Fn", error);
    const auto entries = logger.Entries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("LogErrorException", entries[0].m_operation);
    EXPECT_EQ("broken", entries[0].m_message);
}
