/*
 * Compresses a byte string with a canonical Huffman code and expands it again. enhuff counts the
 * bytes, lets HuffmanTree find a code length for each, checks that the result is worth its header,
 * asks canonic for the codes and packs them. Only the lengths go into the stream: dehuff reads
 * them through HuffmanDecoder, runs the same canonic and turns the codes into a lookup table. Both
 * directions therefore depend on canonic giving identical codes for identical lengths.
 * BuildDecoderTable has to succeed before Decode is called, because it sets the table, mask and
 * state that Decode reads.
 */
#include "Support/Slick/Huffman.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Support/Assertions.h"
#include "tools/kelvo_trace.h"

namespace Kelvo
{
    namespace
    {
        constexpr std::uint32_t HEADER_MASK_BYTES = 4;

        // Mirrors the low in_length bits: 110 with length 3 becomes 011. The stream is read from
        // bit 0 upward, so the first bit of a code has to be its lowest bit for the table lookup
        // to work.
        std::uint32_t ReverseBits(std::uint32_t in_code, std::uint32_t in_length)
        {
            std::uint32_t reversed = 0;
            for (std::uint32_t bit = 0; bit < in_length; ++bit)
            {
                reversed = (reversed << 1) | ((in_code >> bit) & 1u);
            }
            return reversed;
        }

        void PutLE32(std::uint8_t* out_bytes, std::uint32_t in_value)
        {
            for (int i = 0; i < 4; ++i)
            {
                out_bytes[i] = static_cast<std::uint8_t>(in_value >> (8 * i));
            }
        }

        /// Min-heap of tree nodes keyed by their counts: byte values are nodes 0..255,
        /// internal nodes 256 on. Equal counts rise above their parent when inserted, and a
        /// descending hole prefers the right child on ties.
        class HuffmanTree
        {
        public:
            /// Builds the tree over the occurring values and writes each value's depth.
            void Build(const std::uint32_t* in_counts, std::uint32_t in_lo, std::uint32_t in_hi, std::uint8_t* out_lengths)
            {
                // Internal nodes take numbers from 256 on, so with at most 256 values and 255
                // merges the highest is 510, within the arrays of 512.
                std::uint32_t nextNode = 256;
                for (std::uint32_t value = in_lo; value <= in_hi; ++value)
                {
                    m_count[value] = in_counts[value];
                    if (0 != in_counts[value])
                    {
                        SiftUp(m_size++, value);
                    }
                }
                while (m_size > 1)
                {
                    // Takes the two nodes with the smallest counts. The first, x, is removed by
                    // letting the hole sink and putting the last entry into it; the second, y,
                    // stays at the root and is then replaced by the merged node, so each round
                    // shrinks the heap by one.
                    const std::uint32_t x = m_heap[0];
                    const std::uint32_t last = m_heap[--m_size];
                    SiftUp(DescendHole(m_size), last);
                    const std::uint32_t y = m_heap[0];
                    const std::uint32_t node = nextNode++;
                    m_count[node] = m_count[x] + m_count[y];
                    m_parent[x] = node;
                    m_parent[y] = node;
                    SiftUp(DescendHole(m_size), node);
                }
                // The one node left is the root. enhuff calls this only with two or more occurring
                // values, so every depth is at least 1 and no code is empty.
                const std::uint32_t root = m_heap[0];
                for (std::uint32_t value = in_lo; value <= in_hi; ++value)
                {
                    if (0 == in_counts[value])
                    {
                        continue;
                    }
                    std::uint32_t depth = 0;
                    // Climbs the parent links to the root. For counts 5, 2 and 1 the values
                    // counted 2 and 1 merge first into 3, then with 5, which gives the depths 1, 2
                    // and 2.
                    for (std::uint32_t node = value; node != root; node = m_parent[node])
                    {
                        ++depth;
                    }
                    // Depths beyond 255 cannot occur with 32-bit counts (a Fibonacci tree of
                    // that depth needs far larger counts); the cap only keeps the byte honest.
                    out_lengths[value] = static_cast<std::uint8_t>(depth > 255 ? 255 : depth);
                }
            }

