#pragma once
// Column buffers of a bulk fetch: one block of rows of one result column, written by the
// result set's retrievers like any SqlData holder (one row at a time, NextRow between rows)
// and handed whole to the column's bulk converter as a DSBulkColumnView.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Support/TypedDataWrapper/BulkNullBitmap.h"
#include "Support/TypedDataWrapper/BulkSourceBlock.h"
#include "Support/TypedDataWrapper/CivilDays.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TimestampTimeCount.h"

namespace Kelvo::DriverSupport
{
    /// What a bulk converter reads: the same record the cursor's bulk converters take.
    using DSBulkColumnView = Support::BulkSourceBlock;

    /// The NULL rows of a block as a bitmap (also a row predicate).
    using DSBulkNullBitmap = Support::BulkNullBitmap;

    class DSBulkColumnBuffer : public Support::SqlData
    {
    public:
        ~DSBulkColumnBuffer() override;

        /// Empties the buffer for a new block of in_rowCount rows.
        virtual void Reset(std::uint32_t in_rowCount) = 0;

        /// The view of the rows filled so far; valid until the next Reset.
        virtual const DSBulkColumnView& GetBulkData() = 0;

        /// Closes the current row (its null flag included) and moves to the next; false when
        /// the block is full.
        virtual bool NextRow() = 0;

        /// Copies into the buffer's own area the rows that refer to the source's memory
        /// (ReferRows), before that memory goes: the source moves on to another batch.
        virtual void Detach() = 0;

        std::uint32_t GetRowCapacity() const
        {
            return m_rowCapacity;
        }

        std::uint32_t GetRowsFilled() const
        {
            return m_rowsFilled;
        }

    protected:
        DSBulkColumnBuffer(Support::SqlTypeMetadata* in_metadata, std::uint32_t in_elementSize);

        /// Raises "BulkFetchInvalidBufferOffset": a write outside the block's area.
        [[noreturn]] static void ThrowInvalidBufferOffset();

        std::uint32_t m_rowCapacity = 0;
        std::uint32_t m_rowsFilled = 0;
        std::vector<unsigned char> m_data;
        DSBulkColumnView m_view;
    };

    /// Values of one width per row, each in its own slot of one area reserved per block.
    class DSFixedLengthBulkColumnBuffer final : public DSBulkColumnBuffer
    {
    public:
        DSFixedLengthBulkColumnBuffer(Support::SqlTypeMetadata* in_metadata, std::uint32_t in_rowCount);

        /// The slot width of a column's SQL type index; 0 for types without a fixed width.
        static std::uint32_t GetElementSize(std::int32_t in_typeIndex);

        // Inline, so that a writer holding this final class fills a block without a call
        // per row.
        void* GetBuffer() override
        {
            if (HasExternal())
            {
                Detach();
            }
            if ((m_rowsFilled >= m_rowCapacity) || (m_currentOffset + m_elementSize > m_data.size()))
            {
                ThrowInvalidBufferOffset();
            }
            return m_data.data() + m_currentOffset;
        }

        bool NextRow() override
        {
            if (HasExternal())
            {
                Detach();
            }
            if (m_rowsFilled >= m_rowCapacity)
            {
                ThrowInvalidBufferOffset();
            }
            m_lengths[m_rowsFilled] = IsNull() ? Support::BULK_NULL_LENGTH : static_cast<std::int32_t>(m_elementSize);
            m_currentOffset += m_elementSize;
            ++m_rowsFilled;
            SetNull(false);
            return m_rowsFilled < m_rowCapacity;
        }

