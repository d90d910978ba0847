/*
 * Computes two 32-bit hashes of a byte string and keeps no state between calls. CityHash32 sends
 * inputs of up to 24 bytes to one of three helpers chosen by length, and runs longer ones through
 * a loop over 20-byte blocks after mixing in the last 20 bytes. The helpers feed 32-bit words
 * through Mur one after another and finish with Fmix. Fnv1a32 works byte by byte and can go on
 * from an earlier result.
 */
#include "Support/Slick/CityHash.h"

#include <cstring>
#include <utility>

namespace Kelvo
{
    namespace
    {
        constexpr std::uint32_t C1 = 0xcc9e2d51u;
        constexpr std::uint32_t C2 = 0x1b873593u;

        // Copies through memcpy because in_p may have any alignment; a direct 32-bit load from an
        // odd address would be undefined behaviour.
        std::uint32_t Fetch32(const std::uint8_t* in_p)
        {
            std::uint32_t value;
            std::memcpy(&value, in_p, sizeof(value));
            return value; // little-endian platform
        }

        // Rotates right. Shift 0 is handled apart, since the left shift by 32 it would otherwise
        // need is undefined for a 32-bit type.
        std::uint32_t Rotate32(std::uint32_t in_value, int in_shift)
        {
            return (0 == in_shift) ? in_value : ((in_value >> in_shift) | (in_value << (32 - in_shift)));
        }

        std::uint32_t Fmix(std::uint32_t in_h)
        {
            std::uint32_t h = in_h;
            h ^= h >> 16;
            h *= 0x85ebca6bu;
            h ^= h >> 13;
            h *= 0xc2b2ae35u;
            h ^= h >> 16;
            return h;
        }

        std::uint32_t Mur(std::uint32_t in_a, std::uint32_t in_h)
        {
            std::uint32_t a = in_a * C1;
            a = Rotate32(a, 17);
            a *= C2;
            std::uint32_t h = in_h ^ a;
            h = Rotate32(h, 19);
            return h * 5 + 0xe6546b64u;
        }

        // Takes each byte as signed, so 0xFF enters the sum as -1. With length 0 the loop is
        // skipped and the result depends only on the start values b = 0 and c = 9.
        std::uint32_t Hash32Len0to4(const std::uint8_t* in_s, std::size_t in_len)
        {
            std::uint32_t b = 0;
            std::uint32_t c = 9;
            for (std::size_t i = 0; i < in_len; ++i)
            {
                const std::int8_t v = static_cast<std::int8_t>(in_s[i]);
                b = b * C1 + static_cast<std::uint32_t>(v);
                c ^= b;
            }
            return Fmix(Mur(b, Mur(static_cast<std::uint32_t>(in_len), c)));
        }

        std::uint32_t Hash32Len5to12(const std::uint8_t* in_s, std::size_t in_len)
        {
            const std::uint32_t len = static_cast<std::uint32_t>(in_len);
            std::uint32_t a = len;
            std::uint32_t b = len * 5;
            std::uint32_t c = 9;
            const std::uint32_t d = b;
            a += Fetch32(in_s);
            b += Fetch32(in_s + in_len - 4);
            // The offset is 0 for lengths 5 to 7 and 4 for 8 to 12, so the read ends within the
            // input: length 8 reads bytes 4 to 7.
            c += Fetch32(in_s + ((in_len >> 1) & 4));
            return Fmix(Mur(c, Mur(b, Mur(a, d))));
        }

        // The six reads overlap so that they cover every byte of 13 to 24. For length 13 they
        // start at 2, 4, 5, 6, 0 and 9, and the last one ends exactly at byte 12.
        std::uint32_t Hash32Len13to24(const std::uint8_t* in_s, std::size_t in_len)
        {
            const std::uint32_t a = Fetch32(in_s - 4 + (in_len >> 1));
            const std::uint32_t b = Fetch32(in_s + 4);
            const std::uint32_t c = Fetch32(in_s + in_len - 8);
            const std::uint32_t d = Fetch32(in_s + (in_len >> 1));
            const std::uint32_t e = Fetch32(in_s);
            const std::uint32_t f = Fetch32(in_s + in_len - 4);
            const std::uint32_t h = static_cast<std::uint32_t>(in_len);
            return Fmix(Mur(f, Mur(e, Mur(d, Mur(c, Mur(b, Mur(a, h)))))));
        }
    }

