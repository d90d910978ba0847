/*
 * Feeds interval literals to `IntervalParser` and checks the `IntervalData` it fills in. A
 * well-formed literal gives a type code, a sign, the quoted value and two precisions, while a
 * malformed one makes the parse return false and an oversized leading precision raises an
 * exception. Within a test one parser serves all the texts in turn, so state left over from an
 * earlier parse, failed ones included, would show in a later result.
 */
#include <string>

#include <gtest/gtest.h>

#include "Support/ErrorException.h"
#include "Support/IntervalParser/IntervalParser.h"

using namespace Kelvo::Support;

namespace
{
    // One literal and the data it must give. Each precision has a flag of its own, because a
    // default and the same number written out give equal values: `DAY` yields 2 with the flag off,
    // `SECOND(2,2)` yields 2 with it on.
    struct Expected
    {
        const char* m_text;
        // Single fields and valid ranges give 0 to 12; -1 marks a pair that parses but forms no
        // valid range, such as `MONTH TO YEAR`.
        std::int32_t m_type;
        bool m_negative;
        const char* m_value;
        std::int32_t m_leading;
        bool m_leadingSet;
        // Defaults to 6 when the literal ends in SECOND and to 0 otherwise.
        std::int16_t m_fraction;
        bool m_fractionSet;
    };

    // Passes the size along with the pointer, so a NUL inside the text reaches the parser. A text
    // given as a plain literal becomes a temporary string that is gone after the call, so the
    // value text is read when the input no longer exists.
    bool Parse(IntervalParser& io_parser, const std::string& in_text, IntervalData& out_data)
    {
        return io_parser.Parse(in_text.data(), in_text.size(), out_data);
    }
}

TEST(IntervalParserTest, SplitsEveryKindOfLiteral)
{
    // Where a number stands decides what it means. `DAY(5) TO SECOND(3)` gives leading 5 and
    // fraction 3, but in a lone `SECOND(3)` the 3 is the leading precision and the fraction keeps
    // its default of 6. Only a sign before the quotes sets the negative flag: `'-1:2'` keeps its
    // minus in the value. A doubled quote is also kept as written.
    const Expected cases[] = {
        {"INTERVAL '1' MONTH", 0, false, "1", 2, false, 0, false},
        {"INTERVAL '1' YEAR(4)", 1, false, "1", 4, true, 0, false},
        {"INTERVAL '1-2' YEAR TO MONTH", 2, false, "1-2", 2, false, 0, false},
        {"INTERVAL -'3' DAY", 3, true, "3", 2, false, 0, false},
        {"INTERVAL +'3' HOUR", 4, false, "3", 2, false, 0, false},
        {"interval '3' minute", 5, false, "3", 2, false, 0, false},
        {"INTERVAL '5' SECOND", 6, false, "5", 2, false, 6, false},
        {"INTERVAL '5.25' SECOND(2,2)", 6, false, "5.25", 2, true, 2, true},
        {"INTERVAL '5.25' SECOND(3)", 6, false, "5.25", 3, true, 6, false},
        {"INTERVAL '1 2' DAY TO HOUR", 7, false, "1 2", 2, false, 0, false},
        {"INTERVAL '1 2:3' DAY(3) TO MINUTE", 8, false, "1 2:3", 3, true, 0, false},
        {"INTERVAL '1 2:3:4' DAY(5) TO SECOND(3)", 9, false, "1 2:3:4", 5, true, 3, true},
        {"INTERVAL '1 2:3:4' DAY TO SECOND", 9, false, "1 2:3:4", 2, false, 6, false},
        {"{interval -'10:20' hour(3) to minute}", 10, true, "10:20", 3, true, 0, false},
        {"INTERVAL '1:2:3' HOUR TO SECOND(0)", 11, false, "1:2:3", 2, false, 0, true},
        {"{ INTERVAL '-1:2' MINUTE TO SECOND }", 12, false, "-1:2", 2, false, 6, false},
        {"INTERVAL'1'YEAR", 1, false, "1", 2, false, 0, false},
        {"\tINTERVAL\n'1'\n DAY ", 3, false, "1", 2, false, 0, false},
        {"INTERVAL 'x' MONTH TO YEAR", -1, false, "x", 2, false, 0, false},
        {"INTERVAL 'x' DAY TO DAY", -1, false, "x", 2, false, 0, false},
        {"INTERVAL 'x' YEAR TO SECOND", -1, false, "x", 2, false, 6, false},
        {"INTERVAL 'it''s' DAY", 3, false, "it''s", 2, false, 0, false},
        {"INTERVAL '' DAY", 3, false, "", 2, false, 0, false},
        // A fractional precision beyond 16 bits saturates instead of wrapping.
        {"INTERVAL '1' SECOND(1,65537)", 6, false, "1", 1, true, 32767, true},
        {"INTERVAL '1' SECOND(1,40000)", 6, false, "1", 1, true, 32767, true},
        {"INTERVAL '1:2' MINUTE TO SECOND(65545)", 12, false, "1:2", 2, false, 32767, true},
        {"INTERVAL '1' SECOND(1,32767)", 6, false, "1", 1, true, 32767, true},
    };
    IntervalParser parser;
    for (const Expected& c : cases)
    {
        IntervalData data;
        ASSERT_TRUE(Parse(parser, c.m_text, data)) << c.m_text;
        EXPECT_EQ(c.m_type, data.m_intervalType) << c.m_text;
        EXPECT_EQ(c.m_negative, data.m_isNegative) << c.m_text;
        // Checked first because reading an empty optional below would be undefined.
        ASSERT_TRUE(data.m_intervalString.has_value()) << c.m_text;
        EXPECT_EQ(c.m_value, std::string(*data.m_intervalString)) << c.m_text;
        EXPECT_EQ(c.m_leading, data.m_leadingPrecision) << c.m_text;
        EXPECT_EQ(c.m_leadingSet, data.m_isLeadingPrecisionSet) << c.m_text;
        EXPECT_EQ(c.m_fraction, data.m_fractionalPrecision) << c.m_text;
        EXPECT_EQ(c.m_fractionSet, data.m_isFractionalPrecisionSet) << c.m_text;
    }
}

