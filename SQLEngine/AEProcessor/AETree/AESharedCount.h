#pragma once

#include <cstdint>

#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace AESharedCountDetail
    {
        // The checks' fatal reports, apart: a report held in line took a frame and its room
        // in every node's constructor, release and destructor that changes a count.

        /// A count that wrapped.
        [[noreturn, gnu::noinline]] inline void AbortWrappedCount() noexcept
        {
            kelvo_abort("Assertion Failed: %s", "++m_refCount");
        }

        /// A release of a node that holds no reference.
        [[noreturn, gnu::noinline]] inline void AbortUnheldRelease() noexcept
        {
            kelvo_abort("Assertion Failed: %s", "m_refCount");
        }

        /// A node destroyed while referenced.
        [[noreturn, gnu::noinline]] inline void AbortReferencedDestroy() noexcept
        {
            kelvo_abort("Assertion Failed: %s", "!m_refCount");
        }
    }

    /// The reference count of the tree's shared nodes (value expressions, value lists), kept
    /// in the node and changed in line. A statement takes and drops a reference for every
    /// child it attaches: a shared-object base cost a call each way, and its last release
    /// deleted the node through the base's own table (a thunk to the node's destructor) and
    /// then ran the base's destructor out of line.
    ///
    /// The checks stay: a count that wraps, a release without a reference and a node
    /// destroyed while referenced end the process. TNode is the class that derives from the
    /// count; its destructor is virtual, so the last release deletes the most derived node.
    template <typename TNode>
    class AESharedCountT
    {
    public:
        /// Adds one reference. A wrap of the count is fatal. (Forced in line: every child
        /// attached takes one, and the call cost more than the count.)
        [[gnu::always_inline]] inline void Retain() const noexcept
        {
            if (0 == ++m_refCount)
            {
                AESharedCountDetail::AbortWrappedCount();
            }
        }

        /// Drops one reference and returns the new count; the last one deletes the node.
        /// Releasing a node that holds no reference is fatal.
        std::uint64_t Release() const noexcept
        {
            if (0 == m_refCount)
            {
                AESharedCountDetail::AbortUnheldRelease();
            }
            const std::uint64_t remaining = --m_refCount;
            if (0 == remaining)
            {
                delete static_cast<const TNode*>(this);
            }
            return remaining;
        }

        /// The current count (for tests and diagnostics).
        std::uint64_t GetRefCount() const noexcept
        {
            return m_refCount;
        }

        AESharedCountT& operator=(const AESharedCountT&) noexcept
        {
            // The count belongs to the node, not to its value.
            return *this;
        }

    protected:
        AESharedCountT() noexcept = default;

        /// A copy starts with its own count of 0.
        AESharedCountT(const AESharedCountT&) noexcept
        {
        }

        /// Not virtual: a node is deleted as a node. Destroying a referenced one is fatal.
        ~AESharedCountT()
        {
            if (0 != m_refCount)
            {
                AESharedCountDetail::AbortReferencedDestroy();
            }
        }

    private:
        mutable std::uint64_t m_refCount = 0;
    };
}
