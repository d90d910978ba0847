/*
 * Tests LIKE matching as DSIBinaryCollation provides it: a pattern is compiled into an
 * ILikeMatcher, which then answers IsMatch for data given as bytes and a byte count. The fixture's
 * helpers wrap these two steps, and the tests run them over single-byte, multi-byte, UTF-16 and
 * UTF-32 text. They pin down that wildcards and searches work on whole characters, that trailing
 * blanks count, and how escapes are read or refused. Two further tests guard the running time and
 * compare random cases with a simple reference algorithm.
 */
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EncodedBytes.h"

#include "DSI/Client/DSIBinaryCollation.h"
#include "DSI/Client/DSILikeMatcher.h"
#include "DSI/ILikeMatcher.h"
#include "Support/ErrorException.h"
#include "Support/kelvo_wstring.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using KelvoTest::Utf16;
using KelvoTest::Utf32;

namespace
{
    // Holds the collation by reference count: Retain in the constructor pairs with Release in the
    // destructor, and the raw pointer is never deleted directly.
    class LikeTest : public ::testing::Test
    {
    protected:
        LikeTest() : m_collation(new DSIBinaryCollation())
        {
            m_collation->Retain();
        }

        ~LikeTest() override
        {
            m_collation->Release();
        }

        // Lengths are passed in bytes, not characters, and come from std::string::size() because
        // UTF-16 and UTF-32 text contains zero bytes that would end a C string early. The default
        // in_escape has length 0; the tests that use it expect "%" and "_" to act as wildcards
        // throughout.
        std::unique_ptr<ILikeMatcher> Compile(
            const std::string& in_pattern,
            EncodingType in_encoding = ENC_UTF8,
            const std::string& in_escape = std::string())
        {
            return m_collation->CreateLikeMatcher(
                in_pattern.data(),
                static_cast<std::uint32_t>(in_pattern.size()),
                in_escape.data(),
                static_cast<std::uint32_t>(in_escape.size()),
                in_encoding);
        }

        // Compiles the pattern anew on each call. The matcher is a temporary that lives until the
        // end of the return expression, so it outlasts IsMatch. An escape error is thrown out of
        // this call; use CompileError to examine one.
        bool Like(
            const std::string& in_data,
            const std::string& in_pattern,
            EncodingType in_encoding = ENC_UTF8,
            const std::string& in_escape = std::string())
        {
            return Compile(in_pattern, in_encoding, in_escape)
                ->IsMatch(in_data.data(), static_cast<std::uint32_t>(in_data.size()));
        }

        // The diagnostic state and key of the error compiling the pattern raises.
        std::pair<DiagState, std::string> CompileError(
            const std::string& in_pattern,
            const std::string& in_escape,
            EncodingType in_encoding = ENC_UTF8)
        {
            try
            {
                Compile(in_pattern, in_encoding, in_escape);
            }
            catch (const ErrorException& e)
            {
                // EXPECT, not ASSERT: a fatal assertion returns without a value and so does not
                // compile in a function that returns one.
                EXPECT_EQ(DSI_ERROR, e.GetComponentId());
                return {e.GetDiagState(), e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8()};
            }
            // Reached when the pattern compiles. The pair equals none of the expected errors, so
            // an accepted pattern shows up as a mismatch in the caller.
            return {DIAG_INVALID, "no error"};
        }

        DSIBinaryCollation* m_collation;
    };

    // One row of the ASCII table. The fields are C strings, so a row cannot hold a zero byte; an
    // empty m_escape means that the row uses no escape.
    struct PatternCase
    {
        const char* m_data;
        const char* m_pattern;
        const char* m_escape;
        bool m_expected;
    };

