/*
 * Exercises the exception base class through its life: the raw description, formatting through a
 * message source, copying, and conversion of whatever is being handled. A keyed exception starts
 * with a diagnostic text and replaces it once a source has supplied the message; a preformatted
 * one carries its final text from the start. The tests around the current exception call the
 * helpers inside a catch block, since these work on the exception being handled there. The last
 * tests cover subclasses, rethrowing as another type and logging.
 */
#include "Support/ErrorException.h"

#include <cstdarg>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/Assertions.h"
#include "Support/Exceptions/BadTypeMetadataException.h"
#include "Support/Exceptions/CallbackException.h"
#include "Support/Exceptions/InvalidArgumentException.h"
#include "Support/Exceptions/InvalidTypeConversionException.h"
#include "Support/Exceptions/NumberConversionException.h"
#include "Support/Exceptions/ProductException.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/ILogger.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/RecordingLogger.h"
#include "Support/SupportTestHelpers.h"
#include "Support/TestMessageSource.h"

namespace Kelvo::Support
{
    namespace
    {
        using TestHelpers::TestMessageSource;

        // The text that MakeKeyed's exception gives before formatting. Its 3 and 63 are how
        // SUPPORT_ERROR and DIAG_GENERAL_ERROR print, so renumbering either breaks the
        // comparisons. The inner quotes are escaped because the diagnostic is itself quoted.
        const char UNFORMATTED_KEY_ONLY[] =
            "Unformatted ErrorException: {Message=\"LocalizableDiagnostic(MessageKey=\\\"Key\\\" ComponentID=3)\" "
            "ComponentID=3 RowNumber=UNKNOWN ColumnNumber=UNKNOWN DiagState=63}";

        // The plainest keyed exception: no parameters, no custom state and no position.
        ErrorException MakeKeyed()
        {
            return ErrorException(DIAG_GENERAL_ERROR, SUPPORT_ERROR, "Key");
        }

        TEST(ErrorExceptionTest, WhatIsTheUnformattedDescriptionUntilFormatted)
        {
            const ErrorException e = MakeKeyed();
            const char* first = e.what();
            EXPECT_STREQ(UNFORMATTED_KEY_ONLY, first);
            // Compares the two pointers, not the characters, so what() must return the same stored
            // text on a second call.
            EXPECT_EQ(first, e.what());
            EXPECT_FALSE(e.HasPreformattedMessage());
            EXPECT_EQ(u"Key", e.GetMessageKeyOrText().GetAsPlatformWString());
        }

        TEST(ErrorExceptionTest, UnformattedTextShowsPositionAndCustomState)
        {
            // Row 0 is a real position and is printed as such. Only an unset one, reported as -1
            // by the getters, reads UNKNOWN.
            const ErrorException rowZero(SQLState("42000"), SUPPORT_ERROR, "Key", 0, 7);
            EXPECT_EQ("Unformatted ErrorException: {Message=\"LocalizableDiagnostic(MessageKey=\\\"Key\\\" ComponentID=3)\" "
                      "ComponentID=3 RowNumber=0 ColumnNumber=7 CustomState=\"42000\" DiagState=63}",
                      rowZero.GetMessageText().GetAsUTF8());
            EXPECT_TRUE(rowZero.HasCustomState());
            EXPECT_STREQ("42000", rowZero.GetCustomState().GetCString());
            EXPECT_FALSE(MakeKeyed().HasCustomState());

            const ErrorException withParameters(
                DIAG_INVALID_CURSOR_STATE, ODBC_ERROR, "Key", LocalizableStringVecBuilder(2).AddParameter("p1").AddParameter("p2").GetParameters());
            EXPECT_EQ("Unformatted ErrorException: {Message=\"LocalizableDiagnostic(MessageKey=\\\"Key\\\" ComponentID=1 "
                      "Params=[p1, p2])\" ComponentID=1 RowNumber=UNKNOWN ColumnNumber=UNKNOWN DiagState=42}",
                      std::string(withParameters.what()));
        }

