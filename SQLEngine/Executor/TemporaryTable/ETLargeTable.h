#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Kelvo::SQLEngine
{
    /// Gives arrays of 2 MiB and more in whole huge pages where the system grants them: a
    /// probe or a group lookup reads a hash table at random, and with small pages most of those reads would
    /// also miss the address translation cache. Smaller arrays come from the heap.
    void* AllocateLargeTable(std::size_t in_bytes);
    void FreeLargeTable(void* in_table, std::size_t in_bytes) noexcept;

    template <typename T>
    struct LargeTableAllocator
    {
        using value_type = T;

        LargeTableAllocator() = default;

        template <typename U>
        LargeTableAllocator(const LargeTableAllocator<U>& /*in_other*/) noexcept
        {
        }

        T* allocate(std::size_t in_count)
        {
            return static_cast<T*>(AllocateLargeTable(in_count * sizeof(T)));
        }

        void deallocate(T* in_table, std::size_t in_count) noexcept
        {
            FreeLargeTable(in_table, in_count * sizeof(T));
        }

        template <typename U>
        bool operator==(const LargeTableAllocator<U>& /*in_other*/) const noexcept
        {
            return true;
        }

        template <typename U>
        bool operator!=(const LargeTableAllocator<U>& /*in_other*/) const noexcept
        {
            return false;
        }
    };

    /// Frees bytes of a large table, which must know their count.
    struct LargeTableDeleter
    {
        std::size_t m_bytes = 0;

        void operator()(std::uint8_t* in_bytes) const noexcept
        {
            FreeLargeTable(in_bytes, m_bytes);
        }
    };

    using LargeTableBytes = std::unique_ptr<std::uint8_t[], LargeTableDeleter>;

    /// in_bytes uninitialised bytes as AllocateLargeTable gives them; std::bad_alloc when
    /// refused.
    inline LargeTableBytes MakeLargeTableBytes(std::size_t in_bytes)
    {
        return LargeTableBytes(static_cast<std::uint8_t*>(AllocateLargeTable(in_bytes)), LargeTableDeleter{in_bytes});
    }
}
