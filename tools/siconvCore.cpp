// The transcoders over plain byte ranges: one decoder per source encoding, one
// encoder per destination encoding, a loop that joins them one character at a time,
// and fast runs for the characters that need no table (ASCII everywhere, two-byte
// UTF-8, UTF-16 units with one- or two-byte output, Latin-1 and Windows-1252 bytes
// that are their own code points). The fast runs come in a scalar form and, where
// the processor has SSE2, a 16-byte form; both must give exactly what the one
// character at a time loop gives, which the tests check.

#include "tools/siconv.h"

#include "tools/ErrnoKeeper.h"
#include "tools/PrintBuffer.h"

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
// When this is 0, the Vector mode still exists, but its block code is left out and it runs the
// same steps as Scalar.
#define KELVO_SICONV_SSE2 1
#else
#define KELVO_SICONV_SSE2 0
#endif

namespace Kelvo
{
namespace
{
    using u8 = uint8_t;

    // Decoders yield this for malformed input; they have no error status, so bad bytes never stop
    // a conversion.
    constexpr char32_t REPLACEMENT = 0xFFFD;
    // The single-byte encoders write this for a code point they have no byte for, U+FFFD included.
    constexpr u8 SUBSTITUTE = 0x1A;

    // The compile-time counterpart of SiconvPath: as a template argument it removes unused paths
    // from each instantiation instead of testing for them in the loops.
    enum class Run
    {
        PerChar,
        Scalar,
        Vector
    };

    // Built from single bytes, so neither the alignment of the input nor the host's byte order
    // matters: AC 20 gives 0x20AC.
    inline uint16_t Load16(const u8* in_p)
    {
        return static_cast<uint16_t>(in_p[0] | (in_p[1] << 8));
    }

    // Windows-1252 bytes 0x80 to 0x9F (WHATWG index); the five bytes without a
    // character of their own decode to the C1 control of the same number.
    constexpr char16_t CP1252_HIGH[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

    // True for a Windows-1252 byte that is its own code point.
    inline bool Cp1252Identity(u8 in_byte)
    {
        return in_byte < 0x80 || in_byte >= 0xA0;
    }

    // ---------------------------------------------------------------- decoders
    // Decode(input, length, final, strict, code point, bytes used) -> false when the
    // input ends inside a character that a later chunk may complete.

    struct Utf8Decoder
    {
        // Reads in_p[0] unconditionally, so in_n must be at least 1. ASCII is settled here, which
        // means that the strict flag matters only for lead bytes from 0x80 up.
        static bool Decode(const u8* in_p, size_t in_n, bool in_final, bool in_strict, char32_t& out_cp, size_t& out_len)
        {
            const u8 lead = in_p[0];
            if (lead < 0x80)
            {
                out_cp = lead;
                out_len = 1;
                return true;
            }
            return in_strict ? DecodeStrict(in_p, in_n, in_final, out_cp, out_len)
                             : DecodeLenient(in_p, in_n, in_final, out_cp, out_len);
        }

        // Unicode well-formedness table: a bad byte ends the character before it
        // (maximal valid prefix) and starts the next one.
        static bool DecodeStrict(const u8* in_p, size_t in_n, bool in_final, char32_t& out_cp, size_t& out_len)
        {
            const u8 lead = in_p[0];
            size_t need = 0;
            char32_t cp = 0;
            // The range allowed for the next continuation byte. Some lead bytes narrow it for the
            // second byte only; the loop widens it again afterwards.
            u8 low = 0x80;
            u8 high = 0xBF;
            // C0 and C1 are missing here because they could only spell code points below 0x80 in
            // an overlong form; they fall to the last branch.
            if (lead >= 0xC2 && lead <= 0xDF)
            {
                need = 2;
                cp = lead & 0x1F;
            }
            else if (lead >= 0xE0 && lead <= 0xEF)
            {
                need = 3;
                cp = lead & 0x0F;
                // After E0 a second byte below A0 would be an overlong form of something below
                // U+0800. After ED one above 9F would give a surrogate: ED A0 80 is U+D800.
                if (lead == 0xE0)
                    low = 0xA0;
                else if (lead == 0xED)
                    high = 0x9F;
            }
            else if (lead >= 0xF0 && lead <= 0xF4)
            {
                need = 4;
                cp = lead & 0x07;
                // After F0 a second byte below 90 would stay below U+10000; after F4 one above 8F
                // would pass U+10FFFF, as F4 90 80 80 is 0x110000.
                if (lead == 0xF0)
                    low = 0x90;
                else if (lead == 0xF4)
                    high = 0x8F;
            }
            else
            {
                // A stray continuation byte, C0, C1 or F5 to FF can start no character, so it is
                // replaced alone and decoding resumes at the next byte.
                out_cp = REPLACEMENT;
                out_len = 1;
                return true;
            }
            for (size_t i = 1; i < need; ++i)
            {
                if (i >= in_n)
                {
                    // In a chunk that is not the last, the prefix stays unconsumed for the next
                    // call. In the last one it becomes a single U+FFFD: E2 82 at the end uses two
                    // bytes.
                    if (!in_final)
                        return false;
                    out_cp = REPLACEMENT;
                    out_len = i;
                    return true;
                }
                const u8 b = in_p[i];
                // The offending byte is not part of the length, so it is decoded afresh: E2 82 41
                // gives U+FFFD for two bytes and then 'A'. ED A0 80 gives three replacements, as
                // A0 already fails after ED.
                if (b < low || b > high)
                {
                    out_cp = REPLACEMENT;
                    out_len = i;
                    return true;
                }
                cp = (cp << 6) | (b & 0x3F);
                low = 0x80;
                high = 0xBF;
            }
            out_cp = cp;
            out_len = need;
            return true;
        }

        // The length comes from the lead byte's leading ones; the gathered sequence is
        // judged as a whole (overlong, surrogate, beyond U+10FFFF, five bytes or more).
        static bool DecodeLenient(const u8* in_p, size_t in_n, bool in_final, char32_t& out_cp, size_t& out_len)
        {
            const u8 lead = in_p[0];
            // A continuation byte or FF is replaced alone. C0 and C1 pass on, and their sequences
            // are rejected as overlong only after they have been gathered.
            if (lead < 0xC0 || lead == 0xFF)
            {
                out_cp = REPLACEMENT;
                out_len = 1;
                return true;
            }
            // E2 is 11100010 in binary, so three bytes are needed, and the mask 0x7F >> 3 = 0x0F
            // keeps the payload 2. FE asks for seven bytes and has no payload bits.
            const size_t need = static_cast<size_t>(std::countl_one(lead));
            // 64 bits wide because a seven-byte sequence gathers 36 payload bits, which would
            // overflow a char32_t and could make a bad value look valid.
            uint64_t cp = lead & (0x7Fu >> need);
            for (size_t i = 1; i < need; ++i)
            {
                if (i >= in_n)
                {
                    if (!in_final)
                        return false;
                    out_cp = REPLACEMENT;
                    out_len = i;
                    return true;
                }
                const u8 b = in_p[i];
                // Only the 10xxxxxx shape is tested here, unlike in strict mode. ED A0 80 is
                // therefore taken as one three-byte sequence and gives one replacement instead of
                // three.
                if ((b & 0xC0) != 0x80)
                {
                    out_cp = REPLACEMENT;
                    out_len = i;
                    return true;
                }
                cp = (cp << 6) | (b & 0x3F);
            }
            // The whole sequence is consumed even when its value is rejected below.
            out_len = need;
            const bool bad = need >= 5 || (need == 2 && cp < 0x80) || (need == 3 && cp < 0x800) ||
                             (need == 4 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF;
            out_cp = bad ? REPLACEMENT : static_cast<char32_t>(cp);
            return true;
        }

        // A character of the fast runs: ASCII, or a two- or three-byte sequence that
        // both decoding modes accept as it is (no overlong form, no surrogate).
        static bool Simple(const u8* in_p, size_t in_n, char32_t& out_cp, size_t& out_len)
        {
            // A false result is no verdict on the input: it only ends the fast run, and Decode
            // then judges the same bytes with the real flags.
            const u8 lead = in_p[0];
            if (lead < 0x80)
            {
                out_cp = lead;
                out_len = 1;
                return true;
            }
            if (lead >= 0xC2 && lead <= 0xDF)
            {
                // The length test comes first so that the second byte is not read past the end of
                // the input.
                if (in_n < 2 || (in_p[1] & 0xC0) != 0x80)
                    return false;
                out_cp = (static_cast<char32_t>(lead & 0x1F) << 6) | (in_p[1] & 0x3F);
                out_len = 2;
                return true;
            }
            if (lead >= 0xE0 && lead <= 0xEF)
            {
                if (in_n < 3 || (in_p[1] & 0xC0) != 0x80 || (in_p[2] & 0xC0) != 0x80)
                    return false;
                const char32_t cp = (static_cast<char32_t>(lead & 0x0F) << 12) | (static_cast<char32_t>(in_p[1] & 0x3F) << 6) | (in_p[2] & 0x3F);
                // Catches overlong forms such as E0 80 80 and the surrogates, the two cases in
                // which the decoding modes differ from this plain arithmetic.
                if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))
                    return false;
                out_cp = cp;
                out_len = 3;
                return true;
            }
            // Four-byte sequences and invalid lead bytes are left to Decode.
            return false;
        }
    };

