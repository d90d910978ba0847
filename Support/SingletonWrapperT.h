#pragma once

#include <atomic>

#include "Support/Assertions.h"

namespace Kelvo::Support
{
    /// The holder of one process-wide instance of T, installed by the start-up and fetched
    /// by everyone else. It owns the instance. Installation and removal happen under the
    /// start-up lock; readers may run on any thread.
    template <typename T>
    class SingletonWrapperT
    {
    public:
        /// The instance; an assertion exception "s_instance" when none is installed.
        static T* GetInstance()
        {
            T* instance = s_instance.load(std::memory_order_acquire);
            KELVO_ASSERT_MSG(instance != nullptr, "%s", "s_instance");
            return instance;
        }

        /// The instance, or null when none is installed.
        static T* GetInstanceIfSet() noexcept
        {
            return s_instance.load(std::memory_order_acquire);
        }

        /// Installs an instance, deleting the one it replaces. A null instance raises the
        /// assertion exception "in_instance".
        static void SetInstance(T* in_instance)
        {
            KELVO_ASSERT(in_instance);
            T* previous = s_instance.exchange(in_instance, std::memory_order_acq_rel);
            if (previous != in_instance)
            {
                delete previous;
            }
        }

        /// Deletes the instance, if any, and leaves none installed.
        static void DeleteInstance()
        {
            delete s_instance.exchange(nullptr, std::memory_order_acq_rel);
        }

    private:
        /// Never destroyed at exit: a plain pointer.
        static inline std::atomic<T*> s_instance{nullptr};
    };
}
