#pragma once

// A growable byte buffer of the low-level tools: bytes are put at the put mark and taken
// from the get mark; the bytes in use lie between the two. Writers make room with Allow,
// which compacts the buffer and grows it to powers of two.

#include <cstdint>

namespace Kelvo
{
    class Buffer
    {
    public:
        Buffer() noexcept = default;
        ~Buffer();

        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;

        /// Makes sure at least in_byteCount bytes are free after the put mark.
        void Allow(std::uint32_t in_byteCount)
        {
            if (m_capacity - m_putMark < in_byteCount)
            {
                AllowHelper(in_byteCount);
            }
        }

        /// The slow path of Allow: moves the bytes in use to the start (an empty buffer simply
        /// starts over at the front), then grows the storage to the smallest power of two
        /// above ((put mark + in_byteCount - 1) | 7).
        /// A capacity beyond 2^31 throws std::bad_alloc, as does a refused allocation (the
        /// buffer keeps its bytes; the compaction may have happened).
        void AllowHelper(std::uint32_t in_byteCount);

        /// Appends bytes at the put mark.
        void Put(const void* in_data, std::uint32_t in_length);

        /// Marks in_length bytes at the get mark as consumed (at most the bytes in use).
        void Consume(std::uint32_t in_length) noexcept;

        /// The bytes in use and their count.
        const std::uint8_t* GetData() const noexcept
        {
            return m_data + m_getMark;
        }

        std::uint32_t GetLength() const noexcept
        {
            return m_putMark - m_getMark;
        }

        std::uint32_t GetCapacity() const noexcept
        {
            return m_capacity;
        }

        std::uint32_t GetGetMark() const noexcept
        {
            return m_getMark;
        }

        std::uint32_t GetPutMark() const noexcept
        {
            return m_putMark;
        }

    private:
        std::uint8_t* m_data = nullptr;
        std::uint32_t m_capacity = 0;
        std::uint32_t m_getMark = 0;
        std::uint32_t m_putMark = 0;
    };
}
