/*
 * Exercises the process-wide logger, which passes each call to the registered sinks in order and
 * answers level and locale queries from them. The sink list is shared by all tests in the process,
 * so each test must leave it as it found it; ScopedSink does that by unregistering at the end of
 * its scope. Later tests cover sinks that throw, log again or register from inside a call.
 */
#include "Support/GlobalLogger.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "RecordingLogger.h"
#include "Support/ErrorException.h"

using namespace Kelvo::Support;
using KelvoTest::RecordingLogger;
using KelvoTest::ScopedSink;

TEST(GlobalLoggerTest, IsOneProcessWideObject)
{
    EXPECT_EQ(&ILogger::GetGlobalLogger(), &ILogger::GetGlobalLogger());
    // The pointer form of dynamic_cast gives null on a mismatch, so this checks the concrete type
    // without throwing.
    EXPECT_NE(nullptr, dynamic_cast<GlobalLogger*>(&ILogger::GetGlobalLogger()));
}

TEST(GlobalLoggerTest, WithoutSinks)
{
    // The defaults below hold only while the list is empty, so a sink left behind by another test
    // would break them.
    ILogger& global = ILogger::GetGlobalLogger();
    EXPECT_EQ("en-US", global.GetLocale());
    EXPECT_EQ(LOG_OFF, global.GetLogLevel());
    EXPECT_TRUE(global.GetLogPrefix().empty());
    // Has no expectation of its own: logging with nobody registered just has to return normally.
    global.LogInfo("Ns", "Cls", "Fn", "%s %d", "formatted", 1);
    global.Log(LOG_FATAL, "Ns", "Cls", "Fn", "%s", "below nobody's level");
}

TEST(GlobalLoggerTest, FansEveryOperationOutInRegistrationOrder)
{
    RecordingLogger low(LOG_ERROR, "de-DE");
    RecordingLogger high(LOG_DEBUG, "fr-FR");
    ScopedSink first(low);
    ScopedSink second(high);
    ILogger& global = ILogger::GetGlobalLogger();

    // The global level is that of the most detailed sink, LOG_DEBUG over LOG_ERROR, whereas the
    // locale comes from the sink registered first.
    EXPECT_EQ(LOG_DEBUG, global.GetLogLevel());
    EXPECT_EQ("de-DE", global.GetLocale());

    // Every sink is called; each filters by its own level.
    global.LogDebug("Ns", "Cls", "Fn", "debug %d", 5);
    global.LogFatal("Ns", "Cls", "Fn", "%s", "fatal");
    global.LogWarning("Ns", "Cls", "Fn", "%s", "warning");
    global.LogInfo("Ns", "Cls", "Fn", "%s", "info");
    global.LogTrace("Ns", "Cls", "Fn", "%s", "trace");
    global.LogError("Ns", "Cls", "Fn", "%s", "error");
    global.LogError("Ns", "Cls", "Fn",
                    ErrorException(DIAG_GENERAL_ERROR, PREFORMATTED_MESSAGE, 0, kelvo_wstring("exception text")));
    global.LogFunctionEntrance("Ns", "Cls", "Fn");
    // The base Log tests against the highest sink level, then uses the level's operation.
    global.Log(LOG_TRACE, "Ns", "Cls", "Fn", "%s", "too detailed");
    global.Log(LOG_DEBUG, "Ns", "Cls", "Fn", "%s", "through Log");

    for (const RecordingLogger* sink : {&low, &high})
    {
        const auto entries = sink->Entries();
        // Eight direct calls plus the one Log call that passes. The direct LogTrace arrives
        // although the highest level is LOG_DEBUG, while Log(LOG_TRACE) is dropped. The LOG_ERROR
        // sink holds all nine too, because RecordingLogger records without filtering.
        ASSERT_EQ(9u, entries.size());
        // Runs parallel to messages, in call order. The last LogDebug is Log(LOG_DEBUG) after its
        // dispatch to the level's operation.
        const char* operations[] = {"LogDebug",   "LogFatal",          "LogWarning",          "LogInfo", "LogTrace",
                                    "LogError",   "LogErrorException", "LogFunctionEntrance", "LogDebug"};
        const char* messages[] = {"debug 5", "fatal", "warning", "info", "trace", "error", "exception text", "",
                                  "through Log"};
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(operations[i], entries[i].m_operation) << i;
            EXPECT_EQ(messages[i], entries[i].m_message) << i;
            EXPECT_EQ("Ns", entries[i].m_namespace);
            EXPECT_EQ("Cls", entries[i].m_className);
            EXPECT_EQ("Fn", entries[i].m_functionName);
        }
    }
}

TEST(GlobalLoggerTest, SettersHaveNoEffect)
{
    RecordingLogger sink(LOG_WARNING, "de-DE");
    ScopedSink registered(sink);
    ILogger& global = ILogger::GetGlobalLogger();
    global.SetLogLevel(LOG_TRACE);
    global.SetLocale("ja-JP");
    EXPECT_EQ(LOG_WARNING, global.GetLogLevel());
    EXPECT_EQ("de-DE", global.GetLocale());
    // The setter must not reach through to the sink either.
    EXPECT_EQ(LOG_WARNING, sink.GetLogLevel());
}

