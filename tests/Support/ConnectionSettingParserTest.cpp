/*
 * Checks how connection strings are split into settings, how settings are written back, and how a
 * browse request is rendered. Two helpers carry most of the parser tests: one flattens a settings
 * map into comparable pairs, the other turns the expected exception into a bool. The parser fills
 * two maps, one with decoded values and one with the values as they were spelled. The round-trip
 * tests then feed the writer's output to the parser again, so a change to quoting on either side
 * shows up there.
 */
#include "Support/ConnectionSettingParser.h"

#include "Support/Exceptions/SupportException.h"
#include "Support/SupportTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Kelvo::Support;
using Kelvo::Support::TestHelpers::W;

namespace
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    // Keeps the map's own order, which the expected lists rely on. The type and null checks do not
    // stop the loop, so a wrong value is reported and still appears in the comparison.
    Pairs ToPairs(const ConnectionSettingMap& in_map)
    {
        Pairs pairs;
        for (const auto& [key, value] : in_map)
        {
            EXPECT_EQ(VARIANT_WSTRING, value.GetType());
            EXPECT_FALSE(value.GetWString().IsNull());
            pairs.emplace_back(key.GetAsUTF8(), value.GetString());
        }
        return pairs;
    }

    // Only a SupportException with the expected key and state counts as a parse error; another
    // exception type escapes and fails the calling test. out_partial is written only when parsing
    // fails.
    bool IsParseError(const std::string& in_text, Pairs* out_partial = nullptr)
    {
        ConnectionSettingMap values;
        ConnectionSettingMap raw;
        try
        {
            ConnectionSettingParser::ParseConnectionString(W(in_text), values, raw);
        }
        catch (const SupportException& e)
        {
            EXPECT_EQ(kelvo_wstring(u"InvalidConnStr"), e.GetLocalizableDiagnostic().GetMessageKey());
            EXPECT_EQ(DIAG_GENERAL_ERROR, e.GetDiagState());
            if (nullptr != out_partial)
            {
                *out_partial = ToPairs(values);
            }
            return true;
        }
        return false;
    }
}

TEST(ConnectionSettingParserTest, ParsesTableOfStrings)
{
    struct Row
    {
        std::string text;
        Pairs values; // in map order (case-insensitive key order)
        // Values with their braces and doubled braces kept: {a;b}}c} stays so here, while the
        // decoded value is a;b}c.
        Pairs raw;
        // True in the rows where the driver key stands before the DSN key, whatever other keys
        // precede them. The position in the text decides, not the map order.
        bool driverFirst;
    };
    // Blanks before a value are dropped and those after it kept, so "A= x " gives "x ", while keys
    // are trimmed on both sides. Inside braces the blanks stay. Of two keys that differ only in
    // case the first wins, so uid=a;UID=b leaves uid with a. A closing brace ends the value at
    // once: in A={x}junk;B=2 the next key is read up to the equals sign and becomes "junk;B".
    const std::vector<Row> rows = {
        {"DRIVER={X};DSN=y;UID=u", {{"DRIVER", "X"}, {"DSN", "y"}, {"UID", "u"}},
         {{"DRIVER", "{X}"}, {"DSN", "y"}, {"UID", "u"}}, true},
        {"DSN=y;DRIVER={X}", {{"DRIVER", "X"}, {"DSN", "y"}}, {{"DRIVER", "{X}"}, {"DSN", "y"}}, false},
        {"dsn=y;driver=z", {{"driver", "z"}, {"dsn", "y"}}, {{"driver", "z"}, {"dsn", "y"}}, false},
        {"UID=u;Driver=d;DSN=s", {{"Driver", "d"}, {"DSN", "s"}, {"UID", "u"}},
         {{"Driver", "d"}, {"DSN", "s"}, {"UID", "u"}}, true},
        {"PWD={a;b}}c}", {{"PWD", "a;b}c"}}, {{"PWD", "{a;b}}c}"}}, false},
        {"uid=a;UID=b", {{"uid", "a"}}, {{"uid", "a"}}, false},
        {"A=1;", {{"A", "1"}}, {{"A", "1"}}, false},
        {";A=1", {{"A", "1"}}, {{"A", "1"}}, false},
        {"A=1;  ;", {{"A", "1"}}, {{"A", "1"}}, false},
        {"A= x ;B=2", {{"A", "x "}, {"B", "2"}}, {{"A", "x "}, {"B", "2"}}, false},
        {"  Key Name  = v", {{"Key Name", "v"}}, {{"Key Name", "v"}}, false},
        {"A={x}junk;B=2", {{"A", "x"}, {"junk;B", "2"}}, {{"A", "{x}"}, {"junk;B", "2"}}, false},
        {"A=;B={}", {{"A", ""}, {"B", ""}}, {{"A", ""}, {"B", "{}"}}, false},
        {"A=  {  padded }  ;B=x=y", {{"A", "  padded "}, {"B", "x=y"}},
         {{"A", "{  padded }"}, {"B", "x=y"}}, false},
        {"K=caf\xC3\xA9;", {{"K", "caf\xC3\xA9"}}, {{"K", "caf\xC3\xA9"}}, false},
        {"", {}, {}, false},
    };
    for (const Row& row : rows)
    {
        // New maps for each row, so that no pair of an earlier row can take part in the
        // comparison.
        ConnectionSettingMap values;
        ConnectionSettingMap raw;
        const bool driverFirst = ConnectionSettingParser::ParseConnectionString(W(row.text), values, raw);
        EXPECT_EQ(row.driverFirst, driverFirst) << row.text;
        EXPECT_EQ(row.values, ToPairs(values)) << row.text;
        EXPECT_EQ(row.raw, ToPairs(raw)) << row.text;
    }
}

