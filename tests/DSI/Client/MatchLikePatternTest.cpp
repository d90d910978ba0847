#include <string>

#include <gtest/gtest.h>

#include "DSI/Client/MatchLikePattern.h"

using Kelvo::DSI::MatchLikePattern;

namespace
{
    struct LikeCase
    {
        const char* m_subject;
        const char* m_pattern;
        const char* m_escape; // null: no escape
        bool m_expected;
    };

    const char* const BACKSLASH = "\\";

    class MatchLikePatternTest : public ::testing::TestWithParam<LikeCase>
    {
    };

    TEST_P(MatchLikePatternTest, Matches)
    {
        const LikeCase& test = GetParam();
        EXPECT_EQ(test.m_expected, MatchLikePattern(test.m_subject, test.m_pattern, test.m_escape))
            << "subject '" << test.m_subject << "' pattern '" << test.m_pattern << "'";
    }

    INSTANTIATE_TEST_SUITE_P(
        Table,
        MatchLikePatternTest,
        ::testing::Values(
            LikeCase{"abc", "a%", nullptr, true},
            LikeCase{"abc", "a_c", nullptr, true},
            LikeCase{"ab  ", "ab", nullptr, true},          // trailing blanks ignored
            LikeCase{"ab", "ab  ", nullptr, false},         // but not in the pattern
            LikeCase{"ab\t", "ab", nullptr, false},         // only spaces count as blanks
            LikeCase{"a%c", "a\\%c", BACKSLASH, true},
            LikeCase{"abc", "a\\%c", BACKSLASH, false},
            LikeCase{"abc", "ab", nullptr, false},
            LikeCase{"", "%", nullptr, true},
            LikeCase{"", "%%%", nullptr, true},
            LikeCase{"", "_", nullptr, false},
            LikeCase{"", "", nullptr, true},
            LikeCase{"x", "", nullptr, false},
            LikeCase{"ABC", "abc", nullptr, false},          // case-sensitive
            LikeCase{"ORDERS", "ORD%", nullptr, true},
            LikeCase{"ORDERS", "%ERS", nullptr, true},
            LikeCase{"ORDERS", "%R%R%", nullptr, true},
            LikeCase{"ORDERS", "%R%R%R%", nullptr, false},
            LikeCase{"a_b", "a\\_b", BACKSLASH, true},
            LikeCase{"axb", "a\\_b", BACKSLASH, false},
            LikeCase{"a\\b", "a\\\\b", BACKSLASH, true},     // escaped escape
            // A lone escape before an ordinary character stands for itself.
            LikeCase{"a\\b", "a\\b", BACKSLASH, true},
            LikeCase{"ab", "a\\b", BACKSLASH, false},
            LikeCase{"ab\\", "ab\\", BACKSLASH, true},      // escape ending the pattern
            // Without an escape a backslash is an ordinary character.
            LikeCase{"a\\b", "a\\b", nullptr, true},
            LikeCase{"a\\x", "a\\_", nullptr, true},
            // Any character may serve as escape, even a wildcard.
            LikeCase{"a_b", "a!_b", "!", true},
            LikeCase{"a%b", "a%%b", "%", true},             // %% is a literal %
            LikeCase{"axb", "a%%b", "%", false},
            LikeCase{"axb", "a%b", "%", false},             // lone % escape is a literal %
            LikeCase{"a%b", "a%b", "%", true},
            // A subject that runs out where only "%" characters are left matches, also when
            // "%" is the escape.
            LikeCase{"a", "a%", "%", true},
            LikeCase{"", "%", "%", true},
            LikeCase{"", "%%%", "%", true},
            LikeCase{"a%", "a%%%", "%", true},
            LikeCase{"a", "a%_", "%", false},
            LikeCase{"ab", "a%", "%", false},
            LikeCase{"a ", "a%", "%", false},
            LikeCase{"a%%", "a%%%%%", "%", true},
            LikeCase{"a%%%", "a%%%%", "%", false},
            // "_" is one character, however many bytes it takes.
            LikeCase{"\xC3\xA9t\xC3\xA9", "_t_", nullptr, true},              // été
            LikeCase{"\xC3\xA9t\xC3\xA9", "__t__", nullptr, false},
            LikeCase{"\xE6\x97\xA5\xE6\x9C\xAC", "__", nullptr, true},        // two 3-byte characters
            LikeCase{"\xF0\x9F\x98\x80x", "_x", nullptr, true},               // 4-byte character
            LikeCase{"\xF0\x9F\x98\x80x", "__x", nullptr, false},
            LikeCase{"\xC3\xA9", "\xC3\xA9", nullptr, true},
            LikeCase{"\xC3\xA9t\xC3\xA9", "%\xC3\xA9", nullptr, true}));

    TEST(MatchLikePatternBoundedTest, PathologicalPatternFinishes)
    {
        // A backtracking matcher tries exponentially many splits here; ours finishes after
        // a linear number of steps per "%".
        const std::string subject(20000, 'a');
        std::string pattern;
        for (int i = 0; i < 40; ++i)
        {
            pattern += "%a";
        }
        EXPECT_FALSE(MatchLikePattern(subject.c_str(), (pattern + "%b").c_str(), nullptr));
        EXPECT_TRUE(MatchLikePattern(subject.c_str(), (pattern + "%").c_str(), nullptr));
        EXPECT_FALSE(MatchLikePattern((subject + "c").c_str(), (pattern + "_b").c_str(), nullptr));
    }

    TEST(MatchLikePatternBoundedTest, ALongClosingRunOfEscapesFinishes)
    {
        const std::string pattern = "a" + std::string(20001, '%');
        EXPECT_TRUE(MatchLikePattern("a", pattern.c_str(), "%"));
        EXPECT_TRUE(MatchLikePattern("a%%", pattern.c_str(), "%"));
        EXPECT_FALSE(MatchLikePattern("ab", pattern.c_str(), "%"));
    }

    TEST(MatchLikePatternBoundedTest, NullTextIsAssertion)
    {
        EXPECT_THROW(MatchLikePattern(nullptr, "%", nullptr), std::runtime_error);
        EXPECT_THROW(MatchLikePattern("a", nullptr, nullptr), std::runtime_error);
    }
}