        /// Fills the next in_rowCount rows in one pass: in_write(i, slot) writes row i's
        /// value into its slot, or answers true for NULL (the slot is left as it is). Room
        /// is checked once for the whole run.
        template <typename Write>
        void FillRows(std::uint32_t in_rowCount, Write&& in_write)
        {
            if (HasExternal())
            {
                Detach();
            }
            if ((in_rowCount > m_rowCapacity - m_rowsFilled) ||
                (m_currentOffset + static_cast<std::size_t>(in_rowCount) * m_elementSize > m_data.size()))
            {
                ThrowInvalidBufferOffset();
            }
            unsigned char* slot = m_data.data() + m_currentOffset;
            std::int32_t* length = m_lengths.data() + m_rowsFilled;
            const auto size = static_cast<std::int32_t>(m_elementSize);
            for (std::uint32_t i = 0; i < in_rowCount; ++i)
            {
                length[i] = in_write(i, slot + static_cast<std::size_t>(i) * m_elementSize) ? Support::BULK_NULL_LENGTH : size;
            }
            m_currentOffset += static_cast<std::size_t>(in_rowCount) * m_elementSize;
            m_rowsFilled += in_rowCount;
            SetNull(false);
        }

        /// Takes the next in_rowCount rows in place: row i's value is the element of the
        /// buffer's width at in_values + i × width, read by the converter where it lies (the
        /// memory must stay until the block is converted or Detach is called); in_isNull(i)
        /// answers whether row i is NULL. An empty buffer refers to the values; one that
        /// holds rows already copies them after its own.
        template <typename IsNull>
        void ReferRows(const unsigned char* in_values, std::uint32_t in_rowCount, IsNull&& in_isNull)
        {
            if ((0 != m_rowsFilled) || (nullptr == in_values))
            {
                FillRows(in_rowCount, [&](std::uint32_t in_index, void* io_slot) {
                    if (in_isNull(in_index))
                    {
                        return true;
                    }
                    std::memcpy(io_slot, in_values + static_cast<std::size_t>(in_index) * m_elementSize, m_elementSize);
                    return false;
                });
                return;
            }
            if (in_rowCount > m_rowCapacity)
            {
                ThrowInvalidBufferOffset();
            }
            TakeExternalRows(in_values, in_rowCount, in_isNull, m_isNullBitmapReadable);
        }

        /// Whether the block's reader takes values whose NULL rows come as the bitmap alone
        /// (SetNullBitmapReadable, off until set): rows taken in place with a bitmap then
        /// get no lengths until something else needs them (Detach).
        void SetNullBitmapReadable(bool in_isReadable)
        {
            m_isNullBitmapReadable = in_isReadable;
        }

        /// Takes a whole block of in_rowCount exact numeric rows in place as decimal128 values
        /// of in_scale (16 bytes each from in_values, in_isNull(i) for NULL rows): the
        /// converters read them by sign and magnitude. False, taking nothing, when the buffer
        /// already holds rows, is not of an exact numeric column or its reader does not take
        /// the decimal128 layout (SetDecimal128Readable); the caller then writes
        /// the rows as values. Detach turns them into the column's values.
        template <typename IsNull>
        bool ReferDecimal128Rows(const unsigned char* in_values, std::int16_t in_scale, std::uint32_t in_rowCount, IsNull&& in_isNull)
        {
            if (!m_isDecimal128Readable || (0 != m_rowsFilled) || (nullptr == in_values) ||
                (sizeof(Support::TDWExactNumericType) != m_elementSize) ||
                (in_rowCount > m_rowCapacity))
            {
                return false;
            }
            TakeExternalRows(in_values, in_rowCount, in_isNull, false);
            m_decimal128Scale = in_scale;
            m_isDecimal128 = true;
            return true;
        }

        /// Whether the block's reader takes the decimal128 layout (off until set).
        void SetDecimal128Readable(bool in_isReadable)
        {
            m_isDecimal128Readable = in_isReadable;
        }

