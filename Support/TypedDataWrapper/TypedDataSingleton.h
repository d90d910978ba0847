#pragma once

#include <atomic>

#include "Support/Assertions.h"

namespace Kelvo::Support
{
    /// Holder of the process-wide instance of one typed-data service (type utilities,
    /// metadata factories, converter tables): the start-up installs it, code without a
    /// connection of its own reads it. Installing replaces and deletes the previous instance;
    /// asking before one is installed is an assertion failure ("s_instance"). The instance is
    /// never destroyed at process exit, so late readers on other threads stay safe.
    ///
    /// Installation happens while the start-up and shutdown run single-threaded; reads take
    /// no lock.
    template <typename T>
    class TypedDataSingleton
    {
    public:
        /// Takes ownership; a null instance is an assertion failure ("in_instance").
        static void SetInstance(T* in_instance)
        {
            KELVO_ASSERT(in_instance);
            delete s_instance.exchange(in_instance, std::memory_order_acq_rel);
        }

        static T* GetInstance()
        {
            T* instance = s_instance.load(std::memory_order_acquire);
            KELVO_ASSERT_MSG(nullptr != instance, "%s", "s_instance");
            return instance;
        }

        static bool HasInstance()
        {
            return nullptr != s_instance.load(std::memory_order_acquire);
        }

        /// Deletes the instance (at the last shutdown).
        static void DestroyInstance()
        {
            delete s_instance.exchange(nullptr, std::memory_order_acq_rel);
        }

    private:
        static inline std::atomic<T*> s_instance{nullptr};
    };
}
