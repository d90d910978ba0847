#include "Support/PlatformAbstraction/Threading/StackRoom.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>

#include "Support/SanitizerBuild.h"

#if KELVO_ADDRESS_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace Kelvo::Support
{
    namespace
    {
        /// This thread's stack, once asked; while a call runs on a stack of its own, that stack.
        /// Plain data: readable also while the thread's other records are destroyed in its exit.
        thread_local ThreadStack t_stack;
        thread_local bool t_isStackKnown = false;

        /// A call run on a stack of its own: what it runs, where it returns to, and the
        /// exception it ended with.
        struct StackRoomJob
        {
            void (*m_call)(void*);
            void* m_context;
            std::exception_ptr m_error;
            ucontext_t m_caller;
            ucontext_t m_callee;
            // The sanitizers are told of each switch, so that they follow the stack in use.
            const void* m_callerBottom = nullptr;
            std::size_t m_callerSize = 0;
            void* m_callerFiber = nullptr;
            void* m_calleeFiber = nullptr;
        };

        /// The job the entry below starts: the entry takes no pointer of its own.
        thread_local StackRoomJob* t_job = nullptr;

        void StackRoomEntry()
        {
            StackRoomJob& job = *t_job;
#if KELVO_ADDRESS_SANITIZED
            __sanitizer_finish_switch_fiber(nullptr, &job.m_callerBottom, &job.m_callerSize);
#endif
            // No exception leaves this stack: the caller rethrows the copy.
            try
            {
                job.m_call(job.m_context);
            }
            catch (...)
            {
                job.m_error = std::current_exception();
            }
            // Back to the caller (m_callee's link); this stack is not entered again.
#if KELVO_ADDRESS_SANITIZED
            __sanitizer_start_switch_fiber(nullptr, job.m_callerBottom, job.m_callerSize);
#endif
#if defined(__SANITIZE_THREAD__)
            __tsan_switch_to_fiber(job.m_callerFiber, 0);
#endif
        }
    }

    /// A mapped stack with a guard page below it, unmapped when it goes.
    class MappedStack
    {
    public:
        explicit MappedStack(std::size_t in_bytes)
        {
            const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
            m_usable = (in_bytes + page - 1) / page * page;
            m_mapped = m_usable + page;
            m_base = ::mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
            if (MAP_FAILED == m_base)
            {
                throw std::bad_alloc();
            }
            // An overflow past the room faults at once, never into other memory.
            if (0 != ::mprotect(m_base, page, PROT_NONE))
            {
                ::munmap(m_base, m_mapped);
                throw std::bad_alloc();
            }
            m_lowest = static_cast<char*>(m_base) + page;
        }

        ~MappedStack()
        {
            ::munmap(m_base, m_mapped);
        }

        MappedStack(const MappedStack&) = delete;
        MappedStack& operator=(const MappedStack&) = delete;

        char* Lowest() const
        {
            return m_lowest;
        }

        std::size_t Size() const
        {
            return m_usable;
        }

    private:
        void* m_base = nullptr;
        char* m_lowest = nullptr;
        std::size_t m_usable = 0;
        std::size_t m_mapped = 0;
    };

    ThreadStack ReadThreadStack() noexcept
    {
        ThreadStack stack;
        pthread_attr_t attributes;
        if (0 != pthread_getattr_np(pthread_self(), &attributes))
        {
            return stack;
        }
        void* lowest = nullptr;
        std::size_t size = 0;
        if (0 == pthread_attr_getstack(&attributes, &lowest, &size))
        {
            stack.m_lowest = reinterpret_cast<std::uintptr_t>(lowest);
            stack.m_size = size;
        }
        pthread_attr_destroy(&attributes);
        return stack;
    }

    std::size_t StackBelow(const ThreadStack& in_stack, std::uintptr_t in_position) noexcept
    {
        if ((0 == in_stack.m_size) || (in_position <= in_stack.m_lowest) || (in_position - in_stack.m_lowest > in_stack.m_size))
        {
            return SIZE_MAX;
        }
        return in_position - in_stack.m_lowest;
    }

    [[gnu::noinline]] std::size_t StackLeftOnThisThread() noexcept
    {
        if (!t_isStackKnown) [[unlikely]]
        {
            t_stack = ReadThreadStack();
            t_isStackKnown = true;
        }
        // The frame's own address, not a local's: a sanitizer may keep locals on a stack of
        // its own, outside the thread's.
        return StackBelow(t_stack, reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)));
    }

    namespace
    {
        /// Runs in_call(in_context) on in_stack, on the calling thread.
        void RunOnMappedStack(const MappedStack& in_stack, void (*in_call)(void*), void* in_context)
        {
            if (!t_isStackKnown)
            {
                t_stack = ReadThreadStack();
                t_isStackKnown = true;
            }
            StackRoomJob job;
            job.m_call = in_call;
            job.m_context = in_context;
            if (0 != ::getcontext(&job.m_callee))
            {
                throw std::bad_alloc();
            }
            job.m_callee.uc_stack.ss_sp = in_stack.Lowest();
            job.m_callee.uc_stack.ss_size = in_stack.Size();
            job.m_callee.uc_link = &job.m_caller;
            ::makecontext(&job.m_callee, &StackRoomEntry, 0);

            // The call reads the room left on the stack it runs on (a nested call finds its own).
            StackRoomJob* const outerJob = t_job;
            const ThreadStack outerStack = t_stack;
            t_job = &job;
            t_stack = ThreadStack{reinterpret_cast<std::uintptr_t>(in_stack.Lowest()), in_stack.Size()};
    #if KELVO_ADDRESS_SANITIZED
            void* fakeStack = nullptr;
            __sanitizer_start_switch_fiber(&fakeStack, in_stack.Lowest(), in_stack.Size());
    #endif
    #if defined(__SANITIZE_THREAD__)
            job.m_callerFiber = __tsan_get_current_fiber();
            job.m_calleeFiber = __tsan_create_fiber(0);
            __tsan_switch_to_fiber(job.m_calleeFiber, 0);
    #endif
            const int switched = ::swapcontext(&job.m_caller, &job.m_callee);
    #if KELVO_ADDRESS_SANITIZED
            __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
    #endif
    #if defined(__SANITIZE_THREAD__)
            __tsan_destroy_fiber(job.m_calleeFiber);
    #endif
            t_stack = outerStack;
            t_job = outerJob;
            if (0 != switched)
            {
                throw std::bad_alloc();
            }
            if (job.m_error)
            {
                std::rethrow_exception(job.m_error);
            }
        }
    }

    void RunOnStackOfItsOwn(std::size_t in_stackBytes, void (*in_call)(void*), void* in_context)
    {
        const MappedStack stack(in_stackBytes + STACK_ROOM_RESERVE_BYTES);
        RunOnMappedStack(stack, in_call, in_context);
    }

    KeptStack::KeptStack() noexcept = default;

    KeptStack::~KeptStack() = default;

    void KeptStack::Run(std::size_t in_stackBytes, void (*in_call)(void*), void* in_context)
    {
        // A call made from inside a call on this stack (a nested read) must not start again on
        // the frames of the one still running there.
        if (m_isInUse)
        {
            RunOnStackOfItsOwn(in_stackBytes, in_call, in_context);
            return;
        }
        const std::size_t bytes = in_stackBytes + STACK_ROOM_RESERVE_BYTES;
        if ((nullptr == m_stack) || (m_stack->Size() < bytes))
        {
            m_stack.reset();
            m_stack = std::make_unique<MappedStack>(bytes);
        }
        m_isInUse = true;
        struct InUse
        {
            bool& m_flag;
            ~InUse()
            {
                m_flag = false;
            }
        } inUse{m_isInUse};
        RunOnMappedStack(*m_stack, in_call, in_context);
    }
}