    std::uint32_t CityHash32(const void* in_data, std::size_t in_length)
    {
        const std::uint8_t* s = static_cast<const std::uint8_t*>(in_data);
        const std::size_t len = in_length;
        if (len <= 24)
        {
            return (len <= 12) ? ((len <= 4) ? Hash32Len0to4(s, len) : Hash32Len5to12(s, len)) : Hash32Len13to24(s, len);
        }
        std::uint32_t h = static_cast<std::uint32_t>(len);
        std::uint32_t g = C1 * h;
        std::uint32_t f = g;
        const std::uint32_t a0 = Rotate32(Fetch32(s + len - 4) * C1, 17) * C2;
        const std::uint32_t a1 = Rotate32(Fetch32(s + len - 8) * C1, 17) * C2;
        const std::uint32_t a2 = Rotate32(Fetch32(s + len - 16) * C1, 17) * C2;
        const std::uint32_t a3 = Rotate32(Fetch32(s + len - 12) * C1, 17) * C2;
        const std::uint32_t a4 = Rotate32(Fetch32(s + len - 20) * C1, 17) * C2;
        h ^= a0;
        h = Rotate32(h, 19);
        h = h * 5 + 0xe6546b64u;
        h ^= a2;
        h = Rotate32(h, 19);
        h = h * 5 + 0xe6546b64u;
        g ^= a1;
        g = Rotate32(g, 19);
        g = g * 5 + 0xe6546b64u;
        g ^= a3;
        g = Rotate32(g, 19);
        g = g * 5 + 0xe6546b64u;
        f += a4;
        f = Rotate32(f, 19);
        f = f * 5 + 0xe6546b64u;
        // Counts the blocks so that the loop and the tail together cover the input: 40 bytes give
        // 39 / 20 = 1 round plus the tail, 41 give 2. It is at least 1 here, as the do-while
        // needs.
        std::size_t iterations = (len - 1) / 20;
        do
        {
            const std::uint32_t b0 = Rotate32(Fetch32(s) * C1, 17) * C2;
            const std::uint32_t b1 = Fetch32(s + 4);
            const std::uint32_t b2 = Rotate32(Fetch32(s + 8) * C1, 17) * C2;
            const std::uint32_t b3 = Rotate32(Fetch32(s + 12) * C1, 17) * C2;
            const std::uint32_t b4 = Fetch32(s + 16);
            h ^= b0;
            h = Rotate32(h, 18);
            h = h * 5 + 0xe6546b64u;
            f += b1;
            f = Rotate32(f, 19);
            f = f * C1;
            g += b2;
            g = Rotate32(g, 18);
            g = g * 5 + 0xe6546b64u;
            h ^= b3 + b1;
            h = Rotate32(h, 19);
            h = h * 5 + 0xe6546b64u;
            g ^= b4;
            g = __builtin_bswap32(g) * 5;
            h += b4 * 5;
            h = __builtin_bswap32(h);
            f += b0;
            // The two swaps rotate the three states: f takes the old g, g the old h and h the old
            // f.
            std::swap(f, h);
            std::swap(f, g);
            s += 20;
        } while (--iterations != 0);
        g = Rotate32(g, 11) * C1;
        g = Rotate32(g, 17) * C1;
        f = Rotate32(f, 11) * C1;
        f = Rotate32(f, 17) * C1;
        h = Rotate32(h + g, 19);
        h = h * 5 + 0xe6546b64u;
        h = Rotate32(h, 17) * C1;
        h = Rotate32(h + f, 19);
        h = h * 5 + 0xe6546b64u;
        h = Rotate32(h, 17) * C1;
        return h;
    }

    // Empty input returns in_basis unchanged. Hashing one piece and passing the result as the
    // basis for the next gives the same value as hashing both joined.
    std::uint32_t Fnv1a32(const void* in_data, std::size_t in_length, std::uint32_t in_basis)
    {
        const std::uint8_t* bytes = static_cast<const std::uint8_t*>(in_data);
        std::uint32_t hash = in_basis;
        for (std::size_t i = 0; i < in_length; ++i)
        {
            hash = (hash ^ bytes[i]) * 16777619u;
        }
        return hash;
    }
}
