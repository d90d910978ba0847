/*
 * Turns raw text or bytes into a printable form, through a table lookup for each input byte. Both
 * conversions first resize the output to twice the input length and then write by position, so
 * whatever a non-empty input finds in the output is replaced, not appended to. The escape table is
 * built on first use and only read afterwards, so callers on several threads can share it.
 */
#include "Support/KelvoTextEscapes.h"

namespace Kelvo::Support
{
    void EscapeString(const KelvoCharEscapeMap& in_map, const kelvo_string& in_text, kelvo_string& out_text)
    {
        EscapeString(in_map, in_text.data(), in_text.size(), out_text);
    }

    void EscapeString(
        const KelvoCharEscapeMap& in_map,
        const char* in_text,
        std::size_t in_length,
        kelvo_string& out_text)
    {
        if ((nullptr == in_text) || (0 == in_length))
        {
            return;
        }
        // Two characters for each input character is the upper bound, so the loop writes without
        // checking room. in_text must not point into out_text, because this resize may move or
        // overwrite that storage.
        out_text.resize(2 * in_length);
        char* out = &out_text[0];
        for (std::size_t i = 0; i < in_length; ++i)
        {
            const char character = in_text[i];
            if (in_map.IsMapped(character))
            {
                const std::array<char, 2>& replacement = in_map.GetReplacement(character);
                *out++ = replacement[0];
                *out++ = replacement[1];
            }
            else
            {
                *out++ = character;
            }
        }
        // Cuts off the unused tail. With the string literal map, the three characters a'b reserve
        // 6 places, write 4 (a, backslash, apostrophe, b) and end with length 4.
        out_text.resize(static_cast<std::size_t>(out - out_text.data()));
    }

    const KelvoCharEscapeMap& GetStringLiteralEscapeMap()
    {
        // The static is initialized once even when threads race for it, and it is never deleted,
        // so references to the map stay valid while the process exits.
        static const KelvoCharEscapeMap* const s_map = [] {
            KelvoCharEscapeMap* const map = new KelvoCharEscapeMap();
            // Each replacement is two characters plus the terminator, which is the char[3] that
            // Add accepts; an escape of another length does not compile.
            map->Add('\0', "\\0");
            map->Add('\'', "\\'");
            map->Add('"', "\\\"");
            map->Add('\b', "\\b");
            map->Add('\n', "\\n");
            map->Add('\r', "\\r");
            map->Add('\t', "\\t");
            map->Add('\\', "\\\\");
            return map;
        }();
        return *s_map;
    }

    void BytesToHexString(const std::uint8_t* in_bytes, std::size_t in_length, kelvo_string& out_text)
    {
        if ((nullptr == in_bytes) || (0 == in_length))
        {
            return;
        }
        static constexpr char DIGITS[] = "0123456789abcdef";
        out_text.resize(2 * in_length);
        for (std::size_t i = 0; i < in_length; ++i)
        {
            // The high half of the byte comes first: 0xA5 gives 'a' and then '5'.
            out_text[2 * i] = DIGITS[in_bytes[i] >> 4];
            out_text[2 * i + 1] = DIGITS[in_bytes[i] & 0x0F];
        }
    }
}
