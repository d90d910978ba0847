/*
 * Checks diagnostics that carry a message key, a component and parameters, and get their text only
 * when a message source is supplied. A builder collects the parameters and `Build` turns them into
 * a diagnostic; `Format` then loads the message for a locale and fills the parameters in,
 * localizing nested diagnostics on the way. Preformatted and moved-from diagnostics are the two
 * kinds that need no source. The tests also fix the descriptive text of `ToString` and the rule
 * that a builder is used up by a plain `Build`.
 */
#include "Support/LocalizableDiagnostic.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Support/Exceptions/InvalidOperationException.h"
#include "Support/LocalizableDiagnosticBuilder.h"
#include "Support/LocalizableStringVecBuilder.h"
#include "Support/MessageComponents.h"
#include "Support/SupportTestHelpers.h"
#include "Support/TestMessageSource.h"

namespace Kelvo::Support
{
    namespace
    {
        using TestHelpers::Describe;
        using TestHelpers::TestMessageSource;

        // The framework creates a new fixture object for each test, so the messages, the load
        // count and the last locale of the source start afresh.
        class LocalizableDiagnosticTest : public ::testing::Test
        {
        protected:
            void SetUp() override
            {
                // `%1%` and `%2%` name parameters by position, counted from 1. The last argument
                // is the native error code that comes back with the text.
                m_source.Add(SUPPORT_ERROR, "FileOpenFailed", u"Cannot open %1%: %2%.", 1001);
                m_source.Add(SUPPORT_ERROR, "Reason", u"access denied for %1%", 1002);
                m_source.Add(DSI_ERROR, "Plain", u"A plain message.", 2001);
            }

            TestMessageSource m_source;
        };

        TEST_F(LocalizableDiagnosticTest, ParametersAreFilledInByTheMessageSource)
        {
            // The second parameter is itself a diagnostic: it is localized through the same
            // source and locale before it is put in.
            const LocalizableDiagnostic reason =
                LocalizableDiagnosticBuilder(SUPPORT_ERROR, "Reason", 1).AddParameter("alice").Build();
            // The path goes into `%1%` and the nested diagnostic into `%2%`. The nested one first
            // becomes "access denied for alice", with its own `%1%` filled from its own parameter.
            const LocalizableDiagnostic diagnostic = LocalizableDiagnosticBuilder(SUPPORT_ERROR, "FileOpenFailed", 2)
                                                         .AddParameter(u"/tmp/\u00E9.log", KELVO_NTS)
                                                         .AddParameter(reason)
                                                         .Build();

            kelvo_wstring text;
            std::int32_t nativeErrorCode = 0;
            // Returns both results through its arguments. The code is the 1001 of the outer
            // message; the 1002 of the nested one does not replace it.
            diagnostic.Format(text, &m_source, "de-DE", nativeErrorCode);
            EXPECT_EQ(u"Cannot open /tmp/\u00E9.log: access denied for alice.", text.GetAsPlatformWString());
            EXPECT_EQ(1001, nativeErrorCode);
            // The locale must arrive at the source as the caller gave it.
            EXPECT_EQ("de-DE", m_source.m_lastLocale);
            EXPECT_EQ(1001, diagnostic.GetNativeErrorCode(&m_source));
            EXPECT_EQ(u"Cannot open /tmp/\u00E9.log: access denied for alice.",
                      diagnostic.GetLocalizedString(&m_source, "en-US").GetAsPlatformWString());

            // Without parameters the text comes as written.
            const LocalizableDiagnostic plain(DSI_ERROR, "Plain");
            plain.Format(text, &m_source, "en-US", nativeErrorCode);
            EXPECT_EQ(u"A plain message.", text.GetAsPlatformWString());
            EXPECT_EQ(2001, nativeErrorCode);
        }