    // Single-byte text (UTF-8 holding ASCII only).
    const PatternCase s_asciiCases[] = {
        {"abc", "ab%", "", true},
        {"ab", "ab%", "", true},
        {"ab", "%b", "", true},
        {"ab   ", "%b", "", false}, // trailing blanks count, as on the server
        {"ab   ", "%b%", "", true},
        {"abx", "%b", "", false},
        {"abc", "a_c", "", true},
        {"abc   ", "a_c", "", false},
        {"abc   ", "a_c   ", "", true},
        {"ac", "a_c", "", false},
        {"aab", "%a_", "", true},
        {"aXcdaYb", "%a_b%cd%", "", false},
        {"aXbcd", "%a_b%cd%", "", true},
        {"100%", "100!%", "!", true},
        {"1000", "100!%", "!", false},
        {"a_b", "a!_b", "!", true},
        {"axb", "a!_b", "!", false},
        {"a!b", "a!!b", "!", true},
        {"", "", "", true},
        {"   ", "", "", false},
        {"a", "", "", false},
        {"abc", "abc", "", true},
        {"abc\t", "abc", "", false},
        {" abc", "abc", "", false},
        {"ABC", "abc", "", false},   // no case folding
        {"", "%", "", true},
        {"", "_", "", false},
        {"", "_%", "", false},
        {"a", "%_%", "", true},
        {"ab", "_%_", "", true},
        {"a", "_%_", "", false},
        {"abab", "%ab%ab", "", true},
        {"aXabab", "%ab%ab", "", true},
        {"abXab", "%ab%ab", "", true},
        {"abXa", "%ab%ab", "", false},
        {"aaa", "%aa", "", true},
        {"aa", "a%a%a", "", false},
        {"aaa", "a%a%a", "", true},
        {"abcabd", "%ab_", "", true},
        {"abcabde", "%ab_", "", false},
        {"xayb", "%a%%%b", "", true},
        {"ab ", "ab", "", false},
        {"ab ", "ab_", "", true},
        {"ab c", "ab", "", false},
    };

    TEST_F(LikeTest, AsciiTable)
    {
        // The pieces between "%"s must be found in order and without overlap. For "aXcdaYb" LIKE
        // "%a_b%cd%", the piece "a_b" fits only "aYb" at the end, and no "cd" follows, so the
        // answer is false. "aXbcd" has "aXb" and then "cd", so it matches.
        for (const PatternCase& c : s_asciiCases)
        {
            EXPECT_EQ(c.m_expected, Like(c.m_data, c.m_pattern, ENC_UTF8, c.m_escape))
                << "'" << c.m_data << "' LIKE '" << c.m_pattern << "' ESCAPE '" << c.m_escape << "'";
            // Latin-1 is matched byte by byte, with the same answers for ASCII.
            EXPECT_EQ(c.m_expected, Like(c.m_data, c.m_pattern, ENC_LATIN1, c.m_escape))
                << "Latin-1: '" << c.m_data << "' LIKE '" << c.m_pattern << "'";
        }
    }

    TEST_F(LikeTest, UnderscoreStandsForOneCharacterOfUtf8)
    {
        const std::string eAcute = "\xC3\xA9";          // U+00E9, two bytes
        const std::string sun = "\xE6\x97\xA5";         // U+65E5, three bytes
        const std::string smile = "\xF0\x9F\x98\x80";   // U+1F600, four bytes
        EXPECT_TRUE(Like(eAcute, "_"));
        EXPECT_TRUE(Like(sun, "_"));
        EXPECT_TRUE(Like(smile, "_"));
        // Two bytes but one character: a matcher that let "_" take one byte would accept this.
        EXPECT_FALSE(Like(eAcute, "__"));
        EXPECT_TRUE(Like("a" + sun + "c", "a_c"));
        EXPECT_TRUE(Like(sun + smile + eAcute, "___"));
        EXPECT_FALSE(Like(sun + smile + eAcute, "____"));
        EXPECT_TRUE(Like("x" + eAcute + "y" + eAcute, "%" + eAcute));
        // The first U+65E5 fits the literal too, but then "_" takes the second one and "b" is left
        // over. The match is found only by trying again one character later.
        EXPECT_TRUE(Like(sun + sun + "b", "%" + sun + "_"));
        // A malformed byte counts as one character.
        EXPECT_TRUE(Like("\xC3", "_"));
        // C3 above is a lead byte without its continuation byte; FF and FE occur nowhere in valid
        // UTF-8. Each is consumed alone, so the matcher still advances on bad input.
        EXPECT_TRUE(Like("\xFF\xFE", "__"));
    }

