/*
 * These tests pin down the exact text of failed assertions, both the kind that throws and the kind
 * that ends the process, and the messages drawn from the exception being handled. Throwing cases
 * compare what() in the test process, while aborting cases run in a child process whose stderr is
 * matched against a pattern. The fixture sets the global trace word to 0 for its tests and
 * restores it; the exception message tests run without that fixture.
 */
#include "Support/Assertions.h"

#include "Support/ExceptionMessage.h"
#include "Support/SupportTestHelpers.h"
#include "tools/kelvo_trace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

using namespace Kelvo;
using Kelvo::Support::TestHelpers::WhatOf;

namespace
{
    class AssertionsTest : public testing::Test
    {
    protected:
        // Tests here run with the trace off and give the word back afterwards.
        void SetUp() override
        {
            m_savedWord = kelvo_trace_word.load();
            kelvo_trace_word.store(0);
        }
        void TearDown() override { kelvo_trace_word.store(m_savedWord); }

    private:
        std::int32_t m_savedWord = 0;
    };

    using AssertionsDeathTest = AssertionsTest;

    // Never returns. The const char* result type only lets the call stand as a %s argument, so
    // that the throw happens while a message is being evaluated.
    const char* Explode()
    {
        throw std::runtime_error("boom");
    }
}

TEST_F(AssertionsTest, ThrowingAssertionText)
{
    // The function name comes second in the arguments but the text puts the arguments in the order
    // given, F then G.
    EXPECT_EQ("Assertion Failed at F:G:12: x > 0",
              WhatOf([] { Impl::throw_assertion_exception("F", "G", 12, "%s", "x > 0"); }));
    EXPECT_EQ("Assertion Failed at F:G:3: limit 5 of 4",
              WhatOf([] { Impl::throw_assertion_exception("F", "G", 3, "limit %d of %d", 5, 4); }));
}

TEST_F(AssertionsTest, AssertionMacrosNameTheSite)
{
    int line = 0;
    try
    {
        // Must stay directly above the assertion: the + 1 yields the line of the very next
        // statement.
        line = __LINE__ + 1;
        KELVO_ASSERT(1 + 1 == 3);
        FAIL() << "KELVO_ASSERT must throw";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ("Assertion Failed at TestBody:" + std::string(__FILE__) + ":" + std::to_string(line) +
                      ": 1 + 1 == 3",
                  e.what());
    }
    try
    {
        KELVO_ASSERT_MSG(false, "count %d", 9);
        FAIL() << "KELVO_ASSERT_MSG must throw";
    }
    catch (const std::runtime_error& e)
    {
        const std::string what = e.what();
        EXPECT_EQ(0u, what.find("Assertion Failed at TestBody:"));
        // ": count 9" is nine characters long, so this compares exactly the tail that follows the
        // line number.
        EXPECT_EQ(": count 9", what.substr(what.size() - 9));
    }
    EXPECT_NO_THROW(KELVO_ASSERT(2 > 1));
    EXPECT_NO_THROW(KELVO_ABORT_ASSERT(2 > 1));
}

TEST_F(AssertionsDeathTest, AbortEndsTheProcessWithItsReason)
{
    EXPECT_EXIT(kelvo_abort("bad state %d", 7), testing::KilledBySignal(SIGABRT),
                "^kelvo_abort\\(\\) called from TestBody\\(\\) at .*AssertionsTest.cpp:[0-9]+ for reason: \n\n"
                "bad state 7\nCurrent stack trace:\n.*<END OF MODULE LIST>\n$");
}

TEST_F(AssertionsDeathTest, AbortAssertionText)
{
    EXPECT_EXIT(KELVO_ABORT_ASSERT(1 == 2), testing::KilledBySignal(SIGABRT),
                "for reason: \n\nAssertion Failed: 1 == 2\n");
}

TEST_F(AssertionsDeathTest, AbortWhoseReasonThrowsPrintsTheFallback)
{
    // Explode() throws before the format can be filled in, so the fallback shows the raw format,
    // "%s", in brackets, followed by the text of the exception.
    EXPECT_EXIT(kelvo_abort("%s", Explode()), testing::KilledBySignal(SIGABRT),
                "for reason: \n\nException occurred while evaluating abort message \\[%s\\]: boom\n"
                "Current stack trace:");
}

TEST(ExceptionMessageTest, MessageOfTheHandledException)
{
    // Starts as true so that the first EXPECT_FALSE proves the call wrote the flag.
    bool fixedText = true;
    try
    {
        throw std::logic_error("logic");
    }
    catch (...)
    {
        const char* message = kelvo_getCurrentExceptionMessageNoFail(&fixedText);
        EXPECT_STREQ("logic", message);
        EXPECT_FALSE(fixedText);
        // With the flag false the message is a heap copy that the caller must free; the const_cast
        // is needed because free takes a non-const pointer.
        std::free(const_cast<char*>(message));
    }
    try
    {
        throw std::bad_alloc();
    }
    catch (...)
    {
        EXPECT_STREQ("Out-of-memory occurred in kelvo_getCurrentExceptionMessageNoFail() while attempting to get "
                     "exception message.",
                     kelvo_getCurrentExceptionMessageNoFail(&fixedText));
        // True means fixed text that was not allocated for the caller, so this branch must not
        // free it.
        EXPECT_TRUE(fixedText);
    }
    try
    {
        throw 42;
    }
    catch (...)
    {
        // Any exception type has a message ("Unknown exception type."), handed out as a copy.
        const char* message = kelvo_getCurrentExceptionMessageNoFail(&fixedText);
        EXPECT_STREQ("Unknown exception type.", message);
        EXPECT_FALSE(fixedText);
        std::free(const_cast<char*>(message));
    }
}
