/*
 * Counts references in a plain integer and deletes the object when the last one is released.
 */
#include "Support/UnsafeSharedObject.h"

#include "Support/Assertions.h"

namespace Kelvo::Support
{
    void UnsafeSharedObject::Retain() const noexcept
    {
        KELVO_ABORT_ASSERT(++m_refCount);
    }

    std::uint64_t UnsafeSharedObject::Release() const noexcept
    {
        KELVO_ABORT_ASSERT(m_refCount);
        // Kept in a local because the member cannot be read after the delete.
        const std::uint64_t remaining = --m_refCount;
        if (0 == remaining)
        {
            delete this;
        }
        return remaining;
    }

    UnsafeSharedObject::~UnsafeSharedObject()
    {
        KELVO_ABORT_ASSERT(!m_refCount);
    }
}
