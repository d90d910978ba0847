/*
 * These tests check a validator of UTF-8 that takes a text whole or in successive pieces and
 * counts its characters. A table holds well-formed and ill-formed sequences, and each is placed
 * between runs of ASCII and cut at many positions. The result must not depend on the cuts, so the
 * checker has to remember an unfinished sequence from one Add to the next. The last test fixes
 * what happens after a refused piece and after Reset.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Support/PlatformAbstraction/ICU/Utf8Checker.h"

namespace Kelvo::Support
{
    namespace
    {
        struct Utf8Form
        {
            const char* m_name;
            std::string m_bytes;
            bool m_isWellFormed;
            /// The characters of a well-formed form.
            std::uint64_t m_characters;
        };

        // The well-formed rows sit at the edges of the valid ranges, with ill-formed neighbours to
        // match: ED 9F BF is the last code point before the surrogates and ED A0 80 the first
        // surrogate, while F4 8F BF BF is U+10FFFF and F4 90 80 80 lies just beyond. The mixed row
        // has 11 bytes but 5 characters, so counting bytes would fail.
        const std::vector<Utf8Form> UTF8_FORMS = {
            {"ASCII", "plain", true, 5},
            {"two bytes", "\xC3\xA9", true, 1},
            {"three bytes", "\xE2\x82\xAC", true, 1},
            {"four bytes", "\xF0\x9F\x98\x80", true, 1},
            {"last before the surrogates", "\xED\x9F\xBF", true, 1},
            {"last code point", "\xF4\x8F\xBF\xBF", true, 1},
            {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", true, 5},
            {"surrogate", "\xED\xA0\x80", false, 0},
            {"last surrogate", "\xED\xBF\xBF", false, 0},
            {"lone continuation", "\x80", false, 0},
            {"continuation then ASCII", "\xBF\x41", false, 0},
            {"overlong of two", "\xC0\x80", false, 0},
            {"overlong of two, C1", "\xC1\xBF", false, 0},
            {"overlong of three", "\xE0\x80\x80", false, 0},
            {"overlong of four", "\xF0\x8F\x80\x80", false, 0},
            {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, 0},
            {"lead F5", "\xF5\x80\x80\x80", false, 0},
            {"FF", "\xFF", false, 0},
            {"three bytes cut by ASCII", "\xE2\x82\x41", false, 0},
            {"two bytes cut short", "\xC3", false, 0},
            {"four bytes cut short", "\xF0\x9F\x98", false, 0},
        };

        const std::uint8_t* BytesOf(const std::string& in_text)
        {
            return reinterpret_cast<const std::uint8_t*>(in_text.data());
        }

        /// The answer and count of in_text given in the pieces that in_cuts (ascending) make.
        std::pair<bool, std::uint64_t> CheckInPieces(const std::string& in_text, const std::vector<std::size_t>& in_cuts)
        {
            Utf8Checker checker;
            std::size_t from = 0;
            std::vector<std::size_t> ends = in_cuts;
            // The end of the text closes the last piece. With no cuts this makes a single piece,
            // and equal cuts make an empty one, which the checker has to accept.
            ends.push_back(in_text.size());
            for (const std::size_t end : ends)
            {
                if (!checker.Add(BytesOf(in_text) + from, end - from))
                {
                    return {false, 0};
                }
                from = end;
            }
            // Accepting each piece is not enough: a text that stops inside a character was never
            // refused, yet it is ill-formed. The count is then reported as 0 so that failures
            // compare equal wherever they were found.
            return {checker.EndsACharacter(), checker.EndsACharacter() ? checker.GetCharacterCount() : 0};
        }

        // Each form anywhere in an ASCII text (so that the eight-byte reads start at every
        // place of it), given whole, in two pieces cut anywhere and in three: the same answer
        // and, when well-formed, the same count of characters.
        TEST(Utf8CheckerTest, AFormGivesOneAnswerWholeOrInPiecesCutAnywhere)
        {
            for (const Utf8Form& form : UTF8_FORMS)
            {
                SCOPED_TRACE(form.m_name);
                // The prefix lengths lie on both sides of eight, so a sequence falls before,
                // across and after the boundary of an eight-byte read.
                for (const std::size_t before : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{13}})
                {
                    for (const std::size_t after : {std::size_t{0}, std::size_t{3}, std::size_t{9}})
                    {
                        const std::string text = std::string(before, 'x') + form.m_bytes + std::string(after, 'y');
                        // Each x and y counts as one character: the two-byte form with 7 before
                        // and 3 after has 12 bytes and 11 characters.
                        const std::uint64_t characters = before + form.m_characters + after;
                        EXPECT_EQ(form.m_isWellFormed, Utf8Checker::IsWellFormed(BytesOf(text), text.size())) << before << " " << after;
                        const std::pair<bool, std::uint64_t> expected{form.m_isWellFormed, form.m_isWellFormed ? characters : 0};
                        EXPECT_EQ(expected, CheckInPieces(text, {}));
                        // Cuts at 0 and at the full size are included, giving an empty first or
                        // last piece.
                        for (std::size_t first = 0; first <= text.size(); ++first)
                        {
                            EXPECT_EQ(expected, CheckInPieces(text, {first})) << before << " " << after << " " << first;
                            // The middle piece is 0 to 5 bytes long. That is enough to hold a
                            // whole four-byte sequence or to split one over three pieces, and it
                            // keeps the number of combinations small.
                            for (std::size_t second = first; second <= std::min(text.size(), first + 5); ++second)
                            {
                                EXPECT_EQ(expected, CheckInPieces(text, {first, second}))
                                    << before << " " << after << " " << first << " " << second;
                            }
                        }
                    }
                }
            }
            // A null pointer with no bytes is a well-formed empty text and must not be read.
            EXPECT_TRUE(Utf8Checker::IsWellFormed(nullptr, 0));
        }

        // A piece that breaks the text is refused and leaves the checker as it was: the
        // sequence held open is completed by the piece given next instead.
        TEST(Utf8CheckerTest, ARefusedPieceChangesNothing)
        {
            Utf8Checker checker;
            // E2 opens a three-byte sequence. The piece is accepted because more may follow, but
            // the count covers the two finished letters alone.
            ASSERT_TRUE(checker.Add(BytesOf("ab\xE2"), 3));
            EXPECT_FALSE(checker.EndsACharacter());
            EXPECT_EQ(2u, checker.GetCharacterCount());
            // Each piece fails at a different point. 41 and C0 do not continue the sequence, and
            // C3 A9 is valid alone but not inside an open one. 82 FF continues it once and then
            // breaks. 82 82 82 even completes a character before its stray last byte.
            const std::string refused[] = {"\x41", "\xC0", "\x82\xFF", "\x82\x82\x82", "\xC3\xA9"};
            for (const std::string& piece : refused)
            {
                EXPECT_FALSE(checker.Add(BytesOf(piece), piece.size())) << piece.size();
                EXPECT_FALSE(checker.EndsACharacter());
                // A checker that counted as it went would show 3 after the piece 82 82 82. State
                // may be stored only when the whole piece has been accepted.
                EXPECT_EQ(2u, checker.GetCharacterCount());
            }
            ASSERT_TRUE(checker.Add(BytesOf("\x82"), 1));
            EXPECT_FALSE(checker.EndsACharacter());
            // An empty piece in the middle of a character is accepted and leaves the sequence
            // open.
            ASSERT_TRUE(checker.Add(BytesOf(""), 0));
            // AC completes the character begun two pieces earlier, so the count is 2 + 1 + 2 = 5.
            // The literal is split because c and d are hex digits and would otherwise be read as
            // part of the escape.
            ASSERT_TRUE(checker.Add(BytesOf("\xAC" "cd"), 3));
            EXPECT_TRUE(checker.EndsACharacter());
            EXPECT_EQ(5u, checker.GetCharacterCount());
            checker.Reset();
            // The byte that completed a character before is now a lone continuation, which shows
            // that Reset forgot the earlier text.
            EXPECT_FALSE(checker.Add(BytesOf("\xAC"), 1));
            EXPECT_EQ(0u, checker.GetCharacterCount());
        }
    }
}
