/*
 * Captures what the trace functions write and searches it for fragments. The fixture owns the
 * capture, and a test traces first and reads m_trace.Text() afterwards. Matching fragments leaves
 * the rest of each trace line unchecked.
 */
#include "Support/ErrorTrace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "Support/ErrorException.h"
#include "Support/SupportTestHelpers.h"
#include "TraceCapture.h"

using namespace Kelvo;
using namespace Kelvo::Support;
using Kelvo::Support::TestHelpers::Contains;
using KelvoTest::TraceCapture;

namespace
{
    class ErrorTraceTest : public testing::Test
    {
    protected:
        // GTEST_SKIP in SetUp also keeps the test body from running, so no test reads a capture
        // that is not available.
        void SetUp() override
        {
            if (!m_trace.Available())
            {
                GTEST_SKIP() << "the trace goes to standard error";
            }
        }

        TraceCapture m_trace{1};
    };
}

TEST_F(ErrorTraceTest, ExceptionTextBehindAnOptionalPrefix)
{
    const ErrorException error(DIAG_GENERAL_ERROR, PREFORMATTED_MESSAGE, 0, kelvo_wstring("disk on fire"));
    TraceErrorException("", "TraceFn", "file.cpp", 10, error);
    TraceErrorException("[stmt 3]", "TraceFn", "file.cpp", 11, error);
    const std::string text = m_trace.Text();
    // The tab directly before "Exception" shows that an empty prefix leaves no stray space, while
    // "[stmt 3]" is joined to the text by one.
    EXPECT_TRUE(Contains(text, "\tException: disk on fire")) << text;
    EXPECT_TRUE(Contains(text, "[stmt 3] Exception: disk on fire")) << text;
}

TEST_F(ErrorTraceTest, PrefixedTraceKeepsErrno)
{
    // A known nonzero value, so that a trace call which resets or replaces errno shows up in the
    // checks after it.
    errno = EPIPE;
    kelvo_trace_with_prefix("[conn 1]", "Fn", "file.cpp", 3, "check %s=%d", "Port", 443);
    EXPECT_EQ(EPIPE, errno);
    kelvo_trace_with_prefix("", "Fn", "file.cpp", 4, "%s", "no-prefix-line");
    EXPECT_EQ(EPIPE, errno);
    const std::string long_text(3000, 'z');
    kelvo_trace_with_prefix("[p]", "Fn", "file.cpp", 5, "%s", long_text.c_str());
    const std::string text = m_trace.Text();
    EXPECT_TRUE(Contains(text, "[conn 1] check Port=443")) << text;
    EXPECT_TRUE(Contains(text, "\tno-prefix-line")) << text;
    // Needs all 3000 characters in one piece behind the prefix, so a cut or split line fails.
    EXPECT_TRUE(Contains(text, "[p] " + long_text));
}

TEST_F(ErrorTraceTest, TraceVHonoursTheLevel)
{
    kelvo_trace_v(2, "Fn", "file.cpp", 1, "%s", "too-detailed-line");
    kelvo_trace_v(1, "Fn", "file.cpp", 2, "%s %d", "kept-line", 9);
    const std::string text = m_trace.Text();
    EXPECT_FALSE(Contains(text, "too-detailed-line")) << text;
    EXPECT_TRUE(Contains(text, "kept-line 9")) << text;
}

TEST_F(ErrorTraceTest, CatchBlockTraceOfTheCurrentException)
{
    try
    {
        throw std::runtime_error("caught-and-swallowed");
    }
    catch (...)
    {
        KELVO_ERROR_TRACE();
    }
    const std::string text = m_trace.Text();
    // TestBody is the method GoogleTest generates for a TEST_F body, so the macro picks up the
    // enclosing function by itself.
    EXPECT_TRUE(Contains(text, "TestBody")) << text;
    EXPECT_TRUE(Contains(text, "Exception: ")) << text;
    EXPECT_TRUE(Contains(text, "caught-and-swallowed")) << text;
}
