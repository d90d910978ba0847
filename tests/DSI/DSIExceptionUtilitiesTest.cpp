/*
 * Checks how DSI exceptions carry and format their messages, and what two throwing helpers of
 * DSIExceptionUtilities raise. The message tests build exceptions directly, while the helper tests
 * go through Catch, which hands back a copy of the thrown exception. The last test also reads the
 * trace written around the throw, at level 0 and at level 1.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIException.h"
#include "DSI/DSIExceptionUtilities.h"
#include "Support/MessageComponents.h"
#include "Support/SupportTestHelpers.h"
#include "Support/TestMessageSource.h"
#include "Support/TraceCapture.h"

using namespace Kelvo::DSI;
using Kelvo::Support::DiagState;
using Kelvo::Support::ErrorException;
using Kelvo::Support::LocalizableDiagnostic;
using Kelvo::Support::SQLState;
using Kelvo::Support::TestHelpers::MessageParametersOf;
using Kelvo::Support::TestHelpers::TestMessageSource;

namespace
{
    // Copies the code into a std::string before the temporary SQLState is destroyed. This also
    // makes EXPECT_EQ compare characters, where two char pointers would be compared by address.
    std::string SqlStateOf(const ErrorException& in_exception)
    {
        return SQLState(in_exception.GetDiagState()).GetCString();
    }

    // Returns the exception by value, so it outlives the handler. Exceptions of other types are
    // not caught here and end the test as a failure.
    template <typename TCall>
    DSIException Catch(TCall in_call)
    {
        try
        {
            in_call();
        }
        catch (const DSIException& in_exception)
        {
            return in_exception;
        }
        // ADD_FAILURE is used because the fatal macros return without a value, which a function
        // with a result does not allow. The placeholder returned next only satisfies the return
        // type.
        ADD_FAILURE() << "no DSIException";
        return DSIException(true, kelvo_wstring(u"none"), DSI_INVALID_ERRORCODE);
    }

    TEST(DSIExceptionMessageTest, ParametersAreLiteralsPutInOrder)
    {
        const DSIException exception(
            Kelvo::Support::DIAG_GENERAL_ERROR, kelvo_wstring(u"TwoParams"),
            std::vector<kelvo_wstring>{kelvo_wstring(u"first %1%"), kelvo_wstring(u"second")}, 3, 4);
        EXPECT_EQ(Kelvo::Support::DSI_ERROR, exception.GetComponentId());
        EXPECT_EQ((std::vector<std::string>{"first %1%", "second"}), MessageParametersOf(exception));
        EXPECT_EQ(3, exception.GetRowNumber());
        EXPECT_EQ(4, exception.GetColumnNumber());

        TestMessageSource source;
        source.Add(Kelvo::Support::DSI_ERROR, "TwoParams", u"<%1%|%2%>", 7);
        // Substitution does not scan inserted text again: the %1% inside the first parameter stays
        // as it is, so <%1%|%2%> gives <first %1%|second>.
        EXPECT_EQ(kelvo_wstring(u"<first %1%|second>"), exception.GetLocalizedMessage(&source, "en-US"));
    }

    TEST(DSIExceptionMessageTest, MovedMessageLeavesTheCallerEmptyAndCopiesShareIt)
    {
        LocalizableDiagnostic message(Kelvo::Support::DSI_ERROR, kelvo_wstring(u"Moved"));
        // The address is noted before the move, since the message no longer holds it afterwards.
        const void* const implementation = message.GetImpl();
        const DSIException exception(Kelvo::Support::DIAG_INVALID_AUTH_SPEC, std::move(message));
        EXPECT_EQ(nullptr, message.GetImpl());
        EXPECT_EQ(implementation, exception.GetLocalizableDiagnostic().GetImpl());
        const DSIException copy(exception);
        // Copying an exception, as Catch does, shares the message implementation and does not
        // duplicate it.
        EXPECT_EQ(implementation, copy.GetLocalizableDiagnostic().GetImpl());
        EXPECT_EQ("28000", SqlStateOf(copy));
    }

    TEST(DSIExceptionUtilitiesTest, RequiredSettingNotFoundNamesTheSetting)
    {
        const DSIException exception = Catch([] { DSIExceptionUtilities::DSIThrowRequiredSettingNotFound(kelvo_wstring(u"UID")); });
        EXPECT_EQ("28000", SqlStateOf(exception));
        EXPECT_EQ(kelvo_wstring(u"DSIReqSettingNotFound"), exception.GetLocalizableDiagnostic().GetMessageKey());
        EXPECT_EQ(Kelvo::Support::DSI_ERROR, exception.GetComponentId());
        EXPECT_EQ((std::vector<std::string>{"UID"}), MessageParametersOf(exception));
    }

    TEST(DSIExceptionUtilitiesTest, FunctionNotSupportedIsTracedOnlyWhenTracing)
    {
        {
            // The inner scope ends this capture before the one at level 1 begins.
            KelvoTest::TraceCapture trace(0);
            const DSIException exception = Catch([] { DSIExceptionUtilities::DSIThrowFunctionNotSupportedException(); });
            EXPECT_EQ("HYC00", SqlStateOf(exception));
            EXPECT_EQ(kelvo_wstring(u"FuncNotSupported"), exception.GetLocalizableDiagnostic().GetMessageKey());
            EXPECT_TRUE(exception.GetMessageParameters().empty());
            EXPECT_EQ("", trace.Text());
        }
        KelvoTest::TraceCapture trace(1);
        // Without a readable capture the trace text cannot be checked, so the rest is skipped; the
        // level 0 checks have already run.
        if (!trace.Available())
        {
            GTEST_SKIP() << "the trace goes to standard error";
        }
        Catch([] { DSIExceptionUtilities::DSIThrowFunctionNotSupportedException(); });
        EXPECT_NE(std::string::npos, trace.Text().find("Throwing: DSIException(")) << trace.Text();
    }
}
