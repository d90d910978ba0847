#include "tools/chilbert.h"

#include <cerrno>
#include <new>
#include <vector>

#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"

namespace Kelvo
{
    namespace
    {
        constexpr std::uint32_t MAX_DIMS = 4;
        constexpr std::uint64_t OPEN = 0xFFFFFFFFu;
        constexpr std::uint32_t UNMAPPED = 0xFFFFFFFFu;
    }

    struct chilbert
    {
        std::uint32_t _ndims = 0;
        std::uint32_t _nbits = 0;
        std::uint32_t _opendims = 0;
        std::uint32_t _opendim = 0;
        std::uint64_t _done = 0;
        std::uint64_t _stop = 0;
        std::uint32_t _flipdim = 0;
        std::uint64_t _i2c = 0;
        std::uint64_t _limit[MAX_DIMS] = {};
        std::uint64_t _point[MAX_DIMS] = {};
        std::uint32_t _offset = 0;
        std::uint32_t _flipValue = 0;
        std::uint32_t _lastFlip = 0;
        std::uint32_t _dimMax[MAX_DIMS] = {};
        std::uint64_t _limitVisited[MAX_DIMS] = {};
        /// Compacted coordinate of each raw coordinate along _opendimLast; empty when none.
        std::vector<std::uint32_t> _remap;
        std::uint32_t _remapNext = 0;
        std::uint32_t _opendimLast = 0;
    };

    void chilbert_index_to_point(std::uint32_t in_ndims, std::uint32_t in_nbits, std::uint64_t in_index, std::uint64_t* out_point)
    {
        const std::uint32_t n = in_ndims;
        const std::uint32_t bits = n * in_nbits;
        TASSERT((n >= 2) && (n <= MAX_DIMS) && (bits <= 64));
        const std::uint64_t digitMask = (std::uint64_t(1) << n) - 1;
        const std::uint64_t all = (bits >= 64) ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
        const std::uint64_t m = all / digitMask;
        const std::uint64_t t = in_index ^ ((in_index ^ m) >> 1);
        std::uint32_t l = 0;
        std::uint64_t e = 0;
        std::uint64_t acc = 0;
        for (std::int32_t position = std::int32_t(bits) - std::int32_t(n); position >= 0; position -= std::int32_t(n))
        {
            const std::uint64_t r = (t >> position) & digitMask;
            const std::uint64_t rotated = (0 == l) ? r : (((r << l) | (r >> (n - l))) & digitMask);
            acc = (acc << n) | (e ^ rotated);
            std::uint32_t s = 0;
            if (0 != (r & ((std::uint64_t(1) << (n - 1)) - 1)))
            {
                s = 1 + static_cast<std::uint32_t>(__builtin_ctzll(r));
            }
            e = std::uint64_t(1) << l;
            l = (l + 1 + s) % n;
        }
        for (std::uint32_t w = n; w < bits; w *= 2)
        {
            acc ^= acc >> w;
        }
        for (std::uint32_t j = 0; j < n; ++j)
        {
            std::uint64_t value = 0;
            for (std::uint32_t bit = 0; bit < in_nbits; ++bit)
            {
                value |= ((acc >> (bit * n + j)) & 1u) << bit;
            }
            out_point[j] = value;
        }
    }

    chilbert* chilbert_create(std::uint32_t in_ndims)
    {
        if ((in_ndims < 2) || (in_ndims > MAX_DIMS))
        {
            KELVO_TRACE(1, "chilbert_create failed with ndim = %d", static_cast<int>(in_ndims));
            errno = EINVAL;
            return nullptr;
        }
        chilbert* const iterator = new (std::nothrow) chilbert;
        if (nullptr == iterator)
        {
            errno = ENOMEM;
            return nullptr;
        }
        iterator->_ndims = in_ndims;
        chilbert_reset(iterator);
        return iterator;
    }

