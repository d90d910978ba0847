/*
 * Checks the string helpers for formatting, comparison without regard to case, trimming, replacing
 * and splitting, mostly through tables of inputs and results. Two rules run through the cases:
 * lengths count rather than terminators, so embedded NULs are ordinary characters, and case
 * changes touch ASCII letters alone, whatever the process locale says. Helpers with several
 * overloads get the same data through each, so that they cannot drift apart. Two tests touch
 * process-wide state, namely the trace word with `errno` and the locale.
 */
#include "Support/KelvoStringUtils.h"

#include "Support/BuiltLocale.h"
#include "tools/kelvo_trace.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>
#include <wchar.h>

using namespace Kelvo::Support;
using Kelvo::kelvo_string;

TEST(KelvoStringUtilsTest, FormatStringGrowsPastTheScratchArea)
{
    const kelvo_string longText(5000, 'w');
    EXPECT_EQ("", FormatString("%s", ""));
    EXPECT_EQ("7 seven", FormatString("%d %s", 7, "seven"));
    // Two neighbouring lengths and a far longer text: each result must come back whole, with no
    // last character lost to the terminating NUL.
    EXPECT_EQ(kelvo_string(1015, 'w'), FormatString("%s", kelvo_string(1015, 'w').c_str()));
    EXPECT_EQ(kelvo_string(1016, 'w'), FormatString("%s", kelvo_string(1016, 'w').c_str()));
    EXPECT_EQ("<" + longText + ">", FormatString("<%s>", longText.c_str()));
}

TEST(KelvoStringUtilsTest, FormatStringKeepsErrnoAndReportsRejectedFormats)
{
    // The trace word is shared by the whole process, so it is set to 0 for this test and put back
    // at the end. The EXPECT checks do not leave the function on failure, so the last line is
    // still reached.
    const std::int32_t saved = Kelvo::kelvo_trace_word.load();
    Kelvo::kelvo_trace_word.store(0);
    // A nonzero value set beforehand makes a change visible: a long format must leave it as the
    // caller had it.
    errno = ENOTDIR;
    EXPECT_EQ(kelvo_string(3000, 'e'), FormatString("%s", kelvo_string(3000, 'e').c_str()));
    EXPECT_EQ(ENOTDIR, errno);
    // 0xD800 is half of a surrogate pair and no character by itself, so the C library cannot
    // convert it and reports failure instead of a length. That must become an exception, not an
    // empty string.
    EXPECT_THROW(FormatString("%lc", static_cast<wint_t>(0xD800)), std::runtime_error);
    Kelvo::kelvo_trace_word.store(saved);
}

TEST(KelvoStringUtilsTest, CaseInsensitiveComparisons)
{
    struct Case
    {
        kelvo_string text;
        kelvo_string other;
        bool startsWith;
        bool equals;
    };
    // An empty prefix matches any text, while equality also needs equal lengths. The strings with
    // a NUL are built with their size, since a plain literal would end at the NUL; `a\0x` and
    // `a\0y` differ only behind it.
    const Case cases[] = {
        {"ABC", "abc", true, true},     {"ABC", "ABCD", false, false}, {"abcd", "ABC", true, false},
        {"abc", "", true, false},       {"", "", true, true},          {"xbc", "abc", false, false},
        {kelvo_string("a\0B", 3), kelvo_string("A\0b", 3), true, true}, // embedded NULs are compared too
        {kelvo_string("a\0x", 3), kelvo_string("a\0y", 3), false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.startsWith, StartsWithNoCase(c.text, c.other)) << c.text << "/" << c.other;
        EXPECT_EQ(c.startsWith, StartsWithNoCase(c.text.data(), c.text.size(), c.other)) << c.text;
        EXPECT_EQ(c.startsWith, StartsWithNoCase(c.text.data(), c.text.size(), c.other.data(), c.other.size()));
        EXPECT_EQ(c.equals, EqualsNoCase(c.text, c.other)) << c.text << "/" << c.other;
        EXPECT_EQ(c.equals, EqualsNoCase(c.text.data(), c.text.size(), c.other.data(), c.other.size()));
    }
}

TEST(KelvoStringUtilsTest, CaseInsensitiveOrder)
{
    struct Case
    {
        kelvo_string left;
        kelvo_string right;
        // Only the sign of a comparison is fixed, so results are reduced to -1, 0 or 1 before they
        // are compared.
        int sign;
    };
    // A text that is the beginning of the other sorts first: `ab` comes before `ABC`.
    const Case cases[] = {
        {"abc", "ABC", 0},  {"ABC", "abd", -1}, {"abd", "ABC", 1}, {"ab", "ABC", -1}, {"", "", 0},
        // Underscore (0x5F) lies between the upper-case and lower-case letters: folding to
        // lower case puts it before every letter.
        {"_", "A", -1},     {"a\xC4", "A\xE4", -1}, // bytes above 0x7F are not folded
    };
    for (const Case& c : cases)
    {
        const int result = CompareNoCase(c.left, c.right);
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.left << "/" << c.right;
        // Swapping the operands must flip the sign, which an ordering needs if it is to be used
        // for sorted keys.
        const int reverse = CompareNoCase(c.right, c.left);
        EXPECT_EQ(-c.sign, (reverse > 0) - (reverse < 0)) << c.right << "/" << c.left;
    }
}