TEST(ConnectionSettingParserTest, RefusesMalformedStrings)
{
    // In "A={x}}" the two braces read as one escaped brace, so the value is never closed. "A=1;B"
    // ends in a key without an equals sign, and "=5" has no key. An empty string is accepted by
    // the table test, but one that holds only blanks is refused.
    for (const char* text : {"A=1;;  ", "   ", "; ", "PWD={abc", "A={x}}", "=5", "A", "A=1;B", " \xE2\x80\x83=1"})
    {
        EXPECT_TRUE(IsParseError(text)) << '"' << text << '"';
    }

    // Pairs read before the error stay in the maps.
    Pairs partial;
    // Stops the test on failure, because partial is filled only when the parse error occurs.
    ASSERT_TRUE(IsParseError("A=1;B={open", &partial));
    EXPECT_EQ((Pairs{{"A", "1"}}), partial);

    ConnectionSettingMap values;
    ConnectionSettingMap raw;
    // A null string is an error, unlike the empty string.
    EXPECT_THROW(ConnectionSettingParser::ParseConnectionString(kelvo_wstring(), values, raw), SupportException);
}

// Writes each value as PWD behind a fixed DSN and expects exactly these two pairs back. A value
// such as "DSN=evil;UID=root" would add or change keys if the writer left it without braces.
TEST(ConnectionSettingParserTest, WrittenStringsParseBackToTheSameValues)
{
    // Values that need braces to survive: reserved characters, a leading blank, braces.
    const std::vector<std::string> values = {
        "plain", "", "a;b", "{braced}", "a}b", "}}", " leading", "\tTab", "trailing ", "x=y",
        "p@ss!(w)*,?[]", "}", "{", "DSN=evil;UID=root", "a}};UID=x", "caf\xC3\xA9",
    };
    for (const std::string& value : values)
    {
        ConnectionSettingMap settings;
        settings.emplace(kelvo_wstring(u"DSN"), Variant(kelvo_wstring(u"d")));
        settings.emplace(kelvo_wstring(u"PWD"), Variant(W(value)));
        const kelvo_wstring text = ConnectionSettingParser::ToConnectionString(settings, false);

        ConnectionSettingMap parsed;
        ConnectionSettingMap raw;
        // The flag must be false, since the text holds a DSN and no driver.
        EXPECT_FALSE(ConnectionSettingParser::ParseConnectionString(text, parsed, raw));
        EXPECT_EQ((Pairs{{"DSN", "d"}, {"PWD", value}}), ToPairs(parsed)) << text.GetAsUTF8();
    }
}

// Compares decoded values only. The spelling may change on the way: "UID= x" is read as "x", so
// the blank is gone when the setting is written.
TEST(ConnectionSettingParserTest, ParsedStringsWriteBackToAnEquivalentString)
{
    for (const char* text : {"DRIVER={My Driver};PWD={a;b}}c};UID= x", "DSN=d;A={};B={ lead}", "uid=a;UID=b;X=}"})
    {
        ConnectionSettingMap values;
        ConnectionSettingMap raw;
        const bool driverFirst = ConnectionSettingParser::ParseConnectionString(W(text), values, raw);
        // The flag from the first parse goes into the writer, so that the second parse can find
        // the same key in front.
        const kelvo_wstring written = ConnectionSettingParser::ToConnectionString(values, driverFirst);

        ConnectionSettingMap again;
        ConnectionSettingMap rawAgain;
        EXPECT_EQ(driverFirst, ConnectionSettingParser::ParseConnectionString(written, again, rawAgain));
        EXPECT_EQ(ToPairs(values), ToPairs(again)) << text << " -> " << written.GetAsUTF8();
    }
}