    struct Utf16Decoder
    {
        static bool Decode(const u8* in_p, size_t in_n, bool in_final, bool, char32_t& out_cp, size_t& out_len)
        {
            // The final flag is not consulted here, so a single left-over byte makes Transcode
            // return SICONV_PARTIAL even on the last chunk.
            if (in_n < 2)
                return false;
            const char32_t unit = Load16(in_p);
            // Set up front for every result but a full pair: an unpaired surrogate consumes just
            // its own two bytes.
            out_len = 2;
            if (unit < 0xD800 || unit > 0xDFFF)
            {
                out_cp = unit;
                return true;
            }
            // A low surrogate that was not taken together with a high one before it stands alone.
            if (unit >= 0xDC00)
            {
                out_cp = REPLACEMENT;
                return true;
            }
            if (in_n < 4)
            {
                // Only a later chunk can tell whether a low surrogate follows.
                if (!in_final)
                    return false;
                out_cp = REPLACEMENT;
                return true;
            }
            const char32_t next = Load16(in_p + 2);
            // Only the high surrogate is replaced; the unit after it stays in the input and is
            // decoded as a character of its own.
            if (next < 0xDC00 || next > 0xDFFF)
            {
                out_cp = REPLACEMENT;
                return true;
            }
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            out_cp = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
            out_len = 4;
            return true;
        }

        static bool Simple(const u8* in_p, size_t in_n, char32_t& out_cp, size_t& out_len)
        {
            if (in_n < 2)
                return false;
            const char32_t unit = Load16(in_p);
            // Surrogates need the pairing rules and the final flag, so they are left to Decode.
            if (unit >= 0xD800 && unit <= 0xDFFF)
                return false;
            out_cp = unit;
            out_len = 2;
            return true;
        }
    };

