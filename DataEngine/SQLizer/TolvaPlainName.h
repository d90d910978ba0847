#pragma once
// The dialect's quoting of a plain name, shared by the generator, which writes names as it
// reads them, and the kept table columns, whose names are quoted once for every statement.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Kelvo::Tolva
{
    /// Writes the name between backquotes at io_at, when it fits before in_end and is
    /// ASCII and holds no backquote or NUL (the general quoting's plain case: nothing
    /// inside it changes), read straight from its units (UTF-16 ones with no UTF-8 copy
    /// first); the end of what was written, or null (what was written is no name). Made
    /// in line: it is a few instructions per name, as many as a call.
    template <typename TUnit>
    [[gnu::always_inline]] inline char* WriteIfPlainName(const TUnit* in_units, std::size_t in_length, char* io_at, const char* in_end)
    {
        if ((nullptr == in_units) || (in_length + 2 > static_cast<std::size_t>(in_end - io_at)))
        {
            return nullptr;
        }
        *io_at++ = '`';
        std::size_t i = 0;
        if constexpr (1 == sizeof(TUnit))
        {
            // A byte name eight bytes a step: a byte of 0x80 or more, a backquote or a NUL
            // in the word is found by a few operations on the word (with no high byte,
            // a byte of a word less one per byte borrows exactly where the byte is zero).
            constexpr std::uint64_t ONES = 0x0101010101010101ULL;
            constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
            constexpr std::uint64_t BACKQUOTES = ONES * static_cast<unsigned char>('`');
            for (; i + sizeof(std::uint64_t) <= in_length; i += sizeof(std::uint64_t))
            {
                std::uint64_t word;
                std::memcpy(&word, in_units + i, sizeof(word));
                const std::uint64_t quotes = word ^ BACKQUOTES;
                if (0 != ((word | ((word - ONES) & ~word) | ((quotes - ONES) & ~quotes)) & HIGHS))
                {
                    return nullptr;
                }
                std::memcpy(io_at, &word, sizeof(word));
                io_at += sizeof(word);
            }
        }
        for (; i < in_length; ++i)
        {
            const auto unit = static_cast<std::make_unsigned_t<TUnit>>(in_units[i]);
            if ((unit >= 0x80) || ('`' == unit) || (0 == unit))
            {
                return nullptr;
            }
            *io_at++ = static_cast<char>(unit);
        }
        *io_at++ = '`';
        return io_at;
    }
}
