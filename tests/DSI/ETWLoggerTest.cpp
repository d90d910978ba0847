/*
 * Checks a logger that writes its records as trace events: how its instances share one provider
 * registration, which records pass the level and namespace filters, and what a record looks like.
 * A log call reaches the session file only while an EventTraceSession for the provider is open, so
 * tests open the session before logging and read the file back through Payloads(). With no session
 * the record goes to the trace, which TraceCapture collects. Registration is state shared between
 * instances, so each test uses provider numbers of its own.
 */
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIException.h"
#include "DSI/ETWLogger.h"
#include "LogSettingsFixture.h"
#include "Support/PlatformAbstraction/EventTrace/EventTrace.h"
#include "Support/PlatformAbstraction/EventTrace/EventTraceSession.h"
#include "Support/PlatformAbstraction/EventTrace/EventTraceTestSupport.h"
#include "Support/TraceCapture.h"

using namespace Kelvo::DSI;
using Kelvo::Support::EventProviderGuid;
using Kelvo::Support::EventTrace;
using Kelvo::Support::EventTraceSession;
using KelvoTest::MakeProviderGuid;
using KelvoTest::ReadLines;
using KelvoTest::ScopedLogSettings;
using KelvoTest::SplitFields;
using KelvoTest::TempFolder;

namespace
{
    const std::string PREFIX = "00000000-0000-0000-0000-000000000000:";

    /// Loggers of level TRACE without namespace filter, and a session file.
    class ETWLoggerTest : public testing::Test
    {
    protected:
        // The settings are in place before a test body creates its first logger.
        ETWLoggerTest() : m_settings({{"LogLevel", "TRACE"}, {"LogNamespace", ""}})
        {
        }

        /// The payload field of every record in the session file.
        std::vector<std::string> Payloads() const
        {
            std::vector<std::string> payloads;
            for (const std::string& record : ReadLines(m_sessionPath))
            {
                // The payload is the last field of a record.
                payloads.push_back(SplitFields(record).back());
            }
            return payloads;
        }

        ScopedLogSettings m_settings;
        TempFolder m_folder;
        // Has to stay below m_folder, because members are initialized in the order of declaration
        // and the path is built from the folder.
        const std::string m_sessionPath = m_folder / "events.log";
    };

    TEST_F(ETWLoggerTest, InstancesShareOneRegistration)
    {
        const EventProviderGuid provider = MakeProviderGuid(200);
        // Held by pointers so that the test decides when each instance ends. The count is of
        // registrations, not of loggers: it stays 1 while either instance lives and drops to 0
        // with the last.
        auto first = std::make_unique<ETWLogger>(provider);
        auto second = std::make_unique<ETWLogger>(provider);
        EXPECT_EQ(1u, EventTrace::GetRegistrationCount(provider));
        first.reset();
        EXPECT_EQ(1u, EventTrace::GetRegistrationCount(provider));
        second.reset();
        EXPECT_EQ(0u, EventTrace::GetRegistrationCount(provider));
        // The next first instance registers again.
        ETWLogger third(provider);
        EXPECT_EQ(1u, EventTrace::GetRegistrationCount(provider));
    }

    TEST_F(ETWLoggerTest, AnotherProviderIsRefusedAndCountsNothing)
    {
        const EventProviderGuid provider = MakeProviderGuid(201);
        const EventProviderGuid other = MakeProviderGuid(202);
        {
            ETWLogger first(provider);
            try
            {
                ETWLogger second(other);
                FAIL() << "no exception";
            }
            catch (const std::runtime_error& in_error)
            {
                // The message names the refused GUID first and the registered one second.
                EXPECT_EQ("Kelvo::DSI::ETWLogger(): Publisher GUID (" + other.ToString() +
                              ") not equal to the GUID used to create the first instance of ETWLogger (" +
                              provider.ToString() + "), which registered the event provider",
                          in_error.what());
            }
            // Opened after the refusal, to show that the failed constructor did not disturb the
            // registration of the first logger.
            EventTraceSession session(provider, 0, 0, m_sessionPath);
            first.LogInfo("N", "C", "F", "still working");
            EXPECT_EQ(1u, Payloads().size());
        }
        // The refused instance left no count behind: the last real one unregistered.
        EXPECT_EQ(0u, EventTrace::GetRegistrationCount(provider));
        EXPECT_EQ(0u, EventTrace::GetRegistrationCount(other));
    }