        private:
            /// Lets the hole at the root descend over the first in_entries entries and
            /// returns where it stops.
            std::uint32_t DescendHole(std::uint32_t in_entries)
            {
                std::uint32_t hole = 0;
                for (;;)
                {
                    const std::uint32_t left = 2 * hole + 1;
                    const std::uint32_t right = left + 1;
                    if (left >= in_entries)
                    {
                        return hole;
                    }
                    const std::uint32_t child =
                        ((right >= in_entries) || (m_count[m_heap[left]] < m_count[m_heap[right]])) ? left : right;
                    m_heap[hole] = m_heap[child];
                    hole = child;
                }
            }

            void SiftUp(std::uint32_t in_hole, std::uint32_t in_node)
            {
                std::uint32_t hole = in_hole;
                while (hole > 0)
                {
                    const std::uint32_t parent = (hole - 1) / 2;
                    // Only a strictly smaller parent stops the climb. The tie rules decide between
                    // trees of equal cost, so another comparison can change the code lengths and
                    // the bytes that enhuff writes, though the decoder would still read them.
                    if (m_count[m_heap[parent]] < m_count[in_node])
                    {
                        break;
                    }
                    m_heap[hole] = m_heap[parent];
                    hole = parent;
                }
                m_heap[hole] = in_node;
            }

            // Internal nodes hold sums of 32-bit counts, which need 64 bits to stay clear of
            // overflow.
            std::array<std::uint64_t, 512> m_count{};
            std::array<std::uint32_t, 512> m_parent{};
            std::array<std::uint32_t, 512> m_heap{};
            std::uint32_t m_size = 0;
        };

        /// Expands one stream; every read stays within the input and every write within the
        /// output.
        class HuffmanDecoder
        {
        public:
            HuffmanDecoder(std::uint8_t* out_buffer, std::size_t in_outLength, const std::uint8_t* in_input, std::size_t in_inputLength) :
                m_inp(in_input),
                m_inpEnd(in_input + in_inputLength),
                m_out(out_buffer),
                m_outEnd(out_buffer + in_outLength)
            {
            }

