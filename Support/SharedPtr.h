#pragma once

#include <cstddef>
#include <utility>

namespace Kelvo::Support
{
    /// A counted reference to an object with an intrusive count (ThreadSafeSharedObject or
    /// UnsafeSharedObject descendants, or any type with const Retain and Release). Taking an
    /// object retains it; the last holder's release deletes it. A holder may be null.
    ///
    /// The holder itself is a plain value: two threads may hold copies of one object when
    /// the object's count is atomic, but one holder is not written by two threads at once.
    template <typename T>
    class SharedPtr
    {
    public:
        SharedPtr() noexcept = default;

        SharedPtr(std::nullptr_t) noexcept
        {
        }

        /// Takes a reference to the object (which may be null).
        explicit SharedPtr(T* in_object) noexcept : m_object(in_object)
        {
            if (nullptr != m_object)
            {
                m_object->Retain();
            }
        }

        SharedPtr(const SharedPtr& in_other) noexcept : SharedPtr(in_other.m_object)
        {
        }

        SharedPtr(SharedPtr&& io_other) noexcept : m_object(std::exchange(io_other.m_object, nullptr))
        {
        }

        /// From a holder of a derived type.
        template <typename U>
        SharedPtr(const SharedPtr<U>& in_other) noexcept : SharedPtr(static_cast<T*>(in_other.Get()))
        {
        }

        ~SharedPtr()
        {
            if (nullptr != m_object)
            {
                m_object->Release();
            }
        }

        SharedPtr& operator=(const SharedPtr& in_other) noexcept
        {
            SharedPtr copy(in_other);
            Swap(copy);
            return *this;
        }

        SharedPtr& operator=(SharedPtr&& io_other) noexcept
        {
            SharedPtr moved(std::move(io_other));
            Swap(moved);
            return *this;
        }

        /// Drops the current object and takes a reference to the new one (may be null).
        void Reset(T* in_object = nullptr) noexcept
        {
            SharedPtr replacement(in_object);
            Swap(replacement);
        }

        void Swap(SharedPtr& io_other) noexcept
        {
            std::swap(m_object, io_other.m_object);
        }

        T* Get() const noexcept
        {
            return m_object;
        }

        T* operator->() const noexcept
        {
            return m_object;
        }

        T& operator*() const noexcept
        {
            return *m_object;
        }

        bool IsNull() const noexcept
        {
            return nullptr == m_object;
        }

        explicit operator bool() const noexcept
        {
            return nullptr != m_object;
        }

        friend bool operator==(const SharedPtr& in_left, const SharedPtr& in_right) noexcept
        {
            return in_left.m_object == in_right.m_object;
        }

    private:
        T* m_object = nullptr;
    };
}
