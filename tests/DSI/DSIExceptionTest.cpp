/*
 * Checks the ways to build a DSIException: from a message key, from a ready diagnostic and from
 * literal text. The exceptions are built directly, without being thrown, and their state,
 * component, parameters and position are read back. A form that is given no state reports the
 * general error state.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIException.h"
#include "Support/SQLState.h"
#include "Support/SupportTestHelpers.h"

namespace
{
    using Kelvo::DSI::DSI_INVALID_ERRORCODE;
    using Kelvo::DSI::DSIException;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::LocalizableDiagnostic;

    using Kelvo::Support::TestHelpers::MessageParametersOf;

    TEST(DSIExceptionTest, KeyFormsUseTheDsiComponentAndKeepParameterOrder)
    {
        const DSIException general(kelvo_wstring(u"InvalidConnStr"), {kelvo_wstring(u"a"), kelvo_wstring(u"b")});
        EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, general.GetDiagState());
        EXPECT_STREQ("HY000", Kelvo::Support::SQLState(general.GetDiagState()).GetCString());
        EXPECT_EQ(Kelvo::Support::DSI_ERROR, general.GetComponentId());
        // Order matters because the placeholders in a message text refer to parameters by number.
        EXPECT_EQ((std::vector<std::string>{"a", "b"}), MessageParametersOf(general));
        EXPECT_EQ(-1, general.GetRowNumber());
        EXPECT_EQ(-1, general.GetColumnNumber());

        // Row 3 and column 4 differ, so swapping the two arguments on their way into the exception
        // would show.
        const DSIException stated(Kelvo::Support::DIAG_INVALID_AUTH_SPEC, kelvo_wstring(u"DSIReqSettingNotFound"),
                                  {kelvo_wstring(u"UID")}, 3, 4);
        EXPECT_STREQ("28000", Kelvo::Support::SQLState(stated.GetDiagState()).GetCString());
        EXPECT_EQ("DSIReqSettingNotFound", stated.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
        EXPECT_EQ((std::vector<std::string>{"UID"}), MessageParametersOf(stated));
        EXPECT_EQ(3, stated.GetRowNumber());
        EXPECT_EQ(4, stated.GetColumnNumber());

        const DSIException bare(Kelvo::Support::DIAG_OPTL_FEAT_NOT_IMPLD, kelvo_wstring(u"FuncNotSupported"));
        EXPECT_STREQ("HYC00", Kelvo::Support::SQLState(bare.GetDiagState()).GetCString());
        EXPECT_FALSE(bare.HasMessageParams());
    }

    TEST(DSIExceptionTest, DiagnosticFormsKeepTheGivenMessage)
    {
        const LocalizableDiagnostic message(Kelvo::Support::SQL_ENGINE_ERROR, kelvo_wstring(u"SomeKey"));
        const DSIException general(message);
        EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, general.GetDiagState());
        // The component comes from the diagnostic that was passed in; the key forms set DSI_ERROR
        // instead.
        EXPECT_EQ(Kelvo::Support::SQL_ENGINE_ERROR, general.GetComponentId());

        const DSIException stated(Kelvo::Support::DIAG_OPTL_FEAT_NOT_IMPLD, message, 1, 2);
        EXPECT_EQ(Kelvo::Support::DIAG_OPTL_FEAT_NOT_IMPLD, stated.GetDiagState());
        EXPECT_EQ("SomeKey", stated.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8());
        EXPECT_EQ(1, stated.GetRowNumber());
    }

    TEST(DSIExceptionTest, LiteralTextIsNeverLookedUp)
    {
        // The leading true selects the literal form, where the string is the message itself and
        // not a key.
        const DSIException literal(true, kelvo_wstring(u"Cannot create XML parser."), DSI_INVALID_ERRORCODE);
        EXPECT_EQ(Kelvo::Support::DIAG_GENERAL_ERROR, literal.GetDiagState());
        EXPECT_TRUE(literal.HasPreformattedMessage());
        EXPECT_EQ("Cannot create XML parser.", literal.GetMessageText().GetAsUTF8());
        // With a null message source there is nothing to look a key up in, so the text has to come
        // from the exception alone.
        EXPECT_EQ("Cannot create XML parser.", literal.GetLocalizedMessage(nullptr, "en-US").GetAsUTF8());
        // DSI_INVALID_ERRORCODE, passed in above, reads back as -1.
        EXPECT_EQ(-1, literal.GetNativeErrorCode());
    }
}
