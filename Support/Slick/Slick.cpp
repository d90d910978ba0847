/*
 * Turns a block of rows into one compact image, column by column, and turns such an image back
 * into values. enslick_put gathers values in each EnColumn, enslick_save writes the row count and
 * then the columns, and a successful save empties them for the next block while the on/off
 * switches carry over. On the other side deslick_load checks and expands a whole image into the
 * DeColumns, and deslick_map hands out pointers into them. A column image is a signature byte and
 * a flags byte, then, as the flags say, NULL bits, references, prefix length, widths and data.
 */
#include "Support/Slick/Slick.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Support/Assertions.h"
#include "Support/Slick/CityHash.h"
#include "Support/Slick/Huffman.h"
#include "Support/Slick/SlickPrimitives.h"
#include "tools/kelvo_trace.h"

namespace Kelvo
{
    using SlickPrimitives::BitLength;
    using SlickPrimitives::Reader;
    using SlickPrimitives::Writer;

    namespace
    {
        // Bits of the flags byte that follows the signature. NULLS alone means a column without
        // any value; with VALUES it announces the NULL bits. REFS, PREFIX and HUFF occur only in
        // "ETC" columns, and decol_load rejects them elsewhere.
        constexpr std::uint8_t FLAG_NULLS = 1;
        constexpr std::uint8_t FLAG_VALUES = 2;
        constexpr std::uint8_t FLAG_REFS = 4;
        constexpr std::uint8_t FLAG_PREFIX = 8;
        constexpr std::uint8_t FLAG_HUFF = 16;
        constexpr std::uint8_t FLAG_ALL = 31;
        // Mixed into the type number to form the first byte of a column image, so that an image
        // loaded with the wrong column types is refused.
        constexpr std::uint8_t SIGNATURE_XOR = 0xE0;
        // Marks an "ETC" column that has not seen a value in this block; put_ETC asserts that real
        // lengths stay below it.
        constexpr std::uint32_t PREFIX_INIT = 999999999u;
        constexpr int DEFAULT_HUFFINESS = 80;
        constexpr std::uint32_t MAX_DUP_TABLE = 1u << 28;
        constexpr std::uint32_t MAX_ROWS = 0xFFFFFFFEu;
        constexpr std::uint32_t MAX_DECODER_COLUMNS = 63161284u;

        // Facts that both directions share for each column type. For numbers the stride is 4 or 8,
        // so small integers sit in a 4-byte slot while only valueSize bytes of it are handed out.
        struct TypeInfo
        {
            const char* name;
            std::uint32_t valueSize; // bytes of one value; 0 for "ETC"
            std::uint32_t stride;    // decoded slot
            std::uint32_t maxWidth;  // widest number a valid image holds
            bool isSigned;
        };

        // Indexed by the column type, so the order must follow the COLTYPE numbers. maxWidth of
        // the signed types reflects ZigZag32: -128 maps to 256, which needs 9 bits, and -32768 to
        // 65536, which needs 17. DBL has 0 because its widths count bytes and are checked against
        // 8.
        constexpr TypeInfo TYPES[COLTYPE_COUNT] = {
            {"ETC", 0, 0, 0, false},
            {"I08", 1, 4, 9, true},
            {"I16", 2, 4, 17, true},
            {"I32", 4, 4, 32, true},
            {"I64", 8, 8, 64, true},
            {"DBL", 8, 8, 0, false},
            {"U08", 1, 4, 8, false},
            {"U16", 2, 4, 16, false},
            {"U32", 4, 4, 32, false},
            {"U64", 8, 8, 64, false},
            {"FLT", 4, 4, 32, false},
        };

        bool IsValidType(std::int32_t in_type)
        {
            return (in_type >= 0) && (in_type < COLTYPE_COUNT);
        }

        // Fill patterns of the low-order bytes a short double leaves out: the nibble
        // repeated, except where rounding of 5 x value leaves another last digit.
        constexpr std::uint64_t READ_NIBBLES[16] = {
            0x0000000000000000ull, 0x1111111111111111ull, 0x2222222222222222ull, 0x3333333333333333ull,
            0x4444444444444444ull, 0x5555555555555555ull, 0x6666666666666666ull, 0x7777777777777777ull,
            0x8888888888888888ull, 0x999999999999999Aull, 0xAAAAAAAAAAAAAAAAull, 0xBBBBBBBBBBBBBBBBull,
            0xCCCCCCCCCCCCCCCDull, 0xDDDDDDDDDDDDDDDDull, 0xEEEEEEEEEEEEEEEEull, 0xFFFFFFFFFFFFFFFFull};
        // Used by EncodeDouble to compare a full 5 x value with its pattern; it differs from
        // READ_NIBBLES in the last digit for E. The comparison ignores the lowest bit, and the
        // read-back test settles the rest.
        constexpr std::uint64_t WRITE_NIBBLES[16] = {
            0x0000000000000000ull, 0x1111111111111111ull, 0x2222222222222222ull, 0x3333333333333333ull,
            0x4444444444444444ull, 0x5555555555555555ull, 0x6666666666666666ull, 0x7777777777777777ull,
            0x8888888888888888ull, 0x999999999999999Aull, 0xAAAAAAAAAAAAAAAAull, 0xBBBBBBBBBBBBBBBBull,
            0xCCCCCCCCCCCCCCCDull, 0xDDDDDDDDDDDDDDDDull, 0xEEEEEEEEEEEEEEEFull, 0xFFFFFFFFFFFFFFFFull};

        /// The double of a short form: count (1..7) top bytes of 5 x value, most significant
        /// first, the rest filled from the pattern of the last byte's low nibble.
        double ReadShortDouble(const std::uint8_t* in_bytes, std::uint32_t in_count)
        {
            std::uint64_t bits = 0;
            for (std::uint32_t i = 0; i < in_count; ++i)
            {
                bits = (bits << 8) | in_bytes[i];
            }
            // Lies between 8 and 56 for counts 1 to 7, so neither shift reaches 64. Bytes 3F E0
            // give 0x3FE0 followed by zeros, which is 0.5, and 0.5 / 5 is 0.1.
            const std::uint32_t missing = 8 * (8 - in_count);
            bits <<= missing;
            bits |= READ_NIBBLES[in_bytes[in_count - 1] & 0xFu] & ((std::uint64_t(1) << missing) - 1);
            return std::bit_cast<double>(bits) / 5;
        }

        // The count alone selects the form, so it must be 0 to 8; LoadNumbers has rejected wider
        // ones.
        double ReadDouble(const std::uint8_t* in_bytes, std::uint32_t in_count)
        {
            if (0 == in_count)
            {
                return 0.0;
            }
            if (8 == in_count)
            {
                std::uint64_t bits = 0;
                for (std::uint32_t i = 0; i < 8; ++i)
                {
                    bits = (bits << 8) | in_bytes[i];
                }
                return std::bit_cast<double>(bits);
            }
            return ReadShortDouble(in_bytes, in_count);
        }