    void chilbert_reset(chilbert* io_iterator)
    {
        chilbert& my = *io_iterator;
        const std::uint32_t n = my._ndims;
        my._nbits = 0;
        my._i2c = 0;
        my._offset = 0;
        my._opendims = n;
        my._flipdim = n;
        my._opendim = n * (n - 1) / 2;
        my._stop = 0;
        for (std::uint32_t d = 0; d < MAX_DIMS; ++d)
        {
            my._limit[d] = OPEN;
            my._point[d] = 0;
            my._dimMax[d] = 0;
            my._limitVisited[d] = 0;
        }
        my._flipValue = 0xFFFFFFFFu;
        my._lastFlip = 0;
        my._opendimLast = n;
        my._done = 0;
        std::vector<std::uint32_t>().swap(my._remap);
        my._remapNext = 0;
    }

    void chilbert_destroy(chilbert* io_iterator)
    {
        delete io_iterator;
    }

    std::uint64_t chilbert_done(const chilbert* in_iterator)
    {
        return in_iterator->_done;
    }

    namespace
    {
        bool WithinLimits(const chilbert& in_my)
        {
            for (std::uint32_t d = 0; d < in_my._ndims; ++d)
            {
                if (in_my._point[d] > in_my._limit[d])
                {
                    return false;
                }
            }
            return true;
        }

        void Trace(const chilbert& in_my)
        {
            if (!KELVO_TRACE_ENABLED())
            {
                return;
            }
            KELVO_TRACE(2, "CHILBERT{ ndims=%u nbits=%u open=%u:%u i2c=%llu stop=%llu done=%llu flip=%u limit=[%lld %lld] point=[%llu %llu] }",
                        in_my._ndims, in_my._nbits, in_my._opendims, in_my._opendim, static_cast<unsigned long long>(in_my._i2c),
                        static_cast<unsigned long long>(in_my._stop), static_cast<unsigned long long>(in_my._done), in_my._flipdim,
                        static_cast<long long>(in_my._limit[0]), static_cast<long long>(in_my._limit[1]),
                        static_cast<unsigned long long>(in_my._point[0]), static_cast<unsigned long long>(in_my._point[1]));
        }

        /// Starts a new window along the open dimension; the code is the window's shift.
        std::int32_t ChangeWindow(chilbert& io_my, bool in_remapped)
        {
            const std::uint32_t n = io_my._ndims;
            TASSERT(!in_remapped);
            TASSERT(!((io_my._dimMax[io_my._opendim] + 1) % io_my._stop));
            const std::uint32_t shift = io_my._dimMax[io_my._opendim] + 1;
            KELVO_TRACE(3, "RESET at point[%u]:%llu >= %llu", io_my._opendim, static_cast<unsigned long long>(io_my._point[io_my._opendim]),
                        static_cast<unsigned long long>(io_my._stop));
            io_my._offset += shift;
            io_my._dimMax[io_my._opendim] = 0;
            io_my._flipdim = n;
            for (std::uint32_t d = 0; d < n; ++d)
            {
                if (io_my._limit[d] <= io_my._point[d])
                {
                    io_my._flipdim = d;
                    io_my._flipValue = io_my._lastFlip;
                    break;
                }
            }
            io_my._i2c = 1;
            for (std::uint32_t d = 0; d < n; ++d)
            {
                io_my._point[d] = 0;
                io_my._limitVisited[d] = 0;
            }
            std::vector<std::uint32_t>().swap(io_my._remap);
            return static_cast<std::int32_t>(shift);
        }