            /// Reads the header and builds the lookup table: false on a malformed header;
            /// true with m_state 2 when the single-value form already filled the output.
            bool BuildDecoderTable()
            {
                const std::size_t available = static_cast<std::size_t>(m_inpEnd - m_inp);
                if (available < HEADER_MASK_BYTES)
                {
                    KELVO_TRACE(1, "Couldn't read lengthMaskL1 (only %zu bytes available)", available);
                    return false;
                }
                std::uint32_t maskL1 = 0;
                for (std::uint32_t i = 0; i < HEADER_MASK_BYTES; ++i)
                {
                    maskL1 |= std::uint32_t(m_inp[i]) << (8 * i);
                }
                m_inp += HEADER_MASK_BYTES;
                // A mask of 0 is the form for one repeated byte: the fifth byte fills the whole
                // output, and state 2 tells Decode that nothing is left to do.
                if (0 == maskL1)
                {
                    if (m_inp >= m_inpEnd)
                    {
                        KELVO_TRACE(1, "%s", "Couldn't read single repeated byte");
                        return false;
                    }
                    std::memset(m_out, *m_inp++, static_cast<std::size_t>(m_outEnd - m_out));
                    m_out = m_outEnd;
                    m_state = 2;
                    return true;
                }
                if (m_out == m_outEnd)
                {
                    KELVO_TRACE(1, "%s", "outlen was 0 w/ non-zero lengthMaskL1?");
                    return false;
                }
                std::array<std::uint8_t, 32> maskL2{};
                for (std::uint32_t group = 0; group < 32; ++group)
                {
                    if (0 == (maskL1 & (1u << group)))
                    {
                        continue;
                    }
                    if (m_inp >= m_inpEnd)
                    {
                        KELVO_TRACE(1, "%s", "Couldn't read lengthMaskL2");
                        return false;
                    }
                    maskL2[group] = *m_inp++;
                    if (0 == maskL2[group])
                    {
                        KELVO_TRACE(1, "%s", "mask of 0?");
                        return false;
                    }
                }
                if (m_inp >= m_inpEnd)
                {
                    KELVO_TRACE(1, "%s", "Not enough input");
                    return false;
                }
                std::array<std::uint8_t, 256> lengths{};
                std::uint32_t lo = 256;
                std::uint32_t hi = 0;
                std::uint32_t symbols = 0;
                // A complete prefix code fills exactly 2^17 slots of the longest length.
                std::uint64_t kraft = 0;
                for (std::uint32_t value = 0; value < 256; ++value)
                {
                    if (0 == (maskL2[value >> 3] & (1u << (value & 7))))
                    {
                        continue;
                    }
                    if (m_inp >= m_inpEnd)
                    {
                        KELVO_TRACE(1, "%s", "Couldn't read codelen");
                        return false;
                    }
                    const std::uint8_t length = *m_inp++;
                    if (0 == length)
                    {
                        KELVO_TRACE(1, "%s", "codelen of 0?");
                        return false;
                    }
                    if (length > HUFFMAN_MAX_CODE_LENGTH)
                    {
                        KELVO_TRACE(1, "maxlen == %u > MaxCodeLen == %u!", unsigned(length), HUFFMAN_MAX_CODE_LENGTH);
                        return false;
                    }
                    lengths[value] = length;
                    m_maxlen = (length > m_maxlen) ? length : m_maxlen;
                    lo = (value < lo) ? value : lo;
                    hi = value;
                    ++symbols;
                    // A code of length n takes 2^(17 - n) slots. Lengths 1, 2 and 2 give 65536 +
                    // 32768 + 32768 = 131072, which is 2^17 and so complete.
                    kraft += std::uint64_t(1) << (HUFFMAN_MAX_CODE_LENGTH - length);
                }
                if (0 == symbols)
                {
                    KELVO_TRACE(1, "%s", "No symbols present");
                    return false;
                }
                // Demanding equality does two jobs. A larger sum would make codes collide; a
                // smaller one would leave table slots at 0, and an entry of length 0 makes the
                // decoding loop emit bytes without using up any bits.
                if (kraft != (std::uint64_t(1) << HUFFMAN_MAX_CODE_LENGTH))
                {
                    KELVO_TRACE(1, "Code lengths are not a complete prefix code (%llu of %llu)",
                                static_cast<unsigned long long>(kraft),
                                static_cast<unsigned long long>(std::uint64_t(1) << HUFFMAN_MAX_CODE_LENGTH));
                    return false;
                }
                std::array<std::uint32_t, 256> codes{};
                canonic(lengths.data(), codes.data(), lo, hi);
                const std::uint32_t tableSize = 1u << m_maxlen;
                // Codes of up to 8 bits fit the 256-entry member array; longer ones need up to
                // 2^17 entries and go to the vector, whose allocation may throw.
                if (m_maxlen <= 8)
                {
                    m_table = m_stackTable.data();
                }
                else
                {
                    m_heapTable.assign(tableSize, 0);
                    m_table = m_heapTable.data();
                }
                m_mask = tableSize - 1;
                for (std::uint32_t value = lo; value <= hi; ++value)
                {
                    const std::uint32_t length = lengths[value];
                    if (0 == length)
                    {
                        continue;
                    }
                    // The high byte holds the value and the low byte its code length.
                    const std::uint16_t entry = static_cast<std::uint16_t>((value << 8) | length);
                    // The code fills the low bits of the index, and whatever follows it in the
                    // stream fills the bits above. Every index with those low bits thus gets the
                    // entry: code 01 of length 2 in an 8-entry table goes to 1 and 5.
                    for (std::uint32_t index = codes[value]; index < tableSize; index += (1u << length))
                    {
                        m_table[index] = entry;
                    }
                }
                m_state = 1;
                return true;
            }

