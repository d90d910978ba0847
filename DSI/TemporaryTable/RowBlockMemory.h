#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Kelvo::DSI
{
    /// The row memory of uncompressed row blocks, kept by the thread that frees it for the
    /// next block of the same size that thread makes. A catalog call's result is one or two
    /// blocks of a few dozen rows; freed, the heap gives the top of such a block back to the
    /// system, and the next call's block faults its pages in again (a few microseconds of
    /// kernel time each). Kept, those pages stay mapped. A thread keeps at most two blocks
    /// and MAX_KEPT_BYTES; they are freed when it ends.
    class RowBlockMemory
    {
    public:
        /// The most bytes one thread keeps, all blocks together.
        static constexpr std::size_t MAX_KEPT_BYTES = 4u << 20;

        /// Memory of in_size bytes, whose contents are undefined: a block of that size the
        /// thread keeps, else new memory. Throws std::bad_alloc.
        static std::unique_ptr<std::uint8_t[]> Take(std::size_t in_size);

        /// Takes back memory of in_size bytes that Take gave (null is ignored): kept when it
        /// fits the thread's keep, which gives up its oldest block for it, else freed.
        static void Give(std::unique_ptr<std::uint8_t[]> io_memory, std::size_t in_size) noexcept;

        /// The blocks and bytes the calling thread keeps.
        static std::size_t GetKeptCount() noexcept;
        static std::size_t GetKeptBytes() noexcept;

        /// Frees what the calling thread keeps.
        static void Clear() noexcept;
    };
}