    TEST_F(LikeTest, SearchesOnlyAtCharacterBoundaries)
    {
        // In Shift-JIS the second byte of a character may be an ASCII letter: U+30A2 is
        // 83 41 and "A" is 41. Byte-wise, "%A" would match the single character.
        const EncodingType shiftJis = EncodingType(18);
        EXPECT_FALSE(Like("\x83\x41", "%A", shiftJis));
        // The bytes are 83 41 41. The last 41 starts a character of its own, so here "%A" does
        // match.
        EXPECT_TRUE(Like("\x83\x41" "A", "%A", shiftJis));
        EXPECT_TRUE(Like("\x83\x41", "_", shiftJis));
        EXPECT_TRUE(Like("\x83\x41" "b", "_b", shiftJis));
        EXPECT_FALSE(Like("\x83\x41" "b  ", "_b", shiftJis));
        EXPECT_FALSE(Like("\x83\x41", "__", shiftJis));
    }

    TEST_F(LikeTest, TwoByteCodeUnits)
    {
        const std::u16string smile = u"\U0001F600";  // a surrogate pair
        // The same cases run in both byte orders: "%" is 25 00 in little-endian and 00 25 in
        // big-endian, so symbols and lengths have to be handled by unit and not by a fixed byte
        // position.
        for (const bool littleEndian : {true, false})
        {
            const EncodingType encoding = littleEndian ? ENC_UTF16_LE : ENC_UTF16_BE;
            SCOPED_TRACE(littleEndian ? "UTF-16LE" : "UTF-16BE");
            EXPECT_TRUE(Like(Utf16(u"abc", littleEndian), Utf16(u"a_c", littleEndian), encoding));
            EXPECT_FALSE(Like(Utf16(u"ac", littleEndian), Utf16(u"a_c", littleEndian), encoding));
            EXPECT_FALSE(Like(Utf16(u"abc  ", littleEndian), Utf16(u"%c", littleEndian), encoding));
            EXPECT_TRUE(Like(Utf16(u"abc  ", littleEndian), Utf16(u"%c__", littleEndian), encoding));
            EXPECT_TRUE(Like(Utf16(smile, littleEndian), Utf16(u"_", littleEndian), encoding));
            EXPECT_TRUE(Like(Utf16(u"a" + smile + u"c", littleEndian), Utf16(u"a_c", littleEndian), encoding));
            EXPECT_FALSE(Like(Utf16(smile, littleEndian), Utf16(u"__", littleEndian), encoding));
            EXPECT_TRUE(Like(Utf16(u"100%", littleEndian), Utf16(u"100!%", littleEndian), encoding,
                             Utf16(u"!", littleEndian)));
            EXPECT_FALSE(Like(Utf16(u"1000", littleEndian), Utf16(u"100!%", littleEndian), encoding,
                              Utf16(u"!", littleEndian)));
        }
        // "%" matches everything, an odd byte count included; "_" needs a whole unit.
        EXPECT_TRUE(Like("abc", Utf16(u"%"), ENC_UTF16_LE));
        EXPECT_FALSE(Like("a", Utf16(u"_"), ENC_UTF16_LE));
        // A trailing half unit is not a space.
        EXPECT_FALSE(Like(Utf16(u"ab") + " ", Utf16(u"ab"), ENC_UTF16_LE));
        // The byte 0x25 inside a unit is not "%".
        EXPECT_FALSE(Like(Utf16(u"\u2500"), Utf16(u"\u2500") + "x", ENC_UTF16_LE));
        // U+2525 is the bytes 25 25. Neither is taken for a wildcard, while the real "_" before it
        // still stands for "x".
        EXPECT_TRUE(Like(Utf16(u"x\u2525"), Utf16(u"_\u2525"), ENC_UTF16_LE));
        // Bytes 41 25 25 00 hold 25 25 at an odd offset only.
        EXPECT_FALSE(Like(Utf16(u"\u2541\u0025"), Utf16(u"%\u2525"), ENC_UTF16_LE));
        // The final "%" lets the literal match anywhere, not only at the end, so this covers a
        // search through the data. It must step by whole units: 41 25, then 25 00, neither of
        // which is 25 25.
        EXPECT_FALSE(Like(Utf16(u"\u2541\u0025"), Utf16(u"%\u2525%"), ENC_UTF16_LE));
        // A lone low surrogate in the pattern never matches inside a pair.
        const std::u16string low(1, char16_t(0xDE00));
        // U+1F600 is the pair D83D DE00, so DE00 does occur in the data, but as the second half of
        // a character, where no match may start. In the last of these checks it stands alone and
        // counts as a character itself.
        EXPECT_FALSE(Like(Utf16(smile), Utf16(u"%" + low), ENC_UTF16_LE));
        EXPECT_FALSE(Like(Utf16(smile + u"a"), Utf16(u"%" + low + u"%"), ENC_UTF16_LE));
        EXPECT_TRUE(Like(Utf16(low + u"a"), Utf16(u"%" + low + u"%"), ENC_UTF16_LE));
    }