        /// Takes a whole block of in_rowCount timestamp rows in place as their texts, where a
        /// columnar batch holds them: row i's text is the bytes from in_texts + in_offsets[i]
        /// to in_texts + in_offsets[i + 1] (offsets checked by the caller never to decrease
        /// nor to pass the texts' end), in_isNull(i) for NULL rows, whose texts are not read.
        /// The texts and offsets must stay until the block is converted or Detach is called.
        /// False, taking nothing, when the buffer already holds rows, is not of a timestamp
        /// column, its reader does not take the timestamp text layout
        /// (SetTimestampTextReadable) or a text is not of the fixed form; the caller then
        /// writes the rows as values. Detach turns the texts into the column's values.
        template <typename IsNull>
        bool ReferTimestampTextRows(const char* in_texts, const std::int32_t* in_offsets, std::uint32_t in_rowCount, IsNull&& in_isNull)
        {
            if (!m_isTimestampTextReadable || (0 != m_rowsFilled) || (nullptr == in_texts) || (nullptr == in_offsets) ||
                (sizeof(Support::TDWTimestamp) != m_elementSize) || (in_rowCount > m_rowCapacity))
            {
                return false;
            }
            MarkRows(in_rowCount, in_isNull, static_cast<std::int32_t>(m_elementSize));
            if (!AreFixedTexts(in_texts, in_offsets, in_rowCount))
            {
                m_hasNullBitmap = false;
                return false;
            }
            m_timestampTexts = in_texts;
            m_valueOffsets = in_offsets;
            m_isTimestampText = true;
            m_rowsFilled = in_rowCount;
            m_currentOffset = static_cast<std::size_t>(in_rowCount) * m_elementSize;
            SetNull(false);
            return true;
        }

        /// Whether the block's reader takes the timestamp text layout (off until set).
        void SetTimestampTextReadable(bool in_isReadable)
        {
            m_isTimestampTextReadable = in_isReadable;
        }

        /// Takes a whole block of in_rowCount timestamp rows in place as 64-bit counts of
        /// in_unitsPerSecond since 1970-01-01 00:00:00 UTC (8 bytes each from in_counts,
        /// in_isNull(i) for NULL rows): the converters make each value as they write it.
        /// False, taking nothing, when the buffer already holds rows, is not of a timestamp
        /// column, its reader does not take the time count layout
        /// (SetTimestampCountReadable) or a count lies outside the unit's GetTimeCountRange;
        /// the caller then writes the rows as values (which raises that count's error in its
        /// row). Detach turns the counts into the column's values.
        template <typename IsNull>
        bool ReferTimestampCountRows(const std::int64_t* in_counts, std::int64_t in_unitsPerSecond, std::uint32_t in_rowCount, IsNull&& in_isNull)
        {
            const Support::TimeCountRange range = Support::GetTimeCountRange(in_unitsPerSecond);
            if (!m_isTimestampCountReadable || (sizeof(Support::TDWTimestamp) != m_elementSize) ||
                !ReferCountRows(in_counts, in_rowCount, in_isNull, [&range](std::int64_t in_count) { return range.Contains(in_count); }))
            {
                return false;
            }
            m_timeUnitsPerSecond = in_unitsPerSecond;
            m_isTimestampCount = true;
            return true;
        }

        /// Takes a whole block of in_rowCount date rows in place as 32-bit counts of days
        /// since 1970-01-01 (4 bytes each from in_counts, in_isNull(i) for NULL rows): the
        /// converters make each date as they write it. False, taking nothing, when the buffer
        /// already holds rows, is not of a date column, its reader does not take the day
        /// count layout (SetDateCountReadable) or a count is of no date a 16-bit year holds;
        /// the caller then writes the rows as values (which raises that count's error in its
        /// row). Detach turns the counts into the column's values.
        template <typename IsNull>
        bool ReferDateCountRows(const std::int32_t* in_counts, std::uint32_t in_rowCount, IsNull&& in_isNull)
        {
            if (!m_isDateCountReadable || (sizeof(Support::TDWDate) != m_elementSize) ||
                !ReferCountRows(in_counts, in_rowCount, in_isNull, [](std::int32_t in_days) { return Support::IsCivilShortDay(in_days); }))
            {
                return false;
            }
            m_isDateCount = true;
            return true;
        }

        /// Whether the block's reader takes the day count layout (off until set).
        void SetDateCountReadable(bool in_isReadable)
        {
            m_isDateCountReadable = in_isReadable;
        }

        /// Whether the block's reader takes the time count layout (off until set).
        void SetTimestampCountReadable(bool in_isReadable)
        {
            m_isTimestampCountReadable = in_isReadable;
        }

