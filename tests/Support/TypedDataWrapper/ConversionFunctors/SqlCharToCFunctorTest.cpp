/*
 * Checks the re-encoding of character data by SqlCharToCFunctor, which picks a plain copy, a
 * direct transcoder or a general converter from the source and target encodings. Recode drives the
 * functor through Convert, while Reference and Encode use ICU to produce the expected bytes and
 * the input. The tests hold the ways to the same contract: cut only between whole characters or
 * code units, always leave room for the terminator, and report the length of the whole text. Where
 * two ways can serve one pair, their bytes are compared, for valid and for invalid input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unicode/ucnv.h>

#include "Support/EncodingInfo.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "Support/PlatformAbstraction/ICU/IWideStreamConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"

namespace Kelvo::Support
{
    using namespace FunctorTest;

    namespace
    {
        using Bytes = std::vector<unsigned char>;

        /// Runs the character body of the pair with a buffer of in_capacity bytes (none when
        /// negative).
        Outcome Recode(EncodingType in_source, EncodingType in_target, const Bytes& in_text, std::int32_t in_capacity, std::int32_t in_bound = -1)
        {
            SqlToCFunctorSettings settings;
            settings.m_sourceEncoding = in_source;
            settings.m_targetEncoding = in_target;
            // in_bound makes the settings promise another size than the call delivers. Without it
            // they follow the capacity, with the negative "no buffer" raised to 0.
            settings.m_bufferLength = (in_bound >= 0) ? in_bound : std::max(in_capacity, 0);
            return Convert<TDW_SQL_VARCHAR, TDW_C_WCHAR>(in_text.data(), static_cast<std::int32_t>(in_text.size()), in_capacity, settings);
        }

        /// ICU's conversion of the whole text.
        Bytes Reference(EncodingType in_source, EncodingType in_target, const Bytes& in_text)
        {
            UErrorCode status = U_ZERO_ERROR;
            // The largest growth is from one-byte characters to UTF-32, four times the size; the
            // 16 extra bytes leave room for a terminator and keep the buffer from being empty.
            Bytes out(in_text.size() * 4 + 16);
            const std::int32_t length = ucnv_convert(
                ICUUtils::GetEncoding(in_target), ICUUtils::GetEncoding(in_source), reinterpret_cast<char*>(out.data()),
                static_cast<std::int32_t>(out.size()), reinterpret_cast<const char*>(in_text.data()),
                static_cast<std::int32_t>(in_text.size()), &status);
            // An ASSERT would return without a value, which does not compile in a function that
            // returns one.
            EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
            // ICU returns the length without the terminator, so the spare space is dropped.
            out.resize(static_cast<std::size_t>(length));
            return out;
        }

        /// The code points as the encoding's bytes (through ICU from UTF-32LE).
        Bytes Encode(const std::u32string& in_text, EncodingType in_encoding)
        {
            Bytes utf32(in_text.size() * 4);
            // Copies the characters in host byte order and calls them UTF-32LE below, so this
            // depends on a little-endian host.
            std::memcpy(utf32.data(), in_text.data(), utf32.size());
            return Reference(ENC_UTF32_LE, in_encoding, utf32);
        }

        // Draws in_length characters that both encodings of a pair can represent, so that no
        // substitution blurs a comparison. The engine is passed by reference and moves on, which
        // gives every call a different text.
        std::u32string RandomText(std::mt19937& io_engine, bool in_singleByte, std::size_t in_length)
        {
            std::u32string pool;
            for (char32_t c = 0x20; c < 0x7F; ++c)
            {
                pool += c;
            }
            // Starts at 0xA0 because CP1252 and Latin-1 assign 0x80 to 0x9F differently.
            for (char32_t c = 0xA0; c <= 0xFF; ++c)
            {
                pool += c;
            }
            if (!in_singleByte)
            {
                // Characters outside Latin-1 with two, three and four UTF-8 bytes; U+1F600 also
                // needs a surrogate pair in UTF-16.
                pool += U"\u20AC\u4E2D\U0001F600\u0100\uFFFD";
            }
            std::u32string text;
            for (std::size_t i = 0; i < in_length; ++i)
            {
                text += pool[io_engine() % pool.size()];
            }
            return text;
        }
    }

    TEST(SqlCharToCFunctorTest, TheWayFollowsTheEncodings)
    {
        // The two names are treated as one encoding, so the bytes are copied unchanged.
        EXPECT_EQ(SqlCharToCFunctor::KIND_COPY, SqlCharToCFunctor::ChooseKind(ENC_CP1252, ENC_IBM_5348));
        // ASCII text is already valid UTF-8, so no conversion is needed.
        EXPECT_EQ(SqlCharToCFunctor::KIND_COPY, SqlCharToCFunctor::ChooseKind(ENC_US_ASCII, ENC_UTF8));
        EXPECT_EQ(SqlCharToCFunctor::KIND_DIRECT, SqlCharToCFunctor::ChooseKind(ENC_UTF8, ENC_UTF16_LE));
        EXPECT_EQ(SqlCharToCFunctor::KIND_DIRECT, SqlCharToCFunctor::ChooseKind(ENC_IBM_5348, ENC_LATIN1));
        EXPECT_EQ(SqlCharToCFunctor::KIND_GENERAL, SqlCharToCFunctor::ChooseKind(ENC_UTF32_LE, ENC_UTF8));
        // Two byte orders of the same encoding are neither a copy nor a direct pair.
        EXPECT_EQ(SqlCharToCFunctor::KIND_GENERAL, SqlCharToCFunctor::ChooseKind(ENC_UTF16_LE, ENC_UTF16_BE));
        int direct = 0;
        // Eight entries give 64 ordered pairs. The total of 30 notices a direct pair gained or
        // lost that the single checks above do not name.
        const EncodingType seven[] = {ENC_UTF8, ENC_UTF16_LE, ENC_UTF16_BE, ENC_UTF32_LE, ENC_UTF32_BE, ENC_LATIN1, ENC_CP1252, ENC_IBM_5348};
        for (EncodingType s : seven)
        {
            for (EncodingType t : seven)
            {
                direct += (SqlCharToCFunctor::KIND_DIRECT == SqlCharToCFunctor::ChooseKind(s, t)) ? 1 : 0;
            }
        }
        EXPECT_EQ(30, direct);
    }

    TEST(SqlCharToCFunctorTest, CopiesKeepWholeCodeUnitsAndReportTheWholeLength)
    {
        const Bytes ten = {'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0};
        // Of 7 bytes the terminator takes 2, and the remaining 5 hold only two whole units. "ab"
        // and the terminator fill 6 bytes, and the seventh is left alone.
        const Outcome wide = Recode(ENC_UTF16_LE, ENC_UTF16_LE, ten, 7);
        EXPECT_EQ("01004", wide.m_results);
        EXPECT_EQ(10, wide.m_length);
        EXPECT_EQ((Bytes{'a', 0, 'b', 0, 0, 0, POISON}), wide.m_bytes);

        const Bytes five = {'h', 'e', 'l', 'l', 'o'};
        const Outcome fits = Recode(ENC_UTF8, ENC_UTF8, five, 6);
        EXPECT_EQ("", fits.m_results);
        EXPECT_EQ("hello", fits.Text());
        // The text alone would fill the 5 bytes, so its last letter gives way to the terminator.
        const Outcome cut = Recode(ENC_UTF8, ENC_UTF8, five, 5);
        EXPECT_EQ("01004", cut.m_results);
        EXPECT_EQ("hell", cut.Text());
        EXPECT_EQ(5, cut.m_length);
        const Outcome none = Recode(ENC_UTF8, ENC_UTF8, five, 0);
        EXPECT_EQ("01004", none.m_results);
        // The settings promise 64 bytes but the call brings 1, too few even for a two-byte
        // terminator; the byte stays untouched and the length is still complete.
        const Outcome rebound = Recode(ENC_UTF16_LE, ENC_UTF16_LE, ten, 1, 64);
        EXPECT_EQ((Bytes{POISON}), rebound.m_bytes);
        EXPECT_EQ(10, rebound.m_length);
        const Outcome empty = Recode(ENC_UTF8, ENC_UTF8, Bytes{}, 1);
        EXPECT_EQ(0, empty.m_length);
        EXPECT_EQ(0, empty.m_bytes[0]);
        EXPECT_EQ(5, Recode(ENC_CP1252, ENC_IBM_5348, five, -1).m_length);
    }

    // Each of the 40000 characters is U+00E9, two bytes in UTF-16 and in UTF-8 (C3 A9), so the
    // whole length is 80000 however little of it is stored.
    TEST(SqlCharToCFunctorTest, DirectReEncodingCountsTheWholeText)
    {
        Bytes accents;
        for (int i = 0; i < 40000; ++i)
        {
            accents.push_back(0xE9);
            accents.push_back(0x00);
        }
        // 99 bytes remain beside the terminator and hold 49 whole characters. They end at byte 97,
        // so the terminator lands at 98 and not at the last byte.
        const Outcome out = Recode(ENC_UTF16_LE, ENC_UTF8, accents, 100);
        EXPECT_EQ("01004", out.m_results);
        EXPECT_EQ(80000, out.m_length);
        EXPECT_EQ(0xC3, out.m_bytes[0]);
        EXPECT_EQ(0xA9, out.m_bytes[97]);
        EXPECT_EQ(0, out.m_bytes[98]);
        // Measuring without a buffer cuts nothing, so it records no warning.
        const Outcome measured = Recode(ENC_UTF16_LE, ENC_UTF8, accents, -1);
        EXPECT_EQ("", measured.m_results);
        EXPECT_EQ(80000, measured.m_length);

        // 0xC3 opens a two-byte sequence, but 'b' cannot continue it. Only the broken byte becomes
        // U+FFFD, and 'b' survives.
        const Outcome replaced = Recode(ENC_UTF8, ENC_UTF16_LE, Bytes{'a', 0xC3, 'b'}, 16);
        EXPECT_EQ((Bytes{'a', 0, 0xFD, 0xFF, 'b', 0, 0, 0}), Bytes(replaced.m_bytes.begin(), replaced.m_bytes.begin() + 8));
        // U+0100 has no place in Latin-1 and becomes the substitute 0x1A; this is not reported as
        // a result.
        const Outcome substituted = Recode(ENC_UTF16_LE, ENC_LATIN1, Bytes{0x00, 0x01, 'x', 0}, 8);
        EXPECT_EQ((Bytes{0x1A, 'x', 0}), Bytes(substituted.m_bytes.begin(), substituted.m_bytes.begin() + 3));
        EXPECT_EQ("", substituted.m_results);
    }

    TEST(SqlCharToCFunctorTest, DirectAndGeneralWaysEqualIcuOnValidText)
    {
        // A fixed seed and the standardized engine make a failing text repeatable.
        std::mt19937 engine(5);
        const EncodingType encodings[] = {ENC_UTF8, ENC_UTF16_LE, ENC_UTF16_BE, ENC_UTF32_LE, ENC_UTF32_BE, ENC_LATIN1, ENC_CP1252};
        for (EncodingType source : encodings)
        {
            for (EncodingType target : encodings)
            {
                SCOPED_TRACE(std::to_string(source) + " -> " + std::to_string(target));
                // One-byte units other than UTF-8 on either side limit the text to characters that
                // Latin-1 and CP1252 share.
                const bool singleByte = (EncodingInfo::GetNumBytesInCodeUnit(source) == 1 && ENC_UTF8 != source) ||
                                        (EncodingInfo::GetNumBytesInCodeUnit(target) == 1 && ENC_UTF8 != target);
                const Bytes text = Encode(RandomText(engine, singleByte, 300), source);
                const Bytes expected = Reference(source, target, text);
                // Four spare bytes fit the terminator of the widest unit, UTF-32, so no pair is
                // cut.
                const Outcome out = Recode(source, target, text, static_cast<std::int32_t>(expected.size() + 4));
                EXPECT_EQ(static_cast<std::int32_t>(expected.size()), out.m_length);
                EXPECT_EQ(expected, Bytes(out.m_bytes.begin(), out.m_bytes.begin() + expected.size()));

                // The general way of the same pair gives the same bytes.
                std::unique_ptr<IWideStreamConverter> converter;
                Bytes general(expected.size() + 4, POISON);
                std::int32_t written = 0;
                std::int64_t total = 0;
                RecordingListener listener;
                // Called directly, so pairs for which the functor would choose a copy or the
                // direct way go through the general converter as well.
                CharToOtherTypesConversion::ConvertEncoding(
                    text.data(), static_cast<std::int32_t>(text.size()), source, general.data(),
                    static_cast<std::int32_t>(general.size()), target, written, total, true, false, converter, listener);
                EXPECT_EQ(static_cast<std::int64_t>(expected.size()), total);
                EXPECT_EQ(expected, Bytes(general.begin(), general.begin() + expected.size()));
            }
        }
    }

    TEST(SqlCharToCFunctorTest, InvalidInputIsReplacedAlikeByEveryWay)
    {
        struct Case
        {
            const char* m_name;
            EncodingType m_source;
            EncodingType m_target;
            Bytes m_text;
        };
        // A high surrogate without its partner, half a UTF-16 unit at the end, and a three-byte
        // sequence that lacks its last byte. No expected bytes are listed, since the check is that
        // both ways agree.
        const Case cases[] = {
            {"lone surrogate", ENC_UTF16_LE, ENC_UTF8, {'a', 0, 0x00, 0xD8, 'b', 0}},
            {"odd byte", ENC_UTF16_LE, ENC_UTF8, {'a', 0, 'b'}},
            {"cut sequence", ENC_UTF8, ENC_UTF16_LE, {'a', 0xE4, 0xB8}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            const Outcome direct = Recode(c.m_source, c.m_target, c.m_text, 32);
            EXPECT_EQ("", direct.m_results);
            std::unique_ptr<IWideStreamConverter> converter;
            Bytes general(32, POISON);
            std::int32_t written = 0;
            std::int64_t total = 0;
            RecordingListener listener;
            CharToOtherTypesConversion::ConvertEncoding(
                c.m_text.data(), static_cast<std::int32_t>(c.m_text.size()), c.m_source, general.data(), 32, c.m_target,
                written, total, true, false, converter, listener);
            EXPECT_EQ(total, direct.m_length);
            // Only the converted part is compared; what lies behind it may differ between the two
            // buffers.
            EXPECT_EQ(Bytes(general.begin(), general.begin() + total), Bytes(direct.m_bytes.begin(), direct.m_bytes.begin() + direct.m_length));
        }
    }

    TEST(SqlCharToCFunctorTest, GeneralWayCutsWholeCharactersAndMeasuresTheRest)
    {
        // Each U+4E2D takes three bytes in UTF-8 (E4 B8 AD), nine in all.
        const Bytes text = Encode(U"\u4E2D\u4E2D\u4E2D", ENC_UTF32_LE);
        // Four bytes remain beside the terminator, enough for one character; the rest is not
        // written but still counted in the length of 9.
        const Outcome cut = Recode(ENC_UTF32_LE, ENC_UTF8, text, 5);
        EXPECT_EQ("01004", cut.m_results);
        EXPECT_EQ(9, cut.m_length);
        EXPECT_EQ((Bytes{0xE4, 0xB8, 0xAD, 0}), Bytes(cut.m_bytes.begin(), cut.m_bytes.begin() + 4));
        const Outcome none = Recode(ENC_UTF32_LE, ENC_UTF8, text, -1);
        EXPECT_EQ("", none.m_results);
        EXPECT_EQ(9, none.m_length);
    }
}

namespace Kelvo::Support
{
    using namespace FunctorTest;

    // UTF-8 into UTF-16LE with its ASCII bytes widened ahead of the transcoder leaves what
    // the transcoder alone leaves: the same bytes (none past the terminator), lengths and
    // truncation warnings, for every element size, and the same length without an element.
    TEST(SqlCharToCFunctorTest, WidenedAsciiAheadOfTheTranscoderGivesItsResults)
    {
        using Bytes = std::vector<unsigned char>;
        // The ASCII runs end just before, at and just after 8 bytes, and one goes past 16, so a
        // wrong step from widening to transcoding shows. Some literals are split because a
        // hexadecimal escape would swallow the letters a to f after it. The last text gives its
        // length explicitly to keep the zero byte inside it.
        const std::string texts[] = {
            "", "a", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghijklmnopq",
            // Non-ASCII after 7, 8 and 9 ASCII bytes, of two, three and four bytes.
            "abcdefg\xC3\xA9", "abcdefgh\xC3\xA9xyz", "abcdefghi\xC3\xA9", "abcdefg\xE2\x82\xAC",
            "abcdefgh\xE2\x82\xAC", "abcdefghi\xE2\x82\xAC", "abcdefg\xF0\x9F\x98\x80", "abcdefgh\xF0\x9F\x98\x80!",
            "abcdefghi\xF0\x9F\x98\x80",
            // Cut inside a sequence, bytes that are not UTF-8, ASCII after non-ASCII.
            "abcdefgh\xE2\x82", "abcdefgh\xF0\x9F\x98", "abcdefgh\xC3", "\x80\x80\x80\x80\x80\x80\x80\x80\x80",
            "\xC3\xA9"
            "abcdefghijklmnop",
            "abcdefgh\xFF"
            "abcdefgh",
            std::string("abc\0defgh", 9)};
        for (const std::string& text : texts)
        {
            const auto* source = reinterpret_cast<const unsigned char*>(text.data());
            const auto length = static_cast<std::int32_t>(text.size());
            // Capacity -1 stands for no buffer. A UTF-8 byte yields at most one two-byte unit, so
            // 2 * length + 2 fits everything with its terminator, and the last few sizes have room
            // to spare.
            for (std::int32_t capacity = -1; capacity <= 2 * length + 6; ++capacity)
            {
                SCOPED_TRACE(
                    "text of " + std::to_string(length) + " bytes from '" + text.substr(0, 3) + "', capacity " +
                    std::to_string(capacity));
                // Four poisoned bytes beyond the stated capacity act as a guard: a write past the
                // end changes them in one buffer and fails the comparison below.
                Bytes widened(static_cast<std::size_t>(std::max(capacity, 0)) + 4, POISON);
                Bytes transcoded = widened;
                RecordingListener widenedResults;
                RecordingListener transcodedResults;
                // The length goes in as the capacity and comes back as the length of the whole
                // text, so each call needs its own variable.
                std::int32_t widenedLength = std::max(capacity, 0);
                std::int32_t transcodedLength = widenedLength;
                SqlCharToCFunctor::ConvertUtf8ToUtf16Le(
                    source, length, (capacity < 0) ? nullptr : widened.data(), widenedLength, widenedResults);
                SqlCharToCFunctor::ConvertDirect(
                    SICONV_UTF8, SICONV_UTF16LE, 2, source, length, (capacity < 0) ? nullptr : transcoded.data(),
                    transcodedLength, transcodedResults);
                EXPECT_EQ(transcodedLength, widenedLength);
                EXPECT_EQ(transcodedResults.m_text, widenedResults.m_text);
                // Compares the entire buffers, so bytes written behind the terminator count as a
                // difference too.
                EXPECT_EQ(transcoded, widened);
            }
        }
    }
}
