/*
 * Packs one row's values into a byte string and, separately, keeps a grid of values that goes to
 * and from a flat block. rowform_create fixes the storage order once; callers then get a length
 * from rowform_size, allocate it and pass it to rowform_put, which infers the entry width from
 * that length, so the two must agree. RowStore shares no state with the descriptors: Put fills an
 * entry table and a data buffer, Save writes both, and Load replaces both after bounds checks.
 */
#include "tools/rowform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <stdexcept>
#include <string>

#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"

namespace Kelvo
{
    namespace
    {

        // Text past 199 characters is cut off. The arguments pass through C varargs, so each must
        // match its conversion exactly.
        template <typename... Args>
        std::string Format(const char* in_format, Args... in_args)
        {
            char text[200];
            std::snprintf(text, sizeof(text), in_format, in_args...);
            return text;
        }
    }

    rowform* rowform_create(std::uint32_t in_columnCount, const std::uint32_t* in_alignments)
    {
        if (0 == in_columnCount)
        {
            KELVO_TRACE(1, "%s", "Must have at least 1 column");
            errno = EINVAL;
            return nullptr;
        }
        rowform* const form = new (std::nothrow) rowform;
        if (nullptr == form)
        {
            errno = ENOMEM;
            return nullptr;
        }
        try
        {
            form->m_columnCount = in_columnCount;
            // One flags byte plus one null bit per column, rounded up to a multiple of 4: 24
            // columns need 1 + 3 bytes and get 4, 25 columns need 5 and get 8.
            form->m_headerSize = ((in_columnCount + 7) >> 5) * 4 + 4;
            std::vector<std::uint32_t> alignments(in_columnCount, 1);
            for (std::uint32_t column = 0; (nullptr != in_alignments) && (column < in_columnCount); ++column)
            {
                const std::uint32_t alignment = in_alignments[column];
                // Zero needs its own test, as 0 & (0 - 1) is 0 and would pass; 6 & 5 is 4, so 6 is
                // refused.
                if ((0 == alignment) || (0 != (alignment & (alignment - 1))))
                {
                    KELVO_TRACE(1, "%u not a power of two", alignment);
                    delete form;
                    errno = EINVAL;
                    return nullptr;
                }
                alignments[column] = alignment;
                form->m_maxAlignment = std::max(form->m_maxAlignment, alignment);
            }
            form->m_order.resize(in_columnCount);
            std::iota(form->m_order.begin(), form->m_order.end(), 0u);
            // Values are packed without padding, so large alignments go first: after an 8-aligned
            // value of 8 bytes, the next offset suits any smaller alignment too. This relies on
            // lengths being multiples of their column's alignment. Alignments {1, 8, 4} give
            // m_order {1, 2, 0} and m_position {2, 0, 1}; ties stay in column order.
            std::stable_sort(form->m_order.begin(), form->m_order.end(),
                             [&alignments](std::uint32_t in_a, std::uint32_t in_b) { return alignments[in_a] > alignments[in_b]; });
            form->m_position.resize(in_columnCount);
            for (std::uint32_t position = 0; position < in_columnCount; ++position)
            {
                form->m_position[form->m_order[position]] = position;
            }
        }
        catch (const std::bad_alloc&)
        {
            delete form;
            errno = ENOMEM;
            return nullptr;
        }
        return form;
    }

    void rowform_destroy(rowform* io_form)
    {
        delete io_form;
    }

    std::uint32_t rowform_column_count(const rowform* in_form)
    {
        return in_form->m_columnCount;
    }

    // Three columns of alignment 1 put narrow data at 4 + 3 = 7, so 248 value bytes make 255 and
    // stay narrow. With 249 the total would be 256, so the row turns wide and takes 16 + 249 =
    // 265. A wide result is never below 256, which is how rowform_put can tell the layouts apart
    // by length.
    std::uint64_t rowform_size(const rowform* in_form, const ValRef* in_values)
    {
        std::uint64_t sum = 0;
        for (std::uint32_t column = 0; column < in_form->m_columnCount; ++column)
        {
            if (in_values[column].leng > 0)
            {
                sum += static_cast<std::uint64_t>(in_values[column].leng);
            }
        }
        const std::uint64_t narrow = in_form->GetDataStartOffset(false) + sum;
        return (narrow < rowform_detail::NARROW_LIMIT) ? narrow : in_form->GetDataStartOffset(true) + sum;
    }

