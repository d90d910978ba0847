#include "tools/LogText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    struct EscapeCase
    {
        std::string m_text;
        std::string m_written;
    };

    class LogTextEscapeTest : public testing::TestWithParam<EscapeCase>
    {
    };

    // One record, one line: no control byte is written raw, and a backslash is doubled only
    // where it would read as the start of an escape.
    TEST_P(LogTextEscapeTest, ControlBytesBecomeEscapes)
    {
        const std::string written = EscapeLogText(GetParam().m_text);
        EXPECT_EQ(GetParam().m_written, written);
        for (const char c : written)
        {
            EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20) || (0x7F == c)) << written;
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        Texts,
        LogTextEscapeTest,
        testing::Values(
            EscapeCase{"plain text, 100%", "plain text, 100%"},
            EscapeCase{"s\nDec 30 23:59:59.999 ERROR 1 FORGED::Line: injected",
                       "s\\nDec 30 23:59:59.999 ERROR 1 FORGED::Line: injected"},
            EscapeCase{"a\r\nb\tc", "a\\r\\nb\\tc"},
            EscapeCase{"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
            EscapeCase{std::string("nul\0end", 7), "nul\\x00end"},
            EscapeCase{"\x01\x1f", "\\x01\\x1f"},
            // Backslashes that read as themselves stay single.
            EscapeCase{"It\\'s a\\_b\\", "It\\'s a\\_b\\"},
            // Those that would read as an escape are doubled.
            EscapeCase{"C:\\new\\x41\\t\\r", "C:\\\\new\\\\x41\\\\t\\\\r"},
            EscapeCase{"\\\\", "\\\\\\"},
            EscapeCase{"\\\n", "\\\\\\n"},
            EscapeCase{"caf\xC3\xA9", "caf\xC3\xA9"},
            EscapeCase{"", ""}));

    TEST(LogTextTest, AppendKeepsWhatTheLineHolds)
    {
        std::string line = "heading: ";
        AppendEscapedLogText("a\nb", line);
        EXPECT_EQ("heading: a\\nb", line);
    }
}
