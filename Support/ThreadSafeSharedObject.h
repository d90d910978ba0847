#pragma once

#include <atomic>
#include <cstdint>

namespace Kelvo::Support
{
    /// Base of objects shared between threads through an intrusive, atomic reference count.
    /// A new object has count 0; the holder that takes it calls Retain, and the Release that
    /// brings the count back to 0 calls Destroy, which deletes the object.
    class ThreadSafeSharedObject
    {
    public:
        /// Adds one reference. A wrap of the count is fatal.
        void Retain() const noexcept;

        /// Drops one reference; the last one destroys the object.
        void Release() const noexcept;

        /// Adds one reference unless the count is 0, which means that the last Release has
        /// begun destroying the object; false then, and the object must not be used. For
        /// registries that hand out objects found through a plain pointer.
        bool TryRetain() const noexcept;

        /// The current count (for tests and diagnostics).
        std::uint32_t GetRefCount() const noexcept
        {
            return m_refCount.load(std::memory_order_relaxed);
        }

        ThreadSafeSharedObject& operator=(const ThreadSafeSharedObject&) noexcept
        {
            // The count belongs to the object, not to its value.
            return *this;
        }

    protected:
        ThreadSafeSharedObject() noexcept = default;

        /// A copy starts with its own count of 0.
        ThreadSafeSharedObject(const ThreadSafeSharedObject&) noexcept
        {
        }

        /// Destroying an object that is still referenced is fatal.
        virtual ~ThreadSafeSharedObject();

        /// Called by the last Release; deletes the object.
        virtual void Destroy() const noexcept;

    private:
        mutable std::atomic<std::uint32_t> m_refCount{0};
    };
}
