/*
 * Stores rows in consecutive views of a filemap. rowlist_alloc appends to the last view, the only
 * open one, and collects row ends in _addv; rowlist_flush writes that table behind the rows,
 * records the view's end and row total, and opens the next view. Reads work on one current view,
 * chosen by rowlist_view or rowlist_move_to_row, and Current maps it again when the map's
 * generation has changed. rowlist_clear, rowlist_flush and rowlist_view return true on failure,
 * whereas the internal helpers return true on success.
 */
#include "tools/rowlist.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/PrintBuffer.h"
#include "tools/filemap.h"
#include "tools/kelvo_trace.h"

namespace Kelvo
{
    namespace
    {
        constexpr std::uint32_t HEADER_BYTES = 8;
        // The end table's size still fits 32 bits at this count: 4 * 0x3FFFFFFE is 0xFFFFFFF8.
        constexpr std::uint32_t MAX_ROWS = 0x3FFFFFFE;
        constexpr std::uint64_t VIEW_STEP = 0x100000;


        /// The header every view starts with.
        struct ViewHeader
        {
            // Counts from the header's start to the end of the last row, plus the end table once
            // flushed; padding before that table is left out.
            std::uint32_t nbytes;
            std::uint32_t nrows;
        };
        static_assert(sizeof(ViewHeader) == HEADER_BYTES, "a view header is two 32-bit fields");
    }

    // Each flushed view has one element in m_viewEnds and one in _row_counts, the open last view
    // has none, so _viewv_count is one more than either size. The map is borrowed: it must outlive
    // the list, and rowlist_destroy leaves it alone.
    struct rowlist
    {
        filemap* m_map = nullptr;
        std::size_t _max_view_size = 0;
        std::size_t _curr_view_size = 0;
        /// End of each flushed view (start + nbytes).
        std::vector<std::uint64_t> m_viewEnds;
        std::uint64_t _viewv_count = 0;
        std::uint64_t _viewno = 0;
        ViewHeader* _currview = nullptr;
        /// The generation of the map when _currview was taken.
        std::uint64_t m_generation = 0;
        /// The end table of the open last view.
        std::vector<std::uint32_t> _addv;
        /// Entry k: rows in the flushed views 0..k.
        std::vector<std::uint64_t> _row_counts;
    };

    namespace
    {
        [[noreturn]] void ThrowInvalid(const char* in_function)
        {
            throw std::runtime_error(std::string("Kelvo::") + in_function + ": rowlist is not valid!");
        }

        /// The mapped view's header, mapped again when the map moved its window since.
        ViewHeader* Current(rowlist& io_list, const char* in_function);

        // Views start at multiples of 8, so rows, which sit at multiples of 8 within their view,
        // are aligned in the map as well. A view ending at 34 is followed by one at 40.
        std::uint64_t ViewStart(const rowlist& in_list, std::uint64_t in_view)
        {
            return (0 == in_view) ? 0 : AlignUp(in_list.m_viewEnds[in_view - 1], 8);
        }

        bool IsLast(const rowlist& in_list, std::uint64_t in_view)
        {
            return in_view + 1 == in_list._viewv_count;
        }

        bool MapView(rowlist& io_list, std::uint64_t in_view)
        {
            TASSERT(in_view < io_list._viewv_count);
            const std::uint64_t start = ViewStart(io_list, in_view);
            // A flushed view's end table may pass its nbytes by up to 3 alignment bytes.
            const std::uint64_t size = IsLast(io_list, in_view) ? io_list._curr_view_size : AlignUp(io_list.m_viewEnds[in_view], 4) - start;
            std::uint8_t* const view = filemap_view(io_list.m_map, start, size);
            if (nullptr == view)
            {
                io_list._currview = nullptr;
                return false;
            }
            io_list._currview = reinterpret_cast<ViewHeader*>(view);
            io_list._viewno = in_view;
            // Read after filemap_view, so that a window move caused by that very call is not
            // mistaken for a later one.
            io_list.m_generation = filemap_generation(io_list.m_map);
            return true;
        }

