/*
 * Recycles freed row memory within a thread. Give files a block in the thread-local keep, and Take
 * looks there for a block of exactly the size asked for before it turns to the heap. All state
 * belongs to the calling thread, so nothing is locked, and a block freed on another thread than
 * the one that took it joins the keep of the thread that frees it. The first Give that passes its
 * checks also arranges for the keep to be emptied at the thread's exit.
 */
#include "DSI/TemporaryTable/RowBlockMemory.h"

#include <utility>

namespace Kelvo::DSI
{
    namespace
    {
        constexpr std::size_t KEPT_BLOCKS = 2;

        /// Trivial, so that reaching it needs no guard of the thread's storage; the owner
        /// below frees it at the thread's exit, after which memory goes straight to the heap.
        struct ThreadKeep
        {
            std::uint8_t* m_memory[KEPT_BLOCKS];
            std::size_t m_size[KEPT_BLOCKS];
            /// Entries in use, the oldest first.
            std::size_t m_count;
            bool m_isOpen;
            // Set once the owner has run, so that a Give from a destructor running later in the
            // thread's exit frees its block instead of keeping it past the last cleanup.
            bool m_isClosed;
        };

        thread_local ThreadKeep t_keep = {{nullptr, nullptr}, {0, 0}, 0, false, false};

        /// Takes entry in_index out of the keep, the later ones moving up.
        std::uint8_t* RemoveAt(ThreadKeep& io_keep, std::size_t in_index) noexcept
        {
            std::uint8_t* const memory = io_keep.m_memory[in_index];
            for (std::size_t i = in_index + 1; i < io_keep.m_count; ++i)
            {
                io_keep.m_memory[i - 1] = io_keep.m_memory[i];
                io_keep.m_size[i - 1] = io_keep.m_size[i];
            }
            --io_keep.m_count;
            io_keep.m_memory[io_keep.m_count] = nullptr;
            io_keep.m_size[io_keep.m_count] = 0;
            return memory;
        }

        void ClearKeep(ThreadKeep& io_keep) noexcept
        {
            while (0 != io_keep.m_count)
            {
                // Taking the last entry leaves nothing to move up.
                delete[] RemoveAt(io_keep, io_keep.m_count - 1);
            }
        }

        std::size_t KeptBytes(const ThreadKeep& in_keep) noexcept
        {
            std::size_t bytes = 0;
            for (std::size_t i = 0; i < in_keep.m_count; ++i)
            {
                bytes += in_keep.m_size[i];
            }
            return bytes;
        }

        struct ThreadKeepOwner
        {
            ~ThreadKeepOwner()
            {
                ThreadKeep& keep = t_keep;
                ClearKeep(keep);
                keep.m_isClosed = true;
            }
        };
    }

    std::unique_ptr<std::uint8_t[]> RowBlockMemory::Take(std::size_t in_size)
    {
        ThreadKeep& keep = t_keep;
        // The most recently kept first: its pages are the likeliest to be in the cache.
        for (std::size_t i = keep.m_count; i-- > 0;)
        {
            if (keep.m_size[i] == in_size)
            {
                return std::unique_ptr<std::uint8_t[]>(RemoveAt(keep, i));
            }
        }
        return std::make_unique_for_overwrite<std::uint8_t[]>(in_size);
    }

    void RowBlockMemory::Give(std::unique_ptr<std::uint8_t[]> io_memory, std::size_t in_size) noexcept
    {
        ThreadKeep& keep = t_keep;
        if (!io_memory || (in_size > MAX_KEPT_BYTES) || keep.m_isClosed)
        {
            // io_memory still owns the block here, so returning frees it.
            return;
        }
        if (!keep.m_isOpen)
        {
            // Reaching this declaration is what registers the owner's destructor for the thread's
            // exit; m_isOpen lets later calls skip it.
            thread_local ThreadKeepOwner t_owner;
            keep.m_isOpen = true;
        }
        // Ends with an empty keep at the latest, because in_size alone is within the limit by now.
        // With 1 MiB and 2 MiB kept, a block of 3 MiB drives out the first for the count and the
        // second for the bytes (2 + 3 > 4).
        while ((KEPT_BLOCKS == keep.m_count) || (KeptBytes(keep) + in_size > MAX_KEPT_BYTES))
        {
            delete[] RemoveAt(keep, 0);
        }
        keep.m_memory[keep.m_count] = io_memory.release();
        keep.m_size[keep.m_count] = in_size;
        ++keep.m_count;
    }

    std::size_t RowBlockMemory::GetKeptCount() noexcept
    {
        return t_keep.m_count;
    }

    std::size_t RowBlockMemory::GetKeptBytes() noexcept
    {
        return KeptBytes(t_keep);
    }

    void RowBlockMemory::Clear() noexcept
    {
        ClearKeep(t_keep);
    }
}
