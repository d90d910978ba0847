#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/ValRef.h"

namespace Kelvo
{
    struct filemap;

    /// An append-only list of variable-length rows in a file reached through a file map.
    /// Rows are packed into views: contiguous regions of the file, each with an 8-byte
    /// header {nbytes, nrows}, the rows (each starting 8-aligned after the header) and, once
    /// the view is flushed, a table of the rows' end offsets. Writers append rows to the last
    /// view and close it with a flush; readers map one view at a time and address its rows
    /// by number.
    ///
    /// Operations on a list whose view could not be mapped throw std::runtime_error
    /// ("Kelvo::rowlist_...: rowlist is not valid!"). One thread owns a row list.
    struct rowlist;

    /// A list of one empty view over the map; view sizes in bytes. Null with errno EINVAL
    /// for a view size of 0, or the mapping's error.
    rowlist* rowlist_create(filemap* io_map, std::size_t in_viewSize);

    /// Back to one empty view; true when it cannot be mapped.
    bool rowlist_clear(rowlist* io_list);

    /// Room for one more row of in_size bytes in the last view (mapped again first when
    /// another view is mapped), or null: a row above MAX_ROW_BYTES, too many rows or bytes
    /// for one view (errno EOVERFLOW, the list unchanged), or a file that cannot grow (the
    /// list is invalid then).
    std::uint8_t* rowlist_alloc(rowlist* io_list, std::size_t in_size);

    /// Largest row rowlist_alloc takes.
    constexpr std::size_t ROWLIST_MAX_ROW_BYTES = 0xFFFF8;

    /// Closes the last view and opens an empty one after it; true on failure.
    bool rowlist_flush(rowlist* io_list);

    /// Views, the open last one included.
    std::uint64_t rowlist_count(const rowlist* in_list);

    /// Rows of the mapped view.
    std::uint32_t rowlist_rows(const rowlist* in_list);

    /// Rows of the whole list.
    std::uint64_t rowlist_rowcount(const rowlist* in_list);

    /// Views holding rows.
    std::uint64_t rowlist_nonempty_count(const rowlist* in_list);

    /// Bytes the last view takes once flushed (header, rows and end table).
    std::uint64_t rowlist_last_view_size(const rowlist* in_list);

    /// The preferred size of the views opened from now on.
    void rowlist_set_view_size(rowlist* io_list, std::size_t in_viewSize);

    /// Maps a view; true when mapping fails.
    bool rowlist_view(rowlist* io_list, std::uint64_t in_view);

    /// The mapped view's number.
    std::uint64_t rowlist_viewno(const rowlist* in_list);

    /// A row of the mapped view.
    ValRef rowlist_val(const rowlist* in_list, std::uint32_t in_row);

    /// Maps the flushed view holding the row: its first row number, out_last its last; -1
    /// when no flushed view holds the row, -2 when mapping fails.
    std::int64_t rowlist_move_to_row(rowlist* io_list, std::uint64_t in_row, std::uint64_t* out_last);

    /// Changes whenever pointers into the list's rows may have become invalid (the map moved
    /// its window): values decoded in another generation must be decoded again.
    std::uint64_t rowlist_generation(const rowlist* in_list);

    /// Frees the list (null allowed); the file map stays.
    void rowlist_destroy(rowlist* io_list);
}
