/*
 * Turns the bytes of a character value into code points and back, so that string functions can
 * count and cut whole characters. Decode and Encode share a private range above 0x10FFFF: a byte
 * that starts no valid UTF-8 sequence becomes RAW_BASE plus that byte, and IsRawByte tells such
 * units from characters. ChangeCase works on the decoded form and steps over those units. Nothing
 * is kept between calls; ChangeCase alone depends on outside state, ICU's default locale.
 */
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETText.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine::ETText
{
    namespace
    {
        // One past the last Unicode code point, so a raw unit cannot be mistaken for a character:
        // byte 0xFF becomes 0x1100FF. IsRawByte tests the same boundary, so the two must stay in
        // step.
        constexpr char32_t RAW_BASE = 0x110000;

        /// The length of the valid UTF-8 sequence at in_pos and its code point; 0 when none.
        std::size_t DecodeUtf8(const std::uint8_t* in_bytes, std::size_t in_left, char32_t& out_cp)
        {
            const std::uint8_t lead = in_bytes[0];
            std::size_t size = 0;
            char32_t cp = 0;
            // The smallest code point that needs this many bytes; a lower result is an overlong
            // form.
            char32_t least = 0;
            if (lead < 0x80)
            {
                out_cp = lead;
                return 1;
            }
            if ((lead & 0xE0) == 0xC0)
            {
                size = 2;
                cp = lead & 0x1F;
                least = 0x80;
            }
            else if ((lead & 0xF0) == 0xE0)
            {
                size = 3;
                cp = lead & 0x0F;
                least = 0x800;
            }
            else if ((lead & 0xF8) == 0xF0)
            {
                size = 4;
                cp = lead & 0x07;
                least = 0x10000;
            }
            else
            {
                return 0;
            }
            // Tested before the loop, which would read past the buffer on a sequence cut off at
            // its end.
            if (size > in_left)
            {
                return 0;
            }
            for (std::size_t i = 1; i < size; ++i)
            {
                if ((in_bytes[i] & 0xC0) != 0x80)
                {
                    return 0;
                }
                cp = (cp << 6) | (in_bytes[i] & 0x3F);
            }
            // Refuses overlong forms, values past U+10FFFF and surrogates. C0 AF, for example,
            // yields 0x2F, which is below 0x80, so Decode keeps both bytes as raw units instead of
            // reading a slash.
            if ((cp < least) || (cp > 0x10FFFF) || ((cp >= 0xD800) && (cp <= 0xDFFF)))
            {
                return 0;
            }
            out_cp = cp;
            return size;
        }

        void AppendUtf8(std::string& io_out, char32_t in_cp)
        {
            // This test has to come first: a raw unit is also above 0x10000 and would otherwise be
            // written as four bytes.
            if (IsRawByte(in_cp))
            {
                io_out.push_back(static_cast<char>(in_cp - RAW_BASE));
            }
            else if (in_cp < 0x80)
            {
                io_out.push_back(static_cast<char>(in_cp));
            }
            else if (in_cp < 0x800)
            {
                io_out.push_back(static_cast<char>(0xC0 | (in_cp >> 6)));
                io_out.push_back(static_cast<char>(0x80 | (in_cp & 0x3F)));
            }
            else if (in_cp < 0x10000)
            {
                io_out.push_back(static_cast<char>(0xE0 | (in_cp >> 12)));
                io_out.push_back(static_cast<char>(0x80 | ((in_cp >> 6) & 0x3F)));
                io_out.push_back(static_cast<char>(0x80 | (in_cp & 0x3F)));
            }
            else
            {
                io_out.push_back(static_cast<char>(0xF0 | (in_cp >> 18)));
                io_out.push_back(static_cast<char>(0x80 | ((in_cp >> 12) & 0x3F)));
                io_out.push_back(static_cast<char>(0x80 | ((in_cp >> 6) & 0x3F)));
                io_out.push_back(static_cast<char>(0x80 | (in_cp & 0x3F)));
            }
        }

        // Writes the low byte first, whatever the byte order of the host.
        void AppendUnit16(std::string& io_out, std::uint16_t in_unit)
        {
            io_out.push_back(static_cast<char>(in_unit & 0xFF));
            io_out.push_back(static_cast<char>(in_unit >> 8));
        }
    }

    bool IsWide(Support::EncodingType in_encoding)
    {
        return (Support::ENC_UTF16_LE == in_encoding) || (Support::ENC_UTF32_LE == in_encoding);
    }

    Support::EncodingType EncodingOf(const Support::SqlTypeMetadata& in_metadata)
    {
        if (!in_metadata.IsWideCharacterType())
        {
            return Support::ENC_UTF8;
        }
        return (Support::ENC_UTF32_LE == in_metadata.GetEncoding()) ? Support::ENC_UTF32_LE : Support::ENC_UTF16_LE;
    }

    std::u32string Decode(const std::uint8_t* in_bytes, std::uint32_t in_length, Support::EncodingType in_encoding)
    {
        std::u32string text;
        if (Support::ENC_UTF32_LE == in_encoding)
        {
            // One to three bytes left over at the end are dropped.
            for (std::uint32_t i = 0; i + 4 <= in_length; i += 4)
            {
                text.push_back(static_cast<char32_t>(in_bytes[i]) | (static_cast<char32_t>(in_bytes[i + 1]) << 8) |
                               (static_cast<char32_t>(in_bytes[i + 2]) << 16) |
                               (static_cast<char32_t>(in_bytes[i + 3]) << 24));
            }
            return text;
        }
        if (Support::ENC_UTF16_LE == in_encoding)
        {
            const std::uint32_t units = in_length / 2;
            for (std::uint32_t i = 0; i < units; ++i)
            {
                const char32_t unit = in_bytes[2 * i] | (static_cast<char32_t>(in_bytes[2 * i + 1]) << 8);
                // A high surrogate joins the next unit only if that is a low one; D83D DE00 gives
                // 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired surrogate is kept as a unit of
                // its own.
                if ((unit >= 0xD800) && (unit < 0xDC00) && (i + 1 < units))
                {
                    const char32_t low = in_bytes[2 * i + 2] | (static_cast<char32_t>(in_bytes[2 * i + 3]) << 8);
                    if ((low >= 0xDC00) && (low < 0xE000))
                    {
                        text.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                        ++i;
                        continue;
                    }
                }
                text.push_back(unit);
            }
            return text;
        }
        for (std::uint32_t i = 0; i < in_length;)
        {
            char32_t cp = 0;
            const std::size_t size = DecodeUtf8(in_bytes + i, in_length - i, cp);
            if (0 == size)
            {
                // Only one byte is consumed, so decoding resumes at the very next one: E2 82 41
                // becomes two raw units and then the letter A.
                text.push_back(RAW_BASE + in_bytes[i]);
                ++i;
            }
            else
            {
                text.push_back(cp);
                i += static_cast<std::uint32_t>(size);
            }
        }
        return text;
    }

    std::string Encode(const std::u32string& in_text, Support::EncodingType in_encoding)
    {
        std::string out;
        for (const char32_t cp : in_text)
        {
            if (Support::ENC_UTF32_LE == in_encoding)
            {
                AppendUnit16(out, static_cast<std::uint16_t>(cp & 0xFFFF));
                AppendUnit16(out, static_cast<std::uint16_t>(cp >> 16));
            }
            else if (Support::ENC_UTF16_LE == in_encoding)
            {
                // Raw units must not reach the pair arithmetic: 0x1100FF would give 0xDC00 as its
                // first half, which is no high surrogate.
                if ((cp >= 0x10000) && !IsRawByte(cp))
                {
                    AppendUnit16(out, static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                    AppendUnit16(out, static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
                }
                else
                {
                    // UTF-16 has no form for a stray byte, so it becomes the replacement character
                    // and its value is lost.
                    AppendUnit16(out, static_cast<std::uint16_t>(IsRawByte(cp) ? 0xFFFD : cp));
                }
            }
            else
            {
                AppendUtf8(out, cp);
            }
        }
        return out;
    }

    std::u32string ChangeCase(const std::u32string& in_text, bool in_toUpper)
    {
        std::u32string out;
        std::size_t start = 0;
        while (start < in_text.size())
        {
            if (IsRawByte(in_text[start]))
            {
                out.push_back(in_text[start++]);
                continue;
            }
            std::size_t end = start;
            while ((end < in_text.size()) && !IsRawByte(in_text[end]))
            {
                ++end;
            }
            // Each stretch between raw units is converted as a whole, since a mapping may depend
            // on neighbouring letters. Raw units are kept out because fromUTF32 replaces values
            // outside Unicode with U+FFFD.
            icu::UnicodeString run = icu::UnicodeString::fromUTF32(
                reinterpret_cast<const UChar32*>(in_text.data() + start), static_cast<std::int32_t>(end - start));
            if (in_toUpper)
            {
                run.toUpper(icu::Locale::getDefault());
            }
            else
            {
                run.toLower(icu::Locale::getDefault());
            }
            UErrorCode status = U_ZERO_ERROR;
            // Measures only, because the mapped text may differ in length from its source:
            // upper-casing one sharp s gives two letters.
            const std::int32_t size = run.toUTF32(nullptr, 0, status);
            std::u32string mapped(static_cast<std::size_t>(size), U'\0');
            // Measuring leaves a buffer overflow error in status, and ICU does nothing when it is
            // called with a failure status, so it is reset before the real conversion.
            status = U_ZERO_ERROR;
            run.toUTF32(reinterpret_cast<UChar32*>(mapped.data()), size, status);
            out += mapped;
            start = end;
        }
        return out;
    }
}
