#include "Support/PlatformAbstraction/Threading/StackRoom.h"

#include <pthread.h>
#include <unistd.h>

#include <climits>
#include <exception>
#include <vector>

#include "Support/ErrorTrace.h"
#include "Support/Exceptions/ProductException.h"
#include "Support/MessageComponents.h"
#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        /// This thread's stack, once asked. Plain data: readable also while the thread's other
        /// records are destroyed in its exit.
        thread_local ThreadStack t_stack;
        thread_local bool t_isStackKnown = false;

        /// What the new thread runs, and the exception it ended with.
        struct StackRoomJob
        {
            void (*m_call)(void*);
            void* m_context;
            std::exception_ptr m_error;
        };

        void* StackRoomEntry(void* in_job)
        {
            StackRoomJob& job = *static_cast<StackRoomJob*>(in_job);
            // No exception crosses the thread: the caller rethrows the copy.
            try
            {
                job.m_call(job.m_context);
            }
            catch (...)
            {
                job.m_error = std::current_exception();
            }
            return nullptr;
        }

        [[noreturn]] void ThrowThreadCreationFailed(int in_result)
        {
            std::vector<LocalizableString> parameters;
            parameters.emplace_back(kelvo_wstring(Kelvo::kelvo_strerror(in_result)));
            KELVO_THROW(ProductException(LocalizableDiagnostic(SUPPORT_ERROR, "ThreadCreationFailed", std::move(parameters))));
        }
    }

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

    void RunOnThreadWithStack(std::size_t in_stackBytes, void (*in_call)(void*), void* in_context)
    {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        std::size_t bytes = in_stackBytes + STACK_ROOM_RESERVE_BYTES;
        bytes = (bytes + page - 1) / page * page;
        StackRoomJob job{in_call, in_context, nullptr};
        pthread_attr_t attributes;
        int result = pthread_attr_init(&attributes);
        if (0 != result)
        {
            ThrowThreadCreationFailed(result);
        }
        const auto least = static_cast<std::size_t>(PTHREAD_STACK_MIN);
        result = pthread_attr_setstacksize(&attributes, (bytes < least) ? least : bytes);
        pthread_t thread;
        if (0 == result)
        {
            result = pthread_create(&thread, &attributes, &StackRoomEntry, &job);
        }
        pthread_attr_destroy(&attributes);
        if (0 != result)
        {
            ThrowThreadCreationFailed(result);
        }
        // The caller waits for its own call: it goes on only once the call has ended.
        pthread_join(thread, nullptr);
        if (job.m_error)
        {
            std::rethrow_exception(job.m_error);
        }
    }
}
