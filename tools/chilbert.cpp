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
        std::uint32_t m_ndims = 0;
        std::uint32_t m_nbits = 0;
        std::uint32_t m_opendims = 0;
        std::uint32_t m_opendim = 0;
        std::uint64_t m_done = 0;
        std::uint64_t m_stop = 0;
        std::uint32_t m_flipdim = 0;
        std::uint64_t m_i2c = 0;
        std::uint64_t m_limit[MAX_DIMS] = {};
        std::uint64_t m_point[MAX_DIMS] = {};
        std::uint32_t m_offset = 0;
        std::uint32_t m_flipValue = 0;
        std::uint32_t m_lastFlip = 0;
        std::uint32_t m_dimMax[MAX_DIMS] = {};
        std::uint64_t m_limitVisited[MAX_DIMS] = {};
        /// Compacted coordinate of each raw coordinate along m_opendimLast; empty when none.
        std::vector<std::uint32_t> m_remap;
        std::uint32_t m_remapNext = 0;
        std::uint32_t m_opendimLast = 0;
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
        iterator->m_ndims = in_ndims;
        chilbert_reset(iterator);
        return iterator;
    }

    void chilbert_reset(chilbert* io_iterator)
    {
        chilbert& my = *io_iterator;
        const std::uint32_t n = my.m_ndims;
        my.m_nbits = 0;
        my.m_i2c = 0;
        my.m_offset = 0;
        my.m_opendims = n;
        my.m_flipdim = n;
        my.m_opendim = n * (n - 1) / 2;
        my.m_stop = 0;
        for (std::uint32_t d = 0; d < MAX_DIMS; ++d)
        {
            my.m_limit[d] = OPEN;
            my.m_point[d] = 0;
            my.m_dimMax[d] = 0;
            my.m_limitVisited[d] = 0;
        }
        my.m_flipValue = 0xFFFFFFFFu;
        my.m_lastFlip = 0;
        my.m_opendimLast = n;
        my.m_done = 0;
        std::vector<std::uint32_t>().swap(my.m_remap);
        my.m_remapNext = 0;
    }

    void chilbert_destroy(chilbert* io_iterator)
    {
        delete io_iterator;
    }

    std::uint64_t chilbert_done(const chilbert* in_iterator)
    {
        return in_iterator->m_done;
    }

    namespace
    {
        bool WithinLimits(const chilbert& in_my)
        {
            for (std::uint32_t d = 0; d < in_my.m_ndims; ++d)
            {
                if (in_my.m_point[d] > in_my.m_limit[d])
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
                        in_my.m_ndims, in_my.m_nbits, in_my.m_opendims, in_my.m_opendim, static_cast<unsigned long long>(in_my.m_i2c),
                        static_cast<unsigned long long>(in_my.m_stop), static_cast<unsigned long long>(in_my.m_done), in_my.m_flipdim,
                        static_cast<long long>(in_my.m_limit[0]), static_cast<long long>(in_my.m_limit[1]),
                        static_cast<unsigned long long>(in_my.m_point[0]), static_cast<unsigned long long>(in_my.m_point[1]));
        }

        /// Starts a new window along the open dimension; the code is the window's shift.
        std::int32_t ChangeWindow(chilbert& io_my, bool in_remapped)
        {
            const std::uint32_t n = io_my.m_ndims;
            TASSERT(!in_remapped);
            TASSERT(!((io_my.m_dimMax[io_my.m_opendim] + 1) % io_my.m_stop));
            const std::uint32_t shift = io_my.m_dimMax[io_my.m_opendim] + 1;
            KELVO_TRACE(3, "RESET at point[%u]:%llu >= %llu", io_my.m_opendim, static_cast<unsigned long long>(io_my.m_point[io_my.m_opendim]),
                        static_cast<unsigned long long>(io_my.m_stop));
            io_my.m_offset += shift;
            io_my.m_dimMax[io_my.m_opendim] = 0;
            io_my.m_flipdim = n;
            for (std::uint32_t d = 0; d < n; ++d)
            {
                if (io_my.m_limit[d] <= io_my.m_point[d])
                {
                    io_my.m_flipdim = d;
                    io_my.m_flipValue = io_my.m_lastFlip;
                    break;
                }
            }
            io_my.m_i2c = 1;
            for (std::uint32_t d = 0; d < n; ++d)
            {
                io_my.m_point[d] = 0;
                io_my.m_limitVisited[d] = 0;
            }
            std::vector<std::uint32_t>().swap(io_my.m_remap);
            return static_cast<std::int32_t>(shift);
        }

        /// Whether the current point is produced; io_code may be set to a window shift, to -1
        /// or to CHILBERT_NO_MEMORY.
        bool ProcessCurrentPoint(chilbert& io_my, bool in_remapped, std::int32_t& io_code)
        {
            const std::uint32_t n = io_my.m_ndims;
            if ((1 == io_my.m_opendims) && (io_my.m_point[io_my.m_opendim] >= io_my.m_stop))
            {
                io_code = ChangeWindow(io_my, in_remapped);
            }
            if (io_my.m_flipdim < n)
            {
                const std::uint64_t value = io_my.m_point[io_my.m_flipdim];
                io_my.m_point[io_my.m_flipdim] = (io_my.m_flipValue >= value) ? io_my.m_flipValue - value : value - io_my.m_flipValue;
                TASSERT(io_my.m_point[io_my.m_flipdim] <= 0xFFFFFFFFu);
                if (1 == io_my.m_opendims)
                {
                    io_my.m_lastFlip = static_cast<std::uint32_t>(io_my.m_point[io_my.m_flipdim]);
                }
            }
            if (io_my.m_flipdim == n)
            {
                for (std::uint32_t d = 0; d < n; ++d)
                {
                    TASSERT(io_my.m_point[d] <= 0xFFFFFFFFu);
                    io_my.m_dimMax[d] = std::max(io_my.m_dimMax[d], static_cast<std::uint32_t>(io_my.m_point[d]));
                }
            }
            else if (1 == io_my.m_opendims)
            {
                TASSERT(io_my.m_point[io_my.m_opendim] <= 0xFFFFFFFFu);
                io_my.m_dimMax[io_my.m_opendim] = std::max(io_my.m_dimMax[io_my.m_opendim], static_cast<std::uint32_t>(io_my.m_point[io_my.m_opendim]));
            }
            const std::uint32_t last = io_my.m_opendimLast;
            if ((last >= n) || in_remapped)
            {
                return true;
            }
            const std::uint64_t x = io_my.m_point[last];
            const bool jump = x > io_my.m_limitVisited[last] + 1;
            if (io_my.m_remap.empty())
            {
                if (!jump || (0 == io_my.m_opendims))
                {
                    // Without an open dimension the box is known: nothing to keep dense.
                    return true;
                }
                TASSERT(1 == io_my.m_opendims);
                TASSERT((io_my.m_limitVisited[last] + 1) <= 0xFFFFFFFFu);
                try
                {
                    io_my.m_remap.assign(static_cast<std::size_t>(io_my.m_stop), UNMAPPED);
                }
                catch (const std::bad_alloc&)
                {
                    KELVO_TRACE(1, "%s", "calloc _remap failed");
                    io_code = CHILBERT_NO_MEMORY;
                    return true;
                }
                io_my.m_remapNext = static_cast<std::uint32_t>(io_my.m_limitVisited[last] + 1);
                for (std::uint64_t raw = 0; raw <= io_my.m_limitVisited[last]; ++raw)
                {
                    io_my.m_remap[raw] = static_cast<std::uint32_t>(raw);
                }
            }
            if (x >= io_my.m_remap.size())
            {
                return false;
            }
            if (UNMAPPED == io_my.m_remap[x])
            {
                TASSERT(io_my.m_remapNext != 0xFFFFFFFFu);
                io_my.m_remap[x] = io_my.m_remapNext;
                io_my.m_limitVisited[last] = io_my.m_remapNext;
                ++io_my.m_remapNext;
            }
            io_my.m_point[last] = io_my.m_remap[x];
            return WithinLimits(io_my);
        }
    }

    std::int32_t chilbert_next(chilbert* io_iterator, std::uint32_t* out_coordinates)
    {
        chilbert& my = *io_iterator;
        const std::uint32_t n = my.m_ndims;
        for (;;)
        {
            if ((0 == my.m_opendims) && (my.m_done >= my.m_stop))
            {
                return -1;
            }
            for (std::uint32_t d = 0; d < n; ++d)
            {
                if (my.m_point[d] == (std::uint64_t(1) << my.m_nbits) - 1)
                {
                    my.m_nbits += n;
                    break;
                }
            }
            TASSERT(my.m_nbits * n <= 64);
            chilbert_index_to_point(n, my.m_nbits, my.m_i2c, my.m_point);
            ++my.m_i2c;
            KELVO_TRACE(4, "i = %llu; j = %llu; ", static_cast<unsigned long long>(my.m_point[0]), static_cast<unsigned long long>(my.m_point[1]));
            bool remapped = false;
            const std::uint32_t last = my.m_opendimLast;
            if (!my.m_remap.empty() && (last < n) && (my.m_point[last] < my.m_remap.size()) && (UNMAPPED != my.m_remap[my.m_point[last]]))
            {
                my.m_point[last] = my.m_remap[my.m_point[last]];
                remapped = true;
            }
            std::int32_t code = 0;
            bool accepted = false;
            if (WithinLimits(my))
            {
                accepted = ProcessCurrentPoint(my, remapped, code);
            }
            else if ((1 == my.m_opendims) && (my.m_point[my.m_opendim] >= my.m_stop) && (my.m_point[1 - my.m_opendim] <= my.m_limit[1 - my.m_opendim]))
            {
                accepted = ProcessCurrentPoint(my, remapped, code);
            }
            if (CHILBERT_NO_MEMORY == code)
            {
                return code;
            }
            if (!accepted)
            {
                continue;
            }
            if (my.m_remap.empty())
            {
                for (std::uint32_t d = 0; d < n; ++d)
                {
                    my.m_limitVisited[d] = std::max(my.m_limitVisited[d], my.m_point[d]);
                }
            }
            ++my.m_done;
            for (std::uint32_t d = 0; d < n; ++d)
            {
                out_coordinates[d] = static_cast<std::uint32_t>(my.m_point[d]);
            }
            KELVO_TRACE(4, "done:%llu opendims:%u opendim:%u flipdim:%u -> %d", static_cast<unsigned long long>(my.m_done), my.m_opendims,
                        my.m_opendim, my.m_flipdim, code);
            return code;
        }
    }

    std::int32_t chilbert_next_offset(chilbert* io_iterator, std::uint32_t* out_coordinates)
    {
        const std::int32_t code = chilbert_next(io_iterator, out_coordinates);
        chilbert& my = *io_iterator;
        if ((code >= 0) && (0 != my.m_offset))
        {
            const std::uint32_t dim = (1 == my.m_opendims) ? my.m_opendim : my.m_opendimLast;
            if (dim < my.m_ndims)
            {
                out_coordinates[dim] += my.m_offset;
            }
        }
        return code;
    }

    std::int32_t chilbert_limit(chilbert* io_iterator, std::uint32_t in_dimension, std::uint64_t in_lastCoordinate)
    {
        chilbert& my = *io_iterator;
        const std::uint32_t d = in_dimension;
        TASSERT(d < my.m_ndims);
        KELVO_TRACE(3, "< dim=%u lim=%llu", d, static_cast<unsigned long long>(in_lastCoordinate));
        if (OPEN != my.m_limit[d])
        {
            KELVO_TRACE(3, "LIMIT called again on dim: %u, limit: %lld", d, static_cast<long long>(in_lastCoordinate));
            return 0;
        }
        my.m_limit[d] = in_lastCoordinate;
        const std::uint64_t effective = (in_lastCoordinate >= my.m_offset) ? in_lastCoordinate - my.m_offset : 0;
        if ((my.m_done > 0) && (my.m_point[d] > effective))
        {
            // The point just returned lies beyond the limit: it is withdrawn and its index
            // evaluated again under the new limit.
            --my.m_done;
            --my.m_i2c;
            if (my.m_opendims > 1)
            {
                if (my.m_dimMax[d] == my.m_point[d])
                {
                    my.m_dimMax[d] -= 1;
                }
                TASSERT(my.m_point[d] - 1 <= 0xFFFFFFFFu);
                my.m_lastFlip = static_cast<std::uint32_t>(my.m_point[d] - 1);
            }
            if (my.m_limitVisited[d] == my.m_point[d])
            {
                my.m_limitVisited[d] = effective;
            }
            KELVO_TRACE(3, "%lld < point[%llu] so recompute index=%llu done=%llu", static_cast<long long>(effective),
                        static_cast<unsigned long long>(my.m_point[d]), static_cast<unsigned long long>(my.m_i2c),
                        static_cast<unsigned long long>(my.m_done));
        }
        my.m_opendims -= 1;
        my.m_opendim -= d;
        if (1 == my.m_opendims)
        {
            std::uint64_t stop = 1;
            while (stop <= effective)
            {
                stop <<= 1;
            }
            my.m_stop = stop;
            for (std::uint32_t e = 0; e < my.m_ndims; ++e)
            {
                if ((e != d) && (OPEN == my.m_limit[e]))
                {
                    my.m_opendimLast = e;
                }
            }
            KELVO_TRACE(3, "stop:%llu", static_cast<unsigned long long>(my.m_stop));
        }
        else if (0 == my.m_opendims)
        {
            std::uint64_t total = 1;
            for (std::uint32_t e = 0; e < my.m_ndims; ++e)
            {
                total *= my.m_limit[e] + 1;
            }
            my.m_stop = total;
            KELVO_TRACE(3, "stop:%llu done:%llu", static_cast<unsigned long long>(my.m_stop), static_cast<unsigned long long>(my.m_done));
        }
        my.m_limit[d] = effective;
        Trace(my);
        return 0;
    }
}