        TEST(ErrorExceptionTest, LocalizedMessageIsFormattedOnceAndCached)
        {
            TestMessageSource source;
            // The 77 is the native error code that belongs to the message; the exception takes it
            // over when it formats.
            source.Add(SUPPORT_ERROR, "Key", u"Schl\u00FCssel %1%", 77);
            ErrorException e(DIAG_GENERAL_ERROR, SUPPORT_ERROR, "Key", LocalizableStringVecBuilder(1).AddParameter("x").GetParameters());
            // Taken before formatting and read again at the end, so the old text must not be freed
            // or overwritten when the new one is cached.
            const char* before = e.what();

            EXPECT_EQ(u"Schl\u00FCssel x", e.GetLocalizedMessage(&source, "de-DE").GetAsPlatformWString());
            EXPECT_EQ(u"Schl\u00FCssel x", e.GetLocalizedMessage(&source, "de-DE").GetAsPlatformWString());
            // Two calls with the same locale load the message once; the second is answered from
            // the exception.
            EXPECT_EQ(1, source.m_loads);
            EXPECT_EQ(77, e.GetNativeErrorCode());
            EXPECT_TRUE(e.HasPreformattedMessage());
            EXPECT_EQ(u"Schl\u00FCssel x", e.GetMessageText().GetAsPlatformWString());
            EXPECT_EQ(u"Schl\u00FCssel x", e.GetMessageKeyOrText().GetAsPlatformWString());
            EXPECT_STREQ("Schl\xC3\xBCssel x", e.what());
            // The text handed out before stays readable while the exception lives.
            EXPECT_EQ(0, std::string(before).find("Unformatted ErrorException"));
        }

        // A missing source is reported through the message, not by a throw. The substitute text is
        // kept like a formatted one, and the native error code becomes -1.
        TEST(ErrorExceptionTest, NullSourceGivesItsOwnText)
        {
            ErrorException e = MakeKeyed();
            EXPECT_EQ("Cannot create a message with a NULL message source.", e.GetLocalizedMessage(nullptr, "en-US").GetAsUTF8());
            EXPECT_EQ(-1, e.GetNativeErrorCode());
            EXPECT_EQ("Cannot create a message with a NULL message source.", e.GetMessageText().GetAsUTF8());
        }

        TEST(ErrorExceptionTest, SourceFailuresPropagate)
        {
            // The source is left empty on purpose, so that its lookup throws out_of_range.
            TestMessageSource source;
            ErrorException e = MakeKeyed();
            EXPECT_THROW(e.GetLocalizedMessage(&source, "en-US"), std::out_of_range);
            // The failed attempt leaves no trace: the exception still describes itself as
            // unformatted.
            EXPECT_STREQ(UNFORMATTED_KEY_ONLY, e.what());
        }

        TEST(ErrorExceptionTest, PreformattedMessages)
        {
            const ErrorException e(DIAG_COMM_LINK_FAILURE, PREFORMATTED_MESSAGE, 12, u"link down");
            EXPECT_TRUE(e.HasPreformattedMessage());
            EXPECT_EQ(0, e.GetComponentId());
            EXPECT_EQ(12, e.GetNativeErrorCode());
            // A null source does no harm here, because the finished text is returned without a
            // lookup. Compare the keyed exception above, which answers with a substitute text.
            EXPECT_EQ(u"link down", e.GetLocalizedMessage(nullptr, "en-US").GetAsPlatformWString());
            EXPECT_EQ(u"link down", e.GetMessageText().GetAsPlatformWString());
            EXPECT_STREQ("link down", e.what());

            // With a custom state the general diagnostic state is reported beside it, so code that
            // looks only at GetDiagState sees a general error.
            const ErrorException custom(SQLState("08S01"), PREFORMATTED_MESSAGE, 3, u"x");
            EXPECT_EQ(DIAG_GENERAL_ERROR, custom.GetDiagState());
            EXPECT_STREQ("08S01", custom.GetCustomState().GetCString());
        }