        /// Whether the current point is produced; io_code may be set to a window shift, to -1
        /// or to CHILBERT_NO_MEMORY.
        bool Process_Current_Point(chilbert& io_my, bool in_remapped, std::int32_t& io_code)
        {
            const std::uint32_t n = io_my._ndims;
            if ((1 == io_my._opendims) && (io_my._point[io_my._opendim] >= io_my._stop))
            {
                io_code = ChangeWindow(io_my, in_remapped);
            }
            if (io_my._flipdim < n)
            {
                const std::uint64_t value = io_my._point[io_my._flipdim];
                io_my._point[io_my._flipdim] = (io_my._flipValue >= value) ? io_my._flipValue - value : value - io_my._flipValue;
                TASSERT(io_my._point[io_my._flipdim] <= 0xFFFFFFFFu);
                if (1 == io_my._opendims)
                {
                    io_my._lastFlip = static_cast<std::uint32_t>(io_my._point[io_my._flipdim]);
                }
            }
            if (io_my._flipdim == n)
            {
                for (std::uint32_t d = 0; d < n; ++d)
                {
                    TASSERT(io_my._point[d] <= 0xFFFFFFFFu);
                    io_my._dimMax[d] = std::max(io_my._dimMax[d], static_cast<std::uint32_t>(io_my._point[d]));
                }
            }
            else if (1 == io_my._opendims)
            {
                TASSERT(io_my._point[io_my._opendim] <= 0xFFFFFFFFu);
                io_my._dimMax[io_my._opendim] = std::max(io_my._dimMax[io_my._opendim], static_cast<std::uint32_t>(io_my._point[io_my._opendim]));
            }
            const std::uint32_t last = io_my._opendimLast;
            if ((last >= n) || in_remapped)
            {
                return true;
            }
            const std::uint64_t x = io_my._point[last];
            const bool jump = x > io_my._limitVisited[last] + 1;
            if (io_my._remap.empty())
            {
                if (!jump || (0 == io_my._opendims))
                {
                    // Without an open dimension the box is known: nothing to keep dense.
                    return true;
                }
                TASSERT(1 == io_my._opendims);
                TASSERT((io_my._limitVisited[last] + 1) <= 0xFFFFFFFFu);
                try
                {
                    io_my._remap.assign(static_cast<std::size_t>(io_my._stop), UNMAPPED);
                }
                catch (const std::bad_alloc&)
                {
                    KELVO_TRACE(1, "%s", "calloc _remap failed");
                    io_code = CHILBERT_NO_MEMORY;
                    return true;
                }
                io_my._remapNext = static_cast<std::uint32_t>(io_my._limitVisited[last] + 1);
                for (std::uint64_t raw = 0; raw <= io_my._limitVisited[last]; ++raw)
                {
                    io_my._remap[raw] = static_cast<std::uint32_t>(raw);
                }
            }
            if (x >= io_my._remap.size())
            {
                return false;
            }
            if (UNMAPPED == io_my._remap[x])
            {
                TASSERT(io_my._remapNext != 0xFFFFFFFFu);
                io_my._remap[x] = io_my._remapNext;
                io_my._limitVisited[last] = io_my._remapNext;
                ++io_my._remapNext;
            }
            io_my._point[last] = io_my._remap[x];
            return WithinLimits(io_my);
        }
    }

    std::int32_t chilbert_next(chilbert* io_iterator, std::uint32_t* out_coordinates)
    {
        chilbert& my = *io_iterator;
        const std::uint32_t n = my._ndims;
        for (;;)
        {
            if ((0 == my._opendims) && (my._done >= my._stop))
            {
                return -1;
            }
            for (std::uint32_t d = 0; d < n; ++d)
            {
                if (my._point[d] == (std::uint64_t(1) << my._nbits) - 1)
                {
                    my._nbits += n;
                    break;
                }
            }
            TASSERT(my._nbits * n <= 64);
            chilbert_index_to_point(n, my._nbits, my._i2c, my._point);
            ++my._i2c;
            KELVO_TRACE(4, "i = %llu; j = %llu; ", static_cast<unsigned long long>(my._point[0]), static_cast<unsigned long long>(my._point[1]));
            bool remapped = false;
            const std::uint32_t last = my._opendimLast;
            if (!my._remap.empty() && (last < n) && (my._point[last] < my._remap.size()) && (UNMAPPED != my._remap[my._point[last]]))
            {
                my._point[last] = my._remap[my._point[last]];
                remapped = true;
            }
            std::int32_t code = 0;
            bool accepted = false;
            if (WithinLimits(my))
            {
                accepted = Process_Current_Point(my, remapped, code);
            }
            else if ((1 == my._opendims) && (my._point[my._opendim] >= my._stop) && (my._point[1 - my._opendim] <= my._limit[1 - my._opendim]))
            {
                accepted = Process_Current_Point(my, remapped, code);
            }
            if (CHILBERT_NO_MEMORY == code)
            {
                return code;
            }
            if (!accepted)
            {
                continue;
            }
            if (my._remap.empty())
            {
                for (std::uint32_t d = 0; d < n; ++d)
                {
                    my._limitVisited[d] = std::max(my._limitVisited[d], my._point[d]);
                }
            }
            ++my._done;
            for (std::uint32_t d = 0; d < n; ++d)
            {
                out_coordinates[d] = static_cast<std::uint32_t>(my._point[d]);
            }
            KELVO_TRACE(4, "done:%llu opendims:%u opendim:%u flipdim:%u -> %d", static_cast<unsigned long long>(my._done), my._opendims,
                        my._opendim, my._flipdim, code);
            return code;
        }
    }