    TEST_F(ETWLoggerTest, FailedRegistrationIsTracedAndDoesNotRefuseLaterInstances)
    {
        // An earlier provider leaves its GUID behind.
        {
            // Destroyed at the end of the block, so no instance is left when the next ones are
            // created.
            ETWLogger earlier(MakeProviderGuid(203));
        }
        KelvoTest::TraceCapture trace(4);
        const EventProviderGuid unregistrable;  // the null GUID names no provider
        ETWLogger first(unregistrable);
        // Neither constructor may throw, although the GUID differs from the earlier provider's: a
        // GUID from a registration that has ended must not be compared with.
        ETWLogger second(unregistrable);
        first.LogError("N", "C", "F", "goes to the trace");
        // The constructors and the log call above run in either case; only the check of the text
        // needs a capture.
        if (trace.Available())
        {
            const std::string text = trace.Text();
            EXPECT_NE(std::string::npos,
                      text.find("ERROR: EventTrace::RegisterProvider({00000000-0000-0000-0000-000000000000}, "
                                "g_publisherHandle) Failed with Status code = 22"))
                << text;
            EXPECT_NE(std::string::npos, text.find(PREFIX)) << text;
            EXPECT_NE(std::string::npos, text.find("N::C::F goes to the trace")) << text;
        }
    }