TEST(KelvoStringUtilsTest, KeysCompareTheSameUnderATurkishLocale)
{
    // The C library folds 'I' to a dotless i there: "DRIVER" would not match "driver".
    KelvoTest::BuiltLocale locale("tr_TR");
    if (!locale.IsActive())
    {
        GTEST_SKIP() << "localedef could not build tr_TR.UTF-8";
    }
    // Confirms that the C library really folds differently here; if it did not, the checks below
    // would pass without proving anything.
    ASSERT_NE('i', std::tolower('I')) << "the locale must fold 'I' differently for this test to mean anything";

    EXPECT_TRUE(EqualsNoCase("driver", "DRIVER"));
    EXPECT_TRUE(EqualsNoCase("OverrideDM", "OVERRIDEDM"));
    EXPECT_TRUE(StartsWithNoCase("LOG_INFO", "log_i"));
    EXPECT_EQ(0, CompareNoCase("ANSIENCODING", "ansiencoding"));
    // Expects a negative result: the `I` inside both words has to fold alike, so that the final
    // letters `A` and `b` decide.
    EXPECT_GT(0, CompareNoCase("DRIVERA", "driverb"));
    EXPECT_TRUE(IsBlank(' '));
}

TEST(KelvoStringUtilsTest, BlanksAreTheTrimmedCharacters)
{
    for (int c = 0; c < 256; ++c)
    {
        const char character = static_cast<char>(c);
        // `strchr` also finds the terminating NUL of its list, so byte 0 has to be excluded by
        // hand.
        const bool blank = (nullptr != std::strchr(" \v\n\t\r\f", character)) && (0 != c);
        EXPECT_EQ(blank, IsBlank(character)) << c;
        kelvo_string text(1, character);
        // Trimming a one-character text empties it exactly when the character is blank, which ties
        // `TrimRight` to the same set as `IsBlank`.
        TrimRight(text);
        EXPECT_EQ(blank, text.empty()) << c;
    }
}

TEST(KelvoStringUtilsTest, Trimming)
{
    struct Case
    {
        kelvo_string text;
        kelvo_string left;
        kelvo_string right;
    };
    // Blanks inside the text stay, and byte 1 is a control character but not a blank, so it also
    // shields the space behind it from trimming on the left.
    const Case cases[] = {
        {" \t x y \r\n", "x y \r\n", " \t x y"}, {" \v\n\t\r\f", "", ""}, {"", "", ""}, {"a", "a", "a"},
        {"\x01 a", "\x01 a", "\x01 a"},
    };
    for (const Case& c : cases)
    {
        kelvo_string left = c.text;
        TrimLeft(left);
        EXPECT_EQ(c.left, left);
        kelvo_string right = c.text;
        TrimRight(right);
        EXPECT_EQ(c.right, right);
    }
}

TEST(KelvoStringUtilsTest, RemoveAndReplace)
{
    kelvo_string text = "a-b--c-";
    RemoveAll(text, '-');
    EXPECT_EQ("abc", text);

    struct Case
    {
        kelvo_string text;
        const char* pattern;
        const char* replacement;
        kelvo_string result;
    };
    // The search goes on behind the inserted text. `xxxx` with `xx` replaced by `x` gives `xx`; a
    // second look at the result would shrink it to `x`. A null replacement deletes the matches.
    const Case cases[] = {
        {"aba", "a", "aa", "aabaa"},        // inserted text is skipped
        {"xxxx", "xx", "x", "xx"},
        {"hello world", "o", nullptr, "hell wrld"},
        {"keep", "", "z", "keep"},          // empty pattern: unchanged
        {"keep", nullptr, "z", "keep"},
        {"a.b.c", ".", "::", "a::b::c"},
        {"", "a", "b", ""},
    };
    for (const Case& c : cases)
    {
        kelvo_string viaPointers = c.text;
        ReplaceAll(viaPointers, c.pattern, c.replacement);
        EXPECT_EQ(c.result, viaPointers) << c.text;
        // A null pattern can only be passed to the pointer overload, so that case is not repeated
        // with a string.
        if (c.pattern != nullptr)
        {
            kelvo_string viaString = c.text;
            ReplaceAll(viaString, kelvo_string(c.pattern), c.replacement);
            EXPECT_EQ(c.result, viaString) << c.text;
        }
    }
    kelvo_string characters = "1,2,3";
    // The replacement contains the character being replaced, so scanning the inserted text again
    // would never finish.
    ReplaceAll(characters, ',', ", ");
    EXPECT_EQ("1, 2, 3", characters);
    // The length 2 is needed because the replacement starts with a NUL, which would otherwise end
    // it at once.
    ReplaceAll(characters, ' ', "\0x", 2);
    EXPECT_EQ(kelvo_string("1,\0x2,\0x3", 9), characters);
}

TEST(KelvoStringUtilsTest, SplitAppendsEveryField)
{
    struct Case
    {
        kelvo_string text;
        std::vector<kelvo_string> fields;
    };
    // Each separator adds a field, so `,` gives two empty ones, but an empty text gives none at
    // all.
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}}, {"a,", {"a", ""}}, {",", {"", ""}}, {"", {}}, {"abc", {"abc"}},
    };
    for (const Case& c : cases)
    {
        // The list starts with an entry to show that splitting appends and does not clear what the
        // caller already has.
        std::vector<kelvo_string> fields = {"kept"};
        SplitString(c.text, ',', fields);
        std::vector<kelvo_string> expected = {"kept"};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(expected, fields) << c.text;
    }
}

TEST(KelvoStringUtilsTest, AsciiCaseChangesLeaveOtherBytesAlone)
{
    // The bytes above 0x7F are two accented letters in UTF-8. Only the plain `t` between them may
    // change; altering a single byte of a pair would turn it into another character or break it.
    kelvo_string text = "MiXeD 123 \xC3\x89t\xC3\xA9";
    ToLowerAscii(text);
    EXPECT_EQ("mixed 123 \xC3\x89t\xC3\xA9", text);
    ToUpperAscii(text);
    EXPECT_EQ("MIXED 123 \xC3\x89T\xC3\xA9", text);
}