    struct Latin1Decoder
    {
        // Each byte value is a whole character, so this decoder neither fails nor waits for more
        // input.
        static bool Decode(const u8* in_p, size_t, bool, bool, char32_t& out_cp, size_t& out_len)
        {
            out_cp = in_p[0];
            out_len = 1;
            return true;
        }

        static bool Simple(const u8* in_p, size_t, char32_t& out_cp, size_t& out_len)
        {
            out_cp = in_p[0];
            out_len = 1;
            return true;
        }
    };

    struct Cp1252Decoder
    {
        static bool Decode(const u8* in_p, size_t, bool, bool, char32_t& out_cp, size_t& out_len)
        {
            const u8 b = in_p[0];
            // Byte 0x80 is entry 0 of the table, U+20AC; 0x99 is entry 25, U+2122.
            out_cp = Cp1252Identity(b) ? b : CP1252_HIGH[b - 0x80];
            out_len = 1;
            return true;
        }

        static bool Simple(const u8* in_p, size_t, char32_t& out_cp, size_t& out_len)
        {
            if (!Cp1252Identity(in_p[0]))
                return false;
            out_cp = in_p[0];
            out_len = 1;
            return true;
        }
    };

    // ---------------------------------------------------------------- encoders
    // Length(code point) bytes, Write(code point, output); Simple(code point) tells
    // the characters that the fast runs may write.

    struct Utf8Encoder
    {
        // The bytes that one ASCII character takes in this encoding. The fast runs use it for
        // output offsets and room checks, so it must agree with Length for code points below 0x80.
        static constexpr size_t ASCII_WIDTH = 1;

        // Must name exactly the number of bytes Write stores: callers check the room with Length,
        // and Write itself checks nothing.
        static size_t Length(char32_t in_cp)
        {
            return in_cp < 0x80 ? 1 : in_cp < 0x800 ? 2 : in_cp < 0x10000 ? 3 : 4;
        }

        static void Write(char32_t in_cp, u8* out_p)
        {
            if (in_cp < 0x80)
            {
                out_p[0] = static_cast<u8>(in_cp);
            }
            else if (in_cp < 0x800)
            {
                // U+00E9 gives C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
                out_p[0] = static_cast<u8>(0xC0 | (in_cp >> 6));
                out_p[1] = static_cast<u8>(0x80 | (in_cp & 0x3F));
            }
            else if (in_cp < 0x10000)
            {
                out_p[0] = static_cast<u8>(0xE0 | (in_cp >> 12));
                out_p[1] = static_cast<u8>(0x80 | ((in_cp >> 6) & 0x3F));
                out_p[2] = static_cast<u8>(0x80 | (in_cp & 0x3F));
            }
            else
            {
                out_p[0] = static_cast<u8>(0xF0 | (in_cp >> 18));
                out_p[1] = static_cast<u8>(0x80 | ((in_cp >> 12) & 0x3F));
                out_p[2] = static_cast<u8>(0x80 | ((in_cp >> 6) & 0x3F));
                out_p[3] = static_cast<u8>(0x80 | (in_cp & 0x3F));
            }
        }

        static bool Simple(char32_t in_cp)
        {
            return in_cp < 0x10000;
        }
    };

    struct Utf16Encoder
    {
        static constexpr size_t ASCII_WIDTH = 2;

        static size_t Length(char32_t in_cp)
        {
            return in_cp < 0x10000 ? 2 : 4;
        }

        // Stores the low byte first on any host. Big-endian output is made by ToBigEndian, which
        // swaps the finished bytes.
        static void Write(char32_t in_cp, u8* out_p)
        {
            if (in_cp < 0x10000)
            {
                out_p[0] = static_cast<u8>(in_cp);
                out_p[1] = static_cast<u8>(in_cp >> 8);
                return;
            }
            // U+1F600 leaves v = 0xF600, so the high surrogate is D800 + 3D = D83D and the low one
            // DC00 + 200 = DE00.
            const char32_t v = in_cp - 0x10000;
            const char32_t high = 0xD800 + (v >> 10);
            const char32_t low = 0xDC00 + (v & 0x3FF);
            out_p[0] = static_cast<u8>(high);
            out_p[1] = static_cast<u8>(high >> 8);
            out_p[2] = static_cast<u8>(low);
            out_p[3] = static_cast<u8>(low >> 8);
        }

        static bool Simple(char32_t in_cp)
        {
            return in_cp < 0x10000;
        }
    };

    struct Utf32Encoder
    {
        static constexpr size_t ASCII_WIDTH = 4;

        static size_t Length(char32_t)
        {
            return 4;
        }

        static void Write(char32_t in_cp, u8* out_p)
        {
            out_p[0] = static_cast<u8>(in_cp);
            out_p[1] = static_cast<u8>(in_cp >> 8);
            out_p[2] = static_cast<u8>(in_cp >> 16);
            out_p[3] = static_cast<u8>(in_cp >> 24);
        }

        static bool Simple(char32_t)
        {
            return true;
        }
    };

    struct Latin1Encoder
    {
        static constexpr size_t ASCII_WIDTH = 1;

        static size_t Length(char32_t)
        {
            return 1;
        }

        static void Write(char32_t in_cp, u8* out_p)
        {
            out_p[0] = in_cp <= 0xFF ? static_cast<u8>(in_cp) : SUBSTITUTE;
        }

        static bool Simple(char32_t in_cp)
        {
            return in_cp <= 0xFF;
        }
    };

    struct Cp1252Encoder
    {
        static constexpr size_t ASCII_WIDTH = 1;

        static size_t Length(char32_t)
        {
            return 1;
        }

        static void Write(char32_t in_cp, u8* out_p)
        {
            out_p[0] = Encode(in_cp);
        }

