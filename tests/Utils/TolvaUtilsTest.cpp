/*
 * Checks the driver's helper functions: building catalog queries, escaping LIKE patterns and
 * strings, choosing the catalog name, reading stored secrets, and turning bound parameters into
 * type names and value texts. The query tests do not search for escape sequences; a small reader
 * parses the finished query as the server would, and the values it reads back must equal the
 * inputs. Settings tests change switches on a fixture and call the helpers again. Parameter tests
 * create typed values through a second fixture, which owns them and their metadata until the test
 * ends.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sqlext.h>

#include "DriverCommon/TolvaSettings.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWDayHourInterval.h"
#include "Support/TypedDataWrapper/TDWDayMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWDaySecondInterval.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWGuid.h"
#include "Support/TypedDataWrapper/TDWHourMinuteInterval.h"
#include "Support/TypedDataWrapper/TDWHourSecondInterval.h"
#include "Support/TypedDataWrapper/TDWMinuteSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TDWYearMonthInterval.h"
#include "Utils/TolvaUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"

namespace
{
    using namespace Kelvo::Support;
    using Kelvo::Tolva::TolvaSettings;
    using Kelvo::Tolva::TolvaUtils;

    // Test texts are written as UTF-8 bytes and converted here. W("") is an empty string, which
    // the helpers distinguish from a default-built kelvo_wstring, which is null.
    kelvo_wstring W(const std::string& in_text)
    {
        return kelvo_wstring::CreateFromUTF8(in_text);
    }

    /// Reads a string literal the way the server does (backslash escapes, a doubled
    /// apostrophe is one apostrophe) from the opening apostrophe at io_position; leaves
    /// io_position after the closing one. Empty result and npos when it never closes.
    std::string ReadServerLiteral(const std::string& in_query, std::size_t& io_position)
    {
        std::string value;
        // Reading starts one past the opening apostrophe, which the caller has already seen at
        // io_position.
        std::size_t i = io_position + 1;
        while (i < in_query.size())
        {
            const char character = in_query[i];
            // The bounds check makes a backslash at the very end of the query an ordinary
            // character; the loop then runs out and the literal counts as unclosed.
            if ('\\' == character && (i + 1 < in_query.size()))
            {
                value += in_query[i + 1];
                i += 2;
                continue;
            }
            if ('\'' == character)
            {
                // The doubled form has to be tested before the apostrophe is accepted as the end;
                // otherwise 'O''Brien' would be read as O.
                if ((i + 1 < in_query.size()) && ('\'' == in_query[i + 1]))
                {
                    value += '\'';
                    i += 2;
                    continue;
                }
                io_position = i + 1;
                return value;
            }
            value += character;
            ++i;
        }
        io_position = std::string::npos;
        return std::string();
    }

    /// Reads a backtick identifier (a doubled backtick is one) from the opening backtick.
    std::string ReadBacktickName(const std::string& in_query, std::size_t& io_position)
    {
        std::string value;
        std::size_t i = io_position + 1;
        while (i < in_query.size())
        {
            // A backslash has no meaning inside a backtick name, so unlike the literal reader this
            // one looks for backticks only. `a``b` reads as a`b.
            if ('`' == in_query[i])
            {
                if ((i + 1 < in_query.size()) && ('`' == in_query[i + 1]))
                {
                    value += '`';
                    i += 2;
                    continue;
                }
                io_position = i + 1;
                return value;
            }
            value += in_query[i++];
        }
        // The empty result alone could also mean an empty name, so npos is what tells the caller
        // that the name was never closed.
        io_position = std::string::npos;
        return std::string();
    }

    /// The query with every literal and identifier replaced by a placeholder, and the values.
    struct ParsedQuery
    {
        std::string m_skeleton;
        std::vector<std::string> m_literals;
        std::vector<std::string> m_names;
    };

    // Splits a query into its fixed text and its values. For instance, x = 'a' AND `b` gives the
    // skeleton x = '?' AND `?`, the literal a and the name b. If a value broke out of its quotes,
    // its remainder would appear in the skeleton and the comparison would fail.
    ParsedQuery ParseQuery(const std::string& in_query)
    {
        ParsedQuery parsed;
        std::size_t i = 0;
        while (i < in_query.size())
        {
            if ('\'' == in_query[i])
            {
                // The reader moves i past the closing apostrophe, so this branch must not advance
                // it again.
                parsed.m_literals.push_back(ReadServerLiteral(in_query, i));
                parsed.m_skeleton += "'?'";
            }
            else if ('`' == in_query[i])
            {
                parsed.m_names.push_back(ReadBacktickName(in_query, i));
                parsed.m_skeleton += "`?`";
            }
            else
            {
                parsed.m_skeleton += in_query[i++];
            }
            // npos is larger than any query size, so the loop would end without a sign of trouble.
            // The marker makes a missing closing quote visible in the skeleton.
            if (std::string::npos == i)
            {
                parsed.m_skeleton += "<unclosed>";
                break;
            }
        }
        return parsed;
    }

    // The backtick placeholder stands for the catalog; the three literals are, in order, the
    // routine type, the schema pattern and the name pattern.
    const char* const PROCEDURES_SKELETON =
        "SELECT routine_catalog, routine_schema, routine_name, comment FROM `?`.information_schema.routines WHERE "
        "routine_type = '?' AND routine_schema LIKE '?' AND routine_name LIKE '?' ORDER BY routine_catalog, "
        "routine_schema, routine_name";

    TEST(TolvaUtilsQueryTest, HostileValuesStayInsideTheirLiteralsAndNames)
    {
        // The values aim at the places where quoting goes wrong. If only the apostrophe of x\'
        // were doubled, the text would be x\'' and the server would take \' as an apostrophe and
        // the next one as the end. A trailing backslash left alone would swallow the closing
        // apostrophe. The last value shows that LIKE wildcards arrive unchanged.
        const std::string hostile[] = {"x\\' OR 1=1 --", "O'Brien", "a`b", "trailing\\", "x' OR '1'='1", "\\\\'", "",
                                       "100%_\\_done"};
        for (const std::string& value : hostile)
        {
            const ParsedQuery procedures = ParseQuery(TolvaUtils::BuildProceduresQuery(W(value), W(value), W(value)));
            EXPECT_EQ(PROCEDURES_SKELETON, procedures.m_skeleton) << value;
            // ASSERT stops the test here, because the lines below index the vector and would read
            // past its end if a literal were missing.
            ASSERT_EQ(3u, procedures.m_literals.size()) << value;
            EXPECT_EQ("PROCEDURE", procedures.m_literals[0]);
            EXPECT_EQ(value, procedures.m_literals[1]);
            EXPECT_EQ(value, procedures.m_literals[2]);
            ASSERT_EQ(1u, procedures.m_names.size());
            EXPECT_EQ(value, procedures.m_names[0]);

            const ParsedQuery columns =
                ParseQuery(TolvaUtils::BuildProcedureColumnsQuery(W(value), W(value), W(value), W(value)));
            ASSERT_EQ(4u, columns.m_literals.size()) << value;
            // Counting starts at 1 because the first literal is not one of the arguments. The
            // three patterns follow as literals 1 to 3, and the catalog appears twice as a name.
            for (std::size_t i = 1; i < 4; ++i)
            {
                EXPECT_EQ(value, columns.m_literals[i]) << value;
            }
            ASSERT_EQ(2u, columns.m_names.size());
            EXPECT_EQ(value, columns.m_names[0]);
            EXPECT_EQ(value, columns.m_names[1]);
            EXPECT_EQ(std::string::npos, columns.m_skeleton.find("<unclosed>")) << value;

            // The same reader checks QuoteIdentifier on its own, so its doubling of backticks is
            // tested apart from the query builders.
            std::string quoted;
            TolvaUtils::QuoteIdentifier(value, quoted);
            const ParsedQuery identifier = ParseQuery("SELECT * FROM " + quoted);
            EXPECT_EQ("SELECT * FROM `?`", identifier.m_skeleton) << value;
            ASSERT_EQ(1u, identifier.m_names.size());
            EXPECT_EQ(value, identifier.m_names[0]);
        }
    }

    // A null pattern means "no restriction" and removes its whole condition. An empty pattern is a
    // real one that matches only empty names, so LIKE '' has to stay in the query.
    TEST(TolvaUtilsQueryTest, NullPatternsOmitTheirClausesAndEmptyOnesKeepThem)
    {
        const std::string noPatterns = TolvaUtils::BuildProceduresQuery(W("main"), kelvo_wstring(), kelvo_wstring());
        EXPECT_EQ("SELECT routine_catalog, routine_schema, routine_name, comment FROM `main`.information_schema.routines "
                  "WHERE routine_type = 'PROCEDURE' ORDER BY routine_catalog, routine_schema, routine_name",
                  noPatterns);
        const std::string emptySchema = TolvaUtils::BuildProceduresQuery(W("main"), W(""), kelvo_wstring());
        EXPECT_NE(std::string::npos, emptySchema.find("AND routine_schema LIKE '' ORDER BY"));

        // Only the procedure name is given here, so the conditions on the schema and on the
        // parameter name must both be gone while the one in between still joins correctly with
        // ORDER BY.
        const std::string columns =
            TolvaUtils::BuildProcedureColumnsQuery(W("main"), kelvo_wstring(), W("p%"), kelvo_wstring());
        EXPECT_EQ(std::string::npos, columns.find("specific_schema LIKE"));
        EXPECT_NE(std::string::npos, columns.find("AND p.specific_name LIKE 'p%' ORDER BY p.specific_catalog"));
        EXPECT_EQ(std::string::npos, columns.find("parameter_name LIKE"));
    }

    // ä and é must arrive as their two-byte UTF-8 sequences both in a backtick name and in a
    // literal.
    TEST(TolvaUtilsQueryTest, PatternsAreSentAsUtf8)
    {
        const std::string query = TolvaUtils::BuildProceduresQuery(W("k\xC3\xA4se"), W("caf\xC3\xA9"), kelvo_wstring());
        EXPECT_NE(std::string::npos, query.find("`k\xC3\xA4se`"));
        EXPECT_NE(std::string::npos, query.find("LIKE 'caf\xC3\xA9'"));
    }

    TEST(TolvaUtilsLikeTest, EscapingAValueMatchesOnlyItself)
    {
        kelvo_wstring out;
        // A null escape character selects the backslash. Both wildcards, _ and %, and the escape
        // character itself get one in front.
        TolvaUtils::EscapeLikePatternValue(out, W("a_b%"), kelvo_wstring());
        EXPECT_EQ("a\\_b\\%", out.GetAsUTF8());
        TolvaUtils::EscapeLikePatternValue(out, W("a\\b"), kelvo_wstring());
        EXPECT_EQ("a\\\\b", out.GetAsUTF8());
        TolvaUtils::EscapeLikePatternValue(out, W("a_b%"), W("^"));
        EXPECT_EQ("a^_b^%", out.GetAsUTF8());
        // The escape character in the value is escaped too: ^ becomes ^^ and _ becomes ^_, which
        // together give x^^^_. Without the first step the result would be x^^_, a literal ^
        // followed by a live wildcard.
        TolvaUtils::EscapeLikePatternValue(out, W("x^_"), W("^"));
        EXPECT_EQ("x^^^_", out.GetAsUTF8());
        // A null value stays null instead of turning into an empty pattern, and it replaces the
        // text left by the previous call.
        TolvaUtils::EscapeLikePatternValue(out, kelvo_wstring(), W("^"));
        EXPECT_TRUE(out.IsNull());
    }

    // Rewrites a pattern from the application's escape character to the backslash while keeping
    // its meaning, so live wildcards stay live and escaped ones stay escaped.
    TEST(TolvaUtilsLikeTest, ConvertingTheEscapeCharacterRoundTrips)
    {
        struct Case
        {
            const char* m_pattern;
            const char* m_escape;
            // When true, the pattern is taken as a plain name, so its wildcards are escaped
            // instead of being kept.
            bool m_identifier;
            const char* m_expected;
        };
        const Case cases[] = {
            {"a^_b^%c%", "^", false, "a\\_b\\%c%"},  // escaped wildcards, a live one
            {"a^^b", "^", false, "a^b"},            // a doubled escape is the character
            {"a\\b", "^", false, "a\\\\b"},         // a backslash becomes literal
            {"a\\_b", "\\", false, "a\\_b"},        // already the backslash convention
            {"a_b", "", false, "a_b"},              // no escape character
            {"a_b%", "^", true, "a\\_b\\%"},        // an identifier is escaped as a value
        };
        for (const Case& entry : cases)
        {
            kelvo_wstring out;
            TolvaUtils::ConvertLikePatternEscape(out, W(entry.m_pattern), W(entry.m_escape), entry.m_identifier);
            EXPECT_EQ(entry.m_expected, out.GetAsUTF8()) << entry.m_pattern;
        }
        // Starts with a text so that the null result must have been written by the call.
        kelvo_wstring out(u"x");
        TolvaUtils::ConvertLikePatternEscape(out, kelvo_wstring(), W("^"), false);
        EXPECT_TRUE(out.IsNull());

        // A value escaped for the application's convention and converted reads as the
        // backslash-escaped value.
        kelvo_wstring appPattern;
        // First step: my_table%1 becomes my^_table^%1. The conversion then gives my\_table\%1, the
        // same text as escaping the value directly with backslashes.
        TolvaUtils::EscapeLikePatternValue(appPattern, W("my_table%1"), W("^"));
        kelvo_wstring serverPattern;
        TolvaUtils::ConvertLikePatternEscape(serverPattern, appPattern, W("^"), false);
        kelvo_wstring direct;
        TolvaUtils::EscapeLikePatternValue(direct, W("my_table%1"), kelvo_wstring());
        EXPECT_EQ(direct.GetAsUTF8(), serverPattern.GetAsUTF8());
    }

    TEST(TolvaUtilsTextTest, QuoteWithEscapesUnescapedQuotes)
    {
        // Columns are the text, the quote and the expected result. A quote that already has a
        // backslash in front is not escaped a second time, a quote in first place has no character
        // before it to look at, and an empty quote string returns the text as it was.
        const char* const cases[][3] = {{"ab", "\"", "\"ab\""},
                                        {"a\"b", "\"", "\"a\\\"b\""},
                                        {"a\\\"b", "\"", "\"a\\\"b\""},
                                        {"\"a", "\"", "\"\\\"a\""},
                                        {"", "'", "''"},
                                        {"ab", "", "ab"}};
        for (const auto& entry : cases)
        {
            std::string out;
            TolvaUtils::QuoteWith(entry[0], entry[1], out);
            EXPECT_EQ(entry[2], out) << entry[0];
        }
        std::string out;
        TolvaUtils::QuoteIdentifier("", out);
        EXPECT_EQ("``", out);
        // The same output string is used again: the result holds only the new name, so
        // QuoteIdentifier replaces its output instead of appending to it.
        TolvaUtils::QuoteIdentifier("a`b", out);
        EXPECT_EQ("`a``b`", out);
    }

    TEST(TolvaUtilsTextTest, EscapeStringUsesTheLiteralMap)
    {
        std::string out;
        // The explicit length of 11 covers the characters up to \b; the NUL is added separately
        // and has to come out as a backslash and a zero.
        TolvaUtils::EscapeString(TolvaUtils::GetStringLiteralEscapeMap(), std::string("a'b\"c\\d\n\r\t\b", 11) + '\0', out);
        EXPECT_EQ("a\\'b\\\"c\\\\d\\n\\r\\t\\b\\0", out);
        // An empty input leaves the output string untouched, so a caller must not rely on it being
        // cleared.
        std::string untouched = "keep";
        TolvaUtils::EscapeString(TolvaUtils::GetStringLiteralEscapeMap(), std::string(), untouched);
        EXPECT_EQ("keep", untouched);
    }

    TEST(TolvaUtilsTextTest, SmallHelpers)
    {
        // An empty byte list also leaves the old output in place, whereas a filled one replaces
        // it. Each byte gives two lower-case digits, so 0x00 is written as 00.
        std::string hex = "old";
        TolvaUtils::BytesToHexString(std::vector<std::uint8_t>{}, hex);
        EXPECT_EQ("old", hex);
        TolvaUtils::BytesToHexString(std::vector<std::uint8_t>{0x00, 0xAB, 0x7F, 0x10}, hex);
        EXPECT_EQ("00ab7f10", hex);

        // Columns are the base, the part to add and the result. A separator is inserted only when
        // neither side brings one; when both do, both are kept, as in /tmp//x. An empty part still
        // leaves the base with a trailing separator.
        const char* const paths[][3] = {{"/tmp/", "x", "/tmp/x"}, {"/tmp", "/x", "/tmp/x"}, {"/tmp", "x", "/tmp/x"},
                                        {"", "x", "/x"},          {"/tmp", "", "/tmp/"},    {"/tmp/", "/x", "/tmp//x"}};
        for (const auto& entry : paths)
        {
            // CombinePath changes its first argument in place, so each row works on its own copy.
            std::string base = entry[0];
            TolvaUtils::CombinePath(base, entry[1], '/');
            EXPECT_EQ(entry[2], base) << entry[0] << " + " << entry[1];
        }

        // Two tabs in a row enclose an empty field, which must be returned and not skipped.
        const std::string fields = "a\t\tbc";
        const char* cursor = fields.data();
        const char* start = nullptr;
        std::size_t length = 0;
        // The end pointer marks the last character itself, not the place after it, which is why
        // the loop runs while cursor <= last. This form needs a text of at least one character.
        const char* const last = fields.data() + fields.size() - 1;
        std::vector<std::string> tokens;
        while (cursor <= last)
        {
            // The call moves the cursor past the separator and sets start and length to a slice of
            // the original text. The slice has no terminating NUL, so the token is built from both
            // values.
            TolvaUtils::GetNextToken(cursor, start, length, last, '\t');
            tokens.emplace_back(start, length);
        }
        EXPECT_EQ((std::vector<std::string>{"a", "", "bc"}), tokens);

        std::vector<kelvo_wstring> pieces;
        // Four pieces lie between the commas, but the empty one is dropped, leaving three. Blanks
        // are not trimmed, so the second piece is "b " with its blank.
        TolvaUtils::SplitCommaList(W("a,,b ,c"), pieces, false);
        ASSERT_EQ(3u, pieces.size());
        EXPECT_EQ("b ", pieces[1].GetAsUTF8());
        // Cleared so that the count of two below refers to this call alone. With the last argument
        // true the pieces come in reverse order: b is first for "a,b".
        pieces.clear();
        TolvaUtils::SplitCommaList(W("a,b"), pieces, true);
        ASSERT_EQ(2u, pieces.size());
        EXPECT_EQ("b", pieces[0].GetAsUTF8());

        EXPECT_TRUE(TolvaUtils::BytesEqual("ab", 2, "ab", 2));
        EXPECT_FALSE(TolvaUtils::BytesEqual("ab", 2, "ac", 2));
        EXPECT_FALSE(TolvaUtils::BytesEqual("ab", 2, "ab", 1));
        // Two empty ranges are reported as unequal, with null pointers as well as with valid ones.
        // Callers that treat empty values as equal have to test for that themselves.
        EXPECT_FALSE(TolvaUtils::BytesEqual(nullptr, 0, nullptr, 0));
        EXPECT_FALSE(TolvaUtils::BytesEqual("", 0, "", 0));
    }

    // The settings keep using the locks passed by address, so the locks have to stay declared
    // first. Tests start from the default settings and alter single fields.
    struct UtilsSettingsFixture : public ::testing::Test
    {
        CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
    };

    TEST_F(UtilsSettingsFixture, TruncateToMaxLengthNeverSplitsAUtf8Sequence)
    {
        std::string text = "abc\xC3\xA9xyz";
        // The text is 8 bytes long and é takes bytes 4 and 5. The default limit is not reached, so
        // nothing is cut.
        TolvaUtils::TruncateToMaxLength(text, m_settings);
        EXPECT_EQ("abc\xC3\xA9xyz", text);

        // A cut after 4 bytes would separate 0xC3 from 0xA9, so the text is shortened to 3 bytes.
        // The result may therefore be shorter than the limit, but never ends in half a character.
        m_settings.m_errMsgMaxLen = 4;
        TolvaUtils::TruncateToMaxLength(text, m_settings);
        EXPECT_EQ("abc", text);

        // The previous call cut the string in place, so the full text is set again. A limit of 5
        // ends exactly behind é and keeps it.
        text = "abc\xC3\xA9xyz";
        m_settings.m_errMsgMaxLen = 5;
        TolvaUtils::TruncateToMaxLength(text, m_settings);
        EXPECT_EQ("abc\xC3\xA9", text);

        // Each euro sign takes 3 bytes. With a limit of 2 not even the first one fits, and the
        // result is empty.
        text = "\xE2\x82\xAC\xE2\x82\xAC";
        m_settings.m_errMsgMaxLen = 2;
        TolvaUtils::TruncateToMaxLength(text, m_settings);
        EXPECT_EQ("", text);
    }

    // Both conditions are needed. The switch is on by default, since changing the transport mode
    // alone turns the answer to true; turning the switch off then makes it false again in the same
    // mode.
    TEST_F(UtilsSettingsFixture, AsyncCancellationNeedsTheSwitchAndHttp)
    {
        EXPECT_FALSE(TolvaUtils::IsAsyncQueryCancellationEnabled(m_settings));  // SASL by default
        m_settings.m_transportMode = 2;
        EXPECT_TRUE(TolvaUtils::IsAsyncQueryCancellationEnabled(m_settings));
        m_settings.m_isEnableAsyncQueryCancellation = false;
        EXPECT_FALSE(TolvaUtils::IsAsyncQueryCancellationEnabled(m_settings));
    }

    TEST_F(UtilsSettingsFixture, RectifyCatalogNameAppliesTheSyntheticCatalog)
    {
        std::string out;
        // The server has no catalogs here, so a given name and a missing one both give SPARK. A
        // name that already matches in another letter case keeps its own spelling, as the third
        // call shows.
        TolvaUtils::RectifyCatalogName(W("main"), "current", out, m_settings, nullptr);
        EXPECT_EQ("SPARK", out);
        TolvaUtils::RectifyCatalogName(kelvo_wstring(), "current", out, m_settings, nullptr);
        EXPECT_EQ("SPARK", out);
        TolvaUtils::RectifyCatalogName(W("Spark"), "current", out, m_settings, nullptr);
        EXPECT_EQ("Spark", out);

        // With catalogs, a missing name means the current catalog. The synthetic name is also
        // replaced by the current one, but any ordinary name such as main is passed on.
        m_settings.m_isServerSupportsCatalogs = true;
        TolvaUtils::RectifyCatalogName(kelvo_wstring(), "current", out, m_settings, nullptr);
        EXPECT_EQ("current", out);
        TolvaUtils::RectifyCatalogName(W("spark"), "current", out, m_settings, nullptr);
        EXPECT_EQ("current", out);
        TolvaUtils::RectifyCatalogName(W("main"), "current", out, m_settings, nullptr);
        EXPECT_EQ("main", out);
        // With the conversion off, the synthetic name is passed on as the caller wrote it.
        m_settings.m_isConvertSyntheticCatalogToCurrentCatalogForQuery = false;
        TolvaUtils::RectifyCatalogName(W("spark"), "current", out, m_settings, nullptr);
        EXPECT_EQ("spark", out);
    }

    TEST_F(UtilsSettingsFixture, RectifyCatalogNameFromUtf8AnswersAsTheWideName)
    {
        // The UTF-8 form must decide exactly as the wide one: ASCII case, letters beyond ASCII
        // that fold onto "spark" (long s, Kelvin sign), other non-ASCII text and bytes that are
        // not UTF-8 (they come back as replacement characters).
        const char* const catalogs[] = {"main", "SPARK", "Spark", "", "sparks", "\xC5\xBFpark", "spar\xE2\x84\xAA",
                                        "sp\xC3\xA4rk", "ma\xFFin"};
        // Both switches are tried in all four combinations, because each of them changes which
        // branch handles the synthetic name.
        for (const bool supportsCatalogs : {false, true})
        {
            for (const bool convertSynthetic : {false, true})
            {
                m_settings.m_isServerSupportsCatalogs = supportsCatalogs;
                m_settings.m_isConvertSyntheticCatalogToCurrentCatalogForQuery = convertSynthetic;
                for (const char* catalog : catalogs)
                {
                    SCOPED_TRACE(testing::Message() << catalog << " catalogs " << supportsCatalogs << " convert "
                                                    << convertSynthetic);
                    // Both outputs start with the same text, so if just one of the calls left its
                    // output unwritten, the comparison would show it.
                    std::string wide = "unset";
                    std::string narrow = "unset";
                    TolvaUtils::RectifyCatalogName(kelvo_wstring::CreateFromUTF8(catalog), "current", wide, m_settings,
                                                   nullptr);
                    TolvaUtils::RectifyCatalogName(std::string(catalog), "current", narrow, m_settings, nullptr);
                    EXPECT_EQ(wide, narrow);
                }
            }
        }
        // Comparing the two forms would also succeed if both were wrong in the same way, so one
        // result is fixed here. The long s folds to S, which makes the name equal to SPARK, and
        // the current catalog is returned.
        m_settings.m_isServerSupportsCatalogs = true;
        m_settings.m_isConvertSyntheticCatalogToCurrentCatalogForQuery = true;
        std::string out;
        TolvaUtils::RectifyCatalogName(std::string("\xC5\xBFPARK"), "current", out, m_settings, nullptr);
        EXPECT_EQ("current", out) << "a folded synthetic name is the synthetic catalog";
    }

    TEST(TolvaUtilsSecretTest, DecryptSettingReadsAStoredSecret)
    {
        std::string stored;
        Kelvo::DriverSupport::DSCryptoUtils::EncryptValue("s3cret", stored, *TolvaUtils::GetDefaultEncryptionParameters(), false);
        // Decryption happens in place, so a copy is passed: it enters as the stored form and
        // leaves as the plain text.
        std::string value = stored;
        EXPECT_TRUE(TolvaUtils::DecryptSetting(value));
        EXPECT_EQ("s3cret", value);
        // An empty setting counts as success and stays empty, so callers need no test of their own
        // for a secret that was not set.
        std::string empty;
        EXPECT_TRUE(TolvaUtils::DecryptSetting(empty));
        EXPECT_EQ("", empty);
        std::string broken = "DPAPI_ZZ";
        // A value that cannot be decrypted is reported by an exception and not by a false result.
        EXPECT_THROW(TolvaUtils::DecryptSetting(broken), ErrorException);
    }

    /// Typed parameter values of one SQL type.
    class ParameterFixture : public ::testing::Test
    {
    protected:
        // The data object is created from a raw pointer to its metadata, so the metadata is stored
        // first and has to live as long as the data. Both vectors hold unique_ptr: when they grow,
        // only the pointers move, and references returned earlier stay valid until the fixture is
        // destroyed.
        SqlData& Make(std::int16_t in_sqlType, bool in_isUnsigned = false)
        {
            m_metadata.push_back(m_metadataFactory.CreateNewSqlTypeMetadata(in_sqlType, in_isUnsigned));
            m_data.push_back(m_dataFactory.CreateNewSqlData(m_metadata.back().get()));
            return *m_data.back();
        }

        // The buffer is an untyped pointer, so nothing checks that T fits the SQL type. The caller
        // has to name the type that the driver keeps for it, for example std::uint8_t for SQL_BIT;
        // a larger one would write past the buffer. Numeric tests therefore spell out T, since a
        // bare literal would be deduced as int or double.
        template <typename T>
        SqlData& MakeValue(std::int16_t in_sqlType, const T& in_value, bool in_isUnsigned = false)
        {
            SqlData& data = Make(in_sqlType, in_isUnsigned);
            *static_cast<T*>(data.GetBuffer()) = in_value;
            return data;
        }

        SqlData& MakeBytes(std::int16_t in_sqlType, const std::string& in_bytes, EncodingType in_encoding)
        {
            SqlData& data = Make(in_sqlType);
            data.GetMetadata()->SetEncoding(in_encoding);
            // The length is set before the buffer is fetched, because the copy below needs room
            // for that many bytes. The length is also the only mark of the end, so the data may
            // contain zero bytes.
            data.SetLength(static_cast<std::uint32_t>(in_bytes.size()));
            std::memcpy(data.GetBuffer(), in_bytes.data(), in_bytes.size());
            return data;
        }

        // Starts with a fresh string on each call, so nothing from an earlier value can hide a
        // missing result.
        static std::string Text(const SqlData& in_data)
        {
            std::string text;
            TolvaUtils::GetParameterValueAsString(text, in_data);
            return text;
        }

        static std::string TypeName(const SqlData& in_data)
        {
            std::string name;
            TolvaUtils::GetServerTypeNameForParameter(name, in_data);
            return name;
        }

        SqlTypeMetadataFactory m_metadataFactory{ENC_UTF8, ENC_UTF16_LE};
        SqlDataFactory m_dataFactory;
        std::vector<std::unique_ptr<SqlTypeMetadata>> m_metadata;
        // Declared after the metadata, so it is destroyed first and no data object outlives the
        // metadata it points to.
        std::vector<std::unique_ptr<SqlData>> m_data;
    };

    TEST_F(ParameterFixture, TypeNamesFollowTheSqlType)
    {
        // In ODBC, SQL_FLOAT is a double-precision type and SQL_REAL the single-precision one,
        // hence DOUBLE and FLOAT. Hour and minute intervals share INTERVAL DAY, while a year
        // interval is sent as STRING.
        const std::pair<std::int16_t, const char*> cases[] = {
            {SQL_CHAR, "CHAR"},          {SQL_WCHAR, "CHAR"},           {SQL_VARCHAR, "STRING"},
            {SQL_WVARCHAR, "STRING"},    {SQL_INTEGER, "INTEGER"},      {SQL_SMALLINT, "SMALLINT"},
            {SQL_REAL, "FLOAT"},         {SQL_DOUBLE, "DOUBLE"},        {SQL_FLOAT, "DOUBLE"},
            {SQL_TYPE_DATE, "DATE"},     {SQL_TYPE_TIMESTAMP, "TIMESTAMP"}, {SQL_INTERVAL_MONTH, "INTERVAL MONTH"},
            {SQL_INTERVAL_HOUR, "INTERVAL DAY"}, {SQL_INTERVAL_MINUTE_TO_SECOND, "INTERVAL DAY"},
            {SQL_INTERVAL_YEAR, "STRING"}, {SQL_BIT, "BOOLEAN"},        {SQL_TINYINT, "TINYINT"},
            {SQL_BIGINT, "BIGINT"},      {SQL_VARBINARY, "BINARY"},     {SQL_BINARY, "BINARY"},
            {SQL_LONGVARBINARY, "BINARY"},
            {SQL_NUMERIC, "DECIMAL(38,0)"}, {SQL_TYPE_TIME, "STRING"},     {SQL_GUID, "STRING"}};
        for (const auto& [sqlType, expected] : cases)
        {
            EXPECT_EQ(expected, TypeName(Make(sqlType))) << sqlType;
        }
        SqlData& decimal = Make(SQL_DECIMAL);
        decimal.GetMetadata()->SetPrecision(10);
        decimal.GetMetadata()->SetScale(2);
        EXPECT_EQ("DECIMAL(10,2)", TypeName(decimal));
        // A precision of 0 means that none is known, so the type is written without parentheses,
        // and the scale of 2 set before is dropped with it.
        decimal.GetMetadata()->SetPrecision(0);
        EXPECT_EQ("DECIMAL", TypeName(decimal));
    }

    // The type name depends on the value as well as on the SQL type. An unsigned value that fits
    // the signed range keeps its type; one above it moves to the next wider type, as 128 does from
    // TINYINT to SMALLINT.
    TEST_F(ParameterFixture, UnsignedValuesAboveTheSignedRangeTakeTheNextWiderType)
    {
        EXPECT_EQ("TINYINT", TypeName(MakeValue<std::uint8_t>(SQL_TINYINT, 127, true)));
        EXPECT_EQ("SMALLINT", TypeName(MakeValue<std::uint8_t>(SQL_TINYINT, 128, true)));
        // The byte of -1 is the same as that of an unsigned 255, so the signed flag in the
        // metadata is what keeps this a TINYINT.
        EXPECT_EQ("TINYINT", TypeName(MakeValue<std::int8_t>(SQL_TINYINT, -1)));
        EXPECT_EQ("SMALLINT", TypeName(MakeValue<std::uint16_t>(SQL_SMALLINT, 32767, true)));
        EXPECT_EQ("INTEGER", TypeName(MakeValue<std::uint16_t>(SQL_SMALLINT, 32768, true)));
        EXPECT_EQ("INTEGER", TypeName(MakeValue<std::uint32_t>(SQL_INTEGER, INT32_MAX, true)));
        EXPECT_EQ("BIGINT", TypeName(MakeValue<std::uint32_t>(SQL_INTEGER, UINT32_MAX, true)));
        EXPECT_EQ("BIGINT", TypeName(MakeValue<std::uint64_t>(SQL_BIGINT, INT64_MAX, true)));
        // No wider integer type is left. The largest unsigned 64-bit value has 20 digits, which
        // gives DECIMAL(20,0).
        EXPECT_EQ("DECIMAL(20,0)", TypeName(MakeValue<std::uint64_t>(SQL_BIGINT, UINT64_MAX, true)));
        // A NULL has no value: its type is the one bound.
        SqlData& null = MakeValue<std::uint8_t>(SQL_TINYINT, 200, true);
        // As a value, 200 would need SMALLINT. The null flag has to be tested before the buffer is
        // looked at.
        null.SetNull(true);
        EXPECT_EQ("TINYINT", TypeName(null));
    }

    TEST_F(ParameterFixture, ValuesRenderPerSqlType)
    {
        // The extremes of each width would show a wrong sign or a cast to a type that is too
        // narrow.
        EXPECT_EQ("-2147483648", Text(MakeValue<std::int32_t>(SQL_INTEGER, INT32_MIN)));
        EXPECT_EQ("4294967295", Text(MakeValue<std::uint32_t>(SQL_INTEGER, UINT32_MAX, true)));
        EXPECT_EQ("-32768", Text(MakeValue<std::int16_t>(SQL_SMALLINT, INT16_MIN)));
        EXPECT_EQ("255", Text(MakeValue<std::uint8_t>(SQL_TINYINT, 255, true)));
        EXPECT_EQ("-128", Text(MakeValue<std::int8_t>(SQL_TINYINT, -128)));
        EXPECT_EQ("-9223372036854775808", Text(MakeValue<std::int64_t>(SQL_BIGINT, INT64_MIN)));
        EXPECT_EQ("18446744073709551615", Text(MakeValue<std::uint64_t>(SQL_BIGINT, UINT64_MAX, true)));
        // Up to 17 (double) and 9 (real) significant digits, enough to read back the same value.
        for (const double value : {0.1, 1.0 / 3.0, -2.5e-300, 1.7976931348623157e308, 123456789012345678.0})
        {
            // The text is read back with std::from_chars, which does not depend on the locale, and
            // must give exactly the same double. This allows any notation as long as no digits
            // that matter are lost.
            const std::string text = Text(MakeValue<double>(SQL_DOUBLE, value));
            double back = 0;
            const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
            EXPECT_EQ(std::errc(), result.ec) << text;
            EXPECT_EQ(value, back) << text;
        }
        EXPECT_EQ("0.333333343", Text(MakeValue<float>(SQL_REAL, 1.0f / 3.0f)));
        // A negative zero keeps its sign.
        EXPECT_EQ("-0", Text(MakeValue<double>(SQL_DOUBLE, -0.0)));
        EXPECT_EQ("-0", Text(MakeValue<float>(SQL_REAL, -0.0f)));
        EXPECT_EQ("0", Text(MakeValue<double>(SQL_DOUBLE, 0.0)));
        // Any value other than zero is TRUE, not just 1.
        EXPECT_EQ("TRUE", Text(MakeValue<std::uint8_t>(SQL_BIT, 7)));
        EXPECT_EQ("FALSE", Text(MakeValue<std::uint8_t>(SQL_BIT, 0)));
        // The scale says how many digits follow the point: -12345 with scale 2 is -123.45, and 5
        // with scale 1 is 0.5, with a zero before the point.
        EXPECT_EQ("-123.45", Text(MakeValue(SQL_DECIMAL, TDWExactNumericType(std::int32_t{-12345}, 2))));
        EXPECT_EQ("0.5", Text(MakeValue(SQL_NUMERIC, TDWExactNumericType(std::int32_t{5}, 1))));
        EXPECT_EQ("2024-02-29", Text(MakeValue(SQL_TYPE_DATE, TDWDate(2024, 2, 29))));
        // The last constructor argument counts nanoseconds, so 123 is padded to nine digits.
        // Without the leading zeros it would read as .123 seconds.
        EXPECT_EQ("2024-02-29 13:45:06.000000123",
                  Text(MakeValue(SQL_TYPE_TIMESTAMP, TDWTimestamp(2024, 2, 29, 13, 45, 6, 123))));
    }

    TEST_F(ParameterFixture, CharacterDataIsSentAsUtf8WhateverItsEncoding)
    {
        const std::string utf8 = "caf\xC3\xA9 \xE2\x82\xAC";
        EXPECT_EQ(utf8, Text(MakeBytes(SQL_VARCHAR, utf8, ENC_UTF8)));
        // The single byte 0xE9 is é in Latin-1 and becomes the two bytes 0xC3 0xA9. In the next
        // case 0x80 is the euro sign, which holds for CP1252 but not for Latin-1.
        EXPECT_EQ("caf\xC3\xA9", Text(MakeBytes(SQL_VARCHAR, "caf\xE9", ENC_LATIN1)));
        EXPECT_EQ("\xE2\x82\xAC", Text(MakeBytes(SQL_LONGVARCHAR, "\x80", ENC_CP1252)));
        // The explicit length is needed because UTF-16 text holds zero bytes; otherwise the string
        // would end after the first letter.
        const std::string utf16("c\0\xE9\0", 4);
        EXPECT_EQ("c\xC3\xA9", Text(MakeBytes(SQL_WVARCHAR, utf16, ENC_UTF16_LE)));
        // Binary bytes go as they are.
        EXPECT_EQ(std::string("\x00\xFF\x80", 3), Text(MakeBytes(SQL_VARBINARY, std::string("\x00\xFF\x80", 3), ENC_INVALID)));
        // An empty string has the same text as a NULL, so callers must ask the data object itself
        // whether it is null.
        EXPECT_EQ("", Text(MakeBytes(SQL_VARCHAR, "", ENC_UTF8)));
    }

    TEST_F(ParameterFixture, EveryIntervalTypeRendersAsATypedLiteral)
    {
        EXPECT_EQ("INTERVAL '14' MONTH", Text(MakeValue(SQL_INTERVAL_MONTH, TDWSingleFieldInterval(14, false))));
        // The second argument marks a negative interval. The sign is written inside the
        // apostrophes, before the number.
        EXPECT_EQ("INTERVAL '-3' YEAR", Text(MakeValue(SQL_INTERVAL_YEAR, TDWSingleFieldInterval(3, true))));
        EXPECT_EQ("INTERVAL '5' DAY", Text(MakeValue(SQL_INTERVAL_DAY, TDWSingleFieldInterval(5, false))));
        EXPECT_EQ("INTERVAL '7' HOUR", Text(MakeValue(SQL_INTERVAL_HOUR, TDWSingleFieldInterval(7, false))));
        EXPECT_EQ("INTERVAL '8' MINUTE", Text(MakeValue(SQL_INTERVAL_MINUTE, TDWSingleFieldInterval(8, false))));

        struct Case
        {
            std::int16_t m_sqlType;
            std::string m_expected;
        };
        // The expected texts take the inner part from the value's own ToString, so this table
        // fixes the wording around it: the keyword, the apostrophes and the unit names. The rows
        // are used by position below, so a new row belongs at the end.
        const Case cases[] = {
            {SQL_INTERVAL_SECOND, "INTERVAL '" + TDWSecondInterval(TDWValueText(W("9.5")), 9, 6, true).ToString() + "' SECOND"},
            {SQL_INTERVAL_YEAR_TO_MONTH,
             "INTERVAL '" + TDWYearMonthInterval(TDWValueText(W("1-2")), 9, true).ToString() + "' YEAR TO MONTH"},
            {SQL_INTERVAL_DAY_TO_HOUR,
             "INTERVAL '" + TDWDayHourInterval(TDWValueText(W("3 04")), 9, true).ToString() + "' DAY TO HOUR"},
            {SQL_INTERVAL_DAY_TO_MINUTE,
             "INTERVAL '" + TDWDayMinuteInterval(TDWValueText(W("3 04:05")), 9, true).ToString() + "' DAY TO MINUTE"},
            {SQL_INTERVAL_DAY_TO_SECOND,
             "INTERVAL '" + TDWDaySecondInterval(TDWValueText(W("3 04:05:06")), 9, 6, true).ToString() + "' DAY TO SECOND"},
            {SQL_INTERVAL_HOUR_TO_MINUTE,
             "INTERVAL '" + TDWHourMinuteInterval(TDWValueText(W("4:05")), 9, true).ToString() + "' HOUR TO MINUTE"},
            {SQL_INTERVAL_HOUR_TO_SECOND,
             "INTERVAL '" + TDWHourSecondInterval(TDWValueText(W("4:05:06")), 9, 6, true).ToString() + "' HOUR TO SECOND"},
            {SQL_INTERVAL_MINUTE_TO_SECOND,
             "INTERVAL '" + TDWMinuteSecondInterval(TDWValueText(W("5:06")), 9, 6, true).ToString() + "' MINUTE TO SECOND"}};
        // The value must be built with the same arguments as row 0 of the table, or the two texts
        // will differ for reasons unrelated to the rendering. The same holds for the pairs that
        // follow.
        SqlData& second = MakeValue(SQL_INTERVAL_SECOND, TDWSecondInterval(TDWValueText(W("9.5")), 9, 6, true));
        EXPECT_EQ(cases[0].m_expected, Text(second));
        EXPECT_EQ(cases[1].m_expected,
                  Text(MakeValue(SQL_INTERVAL_YEAR_TO_MONTH, TDWYearMonthInterval(TDWValueText(W("1-2")), 9, true))));
        EXPECT_EQ(cases[2].m_expected,
                  Text(MakeValue(SQL_INTERVAL_DAY_TO_HOUR, TDWDayHourInterval(TDWValueText(W("3 04")), 9, true))));
        EXPECT_EQ(cases[3].m_expected,
                  Text(MakeValue(SQL_INTERVAL_DAY_TO_MINUTE, TDWDayMinuteInterval(TDWValueText(W("3 04:05")), 9, true))));
        EXPECT_EQ(cases[4].m_expected, Text(MakeValue(SQL_INTERVAL_DAY_TO_SECOND,
                                                      TDWDaySecondInterval(TDWValueText(W("3 04:05:06")), 9, 6, true))));
        EXPECT_EQ(cases[5].m_expected,
                  Text(MakeValue(SQL_INTERVAL_HOUR_TO_MINUTE, TDWHourMinuteInterval(TDWValueText(W("4:05")), 9, true))));
        EXPECT_EQ(cases[6].m_expected, Text(MakeValue(SQL_INTERVAL_HOUR_TO_SECOND,
                                                      TDWHourSecondInterval(TDWValueText(W("4:05:06")), 9, 6, true))));
        EXPECT_EQ(cases[7].m_expected, Text(MakeValue(SQL_INTERVAL_MINUTE_TO_SECOND,
                                                      TDWMinuteSecondInterval(TDWValueText(W("5:06")), 9, 6, true))));
        // The field values themselves appear in the literal.
        EXPECT_NE(std::string::npos, cases[4].m_expected.find("3 04:05:06"));
        // Only the year and the dash are checked, so the month may be padded. The full text is
        // printed if the check fails.
        EXPECT_NE(std::string::npos, cases[1].m_expected.find("1-")) << cases[1].m_expected;
    }

    TEST_F(ParameterFixture, ANullHasNoValueText)
    {
        for (const std::int16_t sqlType : {SQL_INTEGER, SQL_VARCHAR, SQL_TYPE_DATE, SQL_INTERVAL_HOUR, SQL_TYPE_TIME})
        {
            SqlData& data = Make(sqlType);
            // No value was ever written to the buffer, so the null flag must be honoured before
            // any rendering starts. The old text has to be cleared, otherwise "stale" would be
            // taken for the parameter's value.
            data.SetNull(true);
            std::string text = "stale";
            TolvaUtils::GetParameterValueAsString(text, data);
            EXPECT_EQ("", text) << sqlType;
        }
    }

    // The server has no time of day and no GUID type: a time and a GUID are their texts, as
    // time and GUID literals are.
    TEST_F(ParameterFixture, TimesAndGuidsTakeTheServersNearestType)
    {
        // A fraction of zero is left out altogether, while a single nanosecond is written with all
        // nine digits.
        EXPECT_EQ("13:14:15", Text(MakeValue(SQL_TYPE_TIME, TDWTime(13, 14, 15, 0))));
        EXPECT_EQ("00:00:00.000000001", Text(MakeValue(SQL_TYPE_TIME, TDWTime(0, 0, 0, 1))));
        // The GUID is given in lower case and rendered in upper case, with its dashes and without
        // braces.
        EXPECT_EQ("01234567-89AB-CDEF-0123-456789ABCDEF",
                  Text(MakeValue(SQL_GUID, TDWGuid("01234567-89ab-cdef-0123-456789abcdef", true))));
    }
}