        TEST_F(LocalizableDiagnosticTest, SourceFailuresPassThrough)
        {
            // The key was never added, so the source itself fails; its `out_of_range` has to reach
            // the caller unchanged.
            const LocalizableDiagnostic missing(SUPPORT_ERROR, "NoSuchKey");
            kelvo_wstring text(u"before");
            std::int32_t nativeErrorCode = 7;
            EXPECT_THROW(missing.Format(text, &m_source, "en-US", nativeErrorCode), std::out_of_range);
            // A diagnostic that holds only a key cannot be formatted without a source, which is a
            // different error from an unknown key.
            EXPECT_THROW(missing.Format(text, nullptr, "en-US", nativeErrorCode), std::runtime_error);
            EXPECT_THROW(missing.GetNativeErrorCode(), std::runtime_error);
        }

        TEST_F(LocalizableDiagnosticTest, PreformattedDiagnosticsNeedNoSource)
        {
            // Holds its finished text and its code itself, so a null source is acceptable here,
            // unlike for a diagnostic built from a key.
            const LocalizableDiagnostic preformatted(kelvo_wstring(u"Done."), 42);
            kelvo_wstring text;
            std::int32_t nativeErrorCode = 0;
            preformatted.Format(text, nullptr, "en-US", nativeErrorCode);
            EXPECT_EQ(u"Done.", text.GetAsPlatformWString());
            EXPECT_EQ(42, nativeErrorCode);
            EXPECT_EQ(0, m_source.m_loads);
            EXPECT_TRUE(preformatted.IsPreformatted());
            EXPECT_EQ(0, preformatted.GetComponentId());
            EXPECT_EQ(42, preformatted.GetNativeErrorCode());
            EXPECT_TRUE(preformatted.GetParameters().empty());
            // The finished text is kept where other diagnostics have their key, so a caller should
            // ask `IsPreformatted` before looking the key up.
            EXPECT_EQ(u"Done.", preformatted.GetMessageKey().GetAsPlatformWString());
        }

        TEST(LocalizableDiagnosticDescriptionTest, ToStringEscapesAndNests)
        {
            EXPECT_EQ("'LocalizableDiagnostic(MessageKey=\"Key\" ComponentID=3)'",
                      Describe(LocalizableDiagnostic(SUPPORT_ERROR, "Key").ToString()));

            const LocalizableDiagnostic nested(SUPPORT_ERROR, "Inner");
            // Covers three things in one description: quotes in the key get a backslash, a nested
            // diagnostic is written out in its full form, and a null parameter keeps its place as
            // nothing after the last comma.
            const LocalizableDiagnostic outer = LocalizableDiagnosticBuilder(ODBC_ERROR, "Say \"hi\"")
                                                    .AddParameter("a b")
                                                    .AddParameter(nested)
                                                    .AddParameter(LocalizableString())
                                                    .Build();
            EXPECT_EQ("'LocalizableDiagnostic(MessageKey=\"Say \\\"hi\\\"\" ComponentID=1 Params=[a b, "
                      "LocalizableDiagnostic(MessageKey=\"Inner\" ComponentID=3), ])'",
                      Describe(outer.ToString()));
        }

        TEST(LocalizableDiagnosticDescriptionTest, MovedFromDiagnosticAnswersAsNull)
        {
            LocalizableDiagnostic diagnostic(SUPPORT_ERROR, "Key");
            const LocalizableDiagnostic taken(std::move(diagnostic));
            // Reading the moved-from object is the point of this test: it holds no implementation
            // any more, and its accessors must answer with null, zero or empty values instead of
            // following a null pointer.
            EXPECT_EQ(nullptr, diagnostic.GetImpl());
            EXPECT_TRUE(diagnostic.GetMessageKey().IsNull());
            EXPECT_TRUE(diagnostic.ToString().IsNull());
            EXPECT_EQ(0, diagnostic.GetComponentId());
            EXPECT_TRUE(diagnostic.GetParameters().empty());
            // Counts as preformatted although it has no text, which fits with its needing no
            // source below.
            EXPECT_TRUE(diagnostic.IsPreformatted());
            EXPECT_EQ(0, diagnostic.GetNativeErrorCode(nullptr));
            kelvo_wstring text(u"x");
            std::int32_t code = 9;
            // The text is reset to null but the code is left alone, so `code` stays 9; a caller
            // must not take it for a result.
            diagnostic.Format(text, nullptr, "en-US", code);
            EXPECT_TRUE(text.IsNull());
            EXPECT_EQ(9, code);
            EXPECT_EQ(u"Key", taken.GetMessageKey().GetAsPlatformWString());
        }

