/*
 * Checks the text obtained for the exception being handled and who owns that text. MessageOf
 * throws through a lambda, asks for the message inside the handler and returns it with the flag
 * that tells fixed text from allocated text. The last test covers the form that returns a string
 * and leaves nothing to free.
 */
#include "Support/ExceptionMessage.h"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"

namespace Kelvo
{
    namespace
    {
        // The message of a thrown value, and whether the fixed text came back.
        template <typename TThrow>
        std::pair<std::string, bool> MessageOf(TThrow in_throw)
        {
            bool fixed = false;
            try
            {
                in_throw();
            }
            catch (...)
            {
                // Has to run inside the handler, because the function takes no exception argument
                // and works on the one being handled.
                const char* text = kelvo_getCurrentExceptionMessageNoFail(&fixed);
                std::string message(text);
                // With the flag false the text is the caller's to free, which is done after
                // copying it. The fixed text must not be passed to free.
                if (!fixed)
                {
                    std::free(const_cast<char*>(text));
                }
                return {message, fixed};
            }
            return {"", false};
        }

        TEST(ExceptionMessageNoFailTest, MessagesOfEveryKind)
        {
            EXPECT_EQ((std::pair<std::string, bool>{"x", false}), MessageOf([]() { throw std::runtime_error("x"); }));
            // An int has no what(), so a general text stands in for it, and that text is still
            // allocated.
            EXPECT_EQ((std::pair<std::string, bool>{"Unknown exception type.", false}), MessageOf([]() { throw 1; }));
            const auto keyed = MessageOf([]() {
                throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, Support::SUPPORT_ERROR, "Key");
            });
            // Position 0 means the message starts with this text; what follows it is not compared.
            EXPECT_EQ(0u, keyed.first.find("Unformatted ErrorException: {Message="));
            EXPECT_FALSE(keyed.second);
        }

        TEST(ExceptionMessageNoFailTest, OutOfMemoryGivesTheFixedText)
        {
            // No allocation really fails here: the type of the thrown exception alone selects the
            // fixed text.
            const auto result = MessageOf([]() { throw std::bad_alloc(); });
            EXPECT_EQ(
                "Out-of-memory occurred in kelvo_getCurrentExceptionMessageNoFail() while attempting to get exception message.",
                result.first);
            EXPECT_TRUE(result.second);
        }

        TEST(ExceptionMessageNoFailTest, OutsideAHandlerGivesTheFixedText)
        {
            bool fixed = false;
            EXPECT_STREQ(
                "Exception occurred in kelvo_getCurrentExceptionMessageNoFail() while attempting to get exception message.",
                kelvo_getCurrentExceptionMessageNoFail(&fixed));
            EXPECT_TRUE(fixed);
            // The flag pointer may be null. Nothing leaks here, since the call outside a handler
            // just above returned fixed text.
            EXPECT_NE(nullptr, kelvo_getCurrentExceptionMessageNoFail(nullptr));
        }

        TEST(ExceptionMessageNoFailTest, TextFormOwnsItsCopy)
        {
            // Both returns must have the same type for the lambda to compile, so the text function
            // yields a std::string that stays valid after the handler ends.
            const auto textOf = [](auto in_throw) {
                try
                {
                    in_throw();
                }
                catch (...)
                {
                    return kelvo_getCurrentExceptionMessageText();
                }
                return std::string("(nothing thrown)");
            };
            EXPECT_EQ("x", textOf([]() { throw std::runtime_error("x"); }));
            EXPECT_EQ(
                "Out-of-memory occurred in kelvo_getCurrentExceptionMessageNoFail() while attempting to get exception message.",
                textOf([]() { throw std::bad_alloc(); }));
            EXPECT_EQ(
                "Exception occurred in kelvo_getCurrentExceptionMessageNoFail() while attempting to get exception message.",
                kelvo_getCurrentExceptionMessageText());
        }
    }
}
