#pragma once

#include <cstdint>
#include <vector>

#include "tools/ValRef.h"

namespace Kelvo
{
    /// How the values of one row are packed into one byte string: a flags byte, a null
    /// bitmap, a table of end offsets (one byte each for rows below 256 bytes, else four,
    /// little-endian) and the values in storage order (columns by decreasing alignment),
    /// back to back. Any column is found with one table lookup. Descriptors are immutable.
    struct rowform;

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

    /// Decodes every column of a row: NULL gives length -1 (the pointer left as it was).
    /// The row's length.
    std::uint64_t rowform_vals(const rowform* in_form, ValRef* out_values, const std::uint8_t* in_row);

    /// One column of a row; NULL gives {null, -1}.
    ValRef rowform_col(const rowform* in_form, const std::uint8_t* in_row, std::uint32_t in_column);

    /// The row's length, or 0 when in_available is not 0 and does not reach past the offset
    /// table.
    std::uint64_t rowform_row_size(const rowform* in_form, const std::uint8_t* in_row, std::uint64_t in_available);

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