        void Detach() override;
        void Reset(std::uint32_t in_rowCount) override;
        const DSBulkColumnView& GetBulkData() override;

        std::uint32_t GetElementSize() const
        {
            return m_elementSize;
        }

    private:
        /// Whether the filled rows lie in the source's memory (ReferRows and the like).
        bool HasExternal() const
        {
            return (nullptr != m_external) || m_isTimestampText;
        }

        /// An empty buffer's rows become the in_rowCount counts at in_counts when in_isValid
        /// takes the count of every row that is not NULL (in_isNull; a bitmap's rows get their
        /// lengths only when Detach needs them); false, taking nothing, otherwise.
        template <typename Count, typename IsNull, typename IsValid>
        bool ReferCountRows(const Count* in_counts, std::uint32_t in_rowCount, IsNull& in_isNull, IsValid&& in_isValid)
        {
            if ((0 != m_rowsFilled) || (nullptr == in_counts) || (in_rowCount > m_rowCapacity))
            {
                return false;
            }
            // Every count at once first, NULL rows' included, in one pass without branches
            // (a NULL row's slot mostly holds a count of a value too); only when one is
            // refused are the NULL rows looked at, so that theirs do not count.
            bool isRefused = false;
            for (std::uint32_t i = 0; i < in_rowCount; ++i)
            {
                isRefused |= !in_isValid(in_counts[i]);
            }
            if (isRefused)
            {
                isRefused = false;
                for (std::uint32_t i = 0; i < in_rowCount; ++i)
                {
                    isRefused |= !in_isValid(in_counts[i]) && !in_isNull(i);
                }
                if (isRefused)
                {
                    return false;
                }
            }
            // The count converters read a bitmap's NULL rows a word at a time: the lengths
            // are written only once something else needs them (Detach).
            TakeExternalRows(reinterpret_cast<const unsigned char*>(in_counts), in_rowCount, in_isNull, true);
            return true;
        }

        /// Whether every text of the first in_rowCount rows that is not NULL (by m_lengths)
        /// has the fixed form (TDWTimestamp::IsFixedText). One pass without branches: a NULL
        /// row, or a text of no fixed length, has a sample text checked in its place, and the
        /// answers are or-ed and tested at the end.
        bool AreFixedTexts(const char* in_texts, const std::int32_t* in_offsets, std::uint32_t in_rowCount) const noexcept
        {
            using namespace Support::TimestampTextForm;
            const std::int32_t* length = m_lengths.data();
            Bytes16 mismatch{};
            bool isLengthRight = true;
            for (std::uint32_t i = 0; i < in_rowCount; ++i)
            {
                // This is the first read of the texts since they arrived: the ones some rows
                // on are asked for now.
                __builtin_prefetch(in_texts + in_offsets[i] + TEXT_PREFETCH_DISTANCE);
                const auto size = static_cast<std::size_t>(in_offsets[i + 1] - in_offsets[i]);
                const bool isNull = Support::BULK_NULL_LENGTH == length[i];
                const bool isFixedLength = IsFixedLength(size);
                isLengthRight &= isNull | isFixedLength;
                const bool isRead = !isNull & isFixedLength;
                mismatch |= FormMismatch(isRead ? in_texts + in_offsets[i] : SAMPLE_TEXT, isRead ? size : sizeof(SAMPLE_TEXT) - 1);
            }
            return isLengthRight && IsAllZero(mismatch);
        }

        /// The lengths of the first in_rowCount rows: BULK_NULL_LENGTH where in_isNull(i),
        /// else in_valueLength; a bitmap writes them a word at a time.
        template <typename IsNull>
        void MarkRows(std::uint32_t in_rowCount, IsNull& in_isNull, std::int32_t in_valueLength)
        {
            std::int32_t* length = m_lengths.data();
            if constexpr (std::is_same_v<std::decay_t<IsNull>, DSBulkNullBitmap>)
            {
                in_isNull.FillLengths(length, in_rowCount, in_valueLength);
                m_nullBitmap = in_isNull;
                m_hasNullBitmap = true;
            }
            else
            {
                for (std::uint32_t i = 0; i < in_rowCount; ++i)
                {
                    length[i] = in_isNull(i) ? Support::BULK_NULL_LENGTH : in_valueLength;
                }
            }
        }

