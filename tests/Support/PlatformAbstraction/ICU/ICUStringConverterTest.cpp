/*
 * Pins down how the ICU-based converter turns bytes into kelvo_wstring and back, with emphasis on
 * lengths, truncation and error reports. The tests share the one instance that GetInstance
 * returns, so a call must not depend on what an earlier one left behind. Lengths passed in and
 * returned for encoded text count bytes, not characters. Misused arguments are expected as
 * std::runtime_error, while a converter that cannot be opened is expected as an ErrorException
 * with a message key.
 */
#include "Support/PlatformAbstraction/ICU/ICUStringConverter.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "ConverterTestHelpers.h"
#include "Support/PlatformHooks.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        ICUStringConverter& Converter()
        {
            return ICUStringConverter::GetInstance();
        }

        TEST(ICUStringConverterTest, IsTheDefaultUntilAnotherIsRegistered)
        {
            // Holds only while no other code in the same process has registered a converter. The
            // address comparison then shows that the fallback is this very instance and not an
            // equal one.
            EXPECT_EQ(nullptr, PlatformHooks::GetRegisteredWStringConverter());
            EXPECT_EQ(&Converter(), &PlatformHooks::GetWStringConverter());
        }

        TEST(ICUStringConverterTest, DecodingLengths)
        {
            kelvo_wstring out(u"previous");
            // Length 0 gives an empty string that is not NULL, whereas a null pointer below gives
            // NULL even with length 3. The earlier content of out has to vanish in both cases.
            Converter().ConvertToWString("abc", 0, ENC_CP1252, out);
            EXPECT_FALSE(out.IsNull());
            EXPECT_EQ(0, out.GetLength());

            Converter().ConvertToWString(nullptr, 3, ENC_UTF8, out);
            EXPECT_TRUE(out.IsNull());

            // 3 bytes of UTF-16LE keep one code unit.
            Converter().ConvertToWString("a\0b", 3, ENC_UTF16_LE, out);
            EXPECT_EQ(u"a", out.GetAsPlatformWString());

            // The terminator is a whole four-byte unit of zeros. The search has to go unit by
            // unit, since the x itself starts with three zero bytes and a bytewise search would
            // stop at once.
            const char utf32be[] = {0, 0, 0, 'x', 0, 0, 0, 0};
            Converter().ConvertToWString(utf32be, KELVO_NTS, ENC_UTF32_BE, out);
            EXPECT_EQ(u"x", out.GetAsPlatformWString());

            // A negative length is not taken as "null-terminated" in general: -2 is refused.
            EXPECT_THROW(Converter().ConvertToWString("abc", -2, ENC_UTF8, out), std::runtime_error);
        }

        TEST(ICUStringConverterTest, EncodingReportsTruncation)
        {
            const kelvo_wstring abc(u"abc");
            char buffer[8];
            bool truncated = false;
            // Five bytes hold two whole UTF-16 units; the fifth byte is not used for half a unit,
            // so 4 comes back.
            EXPECT_EQ(4, Converter().ConvertFromWString(abc, buffer, 5, ENC_UTF16_LE, &truncated));
            EXPECT_TRUE(truncated);
            EXPECT_EQ(0, std::memcmp(buffer, "a\0b\0", 4));

            // The bytes written come back; the whole text's length separately.
            std::int32_t needed = 0;
            EXPECT_EQ(2, Converter().ConvertFromWString(abc, buffer, 2, ENC_UTF8, &truncated, &needed));
            EXPECT_TRUE(truncated);
            EXPECT_EQ(3, needed);

            // Exactly filled: not truncated, no terminator.
            std::memset(buffer, 'z', sizeof(buffer));
            EXPECT_EQ(3, Converter().ConvertFromWString(abc, buffer, 3, ENC_UTF8, &truncated));
            EXPECT_FALSE(truncated);
            EXPECT_EQ('z', buffer[3]);

            // A NULL string writes nothing and does not count as truncated.
            EXPECT_EQ(0, Converter().ConvertFromWString(kelvo_wstring(), buffer, 8, ENC_UTF8, &truncated));
            EXPECT_FALSE(truncated);
            EXPECT_THROW(Converter().ConvertFromWString(abc, nullptr, 8, ENC_UTF8, &truncated), std::runtime_error);
            EXPECT_THROW(Converter().ConvertFromWString(abc, buffer, -1, ENC_UTF8, &truncated), std::runtime_error);
        }

        TEST(ICUStringConverterTest, UpperBoundsAndExactLengths)
        {
            const kelvo_wstring ten(u"0123456789");
            // The bound allows three bytes for each UTF-16 unit, 10 * 3 = 30, though these digits
            // need only 10. That is enough for surrogate pairs too, as they take four bytes for
            // two units.
            EXPECT_EQ(30, Converter().GetUpperBoundLengthAsEncoding(ten, ENC_UTF8));
            EXPECT_EQ(10, Converter().GetUpperBoundLengthAsEncoding(ten, ENC_LATIN1));
            EXPECT_EQ(40, Converter().GetUpperBoundLengthAsEncoding(ten, ENC_UTF32_LE));
            EXPECT_EQ(20, Converter().GetUpperBoundLengthAsEncoding(ten, ENC_UTF16_LE));
            const kelvo_wstring kana(u"\u30A2\u30A4\u30A6\u30A8\u30AA\u30AB\u30AD\u30AF\u30B1a");
            // Nine kana of two bytes and one letter of one byte make 19. A flat two bytes per unit
            // would give 20, so the bound depends on the text here and equals the exact length.
            EXPECT_EQ(19, Converter().GetUpperBoundLengthAsEncoding(kana, EncodingType(18)));
            EXPECT_EQ(19, Converter().GetLengthAsEncoding(kana, EncodingType(18)));
            EXPECT_EQ(0, Converter().GetLengthAsEncoding(kelvo_wstring(), ENC_UTF8));
        }

        TEST(ICUStringConverterTest, AsciiWideningAndNarrowing)
        {
            unsigned char target[6];
            // Two characters and the terminator, two bytes each, fill the six bytes exactly.
            EXPECT_TRUE(Converter().ConvertFromASCIIString("ab", 2, target, 6, ENC_UTF16_BE, true));
            EXPECT_EQ(0, std::memcmp(target, "\0a\0b\0\0", 6));

            std::memset(target, 0xFF, sizeof(target));
            // One byte short, the call fails and zeroes the five bytes it was given instead of
            // leaving a partial text. The sixth byte must stay untouched.
            EXPECT_FALSE(Converter().ConvertFromASCIIString("ab", 2, target, 5, ENC_UTF16_BE, true));
            EXPECT_EQ(0, std::memcmp(target, "\0\0\0\0\0", 5));
            EXPECT_EQ(0xFF, target[5]);

            const unsigned char units[] = {0x41, 0x00, 0x42, 0x01};
            char narrow[3] = {'x', 'x', 'x'};
            // The second unit is 0x0142, which is not ASCII. The call returns false but still
            // writes the low byte 0x42 and the terminator, so the result must be checked before
            // the text is used.
            EXPECT_FALSE(Converter().ConvertToASCIIString(units, 4, ENC_UTF16_LE, narrow, 3));
            EXPECT_EQ('A', narrow[0]);
            EXPECT_EQ(0x42, narrow[1]);
            EXPECT_EQ(0, narrow[2]);

            char small[2] = {'x', 'x'};
            // Two characters need three bytes with the NUL. When the room is too small the target
            // is left as it was, unlike in the widening direction above.
            EXPECT_FALSE(Converter().ConvertToASCIIString(units, 4, ENC_UTF16_LE, small, 2));
            EXPECT_EQ('x', small[0]);
        }

        TEST(ICUStringConverterTest, ConverterErrorsNameTheConverterOrTheStatus)
        {
            using ConverterTestHelpers::ErrorOf;
            kelvo_wstring text;
            // The parameter names the converter that could not be opened. Decoding and measuring
            // must report the same error.
            EXPECT_EQ("ICUCreateUConverterErr(td_kanjieuc_0u)",
                ErrorOf([&] { Converter().ConvertToWString("a", 1, EncodingType(119), text); }));
            EXPECT_EQ("ICUCreateUConverterErr(td_kanjieuc_0u)",
                ErrorOf([&] { Converter().GetLengthAsEncoding(kelvo_wstring(u"a"), EncodingType(119)); }));

            // A stateful encoding cut inside a shifted run, then whole text: each call starts
            // from the initial state.
            const EncodingType iso2022jp = EncodingType(24);
            char buffer[64];
            bool truncated = false;
            // In ISO-2022-JP the switch to kana takes three escape bytes and a kana two, so four
            // bytes end before the first kana is complete.
            Converter().ConvertFromWString(kelvo_wstring(u"\u3042\u3044\u3046"), buffer, 4, iso2022jp, &truncated);
            EXPECT_TRUE(truncated);
            const std::int32_t length =
                Converter().ConvertFromWString(kelvo_wstring(u"ab"), buffer, sizeof(buffer), iso2022jp, &truncated);
            EXPECT_FALSE(truncated);
            // Had the shifted state survived, an escape sequence back to ASCII would come before
            // "ab".
            EXPECT_EQ("ab", std::string(buffer, static_cast<std::size_t>(length)));
        }
    }
}