        // Searches the table backwards from character to byte: U+20AC is entry 0 and returns 0x80.
        // U+0080 is not in the table and returns 0x1A, while U+0081 maps to its own number.
        static u8 Encode(char32_t in_cp)
        {
            if (in_cp < 0x80 || (in_cp >= 0xA0 && in_cp <= 0xFF))
                return static_cast<u8>(in_cp);
            for (unsigned i = 0; i < 32; ++i)
            {
                if (CP1252_HIGH[i] == in_cp)
                    return static_cast<u8>(0x80 + i);
            }
            return SUBSTITUTE;
        }

        // Leaves out what needs the table search or the substitute, so that the fast runs write
        // plain bytes only.
        static bool Simple(char32_t in_cp)
        {
            return in_cp < 0x80 || (in_cp >= 0xA0 && in_cp <= 0xFF);
        }
    };

    // ---------------------------------------------------------------- fast runs

    template <class Decoder>
    constexpr bool IS_UTF16_SOURCE = std::is_same_v<Decoder, Utf16Decoder>;

    template <class Decoder>
    constexpr bool IS_UTF8_SOURCE = std::is_same_v<Decoder, Utf8Decoder>;

    // Writes in_count ASCII bytes in the destination's code-unit width.
    template <class Encoder>
    inline void WidenAscii(const u8* in_p, size_t in_count, u8* out_p)
    {
        if constexpr (Encoder::ASCII_WIDTH == 1)
        {
            std::memcpy(out_p, in_p, in_count);
        }
        else
        {
            // Clearing first supplies the upper bytes of each unit; the ASCII byte then goes to
            // the lowest address, which is little-endian order: 'A' at width 4 is 41 00 00 00.
            std::memset(out_p, 0, in_count * Encoder::ASCII_WIDTH);
            for (size_t i = 0; i < in_count; ++i)
                out_p[i * Encoder::ASCII_WIDTH] = in_p[i];
        }
    }