    // Header, table, padding and values together cover the whole destination, so equal values give
    // equal bytes whatever the buffer held before.
    std::uint64_t rowform_put(const rowform* in_form, const ValRef* in_values, ValRef in_destination)
    {
        TASSERT(in_destination.leng == static_cast<std::int64_t>(rowform_size(in_form, in_values)));
        std::uint8_t* const row = const_cast<std::uint8_t*>(in_destination.data);
        const bool wide = static_cast<std::uint64_t>(in_destination.leng) >= rowform_detail::NARROW_LIMIT;
        std::memset(row, 0, in_form->m_headerSize);
        row[0] = wide ? rowform_detail::WIDE_FLAG : 0;
        const std::uint64_t tableEnd = in_form->m_headerSize + std::uint64_t(in_form->m_columnCount) * (wide ? 4 : 1);
        std::uint64_t offset = in_form->GetDataStartOffset(wide);
        TASSERT(offset >= tableEnd);
        std::memset(row + tableEnd, 0, offset - tableEnd);
        for (std::uint32_t position = 0; position < in_form->m_columnCount; ++position)
        {
            const std::uint32_t column = in_form->m_order[position];
            const ValRef& value = in_values[column];
            if (value.leng < 0)
            {
                // The bit goes by column, not storage position: column 10 is bit 2 of row[2]. The
                // offset stays put, so the table entry repeats the previous end, just as for an
                // empty value; only this bit tells the two apart.
                row[1 + column / 8] |= static_cast<std::uint8_t>(1u << (column % 8));
            }
            else if (value.leng > 0)
            {
                TASSERT(offset + value.leng <= static_cast<std::uint64_t>(in_destination.leng));
                std::memcpy(row + offset, value.data, static_cast<std::size_t>(value.leng));
                offset += static_cast<std::uint64_t>(value.leng);
            }
            if (wide)
            {
                const std::uint32_t entry = static_cast<std::uint32_t>(offset);
                std::memcpy(row + in_form->m_headerSize + 4ull * position, &entry, 4);
            }
            else
            {
                TASSERT(offset <= (std::numeric_limits<std::uint8_t>::max)());
                row[in_form->m_headerSize + position] = static_cast<std::uint8_t>(offset);
            }
        }
        return offset;
    }

    // Trailing alignments of 1 are dropped because Put assumes 1 past the end of the list: {4, 1,
    // 8, 1, 1} becomes {4, 1, 8}.
    RowStore::RowStore(std::uint32_t in_columnCount, const std::vector<std::uint8_t>& in_alignments) :
        _colCount(in_columnCount),
        m_alignments(in_alignments)
    {
        TASSERT(in_columnCount > 0);
        TASSERT(in_alignments.size() <= in_columnCount);
        while (!m_alignments.empty() && (1 == m_alignments.back()))
        {
            m_alignments.pop_back();
        }
        for (std::uint8_t alignment : m_alignments)
        {
            // 0x116 has exactly bits 1, 2, 4 and 8 set; the comparison with 9 comes first to keep
            // the shift in range.
            TASSERT((alignment < 9) && (0x116 & (1 << alignment)));
        }
    }

