#pragma once

// Temporary byte buffers whose size is known only at run time.
//
// The scratch allocator hands out blocks from the caller's stack when they are small and
// from the heap otherwise. Every block starts with an 8-byte header whose first 32-bit word
// says where it lives; the caller's pointer points just past the header. A Buf owns one such
// block (or a plain heap block, or borrows the caller's memory) and releases it the right
// way, without disturbing errno.
//
//     void* const block = KELVO_SCRATCH_ALLOC(length);
//     Kelvo::Buf line(block, length);
//
// A stack block lives until the calling function returns: never allocate scratch blocks in a
// loop, and never let a Buf over one outlive the function that allocated it.

#include <cstddef>
#include <cstdint>

namespace Kelvo
{
    namespace Impl
    {
        /// Size of the header in front of every scratch block.
        inline constexpr std::size_t SCRATCH_HEADER_SIZE = 8;

        /// Header markers of a block on the stack and of a block on the heap.
        inline constexpr std::uint32_t SCRATCH_STACK_MARKER = 0x4B53544Bu;
        inline constexpr std::uint32_t SCRATCH_HEAP_MARKER = 0x4B48504Bu;

        /// Blocks up to this many bytes, header included, come from the stack.
        inline constexpr std::size_t SCRATCH_STACK_LIMIT = 1024;

        /// True when a block of in_size usable bytes is taken from the stack.
        constexpr bool ScratchFitsStack(std::size_t in_size) noexcept
        {
            return in_size <= SCRATCH_STACK_LIMIT - SCRATCH_HEADER_SIZE;
        }

        /// Makes a scratch block of in_size usable bytes: writes the stack marker into
        /// in_stackBlock when it is given (SCRATCH_HEADER_SIZE + in_size bytes of stack),
        /// else allocates the block on the heap. Returns the usable pointer. A heap block that
        /// cannot be had is traced and throws std::bad_alloc.
        void* PrepareScratchBlock(void* in_stackBlock, std::size_t in_size);

        /// The marker of a scratch block (the usable pointer); ends the process when the
        /// header carries neither marker.
        std::uint32_t GetScratchType(const void* in_block) noexcept;

        /// Frees a scratch block that lives on the heap; a stack block is left alone.
        void FreeScratchBlock(void* in_block) noexcept;
    }

    /// The owner of one temporary buffer: a scratch block, a plain heap block, or borrowed
    /// memory that is never freed. Releasing it keeps errno as it was.
    class Buf
    {
    public:
        /// Bits of the kind word; neither bit set means a plain heap block owned by the Buf.
        static constexpr std::uint32_t BUF_BORROWED = 0x1;
        static constexpr std::uint32_t BUF_SCRATCH = 0x2;

        /// No buffer.
        Buf() noexcept = default;

        /// Takes over a block of the scratch allocator (KELVO_SCRATCH_ALLOC). A null pointer
        /// or a block without a scratch header ends the process.
        Buf(void* in_allocatedBuffer, std::size_t in_size) noexcept;

        /// The caller's memory, never freed by the Buf.
        static Buf Borrow(void* in_buffer, std::size_t in_size) noexcept;

        /// A plain heap block of in_size bytes; throws std::bad_alloc (traced) when there is
        /// no memory.
        static Buf Allocate(std::size_t in_size);

        /// Frees what the Buf owns; errno keeps the value it had before.
        ~Buf();

        // A Buf may hold a block of its creator's stack: it never moves or copies.
        Buf(const Buf&) = delete;
        Buf& operator=(const Buf&) = delete;

        void* GetData() const noexcept
        {
            return m_data;
        }

        char* GetChars() const noexcept
        {
            return static_cast<char*>(m_data);
        }

        std::size_t GetSize() const noexcept
        {
            return m_size;
        }

        std::uint32_t GetKind() const noexcept
        {
            return m_kind;
        }

    private:
        Buf(void* in_data, std::size_t in_size, std::uint32_t in_kind) noexcept;

        void* m_data = nullptr;
        std::size_t m_size = 0;
        std::uint32_t m_kind = 0;
    };
}

/// A scratch block of in_size usable bytes (size_t), from the calling function's stack when
/// small, from the heap otherwise; hand it to a Buf at once. Throws std::bad_alloc when a heap
/// block cannot be had.
#define KELVO_SCRATCH_ALLOC(in_size)                                                                  \
    (__extension__({                                                                                  \
        const std::size_t kelvo_scratch_size_ = (in_size);                                            \
        void* const kelvo_scratch_stack_ = ::Kelvo::Impl::ScratchFitsStack(kelvo_scratch_size_)       \
            ? __builtin_alloca(::Kelvo::Impl::SCRATCH_HEADER_SIZE + kelvo_scratch_size_)              \
            : nullptr;                                                                                \
        ::Kelvo::Impl::PrepareScratchBlock(kelvo_scratch_stack_, kelvo_scratch_size_);                \
    }))