            /// The position after the stream, or null.
            const std::uint8_t* Decode()
            {
                if (2 == m_state)
                {
                    return m_inp;
                }
                // The fast loop covers codes of at most 8 bits and leaves the tail of the output
                // or input to the checked loop below, which carries on from the same position and
                // bit buffer.
                if (m_maxlen <= 8)
                {
                    DecodeFast();
                }
                while (m_out < m_outEnd)
                {
                    // A refill is needed only when the longest code might not fit in the buffered
                    // bits. Near the end of the input the buffer can stay shorter than that, and
                    // the zero bits above it still index a table entry.
                    if (m_bitCount < m_maxlen)
                    {
                        Refill();
                    }
                    const std::uint16_t entry = m_table[m_bits & m_mask];
                    const std::uint32_t length = entry & 0xFFu;
                    // An entry longer than the bits left means the stream stops in the middle of a
                    // code. The index was padded with zeros in that case, so the entry's value
                    // must not be used.
                    if (length > m_bitCount)
                    {
                        if (m_inp >= m_inpEnd)
                        {
                            KELVO_TRACE(1, "Ran out of input before extracting all expected output (%zu bytes remaining)",
                                        static_cast<std::size_t>(m_outEnd - m_out));
                        }
                        else
                        {
                            KELVO_TRACE(1, "Needed %u bits, had %u", length, m_bitCount);
                        }
                        return nullptr;
                    }
                    *m_out++ = static_cast<std::uint8_t>(entry >> 8);
                    m_bits >>= length;
                    m_bitCount -= length;
                }
                KELVO_ASSERT(m_inp <= m_inpEnd);
                m_state = 2;
                // Refill reads ahead, so whole unused bytes are handed back. After 20 bits of
                // codes with 64 bits loaded, 44 are left: 5 bytes go back and the stream ends
                // after 3 bytes, its last 4 bits being padding.
                return m_inp - (m_bitCount / 8);
            }

        private:
            void Refill()
            {
                // Loads bytes while at least 8 bits are free, so the buffer ends with 57 to 64
                // bits unless the input runs out.
                while ((m_bitCount <= 56) && (m_inp < m_inpEnd))
                {
                    m_bits |= std::uint64_t(*m_inp++) << m_bitCount;
                    m_bitCount += 8;
                }
            }

            /// Whole groups of symbols per refill, only while the output has room for the
            /// whole group and the buffer holds enough bits for its longest codes.
            void DecodeFast()
            {
                // 57 is the least a refill leaves while input remains, so this many of the longest
                // codes fit without another check: 7 codes of 8 bits, or 11 of 5 bits.
                // BuildDecoderTable guarantees an m_maxlen of 1 or more.
                const std::uint32_t group = 57 / m_maxlen;
                while ((static_cast<std::size_t>(m_outEnd - m_out) >= group) && (m_inpEnd - m_inp >= 8))
                {
                    Refill();
                    if (m_bitCount < group * m_maxlen)
                    {
                        return;
                    }
                    for (std::uint32_t i = 0; i < group; ++i)
                    {
                        const std::uint16_t entry = m_table[m_bits & m_mask];
                        *m_out++ = static_cast<std::uint8_t>(entry >> 8);
                        m_bits >>= (entry & 0xFFu);
                        m_bitCount -= (entry & 0xFFu);
                    }
                }
            }

            const std::uint8_t* m_inp;
            const std::uint8_t* const m_inpEnd;
            std::uint8_t* m_out;
            std::uint8_t* const m_outEnd;
            std::uint32_t m_maxlen = 0;
            // Bits not yet decoded, the next one lowest; everything above m_bitCount is 0.
            std::uint64_t m_bits = 0;
            std::uint32_t m_bitCount = 0;
            std::array<std::uint16_t, 256> m_stackTable{};
            std::vector<std::uint16_t> m_heapTable;
            std::uint16_t* m_table = nullptr;
            std::uint32_t m_mask = 0;
            // 0 before the table exists, 1 with the table ready, 2 when the output is complete.
            int m_state = 0;
        };
    }