    // Only the current length of a cell is remembered, so putting 10 bytes, then 4, then 8
    // overwrites in place for the 4 and appends the 8.
    void RowStore::Put(ValRef in_value, std::uint32_t in_column, std::uint32_t in_row)
    {
        TASSERT(in_value.leng <= 0 || in_value.data);
        TASSERT(in_column < _colCount);
        if (in_value.leng > std::numeric_limits<std::int32_t>::max())
        {
            throw std::length_error("RowStore::Put: value too long");
        }
        const std::uint64_t index = std::uint64_t(in_row) * _colCount + in_column;
        const std::int32_t length = (in_value.leng < 0) ? -1 : static_cast<std::int32_t>(in_value.leng);
        if (index < m_values.size())
        {
            Entry& entry = m_values[index];
            if (entry.len >= length)
            {
                entry.len = length;
                if (length > 0)
                {
                    std::memcpy(m_data.data() + entry.pos, in_value.data, static_cast<std::size_t>(length));
                }
                return;
            }
        }
        else
        {
            // Cells skipped over read as NULL: with 3 columns, a first Put at row 2, column 1 has
            // index 7 and leaves entries 0 to 6 NULL.
            m_values.resize(index + 1, Entry{0, -1});
        }
        Entry& entry = m_values[index];
        entry.len = length;
        if (length <= 0)
        {
            entry.pos = 0;
            return;
        }
        std::uint64_t pos = m_data.size();
        const std::uint32_t alignment = (in_column < m_alignments.size()) ? m_alignments[in_column] : 1;
        if ((alignment > 1) && !m_data.empty())
        {
            pos = AlignUp(pos, alignment);
        }
        // Positions are stored as signed 32-bit numbers, so the data may not end past 2147483647.
        // The entry already holds the new length here and is made NULL before the throw, so it
        // never covers unwritten bytes.
        if (pos + std::uint64_t(length) > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
        {
            entry.len = -1;
            throw std::length_error("RowStore::Put: store full");
        }
        m_data.resize(pos + length);
        std::memcpy(m_data.data() + pos, in_value.data, static_cast<std::size_t>(length));
        entry.pos = static_cast<std::int32_t>(pos);
    }

    // Callers should test the length, not the pointer, which may also be null for an empty value.
    // The pointer reaches into m_data and holds only until the next Put or Load.
    ValRef RowStore::Get(std::uint32_t in_column, std::uint32_t in_row) const
    {
        TASSERT(in_column < _colCount);
        const std::uint64_t index = std::uint64_t(in_row) * _colCount + in_column;
        if ((index >= m_values.size()) || (m_values[index].len < 0))
        {
            return ValRef{nullptr, -1};
        }
        return ValRef{m_data.data() + m_values[index].pos, m_values[index].len};
    }

    std::uint64_t RowStore::GetSaveSize() const
    {
        return 4 + 8 * std::uint64_t(m_values.size()) + 4 + m_data.size();
    }

    // The column count is not written, so the loading store must be built with the same one for
    // cells to keep their places.
    std::uint64_t RowStore::Save(std::uint8_t* out_block) const
    {
        TASSERT(m_values.size() <= std::numeric_limits<std::uint32_t>::max());
        TASSERT(m_data.size() <= std::numeric_limits<std::uint32_t>::max());
        std::uint8_t* out = out_block;
        const std::uint32_t count = static_cast<std::uint32_t>(m_values.size());
        std::memcpy(out, &count, 4);
        out += 4;
        for (const Entry& entry : m_values)
        {
            std::memcpy(out, &entry.pos, 4);
            std::memcpy(out + 4, &entry.len, 4);
            out += 8;
        }
        const std::uint32_t size = static_cast<std::uint32_t>(m_data.size());
        std::memcpy(out, &size, 4);
        out += 4;
        if (0 != size)
        {
            std::memcpy(out, m_data.data(), size);
        }
        return static_cast<std::uint64_t>(out - out_block) + size;
    }

    // Parsing fills local vectors, and the members change only in the two moves at the end, so a
    // throw leaves them alone. Bytes after the data are ignored; the returned count tells where
    // they begin.
    std::uint64_t RowStore::Load(const std::uint8_t* in_block, std::uint64_t in_length)
    {
        // Every count is checked against the bytes before it is used.
        std::uint64_t pos = 0;
        // Subtracting from in_length avoids a wrapping sum, and the first comparison keeps the
        // subtraction from going below zero. With 20 bytes and pos 4, 16 more fit, while 17 give 4
        // > 3 and throw.
        auto need = [&](std::uint64_t in_bytes, const char* in_what) {
            if ((in_bytes > in_length) || (pos > in_length - in_bytes))
            {
                throw std::runtime_error(std::string("RowStore::Load: ") + in_what + " does not fit the block");
            }
        };
        need(4, "the value count");
        std::uint32_t count = 0;
        std::memcpy(&count, in_block + pos, 4);
        pos += 4;
        need(8ull * count, "the value table");
        std::vector<Entry> values(count);
        for (Entry& entry : values)
        {
            std::memcpy(&entry.pos, in_block + pos, 4);
            std::memcpy(&entry.len, in_block + pos + 4, 4);
            pos += 8;
        }
        need(4, "the data size");
        std::uint32_t size = 0;
        std::memcpy(&size, in_block + pos, 4);
        pos += 4;
        need(size, "the data");
        Validate(values, size);
        std::vector<std::uint8_t> data(in_block + pos, in_block + pos + size);
        pos += size;
        m_values = std::move(values);
        m_data = std::move(data);
        return pos;
    }

    void RowStore::Validate() const
    {
        Validate(m_values, m_data.size());
    }

    void RowStore::Validate(const std::vector<Entry>& in_values, std::uint64_t in_dataSize)
    {
        for (std::size_t index = 0; index < in_values.size(); ++index)
        {
            const Entry& entry = in_values[index];
            if (entry.len < -1)
            {
                throw std::runtime_error(Format("Invalid length %d for _vals[%zu]", entry.len, index));
            }
            if (-1 == entry.len)
            {
                continue;
            }
            // The sign is tested before the cast, which would turn a negative pos into a huge
            // number. With 10 data bytes, pos 6 and len 4 pass; len 5 throws.
            if ((entry.pos < 0) || (std::uint64_t(entry.pos) + std::uint64_t(entry.len) > in_dataSize))
            {
                throw std::runtime_error(Format("Invalid pos/len %d/%d for vals[%zu] with dataSize %zu", entry.pos, entry.len, index,
                                                static_cast<std::size_t>(in_dataSize)));
            }
        }
    }
}