    // Eight input bytes of ASCII at once (four UTF-16 units from a UTF-16 source).
    // Returns the input bytes taken, 0 when the word is not all ASCII or does not fit.
    template <class Decoder, class Encoder>
    inline size_t AsciiWord(const u8* in_p, size_t in_n, u8* out_p, size_t in_room, size_t& out_written)
    {
        if (in_n < 8)
            return 0;
        uint64_t word;
        std::memcpy(&word, in_p, 8);
        if constexpr (IS_UTF16_SOURCE<Decoder>)
        {
            // The mask 0xFF80 in each 16-bit lane leaves zero only for units below 0x80. Room for
            // four bytes is enough because the encoders paired with a UTF-16 source write ASCII as
            // one byte.
            if (in_room < 4 || (word & 0xFF80FF80FF80FF80ull) != 0)
                return 0;
            for (size_t i = 0; i < 4; ++i)
                out_p[i] = in_p[2 * i];
            out_written = 4;
            return 8;
        }
        else
        {
            // The sign bit of each byte must be clear, and the room must hold eight full units: 32
            // bytes for UTF-32.
            if (in_room < 8 * Encoder::ASCII_WIDTH || (word & 0x8080808080808080ull) != 0)
                return 0;
            WidenAscii<Encoder>(in_p, 8, out_p);
            out_written = 8 * Encoder::ASCII_WIDTH;
            return 8;
        }
    }

#if KELVO_SICONV_SSE2
    // Stores the eight 16-bit code points of in_units in the destination encoding
    // (Latin-1 and Windows-1252 callers have checked that they fit a byte).
    template <class Encoder>
    inline size_t StoreUnits(__m128i in_units, u8* out_p)
    {
        if constexpr (std::is_same_v<Encoder, Utf16Encoder>)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out_p), in_units);
            return 16;
        }
        else if constexpr (std::is_same_v<Encoder, Utf32Encoder>)
        {
            const __m128i zero = _mm_setzero_si128();
            // Interleaving with zero widens each 16-bit unit to 32 bits; the low four units fill
            // the first 16 bytes and the high four the next.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out_p), _mm_unpacklo_epi16(in_units, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out_p + 16), _mm_unpackhi_epi16(in_units, zero));
            return 32;
        }
        else
        {
            // Units are narrowed with saturation, so a lane above 0xFF stores a wrong byte. That
            // is harmless because such lanes lie past the counted run. Exactly eight bytes are
            // written.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out_p), _mm_packus_epi16(in_units, in_units));
            return 8;
        }
    }

    // Mask of 16-bit lanes (two mask bits per lane) whose code point the encoder
    // writes without a table.
    template <class Encoder>
    inline int SimpleUnitMask(__m128i in_units)
    {
        if constexpr (std::is_same_v<Encoder, Latin1Encoder>)
        {
            // -256 is 0xFF00: a lane passes when its upper byte is zero.
            return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(in_units, _mm_set1_epi16(-256)), _mm_setzero_si128()));
        }
        else if constexpr (std::is_same_v<Encoder, Cp1252Encoder>)
        {
            const __m128i byteSized = _mm_cmpeq_epi16(_mm_and_si128(in_units, _mm_set1_epi16(-256)), _mm_setzero_si128());
            // The comparisons are signed, so units from 0x8000 up look negative and are not caught
            // as 0x80 to 0x9F; byteSized has already excluded them.
            const __m128i c1 = _mm_and_si128(_mm_cmpgt_epi16(in_units, _mm_set1_epi16(0x7F)), _mm_cmplt_epi16(in_units, _mm_set1_epi16(0xA0)));
            return _mm_movemask_epi8(_mm_andnot_si128(c1, byteSized));
        }
        else if constexpr (std::is_same_v<Encoder, Utf8Encoder>)
        {
            // Only units that encode as one byte keep the output width fixed.
            return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(in_units, _mm_set1_epi16(-128)), _mm_setzero_si128()));
        }
        else
        {
            // Any 16-bit unit can be written at a fixed width in UTF-16 and UTF-32.
            return 0xFFFF;
        }
    }

    // The length of the leading run of lanes whose mask bits are all set.
    inline size_t LeadingLanes(int in_mask, size_t in_laneBytes)
    {
        // For the mask 0x003F and two-byte lanes the inverted mask is 0xFFC0, with six trailing
        // zeros, so three lanes lead. A full mask is handled apart because counting zeros in 0
        // would give 32 instead of 16.
        const unsigned inverted = ~static_cast<unsigned>(in_mask) & 0xFFFFu;
        const size_t bits = inverted == 0 ? 16 : static_cast<size_t>(std::countr_zero(inverted));
        return bits / in_laneBytes;
    }

    // One 16-byte block: converts the leading run of simple characters of the block.
    // Returns the input bytes taken (0 when the block starts with another character);
    // the caller guarantees 16 input bytes and room for the widest output of a block.
    // Bytes past the run may be stored in that room; they are not counted.
    template <class Decoder, class Encoder>
    inline size_t VectorBlock(const u8* in_p, u8* out_p, size_t& out_written)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in_p));
        if constexpr (IS_UTF16_SOURCE<Decoder>)
        {
            const size_t lanes = LeadingLanes(SimpleUnitMask<Encoder>(block), 2);
            if (lanes == 0)
                return 0;
            // The encoders used with a UTF-16 source write one byte for each lane that passes the
            // mask, so lanes counts output bytes here and half the input bytes below.
            out_written = lanes;
            StoreUnits<Encoder>(block, out_p);
            return lanes * 2;
        }
        else
        {
            const bool byteSource = std::is_same_v<Decoder, Latin1Decoder> || std::is_same_v<Decoder, Cp1252Decoder>;
            if constexpr (byteSource && !std::is_same_v<Encoder, Utf8Encoder>)
            {
                // Every Latin-1 byte, and every Windows-1252 byte outside 0x80 to 0x9F,
                // is its own code point; Latin-1 0x80 to 0x9F to Windows-1252 needs the table.
                int special = 0;
                // As signed bytes, 0x80 to 0x9F are -128 to -97 and 0xA0 is -96, so one comparison
                // finds exactly the bytes that need the table; ASCII is positive and never
                // matches.
                if constexpr (std::is_same_v<Decoder, Cp1252Decoder> || std::is_same_v<Encoder, Cp1252Encoder>)
                    special = _mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(static_cast<char>(0xA0))));
                // The lowest set bit is the first special byte: one at position 5 gives a run of
                // five.
                const size_t count = special == 0 ? 16 : static_cast<size_t>(std::countr_zero(static_cast<unsigned>(special)));
                if (count == 0)
                    return 0;
                if constexpr (Encoder::ASCII_WIDTH == 1)
                {
                    // All 16 bytes are stored even for a shorter run. The surplus lies within the
                    // room the caller has checked and is overwritten or left uncounted.
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out_p), block);
                }
                else
                {
                    const __m128i zero = _mm_setzero_si128();
                    // Interleaving with zero turns bytes into 16-bit units. The second half starts
                    // eight units on: at byte 16 for UTF-16 and byte 32 for UTF-32.
                    StoreUnits<Encoder>(_mm_unpacklo_epi8(block, zero), out_p);
                    StoreUnits<Encoder>(_mm_unpackhi_epi8(block, zero), out_p + 8 * Encoder::ASCII_WIDTH);
                }
                out_written = count * Encoder::ASCII_WIDTH;
                return count;
            }
            else
            {
                // One bit for each byte with its top bit set, so an ASCII block gives 0 and the
                // lowest set bit ends the ASCII run.
                const int nonAscii = _mm_movemask_epi8(block);
                if ((nonAscii & 1) == 0)
                {
                    const size_t count = nonAscii == 0 ? 16 : static_cast<size_t>(std::countr_zero(static_cast<unsigned>(nonAscii)));
                    if constexpr (Encoder::ASCII_WIDTH == 1)
                    {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(out_p), block);
                    }
                    else
                    {
                        const __m128i zero = _mm_setzero_si128();
                        StoreUnits<Encoder>(_mm_unpacklo_epi8(block, zero), out_p);
                        StoreUnits<Encoder>(_mm_unpackhi_epi8(block, zero), out_p + 8 * Encoder::ASCII_WIDTH);
                    }
                    out_written = count * Encoder::ASCII_WIDTH;
                    return count;
                }
                if constexpr (IS_UTF8_SOURCE<Decoder> && !std::is_same_v<Encoder, Utf8Encoder>)
                {
                    // Eight two-byte sequences: lead 110xxxxx (at least C2), then 10xxxxxx.
                    const __m128i shape = _mm_cmpeq_epi16(
                        _mm_and_si128(block, _mm_set1_epi16(static_cast<short>(0xC0E0))), _mm_set1_epi16(static_cast<short>(0x80C0)));
                    // Lanes are little-endian, so the lead byte is the low one: C3 A9 loads as
                    // 0xA9C3. The bits 0x1E of the lead are all zero only for C0 and C1, the
                    // overlong leads.
                    const __m128i notOverlong = _mm_xor_si128(
                        _mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(0x1E)), _mm_setzero_si128()), _mm_set1_epi16(-1));
                    // For 0xA9C3 this gives (0x03 << 6) | 0x29 = 0xE9, the code point U+00E9.
                    const __m128i units = _mm_or_si128(
                        _mm_slli_epi16(_mm_and_si128(block, _mm_set1_epi16(0x1F)), 6),
                        _mm_and_si128(_mm_srli_epi16(block, 8), _mm_set1_epi16(0x3F)));
                    // A lane counts only if it is well formed and the encoder can write it
                    // directly; U+0100 going to Latin-1 ends the run here and gets its substitute
                    // in Transcode.
                    const int mask = _mm_movemask_epi8(_mm_and_si128(shape, notOverlong)) & SimpleUnitMask<Encoder>(units);
                    const size_t lanes = LeadingLanes(mask, 2);
                    if (lanes == 0)
                        return 0;
                    const size_t width = std::is_same_v<Encoder, Utf16Encoder> ? 2 : std::is_same_v<Encoder, Utf32Encoder> ? 4 : 1;
                    StoreUnits<Encoder>(units, out_p);
                    out_written = lanes * width;
                    return lanes * 2;
                }
                // Reached when a single-byte source going to UTF-8 starts with a byte from 0x80
                // up: output widths then vary, so the loop in FastRun takes it.
                return 0;
            }
        }
    }

    // The widest output of one block.
    template <class Decoder, class Encoder>
    constexpr size_t VECTOR_BLOCK_OUTPUT = IS_UTF16_SOURCE<Decoder> ? 8 : 16 * Encoder::ASCII_WIDTH;
