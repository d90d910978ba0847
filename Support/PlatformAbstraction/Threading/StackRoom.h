#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

// Room on the stack for work that recurses once per level of a tree: such work runs where it
// is called when the calling thread has the room left, and otherwise on a stack of its own,
// sized for it, still on the calling thread (its locks, its thread's records, its locale stay
// the call's), so that an application thread with a small stack never overflows in a tree a
// larger thread could take.

namespace Kelvo::Support
{
    /// The lowest address and size of a thread's stack; a size of 0 when unknown.
    struct ThreadStack
    {
        std::uintptr_t m_lowest = 0;
        std::size_t m_size = 0;
    };

    /// Asks the system for the calling thread's stack (for the main thread the C library
    /// reads the process's memory map: ask once per thread and keep it).
    ThreadStack ReadThreadStack() noexcept;

    /// The bytes of in_stack below in_position (where the stack grows to); SIZE_MAX when the
    /// stack is unknown or in_position lies outside it.
    std::size_t StackBelow(const ThreadStack& in_stack, std::uintptr_t in_position) noexcept;

    /// The bytes of stack left below the caller's frame on this thread (the thread's stack is
    /// asked once and kept); SIZE_MAX when the stack is unknown.
    std::size_t StackLeftOnThisThread() noexcept;

    /// What a call given room keeps on top of what it asked for: the calls around and below
    /// the deepest level of its walk (logging, allocation, the system's own frames).
    inline constexpr std::size_t STACK_ROOM_RESERVE_BYTES = 64 * 1024;

    /// A walk needing no more than this may run where it is called without asking for the
    /// stack left, where asking would cost more than the work (a read per result cell): the
    /// driver's roads that are not walks (the calls above the engine, conversions, logging)
    /// take as much without asking, so a thread without it fails before it gets there.
    inline constexpr std::size_t STACK_ROOM_UNASKED_BYTES = 8 * 1024;

    /// Runs in_call(in_context) on the calling thread, on a stack of its own of in_stackBytes
    /// and STACK_ROOM_RESERVE_BYTES more (below a guard page), and frees that stack after; an
    /// exception of the call is rethrown here. Throws std::bad_alloc when the system gives no
    /// memory for the stack.
    void RunOnStackOfItsOwn(std::size_t in_stackBytes, void (*in_call)(void*), void* in_context);

    class MappedStack;

    /// A stack of its own kept for many calls of one owner (a result set's row moves and cell
    /// reads): mapped at the first call that needs it, grown when a call needs more, unmapped
    /// when the keeper goes. Mapping a stack per call costs a system call pair per cell. A call
    /// made while the kept stack is in use (a nested one) gets a stack of its own.
    class KeptStack
    {
    public:
        KeptStack() noexcept;
        ~KeptStack();

        KeptStack(const KeptStack&) = delete;
        KeptStack& operator=(const KeptStack&) = delete;

        /// As RunOnStackOfItsOwn, on the kept stack.
        void Run(std::size_t in_stackBytes, void (*in_call)(void*), void* in_context);

        /// Whether a stack is mapped now (for the tests).
        bool IsMapped() const noexcept
        {
            return nullptr != m_stack;
        }

    private:
        std::unique_ptr<MappedStack> m_stack;
        bool m_isInUse = false;
    };

    /// Whether the caller's stack has in_stackBytes left beyond the reserve.
    inline bool HasStackRoomHere(std::size_t in_stackBytes) noexcept
    {
        const std::size_t left = StackLeftOnThisThread();
        return (left >= STACK_ROOM_RESERVE_BYTES) && (left - STACK_ROOM_RESERVE_BYTES >= in_stackBytes);
    }

    /// Runs in_call on the caller's stack when it has in_stackBytes left beyond the reserve,
    /// otherwise on a stack of its own with that room (RunOnStackOfItsOwn). A call that needs
    /// no more than a small thread has runs where it is: the common statement costs a
    /// compare.
    template <typename Call>
    void RunWithStackRoom(std::size_t in_stackBytes, Call&& in_call)
    {
        if (HasStackRoomHere(in_stackBytes)) [[likely]]
        {
            std::forward<Call>(in_call)();
            return;
        }
        using CallType = std::remove_reference_t<Call>;
        RunOnStackOfItsOwn(
            in_stackBytes, [](void* in_context) { (*static_cast<CallType*>(in_context))(); },
            const_cast<void*>(static_cast<const void*>(&in_call)));
    }

    /// RunWithStackRoom on io_kept's stack when the caller's has not the room left.
    template <typename Call>
    void RunWithStackRoom(std::size_t in_stackBytes, KeptStack& io_kept, Call&& in_call)
    {
        if (HasStackRoomHere(in_stackBytes)) [[likely]]
        {
            std::forward<Call>(in_call)();
            return;
        }
        using CallType = std::remove_reference_t<Call>;
        io_kept.Run(
            in_stackBytes, [](void* in_context) { (*static_cast<CallType*>(in_context))(); },
            const_cast<void*>(static_cast<const void*>(&in_call)));
    }

    /// RunWithStackRoom for a call made per row or per cell: a walk of no more than
    /// STACK_ROOM_UNASKED_BYTES runs where it is without asking; a deeper one on io_kept's
    /// stack when the caller's is short, so that a statement maps one stack for all its reads.
    template <typename Call>
    void RunReadWithStackRoom(std::size_t in_stackBytes, KeptStack& io_kept, Call&& in_call)
    {
        if (in_stackBytes <= STACK_ROOM_UNASKED_BYTES) [[likely]]
        {
            std::forward<Call>(in_call)();
            return;
        }
        RunWithStackRoom(in_stackBytes, io_kept, std::forward<Call>(in_call));
    }
}

namespace Kelvo::Support
{
    /// Frees what io_owned holds with the room of in_stackBytes (RunWithStackRoom), for a tree
    /// whose release recurses once per level. When no stack can be had for it, the tree is
    /// left unfreed: a leak, where freeing it here could overflow the stack.
    template <typename T>
    void FreeWithStackRoom(std::size_t in_stackBytes, std::unique_ptr<T>& io_owned) noexcept
    {
        try
        {
            RunWithStackRoom(in_stackBytes, [&io_owned] { io_owned.reset(); });
        }
        catch (...)
        {
            static_cast<void>(io_owned.release());
        }
    }
}
