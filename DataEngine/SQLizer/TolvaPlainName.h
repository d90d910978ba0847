#pragma once
// The dialect's quoting of a plain name, shared by the generator, which writes names as it
// reads them, and the kept table columns, whose names are quoted once for every statement.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace Kelvo::Tolva
{
    namespace PlainNameImpl
    {
        /// The byte repeated over the word.
        template <typename TWord>
        constexpr TWord Repeated(unsigned char in_byte)
        {
            return static_cast<TWord>(static_cast<TWord>(~TWord{0}) / 0xFF * in_byte);
        }

        /// Whether no byte of the word is 0x80 or more, a backquote or a NUL, in a few
        /// operations on the word (with no high byte, a byte of a word less one per byte
        /// borrows exactly where the byte is zero).
        template <typename TWord>
        [[gnu::always_inline]] inline bool IsPlainWord(TWord in_word)
        {
            constexpr TWord ONES = Repeated<TWord>(0x01);
            constexpr TWord HIGHS = Repeated<TWord>(0x80);
            constexpr TWord BACKQUOTES = Repeated<TWord>(static_cast<unsigned char>('`'));
            const TWord quotes = in_word ^ BACKQUOTES;
            return 0 == ((in_word | ((in_word - ONES) & ~in_word) | ((quotes - ONES) & ~quotes)) & HIGHS);
        }

        /// The first and the last word of a text of sizeof(TWord) to twice as many bytes,
        /// which overlap for a shorter one, copied to io_at; the two words. (A function of its
        /// own rather than a lambda over the caller's names, whose addresses the compiler
        /// kept on the stack at every call.)
        template <typename TWord>
        [[gnu::always_inline]] inline std::pair<TWord, TWord> MoveOverlapping(const char* in_text, std::size_t in_length, char* io_at)
        {
            TWord head;
            TWord tail;
            std::memcpy(&head, in_text, sizeof(head));
            std::memcpy(&tail, in_text + in_length - sizeof(tail), sizeof(tail));
            std::memcpy(io_at, &head, sizeof(head));
            std::memcpy(io_at + in_length - sizeof(tail), &tail, sizeof(tail));
            return {head, tail};
        }

        /// MoveOverlapping, and whether both words are plain (what was written is no name
        /// otherwise).
        template <typename TWord>
        [[gnu::always_inline]] inline bool CopyIfPlainWords(const char* in_units, std::size_t in_length, char* io_at)
        {
            const auto [head, tail] = MoveOverlapping<TWord>(in_units, in_length, io_at);
            return IsPlainWord(head) && IsPlainWord(tail);
        }
    }

    /// The longest name WriteIfShortPlainName writes.
    constexpr std::size_t SHORT_PLAIN_NAME = 16;

    /// WriteIfPlainName for a byte name of 1 to SHORT_PLAIN_NAME bytes, whose room the caller
    /// has made sure of: a few moves and tests of whole words, no loop (a select item's
    /// alias, a correlation name and most column names are this short).
    [[gnu::always_inline]] inline char* WriteIfShortPlainName(const char* in_units, std::size_t in_length, char* io_at)
    {
        using namespace PlainNameImpl;
        *io_at++ = '`';
        bool isPlain;
        if (in_length >= sizeof(std::uint64_t))
        {
            isPlain = CopyIfPlainWords<std::uint64_t>(in_units, in_length, io_at);
        }
        else if (in_length >= sizeof(std::uint32_t))
        {
            isPlain = CopyIfPlainWords<std::uint32_t>(in_units, in_length, io_at);
        }
        else
        {
            // One to three bytes: the first, the middle and the last are all of them.
            const char first = in_units[0];
            const char middle = in_units[in_length / 2];
            const char last = in_units[in_length - 1];
            io_at[0] = first;
            io_at[in_length / 2] = middle;
            io_at[in_length - 1] = last;
            // Tested as one word, with a plain byte in the fourth place.
            const std::uint32_t word = static_cast<std::uint32_t>(static_cast<unsigned char>(first)) |
                                       (static_cast<std::uint32_t>(static_cast<unsigned char>(middle)) << 8) |
                                       (static_cast<std::uint32_t>(static_cast<unsigned char>(last)) << 16) |
                                       (static_cast<std::uint32_t>('x') << 24);
            isPlain = IsPlainWord(word);
        }
        if (!isPlain)
        {
            return nullptr;
        }
        io_at[in_length] = '`';
        return io_at + in_length + 1;
    }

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
            // A byte name eight bytes a step.
            for (; i + sizeof(std::uint64_t) <= in_length; i += sizeof(std::uint64_t))
            {
                std::uint64_t word;
                std::memcpy(&word, in_units + i, sizeof(word));
                if (!PlainNameImpl::IsPlainWord(word))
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