TEST(IntervalParserTest, RejectsMalformedLiterals)
{
    // Some of these lie close to accepted texts. `SECOND TO MINUTE` fails outright, whereas `MONTH
    // TO YEAR` parses with type -1. A carriage return is refused although tab and newline count as
    // blanks, and a precision may not follow the second field unless that field is SECOND.
    const char* texts[] = {
        "INTERVAL '1' DAYS",
        "INTERVAL '1'",
        "INTERVAL '1' DAY(3) TO HOUR(2)",
        "{INTERVAL '1' DAY",
        "INTERVAL '1' DAY}",
        "INTERVAL - - '1' DAY",
        "INTERVAL '1 DAY",
        "INTERVAL '1' SECOND TO MINUTE",
        "INTERVAL '1' DAY TO",
        "INTERVAL '1' DAY()",
        "INTERVAL '1' SECOND(1,)",
        "INTERVAL '1' SECOND(1,2,3)",
        "INTERVAL 1 DAY",
        "INTERVAL '1' '2' DAY",
        "INTERVAL '1' DAY\r",
        "INTERVAL '1' DAY.",
        "'1' DAY",
        "INTERVAL '1' DAY extra",
        "",
        "   ",
    };
    IntervalParser parser;
    for (const char* text : texts)
    {
        IntervalData data;
        EXPECT_FALSE(Parse(parser, text, data)) << text;
    }
    // A NUL inside the text is not an end of input.
    IntervalData data;
    // The length 19 is given because a string built from the literal alone would end at the NUL,
    // leaving the 16 characters of a valid literal.
    EXPECT_FALSE(Parse(parser, std::string("INTERVAL '1' DAY\0 x", 19), data));
    EXPECT_TRUE(Parse(parser, "INTERVAL '1' DAY", data));
}

TEST(IntervalParserTest, OversizedPrecisionRaisesTheConversionError)
{
    IntervalParser parser;
    IntervalData data;
    try
    {
        // The number does not fit 32 bits. This is reported by an exception, not by a false
        // return, and unlike a large fractional precision it is not cut down.
        Parse(parser, "INTERVAL '1' SECOND(99999999999)", data);
        FAIL() << "no exception";
    }
    catch (const ErrorException& e)
    {
        EXPECT_EQ("StrToNumConvFailedOverflow", e.GetMessageKeyOrText().GetAsUTF8());
    }
    // The parser stays usable.
    EXPECT_TRUE(Parse(parser, "INTERVAL '1' SECOND(2147483647)", data));
    // This is the largest signed 32-bit value, so the leading precision is accepted right up to
    // its limit.
    EXPECT_EQ(2147483647, data.m_leadingPrecision);
}

TEST(IntervalParserTest, SuccessiveParsesKeepTheirOwnValueTexts)
{
    IntervalParser parser;
    IntervalData first;
    ASSERT_TRUE(Parse(parser, "INTERVAL '12' DAY", first));
    EXPECT_EQ("12", std::string(*first.m_intervalString));
    IntervalData second;
    ASSERT_TRUE(Parse(parser, "INTERVAL -'3-4' YEAR TO MONTH", second));
    EXPECT_EQ("3-4", std::string(*second.m_intervalString));
    EXPECT_TRUE(second.m_isNegative);

    // A failed parse leaves no value text behind.
    IntervalData failed;
    // The quoted value comes before the bad keyword, so the parser has already passed it when it
    // fails, and must still not hand it out.
    EXPECT_FALSE(Parse(parser, "INTERVAL 'x' DAYS", failed));
    EXPECT_FALSE(failed.m_intervalString.has_value());
}
