#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/PrintBuffer.h"
#include "tools/ValRef.h"

namespace Kelvo
{
    namespace rowform_detail
    {
        constexpr std::uint64_t NARROW_LIMIT = 256;
        constexpr std::uint8_t WIDE_FLAG = 1;
    }

    /// How the values of one row are packed into one byte string: a flags byte, a null
    /// bitmap, a table of end offsets (one byte each for rows below 256 bytes, else four,
    /// little-endian) and the values in storage order (columns by decreasing alignment),
    /// back to back. Any column is found with one table lookup. Descriptors are immutable.
    ///
    /// The descriptor's fields are in this header only so that decoding, which readers of
    /// rows do per row, compiles inline; use it through the functions below.
    struct rowform
    {
        std::uint32_t m_columnCount = 0;
        std::uint32_t m_maxAlignment = 1;
        std::uint32_t m_headerSize = 0;
        /// Storage position -> column, and its inverse; identity when every alignment is 1.
        std::vector<std::uint32_t> m_order;
        std::vector<std::uint32_t> m_position;

        std::uint64_t GetDataStartOffset(bool in_wide) const
        {
            return AlignUp(m_headerSize + std::uint64_t(m_columnCount) * (in_wide ? 4 : 1), m_maxAlignment);
        }

        std::uint32_t Entry(const std::uint8_t* in_row, std::uint32_t in_position) const
        {
            if (0 == (in_row[0] & rowform_detail::WIDE_FLAG))
            {
                return in_row[m_headerSize + in_position];
            }
            std::uint32_t value = 0;
            std::memcpy(&value, in_row + m_headerSize + 4ull * in_position, 4);
            return value;
        }

        bool IsNull(const std::uint8_t* in_row, std::uint32_t in_column) const
        {
            return 0 != (in_row[1 + in_column / 8] & (1u << (in_column % 8)));
        }
    };

    /// A descriptor for the columns and their alignments (null: all 1); null with errno
    /// EINVAL for no column or an alignment that is not a power of two, ENOMEM without
    /// memory.
    rowform* rowform_create(std::uint32_t in_columnCount, const std::uint32_t* in_alignments);

    void rowform_destroy(rowform* io_form);

    std::uint32_t rowform_column_count(const rowform* in_form);

    /// The bytes a row of these values takes.
    std::uint64_t rowform_size(const rowform* in_form, const ValRef* in_values);

    /// Packs the values into the destination, whose length must be rowform_size and whose
    /// address a multiple of the largest alignment; the end offset of the data.
    std::uint64_t rowform_put(const rowform* in_form, const ValRef* in_values, ValRef in_destination);

    /// One column of a row; NULL gives {null, -1}.
    inline ValRef rowform_col(const rowform* in_form, const std::uint8_t* in_row, std::uint32_t in_column)
    {
        TASSERT(in_column < in_form->m_columnCount);
        if (in_form->IsNull(in_row, in_column))
        {
            return ValRef{nullptr, -1};
        }
        const std::uint32_t position = in_form->m_position[in_column];
        const bool wide = 0 != (in_row[0] & rowform_detail::WIDE_FLAG);
        const std::uint64_t start = (0 == position) ? in_form->GetDataStartOffset(wide) : in_form->Entry(in_row, position - 1);
        const std::uint64_t end = in_form->Entry(in_row, position);
        return ValRef{in_row + start, static_cast<std::intptr_t>(end - start)};
    }

    /// Decodes every column of a row: NULL gives length -1 (the pointer left as it was).
    /// The row's length.
    inline std::uint64_t rowform_vals(const rowform* in_form, ValRef* out_values, const std::uint8_t* in_row)
    {
        for (std::uint32_t column = 0; column < in_form->m_columnCount; ++column)
        {
            const ValRef value = rowform_col(in_form, in_row, column);
            if (value.leng < 0)
            {
                out_values[column].leng = -1;
            }
            else
            {
                out_values[column] = value;
            }
        }
        return in_form->Entry(in_row, in_form->m_columnCount - 1);
    }

    /// The row's length, or 0 when in_available is not 0 and does not reach past the offset
    /// table.
    inline std::uint64_t rowform_row_size(const rowform* in_form, const std::uint8_t* in_row, std::uint64_t in_available)
    {
        const bool wide = 0 != (in_row[0] & rowform_detail::WIDE_FLAG);
        const std::uint64_t tableEnd = in_form->m_headerSize + std::uint64_t(in_form->m_columnCount) * (wide ? 4 : 1);
        if ((0 != in_available) && (in_available < tableEnd))
        {
            return 0;
        }
        return in_form->Entry(in_row, in_form->m_columnCount - 1);
    }

    /// A growable store of values addressed by (row, column) that saves itself into a flat
    /// block and loads such a block back, refusing one whose tables do not fit its data.
    class RowStore
    {
    public:
        /// The column alignments (1, 2, 4 or 8; fewer than the columns: the rest are 1).
        RowStore(std::uint32_t in_columnCount, const std::vector<std::uint8_t>& in_alignments);

        /// Stores a value ({null, -1} is NULL): in place when the old value is at least as
        /// long, else appended (the old bytes are not reused).
        void Put(ValRef in_value, std::uint32_t in_column, std::uint32_t in_row);

        /// The stored value; {null, -1} for NULL or a cell never put.
        ValRef Get(std::uint32_t in_column, std::uint32_t in_row) const;

        /// Bytes Save writes.
        std::uint64_t GetSaveSize() const;

        /// Writes the block: value count n, n × {pos, len}, data size d, d data bytes (all
        /// little-endian 32-bit). Returns the bytes written; the output must hold
        /// GetSaveSize bytes.
        std::uint64_t Save(std::uint8_t* out_block) const;

        /// Reads a block of at most in_length bytes and returns the bytes consumed. A block
        /// whose counts do not fit the bytes, or whose values point outside the data, throws
        /// std::runtime_error and leaves the store as it was.
        std::uint64_t Load(const std::uint8_t* in_block, std::uint64_t in_length);

        /// Checks every value entry against the data (std::runtime_error).
        void Validate() const;

        const std::vector<std::uint8_t>& GetAlignments() const
        {
            return m_alignments;
        }

        std::uint64_t GetDataSize() const
        {
            return m_data.size();
        }

    private:
        struct Entry
        {
            std::int32_t pos;
            std::int32_t len;
        };

        static void Validate(const std::vector<Entry>& in_values, std::uint64_t in_dataSize);

        std::uint32_t _colCount;
        std::vector<std::uint8_t> m_alignments;
        std::vector<Entry> m_values;
        std::vector<std::uint8_t> m_data;
    };
}
