#pragma once

#include <cstddef>
#include <cstdint>

namespace Kelvo
{
    /// Longest code the byte-oriented Huffman coder uses; deeper trees are declined.
    inline constexpr std::uint32_t HUFFMAN_MAX_CODE_LENGTH = 17;

    /// Encodes in_length (> 0) bytes into a canonical Huffman stream at out_buffer, which
    /// holds in_capacity bytes. Returns the end of the stream; when coding does not pay
    /// (huffiness 0, a tree deeper than 17, a stream not under huffiness percent of the input,
    /// or a stream that does not fit the capacity) it returns out_buffer + in_length, so that
    /// a caller keeping the stream only when it is shorter than the input falls back to the
    /// plain bytes. Stream: a 32-bit mask of occupied groups of eight byte values, one mask
    /// byte per occupied group, one code length per occurring value, then the codes packed
    /// from bit 0 upward; one distinct value gives the 5-byte form "mask 0, the byte".
    std::uint8_t* enhuff(
        std::uint8_t* out_buffer,
        std::size_t in_capacity,
        const std::uint8_t* in_input,
        std::uint32_t in_length,
        int in_huffiness);

    /// Assigns canonical codes (shorter first, ties by value), bit-reversed so that they can
    /// be emitted least significant bit first, to the values in_lo..in_hi whose length is not
    /// 0. Lengths must satisfy the Kraft inequality.
    void canonic(const std::uint8_t* in_codeLengths, std::uint32_t* out_codes, std::uint32_t in_lo, std::uint32_t in_hi);

    /// Expands a stream into exactly in_outLength bytes. Returns the position just after the
    /// consumed stream, or null when the stream is malformed (lengths that do not form a
    /// complete prefix code, a length above 17, too little input): nothing is read or written
    /// outside the two buffers. errno is preserved.
    const std::uint8_t* dehuff(
        std::uint8_t* out_buffer,
        std::size_t in_outLength,
        const std::uint8_t* in_input,
        std::size_t in_inputLength);
}
