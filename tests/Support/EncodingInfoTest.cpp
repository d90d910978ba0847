/*
 * Pins the size figures of the character encodings and the functions that compute with them. A
 * table of expected measures covers unit width, longest character and ASCII compatibility; the
 * other tests check worst-case conversion sizes and the search for a terminator. These figures
 * bound buffer sizes, so a value that becomes too small matters more than one that becomes too
 * large.
 */
#include "Support/EncodingInfo.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace Kelvo::Support
{
    namespace
    {
        // In each row m_maxBytes equals m_unitWidth times m_maxUnits, for example 2 * 2 = 4 for
        // UTF-16LE. A new row should keep to this.
        struct MeasureRow
        {
            std::int32_t m_encoding;
            int m_unitWidth;
            int m_maxUnits;
            int m_maxBytes;
            bool m_asciiSuperset;
        };

        // A row per rule of the encoding table, including values outside it.
        const MeasureRow s_measures[] = {
            {-1, 1, 2, 2, false},
            {0, 1, 4, 4, true},     // UTF-8
            {1, 2, 2, 4, false},    // UTF-16LE
            {2, 2, 2, 4, false},    // UTF-16BE
            {3, 4, 1, 4, false},    // UTF-32LE
            {4, 4, 1, 4, false},    // UTF-32BE
            {5, 1, 1, 1, true},     // latin1
            {6, 1, 1, 1, true},     // cp1252
            {7, 1, 1, 1, true},     // US-ASCII
            {16, 1, 2, 2, true},    // ISO-8859-10
            {17, 1, 6, 6, false},   // ISO-2022-JP-1
            {18, 1, 2, 2, false},   // SJIS
            {19, 1, 3, 3, false},   // EUC-JP
            {22, 1, 8, 8, false},   // ISO-2022-KR
            {33, 1, 2, 2, true},    // HP-ROMAN8
            {67, 1, 4, 4, false},   // HZ-GB-2312
            {84, 1, 1, 1, false},   // cp1253
            {96, 1, 1, 1, true},    // ibm-5348
            {109, 1, 2, 2, false},  // MS874
            {119, 1, 3, 3, false},  // td_kanjieuc_0u
            {140, 1, 6, 6, true},   // CESU-8
            {141, 1, 2, 2, false},
        };

        // Rows -1 and 141 expect the same measures, 1, 2, 2 and false, so an unknown number yields
        // usable figures and no failure.
        TEST(EncodingInfoTest, MeasuresOfTheEncodingTable)
        {
            for (const MeasureRow& row : s_measures)
            {
                // Adds the encoding number to a failure message, as the loop would otherwise not
                // show which row failed.
                SCOPED_TRACE(row.m_encoding);
                const EncodingType encoding = EncodingType(row.m_encoding);
                EXPECT_EQ(row.m_unitWidth, EncodingInfo::GetNumBytesInCodeUnit(encoding));
                EXPECT_EQ(row.m_maxUnits, EncodingInfo::GetMaxCodeUnitsPerCharacter(encoding));
                EXPECT_EQ(row.m_maxBytes, EncodingInfo::GetMaxBytesPerCharacter(encoding));
                EXPECT_EQ(row.m_asciiSuperset, IsAsciiCompatibleEncoding(encoding));
            }
        }

        TEST(EncodingInfoTest, MaxBytesAfterConversion)
        {
            EXPECT_EQ(10u, EncodingInfo::GetMaxBytesAfterConversion(10, ENC_US_ASCII, ENC_LATIN1));
            EXPECT_EQ(10u, EncodingInfo::GetMaxBytesAfterConversion(10, ENC_CP1252, ENC_CP1252));
            // Ten bytes of UTF-16 are five units, and each may need four bytes in UTF-8: 5 * 4 =
            // 20. In the other direction each of the ten bytes counts as a unit, which gives 40.
            EXPECT_EQ(20u, EncodingInfo::GetMaxBytesAfterConversion(10, ENC_UTF16_LE, ENC_UTF8));
            EXPECT_EQ(40u, EncodingInfo::GetMaxBytesAfterConversion(10, ENC_UTF8, ENC_UTF16_LE));
            EXPECT_EQ(60u, EncodingInfo::GetMaxBytesAfterConversion(10, ENC_UTF8, EncodingType(17)));
            // 5 bytes of UTF-32 into EUC-JP: 3 bytes per character for every 4-byte unit.
            EXPECT_EQ(4u, EncodingInfo::GetMaxBytesAfterConversion(5, ENC_UTF32_LE, EncodingType(19)));
            // A bound beyond 64 bits saturates.
            const std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
            // Half of the 64-bit maximum times four cannot be represented, and a wrapped product
            // would be a far too small bound.
            EXPECT_EQ(all, EncodingInfo::GetMaxBytesAfterConversion(all / 2, ENC_UTF8, ENC_UTF16_LE));
            EXPECT_EQ(all, EncodingInfo::GetMaxBytesAfterConversion(all / 4, ENC_UTF8, ENC_UTF16_LE));
        }

        TEST(EncodingInfoTest, NullTerminatedLengths)
        {
            // The bytes at offsets 3 and 4 are both zero but belong to different units. The search
            // has to step by whole units, which gives 4 bytes, not 3.
            const char utf16le[] = {'a', 0, 'b', 0, 0, 0};
            const char utf16be[] = {0, 'a', 0, 'b', 0, 0};
            const char utf32le[] = {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0, 0, 0};
            // The first zero byte ends the text, so the 'c' behind it is not counted.
            const char narrow[] = {'a', 'b', 0, 'c', 0};
            EXPECT_EQ(4, EncodingInfo::GetNullTerminatedStringLength(utf16le, ENC_UTF16_LE));
            EXPECT_EQ(4, EncodingInfo::GetNullTerminatedStringLength(utf16be, ENC_UTF16_BE));
            EXPECT_EQ(8, EncodingInfo::GetNullTerminatedStringLength(utf32le, ENC_UTF32_LE));
            EXPECT_EQ(2, EncodingInfo::GetNullTerminatedStringLength(narrow, ENC_UTF8));
            // An odd start address is fine.
            const char shifted[] = {'x', 'a', 0, 0, 0};
            EXPECT_EQ(2, EncodingInfo::GetNullTerminatedStringLength(shifted + 1, ENC_UTF16_LE));
        }
    }
}
