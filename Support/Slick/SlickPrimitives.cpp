/*
 * Writes and reads the small encodings of a block image: single bytes, raw runs, variable-length
 * integers, bit vectors and bit-packed integer arrays. Writer output goes through Reserve, whose
 * failure is sticky, so a caller can issue a series of puts and test the state once afterwards.
 * Reader calls report failure one by one and do not rewind, so a failed read leaves the position
 * wherever it stopped. Each Get must mirror its Put exactly, and the caller of the vector reads
 * supplies the element count it expects.
 */
#include "Support/Slick/SlickPrimitives.h"

#include <cstring>

#include "tools/kelvo_trace.h"

namespace Kelvo::SlickPrimitives
{
    std::uint8_t* Writer::Reserve(std::size_t in_count)
    {
        // Compares against the space left instead of advancing m_pos first, so a huge count cannot
        // wrap the pointer. After one failure even a request that would fit is refused, which
        // keeps later data from landing behind a gap.
        if (!m_ok || (static_cast<std::size_t>(m_end - m_pos) < in_count))
        {
            m_ok = false;
            return nullptr;
        }
        std::uint8_t* const start = m_pos;
        m_pos += in_count;
        return start;
    }

    void Writer::PutByte(std::uint8_t in_byte)
    {
        if (std::uint8_t* out = Reserve(1))
        {
            *out = in_byte;
        }
    }

    void Writer::PutBytes(const void* in_data, std::size_t in_count)
    {
        // Returning before Reserve lets an empty run pass a null pointer, which memcpy must not
        // get.
        if (0 == in_count)
        {
            return;
        }
        if (std::uint8_t* out = Reserve(in_count))
        {
            std::memcpy(out, in_data, in_count);
        }
    }

    // Big-endian groups of 7 bits, each shifted left by one, with the low bit set only on the last
    // byte. 300 needs 9 bits, so two groups: 2 becomes 4 and 44 becomes 89. The values 0 and 1 are
    // stored as themselves; no other value starts with such a byte, because its leading group is
    // not zero.
    void Writer::PutUlen(std::uint32_t in_value)
    {
        if (in_value < 2)
        {
            PutByte(static_cast<std::uint8_t>(in_value));
            return;
        }
        if (in_value < 128)
        {
            PutByte(static_cast<std::uint8_t>(2 * in_value + 1));
            return;
        }
        const std::uint32_t groups = (BitLength(in_value) + 6) / 7;
        for (std::uint32_t group = groups; group-- > 0;)
        {
            const std::uint8_t bits = static_cast<std::uint8_t>((in_value >> (7 * group)) & 0x7Fu);
            PutByte(static_cast<std::uint8_t>((bits << 1) | ((0 == group) ? 1u : 0u)));
        }
    }

    void Writer::PutBitvec(const std::uint8_t* in_bits, std::uint32_t in_bitCount)
    {
        std::uint32_t bytes = (in_bitCount + 7) / 8;
        // Trailing zero bytes are dropped, since GetBitvec restores them from the bit count. A
        // vector with no bit set shrinks to the single length byte 0.
        while ((bytes > 0) && (0 == in_bits[bytes - 1]))
        {
            --bytes;
        }
        PutUlen(bytes);
        if (bytes > 0)
        {
            PutBytes(in_bits, bytes);
            // Bits past the vector's end in its last byte are never set by the encoder.
        }
    }

    void Writer::PutUlenvec(const std::uint32_t* in_items, std::uint32_t in_count)
    {
        // Reads the first item unconditionally, so in_count must be at least 1; GetUlenvec refuses
        // a count of 0 as well.
        std::uint32_t minimum = in_items[0];
        std::uint32_t maximum = in_items[0];
        for (std::uint32_t i = 1; i < in_count; ++i)
        {
            minimum = (in_items[i] < minimum) ? in_items[i] : minimum;
            maximum = (in_items[i] > maximum) ? in_items[i] : maximum;
        }
        // Items are stored as offsets from the minimum, in as many bits as the largest offset
        // needs. For 10, 13, 11 the offsets 0, 3, 1 take 2 bits each and pack, lowest bits first,
        // into the one byte 28.
        const std::uint32_t width = BitLength(maximum - minimum);
        PutUlen(in_count);
        PutUlen(minimum);
        PutByte(static_cast<std::uint8_t>(width));
        if (0 == width)
        {
            return;
        }
        const std::uint64_t totalBytes = (std::uint64_t(in_count) * width + 7) / 8;
        std::uint8_t* out = Reserve(static_cast<std::size_t>(totalBytes));
        if (nullptr == out)
        {
            return;
        }
        // Up to 7 bits wait here when an item of up to 32 bits is added, so 32 bits would not be
        // enough.
        std::uint64_t accumulator = 0;
        std::uint32_t fill = 0;
        for (std::uint32_t i = 0; i < in_count; ++i)
        {
            accumulator |= std::uint64_t(in_items[i] - minimum) << fill;
            fill += width;
            while (fill >= 8)
            {
                *out++ = static_cast<std::uint8_t>(accumulator);
                accumulator >>= 8;
                fill -= 8;
            }
        }
        // The last partial byte goes out with zeros in its unused high bits; totalBytes already
        // counts it.
        if (fill > 0)
        {
            *out++ = static_cast<std::uint8_t>(accumulator);
        }
    }

