#pragma once

#include <cstddef>
#include <cstdint>

#include "Support/TypedDataWrapper/BulkNullBitmap.h"

namespace Kelvo::Support
{
    /// How the values of a block lie in the driver's buffers (BulkSourceBlock::m_layout).
    /// 0 and 3 to 32767 are not layouts; 32768 and above belong to converters of their own.
    inline constexpr std::uint32_t BULK_LAYOUT_STRIDED = 1;
    inline constexpr std::uint32_t BULK_LAYOUT_CELLS = 2;
    inline constexpr std::uint32_t BULK_LAYOUT_CUSTOM_MIN = 0x8000;
    /// Exact numeric columns read where the Arrow batch holds them: the strided fields
    /// describe 16-byte decimal128 values (little-endian two's complement) of scale
    /// m_decimalScale instead of the driver's exact numeric values. The converters of exact
    /// numeric sources read it.
    inline constexpr std::uint32_t BULK_LAYOUT_DECIMAL128 = BULK_LAYOUT_CUSTOM_MIN + 0x128;
    /// Timestamp columns read where the Arrow batch holds their text, by the batch's own
    /// offsets: row i's text is the bytes from m_data + m_valueOffsets[i] to m_data +
    /// m_valueOffsets[i + 1] (m_rowCount + 1 offsets, never decreasing), of the fixed form
    /// "YYYY-MM-DD HH:MM:SS" with none or one to nine fraction digits (every one checked by
    /// TDWTimestamp::IsFixedText) instead of the driver's timestamp values. The NULL rows
    /// are those whose length (m_lengths, side by side) is BULK_NULL_LENGTH, and with
    /// m_hasNullBitmap those the bitmap marks; their texts are never read. The converters of
    /// timestamp sources read it.
    inline constexpr std::uint32_t BULK_LAYOUT_TIMESTAMP_TEXT = BULK_LAYOUT_CUSTOM_MIN + 0x129;
    /// Timestamp columns read where the Arrow batch holds them as 64-bit counts of time
    /// units since 1970-01-01 00:00:00 UTC: the strided fields describe the counts instead
    /// of the driver's timestamp values, m_timeUnitsPerSecond their unit, and every count
    /// of a row that is not NULL lies in GetTimeCountRange of that unit. The converters of
    /// timestamp sources read it.
    inline constexpr std::uint32_t BULK_LAYOUT_TIMESTAMP_COUNT = BULK_LAYOUT_CUSTOM_MIN + 0x12A;
    /// Fixed-width values read where the Arrow batch holds them, their NULL rows given by
    /// the bitmap alone: the strided fields without lengths (m_lengths null, m_hasNullBitmap
    /// set), every row the bitmap does not mark NULL a value of the column's width. The
    /// converters that copy values unchanged read it.
    inline constexpr std::uint32_t BULK_LAYOUT_STRIDED_NULL_BITMAP = BULK_LAYOUT_CUSTOM_MIN + 0x12B;
    /// Text and bytes read where a columnar batch holds them: row i's value is the
    /// m_valueOffsets[i + 1] - m_valueOffsets[i] bytes from m_data + m_valueOffsets[i]
    /// (m_rowCount + 1 offsets that never go back and stay inside the batch's data, checked
    /// when the batch arrived), NULL where m_nullBitmap says (with m_hasNullBitmap; without
    /// it no row is NULL). The same rows the cell layout would describe, without a cell per
    /// row. The converters of text and bytes sources read it.
    inline constexpr std::uint32_t BULK_LAYOUT_VALUE_OFFSETS = BULK_LAYOUT_CUSTOM_MIN + 0x12C;
    /// Date columns read where the Arrow batch holds them as 32-bit counts of days since
    /// 1970-01-01: the strided fields describe the counts instead of the driver's date
    /// values, and every count of a row that is not NULL is of a date a 16-bit year holds
    /// (CIVIL_SHORT_FIRST_DAY to CIVIL_SHORT_LAST_DAY). The converters of date sources read
    /// it.
    inline constexpr std::uint32_t BULK_LAYOUT_DATE_COUNT = BULK_LAYOUT_CUSTOM_MIN + 0x12D;

    /// The source length of a NULL row; its value address is never read.
    inline constexpr std::int32_t BULK_NULL_LENGTH = -2147483647 - 1;

    /// One row of a block in the cell layout: where its value lies and how many bytes it has
    /// (BULK_NULL_LENGTH for NULL).
    struct BulkSourceCell
    {
        const void* m_data = nullptr;
        std::int32_t m_length = 0;
    };

    /// A block of rows of one result column, as the fetch hands it to the column's bulk
    /// converter; read-only to the converter.
    ///
    /// Strided layout: fixed-width values, row i at m_data + i × m_dataStride, its 32-bit
    /// length at m_lengths + i × m_lengthStride (strides in bytes, either may be odd or
    /// negative). Cell layout: m_rowCount consecutive cells from m_cells, for values of
    /// varying width. A custom layout (m_layout of BULK_LAYOUT_CUSTOM_MIN or more) extends
    /// this record with fields of its own, which only a converter made for it reads.
    struct BulkSourceBlock
    {
        std::uint32_t m_layout = BULK_LAYOUT_STRIDED;
        std::uint32_t m_rowCount = 0;

        // BULK_LAYOUT_STRIDED
        const void* m_data = nullptr;
        std::int32_t m_dataStride = 0;
        const std::int32_t* m_lengths = nullptr;
        std::int32_t m_lengthStride = static_cast<std::int32_t>(sizeof(std::int32_t));
        /// With m_hasNullBitmap, the NULL rows once more as a bitmap: it marks NULL exactly
        /// the rows whose length is BULK_NULL_LENGTH, so a converter may read either.
        bool m_hasNullBitmap = false;
        BulkNullBitmap m_nullBitmap;

        // BULK_LAYOUT_CELLS
        const BulkSourceCell* m_cells = nullptr;

        // BULK_LAYOUT_DECIMAL128 (with the strided fields)
        std::int16_t m_decimalScale = 0;

        // BULK_LAYOUT_TIMESTAMP_COUNT (with the strided fields)
        std::int64_t m_timeUnitsPerSecond = 0;

        // BULK_LAYOUT_VALUE_OFFSETS (with m_data and the NULL bitmap) and
        // BULK_LAYOUT_TIMESTAMP_TEXT (with m_data, m_lengths and the bitmap)
        const std::int32_t* m_valueOffsets = nullptr;
    };
}