        TEST(ErrorExceptionTest, CopiesDoNotShareLaterResults)
        {
            TestMessageSource source;
            source.Add(SUPPORT_ERROR, "Key", u"formatted", 5);
            ErrorException first = MakeKeyed();
            const ErrorException copy(first);

            // The first exception formats; the copy made before keeps its own record.
            EXPECT_EQ(u"formatted", first.GetLocalizedMessage(&source, "en-US").GetAsPlatformWString());
            EXPECT_STREQ("formatted", first.what());
            EXPECT_STREQ(UNFORMATTED_KEY_ONLY, copy.what());
            EXPECT_FALSE(copy.HasPreformattedMessage());
            // Still 0 and not the 5 from the source, since the copy was made before the first
            // exception was formatted.
            EXPECT_EQ(0, copy.GetNativeErrorCode());

            // And the other way round: what the copy caches, the first does not see.
            ErrorException second = MakeKeyed();
            ErrorException secondCopy(second);
            // Reading what() fills the copy's own text before it is formatted, so both kinds of
            // cached result are covered.
            EXPECT_STREQ(UNFORMATTED_KEY_ONLY, secondCopy.what());
            EXPECT_EQ(u"formatted", secondCopy.GetLocalizedMessage(&source, "en-US").GetAsPlatformWString());
            EXPECT_STREQ(UNFORMATTED_KEY_ONLY, second.what());

            // Positions are per copy too.
            ErrorException positioned = MakeKeyed();
            ErrorException positionedCopy(positioned);
            // Changes the original only; the copy keeps -1, the value of an unset row.
            positioned.SetRowNumber(4);
            EXPECT_EQ(-1, positionedCopy.GetRowNumber());
        }

        // The first position set is kept, so code further up the call chain can offer its own row
        // without hiding the more exact one. Row 3 survives the plain call with 5 and gives way
        // only to the forced one. The column starts unset at -1, so it accepts 2 and then ignores
        // 9.
        TEST(ErrorExceptionTest, PositionsAreSetOnceUnlessForced)
        {
            ErrorException e(DIAG_GENERAL_ERROR, SUPPORT_ERROR, "Key", 3, -1);
            e.SetRowNumber(5);
            EXPECT_EQ(3, e.GetRowNumber());
            e.SetRowNumber(5, true);
            EXPECT_EQ(5, e.GetRowNumber());
            e.SetColumnNumber(2);
            EXPECT_EQ(2, e.GetColumnNumber());
            e.SetColumnNumber(9);
            EXPECT_EQ(2, e.GetColumnNumber());
        }

        TEST(ErrorExceptionTest, MessageParametersAsTexts)
        {
            // The second parameter is a null string, which must come back as null and still hold
            // its place in the list.
            const ErrorException e(
                DIAG_GENERAL_ERROR,
                SUPPORT_ERROR,
                "Key",
                LocalizableStringVecBuilder(2).AddParameter("a").AddParameter(LocalizableString()).GetParameters());
            EXPECT_TRUE(e.HasMessageParams());
            const std::vector<kelvo_wstring>& parameters = e.GetMessageParameters();
            // Stops here if the size is wrong, because the elements are indexed below.
            ASSERT_EQ(2u, parameters.size());
            EXPECT_EQ(u"a", parameters[0].GetAsPlatformWString());
            EXPECT_TRUE(parameters[1].IsNull());
            EXPECT_FALSE(MakeKeyed().HasMessageParams());
            EXPECT_TRUE(MakeKeyed().GetMessageParameters().empty());
        }

        // What the exception being handled turns into, for every kind of thrown value.
        struct CurrentRow
        {
            const char* m_kind;
            // A plain function pointer is enough, as the lambdas in the table capture nothing.
            void (*m_throw)();
            const char* m_message;
            bool m_preformatted;
        };