        /// Chooses the byte form of a double: 0 bytes for +0.0, a short form of 5 x value
        /// only when it reads back to exactly the same bits, else the 8 bytes of the value.
        std::uint32_t EncodeDouble(double in_value, std::uint8_t* out_bytes)
        {
            const std::uint64_t bits = std::bit_cast<std::uint64_t>(in_value);
            if (0 == bits)
            {
                return 0;
            }
            if (0x8000000000000000ull == bits)
            {
                // -0.0 keeps its sign in the 8-byte form (the 0-byte form reads +0.0).
                for (std::uint32_t i = 0; i < 8; ++i)
                {
                    out_bytes[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
                }
                return 8;
            }
            // Decimal fractions can become short when multiplied by 5: 0.1 becomes 0.5, which is
            // 0x3FE0000000000000. NaN fails the comparison, and infinity, which passes it, is sent
            // to the 8-byte form by isinf.
            const double five = 5 * in_value;
            if ((five / 5 == in_value) && !std::isinf(five))
            {
                const std::uint64_t y = std::bit_cast<std::uint64_t>(five);
                // Marks the bits that differ from the pattern of the second-lowest nibble. Bit 0
                // is left out because the last digit of a pattern may be rounded.
                const std::uint64_t difference = (y ^ WRITE_NIBBLES[(y >> 4) & 0xFu]) & ~std::uint64_t(1);
                const std::uint32_t lowest = (0 == difference) ? 64u : static_cast<std::uint32_t>(std::countr_zero(difference));
                // At least bits 0 to 11 have to match: one whole byte to drop and the nibble above
                // it. Otherwise no byte would be saved.
                if (lowest > 11)
                {
                    // The last byte kept must already end in the repeated nibble, since the reader
                    // takes the pattern from there; that is the reason for the - 4. For 0.1 the
                    // lowest difference is bit 53, so 8 - (49 >> 3) = 2 bytes. For 1.0 it is bit
                    // 50 and 3 bytes are kept: 40 14 00.
                    const std::uint32_t count = 8 - ((lowest - 4) >> 3);
                    for (std::uint32_t i = 0; i < count; ++i)
                    {
                        out_bytes[i] = static_cast<std::uint8_t>(y >> (56 - 8 * i));
                    }
                    // Reads the bytes back with the decoder's own function and compares bits, so a
                    // rounding difference falls through to the 8-byte form, which overwrites
                    // out_bytes.
                    if (std::bit_cast<std::uint64_t>(ReadShortDouble(out_bytes, count)) == bits)
                    {
                        return count;
                    }
                }
            }
            for (std::uint32_t i = 0; i < 8; ++i)
            {
                out_bytes[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
            }
            return 8;
        }

        // Maps small numbers of either sign to small unsigned ones: 0, 1, -1, 2, -2 become 0, 1,
        // 2, 3, 4. It negates first, so positive numbers land on odd results. Unsigned arithmetic
        // keeps the smallest 32-bit integer in range: it becomes 0xFFFFFFFF.
        std::uint32_t ZigZag32(std::uint32_t in_value)
        {
            const std::uint32_t negated = 0u - in_value;
            return (negated << 1) ^ static_cast<std::uint32_t>(static_cast<std::int32_t>(negated) >> 31);
        }

        std::uint64_t ZigZag64(std::uint64_t in_value)
        {
            const std::uint64_t negated = 0u - in_value;
            return (negated << 1) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(negated) >> 63);
        }

        // Reverses both ZigZag32 and ZigZag64. 3 gives 0 - (1 ^ ~0) = 2, and for 32-bit slots the
        // caller keeps the low 32 bits of the result.
        std::uint64_t UnZigZag(std::uint64_t in_number)
        {
            return 0u - ((in_number >> 1) ^ (0u - (in_number & 1u)));
        }

        /// Appends bit fields of up to 64 bits from bit 0 upward.
        class BitWriter
        {
        public:
            explicit BitWriter(Writer& io_writer) : m_writer(io_writer)
            {
            }

            // Bits of in_value above in_bits are ignored, which encol_save uses to drop the top
            // bit of a number.
            void Put(std::uint64_t in_value, std::uint32_t in_bits)
            {
                while (in_bits > 0)
                {
                    // At most 7 bits are pending between calls, so a field needs no more than two
                    // passes: 64 bits on top of 5 pending go in as 59 and 5.
                    const std::uint32_t take = std::min(in_bits, 64 - m_fill);
                    const std::uint64_t part = (64 == take) ? in_value : (in_value & ((std::uint64_t(1) << take) - 1));
                    m_accumulator |= part << m_fill;
                    m_fill += take;
                    in_value = (64 == take) ? 0 : (in_value >> take);
                    in_bits -= take;
                    while (m_fill >= 8)
                    {
                        m_writer.PutByte(static_cast<std::uint8_t>(m_accumulator));
                        m_accumulator = (m_fill > 8) ? (m_accumulator >> 8) : 0;
                        m_fill -= 8;
                    }
                }
            }

            // Must be called after the last Put, or up to 7 bits are lost; the byte is padded with
            // zeros above them.
            void Finish()
            {
                if (m_fill > 0)
                {
                    m_writer.PutByte(static_cast<std::uint8_t>(m_accumulator));
                }
                m_fill = 0;
                m_accumulator = 0;
            }

        private:
            Writer& m_writer;
            std::uint64_t m_accumulator = 0;
            std::uint32_t m_fill = 0;
        };

        /// Reads bit fields of up to 63 bits from a range whose length was checked.
        class BitReader
        {
        public:
            explicit BitReader(const std::uint8_t* in_data) : m_data(in_data)
            {
            }

            // Does no bounds check of its own: LoadNumbers adds up all widths and takes that many
            // bytes from the Reader before the first Get.
            std::uint64_t Get(std::uint32_t in_bits)
            {
                std::uint64_t value = 0;
                std::uint32_t done = 0;
                while (done < in_bits)
                {
                    if (0 == m_fill)
                    {
                        m_byte = *m_data++;
                        m_fill = 8;
                    }
                    const std::uint32_t take = std::min(in_bits - done, m_fill);
                    value |= std::uint64_t(m_byte & ((1u << take) - 1)) << done;
                    m_byte = static_cast<std::uint8_t>((take >= 8) ? 0 : (m_byte >> take));
                    m_fill -= take;
                    done += take;
                }
                return value;
            }

        private:
            const std::uint8_t* m_data;
            std::uint8_t m_byte = 0;
            std::uint32_t m_fill = 0;
        };

        // One slot of the open-addressing table in EnColumn; index is the number of a stored
        // value. The kept hash avoids comparing the bytes of values whose hashes differ and lets
        // the table grow without hashing the values again.
        struct DupEntry
        {
            std::uint32_t hash;
            std::int32_t index; // -1: empty
        };

        std::uint32_t CountBits(const std::vector<std::uint8_t>& in_bits, std::uint32_t in_bitCount)
        {
            std::uint32_t count = 0;
            const std::uint32_t bytes = std::min<std::uint32_t>(static_cast<std::uint32_t>(in_bits.size()), (in_bitCount + 7) / 8);
            for (std::uint32_t i = 0; i < bytes; ++i)
            {
                count += static_cast<std::uint32_t>(std::popcount(in_bits[i]));
            }
            return count;
        }

        bool IsBitSet(const std::vector<std::uint8_t>& in_bits, std::uint32_t in_bit)
        {
            return ((in_bit >> 3) < in_bits.size()) && (0 != (in_bits[in_bit >> 3] & (1u << (in_bit & 7u))));
        }
    }

    // One column of the block being built. Only rows that are not NULL add to widths and values; a
    // NULL row just raises nrows and sets its bit in nulls.
    struct EnColumn
    {
        std::int32_t type = 0;
        std::int32_t version = 0;
        std::uint32_t nrows = 0;
        std::vector<std::uint8_t> nulls;
        // "ETC" bytes one after another, doubles in the byte form EncodeDouble chose, or one
        // stride-sized slot for each other number.
        std::vector<std::uint8_t> values;
        // One per stored value: bytes for "ETC" and doubles, bits for the other types.
        std::vector<std::uint32_t> widths;
        // "ETC" only
        std::uint32_t prefix = PREFIX_INIT;
        // Length of all non-NULL rows put while deduplicating, repeats included; SaveETC uses it
        // to tell what plain storage would take.
        std::uint64_t total = 0;
        std::vector<std::uint32_t> offsets;
        // While deduplicating, one index of a stored value for each non-NULL row; otherwise empty.
        std::vector<std::uint32_t> refs;
        // The size is a power of two once the first value is looked up, since slots are found by
        // masking the hash.
        std::vector<DupEntry> dups;
        std::uint32_t dupCount = 0;
        int huffiness = DEFAULT_HUFFINESS;
        // A back-off in blocks: the feature is on while next is below this. A failure sets this to
        // 1 and doubles next, and ResetColumn adds 1 to this per block. From 2 / 1 the first
        // failure leads to 2 / 2, one block off, then 3 / 2, on again; a second failure leads to 2
        // / 4 and three blocks off. The huff pair works alike.
        std::uint32_t uniqThis = 2;
        std::uint32_t uniqNext = 1;
        std::uint32_t huffThis = 2;
        std::uint32_t huffNext = 1;

