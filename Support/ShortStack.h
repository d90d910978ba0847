#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace Kelvo::Support
{
    /// A stack with room for its first N entries in place and a vector of the heap for
    /// those past them: a short walk's stack (a condition's, a chain of connectives) costs
    /// no allocation, a deep one grows as far as it needs. The room holds only the entries
    /// pushed, so a stack emptied again goes without a teardown of every slot.
    template <typename T, std::size_t N>
    class ShortStack
    {
    public:
        ShortStack() = default;
        ShortStack(const ShortStack&) = delete;
        ShortStack& operator=(const ShortStack&) = delete;

        ~ShortStack()
        {
            std::destroy(Room(), Room() + std::min(m_size, N));
        }

        bool empty() const noexcept
        {
            return 0 == m_size;
        }

        std::size_t size() const noexcept
        {
            return m_size;
        }

        T& back() noexcept
        {
            return (m_size <= N) ? Room()[m_size - 1] : m_more.back();
        }

        void push_back(T&& in_value)
        {
            if (m_size < N)
            {
                ::new (static_cast<void*>(Room() + m_size)) T(std::move(in_value));
            }
            else
            {
                m_more.push_back(std::move(in_value));
            }
            ++m_size;
        }

        void pop_back()
        {
            if (m_size > N)
            {
                m_more.pop_back();
            }
            else
            {
                std::destroy_at(Room() + (m_size - 1));
            }
            --m_size;
        }

    private:
        T* Room() noexcept
        {
            return std::launder(reinterpret_cast<T*>(m_room));
        }

        alignas(T) unsigned char m_room[N * sizeof(T)];
        std::vector<T> m_more;
        std::size_t m_size = 0;
    };
}