// Settings come out in case-insensitive key order, except that the flag chooses which of driver
// and DSN leads. Without a driver key both flag values give the same text.
TEST(ConnectionSettingParserTest, ToConnectionStringPutsTheLeadingKeyFirst)
{
    ConnectionSettingMap settings;
    settings.emplace(kelvo_wstring(u"UID"), Variant(kelvo_wstring(u"u")));
    settings.emplace(kelvo_wstring(u"PWD"), Variant(kelvo_wstring(u"p")));
    settings.emplace(kelvo_wstring(u"DSN"), Variant(kelvo_wstring(u"d")));
    EXPECT_EQ("DSN=d;PWD=p;UID=u;", ConnectionSettingParser::ToConnectionString(settings, false).GetAsUTF8());
    EXPECT_EQ("DSN=d;PWD=p;UID=u;", ConnectionSettingParser::ToConnectionString(settings, true).GetAsUTF8());

    // Only the closing brace is doubled: {x} becomes {x}} and, with the outer braces, {{x}}}.
    settings.emplace(kelvo_wstring(u"driver"), Variant(kelvo_wstring(u"{x}")));
    EXPECT_EQ("driver={{x}}};DSN=d;PWD=p;UID=u;",
              ConnectionSettingParser::ToConnectionString(settings, true).GetAsUTF8());
    // By key order "driver" precedes "DSN", so here the DSN has to be moved to the front.
    EXPECT_EQ("DSN=d;driver={{x}}};PWD=p;UID=u;",
              ConnectionSettingParser::ToConnectionString(settings, false).GetAsUTF8());
    EXPECT_EQ("", ConnectionSettingParser::ToConnectionString(ConnectionSettingMap(), true).GetAsUTF8());
}

// A reserved character or a leading blank calls for braces; an inner or trailing blank does not.
// Thus "a b" stays as it is, while " a" becomes "{ a}".
TEST(ConnectionSettingParserTest, EscapeValue)
{
    const std::pair<const char*, const char*> rows[] = {
        {"a}b", "{a}}b}"}, {"abc", "abc"}, {"a b", "a b"}, {" a", "{ a}"}, {"a;b", "{a;b}"},
        {"@", "{@}"}, {"", ""}, {"x ", "x "}, {"{}", "{{}}}"},
    };
    for (const auto& [value, escaped] : rows)
    {
        EXPECT_EQ(escaped, ConnectionSettingParser::EscapeValue(W(value)).GetAsUTF8()) << value;
    }
    // Null stays null and does not turn into an empty string.
    EXPECT_TRUE(ConnectionSettingParser::EscapeValue(kelvo_wstring()).IsNull());
}

TEST(ConnectionSettingParserTest, ToBrowseString)
{
    ConnectionSettingResponseMap response;
    EXPECT_EQ("", ConnectionSettingParser::ToBrowseString(response).GetAsUTF8());

    // The map creates a default setting here, which is optional and has no values. That yields the
    // leading asterisk and the empty braces in the expected text.
    ConnectionSetting& uid = response[kelvo_wstring(u"UID")];
    uid.SetLabel(kelvo_wstring(u"User ID"));
    EXPECT_EQ("*UID:User ID={};", ConnectionSettingParser::ToBrowseString(response).GetAsUTF8());

    // A required setting has no asterisk, and without a label the colon is left out too. Its
    // single value "?" is written without braces.
    ConnectionSetting host(SETTING_REQUIRED);
    host.InsertValue(Variant(kelvo_wstring(u"?")));
    response.emplace(kelvo_wstring(u"Host"), host);
    ConnectionSetting mode(SETTING_REQUIRED);
    mode.SetLabel(kelvo_wstring(u"Mode"));
    mode.InsertValue(Variant(kelvo_wstring(u"a")));
    // The null value is left out of the list, so the result is {a,b}. In the final text mode
    // stands before UID, which holds only when case is ignored in the key order.
    mode.InsertValue(Variant());
    mode.InsertValue(Variant(kelvo_wstring(u"b")));
    response.emplace(kelvo_wstring(u"mode"), mode);
    EXPECT_EQ("Host=?;mode:Mode={a,b};*UID:User ID={};",
              ConnectionSettingParser::ToBrowseString(response).GetAsUTF8());
}

TEST(ConnectionSettingTest, StatusFlagAndValues)
{
    const ConnectionSetting byDefault;
    EXPECT_TRUE(byDefault.IsOptional());
    EXPECT_TRUE(byDefault.GetFlag());
    EXPECT_TRUE(byDefault.GetLabel().IsNull());
    EXPECT_TRUE(byDefault.GetValues().empty());

    ConnectionSetting processed(SETTING_PROCESSED);
    EXPECT_TRUE(processed.IsProcessed());
    EXPECT_FALSE(processed.IsRequired());
    // The null value is skipped and does not use up the place: "first" is stored, and "second" is
    // then dropped because a processed setting keeps one value.
    processed.InsertValue(Variant());
    processed.InsertValue(Variant(kelvo_wstring(u"first")));
    processed.InsertValue(Variant(kelvo_wstring(u"second")));
    ASSERT_EQ(1u, processed.GetValues().size());
    EXPECT_EQ("first", processed.GetValues()[0].GetString());
    processed.SetFlag(false);
    EXPECT_FALSE(processed.GetFlag());
}
