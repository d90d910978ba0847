#include "tools/filemap.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>

#include "tools/PrintBuffer.h"
#include "tools/ValRef.h"
#include "tools/kelvo_trace.h"

namespace Kelvo
{
    namespace
    {
        constexpr std::uint64_t GRANULE = 0x10000;
        constexpr std::uint64_t WINDOW_LIMIT = 0x100000000ull;

    }

    struct filemap
    {
        int m_fd = -1;
        std::uint64_t m_mappingSize = 0;
        std::uint64_t m_minimumSize = 0;
        std::uint64_t m_viewStart = 0;
        std::uint64_t m_viewEnd = 0;
        std::uint8_t* m_addr = nullptr;
        std::uint64_t m_generation = 0;
    };

    namespace
    {
        void Unmap(filemap& io_map)
        {
            if (nullptr == io_map.m_addr)
            {
                return;
            }
            if (0 != ::munmap(io_map.m_addr, io_map.m_viewEnd - io_map.m_viewStart))
            {
                TABORT("munmap(%p) failed: %s", static_cast<void*>(io_map.m_addr), kelvo_strerror(errno).c_str());
            }
            io_map.m_addr = nullptr;
            io_map.m_viewStart = 0;
            io_map.m_viewEnd = 0;
            ++io_map.m_generation;
        }

        /// Grows the file to hold in_end bytes. The blocks are allocated, so that a store
        /// into the mapping can never meet a full disk (which would be SIGBUS).
        bool Grow(filemap& io_map, std::uint64_t in_end)
        {
            const std::uint64_t size = AlignUp(std::max(io_map.m_minimumSize, in_end), GRANULE);
            const int rc = ::posix_fallocate(io_map.m_fd, 0, static_cast<off_t>(size));
            if (0 != rc)
            {
                KELVO_TRACE(1, "posix_fallocate(%d, 0, %llu) failed: %s", io_map.m_fd, static_cast<unsigned long long>(size),
                            kelvo_strerror(rc).c_str());
                errno = rc;
                return false;
            }
            io_map.m_mappingSize = size;
            return true;
        }
    }

    filemap* filemap_open_fd(int in_fd, std::uint64_t in_initialSize)
    {
        struct stat info;
        if ((in_fd < 0) || (0 != ::fstat(in_fd, &info)))
        {
            KELVO_TRACE(1, "%s", "Invalid handle value");
            errno = EBADF;
            return nullptr;
        }
        filemap* const map = new (std::nothrow) filemap;
        if (nullptr == map)
        {
            errno = ENOMEM;
            return nullptr;
        }
        map->m_fd = in_fd;
        map->m_minimumSize = in_initialSize;
        map->m_mappingSize = static_cast<std::uint64_t>(info.st_size);
        if ((0 != in_initialSize) && (nullptr == filemap_view(map, 0, in_initialSize)))
        {
            KELVO_TRACE(1, "%s", "Invalid file map view");
            const int error = errno;
            filemap_close(map);
            errno = error;
            return nullptr;
        }
        return map;
    }

    std::uint8_t* filemap_view(filemap* io_map, std::uint64_t in_offset, std::uint64_t in_size)
    {
        TASSERT(io_map);
        if ((0 == in_size) || (in_offset + in_size < in_offset))
        {
            errno = EINVAL;
            return nullptr;
        }
        const std::uint64_t end = in_offset + in_size;
        if ((nullptr != io_map->m_addr) && (in_offset >= io_map->m_viewStart) && (end <= io_map->m_viewEnd))
        {
            return io_map->m_addr + (in_offset - io_map->m_viewStart);
        }
        Unmap(*io_map);
        if ((end > io_map->m_mappingSize) && !Grow(*io_map, end))
        {
            return nullptr;
        }
        std::uint64_t start = in_offset & ~(GRANULE - 1);
        std::uint64_t stop = AlignUp(end, GRANULE);
        if (stop > io_map->m_mappingSize)
        {
            // A file grown by another map: the window slides back to end with the file.
            const std::uint64_t length = stop - start;
            stop = io_map->m_mappingSize;
            start = (stop > length) ? (stop - length) & ~(GRANULE - 1) : 0;
        }
        if (stop - start >= WINDOW_LIMIT)
        {
            KELVO_TRACE(1, "Frame size too big: %llu", static_cast<unsigned long long>(stop - start));
            errno = EFBIG;
            return nullptr;
        }
        void* const addr = ::mmap(nullptr, stop - start, PROT_READ | PROT_WRITE, MAP_SHARED, io_map->m_fd, static_cast<off_t>(start));
        if (MAP_FAILED == addr)
        {
            KELVO_TRACE(1, "mmap(%d, %llu, %llu) failed: %s", io_map->m_fd, static_cast<unsigned long long>(start),
                        static_cast<unsigned long long>(stop - start), kelvo_strerror(errno).c_str());
            return nullptr;
        }
        io_map->m_addr = static_cast<std::uint8_t*>(addr);
        io_map->m_viewStart = start;
        io_map->m_viewEnd = stop;
        return io_map->m_addr + (in_offset - start);
    }

    std::uint64_t filemap_generation(const filemap* in_map)
    {
        return in_map->m_generation;
    }

    std::uint64_t filemap_size(const filemap* in_map)
    {
        return in_map->m_mappingSize;
    }

    void filemap_close(filemap* io_map)
    {
        if (nullptr == io_map)
        {
            return;
        }
        Unmap(*io_map);
        delete io_map;
    }
}
