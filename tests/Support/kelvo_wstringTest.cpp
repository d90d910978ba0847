/*
 * Pins down what callers may rely on in the string class: how NULL, empty and filled strings
 * answer, how edits treat storage with several holders, and how text passes between encodings. One
 * table drives the NULL and empty answers, and the other tests check single rules by direct calls
 * or against ICU's own result. Checks that depend on process-wide state, such as the default
 * locale or an encoding not yet set, go as a lambda to TestHelpers::RunInFreshProcess and return a
 * text of failures, empty when all is well. Storage tests keep extra holders of a text and compare
 * them after each edit.
 */
#include "Support/kelvo_wstring.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <sys/mman.h>

#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"
#include "Support/PlatformHooks.h"
#include "Support/SharedText.h"
#include "Support/SupportTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        using TestHelpers::Describe;

        // A default-constructed string is NULL, while one built from an empty literal is not. The
        // table below names both constants inside its lambdas, so they are read when a row is
        // applied and not while the table is built.
        const kelvo_wstring NULL_STRING;
        const kelvo_wstring EMPTY(u"");

        // One operation applied to NULL, to the empty string and to "ab": the three answers
        // show how NULL differs from empty.
        struct NullEmptyCase
        {
            // Printed as the trace of a failing row, since all rows share the same three
            // assertions.
            const char* m_operation;
            // Takes the subject as const, because the same two constants and one text serve every
            // row. The answer is always a string, so that rows about truth values, positions and
            // texts fit into one table.
            std::function<std::string(const kelvo_wstring&)> m_apply;
            const char* m_forNull;
            const char* m_forEmpty;
            const char* m_forText;
        };

        // The two overloads take exactly bool and std::int32_t. An argument of another integer
        // type, such as the std::size_t of a size() call, converts equally well to both and would
        // be ambiguous, so such a row casts first.
        std::string Str(bool in_value)
        {
            return in_value ? "true" : "false";
        }

        std::string Str(std::int32_t in_value)
        {
            return std::to_string(in_value);
        }

        // Turns an edit in place into a table operation: the returned function copies the subject,
        // edits the copy and describes it, which leaves the shared constants as they were. The
        // edit is captured by value because the function outlives this call.
        template <typename TEdit>
        std::function<std::string(const kelvo_wstring&)> Edited(TEdit in_edit)
        {
            return [in_edit](const kelvo_wstring& in_subject) {
                kelvo_wstring copy(in_subject);
                in_edit(copy);
                return Describe(copy);
            };
        }

        // Writes down each token with the position the call left behind. For "ab" the first call
        // finds no delimiter, returns 'ab' and sets the position to -1; the second call then
        // returns NULL, which gives "'ab'@-1 NULL@-1 ".
        std::string Tokens(const kelvo_wstring& in_subject)
        {
            std::string result;
            std::int32_t position = 0;
            // The bound ends the loop even if a NULL token never comes, so a tokenizer that stands
            // still fails the comparison and does not hang the test.
            for (int i = 0; i < 4; ++i)
            {
                const kelvo_wstring token = in_subject.GetNextToken(position, u",");
                result += Describe(token) + "@" + std::to_string(position) + " ";
                // Checked after the token is recorded, so the closing NULL is part of the expected
                // text.
                if (token.IsNull())
                {
                    break;
                }
            }
            return result;
        }

        // The order the rows pin is NULL, then empty, then text, although NULL and empty both have
        // length 0. Appending 'x' to NULL gives 'x', but inserting 'x' into NULL leaves it NULL.
        // Appending NULL changes nothing, so NULL stays NULL. An empty search text is never found
        // by Find, yet any string but NULL starts with it. Substr(-5, 1) of "ab" gives 'a': the
        // start is pinned to 0 and the count stays 1.
        const NullEmptyCase s_nullEmptyCases[] = {
            // Comparison
            {"== NULL", [](auto& s) { return Str(s == NULL_STRING); }, "true", "false", "false"},
            {"== empty", [](auto& s) { return Str(s == EMPTY); }, "false", "true", "false"},
            {"< empty", [](auto& s) { return Str(s < EMPTY); }, "true", "false", "false"},
            {"empty <", [](auto& s) { return Str(EMPTY < s); }, "false", "false", "true"},
            {"NULL <", [](auto& s) { return Str(NULL_STRING < s); }, "false", "true", "true"},
            {"Compare(empty)", [](auto& s) { return Str(s.Compare(EMPTY)); }, "-1", "0", "1"},
            {"Compare(NULL)", [](auto& s) { return Str(s.Compare(NULL_STRING)); }, "0", "1", "1"},
            {"CaseInsensitiveCompare(NULL)", [](auto& s) { return Str(s.CaseInsensitiveCompare(NULL_STRING)); }, "0", "1", "1"},
            {"CaseInsensitiveCompare('AB')", [](auto& s) { return Str(s.CaseInsensitiveCompare(u"AB")); }, "-1", "-1", "0"},
            {"CaseInsensitiveEquals(empty)", [](auto& s) { return Str(s.CaseInsensitiveEquals(EMPTY)); }, "false", "true", "false"},
            {"CaseInsensitiveEquals(NULL)", [](auto& s) { return Str(s.CaseInsensitiveEquals(NULL_STRING)); }, "true", "false", "false"},
            {"IsEqual('AB', insensitive)", [](auto& s) { return Str(s.IsEqual(u"AB", false)); }, "false", "false", "true"},
            {"IsEqual(NULL, sensitive)", [](auto& s) { return Str(s.IsEqual(NULL_STRING, true)); }, "true", "false", "false"},
            // Search
            {"Find('b')", [](auto& s) { return Str(s.Find(u"b")); }, "-1", "-1", "1"},
            {"Find(empty)", [](auto& s) { return Str(s.Find(EMPTY)); }, "-1", "-1", "-1"},
            {"FindLast('a')", [](auto& s) { return Str(s.FindLast(u"a")); }, "-1", "-1", "0"},
            {"FindFirstNotOf('a')", [](auto& s) { return Str(s.FindFirstNotOf(u"a")); }, "-1", "-1", "1"},
            {"FindFirstNotOf(empty set)", [](auto& s) { return Str(s.FindFirstNotOf(EMPTY)); }, "-1", "-1", "0"},
            {"StartsWith(empty)", [](auto& s) { return Str(s.StartsWith(EMPTY)); }, "false", "true", "true"},
            {"EndsWith('b')", [](auto& s) { return Str(s.EndsWith(u"b")); }, "false", "false", "true"},
            {"StartsWith(NULL)", [](auto& s) { return Str(s.StartsWith(NULL_STRING)); }, "false", "false", "false"},
            {"GetLength", [](auto& s) { return Str(s.GetLength()); }, "0", "0", "2"},
            // New strings
            {"Repeat(3)", [](auto& s) { return Describe(s.Repeat(3)); }, "NULL", "''", "'ababab'"},
            {"Repeat(0)", [](auto& s) { return Describe(s.Repeat(0)); }, "NULL", "''", "''"},
            {"Substr(1)", [](auto& s) { return Describe(s.Substr(1)); }, "NULL", "''", "'b'"},
            {"Substr(-5, 1)", [](auto& s) { return Describe(s.Substr(-5, 1)); }, "NULL", "''", "'a'"},
            {"+ 'x'", [](auto& s) { return Describe(s + u"x"); }, "'x'", "'x'", "'abx'"},
            {"+ NULL", [](auto& s) { return Describe(s + NULL_STRING); }, "NULL", "''", "'ab'"},
            // Edits
            {"Trim", Edited([](kelvo_wstring& s) { s.Trim(); }), "NULL", "''", "'ab'"},
            {"TrimLeft", Edited([](kelvo_wstring& s) { s.TrimLeft(); }), "NULL", "''", "'ab'"},
            {"TrimRight", Edited([](kelvo_wstring& s) { s.TrimRight(); }), "NULL", "''", "'ab'"},
            {"+= 'x'", Edited([](kelvo_wstring& s) { s += u"x"; }), "'x'", "'x'", "'abx'"},
            {"+= NULL", Edited([](kelvo_wstring& s) { s += NULL_STRING; }), "NULL", "''", "'ab'"},
            {"Insert(0, 'x')", Edited([](kelvo_wstring& s) { s.Insert(0, u"x"); }), "NULL", "'x'", "'xab'"},
            {"Remove(0, 1)", Edited([](kelvo_wstring& s) { s.Remove(0, 1); }), "NULL", "''", "'b'"},
            {"Replace('a', 'x')", Edited([](kelvo_wstring& s) { s.Replace(u"a", u"x"); }), "NULL", "''", "'xb'"},
            {"ToUpper", Edited([](kelvo_wstring& s) { s.ToUpper(CASE_LOCALE_US); }), "NULL", "''", "'AB'"},
            {"RegexReplace('b', 'c')", Edited([](kelvo_wstring& s) { s.RegexReplace(u"b", u"c"); }), "NULL", "''", "'ac'"},
            // Tokenizing
            {"GetNextToken(',')", Tokens, "NULL@-1 ", "NULL@-1 ", "'ab'@-1 NULL@-1 "},
            // Conversions
            {"GetAsUTF8", [](auto& s) { return "'" + s.GetAsUTF8() + "'"; }, "''", "''", "'ab'"},
            {"GetAsPlatformWString size", [](auto& s) { return Str(static_cast<std::int32_t>(s.GetAsPlatformWString().size())); }, "0", "0", "2"},
        };

        TEST(kelvo_wstringTest, NullDiffersFromEmptyAcrossOperations)
        {
            const kelvo_wstring text(u"ab");
            for (const NullEmptyCase& row : s_nullEmptyCases)
            {
                // Names the operation in every failure of this round; without it a mismatch would
                // show two values and no row.
                SCOPED_TRACE(row.m_operation);
                EXPECT_EQ(row.m_forNull, row.m_apply(NULL_STRING));
                EXPECT_EQ(row.m_forEmpty, row.m_apply(EMPTY));
                EXPECT_EQ(row.m_forText, row.m_apply(text));
            }
        }

        TEST(kelvo_wstringTest, ConstructionFormsTellNullFromEmpty)
        {
            // The casts pick the constructor, since a bare nullptr would fit more than one pointer
            // type. A null pointer gives a NULL string whatever its type.
            EXPECT_TRUE(kelvo_wstring(static_cast<const char*>(nullptr)).IsNull());
            EXPECT_TRUE(kelvo_wstring(static_cast<const char16_t*>(nullptr)).IsNull());
            // The length 4 does not matter when the pointer is null: the result is NULL, and no
            // byte is read.
            EXPECT_TRUE(kelvo_wstring(static_cast<const void*>(nullptr), 4, ENC_UTF8).IsNull());
            EXPECT_FALSE(kelvo_wstring("").IsNull());
            EXPECT_FALSE(kelvo_wstring(u"").IsNull());
            // A length of 0 with a valid pointer means an empty string. Only a null pointer means
            // NULL, so the length alone never decides between the two.
            EXPECT_FALSE(kelvo_wstring("abc", 0).IsNull());
            // KELVO_NTS asks for the length up to the first NUL, so of the seven characters
            // written here only the three before it are taken.
            EXPECT_EQ(u"abc", kelvo_wstring("abc\0def", KELVO_NTS).GetAsPlatformWString());
            EXPECT_EQ(u"xxx", kelvo_wstring('x', 3).GetAsPlatformWString());
            // A negative count of a repeated character is treated as 0 and gives an empty string,
            // not NULL and not an error.
            EXPECT_EQ(u"", kelvo_wstring('x', -2).GetAsPlatformWString());
            EXPECT_FALSE(kelvo_wstring('x', 0).IsNull());

            kelvo_wstring moved(u"text");
            kelvo_wstring target(std::move(moved));
            // The source of a move is NULL afterwards. This is firmer than the "valid but
            // unspecified" state of the standard library's types, and other tests here build on
            // it.
            EXPECT_TRUE(moved.IsNull());
            EXPECT_EQ(u"text", target.GetAsPlatformWString());

            // Assignment follows the same rule as construction: a null pointer or a NULL string
            // makes the target NULL, even though it held a text before.
            target = static_cast<const char*>(nullptr);
            EXPECT_TRUE(target.IsNull());
            target = NULL_STRING;
            EXPECT_TRUE(target.IsNull());
        }

        TEST(kelvo_wstringTest, SearchEdgeCases)
        {
            // The result is the index of the first unit outside the set: both spaces are skipped
            // and 'x' stands at 2. When every unit is in the set, as in the next line, the answer
            // is -1.
            EXPECT_EQ(2, kelvo_wstring(u"  x").FindFirstNotOf(u" "));
            EXPECT_EQ(-1, kelvo_wstring(u"   ").FindFirstNotOf(u" "));
            // A start beyond the end, here 10 in a text of two units, finds nothing and is no
            // error.
            EXPECT_EQ(-1, kelvo_wstring(u"ab").FindFirstNotOf(u" ", 10));
            EXPECT_EQ(3, kelvo_wstring(u"abcab").FindLast(u"ab"));
            // "abc" occurs at 0 only, which lies before the start 1, so it does not count. Find
            // with the same start likewise passes over the "ab" at 0 and reports the one at 3.
            EXPECT_EQ(-1, kelvo_wstring(u"abcab").FindLast(u"abc", 1));
            EXPECT_EQ(3, kelvo_wstring(u"abcab").Find(u"ab", 1));
            // The text has three units: 'a' and a surrogate pair at 1 and 2. Index 2 is the second
            // half of the pair, and the whole character is returned, not the lone half.
            EXPECT_EQ(0x1F600, kelvo_wstring(u"a\U0001F600").Char32At(2));
            // Index 1 equals the length and is already out of range. A NULL string has no valid
            // index, so even 0 throws.
            EXPECT_THROW(kelvo_wstring(u"a").Char32At(1), std::runtime_error);
            EXPECT_THROW(NULL_STRING.Char32At(0), std::runtime_error);
        }

        TEST(kelvo_wstringTest, TokensHonourEscapedDelimiters)
        {
            // The units are a, backslash, comma, b, comma, c at 0 to 5. The comma at 2 follows a
            // backslash, so it belongs to the token and the backslash is dropped. The comma at 4
            // ends the token, and the position moves behind it to 5.
            const kelvo_wstring text(u"a\\,b,c");
            std::int32_t position = 0;
            EXPECT_EQ(u"a,b", text.GetNextToken(position, u",").GetAsPlatformWString());
            EXPECT_EQ(5, position);
            EXPECT_EQ(u"c", text.GetNextToken(position, u",").GetAsPlatformWString());
            // The last token runs to the end of the text, and -1 says so. The token itself is
            // still returned, so a caller must use it before testing the position.
            EXPECT_EQ(-1, position);

            // An empty field between delimiters is an empty token, not NULL.
            const kelvo_wstring fields(u"a,,b");
            // The position is both input and output. The previous text left it at -1, so it has to
            // go back to 0 before another text is read.
            position = 0;
            EXPECT_EQ("'a'", Describe(fields.GetNextToken(position, u",")));
            EXPECT_EQ("''", Describe(fields.GetNextToken(position, u",")));
            EXPECT_EQ("'b'", Describe(fields.GetNextToken(position, u",")));
            EXPECT_EQ(-1, position);
        }

        TEST(kelvo_wstringTest, TrimsDifferInTheirWhiteSpace)
        {
            kelvo_wstring left(u"\t  x ");
            // The tab and both spaces in front go and the trailing space stays; TrimRight below
            // does the opposite on the same text.
            left.TrimLeft();
            EXPECT_EQ(u"x ", left.GetAsPlatformWString());

            kelvo_wstring right(u"\t  x ");
            right.TrimRight();
            EXPECT_EQ(u"\t  x", right.GetAsPlatformWString());

            // Trim also removes the line feed and U+2003, a space outside ASCII. Nothing is left,
            // and the result is the empty string, not NULL.
            kelvo_wstring all(u" \t\n\u2003");
            all.Trim();
            EXPECT_EQ("''", Describe(all));

            // TrimLeft knows only spaces and tabs.
            kelvo_wstring newline(u"\nx");
            newline.TrimLeft();
            EXPECT_EQ(u"\nx", newline.GetAsPlatformWString());
        }

        TEST(kelvo_wstringTest, EditsPinTheirRanges)
        {
            kelvo_wstring text(u"abcdef");
            // The negative start is pinned to 0 and the count stays 2, so "ab" goes. The count is
            // not shortened by the three places before the start, which would have removed
            // nothing.
            text.Remove(-3, 2);
            EXPECT_EQ(u"cdef", text.GetAsPlatformWString());
            // Four units are left, so from index 2 only two can go; the count 100 is cut to that.
            text.Remove(2, 100);
            EXPECT_EQ(u"cd", text.GetAsPlatformWString());

            kelvo_wstring replaced(u"aba");
            // The search goes on behind the inserted text. Were the replacement searched again,
            // the new 'a' units would match without end.
            replaced.Replace(u"a", u"aa");
            EXPECT_EQ(u"aabaa", replaced.GetAsPlatformWString());

            // Built through a std::u16string with the explicit length 5, since a bare literal
            // would be measured up to its first NUL and leave nothing to truncate.
            kelvo_wstring withNul(std::u16string(u"ab\0cd", 5));
            withNul.TruncateAtNull();
            EXPECT_EQ(u"ab", withNul.GetAsPlatformWString());
        }

        TEST(kelvo_wstringTest, RegexReplaceFlagsAndErrors)
        {
            kelvo_wstring text(u"One one ONE");
            // With the flag 0x02 the lower-case pattern matches all three spellings, and without
            // REGEX_REPLACE_FIRST every match is replaced.
            text.RegexReplace(u"one", u"#", 0x02);
            EXPECT_EQ(u"# # #", text.GetAsPlatformWString());

            kelvo_wstring first(u"a1b2");
            // $1 stands for the first group of the match, so "1" becomes "<1>".
            // REGEX_REPLACE_FIRST stops after that match and "2" stays as it was.
            first.RegexReplace(u"([0-9])", u"<$1>", kelvo_wstring::REGEX_REPLACE_FIRST);
            EXPECT_EQ(u"a<1>b2", first.GetAsPlatformWString());

            kelvo_wstring unchanged(u"keep");
            try
            {
                // The group is never closed, so the pattern does not compile. The exception
                // carries a message key and the pattern as its one parameter, so the message can
                // name what was refused.
                unchanged.RegexReplace(u"(", u"x");
                FAIL() << "a pattern that does not compile must throw";
            }
            catch (const ErrorException& e)
            {
                EXPECT_EQ(u"ICURegexError", e.GetMessageKeyOrText().GetAsPlatformWString());
                // An ASSERT, because the next line reads element 0 and must not run on an empty
                // list.
                ASSERT_EQ(1u, e.GetMessageParameters().size());
                EXPECT_EQ(u"(", e.GetMessageParameters()[0].GetAsPlatformWString());
            }
            // The failed call left the text as it was. The NULL pattern below is refused as well,
            // with a std::runtime_error, and is not taken for an empty pattern.
            EXPECT_EQ(u"keep", unchanged.GetAsPlatformWString());
            EXPECT_THROW(unchanged.RegexReplace(NULL_STRING, u"x"), std::runtime_error);
        }

        TEST(kelvo_wstringTest, WritableBufferProtocol)
        {
            kelvo_wstring text;
            // Works on a NULL string too: the string gets storage of its own and hands out a
            // pointer to it. The argument counts units, while the one given to
            // ReleaseWritableBuffer further down counts bytes.
            char16_t* buffer = text.GetWritableBuffer(10);
            ASSERT_NE(nullptr, buffer);
            buffer[0] = u'h';
            buffer[1] = u'i';
            // The terminator is needed here: the release with KELVO_NTS takes the length from the
            // first zero unit.
            buffer[2] = 0;
            // Only one buffer can be out at a time. The refused second request leaves the first
            // one in force, as the release and the text "hi" after it show.
            EXPECT_THROW(text.GetWritableBuffer(4), std::logic_error);
            text.ReleaseWritableBuffer(KELVO_NTS);
            EXPECT_EQ(u"hi", text.GetAsPlatformWString());

            buffer = text.GetWritableBuffer(10);
            // Four units and no terminator are written, so this time the release has to state the
            // length. Five bytes hold two whole units, which leaves "wx".
            std::u16string(u"wxyz").copy(buffer, 4);
            text.ReleaseWritableBuffer(5); // an odd last byte is dropped
            EXPECT_EQ(u"wx", text.GetAsPlatformWString());
        }

        TEST(kelvo_wstringTest, RepeatBeyondTheLengthLimitFails)
        {
            // The result would have 1.2 billion units. That number still fits a 32-bit integer,
            // but its 2.4 billion bytes do not, so a check of the units alone would let it pass.
            EXPECT_THROW(kelvo_wstring(u"ab").Repeat(600000000), std::runtime_error);
        }

        TEST(kelvo_wstringTest, LengthsAboveTheInt32RangeFailAsNumberCasts)
        {
            try
            {
                // 1,100,000,000 units are 2,200,000,000 bytes, more than the 2,147,483,647 a
                // signed 32-bit length can hold. The literal has two units with its terminator, so
                // the length must be refused before any unit is read.
                kelvo_wstring(u"a", 1100000000);
                FAIL() << "a byte length beyond 2^31 must fail";
            }
            catch (const ErrorException& e)
            {
                EXPECT_EQ(u"NumberCastError", e.GetMessageKeyOrText().GetAsPlatformWString());
            }
            // A length of -2 is an error here, whereas the constructor for a repeated character
            // takes -2 as 0.
            EXPECT_THROW(kelvo_wstring("abc", -2), std::runtime_error);
        }

        TEST(kelvo_wstringTest, NarrowTextOfOneGibibyteFailsAsANumberCast)
        {
            // 2^30 ASCII bytes widen to 2^31 bytes of units. The bytes are pages of zeros
            // that are only read, so the test costs no memory.
            constexpr std::size_t SIZE = std::size_t{1} << 30;
            void* const zeros = ::mmap(nullptr, SIZE, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            // mmap reports failure with MAP_FAILED, which is not a null pointer. An ASSERT,
            // because the address is read from next.
            ASSERT_NE(MAP_FAILED, zeros);
            try
            {
                // The size is passed explicitly, because all bytes are zero and a search for the
                // terminator would stop at once. 2^30 still fits the 32-bit parameter; only the
                // doubled byte length does not.
                kelvo_wstring(static_cast<const char*>(zeros), static_cast<std::int32_t>(SIZE));
                // ADD_FAILURE and not FAIL, which would return from the test at this point and
                // skip the munmap at its end.
                ADD_FAILURE() << "a byte length of 2^31 must fail";
            }
            catch (const ErrorException& e)
            {
                EXPECT_EQ(u"NumberCastError", e.GetMessageKeyOrText().GetAsPlatformWString());
            }
            ::munmap(zeros, SIZE);
        }

        TEST(kelvo_wstringTest, AnsiConversionRefusesWideEncodings)
        {
            // UTF-16 has units of two bytes and cannot be given back as a narrow string, so the
            // call throws. A narrow string has no NULL state, and a NULL text therefore becomes
            // the empty one.
            EXPECT_THROW(kelvo_wstring(u"a").GetAsAnsiString(ENC_UTF16_LE), std::runtime_error);
            EXPECT_EQ("", NULL_STRING.GetAsAnsiString(ENC_UTF8));
        }

        // A statement's text goes to UTF-8 on every prepare and its copies live as long as the
        // statement: a copy holding its worst-case size would keep three times the text.
        TEST(kelvo_wstringTest, NarrowCopiesOfLargeTextsKeepNoMoreThanTheirSize)
        {
            // A UTF-16 unit needs at most three bytes in UTF-8, so the worst case for these 2^20
            // units is 3 MiB. The text itself takes 1 MiB, and a capacity below 2 MiB shows that
            // the worst-case buffer was not kept.
            const std::u16string ascii(1 << 20, u'x');
            const kelvo_string utf8 = kelvo_wstring(ascii.c_str()).GetAsUTF8();
            EXPECT_EQ(ascii.size(), utf8.size());
            EXPECT_LT(utf8.capacity(), 2 * utf8.size());

            std::u16string mixed;
            for (int i = 0; i < 100000; ++i)
            {
                // Two units that become four bytes, one for 'a' and three for the euro sign. The
                // result must have 400,000 bytes and still end in a whole character after its
                // storage was fitted.
                mixed += u"a\u20AC";
            }
            const kelvo_string both = kelvo_wstring(mixed.c_str()).GetAsUTF8();
            EXPECT_EQ(std::size_t(100000 * 4), both.size());
            EXPECT_EQ("a\xE2\x82\xAC", both.substr(both.size() - 4));
        }

        TEST(kelvo_wstringTest, DatabaseWideEncodingMustBeSetFirst)
        {
            // The encoding is a setting of the whole process, so a test that ran earlier may have
            // set it. Only a fresh process can show the state before the first call.
            TestHelpers::RunInFreshProcess([]() -> std::string {
                try
                {
                    // Reaching the return below means that the call did not throw, which is the
                    // failure this block looks for.
                    kelvo_wstring::FromDatabaseWChars("a\0", 2);
                    return "FromDatabaseWChars before SetDatabaseWCharEncoding did not fail\n";
                }
                catch (const std::runtime_error& e)
                {
                    if (std::string(e.what()) != "kelvo_wstring::SetDatabaseWCharEncoding() not yet called!")
                    {
                        return std::string("wrong text: ") + e.what() + "\n";
                    }
                }
                // From here on the same function decodes with this encoding. The high byte comes
                // first, so 0, 'o' is the unit 0x006F; read low byte first it would be 0x6F00 and
                // the comparison with "ok" would fail.
                kelvo_wstring::SetDatabaseWCharEncoding(ENC_UTF16_BE);
                const char bigEndian[] = {0, 'o', 0, 'k'};
                // The array has no terminator, so the length is given, in bytes: four for two
                // units.
                if (kelvo_wstring::FromDatabaseWChars(bigEndian, 4).GetAsUTF8() != "ok")
                {
                    return "UTF-16BE database text decoded wrongly\n";
                }
                return "";
            });
        }

        // Text through UTF-16, UTF-8, Windows-1252 and the driver manager's encoding, with
        // characters outside ASCII: e-acute (0xE9 in Windows-1252) and the euro sign (0x80).
        const char16_t NON_ASCII[] = u"caf\u00E9 \u20AC5";
        // The literal is split before the 5 because a hexadecimal escape takes all hexadecimal
        // digits that follow it; "\xAC5" would be a single, too large escape. The next literal is
        // split for the same reason.
        const char NON_ASCII_UTF8[] = "caf\xC3\xA9 \xE2\x82\xAC" "5";
        const char NON_ASCII_CP1252[] = "caf\xE9 \x80" "5";

        // Sends the text from UTF-16 to UTF-8, back, to Windows-1252, back, through the driver
        // manager's encoding and back again, and compares the end with the start. Failures are
        // collected as text, not asserted, so the function serves a lambda in a fresh process as
        // well as a plain test. It leaves the driver manager's encoding set to the argument.
        std::string CheckRoundTrips(EncodingType in_driverManagerEncoding)
        {
            std::string failures;
            const kelvo_wstring wide(NON_ASCII);

            const kelvo_string utf8 = wide.GetAsUTF8();
            if (utf8 != NON_ASCII_UTF8)
            {
                failures += "UTF-16 -> UTF-8 wrong\n";
            }
            const kelvo_wstring fromUtf8 = kelvo_wstring::CreateFromUTF8(utf8);
            const kelvo_string cp1252 = fromUtf8.GetAsAnsiString(ENC_CP1252);
            if (cp1252 != NON_ASCII_CP1252)
            {
                failures += "UTF-8 -> Windows-1252 wrong\n";
            }
            // Size and encoding are both explicit, so this step does not depend on the
            // application's encoding and also works before that is initialised.
            const kelvo_wstring fromCp1252(cp1252.data(), static_cast<std::int32_t>(cp1252.size()), ENC_CP1252);

            // The driver manager's encoding is a wide or narrow byte form of the same text.
            kelvo_wstring::SetDriverManagerEncoding(in_driverManagerEncoding);
            const EncodingType dm = kelvo_wstring::GetDriverManagerEncoding();
            // Four bytes a unit cover every encoding tried here: UTF-32 needs four and UTF-8 at
            // most three for a single unit. The seven units of this text get 32 bytes, of which
            // UTF-32 uses 28.
            std::string dmBytes(static_cast<std::size_t>(fromCp1252.GetLength()) * 4 + 4, '\0');
            // Starts as true, so a converter that never writes the flag is reported as a failure.
            bool truncated = true;
            const std::int32_t written = PlatformHooks::GetWStringConverter().ConvertFromWString(
                fromCp1252, dmBytes.data(), static_cast<std::int32_t>(dmBytes.size()), dm, &truncated);
            if (truncated || (written <= 0))
            {
                failures += "encoding into the driver-manager encoding failed\n";
            }
            // Decodes exactly the bytes that were written, since the rest of the buffer is zeros
            // and would turn into NUL units.
            const kelvo_wstring back(dmBytes.data(), written, dm);
            if (back != wide)
            {
                failures += "round trip through " + std::string(ICUUtils::GetEncoding(dm)) + " changed the text: " +
                    back.GetAsUTF8() + "\n";
            }
            return failures;
        }

        TEST(kelvo_wstringTest, RoundTripsBeforeTheEncodingsAreInitialised)
        {
            // Needs a fresh process, because once a test has initialised the application's
            // encoding, narrow bytes beyond ASCII no longer fail.
            TestHelpers::RunInFreshProcess([]() -> std::string {
                std::string failures;
                if (kelvo_wstring::IsAppCharEncodingInitialized())
                {
                    failures += "a fresh process starts initialised\n";
                }
                // Forms with an explicit encoding work from the start.
                failures += CheckRoundTrips(kelvo_wstring::GetDriverManagerEncoding());
                // Narrow application text must be ASCII until the encoding is known.
                if (kelvo_wstring("plain ascii").GetAsUTF8() != "plain ascii")
                {
                    failures += "ASCII narrow text before initialisation\n";
                }
                try
                {
                    // 0xE9 means nothing until an encoding is known, so the constructor throws and
                    // does not guess. The message is compared as a whole, as it tells the caller
                    // which call is due.
                    kelvo_wstring text("caf\xE9");
                    failures += "a non-ASCII narrow byte before initialisation did not fail\n";
                }
                catch (const std::runtime_error& e)
                {
                    if (std::string(e.what()) != "kelvo_wstring::InitializeAppCharEncoding() not yet called!")
                    {
                        failures += std::string("wrong text: ") + e.what() + "\n";
                    }
                }
                // An assignment that fails leaves its target unchanged.
                kelvo_wstring target(u"kept");
                // The exception is swallowed because only the target matters. The conversion has
                // to finish before the target gives up its old text; if it succeeded instead, the
                // target would no longer be "kept" and the check below would report that too.
                try
                {
                    target = kelvo_string("\xC3\xA9");
                }
                catch (const std::runtime_error&)
                {
                }
                if (target.GetAsUTF8() != "kept")
                {
                    failures += "a failed assignment changed its target\n";
                }
                return failures;
            });
        }

        TEST(kelvo_wstringTest, RoundTripsAfterTheEncodingsAreInitialised)
        {
            // Comes before all narrow text of this test, since the constructors below without an
            // encoding argument decode with the one set here.
            const TestHelpers::ScopedAppEncoding appEncoding("cp1252");
            EXPECT_EQ(ENC_CP1252, kelvo_wstring::GetAppCharEncoding());
            EXPECT_TRUE(kelvo_wstring::IsAppCharEncodingInitialized());

            // Narrow application text is now Windows-1252.
            const kelvo_wstring narrow(NON_ASCII_CP1252);
            EXPECT_EQ(NON_ASCII, narrow.GetAsPlatformWString());
            EXPECT_EQ(NON_ASCII_CP1252, narrow.GetAsAnsiString());
            // Text for the operating system stays UTF-8.
            EXPECT_EQ(NON_ASCII_UTF8, kelvo_wstring(kelvo_string(NON_ASCII_CP1252)).GetAsPlatformString());

            // One narrow encoding and two wide ones with two and four bytes a unit, so that the
            // byte counts passed to and returned by the converter differ in each round.
            for (EncodingType dm : {ENC_UTF8, ENC_UTF16_LE, ENC_UTF32_LE})
            {
                SCOPED_TRACE(ICUUtils::GetEncoding(dm));
                EXPECT_EQ("", CheckRoundTrips(dm));
            }
            // The last round left UTF-32 set for the whole process. Tests that run later in it
            // find UTF-8 again.
            kelvo_wstring::SetDriverManagerEncoding(ENC_UTF8);
        }

        TEST(kelvo_wstringTest, UnmappableCharactersBecomeTheSubstitutionCharacter)
        {
            // Malformed input is never an error: U+FFFD when decoding, 0x1A when encoding.
            const char malformed[] = "a\xFF" "b";
            // The byte 0xFF cannot occur in UTF-8. It alone is replaced, and the 'b' after it is
            // kept, so three bytes give three units.
            EXPECT_EQ(u"a\uFFFDb", kelvo_wstring::CreateFromUTF8(malformed).GetAsPlatformWString());
            EXPECT_EQ(u"a\uFFFDb", kelvo_wstring(malformed, 3, ENC_UTF8).GetAsPlatformWString());
            // U+4E2D has no place in Windows-1252. The text keeps its length, but the character is
            // lost, so a conversion back could not restore it.
            EXPECT_EQ("a\x1A" "b", kelvo_wstring(u"a\u4E2Db").GetAsAnsiString(ENC_CP1252));
        }

        TEST(kelvo_wstringTest, FoldedComparisonIgnoresTheLocale)
        {
            // In this mode both U+0130 and 'I' match 'i', while the dotless U+0131 matches
            // neither. No single locale's rules give all three answers.
            const kelvo_wstring dottedCapitalI(u"\u0130");
            EXPECT_EQ(0, dottedCapitalI.CaseInsensitiveCompare(u"i", CASE_COMPARE_FOLDED));
            EXPECT_EQ(0, kelvo_wstring(u"I").CaseInsensitiveCompare(u"i", CASE_COMPARE_FOLDED));
            EXPECT_NE(0, kelvo_wstring(u"\u0131").CaseInsensitiveCompare(u"i", CASE_COMPARE_FOLDED));
            // The sharp s folds to "ss", so six units equal seven. Equality must not be denied
            // merely because the lengths differ.
            EXPECT_TRUE(kelvo_wstring(u"Stra\u00DFe").CaseInsensitiveEquals(u"STRASSE", CASE_COMPARE_FOLDED));
            // A mode outside the enumeration is refused with an exception and does not quietly
            // fall back to one of the known modes.
            EXPECT_THROW(kelvo_wstring(u"a").DoCaseInsensitiveCompare(u"a", CaseCompareMode(7)), std::runtime_error);
        }

        TEST(kelvo_wstringTest, FoldedComparisonOfAsciiTextsOrdersAsTheirFoldedCopies)
        {
            // The comparison reads ASCII texts in place; it must order every pair as the fully
            // folded copies do, also where a non-ASCII unit comes after the first difference,
            // at the end of the longer text, or folds to more units.
            const std::pair<const char16_t*, const char16_t*> pairs[] = {
                {u"Column_1", u"COLUMN_1"}, {u"abc", u"abd"},      {u"ABD", u"abc"},        {u"ab", u"abc"},
                {u"abc", u"AB"},            {u"", u""},            {u"", u"a"},             {u"a[", u"A_"},
                {u"Z", u"a"},               {u"i", u"i\u0307"},    {u"I\u0307x", u"ix"},    {u"ss", u"\u00DF"},
                {u"ssa", u"\u00DFb"},       {u"xb\u00E9", u"XA\u00C9"}, {u"\u00C9a", u"\u00E9A"}, {u"a\u00E9", u"A"},
                // Units one case bit apart that are no letters, and names a digit apart.
                {u"a@", u"A`"},             {u"[", u"{"},          {u"c1", u"c10"},         {u"C12", u"c12"},
            };
            // Comparisons promise a sign and not a size, so both sides are reduced to -1, 0 or 1
            // before they are compared.
            const auto sign = [](std::int32_t in_order) { return (0 < in_order) - (in_order < 0); };
            for (const auto& [left, right] : pairs)
            {
                const kelvo_wstring l(left);
                const kelvo_wstring r(right);
                // The reference folds both texts completely and compares the copies. "ssa" and
                // sharp s with 'b' become "ssa" and "ssb", so the order is -1. "Z" and "a" become
                // "z" and "a", which gives 1, although the unfolded units would give -1.
                const std::int32_t expected =
                    sign(l.GetCaseFoldedCopy(l.GetLength()).Compare(r.GetCaseFoldedCopy(r.GetLength())));
                EXPECT_EQ(expected, sign(l.CaseInsensitiveCompare(r, CASE_COMPARE_FOLDED)))
                    << l.GetAsUTF8() << " / " << r.GetAsUTF8();
                // The swapped operands must give the opposite sign. This also puts the non-ASCII
                // text of a pair once on the left and once on the right.
                EXPECT_EQ(-expected, sign(r.CaseInsensitiveCompare(l, CASE_COMPARE_FOLDED)))
                    << r.GetAsUTF8() << " / " << l.GetAsUTF8();
                // Equality reads the texts in place too and must agree with the order.
                EXPECT_EQ(0 == expected, l.CaseInsensitiveEquals(r, CASE_COMPARE_FOLDED)) << l.GetAsUTF8() << " / " << r.GetAsUTF8();
                EXPECT_EQ(0 == expected, r.CaseInsensitiveEquals(l, CASE_COMPARE_FOLDED)) << r.GetAsUTF8() << " / " << l.GetAsUTF8();
            }
        }

        TEST(kelvo_wstringTest, LocaleComparisonOutsideTurkish)
        {
            TestHelpers::RunInFreshProcess([]() -> std::string {
                UErrorCode status = U_ZERO_ERROR;
                // The default locale has to be set before the first comparison, because that
                // comparison decides for the whole process whether Turkish rules apply. ICU calls
                // do nothing when the status they get already holds an error, so it starts as
                // U_ZERO_ERROR.
                icu::Locale::setDefault(icu::Locale::getUS(), status);
                std::string failures;
                if (0 != kelvo_wstring(u"i").CaseInsensitiveCompare(u"I"))
                {
                    failures += "i differs from I in English\n";
                }
                if (0 == kelvo_wstring(u"I").CaseInsensitiveCompare(u"\u0131"))
                {
                    failures += "I equals dotless i in English\n";
                }
                return failures;
            });
        }

        TEST(kelvo_wstringTest, LocaleComparisonUnderTurkish)
        {
            // The Turkish decision is cached at the first comparison, so it runs alone.
            TestHelpers::RunInFreshProcess([]() -> std::string {
                UErrorCode status = U_ZERO_ERROR;
                icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
                std::string failures;
                if (0 != kelvo_wstring(u"I").CaseInsensitiveCompare(u"\u0131"))
                {
                    failures += "I differs from dotless i in Turkish\n";
                }
                if (0 == kelvo_wstring(u"i").CaseInsensitiveCompare(u"I"))
                {
                    failures += "i equals I in Turkish\n";
                }
                if (0 != kelvo_wstring(u"\u0130").CaseInsensitiveCompare(u"i"))
                {
                    failures += "dotted I differs from i in Turkish\n";
                }
                // The folded mode takes no notice of the locale and must answer here as it does in
                // any other process.
                if (0 != kelvo_wstring(u"\u0130").CaseInsensitiveCompare(u"i", CASE_COMPARE_FOLDED))
                {
                    failures += "folded: dotted I differs from i\n";
                }
                // The decision stays once made, even when the default locale changes.
                icu::Locale::setDefault(icu::Locale::getUS(), status);
                // With US English as the default, a new decision would make i equal to I. That
                // they still differ shows that the answer comes from the first comparison.
                if (0 == kelvo_wstring(u"i").CaseInsensitiveCompare(u"I"))
                {
                    failures += "the cached Turkish decision was dropped\n";
                }
                return failures;
            });
        }

        TEST(kelvo_wstringTest, CaseMappingLocales)
        {
            TestHelpers::RunInFreshProcess([]() -> std::string {
                UErrorCode status = U_ZERO_ERROR;
                icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
                kelvo_wstring turkish(u"i");
                turkish.ToUpper(CASE_LOCALE_DEFAULT);
                kelvo_wstring english(u"i");
                english.ToUpper(CASE_LOCALE_US);
                std::string failures;
                if (turkish.GetAsPlatformWString() != u"\u0130")
                {
                    failures += "Turkish upper case of i\n";
                }
                if (english.GetAsPlatformWString() != u"I")
                {
                    failures += "US upper case of i\n";
                }
                return failures;
            });
        }

        TEST(kelvo_wstringTest, EmptyStringIsSharedAndNotNull)
        {
            const kelvo_wstring& empty = kelvo_wstring::GetEmptyString();
            EXPECT_FALSE(empty.IsNull());
            EXPECT_EQ(0, empty.GetLength());
            // Compares addresses, not texts: every call returns a reference to the same object, so
            // a caller can keep the reference and no empty string is built per call.
            EXPECT_EQ(&empty, &kelvo_wstring::GetEmptyString());
        }

        // Every copy of a string holds the same text (the empty text, a SharedText result, an
        // ordinary text, one longer than ICU keeps inline): every edit (and every way of giving
        // a string a new value) must leave the other holders as they were.
        TEST(kelvo_wstringTest, EditsOfASharedTextLeaveItsOtherHoldersUnchanged)
        {
            // Each entry changes its argument in place. They run against every original below, so
            // an edit must also cope with the empty text, where there is nothing to remove or
            // trim.
            const std::vector<std::pair<const char*, std::function<void(kelvo_wstring&)>>> edits = {
                {"+=", [](kelvo_wstring& s) { s += kelvo_wstring(u"x"); }},
                {"= other", [](kelvo_wstring& s) { s = kelvo_wstring(u"other"); }},
                {"Insert", [](kelvo_wstring& s) { s.Insert(0, u"x"); }},
                {"Remove", [](kelvo_wstring& s) { s.Remove(0, 1); }},
                {"Replace", [](kelvo_wstring& s) { s.Replace(u"T", u"x"); }},
                {"TruncateAtNull", [](kelvo_wstring& s) { s.TruncateAtNull(1); }},
                {"Trim", [](kelvo_wstring& s) { s.Trim(); }},
                {"TrimLeft", [](kelvo_wstring& s) { s.TrimLeft(); }},
                {"TrimRight", [](kelvo_wstring& s) { s.TrimRight(); }},
                {"ToLower", [](kelvo_wstring& s) { s.ToLower(CASE_LOCALE_US); }},
                {"ToUpper", [](kelvo_wstring& s) { s.ToUpper(CASE_LOCALE_US); }},
                {"RegexReplace", [](kelvo_wstring& s) { s.RegexReplace(u"^", u"x"); }},
                {"writable buffer", [](kelvo_wstring& s) {
                     // The write goes straight into the storage, past every other method.
                     // GetWritableBuffer itself must therefore give the string storage of its own
                     // first. The release states two bytes, so one unit remains.
                     s.GetWritableBuffer(4)[0] = u'x';
                     s.ReleaseWritableBuffer(2);
                 }},
            };
            // Seven units, chosen so that the edits have work to do: spaces at both ends for the
            // trims, a 'T' for Replace, letters of both cases and a NUL inside for TruncateAtNull.
            // The count is needed to get past the NUL.
            const kelvo_wstring sharedText = SharedText(kelvo_wstring(u" Text\0 ", 7));
            ASSERT_EQ(std::u16string(u" Text\0 ", 7), sharedText.GetAsPlatformWString());
            const kelvo_wstring ordinaryText(u" Tx\0 ", 5);
            const kelvo_wstring longText(std::u16string(u" Text\0 ", 7) + u"longer than the units an ICU string keeps inline");
            for (const kelvo_wstring* original : {&sharedText, &EMPTY, &ordinaryText, &longText})
            {
                // A std::u16string with its own storage. Comparing with another kelvo_wstring
                // could miss a damaged text that both of them hold.
                const std::u16string before = original->GetAsPlatformWString();
                for (const auto& [name, edit] : edits)
                {
                    SCOPED_TRACE(std::string(name) + " of \"" + original->GetAsUTF8() + "\"");
                    kelvo_wstring edited(*original);
                    kelvo_wstring assigned;
                    // The second way to become a holder, by assignment onto an existing string.
                    // Both ways must give a string that can be edited alone and ends with the same
                    // result.
                    assigned = *original;
                    // Taken before the edits, so it holds the text that was copied from; an edit
                    // that wrote in place would show here.
                    const kelvo_wstring untouched(edited);
                    edit(edited);
                    edit(assigned);
                    EXPECT_EQ(edited, assigned);
                    EXPECT_EQ(before, original->GetAsPlatformWString());
                    EXPECT_EQ(before, untouched.GetAsPlatformWString());
                    // Asks for the shared text again after the edit: the stored text that later
                    // callers receive must not have changed either.
                    EXPECT_EQ(before, SharedText(*original).GetAsPlatformWString());
                }
            }
            EXPECT_TRUE(SharedText(NULL_STRING).IsNull());
            EXPECT_EQ(sharedText, SharedText(kelvo_wstring(u" Text\0 ", 7)));
        }

        // Two copies of one text moved onto each other, and a string assigned or moved its
        // own text: each keeps the text once (a hold miscounted here stays allocated for
        // good, which the leak checker of the sanitizer build reports).
        TEST(kelvo_wstringTest, CopiesOfOneTextMovedOntoEachOtherHoldItOnce)
        {
            const kelvo_wstring original(u"a text held by several strings");
            kelvo_wstring first(original);
            kelvo_wstring second(original);
            // Source and target already hold the same text. The move must let go of one hold and
            // pass on the other: of three holders, two are left.
            first = std::move(second);
            EXPECT_TRUE(second.IsNull());
            EXPECT_EQ(original, first);
            kelvo_wstring third(first);
            third = first;
            // Source and target are one object. A move that cleared its source last would leave
            // the string NULL, so this case has to keep the text.
            first = std::move(first);
            // An edit after all these transfers: the third string gets its own text and the first
            // must still read as the original.
            third += kelvo_wstring(u"!");
            EXPECT_EQ(original, first);
            EXPECT_EQ(original + kelvo_wstring(u"!"), third);
        }

        // Copies and moves between every two kinds of text (NULL, the empty text, a SharedText
        // result, an ordinary text, a read-only alias, and a string's own text): NULL and the
        // shared texts are passed on without counting, the others are counted, so each pair
        // takes a different road. The target ends with the source's text, every other holder
        // of either text keeps its own, and no hold is lost or left over (the leak checker of
        // the sanitizer build reports a text a miscounted hold keeps).
        TEST(kelvo_wstringTest, CopiesAndMovesBetweenEveryKindOfTextHoldTheSourceText)
        {
            // Declared before every alias made from it, since a read-only alias shows these units
            // and does not own them. The array has to outlive the strings.
            const char16_t aliased[] = u"aliased units";
            // Functions and not strings, because every pair needs new objects: the checks below
            // move from them and edit them. The alias counts its 13 units without the terminator.
            const std::vector<std::pair<const char*, std::function<kelvo_wstring()>>> kinds = {
                {"NULL", [] { return kelvo_wstring(); }},
                {"empty", [] { return kelvo_wstring(u""); }},
                {"shared", [] { return SharedText(kelvo_wstring(u"a shared text")); }},
                {"ordinary", [] { return kelvo_wstring(u"an ordinary text"); }},
                {"alias", [&] { return kelvo_wstring::CreateReadOnlyAlias(aliased, 13); }},
            };
            for (const auto& [targetName, makeTarget] : kinds)
            {
                for (const auto& [sourceName, makeSource] : kinds)
                {
                    SCOPED_TRACE(std::string(sourceName) + " onto " + targetName);
                    const kelvo_wstring source = makeSource();
                    const kelvo_wstring targetText = makeTarget();

                    kelvo_wstring copied = makeTarget();
                    // A second holder of the target's old text. Overwriting the target must
                    // release only the target's own hold, and this one has to stay readable.
                    const kelvo_wstring copiedBefore(copied);
                    copied = source;
                    EXPECT_EQ(source, copied);
                    EXPECT_EQ(source.IsNull(), copied.IsNull());
                    EXPECT_EQ(targetText, copiedBefore);

                    kelvo_wstring moved = makeTarget();
                    const kelvo_wstring movedBefore(moved);
                    // The source is const and is still needed for the comparisons, so the move
                    // starts from a copy of it.
                    kelvo_wstring taken(source);
                    moved = std::move(taken);
                    EXPECT_TRUE(taken.IsNull());
                    EXPECT_EQ(source, moved);
                    EXPECT_EQ(source.IsNull(), moved.IsNull());
                    EXPECT_EQ(targetText, movedBefore);

                    kelvo_wstring constructed(source);
                    const kelvo_wstring movedOut(std::move(constructed));
                    EXPECT_TRUE(constructed.IsNull());
                    EXPECT_EQ(source, movedOut);

                    // An edit of one holder leaves the rest alone.
                    copied += kelvo_wstring(u"!");
                    // On a NULL string Insert has no effect, whereas the append above turns NULL
                    // into "!". Both are right here, because the assertions that follow look only
                    // at the other holders.
                    moved.Insert(0, kelvo_wstring(u"?"));
                    // Compared with a newly made string, since the copies can no longer serve as a
                    // reference after their edits.
                    EXPECT_EQ(makeSource(), source);
                    EXPECT_EQ(makeSource(), movedOut);
                    EXPECT_EQ(targetText, copiedBefore);
                    EXPECT_EQ(targetText, movedBefore);
                }
            }
            // No append or insert on a copy may have written into the borrowed array.
            EXPECT_EQ(std::u16string(u"aliased units"), std::u16string(aliased));
        }

        // A copy of a read-only alias takes the units: it keeps them when the buffer changes,
        // while the alias shows the change.
        TEST(kelvo_wstringTest, CopiesOfAReadOnlyAliasKeepTheirUnits)
        {
            char16_t buffer[] = u"units";
            const kelvo_wstring alias = kelvo_wstring::CreateReadOnlyAlias(buffer, 5);
            const kelvo_wstring copied(alias);
            kelvo_wstring assigned;
            assigned = alias;
            const kelvo_wstring copyOfCopy(copied);
            // Changed only after all three copies exist, so a copy that still pointed to the
            // buffer would now read "Xnits".
            buffer[0] = u'X';
            EXPECT_EQ(u"Xnits", alias.GetAsPlatformWString());
            // The cast is needed because a braced list must have elements of one type, and
            // &assigned would be a pointer to a non-const string.
            for (const kelvo_wstring* copy : {&copied, static_cast<const kelvo_wstring*>(&assigned), &copyOfCopy})
            {
                EXPECT_EQ(u"units", copy->GetAsPlatformWString());
            }
        }

        // ASCII text is written into the string's own storage: a copy that shared it, or the
        // buffer a read-only alias shows, keeps its text; a NUL byte is a unit like any other;
        // and the ASCII road answers as the decoder does next to a byte beyond ASCII. No bytes
        // make an empty string, never a NULL one.
        TEST(kelvo_wstringTest, AsciiUtf8IsWrittenIntoItsOwnStorageOnly)
        {
            // Ten units that must survive every round: SetFromUTF8 on an alias has to switch to
            // storage of its own and not write through to this array.
            const char16_t aliased[] = u"left alone";
            const std::vector<std::pair<const char*, std::function<kelvo_wstring()>>> targets = {
                {"null", [] { return kelvo_wstring(); }},
                {"empty", [] { return kelvo_wstring(u""); }},
                {"longer text", [] { return kelvo_wstring(u"a longer text than the new one"); }},
                {"read-only alias", [&] { return kelvo_wstring::CreateReadOnlyAlias(aliased, 10); }},
            };
            for (const auto& [name, make] : targets)
            {
                // The texts are shorter and longer than what the targets hold, so storage is both
                // reused and outgrown. The second has a NUL as its middle byte and needs its
                // explicit length; the last has no bytes at all.
                for (const std::string& text : {std::string("c20"), std::string("a\0b", 3), std::string(300, 'x'), std::string()})
                {
                    SCOPED_TRACE(std::string(name) + " <- " + std::to_string(text.size()) + " bytes");
                    kelvo_wstring target = make();
                    const kelvo_wstring before = target;
                    // Two more holders next to the target. For the owned texts this means that the
                    // storage is not the target's alone when the new text is written.
                    const kelvo_wstring shared = target;
                    target.SetFromUTF8(text);
                    EXPECT_EQ(text, target.GetAsUTF8());
                    EXPECT_EQ(static_cast<std::int32_t>(text.size()), target.GetLength());
                    // Holds for the NULL target with no bytes too: setting a text, even an empty
                    // one, ends the NULL state.
                    EXPECT_FALSE(target.IsNull());
                    EXPECT_EQ(before, shared);
                    EXPECT_EQ(std::u16string(u"left alone"), std::u16string(aliased));
                }
            }
            // Two ASCII bytes and one character of two bytes: four bytes in, three units out. The
            // ASCII start must not be lost or doubled when the decoder takes over.
            const std::string mixed = "ab\xC3\xA9";
            EXPECT_EQ(mixed, kelvo_wstring::CreateFromUTF8(mixed).GetAsUTF8());
            EXPECT_EQ(3, kelvo_wstring::CreateFromUTF8(mixed).GetLength());
        }

        // The ASCII roads of widening and narrowing, which take several units a step and keep
        // short texts off the general path, answer as the general path does for every text:
        // lengths around the step and the short-text limit, a unit beyond ASCII at the start,
        // inside a step, at its last unit and past a step, units just above ASCII and those
        // whose low byte alone is ASCII, NUL, malformed UTF-8 and lone surrogates.
        TEST(kelvo_wstringTest, AsciiRoadsAnswerAsTheGeneralPath)
        {
            const auto withUnitAt = [](std::size_t in_length, std::size_t in_at, char16_t in_unit) {
                std::u16string text(in_length, u'a');
                text[in_at] = in_unit;
                return text;
            };
            std::vector<std::u16string> wide;
            for (std::size_t length : {1, 7, 8, 9, 15, 16, 17, 127, 128, 129, 300})
            {
                std::u16string text;
                for (std::size_t i = 0; i < length; ++i)
                {
                    // Runs through the 95 printable ASCII characters from the space to the tilde,
                    // so a step that dropped or swapped units would change the text. A row of
                    // equal letters would hide that.
                    text += static_cast<char16_t>(u' ' + (i % 95));
                }
                wide.push_back(text);
            }
            // A check of the low byte alone would take 0xFF41 for 'A' and 0x0100 for NUL. 0x80 is
            // the first unit that is not ASCII, and the last two are halves of a surrogate pair
            // without their partner.
            for (char16_t unit : {char16_t(0x80), char16_t(0xE9), char16_t(0xFF), char16_t(0x100), char16_t(0x1FF),
                                  char16_t(0x7F00), char16_t(0xFF41), char16_t(0xFFFF), char16_t(0xD800), char16_t(0xDC00)})
            {
                // Each pair is a length and an index below it. With length 9, index 7 is the last
                // of the first eight units and index 8 the one after them.
                for (auto [length, at] : {std::pair<std::size_t, std::size_t>{1, 0}, {9, 0}, {9, 7}, {9, 8}, {16, 15},
                                          {17, 3}, {128, 127}, {129, 128}, {300, 200}})
                {
                    wide.push_back(withUnitAt(length, at, unit));
                }
            }
            // Twelve units with a run of eight NULs. Nothing on the way may take them for the end
            // of the text, or the 'c' would be lost.
            wide.push_back(std::u16string(u"a\0b\0\0\0\0\0\0\0\0c", 12));
            wide.push_back(u"\U0001F600 pair, then ascii text");
            wide.push_back(u"ascii text, then a pair \U0001F600");

            for (const std::u16string& units : wide)
            {
                const kelvo_wstring text(units);
                const std::string utf8 = text.GetAsUTF8();
                SCOPED_TRACE(Describe(text) + " (" + std::to_string(units.size()) + " units)");
                EXPECT_EQ(text.GetAsAnsiString(ENC_UTF8), utf8);

                std::string expectedUtf8;
                // ICU's own conversion is the independent judge. The comparison above only shows
                // that two methods of the string agree, and they could be wrong together.
                icu::UnicodeString(units.data(), static_cast<std::int32_t>(units.size())).toUTF8String(expectedUtf8);
                EXPECT_EQ(expectedUtf8, utf8);
            }

            std::vector<std::string> narrow = {"\x80", "ab\xC3", "\xC3\xA9", "a\xFFb", "\xED\xA0\x80 lone surrogate",
                                               "\xF0\x9F\x98\x80 pair", "\xC0\xAF overlong", std::string("a\0b", 3)};
            for (const std::u16string& units : wide)
            {
                // The wide texts serve a second time as UTF-8 input, so the same lengths and
                // positions are tried in the decoding direction.
                narrow.push_back(kelvo_wstring(units).GetAsUTF8());
            }
            for (const std::string& bytes : {std::string(7, 'x'), std::string(129, 'x')})
            {
                for (std::size_t at : {std::size_t{0}, std::size_t{6}, bytes.size() - 1})
                {
                    std::string withHighByte = bytes;
                    // 0xE9 opens a sequence of three bytes in UTF-8, but here an 'x' or the end
                    // follows, so each of these texts is malformed: at its start, inside and at
                    // its last byte.
                    withHighByte[at] = '\xE9';
                    narrow.push_back(withHighByte);
                }
            }
            for (const std::string& bytes : narrow)
            {
                SCOPED_TRACE(std::to_string(bytes.size()) + " bytes: " + bytes);
                const icu::UnicodeString decoded = icu::UnicodeString::fromUTF8(bytes);
                // Copied with the explicit length, so that NUL units stay part of the expected
                // text.
                const std::u16string expected(decoded.getBuffer(), static_cast<std::size_t>(decoded.length()));
                EXPECT_EQ(expected, kelvo_wstring::CreateFromUTF8(bytes).GetAsPlatformWString());

                // Into a string that owns a text with room, and into one whose text is shared.
                kelvo_wstring owned(std::u16string(400, u'o'));
                // The old text has 400 units and the decoded ones at most 300, so the new text
                // fits into the old storage. None of the former 'o' units may remain behind it.
                owned.SetFromUTF8(bytes);
                EXPECT_EQ(expected, owned.GetAsPlatformWString());
                kelvo_wstring shared(u"shared");
                const kelvo_wstring holder = shared;
                // Here the storage has a second holder, so it must not be overwritten even though
                // it may be large enough.
                shared.SetFromUTF8(bytes);
                EXPECT_EQ(expected, shared.GetAsPlatformWString());
                EXPECT_EQ(u"shared", holder.GetAsPlatformWString());

                // Application text: the same decoding as the converter's, or, with a byte
                // beyond ASCII before the encoding is known, the same failure.
                const auto length = static_cast<std::int32_t>(bytes.size());
                // Both conditions are needed because the sign of char depends on the platform: a
                // high byte is negative where char is signed and at least 0x80 where it is not.
                const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0 && c < 0x80; });
                // Whether the encoding is known depends on which tests ran before in this process,
                // so both outcomes are provided for.
                if (ascii || kelvo_wstring::IsAppCharEncodingInitialized())
                {
                    // The constructor without an encoding must give the same text as the one that
                    // is told the application's encoding by name.
                    EXPECT_EQ(kelvo_wstring(bytes.data(), length, kelvo_wstring::GetAppCharEncoding()),
                              kelvo_wstring(bytes.data(), length));
                }
                else
                {
                    EXPECT_THROW(kelvo_wstring(bytes.data(), length), std::runtime_error);
                }
            }
        }
    }
}