        // Expected messages are UTF-8, so the narrow text passes unchanged and the UTF-16 one is
        // converted: the accented letter becomes the bytes C3 A9. A type with no text of its own,
        // such as int, gets the fixed fallback.
        const CurrentRow s_current[] = {
            {"runtime_error", []() { throw std::runtime_error("x \xC3\xA9"); }, "x \xC3\xA9", true},
            {"bad_alloc", []() { throw std::bad_alloc(); }, "std::bad_alloc", true},
            {"std::string", []() { throw std::string("narrow"); }, "narrow", true},
            {"std::u16string", []() { throw std::u16string(u"wide \u00E9"); }, "wide \xC3\xA9", true},
            {"kelvo_wstring", []() { throw kelvo_wstring(u"ws"); }, "ws", true},
            {"const char*", []() { throw "text"; }, "text", true},
            {"const char16_t*", []() { throw u"u16"; }, "u16", true},
            {"int", []() { throw 42; }, "Unknown exception type.", true},
        };

        TEST(ErrorExceptionTest, CurrentExceptionOfEveryKind)
        {
            for (const CurrentRow& row : s_current)
            {
                SCOPED_TRACE(row.m_kind);
                try
                {
                    row.m_throw();
                }
                catch (...)
                {
                    // Has to run inside the catch block, while the thrown value is still the
                    // current exception.
                    const ErrorException e = ErrorException::GetCurrentExceptionAsErrorException();
                    EXPECT_EQ(DIAG_GENERAL_ERROR, e.GetDiagState());
                    EXPECT_EQ(-1, e.GetRowNumber());
                    EXPECT_EQ(-1, e.GetColumnNumber());
                    EXPECT_EQ(row.m_preformatted, e.HasPreformattedMessage());
                    EXPECT_EQ(0, e.GetNativeErrorCode());
                    EXPECT_STREQ(row.m_message, e.what());
                    EXPECT_EQ(row.m_message, GetCurrentExceptionMessage().GetAsUTF8());
                    // For these foreign exceptions the finished text sits where a keyed diagnostic
                    // has its key. The argument 9 is handed through as the native error code.
                    EXPECT_EQ(row.m_message, GetCurrentExceptionDiagnostic(9).GetMessageKey().GetAsUTF8());
                    EXPECT_EQ(9, GetCurrentExceptionDiagnostic(9).GetNativeErrorCode());
                }
            }
        }

        TEST(ErrorExceptionTest, CurrentErrorExceptionKeepsItsParts)
        {
            try
            {
                // An exception of the ErrorException family keeps its key and component and is not
                // flattened into a preformatted text.
                throw InvalidArgumentException(SupportError(KV_ERR_INVALID_ARG));
            }
            catch (...)
            {
                const ErrorException e = ErrorException::GetCurrentExceptionAsErrorException();
                EXPECT_EQ(u"InvalidArgument", e.GetMessageKeyOrText().GetAsPlatformWString());
                EXPECT_EQ(SUPPORT_ERROR, e.GetComponentId());
            }
            try
            {
                // A thrown LocalizableString is not an exception class and has no key of its own.
                // It is wrapped as the only parameter of a general message, so it can still be
                // localized later.
                throw LocalizableString(kelvo_wstring(u"inner"));
            }
            catch (...)
            {
                const LocalizableDiagnostic d = GetCurrentExceptionDiagnostic(0);
                EXPECT_EQ(u"WrapperMessage", d.GetMessageKey().GetAsPlatformWString());
                EXPECT_EQ(SUPPORT_ERROR, d.GetComponentId());
                ASSERT_EQ(1u, d.GetParameters().size());
                EXPECT_EQ(u"inner", d.GetParameters()[0].ToString().GetAsPlatformWString());
            }
        }