        TEST(LocalizableDiagnosticBuilderTest, BuildSpendsTheBuilderUnlessKept)
        {
            // The 5 does not have to match the number of parameters: two are added and two come
            // out.
            LocalizableDiagnosticBuilder kept(3, "X", 5);
            kept.AddParameter("one").AddParameter(kelvo_wstring(u"two"));
            const LocalizableDiagnostic first = kept.Build(true);
            // Passing true keeps the collected parameters, so a second build gives an equal
            // diagnostic.
            const LocalizableDiagnostic second = kept.Build(true);
            EXPECT_EQ(first.ToString(), second.ToString());
            EXPECT_EQ(2u, first.GetParameters().size());

            LocalizableDiagnosticBuilder spent(3, "X", 0);
            // A plain `Build` uses the builder up; from here on it can neither build nor take
            // parameters.
            const LocalizableDiagnostic built = spent.Build();
            EXPECT_EQ(u"X", built.GetMessageKey().GetAsPlatformWString());
            // The first round tries `Build`, the second `AddParameter`, both on the same spent
            // builder, so a refused call must not bring it back to life.
            for (int attempt = 0; attempt < 2; ++attempt)
            {
                try
                {
                    if (0 == attempt)
                    {
                        spent.Build();
                    }
                    else
                    {
                        spent.AddParameter("late");
                    }
                    FAIL() << "a spent builder must throw";
                }
                catch (const InvalidOperationException& e)
                {
                    EXPECT_EQ(DIAG_GENERAL_ERROR, e.GetDiagState());
                    EXPECT_EQ(SUPPORT_ERROR, e.GetComponentId());
                    EXPECT_EQ(u"InvalidOperation", e.GetMessageKeyOrText().GetAsPlatformWString());
                    ASSERT_EQ(3u, e.GetMessageParameters().size());
                    // The first of the three message parameters names the refused method, so the
                    // expected text depends on the round.
                    EXPECT_EQ(0 == attempt ? u"LocalizableDiagnosticBuilder::Build" : u"LocalizableDiagnosticBuilder::AddParameter",
                              e.GetMessageParameters()[0].GetAsPlatformWString());
                }
            }
            // A default-constructed key is refused by the constructor already, before there is
            // anything to build.
            EXPECT_THROW(LocalizableDiagnosticBuilder(3, kelvo_wstring(), 0), InvalidOperationException);
        }

        TEST(LocalizableStringVecBuilderTest, EveryOverloadAddsOneLiteral)
        {
            LocalizableStringVecBuilder builder(2);
            // The casts pick the unsigned and the signed 64-bit overload. The unsigned value is
            // the largest there is and would come out as -1 if it passed through a signed type. A
            // length of 2 takes just `xy` from `xyz`, and 0.1 must print without rounding digits.
            builder.AddParameter(kelvo_wstring(u"w"))
                .AddParameter(kelvo_string("n"))
                .AddParameter(std::u16string(u"u"))
                .AddParameter(0.1)
                .AddParameter(static_cast<std::uint64_t>(18446744073709551615ull))
                .AddParameter(static_cast<std::int64_t>(-5))
                .AddParameter("b\xC3\xA9", KELVO_NTS, ENC_UTF8)
                .AddParameter(u"xyz", 2);
            std::vector<std::string> texts;
            for (const LocalizableString& parameter : builder.GetParameters())
            {
                // Plain values are stored as literals; only a nested diagnostic would answer true
                // here.
                EXPECT_FALSE(parameter.IsDiagnostic());
                texts.push_back(parameter.ToString().GetAsUTF8());
            }
            // Compares the whole list at once, so the order of adding is checked as well as the
            // number of parameters.
            EXPECT_EQ((std::vector<std::string>{"w", "n", "u", "0.1", "18446744073709551615", "-5",
                                                "b\xC3\xA9", "xy"}),
                      texts);
        }
    }
}