    bool Reader::GetByte(std::uint8_t& out_byte)
    {
        if (m_pos >= m_end)
        {
            return false;
        }
        out_byte = *m_pos++;
        return true;
    }

    const std::uint8_t* Reader::Take(std::size_t in_count)
    {
        if (Remaining() < in_count)
        {
            return nullptr;
        }
        const std::uint8_t* const start = m_pos;
        m_pos += in_count;
        return start;
    }

    bool Reader::GetUlen(std::uint32_t& out_value)
    {
        std::uint8_t byte = 0;
        if (!GetByte(byte))
        {
            return false;
        }
        if (byte <= 1)
        {
            out_value = byte;
            return true;
        }
        std::uint64_t accumulator = byte;
        for (int bytes = 1; 0 == (accumulator & 1u); ++bytes)
        {
            // Five groups cover 32 bits, so a longer chain is malformed.
            if ((bytes >= 5) || !GetByte(byte))
            {
                return false;
            }
            // The low bit of the previous bytes is 0 here, so the new byte's top bit drops into
            // that place without a carry: 4 * 128 + 89 = 601, and halving removes the end mark to
            // give 300.
            accumulator = accumulator * 128 + byte;
        }
        // Five groups can carry 35 bits, hence the range check before narrowing.
        if ((accumulator / 2) > 0xFFFFFFFFu)
        {
            return false;
        }
        out_value = static_cast<std::uint32_t>(accumulator / 2);
        return true;
    }

    bool Reader::GetBitvec(std::uint32_t in_bitCount, std::vector<std::uint8_t>& out_bits)
    {
        std::uint32_t bytes = 0;
        const std::uint32_t needed = static_cast<std::uint32_t>((std::uint64_t(in_bitCount) + 7) / 8);
        if (!GetUlen(bytes) || (bytes > needed))
        {
            return false;
        }
        const std::uint8_t* data = Take(bytes);
        if (nullptr == data)
        {
            return false;
        }
        // Sized by the caller's bit count, not by the stored length, and only after the input has
        // been checked; a failed read leaves out_bits untouched.
        out_bits.assign(needed, 0);
        if (bytes > 0)
        {
            std::memcpy(out_bits.data(), data, bytes);
        }
        // Bits past the vector's end carry no meaning: clear them so that counts stay exact.
        if ((0 != (in_bitCount & 7u)) && (bytes == needed))
        {
            // For 20 bits the mask is 0x0F. A vector stored shorter than needed already ends in a
            // zero byte.
            out_bits[needed - 1] = static_cast<std::uint8_t>(out_bits[needed - 1] & ((1u << (in_bitCount & 7u)) - 1));
        }
        return true;
    }

    bool Reader::GetUlenvec(std::uint32_t in_expectedCount, std::vector<std::uint32_t>& out_items)
    {
        std::uint32_t count = 0;
        if (!GetUlen(count))
        {
            KELVO_TRACE(1, "%s", "Failed to load count");
            return false;
        }
        if (0 == count)
        {
            KELVO_TRACE(1, "%s", "Invalid count of 0");
            return false;
        }
        // Checked before out_items is sized, so the input cannot dictate the allocation.
        if (count != in_expectedCount)
        {
            KELVO_TRACE(1, "Expected %u items, got %u", in_expectedCount, count);
            return false;
        }
        std::uint32_t minimum = 0;
        if (!GetUlen(minimum))
        {
            KELVO_TRACE(1, "%s", "Failed to load minimum value");
            return false;
        }
        std::uint8_t width = 0;
        if (!GetByte(width))
        {
            KELVO_TRACE(1, "%s", "Ran out of data before reading width");
            return false;
        }
        if (width > 32)
        {
            KELVO_TRACE(1, "Invalid width %u", unsigned(width));
            return false;
        }
        const std::uint64_t totalBytes = (std::uint64_t(count) * width + 7) / 8;
        const std::uint8_t* data = Take(static_cast<std::size_t>(totalBytes));
        // Width 0 means all items equal the minimum and no packed bytes follow.
        if ((0 != width) && (nullptr == data))
        {
            KELVO_TRACE(1, "ran out of input to read, needed %llu bytes, had %zu", static_cast<unsigned long long>(totalBytes), Remaining());
            return false;
        }
        out_items.assign(count, minimum);
        if (0 == width)
        {
            return true;
        }
        const std::uint64_t fieldMask = (width == 32) ? 0xFFFFFFFFull : ((std::uint64_t(1) << width) - 1);
        std::uint64_t accumulator = 0;
        std::uint32_t fill = 0;
        for (std::uint32_t i = 0; i < count; ++i)
        {
            // At most 31 bits are left over before a byte is added, so the accumulator stays
            // within 39 bits.
            while (fill < width)
            {
                accumulator |= std::uint64_t(*data++) << fill;
                fill += 8;
            }
            // Added in 64 bits so that a minimum of 0xFFFFFFFF with an offset of 1 is refused
            // instead of wrapping to 0. On that failure out_items is already partly filled.
            const std::uint64_t item = std::uint64_t(minimum) + (accumulator & fieldMask);
            if (item > 0xFFFFFFFFull)
            {
                KELVO_TRACE(1, "Item %u beyond 32 bits", i);
                return false;
            }
            out_items[i] = static_cast<std::uint32_t>(item);
            accumulator >>= width;
            fill -= width;
        }
        return true;
    }
}