    // Gives codes in rising order within each length. Lengths 1, 2 and 2 yield the codes 0, 10 and
    // 11, stored mirrored as 0, 01 and 11. Encoder and decoder both call this, so a change in the
    // order would make existing streams unreadable.
    void canonic(const std::uint8_t* in_codeLengths, std::uint32_t* out_codes, std::uint32_t in_lo, std::uint32_t in_hi)
    {
        std::array<std::uint32_t, 257> lengthCount{};
        for (std::uint32_t value = in_lo; value <= in_hi; ++value)
        {
            ++lengthCount[in_codeLengths[value]];
        }
        // Values that do not occur have length 0 and must not take up codes, so their count is
        // dropped before the running sum.
        lengthCount[0] = 0;
        std::array<std::uint32_t, 257> nextCode{};
        std::uint32_t code = 0;
        for (std::uint32_t length = 1; length < 257; ++length)
        {
            // The first code of a length follows the last one of the length before, with a 0 bit
            // appended: after one code of length 1, length 2 starts at (0 + 1) * 2 = 2, binary 10.
            code = (code + lengthCount[length - 1]) << 1;
            nextCode[length] = code;
        }
        const bool dump = KELVO_TRACE_ENABLED() && (kelvo_trace_level() >= 3);
        if (dump)
        {
            KELVO_TRACE(3, "<codelens[%02X..%02X]:", in_lo, in_hi);
        }
        for (std::uint32_t value = in_lo; value <= in_hi; ++value)
        {
            const std::uint32_t length = in_codeLengths[value];
            if (0 == length)
            {
                continue;
            }
            out_codes[value] = ReverseBits(nextCode[length]++, length);
            if (dump)
            {
                KELVO_TRACE(3, "   %02X '%c' %4u %04X", value, ((value >= 0x20) && (value < 0x7F)) ? int(value) : '.',
                            length, out_codes[value]);
            }
        }
    }