        bool IsDeduplicating() const
        {
            return uniqNext < uniqThis;
        }

        std::uint32_t NullCount() const
        {
            return CountBits(nulls, nrows);
        }
    };

    struct enslick
    {
        std::vector<EnColumn> columns;
    };

    struct DeColumn
    {
        std::int32_t type = 0;
        std::int32_t version = 0;
        std::uint8_t flags = 0;
        // One bit per row, set for NULL; filled even if the image carries no NULL bits.
        std::vector<std::uint8_t> nulls;
        // For "ETC" the whole stored values one after another; for numbers one slot per row, NULL
        // rows included.
        std::vector<std::uint8_t> data;
        // "ETC" only: per row the stored value (-1 for NULL), and each value's place
        std::vector<std::int64_t> refs;
        // One more entry than there are values, so a length is the difference of two neighbours.
        std::vector<std::uint64_t> offsets;
        std::uint64_t maxLength = 0;

        void Reset()
        {
            flags = 0;
            nulls.clear();
            data.clear();
            refs.clear();
            offsets.clear();
            maxLength = 0;
        }
    };

    struct deslick
    {
        std::vector<DeColumn> columns;
        std::uint32_t rowCount = 0;
        std::uint64_t loadedBytes = 0;
        std::uint64_t mappedBytes = 0;
    };

    const char* slick_type_name(std::int32_t in_type)
    {
        return IsValidType(in_type) ? TYPES[in_type].name : "???";
    }

    std::uint32_t slick_value_size(std::int32_t in_type)
    {
        return IsValidType(in_type) ? TYPES[in_type].valueSize : 0;
    }

    // Encoder ----------------------------------------------------------------------------

    enslick* enslick_create(std::uint32_t in_columnCount, const std::int32_t* in_types, int in_version)
    {
        if (in_version > 0)
        {
            KELVO_TRACE(1, "Unexpected slick version: %d", in_version);
            errno = EINVAL;
            return nullptr;
        }
        if ((0 == in_columnCount) || (nullptr == in_types))
        {
            KELVO_TRACE(1, "%s", "No columns!");
            errno = EINVAL;
            return nullptr;
        }
        for (std::uint32_t column = 0; column < in_columnCount; ++column)
        {
            if (!IsValidType(in_types[column]))
            {
                KELVO_TRACE(1, "Error during enslick_create. COLTYPE out of bounds: %d", in_types[column]);
                errno = EINVAL;
                return nullptr;
            }
        }
        auto* handle = new enslick();
        try
        {
            // If the vector cannot be allocated, the handle is freed in the catch block below, as
            // no caller has its address yet.
            handle->columns.resize(in_columnCount);
            for (std::uint32_t column = 0; column < in_columnCount; ++column)
            {
                handle->columns[column].type = in_types[column];
            }
        }
        catch (...)
        {
            delete handle;
            KELVO_RETHROW();
        }
        return handle;
    }

    void enslick_destroy(enslick* io_handle)
    {
        delete io_handle;
    }

    namespace
    {
        // Must run before nrows is raised, because it takes the current count as the row number.
        // Row 9 sets bit 1 of byte 1. The vector starts at 8 bytes, grows at least twofold and is
        // not touched by rows with values, so it may be shorter than the block until encol_save
        // pads it.
        void PutNull(EnColumn& io_column)
        {
            const std::uint32_t row = io_column.nrows;
            const std::size_t needed = (std::size_t(row) + 1 + 7) / 8;
            if (io_column.nulls.size() < needed)
            {
                io_column.nulls.resize(std::max<std::size_t>(needed, std::max<std::size_t>(8, io_column.nulls.size() * 2)), 0);
            }
            io_column.nulls[row >> 3] = static_cast<std::uint8_t>(io_column.nulls[row >> 3] | (1u << (row & 7u)));
        }

        // The offset has to be taken before the bytes are added. It is 32 bits wide, hence the
        // assertion on the size so far.
        void AppendValue(EnColumn& io_column, const std::uint8_t* in_data, std::uint32_t in_length)
        {
            io_column.widths.push_back(in_length);
            KELVO_ASSERT(io_column.values.size() <= 0xFFFFFFFFu);
            io_column.offsets.push_back(static_cast<std::uint32_t>(io_column.values.size()));
            io_column.values.insert(io_column.values.end(), in_data, in_data + in_length);
        }

        // Needs a table whose size is a power of two and that has an empty slot, or the probe
        // would not end. It does not look for equal values, since the entries moved while growing
        // are already distinct.
        void InsertDup(std::vector<DupEntry>& io_table, std::uint32_t in_hash, std::int32_t in_index)
        {
            const std::size_t mask = io_table.size() - 1;
            for (std::size_t slot = in_hash & mask;; slot = (slot + 1) & mask)
            {
                if (io_table[slot].index < 0)
                {
                    io_table[slot] = {in_hash, in_index};
                    return;
                }
            }
        }

        // Narrows the common prefix, then either appends the value or, while deduplicating, looks
        // for an equal one and records its index. Both paths feed SaveETC: without refs the stored
        // values are the non-NULL rows in order.
        void put_ETC(EnColumn& io_column, const std::uint8_t* in_data, std::uint32_t in_length)
        {
            KELVO_ASSERT(in_length < PREFIX_INIT);
            if (PREFIX_INIT == io_column.prefix)
            {
                io_column.prefix = in_length;
            }
            else
            {
                // Comparing with the first stored value is enough: it begins at offset 0, and all
                // values so far share its first prefix bytes. After "abcd" and "abxy" the prefix
                // is 2, and it can only shrink within the block.
                const std::uint8_t* first = io_column.values.data();
                std::uint32_t common = std::min(io_column.prefix, in_length);
                for (std::uint32_t i = 0; i < common; ++i)
                {
                    if (first[i] != in_data[i])
                    {
                        common = i;
                        break;
                    }
                }
                io_column.prefix = common;
            }
            if (!io_column.IsDeduplicating())
            {
                AppendValue(io_column, in_data, in_length);
                return;
            }
            io_column.total += in_length;
            // The hash only picks the slot and filters; equality is settled by length and memcmp,
            // so a collision costs time but never merges two values.
            const std::uint32_t hash = (in_length < 32) ? Fnv1a32(in_data, in_length) : CityHash32(in_data, in_length);
            if (io_column.dups.empty())
            {
                io_column.dups.assign(8, DupEntry{0, -1});
            }
            const std::size_t mask = io_column.dups.size() - 1;
            // The probe below stops only at an empty slot or a match, so one slot must stay empty.
            // If the table has no room left, the value is stored without a lookup, which takes
            // space but keeps refs right.
            const bool tableFull = (io_column.dupCount + 1 >= io_column.dups.size());
            if (!tableFull)
            {
                for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask)
                {
                    const DupEntry entry = io_column.dups[slot];
                    if (entry.index < 0)
                    {
                        const std::uint32_t index = static_cast<std::uint32_t>(io_column.widths.size());
                        io_column.dups[slot] = {hash, static_cast<std::int32_t>(index)};
                        ++io_column.dupCount;
                        break;
                    }
                    const std::uint32_t index = static_cast<std::uint32_t>(entry.index);
                    if ((entry.hash == hash) && (io_column.widths[index] == in_length) &&
                        (0 == std::memcmp(io_column.values.data() + io_column.offsets[index], in_data, in_length)))
                    {
                        io_column.refs.push_back(index);
                        return;
                    }
                }
            }
            const std::uint32_t index = static_cast<std::uint32_t>(io_column.widths.size());
            KELVO_ASSERT(index < 0x7FFFFFFFu);
            AppendValue(io_column, in_data, in_length);
            io_column.refs.push_back(index);
            // Doubles above a load of four fifths: 8 slots grow at the 7th distinct value (32 <
            // 35), 16 at the 13th (64 < 65). Entries must be placed anew because the mask changes.
            if ((io_column.dups.size() < MAX_DUP_TABLE) && (std::uint64_t(io_column.dups.size()) * 4 < std::uint64_t(io_column.dupCount) * 5))
            {
                std::vector<DupEntry> grown(io_column.dups.size() * 2, DupEntry{0, -1});
                for (const DupEntry& entry : io_column.dups)
                {
                    if (entry.index >= 0)
                    {
                        InsertDup(grown, entry.hash, entry.index);
                    }
                }
                io_column.dups.swap(grown);
            }
        }
    }

