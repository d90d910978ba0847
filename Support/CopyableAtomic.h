#pragma once
// A value that one thread may change while others read it, and that copies as a plain value
// does (settings records are copied whole).
#include <atomic>

namespace Kelvo::Support
{
    /// A value that one thread may change while others read it, copied like a plain value
    /// (the settings record is copied for pooled resets).
    template <typename T>
    class CopyableAtomic
    {
    public:
        CopyableAtomic(T in_value = T()) noexcept : m_value(in_value)
        {
        }

        CopyableAtomic(const CopyableAtomic& in_other) noexcept : m_value(in_other.Load())
        {
        }

        CopyableAtomic& operator=(const CopyableAtomic& in_other) noexcept
        {
            Store(in_other.Load());
            return *this;
        }

        CopyableAtomic& operator=(T in_value) noexcept
        {
            Store(in_value);
            return *this;
        }

        operator T() const noexcept
        {
            return Load();
        }

        T Load() const noexcept
        {
            return m_value.load(std::memory_order_acquire);
        }

        void Store(T in_value) noexcept
        {
            m_value.store(in_value, std::memory_order_release);
        }

        /// Stores the value and returns the one it replaced, in one step.
        T Exchange(T in_value) noexcept
        {
            return m_value.exchange(in_value, std::memory_order_acq_rel);
        }

    private:
        std::atomic<T> m_value;
    };
}
