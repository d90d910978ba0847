/*
 * Creates and releases the memory behind Buf. PrepareScratchBlock puts a marker in the header of a
 * scratch block, the public Buf constructor checks it on taking the block over, and the destructor
 * reads it again to free a heap block and leave a stack block alone. Plain heap blocks and
 * borrowed memory have no such header and are told apart by the kind bits alone.
 */
#include "DSI/Buf.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Support/Assertions.h"
#include "tools/ErrnoKeeper.h"
#include "tools/kelvo_trace.h"

namespace Kelvo
{
    namespace
    {
        std::uint32_t ReadMarker(const void* in_block) noexcept
        {
            std::uint32_t marker = 0;
            std::memcpy(&marker, static_cast<const char*>(in_block) - Impl::SCRATCH_HEADER_SIZE, sizeof(marker));
            return marker;
        }

        void* WriteHeader(void* in_header, std::uint32_t in_marker) noexcept
        {
            // Clears all 8 bytes first, because the marker fills only the first 4.
            std::memset(in_header, 0, Impl::SCRATCH_HEADER_SIZE);
            std::memcpy(in_header, &in_marker, sizeof(in_marker));
            return static_cast<char*>(in_header) + Impl::SCRATCH_HEADER_SIZE;
        }
    }

    namespace Impl
    {
        void* PrepareScratchBlock(void* in_stackBlock, std::size_t in_size)
        {
            if (nullptr != in_stackBlock)
            {
                return WriteHeader(in_stackBlock, SCRATCH_STACK_MARKER);
            }
            // A size within 8 bytes of SIZE_MAX would wrap around in the addition and yield a tiny
            // block, so it is treated like exhausted memory.
            void* header = (in_size <= SIZE_MAX - SCRATCH_HEADER_SIZE) ? std::malloc(SCRATCH_HEADER_SIZE + in_size)
                                                                       : nullptr;
            if (nullptr == header)
            {
                KELVO_THROW(std::bad_alloc());
            }
            return WriteHeader(header, SCRATCH_HEAP_MARKER);
        }

        std::uint32_t GetScratchType(const void* in_block) noexcept
        {
            const std::uint32_t type = ReadMarker(in_block);
            KELVO_ABORT_ASSERT((SCRATCH_HEAP_MARKER == type) || (SCRATCH_STACK_MARKER == type));
            return type;
        }

        void FreeScratchBlock(void* in_block) noexcept
        {
            if ((nullptr != in_block) && (SCRATCH_HEAP_MARKER == GetScratchType(in_block)))
            {
                // malloc returned the start of the header, so that address, 8 bytes before the
                // usable pointer, is the one to free.
                std::free(static_cast<char*>(in_block) - SCRATCH_HEADER_SIZE);
            }
        }
    }

    Buf::Buf(void* in_allocatedBuffer, std::size_t in_size) noexcept
    {
        KELVO_ABORT_ASSERT(in_allocatedBuffer);
        // Called for its check alone: a block without a known marker ends the process here, before
        // the Buf takes it over.
        Impl::GetScratchType(in_allocatedBuffer);
        m_data = in_allocatedBuffer;
        m_size = in_size;
        m_kind = BUF_SCRATCH;
    }

    Buf::Buf(void* in_data, std::size_t in_size, std::uint32_t in_kind) noexcept
        : m_data(in_data), m_size(in_size), m_kind(in_kind)
    {
    }

    Buf Buf::Borrow(void* in_buffer, std::size_t in_size) noexcept
    {
        return Buf(in_buffer, in_size, BUF_BORROWED);
    }

    Buf Buf::Allocate(std::size_t in_size)
    {
        // One byte at least, so that a successful allocation is never null.
        void* block = std::malloc((0 == in_size) ? 1 : in_size);
        if (nullptr == block)
        {
            KELVO_THROW(std::bad_alloc());
        }
        // Returned as an unnamed temporary, which is built directly in the caller's object; a
        // named local would not compile, since Buf can neither copy nor move. GetSize reports the
        // size asked for, so 0 stays 0 although one byte was allocated.
        return Buf(block, in_size, 0);
    }

    Buf::~Buf()
    {
        // Callers read errno after work that ends with a Buf going out of scope.
        const ErrnoKeeper keep;
        if (0 != (m_kind & BUF_BORROWED))
        {
            // The caller's memory.
        }
        else if (0 != (m_kind & BUF_SCRATCH))
        {
            Impl::FreeScratchBlock(m_data);
        }
        else
        {
            // Also reached by a default-constructed Buf, whose kind is 0 and whose null pointer
            // free ignores.
            std::free(m_data);
        }
        m_data = nullptr;
        m_size = 0;
        m_kind = 0;
    }
}