    TEST_F(LikeTest, FourByteCodeUnits)
    {
        // U+1F600 is a single unit in UTF-32, so "_" takes exactly four bytes here, with no pairs
        // to consider.
        EXPECT_TRUE(Like(Utf32(U"a\U0001F600c"), Utf32(U"a_c"), ENC_UTF32_LE));
        EXPECT_FALSE(Like(Utf32(U"a\U0001F600c  "), Utf32(U"a_c"), ENC_UTF32_LE));
        EXPECT_FALSE(Like(Utf32(U"ac"), Utf32(U"a_c"), ENC_UTF32_LE));
        EXPECT_TRUE(Like(Utf32(U"xyz"), Utf32(U"%z"), ENC_UTF32_LE));
    }

    TEST_F(LikeTest, SymbolsOfASingleByteNonAsciiEncoding)
    {
        // EBCDIC (IBM037): "%" is 6C, "_" 6D, the space 40, "A" C1, "B" C2.
        const EncodingType ebcdic = EncodingType(41);
        // The pattern bytes C1 6C spell "A%", which takes "B" and both blanks; 6D C2 in the next
        // check spells "_B". The wildcards must therefore be looked up in the encoding and not
        // assumed to be the ASCII bytes 25 and 5F.
        EXPECT_TRUE(Like("\xC1\xC2\x40\x40", "\xC1\x6C", ebcdic));
        EXPECT_TRUE(Like("\xC1\xC2", "\x6D\xC2", ebcdic));
        EXPECT_FALSE(Like("\xC1\xC2\x20", "\xC1\xC2", ebcdic)); // 20 is not its space
    }

    TEST_F(LikeTest, EscapeErrors)
    {
        // Two kinds of failure are told apart: the escape is not exactly one character, or the
        // escape inside the pattern is followed by something other than a wildcard or itself.
        const std::pair<DiagState, std::string> badChar{DIAG_INVALID_ESC_CHAR, "InvalidEscapeChar"};
        const std::pair<DiagState, std::string> badSequence{DIAG_INVALID_ESC_SQNCE, "InvalidEscapeSequence"};
        // The pattern holds no "!", so the escape is checked even when the pattern never uses it.
        EXPECT_EQ(badChar, CompileError("abc", "!!"));
        EXPECT_EQ(badChar, CompileError("abc", "%%"));
        EXPECT_EQ(badChar, CompileError("abc", "\xC3\xA9\xC3\xA9")); // two characters
        EXPECT_EQ(badChar, CompileError(Utf16(u"abc"), Utf16(u"!!"), ENC_UTF16_LE));
        EXPECT_EQ(badChar, CompileError(Utf16(u"abc"), "!", ENC_UTF16_LE)); // half a unit
        EXPECT_EQ(badSequence, CompileError("ab!", "!"));
        // A wildcard as the escape escapes like any other: before an ordinary character or
        // last it is refused.
        EXPECT_EQ(badSequence, CompileError("a%b", "%"));
        EXPECT_EQ(badSequence, CompileError("a%", "%"));
        EXPECT_EQ(badSequence, CompileError("a_b", "_"));
        EXPECT_EQ(badSequence, CompileError("a!bc", "!"));
        EXPECT_EQ(badSequence, CompileError(Utf16(u"ab!"), Utf16(u"!"), ENC_UTF16_LE));
    }

