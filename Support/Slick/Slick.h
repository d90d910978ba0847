#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tools/ValRef.h"

namespace Kelvo
{
    /// Column types of the column codec (any other value is refused).
    enum COLTYPE : std::int32_t
    {
        COLTYPE_ETC = 0, ///< byte strings of any length
        COLTYPE_I08 = 1,
        COLTYPE_I16 = 2,
        COLTYPE_I32 = 3,
        COLTYPE_I64 = 4,
        COLTYPE_DBL = 5, ///< IEEE double
        COLTYPE_U08 = 6,
        COLTYPE_U16 = 7,
        COLTYPE_U32 = 8,
        COLTYPE_U64 = 9,
        COLTYPE_FLT = 10, ///< IEEE float, handled as its 32-bit pattern
        COLTYPE_COUNT = 11
    };

    /// The name of a column type ("ETC", "I08", ...), "???" outside 0..10.
    const char* slick_type_name(std::int32_t in_type);

    /// Bytes of one value of a fixed-size type (0 for "ETC").
    std::uint32_t slick_value_size(std::int32_t in_type);

    /// The encoder: collects the rows of one block column by column and writes the block
    /// image on save, then starts the next block. Single-threaded.
    struct enslick;

    /// The decoder: loads a block image and maps it to one value per row and column, in
    /// buffers it owns (valid until the next load or destroy). Single-threaded.
    struct deslick;

    /// Null with errno EINVAL for no columns, a positive version or a type outside 0..10.
    enslick* enslick_create(std::uint32_t in_columnCount, const std::int32_t* in_types, int in_version);

    /// Appends one row's value to a column; in_length < 0 is NULL. A value of a fixed-size
    /// type must hold the type's bytes.
    void enslick_put(enslick* io_handle, std::uint32_t in_column, const void* in_data, std::intptr_t in_length);

    /// Writes the block image into at most in_capacity bytes and resets the encoder for the
    /// next block. -1 when the columns disagree on the row count or the image does not fit
    /// the capacity; the encoder is then left as it was.
    std::int64_t enslick_save(enslick* io_handle, void* out_buffer, std::size_t in_capacity);

    /// The encoder's present memory footprint in bytes.
    std::uint64_t enslick_memory_bound(const enslick* in_handle);

    /// The bytes the rows put since the last save take in the encoder (what they fill, not
    /// what the buffers reserve): a measure that follows the row count, where the
    /// footprint keeps the largest block's reservations.
    std::uint64_t enslick_memory_used(const enslick* in_handle);

    /// An upper bound of the size of the image a save would write now.
    std::uint64_t enslick_size_estimate(const enslick* in_handle);

    /// Debug text of the encoder state (lengths and widths, never value bytes).
    void enslick_dump(const enslick* in_handle, std::FILE* io_stream);

    void enslick_destroy(enslick* io_handle);

    /// Null with errno EINVAL for a positive version, too many columns or a bad type.
    deslick* deslick_create(std::uint32_t in_columnCount, const std::int32_t* in_types, int in_version);

    /// Loads an image of at most in_maxRows rows whose decoded values take at most
    /// in_maxDecodedBytes: 0 on success, 1 when the image is malformed, exceeds the limits or
    /// is not consumed whole (the decoder is then empty and stays usable). Every count,
    /// index and length of the image is checked before anything is allocated or copied.
    int deslick_load(
        deslick* io_handle,
        const void* in_image,
        std::size_t in_length,
        std::uint32_t in_maxRows,
        std::uint64_t in_maxDecodedBytes);

    /// Rows of the loaded image.
    std::uint32_t deslick_rowcount(const deslick* in_handle);

    /// The longest value of a column of the loaded image, in bytes.
    std::uint64_t deslick_max_length(const deslick* in_handle, std::uint32_t in_column);

    /// Fills column count x row count pairs, column-major (entry column x rows + row).
    void deslick_map(deslick* io_handle, ValRef* out_values);

    void deslick_destroy(deslick* io_handle);
}