#endif

    // Converts the leading run of simple characters; returns the input bytes taken.
    // Blocks are tried where an ASCII character could start one; between them,
    // simple characters go one by one until the next ASCII character.
    template <class Decoder, class Encoder, Run Mode>
    size_t FastRun(const u8* in_p, size_t in_n, u8* out_p, size_t in_room, size_t& out_written)
    {
        // i never passes in_n and o never passes in_room, which keeps the unsigned subtractions
        // below from wrapping.
        size_t i = 0;
        size_t o = 0;
        for (;;)
        {
            size_t written = 0;
            size_t taken = 0;
#if KELVO_SICONV_SSE2
            if constexpr (Mode == Run::Vector)
            {
                // The room is tested for the widest output of a block, not for what the run will
                // need, because VectorBlock may store past the run.
                if (in_n - i >= 16 && in_room - o >= VECTOR_BLOCK_OUTPUT<Decoder, Encoder>)
                    taken = VectorBlock<Decoder, Encoder>(in_p + i, out_p + o, written);
            }
#endif
            // Also serves the vector mode, for tails shorter than 16 bytes and for output room too
            // small for a block.
            if (taken == 0)
                taken = AsciiWord<Decoder, Encoder>(in_p + i, in_n - i, out_p + o, in_room - o, written);
            if (taken != 0)
            {
                i += taken;
                o += written;
                continue;
            }
            const size_t start = i;
            while (i < in_n)
            {
                char32_t cp;
                size_t len;
                // Decoder::Simple must come first, as it sets cp and len for the tests after it.
                if (!Decoder::Simple(in_p + i, in_n - i, cp, len) || !Encoder::Simple(cp))
                    break;
                const size_t need = Encoder::Length(cp);
                // Stops without a status. Transcode decodes the same character again, finds the
                // same lack of room and reports SICONV_FULL.
                if (need > in_room - o)
                    break;
                Encoder::Write(cp, out_p + o);
                i += len;
                o += need;
                // Back to the block attempts, since more ASCII is likely to follow. Within a run
                // of other characters, each failed attempt would only cost time.
                if (cp < 0x80)
                    break;
            }
            // Neither a block, a word nor a single character could be taken, which also covers the
            // end of the input.
            if (i == start)
                break;
        }
        out_written = o;
        return i;
    }

    // The transcoder loop: fast runs, then one character through the decoder and the
    // encoder; a character is written whole or not at all.
    template <class Decoder, class Encoder, Run Mode>
    int Transcode(const u8* in_p, size_t in_n, u8* out_p, size_t in_room, int in_flags, size_t& out_consumed, size_t& out_produced)
    {
        // Passed to the decoder only: the final flag decides the fate of an unfinished character,
        // and the strict flag matters to UTF-8 alone.
        const bool final = (in_flags & SICONV_FINAL) != 0;
        const bool strict = (in_flags & SICONV_STRICT_UTF8) != 0;
        size_t i = 0;
        size_t o = 0;
        int status = SICONV_DONE;
        while (i < in_n)
        {
            // The run ends at a character it cannot take, at a lack of room or at the end. Decode
            // handles that one character, and the next turn tries a run again.
            if constexpr (Mode != Run::PerChar)
            {
                size_t written = 0;
                i += FastRun<Decoder, Encoder, Mode>(in_p + i, in_n - i, out_p + o, in_room - o, written);
                o += written;
                if (i == in_n)
                    break;
            }
            char32_t cp;
            size_t len;
            // Decoding comes before the room check, so a character that is cut off reports
            // SICONV_PARTIAL even when the destination is full as well.
            if (!Decoder::Decode(in_p + i, in_n - i, final, strict, cp, len))
            {
                status = SICONV_PARTIAL;
                break;
            }
            const size_t need = Encoder::Length(cp);
            // Neither position has moved yet, so a retry with more room starts at this same
            // character and nothing is written twice.
            if (need > in_room - o)
            {
                status = SICONV_FULL;
                break;
            }
            Encoder::Write(cp, out_p + o);
            o += need;
            i += len;
        }
        out_consumed = i;
        out_produced = o;
        return status;
    }

    // ---------------------------------------------------------------- byte order

    template <Run Mode>
    void SwapUnits(u8* io_p, size_t in_n, size_t in_unit)
    {
        size_t i = 0;
#if KELVO_SICONV_SSE2
        if constexpr (Mode == Run::Vector)
        {
            for (; i + 16 <= in_n; i += 16)
            {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(io_p + i));
                if (in_unit == 4)
                {
                    // For 32-bit units the 16-bit halves change places first, and the byte swap
                    // below completes the reversal: 41 00 00 00 becomes 00 00 41 00 and then 00 00
                    // 00 41.
                    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
                    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(2, 3, 0, 1));
                }
                v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(io_p + i), v);
            }
        }