    std::int32_t chilbert_next_offset(chilbert* io_iterator, std::uint32_t* out_coordinates)
    {
        const std::int32_t code = chilbert_next(io_iterator, out_coordinates);
        chilbert& my = *io_iterator;
        if ((code >= 0) && (0 != my._offset))
        {
            const std::uint32_t dim = (1 == my._opendims) ? my._opendim : my._opendimLast;
            if (dim < my._ndims)
            {
                out_coordinates[dim] += my._offset;
            }
        }
        return code;
    }

    std::int32_t chilbert_limit(chilbert* io_iterator, std::uint32_t in_dimension, std::uint64_t in_lastCoordinate)
    {
        chilbert& my = *io_iterator;
        const std::uint32_t d = in_dimension;
        TASSERT(d < my._ndims);
        KELVO_TRACE(3, "< dim=%u lim=%llu", d, static_cast<unsigned long long>(in_lastCoordinate));
        if (OPEN != my._limit[d])
        {
            KELVO_TRACE(3, "LIMIT called again on dim: %u, limit: %lld", d, static_cast<long long>(in_lastCoordinate));
            return 0;
        }
        my._limit[d] = in_lastCoordinate;
        const std::uint64_t effective = (in_lastCoordinate >= my._offset) ? in_lastCoordinate - my._offset : 0;
        if ((my._done > 0) && (my._point[d] > effective))
        {
            // The point just returned lies beyond the limit: it is withdrawn and its index
            // evaluated again under the new limit.
            --my._done;
            --my._i2c;
            if (my._opendims > 1)
            {
                if (my._dimMax[d] == my._point[d])
                {
                    my._dimMax[d] -= 1;
                }
                TASSERT(my._point[d] - 1 <= 0xFFFFFFFFu);
                my._lastFlip = static_cast<std::uint32_t>(my._point[d] - 1);
            }
            if (my._limitVisited[d] == my._point[d])
            {
                my._limitVisited[d] = effective;
            }
            KELVO_TRACE(3, "%lld < point[%llu] so recompute index=%llu done=%llu", static_cast<long long>(effective),
                        static_cast<unsigned long long>(my._point[d]), static_cast<unsigned long long>(my._i2c),
                        static_cast<unsigned long long>(my._done));
        }
        my._opendims -= 1;
        my._opendim -= d;
        if (1 == my._opendims)
        {
            std::uint64_t stop = 1;
            while (stop <= effective)
            {
                stop <<= 1;
            }
            my._stop = stop;
            for (std::uint32_t e = 0; e < my._ndims; ++e)
            {
                if ((e != d) && (OPEN == my._limit[e]))
                {
                    my._opendimLast = e;
                }
            }
            KELVO_TRACE(3, "stop:%llu", static_cast<unsigned long long>(my._stop));
        }
        else if (0 == my._opendims)
        {
            std::uint64_t total = 1;
            for (std::uint32_t e = 0; e < my._ndims; ++e)
            {
                total *= my._limit[e] + 1;
            }
            my._stop = total;
            KELVO_TRACE(3, "stop:%llu done:%llu", static_cast<unsigned long long>(my._stop), static_cast<unsigned long long>(my._done));
        }
        my._limit[d] = effective;
        Trace(my);
        return 0;
    }
}