    TEST_F(LikeTest, AWildcardAsTheEscapeIsNoWildcard)
    {
        // "%%" is a percent sign and "%_" an underscore where "%" escapes; "_" still stands
        // for one character; and the same the other way round.
        const struct
        {
            const char* m_value;
            const char* m_pattern;
            const char* m_escape;
            bool m_match;
        } cases[] = {
            {"a%", "a%%", "%", true},   {"ab", "a%%", "%", false},  {"a_", "a%_", "%", true},   {"ab", "a%_", "%", false},
            {"a%x", "a%%_", "%", true}, {"a_", "a__", "_", true},   {"ab", "a__", "_", false},  {"a%", "a_%", "_", true},
            {"ab", "a_%", "_", false},  {"a_bc", "a__%", "_", true}, {"a_", "_%_%", "_", false}, {"%a", "_%%", "_", true},
        };
        // With "_" as the escape, "_%%" reads as a literal percent sign followed by a wildcard, so
        // "%a" matches. "_%_%" reads as two literal percent signs, so "a_" does not. "a__%" is
        // "a", a literal underscore and a wildcard that takes "bc".
        for (const auto& c : cases)
        {
            EXPECT_EQ(c.m_match, Like(c.m_value, c.m_pattern, ENC_UTF8, c.m_escape)) << c.m_value << " LIKE " << c.m_pattern << " ESCAPE " << c.m_escape;
        }
    }

    TEST_F(LikeTest, EscapeIsOneCharacterOfItsEncoding)
    {
        // A two-byte UTF-8 character may be the escape.
        const std::string eAcute = "\xC3\xA9";
        EXPECT_TRUE(Like("50%", "50" + eAcute + "%", ENC_UTF8, eAcute));
        EXPECT_FALSE(Like("500", "50" + eAcute + "%", ENC_UTF8, eAcute));
        // The escape before itself stands for one literal U+00E9, so four pattern bytes match two
        // data bytes.
        EXPECT_TRUE(Like(eAcute, eAcute + eAcute, ENC_UTF8, eAcute));
    }

    TEST_F(LikeTest, WildcardRunsAreNormalised)
    {
        // "%_%%_" becomes two "_" and one "%".
        std::unique_ptr<ILikeMatcher> matcher = Compile("a%_%%_b");
        // GetNodes belongs to the concrete class, hence the cast; cast to a reference, it throws
        // std::bad_cast if the collation returns another matcher type.
        const auto& nodes = dynamic_cast<DSILikeMatcher&>(*matcher).GetNodes();
        ASSERT_EQ(3u, nodes.size());
        EXPECT_EQ(DSILikeMatcher::NODE_LITERAL, nodes[0].m_kind);
        EXPECT_EQ(DSILikeMatcher::NODE_UNDERSCORE, nodes[1].m_kind);
        // Underscores in a run can be moved ahead of its "%" because only the minimum number of
        // characters matters: "%_%%_" means two or more, in whatever order it is written.
        EXPECT_EQ(2u, nodes[1].m_count);
        EXPECT_EQ(DSILikeMatcher::NODE_PERCENT, nodes[2].m_kind);
        // A percent node carries the literal that follows it, here "b", so "b" has no node of its
        // own and the whole pattern makes three nodes.
        EXPECT_EQ(1u, nodes[2].m_literalLength);
        EXPECT_TRUE(matcher->IsMatch("axyb", 4));
        EXPECT_FALSE(matcher->IsMatch("axb", 3));
        // The matcher is reusable.
        EXPECT_TRUE(matcher->IsMatch("a12345b", 7));
    }