        TEST(ErrorExceptionTest, CurrentMessageLocalizedThroughASource)
        {
            TestMessageSource source;
            source.Add(SUPPORT_ERROR, "Key", u"localized", 1);
            try
            {
                throw MakeKeyed();
            }
            catch (...)
            {
                kelvo_wstring message;
                // Without a source the unformatted description is returned, not the substitute
                // text that GetLocalizedMessage gives for a null source. This call has to come
                // first, because the next one stores the localized text in the exception.
                GetCurrentExceptionMessageInto(message, nullptr, "");
                EXPECT_EQ(UNFORMATTED_KEY_ONLY, message.GetAsUTF8());
                GetCurrentExceptionMessageInto(message, &source, "en-US");
                EXPECT_EQ(u"localized", message.GetAsPlatformWString());
                // The handled exception itself now holds the formatted text.
                EXPECT_EQ(u"localized", GetCurrentExceptionMessage().GetAsPlatformWString());
            }
        }

        TEST(ErrorExceptionTest, ApplicationsReadNoAssertionText)
        {
            // A failed assertion names its source file and line: the application reads a
            // fixed text; every other exception keeps its message.
            const auto messageOf = [](const std::function<void()>& in_throw) {
                try
                {
                    in_throw();
                }
                catch (...)
                {
                    // Reads the message while the exception is being handled; after the catch
                    // block there would be nothing to ask about.
                    return GetCurrentExceptionMessageForApplication().GetAsUTF8();
                }
                // Reached only if the callable returns normally, so a missing throw shows up as a
                // clear mismatch. The explicit std::string keeps both return types of the lambda
                // the same.
                return std::string("nothing thrown");
            };
            const std::string assertion = messageOf([] { KELVO_ASSERT(1 + 1 == 3); });
            EXPECT_EQ("Internal error of the driver", assertion);
            EXPECT_EQ(std::string::npos, assertion.find(".cpp")) << assertion;
            // The text passed to the assertion is withheld too, not just the file and line.
            EXPECT_EQ("Internal error of the driver", messageOf([] { KELVO_ASSERT_MSG(false, "%s", "x"); }));
            EXPECT_EQ("boom", messageOf([] { throw std::runtime_error("boom"); }));
            EXPECT_EQ(UNFORMATTED_KEY_ONLY, messageOf([] { throw MakeKeyed(); }));
            // Nor through the diagnostic of the exception being handled.
            try
            {
                // Goes through the conversion to ErrorException, a second way by which the
                // assertion text could reach the application.
                KELVO_ASSERT(1 + 1 == 3);
            }
            catch (...)
            {
                EXPECT_EQ("Internal error of the driver",
                          ErrorException::GetCurrentExceptionAsErrorException().GetMessageText().GetAsUTF8());
            }
            // The exception itself still says where it failed, for the trace.
            try
            {
                KELVO_ASSERT(false);
            }
            catch (const AssertionFailure& in_failure)
            {
                // Only what() on the caught AssertionFailure names the file, so logging code must
                // read it from there and not from the converted message.
                EXPECT_NE(std::string::npos, std::string(in_failure.what()).find("ErrorExceptionTest.cpp"));
            }
        }

        // The quote inside the text gets a backslash and the whole is put in quotes: a"b becomes
        // "a\"b". A null string yields just the two quotes.
        TEST(ErrorExceptionTest, QuoteAndEscape)
        {
            EXPECT_EQ(u"\"a\\\"b\"", QuoteAndEscape(u"a\"b").GetAsPlatformWString());
            EXPECT_EQ(u"\"\"", QuoteAndEscape(kelvo_wstring()).GetAsPlatformWString());
        }