    // A negative in_length means NULL, and in_data is then not looked at. nrows goes up only after
    // the row has been stored, because PutNull reads it.
    void enslick_put(enslick* io_handle, std::uint32_t in_column, const void* in_data, std::intptr_t in_length)
    {
        KELVO_ASSERT(nullptr != io_handle);
        KELVO_ASSERT(in_column < io_handle->columns.size());
        EnColumn& column = io_handle->columns[in_column];
        KELVO_ASSERT(column.nrows < MAX_ROWS);
        if (in_length < 0)
        {
            PutNull(column);
            ++column.nrows;
            return;
        }
        const std::uint8_t* data = static_cast<const std::uint8_t*>(in_data);
        KELVO_ASSERT((nullptr != data) || (0 == in_length));
        const TypeInfo& info = TYPES[column.type];
        if (COLTYPE_ETC == column.type)
        {
            KELVO_ASSERT(static_cast<std::uint64_t>(in_length) <= 0xFFFFFFFFu);
            put_ETC(column, data, static_cast<std::uint32_t>(in_length));
            ++column.nrows;
            return;
        }
        // Fixed-size types need at least valueSize bytes; bytes beyond that are ignored.
        KELVO_ASSERT(static_cast<std::uint64_t>(in_length) >= info.valueSize);
        if (COLTYPE_DBL == column.type)
        {
            double value = 0;
            std::memcpy(&value, data, sizeof(value));
            std::uint8_t bytes[8];
            const std::uint32_t count = EncodeDouble(value, bytes);
            column.widths.push_back(count);
            column.values.insert(column.values.end(), bytes, bytes + count);
            ++column.nrows;
            return;
        }
        std::uint64_t number = 0;
        switch (column.type)
        {
            // The signed types go through zigzag after widening to at least 32 bits, so that -1
            // becomes 2 instead of a number with all its high bits set.
            case COLTYPE_I08:
                number = ZigZag32(static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(data[0]))));
                break;
            case COLTYPE_I16:
            {
                std::int16_t value;
                std::memcpy(&value, data, sizeof(value));
                number = ZigZag32(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
                break;
            }
            case COLTYPE_I32:
            {
                std::uint32_t value;
                std::memcpy(&value, data, sizeof(value));
                number = ZigZag32(value);
                break;
            }
            case COLTYPE_I64:
            {
                std::uint64_t value;
                std::memcpy(&value, data, sizeof(value));
                number = ZigZag64(value);
                break;
            }
            case COLTYPE_U08:
                number = data[0];
                break;
            case COLTYPE_U16:
            {
                std::uint16_t value;
                std::memcpy(&value, data, sizeof(value));
                number = value;
                break;
            }
            default: // U32, U64, FLT: the bits as they are
            {
                std::uint64_t value = 0;
                std::memcpy(&value, data, info.valueSize);
                number = value;
                break;
            }
        }
        // Zero takes a full slot too, so encol_save can find value i at i * stride.
        const std::size_t at = column.values.size();
        column.values.resize(at + info.stride);
        if (8 == info.stride)
        {
            std::memcpy(column.values.data() + at, &number, 8);
        }
        else
        {
            const std::uint32_t narrow = static_cast<std::uint32_t>(number);
            std::memcpy(column.values.data() + at, &narrow, 4);
        }
        column.widths.push_back(BitLength(number));
        ++column.nrows;
    }

    namespace
    {
        /// The switches an "ETC" column's save decides for the blocks that follow.
        struct Switches
        {
            std::uint32_t uniqThis;
            std::uint32_t uniqNext;
            std::uint32_t huffThis;
            std::uint32_t huffNext;
        };

        // Writes flags, NULL bits, references, prefix length, remaining lengths and data, in the
        // order in which decol_load and LoadETC read them. Expects at least one stored value;
        // encol_save handles a column without any.
        void SaveETC(EnColumn& io_column, std::uint32_t in_nrows, Writer& io_writer)
        {
            const std::uint32_t nvals = static_cast<std::uint32_t>(io_column.widths.size());
            // Kept in a local because the code below changes the switches, while refs still
            // describes this block.
            const bool deduplicating = io_column.IsDeduplicating();
            const std::uint32_t nrefs = deduplicating ? static_cast<std::uint32_t>(io_column.refs.size()) : nvals;
            const std::uint32_t prefix = io_column.prefix;
            // With no repeated value the references would just count up, so they are left out and
            // the decoder assumes that order.
            const bool useRefs = deduplicating && (nvals != nrefs);
            // Decided before the data is built, since the flags byte goes out first; the bit is
            // taken back through flagsByte at the end if coding does not pay.
            const bool tryHuff = (io_column.huffNext < io_column.huffThis) && (io_column.values.size() > 15) && (0 != io_column.huffiness);
            std::uint8_t flags = FLAG_VALUES;
            flags = static_cast<std::uint8_t>(flags | ((nrefs < in_nrows) ? FLAG_NULLS : 0) | (useRefs ? FLAG_REFS : 0) |
                                              ((prefix > 0) ? FLAG_PREFIX : 0) | (tryHuff ? FLAG_HUFF : 0));
            std::uint8_t* const flagsByte = io_writer.Reserve(1);
            if (nullptr != flagsByte)
            {
                *flagsByte = flags;
            }
            if (0 != (flags & FLAG_NULLS))
            {
                io_writer.PutBitvec(io_column.nulls.data(), in_nrows);
            }
            KELVO_TRACE(3, "prefix %u uniq %u/%u huff %u/%u nvals=%u nrefs=%u", prefix, io_column.uniqThis, io_column.uniqNext,
                        io_column.huffThis, io_column.huffNext, nvals, nrefs);
            if (deduplicating)
            {
                if (!useRefs)
                {
                    // No repeat at all counts as a failure of deduplication, so it pauses for the
                    // blocks to come.
                    io_column.uniqThis = 1;
                    io_column.uniqNext *= 2;
                }
                else
                {
                    io_writer.PutUlenvec(io_column.refs.data(), nrefs);
                    if (nvals > 1)
                    {
                        // Estimates both layouts: references plus distinct values against all rows
                        // in full, each with the shared prefix taken off all but one. 1000 rows of
                        // 4 distinct 10-byte values without a prefix give 250 + 40 + 5 = 295
                        // against 10000. This block keeps its references either way; the result
                        // only steers later blocks.
                        const std::int64_t unqSize = static_cast<std::int64_t>((std::uint64_t(BitLength(nvals - 1)) * nrefs + 7) / 8) -
                                                     static_cast<std::int64_t>(nvals - 1) * prefix +
                                                     static_cast<std::int64_t>(io_column.values.size()) + 5;
                        const std::int64_t dupSize = static_cast<std::int64_t>(io_column.total) - static_cast<std::int64_t>(nrefs - 1) * prefix;
                        KELVO_TRACE(3, "unq_size:%lld dup_size:%lld ratio:%.2f%%", static_cast<long long>(unqSize),
                                    static_cast<long long>(dupSize), (0 != dupSize) ? 100.0 * double(unqSize) / double(dupSize) : 0.0);
                        if (unqSize < dupSize)
                        {
                            io_column.uniqNext = 1;
                        }
                        else
                        {
                            io_column.uniqThis = 1;
                            io_column.uniqNext *= 2;
                        }
                    }
                }
            }
            if (prefix > 0)
            {
                io_writer.PutUlen(prefix);
            }
            // The subtraction below cannot go under 0, because the prefix is no longer than the
            // shortest value.
            std::vector<std::uint32_t> lengths(io_column.widths);
            for (std::uint32_t& length : lengths)
            {
                length -= prefix;
            }
            io_writer.PutUlenvec(lengths.data(), nvals);

            // The data: the prefix once, then each stored value's bytes after it.
            std::vector<std::uint8_t> gathered;
            const std::uint8_t* plain = io_column.values.data();
            std::size_t plainSize = io_column.values.size();
            // For "abc" and "abd" with the prefix "ab" this gathers "abcd". Without a prefix the
            // stored bytes already have the right form and are written without a copy.
            if (prefix > 0)
            {
                plainSize = prefix;
                for (std::uint32_t length : lengths)
                {
                    plainSize += length;
                }
                gathered.reserve(plainSize);
                gathered.insert(gathered.end(), io_column.values.data(), io_column.values.data() + prefix);
                for (std::uint32_t i = 0; i < nvals; ++i)
                {
                    const std::uint8_t* start = io_column.values.data() + io_column.offsets[i] + prefix;
                    gathered.insert(gathered.end(), start, start + lengths[i]);
                }
                plain = gathered.data();
            }
            if (tryHuff && (plainSize > 0) && io_writer.Ok())
            {
                // enhuff writes straight into the output, and Reserve then claims the bytes. A
                // result as long as the input means that it declined.
                std::uint8_t* const out = io_writer.Position();
                const std::size_t room = io_writer.Room();
                const std::uint8_t* end = enhuff(out, room, plain, static_cast<std::uint32_t>(plainSize), io_column.huffiness);
                const std::size_t coded = static_cast<std::size_t>(end - out);
                if (coded < plainSize)
                {
                    io_writer.Reserve(coded);
                    io_column.huffNext = 1;
                    return;
                }
            }
            // Reached when coding did not pay or could not be tried: the flag is cleared, the
            // back-off grows and the plain bytes follow.
            if (tryHuff)
            {
                if (nullptr != flagsByte)
                {
                    *flagsByte = static_cast<std::uint8_t>(*flagsByte & ~FLAG_HUFF);
                }
                io_column.huffThis = 1;
                io_column.huffNext *= 2;
            }
            io_writer.PutBytes(plain, plainSize);
        }

        // Writes one column image. A column without values takes two bytes, and its NULL bits are
        // implied; otherwise the bits go out only if some row is NULL, which shows in fewer stored
        // values than rows.
        void encol_save(EnColumn& io_column, std::uint32_t in_nrows, Writer& io_writer)
        {
            // The vector grows only with NULLs: rows after the last NULL read as zero bits.
            const std::size_t nullBytes = (std::size_t(in_nrows) + 7) / 8;
            if (io_column.nulls.size() < nullBytes)
            {
                io_column.nulls.resize(nullBytes, 0);
            }
            io_writer.PutByte(static_cast<std::uint8_t>(io_column.type ^ SIGNATURE_XOR));
            const std::uint32_t nvals = static_cast<std::uint32_t>(io_column.widths.size());
            if (0 == nvals)
            {
                io_writer.PutByte(FLAG_NULLS);
                return;
            }
            if (COLTYPE_ETC == io_column.type)
            {
                SaveETC(io_column, in_nrows, io_writer);
                return;
            }
            const std::uint8_t flags = static_cast<std::uint8_t>(FLAG_VALUES | ((nvals < in_nrows) ? FLAG_NULLS : 0));
            io_writer.PutByte(flags);
            if (0 != (flags & FLAG_NULLS))
            {
                io_writer.PutBitvec(io_column.nulls.data(), in_nrows);
            }
            io_writer.PutUlenvec(io_column.widths.data(), nvals);
            if (COLTYPE_DBL == io_column.type)
            {
                io_writer.PutBytes(io_column.values.data(), io_column.values.size());
                return;
            }
            const std::uint32_t stride = TYPES[io_column.type].stride;
            BitWriter bits(io_writer);
            for (std::uint32_t i = 0; i < nvals; ++i)
            {
                const std::uint32_t width = io_column.widths[i];
                // The width implies the top bit, which is always 1, so it is not written: 0 and 1
                // need no bits at all, and 5 (binary 101, width 3) writes only 01.
                if (width <= 1)
                {
                    continue;
                }
                std::uint64_t number = 0;
                std::memcpy(&number, io_column.values.data() + std::size_t(i) * stride, stride);
                bits.Put(number, width - 1);
            }
            bits.Finish();
        }

        // Starts the next block. Vectors are cleared but keep their memory, and nulls keeps its
        // size with all bits 0, as PutNull only sets bits.
        void ResetColumn(EnColumn& io_column)
        {
            io_column.nrows = 0;
            std::fill(io_column.nulls.begin(), io_column.nulls.end(), 0);
            io_column.values.clear();
            io_column.widths.clear();
            if (COLTYPE_ETC != io_column.type)
            {
                return;
            }
            // Moves the back-off on by one block, whatever the save decided; a switch that was set
            // to 1 is thus 2 in the next block.
            ++io_column.uniqThis;
            ++io_column.huffThis;
            io_column.prefix = PREFIX_INIT;
            io_column.total = 0;
            io_column.offsets.clear();
            io_column.refs.clear();
            // The old entries point at values that are gone, so they must be cleared before the
            // table is used again. While deduplication pauses this is put off until the block that
            // resumes it.
            if (io_column.IsDeduplicating() && (0 != io_column.dupCount))
            {
                std::fill(io_column.dups.begin(), io_column.dups.end(), DupEntry{0, -1});
                io_column.dupCount = 0;
            }
        }
    }

    // Returns the image size, or -1 with the block still in place, so the caller can try again
    // with a larger buffer. A null buffer counts as capacity 0.
    std::int64_t enslick_save(enslick* io_handle, void* out_buffer, std::size_t in_capacity)
    {
        KELVO_ASSERT(nullptr != io_handle);
        const std::uint32_t nrows = io_handle->columns.front().nrows;
        // The image holds one row count for all columns, so a column that got too few or too many
        // puts cannot be saved.
        for (const EnColumn& column : io_handle->columns)
        {
            if (column.nrows != nrows)
            {
                KELVO_TRACE(1, "Columns disagree on the row count: %u and %u", nrows, column.nrows);
                return -1;
            }
        }
        KELVO_TRACE(3, "nrows=%u", nrows);
        if (KELVO_TRACE_ENABLED() && (kelvo_trace_level() > 3))
        {
            enslick_dump(io_handle, stderr);
        }
        std::vector<Switches> saved;
        saved.reserve(io_handle->columns.size());
        // Taken before the first column is saved, since SaveETC changes the switches as it goes.
        // If they stayed changed after a failure, IsDeduplicating could turn false while refs is
        // in use, and later puts would add values without a reference.
        for (const EnColumn& column : io_handle->columns)
        {
            saved.push_back({column.uniqThis, column.uniqNext, column.huffThis, column.huffNext});
        }
        Writer writer(static_cast<std::uint8_t*>(out_buffer), (nullptr == out_buffer) ? 0 : in_capacity);
        writer.PutUlen(nrows);
        if (0 != nrows)
        {
            for (std::size_t index = 0; index < io_handle->columns.size() && writer.Ok(); ++index)
            {
                const std::size_t before = writer.Size();
                encol_save(io_handle->columns[index], nrows, writer);
                KELVO_TRACE(3, "save col %u %s: %u", static_cast<unsigned>(index), TYPES[io_handle->columns[index].type].name,
                            static_cast<unsigned>(writer.Size() - before));
            }
        }
        if (!writer.Ok())
        {
            // Nothing is lost: the block stays in the encoder, its switches as they were.
            for (std::size_t index = 0; index < io_handle->columns.size(); ++index)
            {
                EnColumn& column = io_handle->columns[index];
                column.uniqThis = saved[index].uniqThis;
                column.uniqNext = saved[index].uniqNext;
                column.huffThis = saved[index].huffThis;
                column.huffNext = saved[index].huffNext;
            }
            KELVO_TRACE(1, "The block image does not fit %zu bytes", in_capacity);
            return -1;
        }
        for (EnColumn& column : io_handle->columns)
        {
            ResetColumn(column);
        }
        return static_cast<std::int64_t>(writer.Size());
    }

    // Counts the capacity of the vectors, where enslick_memory_used counts only what is filled;
    // otherwise the two sums are the same.
    std::uint64_t enslick_memory_bound(const enslick* in_handle)
    {
        KELVO_ASSERT(nullptr != in_handle);
        std::uint64_t bound = 16;
        for (const EnColumn& column : in_handle->columns)
        {
            bound += column.nulls.capacity() +
                     4 * (std::uint64_t(column.widths.capacity()) + column.refs.capacity() + column.offsets.capacity()) +
                     column.values.capacity() + 156;
        }
        return bound;
    }

    std::uint64_t enslick_memory_used(const enslick* in_handle)
    {
        KELVO_ASSERT(nullptr != in_handle);
        std::uint64_t used = 16;
        for (const EnColumn& column : in_handle->columns)
        {
            used += column.nulls.size() + 4 * (std::uint64_t(column.widths.size()) + column.refs.size() + column.offsets.size()) +
                    column.values.size() + 156;
        }
        return used;
    }

    // Adds up a largest size for each part of the image without writing anything. Gains from
    // Huffman coding are left out; repeats that put_ETC dropped are already missing from values,
    // and the shared prefix is taken off.
    std::uint64_t enslick_size_estimate(const enslick* in_handle)
    {
        KELVO_ASSERT(nullptr != in_handle);
        // Each ulen takes at most 5 bytes; a vector of 32-bit items at most 4 bytes an item
        // beyond its count, minimum and width.
        constexpr std::uint64_t ULEN = 5;
        constexpr std::uint64_t VECTOR_HEAD = 2 * ULEN + 1;
        std::uint64_t estimate = ULEN;
        for (const EnColumn& column : in_handle->columns)
        {
            const std::uint64_t nvals = column.widths.size();
            estimate += 2 + ULEN + (std::uint64_t(column.nrows) + 7) / 8;
            if (COLTYPE_ETC == column.type)
            {
                // The prefix is written once instead of nvals times: three values that share 10
                // bytes save 20. PREFIX_INIT stands for no value and must not be multiplied.
                const std::uint64_t savedPrefix =
                    ((PREFIX_INIT == column.prefix) || (0 == nvals)) ? 0 : std::uint64_t(column.prefix) * (nvals - 1);
                estimate += VECTOR_HEAD + 4 * std::uint64_t(column.refs.size()) + ULEN + VECTOR_HEAD + 4 * nvals +
                            column.values.size() - savedPrefix;
            }
            else
            {
                // Widths of numbers (at most 64) and byte counts (at most 8) take a byte each.
                estimate += VECTOR_HEAD + nvals + column.values.size();
            }
        }
        return estimate;
    }

    void enslick_dump(const enslick* in_handle, std::FILE* io_stream)
    {
        KELVO_ASSERT(nullptr != in_handle);
        KELVO_ASSERT(nullptr != io_stream);
        auto dumpVector = [io_stream](const char* in_name, const std::vector<std::uint32_t>& in_items) {
            KELVO_ASSERT(std::fprintf(io_stream, "\t%s", in_name) >= 0);
            KELVO_ASSERT(std::fprintf(io_stream, "\t[%zu of %zu] {", in_items.size(), in_items.capacity()) >= 0);
            for (std::size_t i = 0; i < in_items.size(); ++i)
            {
                KELVO_ASSERT(std::fprintf(io_stream, "%s %u", (0 == i % 16) ? "\n\t\t" : "", in_items[i]) >= 0);
            }
            KELVO_ASSERT(std::fprintf(io_stream, " }\n") >= 0);
        };
        KELVO_ASSERT(std::fprintf(io_stream, "enslick {\n") >= 0);
        for (std::size_t index = 0; index < in_handle->columns.size(); ++index)
        {
            const EnColumn& column = in_handle->columns[index];
            KELVO_ASSERT(std::fprintf(io_stream, "    col[%u] { ", static_cast<unsigned>(index)) >= 0);
            KELVO_ASSERT(std::fprintf(io_stream, "type=%s(%02X) version=%d nrows=%u prefix=%u redups=%u\n", TYPES[column.type].name,
                                      static_cast<unsigned>(column.type), column.version, column.nrows, column.prefix,
                                      static_cast<unsigned>(column.refs.size())) >= 0);
            KELVO_ASSERT(std::fprintf(io_stream, "\tnulls size=%zu%s\n", column.nulls.size(), (0 == column.NullCount()) ? "" : " (some NULL)") >= 0);
            dumpVector("width", column.widths);
            dumpVector("offset", column.offsets);
            dumpVector("refs", column.refs);
            // Lengths only: the values themselves may be confidential.
            KELVO_ASSERT(std::fprintf(io_stream, "\tvalues leng=%zu size=%zu :\n", column.values.size(), column.values.capacity()) >= 0);
            KELVO_ASSERT(std::fprintf(io_stream, "    }\n") >= 0);
        }
        KELVO_ASSERT(std::fprintf(io_stream, "}\n") >= 0);
    }

    // Decoder ----------------------------------------------------------------------------

    deslick* deslick_create(std::uint32_t in_columnCount, const std::int32_t* in_types, int in_version)
    {
        if (in_version > 0)
        {
            KELVO_TRACE(1, "version: %d > %d", in_version, 0);
            errno = EINVAL;
            return nullptr;
        }
        if ((0 == in_columnCount) || (nullptr == in_types) || (in_columnCount >= MAX_DECODER_COLUMNS))
        {
            KELVO_TRACE(1, "Too many columns: %u", in_columnCount);
            errno = EINVAL;
            return nullptr;
        }
        for (std::uint32_t column = 0; column < in_columnCount; ++column)
        {
            if (!IsValidType(in_types[column]))
            {
                KELVO_TRACE(1, "COLTYPE[%u]: %d", column, in_types[column]);
                errno = EINVAL;
                return nullptr;
            }
        }
        // A lack of memory is reported as null with errno ENOMEM, both here and for the vector
        // below.
        auto* handle = new (std::nothrow) deslick();
        if (nullptr == handle)
        {
            errno = ENOMEM;
            return nullptr;
        }
        try
        {
            handle->columns.resize(in_columnCount);
        }
        catch (const std::bad_alloc&)
        {
            delete handle;
            errno = ENOMEM;
            return nullptr;
        }
        for (std::uint32_t column = 0; column < in_columnCount; ++column)
        {
            handle->columns[column].type = in_types[column];
        }
        return handle;
    }

    void deslick_destroy(deslick* io_handle)
    {
        delete io_handle;
    }

    namespace
    {
        /// What the decoded values of one load may take.
        class DecodeBudget
        {
        public:
            explicit DecodeBudget(std::uint64_t in_limit) : m_left(in_limit)
            {
            }

            // Called before the memory for values is allocated, so a small image that announces a
            // huge expansion is stopped early. One budget serves all columns of a load, and a
            // refused request takes nothing from it.
            bool Take(std::uint64_t in_bytes)
            {
                if (in_bytes > m_left)
                {
                    KELVO_TRACE(1, "Decoded values would take %llu bytes, only %llu allowed", static_cast<unsigned long long>(in_bytes),
                                static_cast<unsigned long long>(m_left));
                    return false;
                }
                m_left -= in_bytes;
                return true;
            }

        private:
            std::uint64_t m_left;
        };

        // Reads what SaveETC wrote and builds whole values. in_nonNull is at least 1, which
        // decol_load ensures; the stored count is taken from the references if there are any, else
        // it equals in_nonNull.
        bool LoadETC(DeColumn& io_column, std::uint32_t in_rows, std::uint32_t in_nonNull, Reader& io_reader, DecodeBudget& io_budget)
        {
            std::vector<std::uint32_t> refs;
            std::uint32_t nvals = in_nonNull;
            if (0 != (io_column.flags & FLAG_REFS))
            {
                if (!io_reader.GetUlenvec(in_nonNull, refs))
                {
                    KELVO_TRACE(1, "Expected %u refs", in_nonNull);
                    return false;
                }
                std::uint32_t largest = 0;
                for (std::uint32_t ref : refs)
                {
                    largest = std::max(largest, ref);
                }
                // Stored values are never more than the rows that refer to them.
                if (largest >= in_nonNull)
                {
                    KELVO_TRACE(1, "Reference %u beyond the %u stored values", largest, in_nonNull);
                    return false;
                }
                // The image does not state the number of stored values; it follows from the
                // largest reference, because the encoder numbers values from 0 in order of first
                // use: 0, 1, 0, 2 means 3 values.
                nvals = largest + 1;
            }
            std::uint32_t prefix = 0;
            if (0 != (io_column.flags & FLAG_PREFIX))
            {
                if (!io_reader.GetUlen(prefix))
                {
                    KELVO_TRACE(1, "%s", "Failed to load prefix length");
                    return false;
                }
                if (0 == prefix)
                {
                    KELVO_TRACE(1, "%s", "Empty prefix");
                    return false;
                }
            }
            std::vector<std::uint32_t> lengths;
            if (!io_reader.GetUlenvec(nvals, lengths))
            {
                KELVO_TRACE(1, "Expected %u widths", nvals);
                return false;
            }
            std::uint64_t sum = 0;
            std::uint64_t longest = 0;
            for (std::uint32_t length : lengths)
            {
                sum += length;
                longest = std::max<std::uint64_t>(longest, length);
            }
            // compact is the form in the image with the prefix once, expanded the form in memory
            // with it in every value. For prefix 2 and remainders 1 and 1 they are 4 and 6.
            const std::uint64_t compact = prefix + sum;
            const std::uint64_t expanded = std::uint64_t(prefix) * nvals + sum;
            if (!io_budget.Take(expanded) || (expanded > SIZE_MAX / 2))
            {
                return false;
            }
            // Allocated at the final size at once; the compact form is loaded at its front and
            // spread out in place.
            std::vector<std::uint8_t> data(static_cast<std::size_t>(expanded));
            if (0 != (io_column.flags & FLAG_HUFF))
            {
                // dehuff returns where its stream ends, which the image does not state, and the
                // reader goes on from there.
                const std::uint8_t* end = dehuff(data.data(), static_cast<std::size_t>(compact), io_reader.Position(), io_reader.Remaining());
                if (nullptr == end)
                {
                    KELVO_TRACE(1, "%s", "Failed to decode the Huffman stream");
                    return false;
                }
                io_reader.SetPosition(end);
            }
            else
            {
                const std::uint8_t* bytes = io_reader.Take(static_cast<std::size_t>(compact));
                if (nullptr == bytes)
                {
                    KELVO_TRACE(1, "ran out of input to read, needed %llu bytes, had %zu", static_cast<unsigned long long>(compact),
                                io_reader.Remaining());
                    return false;
                }
                if (0 != compact)
                {
                    std::memcpy(data.data(), bytes, static_cast<std::size_t>(compact));
                }
            }
            // Each value whole: from the last one backward, its remainder moves to its final
            // place and the prefix is copied in front of it.
            std::vector<std::uint64_t> offsets(std::size_t(nvals) + 1);
            std::uint64_t before = 0;
            for (std::uint32_t i = 0; i < nvals; ++i)
            {
                offsets[i] = std::uint64_t(i) * prefix + before;
                before += lengths[i];
            }
            offsets[nvals] = expanded;
            if (prefix > 0)
            {
                std::uint64_t remainderStart = compact;
                // Going backward matters: a remainder moves only to the right or stays, so nothing
                // unread is overwritten. "abcd" with prefix 2 becomes "abcabd": d moves from 3 to
                // 5, then "ab" goes to 3 and 4. Value 0 already has its prefix in place.
                for (std::uint32_t i = nvals; i-- > 0;)
                {
                    remainderStart -= lengths[i];
                    const std::uint64_t target = offsets[i] + prefix;
                    if (0 != lengths[i])
                    {
                        std::memmove(data.data() + target, data.data() + remainderStart, lengths[i]);
                    }
                    if (0 != i)
                    {
                        std::memcpy(data.data() + offsets[i], data.data(), prefix);
                    }
                }
            }
            // Turns the references per non-NULL row into one per row. Without stored references,
            // the n-th non-NULL row has value n, counted from 0.
            io_column.refs.assign(in_rows, -1);
            std::uint32_t next = 0;
            for (std::uint32_t row = 0; row < in_rows; ++row)
            {
                if (!IsBitSet(io_column.nulls, row))
                {
                    io_column.refs[row] = refs.empty() ? next : refs[next];
                    ++next;
                }
            }
            io_column.data.swap(data);
            io_column.offsets.swap(offsets);
            io_column.maxLength = longest + prefix;
            return true;
        }

        // Expands numbers into one slot per row, so a row is found by multiplication; slots of
        // NULL rows stay 0 and take budget too.
        bool LoadNumbers(DeColumn& io_column, std::uint32_t in_rows, std::uint32_t in_nonNull, Reader& io_reader, DecodeBudget& io_budget)
        {
            const TypeInfo& info = TYPES[io_column.type];
            std::vector<std::uint32_t> widths;
            if (!io_reader.GetUlenvec(in_nonNull, widths))
            {
                KELVO_TRACE(1, "Expected %u widths", in_nonNull);
                return false;
            }
            const std::uint64_t slots = std::uint64_t(in_rows) * info.stride;
            if (!io_budget.Take(slots))
            {
                return false;
            }
            std::uint64_t bits = 0;
            for (std::uint32_t width : widths)
            {
                // A width above the type's limit could not come from a value of that type, and one
                // above 64 would shift past the number.
                const std::uint32_t limit = (COLTYPE_DBL == io_column.type) ? 8u : info.maxWidth;
                if (width > limit)
                {
                    KELVO_TRACE(1, "Invalid width %u", width);
                    return false;
                }
                // The widths fix the length of the data: doubles take width bytes, other numbers
                // width - 1 bits. Widths 3, 1 and 9 give 2 + 0 + 8 = 10 bits, so 2 bytes are
                // taken.
                bits += (COLTYPE_DBL == io_column.type) ? 8u * width : ((width > 1) ? width - 1 : 0);
            }
            const std::uint64_t bytes = (bits + 7) / 8;
            const std::uint8_t* stream = io_reader.Take(static_cast<std::size_t>(bytes));
            if (nullptr == stream)
            {
                KELVO_TRACE(1, "ran out of input to read, needed %llu bytes, had %zu", static_cast<unsigned long long>(bytes),
                            io_reader.Remaining());
                return false;
            }
            io_column.data.assign(static_cast<std::size_t>(slots), 0);
            std::uint32_t next = 0;
            BitReader reader(stream);
            const std::uint8_t* doubles = stream;
            for (std::uint32_t row = 0; row < in_rows; ++row)
            {
                if (IsBitSet(io_column.nulls, row))
                {
                    continue;
                }
                const std::uint32_t width = widths[next++];
                std::uint8_t* slot = io_column.data.data() + std::size_t(row) * info.stride;
                if (COLTYPE_DBL == io_column.type)
                {
                    const double value = ReadDouble(doubles, width);
                    doubles += width;
                    std::memcpy(slot, &value, 8);
                    continue;
                }
                std::uint64_t number = 0;
                if (width > 0)
                {
                    // Puts back the top bit that the encoder left out: width 3 with the bits 01
                    // gives 4 + 1 = 5. Width 0 is the number 0.
                    number = (std::uint64_t(1) << (width - 1)) | ((width > 1) ? reader.Get(width - 1) : 0);
                }
                if (info.isSigned)
                {
                    number = UnZigZag(number);
                }
                if (8 == info.stride)
                {
                    std::memcpy(slot, &number, 8);
                }
                else
                {
                    const std::uint32_t narrow = static_cast<std::uint32_t>(number);
                    std::memcpy(slot, &narrow, 4);
                }
            }
            io_column.maxLength = info.valueSize;
            return true;
        }

        // Checks the header of one column, prepares nulls and passes the rest to the loader for
        // the type. in_rows is at least 1, since deslick_load skips the columns of an empty block.
        bool decol_load(DeColumn& io_column, std::uint32_t in_rows, Reader& io_reader, DecodeBudget& io_budget)
        {
            std::uint8_t signature = 0;
            std::uint8_t flags = 0;
            if (!io_reader.GetByte(signature) || !io_reader.GetByte(flags))
            {
                KELVO_TRACE(1, "%s", "Not enough input for signature & flags");
                return false;
            }
            const std::uint8_t expected = static_cast<std::uint8_t>(io_column.type ^ SIGNATURE_XOR);
            if (signature != expected)
            {
                KELVO_TRACE(1, "Invalid flag, expected %u, got %u", unsigned(expected), unsigned(signature));
                return false;
            }
            const std::uint8_t etcOnly = FLAG_REFS | FLAG_PREFIX | FLAG_HUFF;
            // Accepts FLAG_NULLS alone or any set that includes FLAG_VALUES, without unknown bits;
            // a column other than "ETC" may add only FLAG_NULLS.
            if ((0 == flags) || (0 != (flags & ~FLAG_ALL)) || ((FLAG_NULLS != flags) && (0 == (flags & FLAG_VALUES))) ||
                ((COLTYPE_ETC != io_column.type) && (0 != (flags & etcOnly))))
            {
                KELVO_TRACE(1, "Invalid flags (%u)", unsigned(flags));
                return false;
            }
            io_column.flags = flags;
            // Nothing follows for a column without values. data, refs and offsets stay empty, so
            // decol_map must test for this form or the NULL bits before it uses them.
            if (FLAG_NULLS == flags)
            {
                io_column.nulls.assign((std::size_t(in_rows) + 7) / 8, 0xFF);
                return true;
            }
            std::uint32_t nullCount = 0;
            if (0 != (flags & FLAG_NULLS))
            {
                if (!io_reader.GetBitvec(in_rows, io_column.nulls))
                {
                    KELVO_TRACE(1, "%s", "Failed to load null bitvec");
                    return false;
                }
                nullCount = CountBits(io_column.nulls, in_rows);
                // All rows NULL must use the short form above. The check also guarantees at least
                // one value to the loaders, so a list of references is not empty.
                if (nullCount >= in_rows)
                {
                    KELVO_TRACE(1, "Expected at most %u NULL values (flag == %u != FLAG_NULLS == %u)", in_rows - 1, unsigned(flags),
                                unsigned(FLAG_NULLS));
                    return false;
                }
            }
            else
            {
                io_column.nulls.assign((std::size_t(in_rows) + 7) / 8, 0);
            }
            const std::uint32_t nonNull = in_rows - nullCount;
            return (COLTYPE_ETC == io_column.type) ? LoadETC(io_column, in_rows, nonNull, io_reader, io_budget)
                                                   : LoadNumbers(io_column, in_rows, nonNull, io_reader, io_budget);
        }
    }

    // Returns 0 on success and 1 on failure, after which the handle has no rows and no column
    // data. Loading replaces the former block, so pointers from an earlier deslick_map are no
    // longer valid.
    int deslick_load(deslick* io_handle, const void* in_image, std::size_t in_length, std::uint32_t in_maxRows, std::uint64_t in_maxDecodedBytes)
    {
        KELVO_ASSERT(nullptr != io_handle);
        io_handle->loadedBytes += in_length;
        io_handle->rowCount = 0;
        for (DeColumn& column : io_handle->columns)
        {
            column.Reset();
        }
        if ((nullptr == in_image) && (0 != in_length))
        {
            return 1;
        }
        Reader reader(static_cast<const std::uint8_t*>(in_image), in_length);
        DecodeBudget budget(in_maxDecodedBytes);
        std::uint32_t rows = 0;
        bool ok = reader.GetUlen(rows);
        if (!ok)
        {
            KELVO_TRACE(1, "%s", "Failed to load the row count");
        }
        else if ((rows > MAX_ROWS) || (rows > in_maxRows))
        {
            KELVO_TRACE(1, "At most %u rows are supported", std::min(MAX_ROWS, in_maxRows));
            ok = false;
        }
        for (std::size_t index = 0; ok && (0 != rows) && (index < io_handle->columns.size()); ++index)
        {
            const std::size_t before = reader.Remaining();
            try
            {
                ok = decol_load(io_handle->columns[index], rows, reader, budget);
            }
            catch (const std::bad_alloc&)
            {
                ok = false;
            }
            if (!ok)
            {
                KELVO_TRACE(1, "Failed to load column %u", static_cast<unsigned>(index));
            }
            KELVO_TRACE(3, "load col %u %s: %zu", static_cast<unsigned>(index), TYPES[io_handle->columns[index].type].name,
                        before - reader.Remaining());
        }
        if (ok && (0 != reader.Remaining()))
        {
            KELVO_TRACE(1, "Only %zd bytes of data (out of the %zu provided) were used; the input must be corrupted",
                        static_cast<std::ptrdiff_t>(in_length - reader.Remaining()), in_length);
            ok = false;
        }
        if (!ok)
        {
            // Columns loaded before the failing one are dropped too, so a half-loaded block cannot
            // be seen.
            for (DeColumn& column : io_handle->columns)
            {
                column.Reset();
            }
            return 1;
        }
        io_handle->rowCount = rows;
        return 0;
    }

    std::uint32_t deslick_rowcount(const deslick* in_handle)
    {
        KELVO_ASSERT(nullptr != in_handle);
        return in_handle->rowCount;
    }

    // The longest value of the loaded block for "ETC", the fixed size for numbers, and 0 when the
    // column holds no value.
    std::uint64_t deslick_max_length(const deslick* in_handle, std::uint32_t in_column)
    {
        KELVO_ASSERT(nullptr != in_handle);
        KELVO_ASSERT(in_column < in_handle->columns.size());
        return in_handle->columns[in_column].maxLength;
    }

    namespace
    {
        /// The values of one column, one per row; their lengths plus one are added up.
        std::uint64_t decol_map(const DeColumn& in_column, std::uint32_t in_rows, ValRef* out_values)
        {
            // An empty "ETC" value gets the address of this byte, so its pointer is not null and
            // can be told from NULL.
            static const std::uint8_t s_empty = 0;
            const TypeInfo& info = TYPES[in_column.type];
            std::uint64_t mapped = 0;
            for (std::uint32_t row = 0; row < in_rows; ++row)
            {
                // Must come first: for NULL rows refs holds -1, which is no valid index.
                if ((FLAG_NULLS == in_column.flags) || IsBitSet(in_column.nulls, row))
                {
                    out_values[row] = ValRef{nullptr, -1};
                }
                else if (COLTYPE_ETC == in_column.type)
                {
                    const std::uint64_t value = static_cast<std::uint64_t>(in_column.refs[row]);
                    const std::uint64_t start = in_column.offsets[value];
                    const std::uint64_t length = in_column.offsets[value + 1] - start;
                    out_values[row] = ValRef{(0 == length) ? &s_empty : in_column.data.data() + start, static_cast<std::intptr_t>(length)};
                }
                else
                {
                    // Points at the start of the slot. For I08 and I16 that is the low end of a
                    // widened number, which relies on a little-endian machine.
                    out_values[row] = ValRef{in_column.data.data() + std::size_t(row) * info.stride, static_cast<std::intptr_t>(info.valueSize)};
                }
                // NULL has length -1 and adds 0; a 4-byte number adds 5.
                mapped += static_cast<std::uint64_t>(out_values[row].leng + 1);
            }
            return mapped;
        }
    }

    // out_values must have room for rows times columns and is filled column by column: with 3
    // rows, row 2 of column 1 is at index 5. Apart from NULL and empty values, the pointers lead
    // into the handle and stay valid until the next load or destroy.
    void deslick_map(deslick* io_handle, ValRef* out_values)
    {
        KELVO_ASSERT(nullptr != io_handle);
        const std::uint32_t rows = io_handle->rowCount;
        for (std::size_t index = 0; index < io_handle->columns.size(); ++index)
        {
            io_handle->mappedBytes += decol_map(io_handle->columns[index], rows, out_values + index * rows);
        }
    }
}
