#include "Support/PlatformAbstraction/ICU/WideStringConverter.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConverterTestHelpers.h"
#include "Support/PlatformAbstraction/ICU/ICUStringConverter.h"
#include "Support/PlatformHooks.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        using namespace ConverterTestHelpers;

        struct DecodeRow
        {
            const char* m_name;
            std::string m_bytes;
            std::int32_t m_length; // bytes, or KELVO_NTS
            EncodingType m_encoding;
            std::u16string m_expected;
        };

        const DecodeRow s_decodeRows[] = {
            {"UTF-8 via transcoder", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 10, ENC_UTF8, u"A\u00E9\u20AC\U0001F600"},
            {"malformed UTF-8 substituted", "a\xFF" "b\xC3", 4, ENC_UTF8, u"a\uFFFDb\uFFFD"},
            {"UTF-16LE copied", UTF16LE(u"h\u00E9\U0001F600"), 8, ENC_UTF16_LE, u"h\u00E9\U0001F600"},
            {"UTF-16LE odd byte dropped", Bytes("a\0b", 3), 3, ENC_UTF16_LE, u"a"},
            {"UTF-16LE measured", Bytes("a\0b\0\0\0c\0", 8), KELVO_NTS, ENC_UTF16_LE, u"ab"},
            {"UTF-16BE via transcoder", Bytes("\0a\x20\xAC", 4), 4, ENC_UTF16_BE, u"a\u20AC"},
            {"UTF-32LE via ICU", Bytes("\x00\xF6\x01\x00" "a\0\0\0", 8), 8, ENC_UTF32_LE, u"\U0001F600a"},
            {"Latin-1", "\xE9\x80", 2, ENC_LATIN1, u"\u00E9\u0080"},
            {"Windows-1252", "\x80\xE9", 2, ENC_CP1252, u"\u20AC\u00E9"},
            {"ibm-5348 as Windows-1252", "\x80", 1, ENC_IBM_5348, u"\u20AC"},
            {"Shift-JIS via ICU", "a\x82\xA0", 3, EncodingType(18), u"a\u3042"},
            {"UTF-8 measured", "ab\0cd", KELVO_NTS, ENC_UTF8, u"ab"},
            {"empty UTF-8", "", 0, ENC_UTF8, u""},
            {"empty Shift-JIS", "", 0, EncodingType(18), u""},
            {"empty UTF-16LE", "", 0, ENC_UTF16_LE, u""},
        };

        TEST(WideStringConverterTest, DecodesEveryPath)
        {
            WideStringConverter converter;
            for (const DecodeRow& row : s_decodeRows)
            {
                kelvo_wstring text(u"previous contents");
                converter.ConvertToWString(row.m_bytes.data(), row.m_length, row.m_encoding, text);
                EXPECT_FALSE(text.IsNull()) << row.m_name;
                EXPECT_EQ(row.m_expected, Units(text)) << row.m_name;

                kelvo_wstring fresh;
                converter.ConvertToWString(row.m_bytes.data(), row.m_length, row.m_encoding, fresh);
                EXPECT_EQ(row.m_expected, Units(fresh)) << row.m_name << " (into NULL)";
            }
        }

        TEST(WideStringConverterTest, NullBufferGivesNullAndBadLengthAsserts)
        {
            WideStringConverter converter;
            kelvo_wstring text(u"x");
            converter.ConvertToWString(nullptr, 5, ENC_UTF8, text);
            EXPECT_TRUE(text.IsNull());
            EXPECT_THROW(converter.ConvertToWString("abc", -1, ENC_UTF8, text), std::runtime_error);
        }

        TEST(WideStringConverterTest, DecodingAgreesWithThePerCallConverter)
        {
            // Valid text in every encoding the fast paths and the pools serve.
            const std::u16string texts[] = {u"", u"plain ASCII", u"caf\u00E9 \u00FF", u"\u20AC \u201C\u201D"};
            const EncodingType encodings[] = {ENC_UTF8, ENC_UTF16_LE, ENC_UTF16_BE, ENC_UTF32_LE, ENC_UTF32_BE,
                ENC_LATIN1, ENC_CP1252, ENC_IBM_5348, EncodingType(18), EncodingType(82)};
            WideStringConverter pooled;
            ICUStringConverter& reference = ICUStringConverter::GetInstance();
            for (EncodingType encoding : encodings)
            {
                for (const std::u16string& text : texts)
                {
                    const kelvo_wstring source(text);
                    char bytes[256];
                    bool truncated = false;
                    const std::int32_t length =
                        reference.ConvertFromWString(source, bytes, sizeof(bytes), encoding, &truncated);
                    ASSERT_FALSE(truncated);
                    kelvo_wstring expected;
                    kelvo_wstring actual;
                    reference.ConvertToWString(bytes, length, encoding, expected);
                    pooled.ConvertToWString(bytes, length, encoding, actual);
                    EXPECT_EQ(Units(expected), Units(actual)) << "encoding " << encoding;
                }
            }
        }

        struct EncodeRow
        {
            const char* m_name;
            std::u16string m_text;
            EncodingType m_target;
            std::int32_t m_bufferLength;
            std::string m_expectedBytes; // the buffer's first bytes
            std::int32_t m_expectedWritten;
            std::int32_t m_expectedNeeded;
            bool m_expectedTruncated;
        };

        const EncodeRow s_encodeRows[] = {
            {"UTF-16LE cut to whole units", u"abc", ENC_UTF16_LE, 5, Bytes("a\0b\0", 4), 4, 6, true},
            {"UTF-16LE exact", u"abc", ENC_UTF16_LE, 6, Bytes("a\0b\0c\0", 6), 6, 6, false},
            {"UTF-8 short buffer", u"abc", ENC_UTF8, 2, "ab", 2, 3, true},
            {"UTF-8 via transcoder, terminated", u"a\u00E9\u20AC", ENC_UTF8, 12, Bytes("a\xC3\xA9\xE2\x82\xAC\0", 7), 6, 6, false},
            {"UTF-8 exact fit via ICU", u"a\u00E9", ENC_UTF8, 3, "a\xC3\xA9", 3, 3, false},
            {"Latin-1 substitutes", u"\u00E9\u20AC", ENC_LATIN1, 4, Bytes("\xE9\x1A\0", 3), 2, 2, false},
            {"Windows-1252", u"\u20AC", ENC_CP1252, 2, Bytes("\x80\0", 2), 1, 1, false},
            {"ibm-5348", u"\u20AC", ENC_IBM_5348, 1, "\x80", 1, 1, false},
            {"UTF-16BE via ICU", u"a\u20AC", ENC_UTF16_BE, 4, Bytes("\0a\x20\xAC", 4), 4, 4, false},
            {"UTF-32LE", u"\U0001F600", ENC_UTF32_LE, 4, Bytes("\x00\xF6\x01\x00", 4), 4, 4, false},
            {"Shift-JIS", u"a\u3042", EncodingType(18), 8, Bytes("a\x82\xA0\0", 4), 3, 3, false},
            {"Shift-JIS cut inside a character", u"a\u3042", EncodingType(18), 2, "a\x82", 2, 3, true},
            {"ISO-2022-JP cut before its reset", u"\u3042", EncodingType(24), 5, "\x1B$B\x24\x22", 5, 8, true},
            {"empty text", u"", ENC_UTF8, 0, "", 0, 0, false},
        };

        TEST(WideStringConverterTest, EncodesEveryPath)
        {
            // The result is what the buffer received, on every path; the length of the whole
            // encoded text comes separately.
            WideStringConverter converter;
            for (const EncodeRow& row : s_encodeRows)
            {
                char buffer[32];
                std::memset(buffer, '#', sizeof(buffer));
                bool truncated = !row.m_expectedTruncated;
                std::int32_t needed = -1;
                const std::int32_t written = converter.ConvertFromWString(
                    kelvo_wstring(row.m_text), buffer, row.m_bufferLength, row.m_target, &truncated, &needed);
                EXPECT_EQ(row.m_expectedWritten, written) << row.m_name;
                EXPECT_EQ(row.m_expectedNeeded, needed) << row.m_name;
                EXPECT_EQ(row.m_expectedTruncated, truncated) << row.m_name;
                EXPECT_EQ(Hex(row.m_expectedBytes), Hex(std::string(buffer, row.m_expectedBytes.size()))) << row.m_name;
                EXPECT_EQ('#', buffer[row.m_bufferLength]) << row.m_name << ": wrote past the buffer";
            }
        }

        TEST(WideStringConverterTest, EncodingNullAndBadArguments)
        {
            WideStringConverter converter;
            char buffer[4] = {'#', '#', '#', '#'};
            bool truncated = true;
            EXPECT_EQ(0, converter.ConvertFromWString(kelvo_wstring(), buffer, 4, ENC_UTF8, &truncated));
            EXPECT_FALSE(truncated);
            EXPECT_EQ('#', buffer[0]);
            EXPECT_THROW(converter.ConvertFromWString(u"a", 1, buffer, -1, ENC_UTF8, &truncated), std::runtime_error);
            EXPECT_THROW(converter.ConvertFromWString(u"a", 1, nullptr, 4, ENC_UTF8, &truncated), std::runtime_error);
        }

        TEST(WideStringConverterTest, TruncationLeavesNoStateInAPooledConverter)
        {
            // A stateful encoding cut inside a shifted run: the next text through the same
            // pooled converter must start in the initial state.
            WideStringConverter converter;
            const EncodingType iso2022jp = EncodingType(24);
            char buffer[64];
            bool truncated = false;
            converter.ConvertFromWString(kelvo_wstring(u"\u3042\u3044\u3046"), buffer, 4, iso2022jp, &truncated);
            ASSERT_TRUE(truncated);
            ASSERT_EQ(1u, converter.GetPooledConverterCount(iso2022jp));

            const std::int32_t length =
                converter.ConvertFromWString(kelvo_wstring(u"ab"), buffer, sizeof(buffer), iso2022jp, &truncated);
            EXPECT_FALSE(truncated);
            EXPECT_EQ("ab", std::string(buffer, static_cast<std::size_t>(length)));
        }

        TEST(WideStringConverterTest, UpperBoundsAndExactLengths)
        {
            WideStringConverter converter;
            const kelvo_wstring ten(u"abcdefghij");
            EXPECT_EQ(30, converter.GetUpperBoundLengthAsEncoding(ten, ENC_UTF8));
            EXPECT_EQ(10, converter.GetUpperBoundLengthAsEncoding(ten, ENC_LATIN1));
            EXPECT_EQ(40, converter.GetUpperBoundLengthAsEncoding(ten, ENC_UTF32_LE));
            EXPECT_EQ(20, converter.GetUpperBoundLengthAsEncoding(ten, ENC_UTF16_LE));
            EXPECT_EQ(10, converter.GetUpperBoundLengthAsEncoding(ten, EncodingType(18)));
            EXPECT_EQ(4, converter.GetUpperBoundLengthAsEncoding(kelvo_wstring(u"\u3042\u3044"), EncodingType(18)));
            EXPECT_EQ(0, converter.GetUpperBoundLengthAsEncoding(kelvo_wstring(), ENC_UTF8));

            EXPECT_EQ(3, converter.GetLengthAsEncoding(kelvo_wstring(u"a\u3042"), EncodingType(18)));
            EXPECT_EQ(4, converter.GetLengthAsEncoding(kelvo_wstring(u"a\u3042"), ENC_UTF8));
            EXPECT_EQ(4, converter.GetLengthAsEncoding(kelvo_wstring(u"a\u3042"), ENC_UTF16_LE));
            EXPECT_EQ(0, converter.GetLengthAsEncoding(kelvo_wstring(u""), ENC_UTF8));
            EXPECT_EQ(0, converter.GetLengthAsEncoding(kelvo_wstring(), ENC_UTF8));
        }

        TEST(WideStringConverterTest, AsciiWideningAndNarrowing)
        {
            WideStringConverter converter;
            unsigned char target[8];

            std::memset(target, '#', sizeof(target));
            EXPECT_TRUE(converter.ConvertFromASCIIString("ab", 2, target, 8, ENC_UTF16_BE, true));
            EXPECT_EQ("00 61 00 62 00 00", Hex(std::string(reinterpret_cast<char*>(target), 6)));
            EXPECT_EQ('#', target[6]);

            std::memset(target, '#', sizeof(target));
            EXPECT_FALSE(converter.ConvertFromASCIIString("ab", 2, target, 5, ENC_UTF16_BE, true));
            EXPECT_EQ("00 00 00 00 00 23", Hex(std::string(reinterpret_cast<char*>(target), 6)));

            std::memset(target, '#', sizeof(target));
            EXPECT_TRUE(converter.ConvertFromASCIIString("a", 1, target, 8, ENC_UTF32_LE, false));
            EXPECT_EQ("61 00 00 00 23", Hex(std::string(reinterpret_cast<char*>(target), 5)));
            EXPECT_TRUE(converter.ConvertFromASCIIString("a", -1, target, 0, ENC_UTF8, true));

            char narrow[4];
            std::memset(narrow, '#', sizeof(narrow));
            const unsigned char units[] = {0x41, 0x00, 0x42, 0x01};
            EXPECT_FALSE(converter.ConvertToASCIIString(units, 4, ENC_UTF16_LE, narrow, 3));
            EXPECT_EQ("41 42 00", Hex(std::string(narrow, 3)));

            std::memset(narrow, '#', sizeof(narrow));
            EXPECT_FALSE(converter.ConvertToASCIIString(units, 4, ENC_UTF16_LE, narrow, 2));
            EXPECT_EQ('#', narrow[0]);

            const unsigned char bigEndian[] = {0, 0, 0, 'x', 0, 0, 0, 'y'};
            EXPECT_TRUE(converter.ConvertToASCIIString(bigEndian, 8, ENC_UTF32_BE, narrow, 4));
            EXPECT_STREQ("xy", narrow);
            EXPECT_TRUE(converter.ConvertToASCIIString(bigEndian, -1, ENC_UTF32_BE, narrow, 0));
        }

        TEST(WideStringConverterTest, PoolsGrowToTheConcurrencySeenAndReuse)
        {
            WideStringConverter converter;
            const EncodingType sjis = EncodingType(18);
            EXPECT_EQ(0u, converter.GetPooledConverterCount(sjis));
            {
                WideStringConverter::AutoPoolConverter first(converter, sjis);
                WideStringConverter::AutoPoolConverter second(converter, sjis);
                EXPECT_NE(first.Get(), second.Get());
                EXPECT_EQ(0u, converter.GetPooledConverterCount(sjis));
            }
            EXPECT_EQ(2u, converter.GetPooledConverterCount(sjis));

            kelvo_wstring text;
            converter.ConvertToWString("a", 1, sjis, text);
            EXPECT_EQ(2u, converter.GetPooledConverterCount(sjis));
            {
                WideStringConverter::AutoPoolConverter borrowed(converter, sjis);
                EXPECT_EQ(1u, converter.GetPooledConverterCount(sjis));
            }
            EXPECT_EQ(0u, converter.GetPooledConverterCount(ENC_UTF8));
        }

        TEST(WideStringConverterTest, ConverterThatCannotOpenNamesIt)
        {
            WideStringConverter converter;
            kelvo_wstring text;
            EXPECT_EQ("ICUCreateUConverterErr(td_kanjieuc_0u)",
                ErrorOf([&] { converter.ConvertToWString("a", 1, EncodingType(119), text); }));
            EXPECT_EQ(0u, converter.GetPooledConverterCount(EncodingType(119)));
            EXPECT_THROW(converter.GetPooledConverterCount(EncodingType(141)), std::runtime_error);
        }

        TEST(WideStringConverterTest, ServesTheWideStringOnceRegistered)
        {
            WideStringConverter converter;
            PlatformHooks::SetWStringConverter(&converter);
            const kelvo_wstring decoded("a\x82\xA0", 3, EncodingType(18));
            const kelvo_string utf8 = kelvo_wstring(u"\u00E9").GetAsUTF8();
            PlatformHooks::SetWStringConverter(nullptr);

            EXPECT_EQ(u"a\u3042", Units(decoded));
            EXPECT_EQ("\xC3\xA9", utf8);
            EXPECT_EQ(1u, converter.GetPooledConverterCount(EncodingType(18)));
        }
    }
}