#endif
        // Takes what the blocks left over, or everything in the scalar modes. Bytes that do not
        // fill a unit stay untouched.
        for (; i + in_unit <= in_n; i += in_unit)
        {
            if (in_unit == 2)
            {
                std::swap(io_p[i], io_p[i + 1]);
            }
            else
            {
                std::swap(io_p[i], io_p[i + 3]);
                std::swap(io_p[i + 1], io_p[i + 2]);
            }
        }
    }

    using RawFn = int (*)(const u8*, size_t, u8*, size_t, int, size_t&, size_t&);

    template <class Decoder, class Encoder, Run Mode, size_t SwapUnit>
    int ToBigEndian(const u8* in_p, size_t in_n, u8* out_p, size_t in_room, int in_flags, size_t& out_consumed, size_t& out_produced)
    {
        const int status = Transcode<Decoder, Encoder, Mode>(in_p, in_n, out_p, in_room, in_flags, out_consumed, out_produced);
        // Runs for any status, because a stopped conversion has valid output too. Only the counted
        // bytes are swapped; they form whole units, and a surrogate pair keeps its high half
        // first.
        SwapUnits<Mode>(out_p, out_produced, SwapUnit);
        return status;
    }

    // A UTF-16BE source runs through the little-endian transcoder on a swapped copy.
    // Every character takes at most four input bytes and yields at least one output
    // byte, so no call can consume more than four times the room: a copy cut a little
    // beyond that always ends the conversion with a full destination, exactly where
    // the whole input would, and repeated calls with small destinations do not copy
    // the whole remaining input each time.
    template <class Encoder, Run Mode>
    int FromBigEndian(const u8* in_p, size_t in_n, u8* out_p, size_t in_room, int in_flags, size_t& out_consumed, size_t& out_produced)
    {
        // Copies up to this many bytes live on the stack; only longer ones allocate.
        constexpr size_t SCRATCH = 1016;
        size_t copyLength = in_n;
        int flags = in_flags;
        // The first test keeps 4 * in_room + 4 from overflowing. With room for 10 bytes and 1000
        // bytes of input, just 44 are copied; the last four ensure that a whole character is still
        // waiting when the room runs out, so the status is SICONV_FULL.
        if (in_room <= (SIZE_MAX - 8) / 4 && in_n > 4 * in_room + 4)
        {
            copyLength = 4 * in_room + 4;
            // The cut is not the end of the input: with the flag left on, a high surrogate at the
            // cut would be taken as unpaired.
            flags &= ~SICONV_FINAL;
        }
        alignas(16) u8 scratch[SCRATCH];
        std::unique_ptr<void, void (*)(void*)> heap(nullptr, &std::free);
        u8* copy = scratch;
        if (copyLength > SCRATCH)
        {
            // MALLOC traces the throw site before it throws std::bad_alloc.
            heap.reset(MALLOC(copyLength));
            copy = static_cast<u8*>(heap.get());
        }
        // The caller's input is const and must keep its byte order, so the swap works on a copy.
        std::memcpy(copy, in_p, copyLength);
        // An odd trailing byte stays as it is: it is not a unit yet.
        SwapUnits<Mode>(copy, copyLength & ~static_cast<size_t>(1), 2);
        // Swapping keeps every offset, so the consumed count for the copy holds for the original
        // source as well.
        const int status = Transcode<Utf16Decoder, Encoder, Mode>(copy, copyLength, out_p, in_room, flags, out_consumed, out_produced);
        {
            ErrnoKeeper keeper;
            // Does nothing when the copy was on the stack.
            heap.reset();
        }
        return status;
    }

    // Chooses the function for one pair at compile time. The pairs that get one must agree with
    // Exists in siconv.cpp: a pair allowed there but null here would make Proc return -1 without
    // moving either position.
    template <int Source, int Destination, Run Mode>
    constexpr RawFn MakeRaw()
    {
        constexpr bool utf8 = Source == SICONV_UTF8;
        constexpr bool utf16le = Source == SICONV_UTF16LE;
        constexpr bool utf16be = Source == SICONV_UTF16BE;
        constexpr bool latin1 = Source == SICONV_LATIN1;
        constexpr bool cp1252 = Source == SICONV_CP1252;
        if constexpr (utf8 || latin1 || cp1252)
        {
            using D = std::conditional_t<utf8, Utf8Decoder, std::conditional_t<latin1, Latin1Decoder, Cp1252Decoder>>;
            // Windows-1252 into UTF-32 is left out, although Latin-1 into UTF-32 exists.
            constexpr bool allowed = Destination != Source && !(cp1252 && (Destination == SICONV_UTF32LE || Destination == SICONV_UTF32BE));
            if constexpr (!allowed)
                return nullptr;
            else if constexpr (Destination == SICONV_UTF8)
                return &Transcode<D, Utf8Encoder, Mode>;
            else if constexpr (Destination == SICONV_UTF16LE)
                return &Transcode<D, Utf16Encoder, Mode>;
            else if constexpr (Destination == SICONV_UTF16BE)
                return &ToBigEndian<D, Utf16Encoder, Mode, 2>;
            else if constexpr (Destination == SICONV_UTF32LE)
                return &Transcode<D, Utf32Encoder, Mode>;
            else if constexpr (Destination == SICONV_UTF32BE)
                return &ToBigEndian<D, Utf32Encoder, Mode, 4>;
            else if constexpr (Destination == SICONV_LATIN1)
                return &Transcode<D, Latin1Encoder, Mode>;
            else
                return &Transcode<D, Cp1252Encoder, Mode>;
        }
        else if constexpr (utf16le || utf16be)
        {
            // Both byte orders share the encoders; the big-endian one differs only in the swapped
            // copy made by FromBigEndian.
            if constexpr (Destination == SICONV_UTF8)
                return utf16le ? &Transcode<Utf16Decoder, Utf8Encoder, Mode> : &FromBigEndian<Utf8Encoder, Mode>;
            else if constexpr (Destination == SICONV_LATIN1)
                return utf16le ? &Transcode<Utf16Decoder, Latin1Encoder, Mode> : &FromBigEndian<Latin1Encoder, Mode>;
            else if constexpr (Destination == SICONV_CP1252)
                return utf16le ? &Transcode<Utf16Decoder, Cp1252Encoder, Mode> : &FromBigEndian<Cp1252Encoder, Mode>;
            else
                return nullptr;
        }
        else
        {
            // UTF-32 is a destination only.
            return nullptr;
        }
    }

    template <Run Mode, int Source, int... Destinations>
    constexpr void FillRow(RawFn (&io_row)[7], std::integer_sequence<int, Destinations...>)
    {
        ((io_row[Destinations] = MakeRaw<Source, Destinations, Mode>()), ...);
    }

    // Indexed [mode][source][destination]; null marks a pair without a transcoder.
    struct RawTable
    {
        RawFn m_fn[3][7][7] = {};
    };

    template <Run Mode, int... Sources>
    constexpr void FillMode(RawFn (&io_mode)[7][7], std::integer_sequence<int, Sources...>)
    {
        (FillRow<Mode, Sources>(io_mode[Sources], std::make_integer_sequence<int, 7>()), ...);
    }

    constexpr RawTable MakeTable()
    {
        RawTable table;
        // The indices 0, 1 and 2 must match the mode numbers that siconv_convert derives from
        // SiconvPath.
        FillMode<Run::PerChar>(table.m_fn[0], std::make_integer_sequence<int, 7>());
        FillMode<Run::Scalar>(table.m_fn[1], std::make_integer_sequence<int, 7>());
        FillMode<Run::Vector>(table.m_fn[2], std::make_integer_sequence<int, 7>());
        return table;
    }

    constexpr RawTable RAW_TABLE = MakeTable();

    // Worst-case output factors: output bytes per four input bytes.
    constexpr uint32_t MAX_OUTPUT_FACTOR[7][7] = {
        {4, 8, 8, 16, 16, 4, 4},
        {6, 4, 4, 8, 8, 2, 2},
        {6, 4, 4, 8, 8, 2, 2},
        {4, 4, 4, 4, 4, 1, 1},
        {4, 4, 4, 4, 4, 1, 1},
        {12, 8, 8, 16, 16, 4, 4},
        {12, 8, 8, 16, 16, 4, 4}};
}

    int siconv_encoding(int in_encodingType)
    {
        // Tested before the range because 96 lies outside 0 to 6; negative numbers and 7 end up as
        // SICONV_NONE.
        if (in_encodingType == 96)
            return SICONV_CP1252;
        if (in_encodingType >= 0 && in_encodingType <= SICONV_CP1252)
            return in_encodingType;
        return SICONV_NONE;
    }

    int siconv_max_output(int in_source, int in_destination, size_t in_length)
    {
        if (in_source < 0 || in_source >= SICONV_NONE || in_destination < 0 || in_destination >= SICONV_NONE)
            return -1;
        // The factors are quarters so that 1.5 stays whole: UTF-16 to UTF-8 has 6, as two bytes
        // can become three, and Windows-1252 to UTF-8 has 12, three bytes for one.
        const uint32_t factor = MAX_OUTPUT_FACTOR[in_source][in_destination];
        // Keeps the product at or below 0xFFFFFFFC, so that adding 3 for the rounding below still
        // fits 32 bits.
        if (in_length > 0xFFFFFFFCu / factor)
            return -1;
        // Rounds up to whole bytes: three bytes of UTF-16 going to UTF-8 give (18 + 3) / 4 = 5.
        return static_cast<int>((static_cast<uint32_t>(in_length) * factor + 3) / 4);
    }

    int siconv_convert(
        int in_source,
        int in_destination,
        const void* in_input,
        size_t in_inputLength,
        void* out_output,
        size_t in_outputLength,
        int in_flags,
        size_t& out_consumed,
        size_t& out_produced,
        SiconvPath in_path)
    {
        // Cleared before any return, since Proc adds both counts to its buffer positions whatever
        // the status is.
        out_consumed = 0;
        out_produced = 0;
        // Has to precede the table lookup, as 7 and negative numbers would index outside it.
        if (in_source < 0 || in_source >= SICONV_NONE || in_destination < 0 || in_destination >= SICONV_NONE)
            return -1;
        const size_t mode = in_path == SiconvPath::PerChar ? 0 : in_path == SiconvPath::Scalar ? 1 : 2;
        const RawFn fn = RAW_TABLE.m_fn[mode][in_source][in_destination];
        if (!fn)
            return -1;
        // The functions behind the table expect at least one byte, and the pointers of an empty
        // range need not be usable. Coming after the lookup, an unsupported pair still gives -1
        // for empty input.
        if (in_inputLength == 0)
            return SICONV_DONE;
        return fn(static_cast<const u8*>(in_input), in_inputLength, static_cast<u8*>(out_output), in_outputLength, in_flags,
            out_consumed, out_produced);
    }
}
