/*
 * These tests check the removal of trailing spaces and tabs from encoded values.
 * RightTrimmer::Create picks a trimmer for the encoding: one kind returns a pointer into the
 * caller's value with a shorter length, the other decodes the value and returns a trimmed copy in
 * its own buffer. The table checks the bytes and also which kind was chosen. The remaining tests
 * cover null and empty values and how long a copied result stays usable.
 */
#include "Support/PlatformAbstraction/ICU/RightTrimmer.h"

#include <string>

#include <gtest/gtest.h>

#include "ConverterTestHelpers.h"
#include "Support/PlatformAbstraction/ICU/CopyingRightTrimmer.h"

namespace Kelvo::Support
{
    namespace
    {
        using namespace ConverterTestHelpers;

        // One value and its trimmed form. m_inPlace tells that the result must point at the value
        // itself instead of at a copy.
        struct TrimRow
        {
            const char* m_name;
            EncodingType m_encoding;
            std::string m_value;
            std::string m_expected;
            bool m_inPlace;
        };

        // Blanks are judged by whole code units. U+2020 in UTF-16LE is the bytes 20 20, which look
        // like two spaces but are one character that stays. A length that is no multiple of the
        // unit is rounded down first: 5 bytes of UTF-16LE become 4, and removing the space leaves
        // 2. Copies may grow: the 5 bytes ending in kanji mode return as 8, because the 3-byte
        // switch back to ASCII is added.
        const TrimRow s_rows[] = {
            {"UTF-8 space and tab", ENC_UTF8, "ab \t", "ab", true},
            {"only blanks", ENC_UTF8, " \t \t", "", true},
            {"inner blanks stay", ENC_LATIN1, "a b  ", "a b", true},
            {"no-break space is no blank", ENC_LATIN1, "a\xA0", "a\xA0", true},
            {"Windows-1250", EncodingType(82), "x\t ", "x", true},
            {"UTF-16LE odd length rounded down", ENC_UTF16_LE, Bytes("a\0 \0x", 5), Bytes("a\0", 2), true},
            {"UTF-16LE tab", ENC_UTF16_LE, Bytes("a\0\t\0", 4), Bytes("a\0", 2), true},
            {"UTF-16LE U+2020 is no blank", ENC_UTF16_LE, Bytes("a\0  ", 4), Bytes("a\0  ", 4), true},
            {"UTF-16LE shorter than a unit", ENC_UTF16_LE, " ", "", true},
            {"UTF-16BE", ENC_UTF16_BE, Bytes("\0a\0 \0\t", 6), Bytes("\0a", 2), true},
            {"UTF-16BE U+2000 is no blank", ENC_UTF16_BE, Bytes("\0a \0", 4), Bytes("\0a \0", 4), true},
            {"UTF-32LE", ENC_UTF32_LE, Bytes("a\0\0\0 \0\0\0\t\0\0\0", 12), Bytes("a\0\0\0", 4), true},
            {"UTF-32LE rounded down", ENC_UTF32_LE, Bytes("a\0\0\0 \0\0\0 ", 9), Bytes("a\0\0\0", 4), true},
            {"UTF-32BE", ENC_UTF32_BE, Bytes("\0\0\0a\0\0\0 ", 8), Bytes("\0\0\0a", 4), true},
            {"UTF-32BE U+10020 is no blank", ENC_UTF32_BE, Bytes("\0\x01\0 ", 4), Bytes("\0\x01\0 ", 4), true},
            {"Shift-JIS by decoding", EncodingType(18), "a\x82\xA0  \t", "a\x82\xA0", false},
            {"Shift-JIS only blanks", EncodingType(18), "   ", "", false},
            {"US-ASCII", ENC_US_ASCII, "ab  ", "ab", true},
            {"CESU-8 by decoding", ENC_CESU8, "ab \t", "ab", false},
            {"EBCDIC blanks are 0x40", EncodingType(41), "\xC1\x40\x40", "\xC1", false},
            // A value that ends in a shifted run comes back with its return to ASCII: longer
            // than the value.
            {"ISO-2022-JP ending in kanji mode", EncodingType(24), "\x1B$B\x24\x22", "\x1B$B\x24\x22\x1B(B", false},
            {"ISO-2022-JP blanks after the reset", EncodingType(24), "\x1B$B\x24\x22\x1B(B \t", "\x1B$B\x24\x22\x1B(B", false},
        };

        TEST(RightTrimmerTest, TrimsTrailingSpacesAndTabs)
        {
            for (const TrimRow& row : s_rows)
            {
                const auto trimmer = RightTrimmer::Create(row.m_encoding);
                const RightTrimmer::Result result =
                    trimmer->RightTrim(row.m_value.data(), static_cast<std::uint32_t>(row.m_value.size()));
                EXPECT_EQ(Hex(row.m_expected), Hex(std::string(static_cast<const char*>(result.first), result.second)))
                    << row.m_name;
                // Equal bytes would not reveal a needless copy, so the address is compared as
                // well.
                EXPECT_EQ(row.m_inPlace, result.first == row.m_value.data()) << row.m_name;
                // Ties the address to the kind of trimmer, so a copying trimmer chosen for an
                // encoding that can be trimmed in place fails here.
                EXPECT_EQ(!row.m_inPlace, nullptr != dynamic_cast<CopyingRightTrimmer*>(trimmer.get())) << row.m_name;
            }
        }

        TEST(RightTrimmerTest, NullAndEmptyValues)
        {
            const char value[] = "x";
            for (EncodingType encoding : {ENC_UTF8, ENC_UTF16_LE, ENC_UTF16_BE, ENC_UTF32_LE, ENC_UTF32_BE, EncodingType(18)})
            {
                const auto trimmer = RightTrimmer::Create(encoding);
                // The length of 4 must be ignored when the pointer is null, or the trimmer would
                // read from it.
                EXPECT_EQ(RightTrimmer::Result(nullptr, 0), trimmer->RightTrim(nullptr, 4)) << encoding;
                // An empty value returns the caller's own pointer with length 0, and this holds
                // for the decoding trimmer (18) too.
                EXPECT_EQ(RightTrimmer::Result(value, 0), trimmer->RightTrim(value, 0)) << encoding;
            }
        }

        TEST(RightTrimmerTest, DecodingTrimmerReusesItsBuffer)
        {
            const auto trimmer = RightTrimmer::Create(EncodingType(18));
            // Three two-byte characters and four spaces: 10 bytes go in and 6 come out.
            const std::string longer = "\x82\xA0\x82\xA2\x82\xA4    ";
            const RightTrimmer::Result first = trimmer->RightTrim(longer.data(), static_cast<std::uint32_t>(longer.size()));
            EXPECT_EQ("\x82\xA0\x82\xA2\x82\xA4", std::string(static_cast<const char*>(first.first), first.second));

            const RightTrimmer::Result second = trimmer->RightTrim("ab ", 3);
            // The same address means that the second call has overwritten the first result. A
            // caller must finish with a copied result, or copy it, before trimming again with the
            // same trimmer.
            EXPECT_EQ(first.first, second.first);
            EXPECT_EQ("ab", std::string(static_cast<const char*>(second.first), second.second));

            // Forty bytes are more than the earlier values needed. The address is not compared
            // this time, since the buffer may have to move in order to grow.
            const std::string grown(40, 'z');
            const RightTrimmer::Result third = trimmer->RightTrim(grown.data(), static_cast<std::uint32_t>(grown.size()));
            EXPECT_EQ(grown, std::string(static_cast<const char*>(third.first), third.second));
        }
    }
}
