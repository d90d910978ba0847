/*
 * Checks a listener that takes the place of a statement's registered warning listener, holds back
 * posted errors and lets warnings through. The fixture joins three objects: a holder that plays
 * the statement, a recording listener registered in it, and the interceptor under test, which
 * knows just the holder. Attach puts the interceptor into the holder, so code that asks the
 * statement for its listener reaches the interceptor. Held errors leave either through TakePending
 * or, at Detach, through the original listener. Attach and Detach must alternate, and Attach needs
 * a listener already registered.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSI/DSIException.h"
#include "DSI/IWarningSource.h"
#include "DSI/InterceptingWarningListener.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using Kelvo::Support::Testing::RecordingWarningListener;

namespace
{
    // A handle object that keeps only its registered listener.
    class ListenerHolder : public IWarningSource
    {
    public:
        SharedPtr<DSIMessageSource> GetMessageSource() override
        {
            return SharedPtr<DSIMessageSource>();
        }

        IWarningListener* GetWarningListener() override
        {
            return m_listener;
        }

        void RegisterWarningListener(IWarningListener* in_listener) override
        {
            m_listener = in_listener;
        }

    private:
        // Not owned. It stays null until a listener is registered, the state that AttachRules uses
        // for its bare holder.
        IWarningListener* m_listener = nullptr;
    };

    class InterceptingWarningListenerTest : public ::testing::Test
    {
    protected:
        // The interceptor is built while the holder has no listener yet, because m_own is
        // registered in the body. It therefore has to ask the statement for the listener later,
        // not in its constructor.
        InterceptingWarningListenerTest() : m_interceptor(&m_statement)
        {
            m_statement.RegisterWarningListener(&m_own);
        }

        // Declared before the interceptor, which keeps a pointer to it: members are destroyed in
        // reverse order, so the holder outlives the interceptor.
        ListenerHolder m_statement;
        RecordingWarningListener m_own;
        InterceptingWarningListener m_interceptor;
    };

    TEST_F(InterceptingWarningListenerTest, AttachedHoldsErrorsAndPassesWarnings)
    {
        m_interceptor.Attach();
        EXPECT_EQ(&m_interceptor, m_statement.GetWarningListener());

        // Posting through the interface obtained from the statement takes the same route as code
        // that knows nothing of the interceptor.
        IWarningListener& posted = *m_statement.GetWarningListener();
        posted.PostError(DIAG_GENERAL_ERROR, DSI_ERROR, kelvo_wstring(u"KeyOne"), 1, 2);
        posted.PostError(SQLState("42S02"), DSI_ERROR, kelvo_wstring(u"KeyTwo"), {LocalizableString(kelvo_wstring(u"p"))}, -1, -1);
        posted.PostErrorText(DIAG_GENERAL_ERROR, kelvo_wstring(u"plain text"), -1, -1);
        posted.PostError(DSIException(kelvo_wstring(u"KeyThree"), {}));
        posted.PostWarning(DIAG_GENERAL_WARNING, DSI_ERROR, kelvo_wstring(u"Careful"), -1, -1);

        // The warning went through at once, the errors are held.
        const std::vector<std::string> own = m_own.Take();
        // Five posts, but one recorded entry. The assertion ends the test before own[0] could be
        // read from an empty vector.
        ASSERT_EQ(1u, own.size());
        EXPECT_NE(std::string::npos, own[0].find("warning 01000"));
        ASSERT_TRUE(m_interceptor.HasPending());

        // The errors come out in the order they were posted, whichever overload took them, and the
        // call leaves nothing pending.
        const std::vector<ErrorException> pending = m_interceptor.TakePending();
        ASSERT_EQ(4u, pending.size());
        EXPECT_EQ(kelvo_wstring(u"KeyOne"), pending[0].GetLocalizableDiagnostic().GetMessageKey());
        EXPECT_EQ(1, pending[0].GetRowNumber());
        EXPECT_EQ(2, pending[0].GetColumnNumber());
        EXPECT_EQ(std::string("42S02"), pending[1].GetCustomState().GetCString());
        // An error posted as text is checked by its message text, while the others are checked by
        // message key or state.
        EXPECT_EQ(kelvo_wstring(u"plain text"), pending[2].GetMessageText());
        EXPECT_EQ(kelvo_wstring(u"KeyThree"), pending[3].GetLocalizableDiagnostic().GetMessageKey());
        EXPECT_FALSE(m_interceptor.HasPending());

        m_interceptor.Detach();
        EXPECT_EQ(&m_own, m_statement.GetWarningListener());
        // The four errors were taken before Detach, so none may reach the original listener now.
        // The earlier Take already removed the warning from the recorder.
        EXPECT_TRUE(m_own.Take().empty());
    }

    TEST_F(InterceptingWarningListenerTest, DetachForwardsLeftoversLastFirst)
    {
        m_interceptor.Attach();
        m_interceptor.PostError(DIAG_GENERAL_ERROR, DSI_ERROR, kelvo_wstring(u"Early"), -1, -1);
        m_interceptor.PostError(DIAG_GENERAL_ERROR, DSI_ERROR, kelvo_wstring(u"Late"), -1, -1);
        m_interceptor.Detach();

        const std::vector<std::string> own = m_own.Take();
        ASSERT_EQ(2u, own.size());
        // The error posted last arrives first, the reverse of the order in which TakePending
        // returns errors.
        EXPECT_NE(std::string::npos, own[0].find("Late"));
        EXPECT_NE(std::string::npos, own[1].find("Early"));
        EXPECT_FALSE(m_interceptor.IsAttached());
    }

    TEST_F(InterceptingWarningListenerTest, DetachedPassesEverything)
    {
        // No Attach came before, so the error goes straight to m_own and nothing is held.
        m_interceptor.PostError(DIAG_GENERAL_ERROR, DSI_ERROR, kelvo_wstring(u"Direct"), -1, -1);
        EXPECT_EQ(1u, m_own.Take().size());
        EXPECT_FALSE(m_interceptor.HasPending());
        EXPECT_EQ(std::string("en-US"), m_interceptor.GetLocale());
        m_interceptor.SetLocale("de-DE"); // ignored
    }

    TEST_F(InterceptingWarningListenerTest, AttachRules)
    {
        m_interceptor.Attach();
        EXPECT_THROW(m_interceptor.Attach(), std::runtime_error);
        m_interceptor.Detach();
        EXPECT_THROW(m_interceptor.Detach(), std::runtime_error);

        // A statement without a listener cannot run a batch.
        ListenerHolder bare;
        InterceptingWarningListener interceptor(&bare);
        EXPECT_THROW(interceptor.Attach(), std::runtime_error);
        // A refused Attach must leave the statement as it was: its listener is still null, not the
        // interceptor.
        EXPECT_EQ(nullptr, bare.GetWarningListener());
        EXPECT_FALSE(interceptor.IsAttached());
    }

    TEST_F(InterceptingWarningListenerTest, LocaleFollowsTheStatement)
    {
        m_own.SetLocale("fr-FR");
        m_interceptor.Attach();
        EXPECT_EQ(std::string("fr-FR"), m_interceptor.GetLocale());
        // Setting the locale already in use is accepted while attached; a different one throws.
        m_interceptor.SetLocale("fr-FR");
        try
        {
            m_interceptor.SetLocale("ja-JP");
            FAIL();
        }
        catch (const std::runtime_error& e)
        {
            // A search instead of a comparison, so text around the sentence does not matter.
            EXPECT_NE(std::string::npos,
                      std::string(e.what()).find("Attempting to change statement WarningListener locale from "
                                                 "\"fr-FR\" to \"ja-JP\" during IStatement::ExecuteBatch()."));
        }
        // The refused locale change leaves the interceptor attached, so Detach must still succeed.
        m_interceptor.Detach();
    }
}