        TEST(ErrorExceptionTest, SubclassesCarryTheirTableRows)
        {
            // The braces are needed: with parentheses this line would declare a function that
            // takes a SupportError.
            const SupportException support{SupportError(KV_ERR_NUMERIC_VAL_OUT_OF_RANGE)};
            EXPECT_EQ(DIAG_NUM_VAL_OUT_OF_RANGE, support.GetDiagState());
            EXPECT_EQ(u"NumericValOutOfRange", support.GetMessageKeyOrText().GetAsPlatformWString());

            // Only the key is given here; state and component come from the constructor's
            // defaults.
            const ProductException product(kelvo_wstring(u"InvalidFileName"));
            EXPECT_EQ(DIAG_GENERAL_ERROR, product.GetDiagState());
            EXPECT_EQ(SUPPORT_ERROR, product.GetComponentId());

            // The last two arguments are row and column, in that order.
            const CallbackException callback(DSI_ERROR, "Key", 2, 3);
            EXPECT_EQ(DIAG_GENERAL_ERROR, callback.GetDiagState());
            EXPECT_EQ(2, callback.GetRowNumber());
            EXPECT_EQ(3, callback.GetColumnNumber());
            EXPECT_FALSE(callback.HasCustomState());
        }

        // Each helper throws the contents of the source exception as another type. Results that
        // exist before the copy are shared, in contrast to those computed afterwards, which stay
        // with the exception that made them.
        TEST(ErrorExceptionTest, CopyAndThrowKeepsTheSharedMessage)
        {
            SupportException source(SupportError(KV_ERR_PREC_EXCEEDED), LocalizableStringVecBuilder(1).AddParameter("40").GetParameters());
            // Called before the copy so that the text already exists. The comparison below is
            // between addresses and expects the thrown copy to return this very buffer.
            const char* text = source.what();
            try
            {
                ThrowBadPrecisionException(source);
            }
            catch (const BadTypeMetadataException& e)
            {
                // Caught through the base class, so the cast checks that the exact type was thrown
                // and not a plain BadTypeMetadataException.
                EXPECT_NE(nullptr, dynamic_cast<const BadPrecisionException*>(&e));
                // Both diagnostics must point to the same implementation object, which means the
                // message was not duplicated.
                EXPECT_EQ(source.GetLocalizableDiagnostic().GetImpl(), e.GetLocalizableDiagnostic().GetImpl());
                EXPECT_EQ(text, e.what());
            }
            EXPECT_THROW(ThrowBadScaleException(source), BadScaleException);
            EXPECT_THROW(ThrowInvalidTypeConversionException(source), InvalidTypeConversionException);
            // This check would also accept a derived class, as the macro catches by reference to
            // the named type.
            EXPECT_THROW(ThrowErrorException(source), ErrorException);
        }

        // Logs one exception to three targets: a logger at error level, one that is switched off,
        // and a null pointer. Only the first may receive an entry, and the null logger must be
        // tolerated without a crash.
        TEST(ErrorExceptionTest, LogCurrentExceptionGoesToTheErrorLog)
        {
            KelvoTest::RecordingLogger logger(LOG_ERROR);
            KelvoTest::RecordingLogger quiet(LOG_WARNING);
            quiet.SetLogLevel(LOG_OFF);
            try
            {
                throw std::runtime_error("boom");
            }
            catch (...)
            {
                KELVO_LOG_CURRENT_EXCEPTION(&logger, "Kelvo::Support", "Test");
                KELVO_LOG_CURRENT_EXCEPTION(&quiet, "Kelvo::Support", "Test");
                KELVO_LOG_CURRENT_EXCEPTION(nullptr, "Kelvo::Support", "Test");
            }
            const auto entries = logger.Entries();
            // Stops on a wrong count, since the first entry is read below.
            ASSERT_EQ(1u, entries.size());
            // The exception arrives through its own logging operation and not as a formatted error
            // line.
            EXPECT_EQ("LogErrorException", entries[0].m_operation);
            // TestBody is the name GoogleTest gives the function behind a test, so the macro takes
            // the function name from where it stands. The namespace and class are those passed in.
            EXPECT_EQ("Kelvo::Support::Test::TestBody: boom",
                      entries[0].m_namespace + "::" + entries[0].m_className + "::" + entries[0].m_functionName +
                          ": " + entries[0].m_message);
            EXPECT_EQ(0u, quiet.Count());
        }
    }
}