        /// An empty buffer's rows become the in_rowCount rows at in_values (room checked).
        /// With in_isBitmapAlone and a bitmap, their lengths are left unwritten: the bitmap
        /// says which rows are NULL until WriteBitmapLengths.
        template <typename IsNull>
        void TakeExternalRows(const unsigned char* in_values, std::uint32_t in_rowCount, IsNull& in_isNull, bool in_isBitmapAlone)
        {
            if constexpr (std::is_same_v<std::decay_t<IsNull>, DSBulkNullBitmap>)
            {
                if (in_isBitmapAlone)
                {
                    m_nullBitmap = in_isNull;
                    m_hasNullBitmap = true;
                    m_isBitmapAlone = true;
                }
                else
                {
                    MarkRows(in_rowCount, in_isNull, static_cast<std::int32_t>(m_elementSize));
                }
            }
            else
            {
                MarkRows(in_rowCount, in_isNull, static_cast<std::int32_t>(m_elementSize));
            }
            m_external = in_values;
            m_rowsFilled = in_rowCount;
            m_currentOffset = static_cast<std::size_t>(in_rowCount) * m_elementSize;
            SetNull(false);
        }

        std::uint32_t m_elementSize;
        std::size_t m_currentOffset = 0;
        std::vector<std::int32_t> m_lengths;
        /// The source's values the filled rows lie in, or null when they are in m_data.
        const unsigned char* m_external = nullptr;
        /// The external values are decimal128s of m_decimal128Scale (ReferDecimal128Rows).
        bool m_isDecimal128 = false;
        bool m_isDecimal128Readable = false;
        std::int16_t m_decimal128Scale = 0;
        /// The external values are time counts of m_timeUnitsPerSecond (ReferTimestampCountRows).
        bool m_isTimestampCount = false;
        bool m_isTimestampCountReadable = false;
        /// The external values are day counts (ReferDateCountRows).
        bool m_isDateCount = false;
        bool m_isDateCountReadable = false;
        std::int64_t m_timeUnitsPerSecond = 0;
        /// Writes the lengths of rows taken with their bitmap alone.
        void WriteBitmapLengths() noexcept
        {
            if (m_isBitmapAlone)
            {
                m_nullBitmap.FillLengths(m_lengths.data(), m_rowsFilled, static_cast<std::int32_t>(m_elementSize));
                m_isBitmapAlone = false;
            }
        }

        /// The NULL rows of the rows taken in place as their bitmap, when they came with one.
        bool m_hasNullBitmap = false;
        /// The rows taken in place have no lengths yet: their bitmap alone marks the NULLs.
        bool m_isBitmapAlone = false;
        bool m_isNullBitmapReadable = false;
        DSBulkNullBitmap m_nullBitmap;
        /// How far ahead of the text it checks ReferTimestampTextRows asks for the texts' bytes.
        static constexpr std::size_t TEXT_PREFETCH_DISTANCE = 1024;
        /// The rows are the texts m_valueOffsets places in m_timestampTexts
        /// (ReferTimestampTextRows).
        bool m_isTimestampText = false;
        bool m_isTimestampTextReadable = false;
        const char* m_timestampTexts = nullptr;
        const std::int32_t* m_valueOffsets = nullptr;
    };

    /// Values of varying length, packed into one growing area in 16-byte-aligned slots. A
    /// writer calls SetLength before GetBuffer. Each closed row's cell points into the area
    /// at once; when the area grows, the cells written so far are moved with it.
    class DSVariableLengthBulkColumnBuffer final : public DSBulkColumnBuffer
    {
    public:
        DSVariableLengthBulkColumnBuffer(Support::SqlTypeMetadata* in_metadata, std::uint32_t in_rowCount);

        void* GetBuffer() override
        {
            if (!m_isAllocated)
            {
                return nullptr;
            }
            if (m_currentOffset >= m_used)
            {
                ThrowInvalidBufferOffset();
            }
            return m_data.data() + m_currentOffset;
        }