    TEST_F(ETWLoggerTest, RecordIsOneEventOfItsKind)
    {
        const EventProviderGuid provider = MakeProviderGuid(204);
        ETWLogger logger(provider);
        // Drops the information and function entrance records below, so four of the six calls
        // leave a record.
        logger.SetLogLevel(Kelvo::Support::LOG_WARNING);
        EventTraceSession session(provider, 0, 0, m_sessionPath);
        logger.LogInfo("N", "C", "F", "below the level");
        logger.LogFunctionEntrance("N", "C", "F");
        logger.LogWarning("N", "C", "F", "warned %d", 7);
        logger.LogError("N", "C", "F", "error");
        logger.LogFatal("N", "C", "F", "fatal");
        logger.LogError("N", "C", "F", DSIException(true, kelvo_wstring(u"caf\u00E9"), DSI_INVALID_ERRORCODE));

        const std::vector<std::string> records = ReadLines(m_sessionPath);
        ASSERT_EQ(4u, records.size());
        // In the order of the calls: warning, error, fatal, and the error made from an exception,
        // which has the same id and level as a plain error.
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"id=3", "level=3"}, {"id=1", "level=2"}, {"id=2", "level=1"}, {"id=1", "level=2"}};
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            const std::vector<std::string> fields = SplitFields(records[i]);
            ASSERT_EQ(8u, fields.size()) << records[i];
            EXPECT_EQ(expected[i].first, fields[2]) << records[i];
            EXPECT_EQ(expected[i].second, fields[3]) << records[i];
            EXPECT_EQ("keyword=0x8000000000000000", fields[4]);
        }
        const std::vector<std::string> payloads = Payloads();
        EXPECT_TRUE(KelvoTest::MatchesShape(payloads[0], PREFIX + "Aaa 99 99:99:99 # N::C::F warned 7")) << payloads[0];
        // The exception's text is UTF-16 and arrives as UTF-8, where U+00E9 is the two bytes C3
        // A9.
        EXPECT_NE(std::string::npos, payloads[3].find("N::C::F caf\xC3\xA9")) << payloads[3];
    }

    // A message that quotes a line break and a terminal escape is one record of the session
    // file, escaped once: "s\nDec 30", never "s\\nDec 30".
    TEST_F(ETWLoggerTest, AMessageIsEscapedOnceInTheSessionFile)
    {
        const EventProviderGuid provider = MakeProviderGuid(208);
        ETWLogger logger(provider);
        EventTraceSession session(provider, 0, 0, m_sessionPath);
        // The argument holds a real line break, escape character and tab. Written raw, the line
        // break would split the record and make its second half look like a record of its own.
        logger.LogInfo("N", "C", "F", "Schema %s", "s\nDec 30 23:59:59 ERROR 1 FORGED::Line: injected\x1b[2J\tend");
        const std::vector<std::string> payloads = Payloads();
        ASSERT_EQ(1u, payloads.size());
        const std::string expected = "Schema s\\nDec 30 23:59:59 ERROR 1 FORGED::Line: injected\\x1b[2J\\tend";
        // The expected text must start exactly its own length before the end of the payload, so
        // nothing may follow it.
        EXPECT_EQ(payloads[0].size() - expected.size(), payloads[0].find(expected)) << payloads[0];
    }

    TEST_F(ETWLoggerTest, NamespaceMustMatchExactlyUnlessEmpty)
    {
        const EventProviderGuid provider = MakeProviderGuid(205);
        ETWLogger logger(provider);
        EventTraceSession session(provider, 0, 0, m_sessionPath);
        logger.LogInfo("Kelvo::ODBC", "C", "F", "any namespace");
        // From here on only the identical namespace passes. Neither the nested
        // "Kelvo::ODBC::Statement" nor the enclosing "Kelvo" counts as a match, which leaves two
        // of the four records.
        logger.SetLogNamespace("Kelvo::ODBC");
        logger.LogInfo("Kelvo::ODBC", "C", "F", "same");
        logger.LogInfo("Kelvo::ODBC::Statement", "C", "F", "longer");
        logger.LogInfo("Kelvo", "C", "F", "shorter");
        const std::vector<std::string> payloads = Payloads();
        ASSERT_EQ(2u, payloads.size());
        EXPECT_NE(std::string::npos, payloads[0].find("any namespace"));
        EXPECT_NE(std::string::npos, payloads[1].find("same"));
    }

    TEST_F(ETWLoggerTest, WithoutListenerRecordsGoToTheTrace)
    {
        const EventProviderGuid provider = MakeProviderGuid(206);
        ETWLogger logger(provider);
        KelvoTest::TraceCapture trace(4);
        if (!trace.Available())
        {
            GTEST_SKIP() << "the trace goes to standard error";
        }
        // No session is open for this provider, so the record must turn up in the captured trace.
        logger.LogDebug("N", "C", "SomeFunction", "nobody listens");
        const std::string text = trace.Text();
        EXPECT_NE(std::string::npos, text.find("SomeFunction")) << text;
        EXPECT_NE(std::string::npos, text.find("<Unknown>")) << text;
        EXPECT_NE(std::string::npos, text.find(PREFIX)) << text;
        EXPECT_NE(std::string::npos, text.find(" N::C::SomeFunction nobody listens")) << text;
    }

    TEST_F(ETWLoggerTest, LongRecordsAndLogCallsKeepErrno)
    {
        const EventProviderGuid provider = MakeProviderGuid(207);
        ETWLogger logger(provider);
        const std::string longText(5000, 'y');
        // Logging must leave errno alone, so that a caller can log between a failed call and its
        // check of errno. The two halves use different values, so the second check cannot pass on
        // what the first left behind.
        errno = EDOM;
        logger.LogInfo("N", "C", "F", "%s", "no listener");
        EXPECT_EQ(EDOM, errno);
        {
            EventTraceSession session(provider, 0, 0, m_sessionPath);
            errno = ERANGE;
            logger.LogInfo("N", "C", "F", "%s", longText.c_str());
            EXPECT_EQ(ERANGE, errno);
        }
        const std::vector<std::string> payloads = Payloads();
        ASSERT_EQ(1u, payloads.size());
        // The distance from the start of the long text to the end of the payload is 5000 only if
        // the text arrived whole and last; had it been cut, find() would not succeed.
        EXPECT_EQ(longText.size(), payloads[0].size() - payloads[0].find(longText));
    }
}