        // A remap that fails leaves _currview null, so it ends in the same throw as having no view
        // at all.
        ViewHeader* Current(rowlist& io_list, const char* in_function)
        {
            if ((nullptr != io_list._currview) && (io_list.m_generation != filemap_generation(io_list.m_map)))
            {
                MapView(io_list, io_list._viewno);
            }
            if (nullptr == io_list._currview)
            {
                ThrowInvalid(in_function);
            }
            return io_list._currview;
        }

        // Works back from the view's end, and needs _currview mapped. The flush added 4 bytes per
        // row to nbytes, which keeps its remainder modulo 4, so rounding up gives the table's real
        // end: nbytes 34 with 2 rows puts the table at 36 - 8 = 28.
        const std::uint32_t* EndTable(rowlist& io_list)
        {
            if (IsLast(io_list, io_list._viewno))
            {
                return io_list._addv.data();
            }
            const ViewHeader* const header = io_list._currview;
            const std::uint64_t tableOffset = AlignUp(header->nbytes, 4) - 4ull * header->nrows;
            return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(header) + tableOffset);
        }

        /// Opens the empty last view at its start.
        bool OpenLastView(rowlist& io_list)
        {
            // Must be set before MapView, which takes the last view's size from it.
            io_list._curr_view_size = io_list._max_view_size;
            io_list._addv.clear();
            if (!MapView(io_list, io_list._viewv_count - 1))
            {
                return false;
            }
            io_list._currview->nbytes = HEADER_BYTES;
            io_list._currview->nrows = 0;
            return true;
        }

