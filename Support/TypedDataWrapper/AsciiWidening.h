#pragma once
// ASCII text into UTF-16LE code units, eight bytes a step: the common case of text (and of
// formatted numbers) bound as SQL_C_WCHAR, where every byte is its own code unit.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kelvo::Support::AsciiWidening
{
    /// The high bit of each byte of a word: set in a word with a byte that is not ASCII.
    inline constexpr std::uint64_t NON_ASCII_BITS = 0x8080808080808080ULL;

    /// The four bytes of in_bytes (the low 32 bits) as four little-endian 16-bit units.
    constexpr std::uint64_t SpreadFour(std::uint64_t in_bytes) noexcept
    {
        std::uint64_t units = in_bytes & 0xFFFFFFFFULL;
        units = (units | (units << 16)) & 0x0000FFFF0000FFFFULL;
        return (units | (units << 8)) & 0x00FF00FF00FF00FFULL;
    }

    /// Writes the eight bytes at in_source as eight UTF-16LE units (16 bytes) at out_target.
    inline void WidenEight(const unsigned char* in_source, unsigned char* out_target) noexcept
    {
#if defined(__SSE2__)
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in_source));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out_target), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
        static_assert(std::endian::native == std::endian::little, "the units are built in a little-endian word");
        std::uint64_t word = 0;
        std::memcpy(&word, in_source, sizeof(word));
        const std::uint64_t low = SpreadFour(word);
        const std::uint64_t high = SpreadFour(word >> 32);
        std::memcpy(out_target, &low, sizeof(low));
        std::memcpy(out_target + 8, &high, sizeof(high));
#endif
    }

    /// The leading ASCII bytes of the in_count bytes at in_source, counted and, with WIDEN,
    /// widened into UTF-16LE units at out_target (two bytes each, nothing after them).
    template <bool WIDEN>
    inline std::size_t TakeAsciiPrefix(
        const unsigned char* in_source,
        std::size_t in_count,
        unsigned char* out_target) noexcept
    {
        std::size_t i = 0;
        for (; i + 8 <= in_count; i += 8)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, in_source + i, sizeof(word));
            if (0 != (word & NON_ASCII_BITS))
            {
                break;
            }
            if constexpr (WIDEN)
            {
                WidenEight(in_source + i, out_target + 2 * i);
            }
        }
        for (; (i < in_count) && (in_source[i] < 0x80); ++i)
        {
            if constexpr (WIDEN)
            {
                out_target[2 * i] = in_source[i];
                out_target[2 * i + 1] = 0;
            }
        }
        return i;
    }

    /// Widens the leading ASCII bytes of the in_count bytes at in_source into UTF-16LE units
    /// at out_target and returns how many there were: in_count, or the index of the first
    /// byte that is not ASCII.
    inline std::size_t WidenAsciiPrefix(
        const unsigned char* in_source,
        std::size_t in_count,
        unsigned char* out_target) noexcept
    {
        return TakeAsciiPrefix<true>(in_source, in_count, out_target);
    }

    /// The number of leading ASCII bytes of the in_count bytes at in_source.
    inline std::size_t CountAsciiPrefix(const unsigned char* in_source, std::size_t in_count) noexcept
    {
        return TakeAsciiPrefix<false>(in_source, in_count, nullptr);
    }
}
