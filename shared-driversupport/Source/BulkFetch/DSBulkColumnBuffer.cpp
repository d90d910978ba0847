/*
 * Keeps one block of a result column's rows either in the buffer's own area or as a reference to
 * the source's memory, and describes whichever it is in a view. Each constructor calls Reset, and
 * a buffer is reused by calling Reset again. In between, rows are written or referred to, and
 * GetBulkData picks the layout from the flags the referring methods set. Detach turns referred
 * rows into owned ones, so it has to run while the source's memory still exists. The fixed-length
 * buffer finds a row by multiplying its index by the width, while the variable-length one keeps a
 * pointer and length per row that must follow the area when it moves.
 */
#include "shared-driversupport/Source/BulkFetch/DSBulkColumnBuffer.h"

#include <new>

#include "Support/ErrorException.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr std::size_t BULK_SLOT_ALIGNMENT = 16;
        // Width of a decimal128 in the source's memory. The slot it is turned into by Detach is
        // wider: 68 bytes, as GetElementSize gives for exact numerics.
        constexpr std::size_t DECIMAL128_SIZE = 16;

        // Rounds the size of a whole fixed-length area, not of each row: rows stay packed at their
        // own width. 100 rows of 6 bytes need 600 bytes and get 608. Zero becomes 16, so even a
        // block without rows has an area with an address.
        std::size_t RoundUpToSlot(std::size_t in_size)
        {
            return (0 == in_size) ? BULK_SLOT_ALIGNMENT
                                  : ((in_size + BULK_SLOT_ALIGNMENT - 1) / BULK_SLOT_ALIGNMENT) * BULK_SLOT_ALIGNMENT;
        }

    }

    // Also raised when more rows arrive than the block has room for and when a single value is
    // longer than MAXIMUM_VALUE_LENGTH, so the message does not always point to a wrong offset.
    void DSBulkColumnBuffer::ThrowInvalidBufferOffset()
    {
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, DS_ERROR, Support::kelvo_wstring(u"BulkFetchInvalidBufferOffset"));
    }

    DSBulkColumnBuffer::DSBulkColumnBuffer(Support::SqlTypeMetadata* in_metadata, std::uint32_t in_elementSize) :
        Support::SqlData(in_metadata, in_elementSize)
    {
        // Sets aside capacity only; the size stays 0. The room checks go by size, so nothing can
        // be written until Reset sizes the area or, for varying lengths, TakeSlot grows it.
        m_data.reserve(1000);
    }

    DSBulkColumnBuffer::~DSBulkColumnBuffer() = default;

    // Fixed-length ------------------------------------------------------------------------

    DSFixedLengthBulkColumnBuffer::DSFixedLengthBulkColumnBuffer(Support::SqlTypeMetadata* in_metadata,
                                                                 std::uint32_t in_rowCount) :
        DSBulkColumnBuffer(in_metadata, GetElementSize(in_metadata->GetTDWType())),
        m_elementSize(GetElementSize(in_metadata->GetTDWType()))
    {
        // Needs m_elementSize, which the initializer list has set by now, to size the area.
        Reset(in_rowCount);
    }

    // These widths are more than a stride: the Refer methods compare them with sizeof of the value
    // types to decide whether a column can take a layout, and Detach builds those types in the
    // slots. A width here and the size of its type must change together.
    std::uint32_t DSFixedLengthBulkColumnBuffer::GetElementSize(std::int32_t in_typeIndex)
    {
        switch (in_typeIndex)
        {
        case Support::TDW_SQL_BIT:
        case Support::TDW_SQL_STINYINT:
        case Support::TDW_SQL_UTINYINT: return 1;
        case Support::TDW_SQL_SSMALLINT:
        case Support::TDW_SQL_USMALLINT: return 2;
        case Support::TDW_SQL_SINTEGER:
        case Support::TDW_SQL_UINTEGER:
        case Support::TDW_SQL_REAL: return 4;
        case Support::TDW_SQL_SBIGINT:
        case Support::TDW_SQL_UBIGINT:
        case Support::TDW_SQL_FLOAT:
        case Support::TDW_SQL_DOUBLE:
        case Support::TDW_SQL_INTERVAL_DAY:
        case Support::TDW_SQL_INTERVAL_HOUR:
        case Support::TDW_SQL_INTERVAL_MINUTE:
        case Support::TDW_SQL_INTERVAL_MONTH:
        case Support::TDW_SQL_INTERVAL_YEAR: return 8;
        case Support::TDW_SQL_TYPE_DATE: return 6;
        case Support::TDW_SQL_TYPE_TIME:
        case Support::TDW_SQL_INTERVAL_DAY_TO_HOUR:
        case Support::TDW_SQL_INTERVAL_HOUR_TO_MINUTE:
        case Support::TDW_SQL_INTERVAL_SECOND:
        case Support::TDW_SQL_INTERVAL_YEAR_TO_MONTH: return 12;
        case Support::TDW_SQL_TYPE_TIMESTAMP:
        case Support::TDW_SQL_INTERVAL_DAY_TO_MINUTE:
        case Support::TDW_SQL_INTERVAL_MINUTE_TO_SECOND: return 16;
        case Support::TDW_SQL_INTERVAL_HOUR_TO_SECOND:
        case Support::TDW_SQL_GUID: return 20;
        case Support::TDW_SQL_INTERVAL_DAY_TO_SECOND: return 24;
        case Support::TDW_SQL_NUMERIC:
        case Support::TDW_SQL_DECIMAL: return 68;
        default: return 0;
        }
    }

    // The flags saying what the reader accepts are left alone, since they belong to the reader and
    // hold from block to block. The bitmap, scale, time unit and text pointers keep old values
    // too, and mean something only while their flag is set. Slots are not cleared, so a NULL row's
    // slot may hold bytes of an earlier block.
    void DSFixedLengthBulkColumnBuffer::Reset(std::uint32_t in_rowCount)
    {
        m_rowCapacity = in_rowCount;
        m_rowsFilled = 0;
        SetNull(false);
        m_lengths.assign(in_rowCount, 0);
        m_data.resize(RoundUpToSlot(static_cast<std::size_t>(in_rowCount) * m_elementSize));
        m_currentOffset = 0;
        m_external = nullptr;
        m_isDecimal128 = false;
        m_isTimestampCount = false;
        m_isDateCount = false;
        m_isTimestampText = false;
        m_hasNullBitmap = false;
        m_isBitmapAlone = false;
    }

    // Converts by the layout the rows were taken in, then leaves an ordinary strided block. The
    // current offset needs no change: the referring method already put it after the last row at
    // the column's width, so the next row written lands behind the converted ones.
    void DSFixedLengthBulkColumnBuffer::Detach()
    {
        if (!HasExternal())
        {
            return;
        }
        // Measured at the column's width, not the source's: 10 decimal128 rows take 160 bytes at
        // the source but 680 here.
        const std::size_t bytes = static_cast<std::size_t>(m_rowsFilled) * m_elementSize;
        if (bytes > m_data.size())
        {
            ThrowInvalidBufferOffset();
        }
        // The rows written after these are marked by their lengths.
        WriteBitmapLengths();
        if (m_isTimestampText)
        {
            // Each text was checked to be of the fixed form when it was taken.
            for (std::uint32_t i = 0; i < m_rowsFilled; ++i)
            {
                if (Support::BULK_NULL_LENGTH != m_lengths[i])
                {
                    // The slot is raw bytes, so the value is constructed in place before its
                    // fields are set. NULL rows are skipped and their slots left as they were.
                    auto* value = new (m_data.data() + static_cast<std::size_t>(i) * m_elementSize) Support::TDWTimestamp();
                    value->ReadFixedFields(m_timestampTexts + m_valueOffsets[i], static_cast<std::size_t>(m_valueOffsets[i + 1] - m_valueOffsets[i]));
                }
            }
            m_isTimestampText = false;
        }
        else if (m_isDecimal128)
        {
            // Each row becomes the exact numeric value a written row holds.
            for (std::uint32_t i = 0; i < m_rowsFilled; ++i)
            {
                if (Support::BULK_NULL_LENGTH != m_lengths[i])
                {
                    auto* value = new (m_data.data() + static_cast<std::size_t>(i) * m_elementSize) Support::TDWExactNumericType();
                    // Source and target advance at different widths: row 2 is read at byte 32 and
                    // written at byte 136.
                    value->SetFromDecimal128(m_external + static_cast<std::size_t>(i) * DECIMAL128_SIZE, m_decimal128Scale);
                }
            }
            m_isDecimal128 = false;
        }
        else if (m_isTimestampCount)
        {
            // Each count was checked to lie in its unit's range when it was taken.
            const auto* counts = reinterpret_cast<const std::int64_t*>(m_external);
            for (std::uint32_t i = 0; i < m_rowsFilled; ++i)
            {
                if (Support::BULK_NULL_LENGTH != m_lengths[i])
                {
                    auto* value = new (m_data.data() + static_cast<std::size_t>(i) * m_elementSize) Support::TDWTimestamp();
                    Support::TimestampFromTimeCount(counts[i], m_timeUnitsPerSecond, *value);
                }
            }
            m_isTimestampCount = false;
        }
        else if (m_isDateCount)
        {
            // Each count was checked to be of a date when it was taken.
            const auto* counts = reinterpret_cast<const std::int32_t*>(m_external);
            for (std::uint32_t i = 0; i < m_rowsFilled; ++i)
            {
                if (Support::BULK_NULL_LENGTH != m_lengths[i])
                {
                    Support::DateFromDayCount(counts[i], *new (m_data.data() + static_cast<std::size_t>(i) * m_elementSize) Support::TDWDate());
                }
            }
            m_isDateCount = false;
        }
        else if (0 != bytes)
        {
            // Plain values already have the column's width, so all rows go in one copy, the bytes
            // of NULL rows included; the lengths tell which to ignore.
            std::memcpy(m_data.data(), m_external, bytes);
        }
        // Cleared only now because the branches above read through it. From here on HasExternal is
        // false and GetBulkData points at the buffer's own area.
        m_external = nullptr;
        // Rows written after these have no bits.
        m_hasNullBitmap = false;
    }



    const DSBulkColumnView& DSFixedLengthBulkColumnBuffer::GetBulkData()
    {
        // Starts from an empty record so that no pointer from an earlier call, perhaps into memory
        // that is gone, remains in a field this layout does not set.
        m_view = DSBulkColumnView();
        // Handled apart because texts leave m_external null: the code below would take the
        // unwritten own area for the data.
        if (m_isTimestampText)
        {
            m_view.m_layout = Support::BULK_LAYOUT_TIMESTAMP_TEXT;
            m_view.m_rowCount = m_rowsFilled;
            m_view.m_data = m_timestampTexts;
            m_view.m_valueOffsets = m_valueOffsets;
            m_view.m_lengths = m_lengths.data();
            m_view.m_lengthStride = static_cast<std::int32_t>(sizeof(std::int32_t));
            m_view.m_hasNullBitmap = m_hasNullBitmap;
            m_view.m_nullBitmap = m_nullBitmap;
            return m_view;
        }
        // At most one of the first three flags is set, as each is set only on an empty buffer. The
        // bitmap-alone test comes last because count rows taken with a bitmap set that flag as
        // well, and their count layout must win.
        m_view.m_layout = m_isDecimal128       ? Support::BULK_LAYOUT_DECIMAL128
                          : m_isTimestampCount ? Support::BULK_LAYOUT_TIMESTAMP_COUNT
                          : m_isDateCount      ? Support::BULK_LAYOUT_DATE_COUNT
                          : m_isBitmapAlone    ? Support::BULK_LAYOUT_STRIDED_NULL_BITMAP
                                               : Support::BULK_LAYOUT_STRIDED;
        m_view.m_rowCount = m_rowsFilled;
        m_view.m_data = (nullptr != m_external) ? m_external : m_data.data();
        m_view.m_dataStride = static_cast<std::int32_t>(m_isDecimal128       ? DECIMAL128_SIZE
                                                        : m_isTimestampCount ? sizeof(std::int64_t)
                                                        : m_isDateCount      ? sizeof(std::int32_t)
                                                                             : m_elementSize);
        // Scale and time unit are passed on whatever the layout and may be left from an earlier
        // block; they count only with the decimal128 and time count layouts.
        m_view.m_decimalScale = m_decimal128Scale;
        m_view.m_timeUnitsPerSecond = m_timeUnitsPerSecond;
        // Rows known by their bitmap alone still have the zero lengths Reset wrote, which would
        // show no row as NULL, so none are offered.
        m_view.m_lengths = m_isBitmapAlone ? nullptr : m_lengths.data();
        m_view.m_lengthStride = static_cast<std::int32_t>(sizeof(std::int32_t));
        m_view.m_hasNullBitmap = m_hasNullBitmap;
        m_view.m_nullBitmap = m_nullBitmap;
        return m_view;
    }

    // Variable-length ---------------------------------------------------------------------

    DSVariableLengthBulkColumnBuffer::DSVariableLengthBulkColumnBuffer(Support::SqlTypeMetadata* in_metadata,
                                                                       std::uint32_t in_rowCount) :
        DSBulkColumnBuffer(in_metadata, 0)
    {
        Reset(in_rowCount);
    }

    // Gives empty values an address that stays valid when the area moves; Grow and Detach skip
    // cells of length 0 for that reason.
    const unsigned char DSVariableLengthBulkColumnBuffer::EMPTY_VALUE = 0;

    void DSVariableLengthBulkColumnBuffer::Reset(std::uint32_t in_rowCount)
    {
        m_rowCapacity = in_rowCount;
        m_rowsFilled = 0;
        // Cells are written by NextRow and FillRows before they are read: resizing is
        // enough, and keeps a reused buffer from clearing them block after block.
        m_cells.resize(in_rowCount, Support::BulkSourceCell{nullptr, Support::BULK_NULL_LENGTH});
        // Only the fill mark goes back to 0; the area keeps its size for the next block.
        m_used = 0;
        m_currentOffset = 0;
        m_isAllocated = false;
        m_hasExternal = false;
        m_isValueOffsets = false;
        StoreLength(0);
        SetNull(false);
    }

    // With offsets 0, 3, 3, 8 and no NULLs, row 0 is 3 bytes at 0, row 1 is empty and points at
    // EMPTY_VALUE, and row 2 is 5 bytes at 3. No bytes are copied.
    void DSVariableLengthBulkColumnBuffer::ReferOffsetRowsAsCells()
    {
        for (std::uint32_t i = 0; i < m_rowsFilled; ++i)
        {
            // Tested before the offsets, since a NULL row may span no bytes and would otherwise
            // become an empty value.
            if (m_valueNulls(i))
            {
                m_cells[i] = NullCell();
                continue;
            }
            const std::int32_t first = m_valueOffsets[i];
            const std::int32_t length = m_valueOffsets[i + 1] - first;
            m_cells[i] = (0 == length) ? ValueCell(0, 0) : Support::BulkSourceCell{m_valueBytes + first, length};
        }
        // The cells point at the source's bytes, so Detach must still copy them. Clearing the
        // other flag makes GetBulkData hand out cells and keeps this conversion from running
        // twice.
        m_hasExternal = true;
        m_isValueOffsets = false;
    }

    void DSVariableLengthBulkColumnBuffer::Detach()
    {
        // Must come first: it fills the cells the loop reads and sets the flag tested next.
        MakeOffsetCells();
        if (!m_hasExternal)
        {
            return;
        }
        for (std::uint32_t i = 0; i < m_rowsFilled; ++i)
        {
            // Read again at each row: a copy may move the area and the cells with it.
            const Support::BulkSourceCell cell = m_cells[i];
            // NULL cells have a negative length and empty ones 0, so one test passes over both.
            // Values already in the area are not copied again.
            if ((cell.m_length > 0) && !IsOwnCell(cell))
            {
                const std::size_t offset = TakeSlot(static_cast<std::uint32_t>(cell.m_length));
                std::memcpy(m_data.data() + offset, cell.m_data, static_cast<std::size_t>(cell.m_length));
                // The address is formed from the offset after TakeSlot, which may have moved the
                // area.
                m_cells[i] = ValueCell(offset, static_cast<std::uint32_t>(cell.m_length));
            }
        }
        m_hasExternal = false;
    }

    // At least doubles the area: with 64 bytes, 48 of them used, a 40-byte value needs a slot of
    // 48, so 96 in all, and the area becomes 128. A pointer obtained from GetBuffer is stale
    // afterwards, while the current row's offset still holds.
    void DSVariableLengthBulkColumnBuffer::Grow(std::size_t in_size)
    {
        std::vector<unsigned char> larger(std::max(2 * m_data.size(), in_size));
        if (0 != m_used)
        {
            std::memcpy(larger.data(), m_data.data(), m_used);
        }
        // The old area is still alive here, so the cells' addresses are rebased while they
        // are valid.
        const unsigned char* const oldBase = m_data.data();
        // Stops at the filled rows: cells beyond them may be left from an earlier block and point
        // nowhere useful.
        for (std::uint32_t i = 0; i < m_rowsFilled; ++i)
        {
            Support::BulkSourceCell& cell = m_cells[i];
            // Cells that point into the source's memory stay where they are.
            if ((cell.m_length > 0) && IsOwnCell(cell))
            {
                cell.m_data = larger.data() + (static_cast<const unsigned char*>(cell.m_data) - oldBase);
            }
        }
        // Has to follow the loop, because IsOwnCell judges addresses against m_data. The old area
        // is freed on return.
        m_data.swap(larger);
    }

    const DSBulkColumnView& DSVariableLengthBulkColumnBuffer::GetBulkData()
    {
        m_view = DSBulkColumnView();
        m_view.m_rowCount = m_rowsFilled;
        if (m_isValueOffsets)
        {
            m_view.m_layout = Support::BULK_LAYOUT_VALUE_OFFSETS;
            m_view.m_data = m_valueBytes;
            m_view.m_valueOffsets = m_valueOffsets;
            // Set without a test because rows are taken this way only together with a bitmap;
            // there are no cells or lengths to mark the NULLs.
            m_view.m_hasNullBitmap = true;
            m_view.m_nullBitmap = m_valueNulls;
            return m_view;
        }
        m_view.m_layout = Support::BULK_LAYOUT_CELLS;
        m_view.m_cells = m_cells.data();
        return m_view;
    }
}
