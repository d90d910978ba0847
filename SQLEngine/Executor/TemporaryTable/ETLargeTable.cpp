/*
 * Serves tables of 2 MiB and more from huge-page aligned memory and smaller ones from operator
 * new; the byte count picks the branch both times, so a table must be freed with the count it was
 * allocated with.
 */
#include "SQLEngine/Executor/TemporaryTable/ETLargeTable.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;

        // Rounds up to a multiple of 2 MiB, as aligned_alloc wants of its size: 3 MiB becomes 4
        // MiB, and 4 MiB stays.
        std::size_t WholeHugePages(std::size_t in_bytes)
        {
            return (in_bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        }
    }

    void* AllocateLargeTable(std::size_t in_bytes)
    {
        if (in_bytes < HUGE_PAGE)
        {
            return ::operator new(in_bytes);
        }
        void* table = std::aligned_alloc(HUGE_PAGE, WholeHugePages(in_bytes));
        if (nullptr == table)
        {
            throw std::bad_alloc();
        }
        // Only advice: where huge pages are off or used up the table has small pages.
        ::madvise(table, WholeHugePages(in_bytes), MADV_HUGEPAGE);
        return table;
    }

    void FreeLargeTable(void* in_table, std::size_t in_bytes) noexcept
    {
        if (in_bytes < HUGE_PAGE)
        {
            ::operator delete(in_table);
            return;
        }
        std::free(in_table);
    }
}
