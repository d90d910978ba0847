/*
 * Runs one table of posting calls against two listeners and compares what arrives, as text, with
 * what each row expects. Keeper turns a posting into a string through Describe and stores it;
 * Relay sends the posting on with PostTo instead. The first test aims each call at a Keeper, the
 * second at a Relay in front of a Keeper, and both expect the same string. A change to the format
 * in Describe therefore means changing the expected strings in Cases() as well.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"
#include "Support/PostingWarningListener.h"

using namespace Kelvo::Support;

namespace
{
    // The native error code this test's listeners give finished texts.
    constexpr std::int32_t TEXT_NATIVE_ERROR = -7;

    // What a listener records of a posting: its kind, the exception made of it and the state
    // it would be posted with as a warning.
    std::string Describe(const WarningPosting& in_posting)
    {
        // The native code given here may appear only for finished texts. Those rows expect
        // native=-7, while the rows with a key or a whole exception expect native=0, so a code
        // applied to the wrong form shows up.
        const ErrorException made = in_posting.MakeException(TEXT_NATIVE_ERROR);
        std::string text = in_posting.IsError() ? "error" : "warning";
        text += std::string(" diag=") + GetDiagStateName(made.GetDiagState());
        // The dash stands for no custom state, as in the rows built from a DiagState; the custom
        // state is read only when there is one.
        text += std::string(" custom=") + (made.HasCustomState() ? made.GetCustomState().GetCString() : "-");
        text += " component=" + std::to_string(made.GetComponentId());
        // For a finished text this is the text itself, so "key=A finished text" goes together with
        // "text=yes".
        text += " key=" + made.GetMessageKeyOrText().GetAsUTF8();
        text += " params=" + std::to_string(made.GetMessageParameters().size());
        text += std::string(" text=") + (made.HasPreformattedMessage() ? "yes" : "no");
        text += " native=" + std::to_string(made.GetNativeErrorCode());
        text += " at=" + std::to_string(made.GetRowNumber()) + "," + std::to_string(made.GetColumnNumber());
        // The state a warning is posted with can differ from the exception's own.
        // PostWarning(POSTED, DIAG_OPT_VAL_CHANGED) gives diag=DIAG_FRACTIONAL_TRUNC but
        // as=DIAG_OPT_VAL_CHANGED; in the other rows the two are equal. It is asked of errors too,
        // where it gives the exception's state.
        text += std::string(" as=") + GetDiagStateName(in_posting.WarningState(made));
        return text;
    }

    // Keeps the description of every posting it receives.
    class Keeper : public PostingWarningListener
    {
    public:
        const kelvo_string& GetLocale() const override
        {
            return m_locale;
        }

        void SetLocale(const kelvo_string& in_locale) override
        {
            m_locale = in_locale;
        }

        // Descriptions in order of arrival, public so that the tests can read them.
        std::vector<std::string> m_kept;

    protected:
        void Post(const WarningPosting& in_posting) override
        {
            // The posting is described at once and only the string is kept, so nothing stored here
            // depends on the posting or its arguments after the call returns.
            m_kept.push_back(Describe(in_posting));
        }

    private:
        kelvo_string m_locale = "en-US";
    };

    // Passes every posting on to another listener.
    class Relay : public Keeper
    {
    public:
        explicit Relay(IWarningListener& io_target) : m_target(io_target)
        {
        }

    protected:
        void Post(const WarningPosting& in_posting) override
        {
            // Replaces the recording of Keeper, so the relay's own m_kept stays empty and only the
            // target can show what was posted.
            in_posting.PostTo(m_target);
        }

    private:
        // Not owned. The target must outlive the relay, which the test ensures by declaring the
        // receiver first.
        IWarningListener& m_target;
    };

    struct Case
    {
        const char* m_operation;
        // Takes the interface, so the same call can be aimed at a Keeper or at a Relay.
        std::function<void(IWarningListener&)> m_post;
        const char* m_expected;
    };

    // These constants have namespace scope, so the lambdas in the table can use them without
    // capturing anything.
    const kelvo_wstring KEY(u"SomeKey");
    const kelvo_wstring TEXT(u"A finished text");
    const std::vector<LocalizableString> PARAMS{LocalizableString(kelvo_wstring(u"one")),
                                                LocalizableString(kelvo_wstring(u"two"))};
    // None of the diagnostic states reports HY888, so it can only come from the custom state. The
    // rows that use it expect DIAG_GENERAL_ERROR as the diagnostic state, for warnings as well as
    // errors.
    const SQLState CUSTOM("HY888");
    // The calls that post this exception pass no component, key or position, so 9, PostedKey and
    // 5,6 in their expected strings must come from the exception itself.
    const ErrorException POSTED(DIAG_FRACTIONAL_TRUNC, 9, kelvo_wstring(u"PostedKey"), 5, 6);

    // Every operation of the listener, each with a state, a key or a text and a position of
    // its own, so that the wrong form or a lost argument shows in the description.
    const std::vector<Case>& Cases()
    {
        // Built on the first call and shared by both tests. Row and column differ in each row, so
        // swapping them is visible: a call with 1, 2 would read "at=2,1" instead of "at=1,2".
        static const std::vector<Case> cases = {
            {"PostError(exception)", [](IWarningListener& l) { l.PostError(POSTED); },
             "error diag=DIAG_FRACTIONAL_TRUNC custom=- component=9 key=PostedKey params=0 text=no native=0 at=5,6 "
             "as=DIAG_FRACTIONAL_TRUNC"},
            {"PostError(SQLState, key)", [](IWarningListener& l) { l.PostError(CUSTOM, 3, KEY, 1, 2); },
             "error diag=DIAG_GENERAL_ERROR custom=HY888 component=3 key=SomeKey params=0 text=no native=0 at=1,2 "
             "as=DIAG_GENERAL_ERROR"},
            {"PostError(SQLState, key, params)", [](IWarningListener& l) { l.PostError(CUSTOM, 3, KEY, PARAMS, 2, 3); },
             "error diag=DIAG_GENERAL_ERROR custom=HY888 component=3 key=SomeKey params=2 text=no native=0 at=2,3 "
             "as=DIAG_GENERAL_ERROR"},
            {"PostError(DiagState, key)", [](IWarningListener& l) { l.PostError(DIAG_ERR_IN_ROW, 4, KEY, 3, 4); },
             "error diag=DIAG_ERR_IN_ROW custom=- component=4 key=SomeKey params=0 text=no native=0 at=3,4 "
             "as=DIAG_ERR_IN_ROW"},
            {"PostError(DiagState, key, params)",
             [](IWarningListener& l) { l.PostError(DIAG_ERR_IN_ROW, 4, KEY, PARAMS, 4, 5); },
             "error diag=DIAG_ERR_IN_ROW custom=- component=4 key=SomeKey params=2 text=no native=0 at=4,5 "
             "as=DIAG_ERR_IN_ROW"},
            {"PostErrorText(SQLState)", [](IWarningListener& l) { l.PostErrorText(CUSTOM, TEXT, 5, 6); },
             "error diag=DIAG_GENERAL_ERROR custom=HY888 component=0 key=A finished text params=0 text=yes native=-7 "
             "at=5,6 as=DIAG_GENERAL_ERROR"},
            {"PostErrorText(DiagState)", [](IWarningListener& l) { l.PostErrorText(DIAG_ERR_IN_ROW, TEXT, 6, 7); },
             "error diag=DIAG_ERR_IN_ROW custom=- component=0 key=A finished text params=0 text=yes native=-7 at=6,7 "
             "as=DIAG_ERR_IN_ROW"},
            {"PostWarning(exception, state)",
             [](IWarningListener& l) { l.PostWarning(POSTED, DIAG_OPT_VAL_CHANGED); },
             "warning diag=DIAG_FRACTIONAL_TRUNC custom=- component=9 key=PostedKey params=0 text=no native=0 at=5,6 "
             "as=DIAG_OPT_VAL_CHANGED"},
            {"PostWarningText(DiagState)",
             [](IWarningListener& l) { l.PostWarningText(DIAG_STR_RIGHT_TRUNC_WARNING, TEXT, 7, 8); },
             "warning diag=DIAG_STR_RIGHT_TRUNC_WARNING custom=- component=0 key=A finished text params=0 text=yes "
             "native=-7 at=7,8 as=DIAG_STR_RIGHT_TRUNC_WARNING"},
            {"PostWarningText(SQLState)", [](IWarningListener& l) { l.PostWarningText(CUSTOM, TEXT, 8, 9); },
             "warning diag=DIAG_GENERAL_ERROR custom=HY888 component=0 key=A finished text params=0 text=yes "
             "native=-7 at=8,9 as=DIAG_GENERAL_ERROR"},
            {"PostWarning(SQLState, key)", [](IWarningListener& l) { l.PostWarning(CUSTOM, 5, KEY, 9, 10); },
             "warning diag=DIAG_GENERAL_ERROR custom=HY888 component=5 key=SomeKey params=0 text=no native=0 at=9,10 "
             "as=DIAG_GENERAL_ERROR"},
            {"PostWarning(SQLState, key, params)",
             [](IWarningListener& l) { l.PostWarning(CUSTOM, 5, KEY, PARAMS, 10, 11); },
             "warning diag=DIAG_GENERAL_ERROR custom=HY888 component=5 key=SomeKey params=2 text=no native=0 "
             "at=10,11 as=DIAG_GENERAL_ERROR"},
            {"PostWarning(DiagState, key, params)",
             [](IWarningListener& l) { l.PostWarning(DIAG_OPT_VAL_CHANGED, 6, KEY, PARAMS, 11, 12); },
             "warning diag=DIAG_OPT_VAL_CHANGED custom=- component=6 key=SomeKey params=2 text=no native=0 at=11,12 "
             "as=DIAG_OPT_VAL_CHANGED"},
            {"PostWarning(exception)", [](IWarningListener& l) { l.PostWarning(POSTED); },
             "warning diag=DIAG_FRACTIONAL_TRUNC custom=- component=9 key=PostedKey params=0 text=no native=0 at=5,6 "
             "as=DIAG_FRACTIONAL_TRUNC"},
            {"PostWarning(DiagState, key)",
             [](IWarningListener& l) { l.PostWarning(DIAG_OPT_VAL_CHANGED, 6, KEY, 12, 13); },
             "warning diag=DIAG_OPT_VAL_CHANGED custom=- component=6 key=SomeKey params=0 text=no native=0 at=12,13 "
             "as=DIAG_OPT_VAL_CHANGED"},
        };
        return cases;
    }

    // Each operation arrives as one posting that makes the exception its arguments describe.
    TEST(PostingWarningListenerTest, EveryOperationIsOnePostingOfItsArguments)
    {
        for (const Case& c : Cases())
        {
            SCOPED_TRACE(c.m_operation);
            // A new listener for each row, so that the count below is about this call alone.
            Keeper keeper;
            c.m_post(keeper);
            // An assertion that ends the test, because m_kept[0] must not be read from an empty
            // vector. It also fails when one call results in two postings.
            ASSERT_EQ(1u, keeper.m_kept.size());
            EXPECT_EQ(c.m_expected, keeper.m_kept[0]);
        }
    }

    // A posting passed on reaches the operation it came through, with all its arguments: the
    // receiver sees the posting the sender saw.
    TEST(PostingWarningListenerTest, PassedOnPostingsArriveThroughTheirOwnOperation)
    {
        for (const Case& c : Cases())
        {
            SCOPED_TRACE(c.m_operation);
            Keeper receiver;
            Relay relay(receiver);
            c.m_post(relay);
            ASSERT_EQ(1u, receiver.m_kept.size());
            // The expected string is the one for a direct call. If the relay lost the parameters
            // on the way, for example, the row would read params=0 where params=2 is expected.
            EXPECT_EQ(c.m_expected, receiver.m_kept[0]);
        }
    }
}