        /// The last view mapped, for appending.
        bool MapLastView(rowlist& io_list)
        {
            if ((nullptr != io_list._currview) && IsLast(io_list, io_list._viewno) &&
                (io_list.m_generation == filemap_generation(io_list.m_map)))
            {
                return true;
            }
            return MapView(io_list, io_list._viewv_count - 1);
        }
    }

    rowlist* rowlist_create(filemap* io_map, std::size_t in_viewSize)
    {
        TASSERT(io_map);
        if (0 == in_viewSize)
        {
            KELVO_TRACE(1, "%s", "viewChunkSize cannot be 0");
            errno = EINVAL;
            return nullptr;
        }
        rowlist* const list = new (std::nothrow) rowlist;
        if (nullptr == list)
        {
            errno = ENOMEM;
            return nullptr;
        }
        list->m_map = io_map;
        list->_max_view_size = in_viewSize;
        list->_curr_view_size = in_viewSize;
        if (rowlist_clear(list))
        {
            // The delete could change errno, so the cause of the failure is kept across it.
            const int error = errno;
            delete list;
            errno = error;
            return nullptr;
        }
        return list;
    }

    bool rowlist_clear(rowlist* io_list)
    {
        TASSERT(io_list);
        // The count and m_viewEnds are reset before OpenLastView, which derives the view's number
        // and start from them; the list then writes from offset 0 of the map again.
        io_list->_viewv_count = 1;
        io_list->_viewno = 0;
        io_list->m_viewEnds.clear();
        io_list->_row_counts.clear();
        return !OpenLastView(*io_list);
    }

    // Returns room that the caller fills with the row. Rows of 5 and 10 bytes start at 8 and 16,
    // taking nbytes to 13 and then 26; _addv becomes {5, 18}, since its ends are counted from
    // behind the header.
    std::uint8_t* rowlist_alloc(rowlist* io_list, std::size_t in_size)
    {
        TASSERT(io_list);
        // Appending after an earlier view was read: the last view is mapped again first.
        if (!MapLastView(*io_list))
        {
            ThrowInvalid("rowlist_alloc");
        }
        ViewHeader* header = io_list->_currview;
        const std::uint64_t start = AlignUp(header->nbytes, 8);
        // Includes the end table for all rows up to this one, so rowlist_flush finds room for it
        // without growing the view. For the second row of 10 bytes that is 28 + 8 = 36.
        const std::uint64_t needed = AlignUp(start + in_size, 4) + 4ull * (header->nrows + 1ull);
        if ((header->nrows >= MAX_ROWS) || (in_size > ROWLIST_MAX_ROW_BYTES) || (needed > 0xFFFFFFF0ull))
        {
            KELVO_TRACE(1, "Too much data: CurrBytes=%zu newBytes=%zu rows=%u", static_cast<std::size_t>(header->nbytes), in_size,
                        header->nrows);
            errno = EOVERFLOW;
            return nullptr;
        }
        if (needed > io_list->_curr_view_size)
        {
            KELVO_TRACE(3, "_curr_view_size: %zu  _max_view_size: %zu  newRequiredSize: %zu", io_list->_curr_view_size,
                        io_list->_max_view_size, static_cast<std::size_t>(needed));
            const std::size_t previous = io_list->_curr_view_size;
            // Whole steps keep remaps rare: a need of 1500000 bytes gives a view of 2097152.
            io_list->_curr_view_size = static_cast<std::size_t>(AlignUp(needed, VIEW_STEP));
            if (!MapView(*io_list, io_list->_viewv_count - 1))
            {
                // MapView has cleared _currview, so the next append maps the view again, at this
                // restored size.
                io_list->_curr_view_size = previous;
                return nullptr;
            }
            io_list->_max_view_size = std::max(io_list->_max_view_size, io_list->_curr_view_size);
            header = io_list->_currview;
        }
        try
        {
            // Pushed before the header is touched, so a failed push leaves nrows and nbytes in
            // step with _addv.
            io_list->_addv.push_back(static_cast<std::uint32_t>(
                (0 == header->nrows) ? in_size : AlignUp(io_list->_addv.back(), 8) + in_size));
        }
        catch (const std::bad_alloc&)
        {
            errno = ENOMEM;
            io_list->_currview = nullptr;
            return nullptr;
        }
        header->nrows += 1;
        header->nbytes = static_cast<std::uint32_t>(start + in_size);
        return reinterpret_cast<std::uint8_t*>(header) + start;
    }

    bool rowlist_flush(rowlist* io_list)
    {
        TASSERT(io_list);
        if (!MapLastView(*io_list))
        {
            ThrowInvalid("rowlist_flush");
        }
        ViewHeader* const header = io_list->_currview;
        TASSERT(header->nrows == io_list->_addv.size());
        // The table starts on a 4-byte boundary, yet nbytes grows only by the table itself: with
        // nbytes 26 and 2 rows it is written at 28 and nbytes becomes 34. EndTable and MapView
        // round up to make good the difference.
        const std::uint64_t destOffset = AlignUp(header->nbytes, 4);
        TASSERT(destOffset + 4ull * header->nrows <= io_list->_curr_view_size);
        if (0 != header->nrows)
        {
            std::memcpy(reinterpret_cast<std::uint8_t*>(header) + destOffset, io_list->_addv.data(), 4ull * header->nrows);
        }
        header->nbytes += 4 * header->nrows;
        const std::uint64_t view = io_list->_viewv_count - 1;
        try
        {
            io_list->m_viewEnds.push_back(ViewStart(*io_list, view) + header->nbytes);
            io_list->_row_counts.push_back(header->nrows + (io_list->_row_counts.empty() ? 0 : io_list->_row_counts.back()));
        }
        catch (const std::bad_alloc&)
        {
            io_list->m_viewEnds.resize(view);
            errno = ENOMEM;
            return true;
        }
        io_list->_viewv_count += 1;
        return !OpenLastView(*io_list);
    }

    std::uint64_t rowlist_count(const rowlist* in_list)
    {
        return in_list->_viewv_count;
    }

    std::uint32_t rowlist_rows(const rowlist* in_list)
    {
        return Current(const_cast<rowlist&>(*in_list), "rowlist_rows")->nrows;
    }

    std::uint64_t rowlist_rowcount(const rowlist* in_list)
    {
        const std::uint64_t flushed = in_list->_row_counts.empty() ? 0 : in_list->_row_counts.back();
        return flushed + in_list->_addv.size();
    }

    std::uint64_t rowlist_nonempty_count(const rowlist* in_list)
    {
        // Every flushed view counts, the open last one when it holds rows.
        return in_list->_viewv_count - (in_list->_addv.empty() ? 1 : 0);
    }

    // Computes the nbytes a flush would store without touching the map: ends {5, 18} give 8 + 18 +
    // 8 = 34.
    std::uint64_t rowlist_last_view_size(const rowlist* in_list)
    {
        // nbytes of the last view is the header plus the end of its last row.
        const std::uint64_t rows = in_list->_addv.size();
        const std::uint64_t nbytes = HEADER_BYTES + (rows ? in_list->_addv.back() : 0);
        return nbytes + 4 * rows;
    }

    // The open view keeps its size; the new one applies from the next view opened, and
    // rowlist_alloc may raise it again.
    void rowlist_set_view_size(rowlist* io_list, std::size_t in_viewSize)
    {
        io_list->_max_view_size = in_viewSize;
    }

    bool rowlist_view(rowlist* io_list, std::uint64_t in_view)
    {
        TASSERT(io_list->_viewv_count > 0);
        TASSERT(in_view < io_list->_viewv_count);
        return !MapView(*io_list, in_view);
    }

    std::uint64_t rowlist_viewno(const rowlist* in_list)
    {
        return in_list->_viewno;
    }

    // in_row counts from the start of the current view. With ends {5, 18}, row 1 begins at 8
    // behind the header and is 10 bytes long. Current may remap and update the list despite the
    // const, so concurrent reads of one list are not independent.
    ValRef rowlist_val(const rowlist* in_list, std::uint32_t in_row)
    {
        rowlist& list = const_cast<rowlist&>(*in_list);
        const ViewHeader* const header = Current(list, "rowlist_val");
        TASSERT(in_row < header->nrows);
        const std::uint32_t* const ends = EndTable(list);
        const std::uint64_t begin = (0 == in_row) ? 0 : AlignUp(ends[in_row - 1], 8);
        ValRef value;
        value.data = reinterpret_cast<const std::uint8_t*>(header) + HEADER_BYTES + begin;
        value.leng = static_cast<std::intptr_t>(ends[in_row] - begin);
        return value;
    }

    // Returns the list-wide number of the view's first row, which the caller subtracts from in_row
    // before using rowlist_val; -1 means no such row was found, -2 that mapping failed.
    std::int64_t rowlist_move_to_row(rowlist* io_list, std::uint64_t in_row, std::uint64_t* out_last)
    {
        TASSERT(io_list && out_last);
        const std::vector<std::uint64_t>& counts = io_list->_row_counts;
        // The first running total above in_row marks the view; an empty view repeats the total
        // before it and is passed over. Totals {3, 3, 7} and row 5 give view 2, first row 3 and
        // last row 6.
        const auto found = std::upper_bound(counts.begin(), counts.end(), in_row);
        std::uint64_t view = 0;
        std::uint64_t first = 0;
        if (counts.end() != found)
        {
            view = static_cast<std::uint64_t>(found - counts.begin());
            first = (0 == view) ? 0 : counts[view - 1];
            *out_last = *found - 1;
        }
        else if ((1 == io_list->_viewv_count) && (in_row < io_list->_addv.size()))
        {
            *out_last = io_list->_addv.size() - 1;
        }
        else
        {
            // Once any view has been flushed, rows still in the open last view end up here too,
            // until their own flush.
            return -1;
        }
        if ((view != io_list->_viewno) || (nullptr == io_list->_currview) ||
            (io_list->m_generation != filemap_generation(io_list->m_map)))
        {
            if (!MapView(*io_list, view))
            {
                return -2;
            }
        }
        return static_cast<std::int64_t>(first);
    }

    // Pointers from rowlist_val lead into the mapped window, so a caller keeping them can compare
    // this number to notice a move.
    std::uint64_t rowlist_generation(const rowlist* in_list)
    {
        return filemap_generation(in_list->m_map);
    }

    void rowlist_destroy(rowlist* io_list)
    {
        delete io_list;
    }
}