    // Decides everything before writing: each return of declined leaves out_buffer as it was, so
    // the caller can put the plain bytes at the same place.
    std::uint8_t* enhuff(
        std::uint8_t* out_buffer,
        std::size_t in_capacity,
        const std::uint8_t* in_input,
        std::uint32_t in_length,
        int in_huffiness)
    {
        KELVO_ASSERT(in_length > 0);
        std::uint8_t* const declined = out_buffer + in_length;
        if (in_huffiness <= 0)
        {
            KELVO_TRACE(3, "huffiness=%d", in_huffiness);
            return declined;
        }
        std::array<std::uint32_t, 256> counts{};
        for (std::uint32_t i = 0; i < in_length; ++i)
        {
            ++counts[in_input[i]];
        }
        std::uint32_t lo = 0;
        while (0 == counts[lo])
        {
            ++lo;
        }
        std::uint32_t hi = 255;
        while (0 == counts[hi])
        {
            --hi;
        }
        // A tree of one node would give a code of length 0, so a single repeated byte gets its own
        // form. It takes 5 bytes even for a shorter input; the caller compares the lengths.
        if (lo == hi)
        {
            if (in_capacity < HEADER_MASK_BYTES + 1)
            {
                return declined;
            }
            PutLE32(out_buffer, 0);
            out_buffer[HEADER_MASK_BYTES] = static_cast<std::uint8_t>(lo);
            return out_buffer + HEADER_MASK_BYTES + 1;
        }

        std::array<std::uint8_t, 256> lengths{};
        HuffmanTree().Build(counts.data(), lo, hi, lengths.data());
        std::uint64_t nbits = 0;
        std::uint32_t maxlen = 0;
        std::uint32_t symbols = 0;
        std::uint32_t maskL1 = 0;
        for (std::uint32_t value = lo; value <= hi; ++value)
        {
            if (0 != counts[value])
            {
                nbits += std::uint64_t(counts[value]) * lengths[value];
                maxlen = (lengths[value] > maxlen) ? lengths[value] : maxlen;
                ++symbols;
                maskL1 |= 1u << (value >> 3);
            }
        }
        // The coded bits must stay 56 under the allowance before the header is even counted. For
        // 1000 bytes at huffiness 80 the allowance is 6400 bits, so up to 6344 pass here.
        const std::uint64_t budgetBits = std::uint64_t(in_length) * std::uint64_t(in_huffiness) * 8 / 100;
        KELVO_TRACE(3, "maxlen %u/%u nbits=%llu vs inplen(%u)*8*huffiness(%u)/100 = %llu", maxlen, HUFFMAN_MAX_CODE_LENGTH,
                    static_cast<unsigned long long>(nbits), in_length, unsigned(in_huffiness),
                    static_cast<unsigned long long>(budgetBits));
        if ((maxlen > HUFFMAN_MAX_CODE_LENGTH) || (nbits + 56 > budgetBits))
        {
            return declined;
        }
        const std::uint32_t groups = static_cast<std::uint32_t>(__builtin_popcount(maskL1));
        const std::uint64_t header = HEADER_MASK_BYTES + groups + symbols;
        const std::uint64_t budgetBytes = std::uint64_t(in_length) * std::uint64_t(in_huffiness) / 100;
        KELVO_TRACE(3, "nohuff if (%llu + %llu/8 == %llu) >= (%llu == %u * %d%%)", static_cast<unsigned long long>(header),
                    static_cast<unsigned long long>(nbits), static_cast<unsigned long long>(header + nbits / 8),
                    static_cast<unsigned long long>(budgetBytes), in_length, in_huffiness);
        // Now with the real header: 4 mask bytes, one byte per occupied group and one per value.
        // 20 values in 3 groups cost 27 bytes, so of the 800 allowed for 1000 input bytes at
        // huffiness 80 the codes may take 772 whole bytes at most. The capacity test rounds up, as
        // the last byte may be partly filled.
        if ((nbits / 8 + header >= budgetBytes) || (header + (nbits + 7) / 8 > in_capacity))
        {
            return declined;
        }

        std::array<std::uint32_t, 256> codes{};
        canonic(lengths.data(), codes.data(), lo, hi);
        std::uint8_t* out = out_buffer;
        PutLE32(out, maskL1);
        out += HEADER_MASK_BYTES;
        for (std::uint32_t group = 0; group < 32; ++group)
        {
            if (0 == (maskL1 & (1u << group)))
            {
                continue;
            }
            std::uint8_t mask = 0;
            for (std::uint32_t bit = 0; bit < 8; ++bit)
            {
                if (0 != counts[group * 8 + bit])
                {
                    mask = static_cast<std::uint8_t>(mask | (1u << bit));
                }
            }
            *out++ = mask;
        }
        for (std::uint32_t value = lo; value <= hi; ++value)
        {
            if (0 != counts[value])
            {
                *out++ = lengths[value];
            }
        }

        std::uint64_t accumulator = 0;
        std::uint32_t fill = 0;
        for (std::uint32_t i = 0; i < in_length; ++i)
        {
            const std::uint32_t length = lengths[in_input[i]];
            // Flushes whole bytes only when the next code would not fit into 64 bits; up to 7 bits
            // stay behind and move to the bottom.
            if (fill + length > 64)
            {
                const std::uint32_t whole = fill / 8;
                for (std::uint32_t b = 0; b < whole; ++b)
                {
                    *out++ = static_cast<std::uint8_t>(accumulator >> (8 * b));
                }
                // A shift by 64 is undefined, so a full accumulator is cleared instead of shifted.
                accumulator = (whole >= 8) ? 0 : (accumulator >> (8 * whole));
                fill -= 8 * whole;
            }
            accumulator |= std::uint64_t(codes[in_input[i]]) << fill;
            fill += length;
        }
        for (std::uint32_t b = 0; b < (fill + 7) / 8; ++b)
        {
            *out++ = static_cast<std::uint8_t>(accumulator >> (8 * b));
        }
        KELVO_TRACE(3, "> in:%u out:%zu %u%%", in_length, static_cast<std::size_t>(out - out_buffer),
                    static_cast<unsigned>(std::uint64_t(out - out_buffer) * 100 / in_length));
        return out;
    }

    const std::uint8_t* dehuff(
        std::uint8_t* out_buffer,
        std::size_t in_outLength,
        const std::uint8_t* in_input,
        std::size_t in_inputLength)
    {
        // The allocation of a large table can change errno, and callers are told of a malformed
        // stream by the null result alone.
        const int savedErrno = errno;
        const std::uint8_t* result = nullptr;
        if (nullptr != in_input)
        {
            HuffmanDecoder decoder(out_buffer, in_outLength, in_input, in_inputLength);
            if (decoder.BuildDecoderTable())
            {
                result = decoder.Decode();
            }
        }
        errno = savedErrno;
        return result;
    }
}