        void SetLength(std::uint32_t in_length) override
        {
            MakeOffsetCells();
            m_currentOffset = TakeSlot(in_length);
            m_isAllocated = true;
            StoreLength(in_length);
        }

        bool NextRow() override
        {
            MakeOffsetCells();
            if (m_rowsFilled >= m_rowCapacity)
            {
                ThrowInvalidBufferOffset();
            }
            const std::uint32_t length = m_isAllocated ? GetLength() : 0;
            m_cells[m_rowsFilled] = IsNull() ? NullCell() : ValueCell(m_currentOffset, length);
            m_currentOffset = 0;
            m_isAllocated = false;
            StoreLength(0);
            SetNull(false);
            ++m_rowsFilled;
            return m_rowsFilled < m_rowCapacity;
        }

        /// Fills the next in_rowCount rows in one pass: in_read(i, out_bytes, out_size)
        /// gives row i's bytes, or answers true for NULL. The bytes are copied before the
        /// next row is read, so a reader may hand out one scratch string each time. Room for
        /// the rows is checked once for the whole run.
        template <typename Read>
        void FillRows(std::uint32_t in_rowCount, Read&& in_read)
        {
            TakeRows<false>(in_rowCount, in_read);
        }

        /// Takes the next in_rowCount rows in place, as FillRows takes them, except that each
        /// row's cell points at the bytes in_read gives instead of a copy: the bytes must
        /// stay until the block is converted or Detach is called.
        template <typename Read>
        void ReferRows(std::uint32_t in_rowCount, Read&& in_read)
        {
            TakeRows<true>(in_rowCount, in_read);
        }

        /// Takes a whole block of in_rowCount rows in place as a columnar batch holds them:
        /// row i's bytes run from in_bytes + in_offsets[i] to in_bytes + in_offsets[i + 1],
        /// NULL where in_nulls says; the converter reads them through the offsets, and no
        /// cell is made per row. The caller has checked the offsets (none going back, all
        /// inside the bytes), and the offsets, bytes and bitmap must stay until the block is
        /// converted or Detach is called. False, taking nothing, when the buffer already
        /// holds rows or its reader does not take the layout (SetValueOffsetsReadable); the
        /// caller then takes the rows with ReferRows. Detach copies them into the buffer's
        /// own area.
        bool ReferValueOffsetRows(
            const std::int32_t* in_offsets,
            const unsigned char* in_bytes,
            std::uint32_t in_rowCount,
            const DSBulkNullBitmap& in_nulls)
        {
            if (!m_isValueOffsetsReadable || (0 != m_rowsFilled) || (nullptr == in_offsets) || (nullptr == in_bytes) ||
                (in_rowCount > m_rowCapacity))
            {
                return false;
            }
            m_valueOffsets = in_offsets;
            m_valueBytes = in_bytes;
            m_valueNulls = in_nulls;
            m_isValueOffsets = true;
            m_rowsFilled = in_rowCount;
            m_currentOffset = 0;
            m_isAllocated = false;
            StoreLength(0);
            SetNull(false);
            return true;
        }

        /// Whether the block's reader takes rows as value offsets (off until set).
        void SetValueOffsetsReadable(bool in_isReadable)
        {
            m_isValueOffsetsReadable = in_isReadable;
        }

        void Detach() override;
        void Reset(std::uint32_t in_rowCount) override;
        const DSBulkColumnView& GetBulkData() override;

    private:
        /// Rows held as value offsets become cells that point at the same bytes, before
        /// anything else is written into the block.
        void MakeOffsetCells()
        {
            if (m_isValueOffsets)
            {
                ReferOffsetRowsAsCells();
            }
        }

        void ReferOffsetRowsAsCells();

