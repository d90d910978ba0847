#pragma once

#include <cstdint>

namespace Kelvo::Support
{
    /// Base of objects owned by one thread at a time through an intrusive, non-atomic
    /// reference count (files, result sets, expression nodes). A new object has count 0; the
    /// holder that takes it calls Retain, and the Release that brings the count back to 0
    /// deletes the object through its virtual destructor.
    class UnsafeSharedObject
    {
    public:
        /// Adds one reference. A wrap of the count is fatal.
        void Retain() const noexcept;

        /// Drops one reference and returns the new count; the last one deletes the object.
        /// Releasing an object that holds no reference is fatal.
        std::uint64_t Release() const noexcept;

        /// The current count (for tests and diagnostics).
        std::uint64_t GetRefCount() const noexcept
        {
            return m_refCount;
        }

        UnsafeSharedObject& operator=(const UnsafeSharedObject&) noexcept
        {
            // The count belongs to the object, not to its value.
            return *this;
        }

    protected:
        UnsafeSharedObject() noexcept = default;

        /// A copy starts with its own count of 0.
        UnsafeSharedObject(const UnsafeSharedObject&) noexcept
        {
        }

        /// Destroying an object that is still referenced is fatal.
        virtual ~UnsafeSharedObject();

    private:
        mutable std::uint64_t m_refCount = 0;
    };
}