TEST(GlobalLoggerTest, LocaleIsACopyThatOutlivesTheSink)
{
    auto sink = std::make_unique<RecordingLogger>(LOG_INFO, "pt-BR");
    ILogger::RegisterGlobalLoggerSink(sink.get());
    const kelvo_string& locale = ILogger::GetGlobalLogger().GetLocale();
    // Unregistering comes before the reset, or the list would keep a pointer to a destroyed sink.
    ILogger::UnregisterGlobalLoggerSink(sink.get());
    sink.reset();
    EXPECT_EQ("pt-BR", locale);
}

TEST(GlobalLoggerTest, RegisteringTwiceIsAnAssertion)
{
    RecordingLogger sink;
    ScopedSink registered(sink);
    // A hand-written try block instead of EXPECT_THROW, because the message is checked as well as
    // the type.
    try
    {
        ILogger::RegisterGlobalLoggerSink(&sink);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Attempted to register the same logger twice!"));
    }
    // Still registered once.
    ILogger::GetGlobalLogger().LogInfo("Ns", "Cls", "Fn", "%s", "once");
    EXPECT_EQ(1u, sink.Count());
}

TEST(GlobalLoggerTest, UnregisteringKeepsTheOrderOfTheOthers)
{
    RecordingLogger a(LOG_INFO, "a");
    RecordingLogger b(LOG_INFO, "b");
    RecordingLogger c(LOG_INFO, "c");
    ScopedSink sinkA(a);
    {
        ScopedSink sinkB(b);
        ScopedSink sinkC(c);
        EXPECT_EQ("a", ILogger::GetGlobalLogger().GetLocale());
    }
    // The inner scope has removed b and c, leaving only a. Taking a out and adding c, then a,
    // gives the order c, a, so c supplies the locale until it is removed.
    ILogger::UnregisterGlobalLoggerSink(&a);
    ILogger::RegisterGlobalLoggerSink(&c);
    // Also puts a back for the destructor of sinkA, since unregistering a logger that is not on
    // the list ends the process.
    ILogger::RegisterGlobalLoggerSink(&a);
    EXPECT_EQ("c", ILogger::GetGlobalLogger().GetLocale());
    ILogger::UnregisterGlobalLoggerSink(&c);
    EXPECT_EQ("a", ILogger::GetGlobalLogger().GetLocale());
}

TEST(GlobalLoggerTest, ThrowingSinkStopsTheFanOutAndReleasesTheList)
{
    RecordingLogger throwing;
    RecordingLogger after;
    throwing.SetHook([](const RecordingLogger::Entry&) { throw std::runtime_error("sink failed"); });
    {
        ScopedSink first(throwing);
        ScopedSink second(after);
        EXPECT_THROW(ILogger::GetGlobalLogger().LogWarning("Ns", "Cls", "Fn", "%s", "x"), std::runtime_error);
        // The entry is recorded before the hook runs, so the throwing sink still counts one. The
        // exception then reaches the caller of LogWarning and the second sink is never called.
        EXPECT_EQ(1u, throwing.Count());
        EXPECT_EQ(0u, after.Count());
    }
    // The list was released on the way out: changing it works.
    RecordingLogger later;
    ScopedSink registered(later);
}

TEST(GlobalLoggerTest, SinkMayLogThroughTheGlobalLoggerAgain)
{
    RecordingLogger sink;
    int depth = 0;
    sink.SetHook([&](const RecordingLogger::Entry& in_entry) {
        // Only "outer" gets past this test, so the nested "inner" call ends the recursion. The
        // depth count also stops a repeated "outer".
        if (in_entry.m_message == "outer" && depth++ == 0)
        {
            ILogger& global = ILogger::GetGlobalLogger();
            // Queries must work during a fan-out as well, not just nested logging.
            EXPECT_EQ(LOG_TRACE, global.GetLogLevel());
            global.LogInfo("Ns", "Cls", "Fn", "%s", "inner");
        }
    });
    ScopedSink registered(sink);
    ILogger::GetGlobalLogger().LogInfo("Ns", "Cls", "Fn", "%s", "outer");
    const auto entries = sink.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("outer", entries[0].m_message);
    EXPECT_EQ("inner", entries[1].m_message);
}

TEST(GlobalLoggerTest, SinkRegisteringFromInsideIsRefusedInsteadOfDeadlocking)
{
    RecordingLogger sink;
    RecordingLogger other;
    bool refused = false;
    sink.SetHook([&](const RecordingLogger::Entry&) {
        // Caught inside the hook, so the refusal does not travel out through LogInfo. As other
        // never gets onto the list, it needs no unregistering.
        try
        {
            ILogger::RegisterGlobalLoggerSink(&other);
        }
        catch (const std::runtime_error&)
        {
            refused = true;
        }
    });
    ScopedSink registered(sink);
    ILogger::GetGlobalLogger().LogInfo("Ns", "Cls", "Fn", "%s", "x");
    EXPECT_TRUE(refused);
}

TEST(GlobalLoggerDeathTest, UnregisteringAnUnknownLoggerEndsTheProcess)
{
    // This style runs the test binary again for the child process instead of continuing from a
    // bare fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RecordingLogger sink;
    // The process ends in the child, so the parent's sink list is untouched. The text is matched
    // as a pattern against the child's standard error.
    EXPECT_DEATH(ILogger::UnregisterGlobalLoggerSink(&sink), "Attempted to unregister logger which wasn't registered!");
}