        /// FillRows (copies) and ReferRows (IN_PLACE) in one loop; room for the rows is
        /// checked once for the whole run.
        template <bool IN_PLACE, typename Read>
        void TakeRows(std::uint32_t in_rowCount, Read& in_read)
        {
            MakeOffsetCells();
            if (in_rowCount > m_rowCapacity - m_rowsFilled)
            {
                ThrowInvalidBufferOffset();
            }
            for (std::uint32_t i = 0; i < in_rowCount; ++i)
            {
                const void* bytes = nullptr;
                std::size_t size = 0;
                Support::BulkSourceCell& cell = m_cells[m_rowsFilled];
                if (in_read(i, bytes, size))
                {
                    cell = NullCell();
                }
                else
                {
                    if (size > MAXIMUM_VALUE_LENGTH)
                    {
                        ThrowInvalidBufferOffset();
                    }
                    if (IN_PLACE && (0 != size))
                    {
                        cell = Support::BulkSourceCell{bytes, static_cast<std::int32_t>(size)};
                        m_hasExternal = true;
                    }
                    else
                    {
                        const std::size_t offset = TakeSlot(static_cast<std::uint32_t>(size));
                        if (0 != size)
                        {
                            std::memcpy(m_data.data() + offset, bytes, size);
                        }
                        cell = ValueCell(offset, static_cast<std::uint32_t>(size));
                    }
                }
                ++m_rowsFilled;
            }
            m_currentOffset = 0;
            m_isAllocated = false;
            StoreLength(0);
            SetNull(false);
        }

        /// Whether in_cell's bytes lie in the buffer's own area.
        bool IsOwnCell(const Support::BulkSourceCell& in_cell) const
        {
            const auto address = reinterpret_cast<std::uintptr_t>(in_cell.m_data);
            const auto base = reinterpret_cast<std::uintptr_t>(m_data.data());
            return (address >= base) && (address < base + m_used);
        }

        /// The converters take 32-bit lengths whose lowest value marks NULL: a value of
        /// 2 GiB or more cannot be described to them.
        static constexpr std::size_t MAXIMUM_VALUE_LENGTH = 0x7FFFFFFF;

        static Support::BulkSourceCell NullCell()
        {
            return Support::BulkSourceCell{nullptr, Support::BULK_NULL_LENGTH};
        }

        /// The cell of a value at in_offset of the area; an empty value points at a static
        /// byte, since a null address reads as NULL to some converters.
        Support::BulkSourceCell ValueCell(std::size_t in_offset, std::uint32_t in_length) const
        {
            if (0 == in_length)
            {
                return Support::BulkSourceCell{&EMPTY_VALUE, 0};
            }
            return Support::BulkSourceCell{m_data.data() + in_offset, static_cast<std::int32_t>(in_length)};
        }

        /// Reserves the slot of a value of in_length bytes at the end of the area and
        /// returns its offset.
        std::size_t TakeSlot(std::uint32_t in_length)
        {
            if (in_length > MAXIMUM_VALUE_LENGTH)
            {
                ThrowInvalidBufferOffset();
            }
            const std::size_t slot = (0 == in_length) ? 16 : ((static_cast<std::size_t>(in_length) + 15) & ~std::size_t{15});
            if (m_used + slot > m_data.size())
            {
                Grow(m_used + slot);
            }
            const std::size_t offset = m_used;
            m_used += slot;
            return offset;
        }

        /// Enlarges the area to hold at least in_size bytes, geometrically (it is never
        /// shrunk: later blocks reuse the room), and moves the closed rows' cells with it.
        void Grow(std::size_t in_size);

        static const unsigned char EMPTY_VALUE;

        std::vector<Support::BulkSourceCell> m_cells;
        std::size_t m_currentOffset = 0;
        /// Bytes of the area that hold slots of this block.
        std::size_t m_used = 0;
        bool m_isAllocated = false;
        /// Some cells of the block point into the source's memory.
        bool m_hasExternal = false;
        /// The rows are the values of m_valueOffsets and m_valueBytes, NULL as
        /// m_valueNulls says (ReferValueOffsetRows); m_cells is not written.
        bool m_isValueOffsets = false;
        bool m_isValueOffsetsReadable = false;
        const std::int32_t* m_valueOffsets = nullptr;
        const unsigned char* m_valueBytes = nullptr;
        DSBulkNullBitmap m_valueNulls;
    };
}