    TEST_F(LikeTest, PathologicalPatternsFinish)
    {
        // A backtracking matcher that tries every split of the "%"s needs time exponential in
        // their number here; this one backtracks only to the most recent "%".
        const std::string data(200000, 'a');
        std::string manyPercents;
        for (int i = 0; i < 40; ++i)
        {
            manyPercents += "%a";
        }
        EXPECT_FALSE(Like(data, manyPercents + "b"));
        EXPECT_TRUE(Like(data, manyPercents + "%"));
        EXPECT_FALSE(Like(data, "%a_a_a_a_a_a_a_a_a_b"));
        // The piece after "%" ends in "b", which is only the last character of the data, so the
        // search has to slide along nearly all of it before it succeeds.
        EXPECT_TRUE(Like(data + "b", "%a_a_a_a_a_a_a_a_a_b"));
        EXPECT_FALSE(Like(data, manyPercents + "_b%a"));
    }

    // A plain dynamic-programming LIKE over characters, as the reference.
    bool ReferenceLike(const std::vector<std::string>& in_data, const std::vector<std::string>& in_pattern)
    {
        const std::size_t n = in_data.size();
        const std::size_t m = in_pattern.size();
        // matches[j][i]: the first j pattern characters match the first i data characters.
        std::vector<std::vector<bool>> matches(m + 1, std::vector<bool>(n + 1, false));
        // The empty pattern matches empty data only; the rest of row 0 stays false.
        matches[0][0] = true;
        for (std::size_t j = 1; j <= m; ++j)
        {
            const std::string& p = in_pattern[j - 1];
            for (std::size_t i = 0; i <= n; ++i)
            {
                if ("%" == p)
                {
                    // "%" either takes nothing (the row above) or one more character (the cell to
                    // the left). That cell is in the same row, so i has to ascend. For "ab" LIKE
                    // "a%", [1][1] is true, which makes [2][1] true and then [2][2].
                    matches[j][i] = matches[j - 1][i] || ((i > 0) && matches[j][i - 1]);
                }
                else if (i > 0)
                {
                    // Any other pattern character uses up exactly one data character, which is why
                    // column 0 stays false for it.
                    matches[j][i] = matches[j - 1][i - 1] && (("_" == p) || (p == in_data[i - 1]));
                }
            }
        }
        // The whole data: trailing blanks count.
        return matches[m][n];
    }

    TEST_F(LikeTest, AgreesWithAReferenceOnRandomPatterns)
    {
        // The data contains no "%" or "_", and U+65E5 is missing from the pattern alphabet, so
        // only a wildcard can match it. Listing "%" and "_" twice makes half of the pattern
        // characters wildcards on average.
        const std::vector<std::string> dataAlphabet = {"a", "b", " ", "\xC3\xA9", "\xE6\x97\xA5"};
        const std::vector<std::string> patternAlphabet = {"a", "b", " ", "\xC3\xA9", "%", "_", "%", "_"};
        // The fixed seed gives the same cases on each run. The raw generator output is reduced
        // with "%" because, unlike the standard distributions, it is the same with every standard
        // library.
        std::mt19937 random(12345);
        for (int round = 0; round < 4000; ++round)
        {
            // Data has 0 to 8 characters and patterns 0 to 6, so empty ones occur too. The
            // reference gets one string per character, while the matcher gets the joined bytes and
            // has to find the character boundaries itself.
            std::vector<std::string> data(random() % 9);
            std::vector<std::string> pattern(random() % 7);
            std::string dataText;
            std::string patternText;
            for (auto& c : data)
            {
                c = dataAlphabet[random() % dataAlphabet.size()];
                dataText += c;
            }
            for (auto& c : pattern)
            {
                c = patternAlphabet[random() % patternAlphabet.size()];
                patternText += c;
            }
            ASSERT_EQ(ReferenceLike(data, pattern), Like(dataText, patternText))
                << "'" << dataText << "' LIKE '" << patternText << "'";
        }
    }
}
