#pragma once

#include <atomic>

#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/AutoPtr_DefaultDeallocator.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    /// The creator type of a lazy singleton that makes its instance without help.
    struct NoLazyCreator
    {
    };

    /// The holder of one process-wide object of type T, made on first use under the
    /// holder's own lock.
    ///
    /// TSingleton derives from this class and overrides the DoCreateInstance form it uses:
    /// the one without arguments, or the one taking a TConcreteCreator for a singleton that
    /// is made by a creator object. TDeleter decides what ReleaseInstance does with the
    /// instance (AutoPtr_DefaultDeallocator deletes it, NonDeleter leaves it alive).
    ///
    ///     class CacheSingleton : public ThreadSafeLazy<Cache, CacheSingleton>
    ///     {
    ///     protected:
    ///         Cache* DoCreateInstance() override { return new Cache(); }
    ///     };
    ///     Cache* cache = CacheSingleton::GetInstance();
    ///
    /// TSingleton must be default-constructible by this class (a public constructor, or
    /// this class as a friend). Its one holder object is made at the first call and never
    /// destroyed: process exit runs static destructors while other threads may still use
    /// the instance, so the instance outlives the process's last static destructor unless
    /// ReleaseInstance ends it first.
    template <
        typename T,
        typename TSingleton,
        typename TDeleter = AutoPtr_DefaultDeallocator<T>,
        typename TConcreteCreator = NoLazyCreator>
    class ThreadSafeLazy
    {
    public:
        ThreadSafeLazy(const ThreadSafeLazy&) = delete;
        ThreadSafeLazy& operator=(const ThreadSafeLazy&) = delete;

        /// The instance, made now by DoCreateInstance() when there is none. A creation that
        /// throws leaves no instance, so a later call tries again; one that returns null
        /// raises the assertion exception "result".
        static T* GetInstance()
        {
            ThreadSafeLazy& holder = Holder();
            return holder.GetOrCreate([&holder]() { return holder.CreateInstance(); });
        }

        /// As GetInstance, made by DoCreateInstance(in_creator) when there is none.
        static T* GetInstance(const TConcreteCreator* in_creator)
        {
            ThreadSafeLazy& holder = Holder();
            return holder.GetOrCreate([&holder, in_creator]() { return holder.CreateInstance(in_creator); });
        }

        /// The existing instance without taking the lock, for callers that know it exists;
        /// the assertion exception "result" when it does not.
        static T* GetInstanceUnlocked()
        {
            T* result = Holder().m_instance.load(std::memory_order_acquire);
            KELVO_ASSERT(result);
            return result;
        }

        /// Takes the instance out of the holder and hands it to the deleter (outside the
        /// lock); nothing happens when there is none. The next GetInstance makes a new one.
        static void ReleaseInstance()
        {
            ThreadSafeLazy& holder = Holder();
            T* previous = nullptr;
            {
                CriticalSectionLock lock(holder.m_lock);
                previous = holder.m_instance.exchange(nullptr, std::memory_order_acq_rel);
            }
            if (nullptr != previous)
            {
                TDeleter()(previous);
            }
        }

        /// Takes the instance out of the holder under its lock and hands it to the caller,
        /// who owns it from then on; the assertion exception "HasInstance()" when there is
        /// none. The next GetInstance makes a new one.
        static T* TakeInstance()
        {
            ThreadSafeLazy& holder = Holder();
            CriticalSectionLock lock(holder.m_lock);
            T* result = holder.m_instance.exchange(nullptr, std::memory_order_acq_rel);
            KELVO_ASSERT_MSG(nullptr != result, "%s", "HasInstance()");
            return result;
        }

        /// True while an instance exists.
        static bool HasInstance()
        {
            return nullptr != Holder().m_instance.load(std::memory_order_acquire);
        }

    protected:
        ThreadSafeLazy() noexcept = default;

        /// A holder that does end (one not made by Holder()) releases its instance; no
        /// other thread may use the holder by then, so no lock is taken.
        virtual ~ThreadSafeLazy()
        {
            T* previous = m_instance.exchange(nullptr, std::memory_order_acq_rel);
            if (nullptr != previous)
            {
                TDeleter()(previous);
            }
        }

        /// Makes the instance with a creator object; override it in a singleton made that way.
        virtual T* DoCreateInstance(const TConcreteCreator* /* in_creator */)
        {
            ::Kelvo::Impl::throw_assertion_exception(
                __func__,
                __FILE__,
                __LINE__,
                "%s",
                "Implement DoCreateInstance(const TConcreteCreator*) in your ThreadSafeLazy subclass");
        }

        /// Makes the instance; override it in a singleton that makes it alone.
        virtual T* DoCreateInstance()
        {
            ::Kelvo::Impl::throw_assertion_exception(
                __func__, __FILE__, __LINE__, "%s", "Implement DoCreateInstance() in your ThreadSafeLazy subclass");
        }

        /// The creation the getters call, with a creator.
        virtual T* CreateInstance(const TConcreteCreator* in_creator)
        {
            return DoCreateInstance(in_creator);
        }

        /// The creation the getters call, without a creator.
        virtual T* CreateInstance()
        {
            return DoCreateInstance();
        }

    private:
        /// The one holder of the process, made on first use and never destroyed.
        static ThreadSafeLazy& Holder()
        {
            static ThreadSafeLazy* const s_holder = new TSingleton();
            return *s_holder;
        }

        template <typename TCreate>
        T* GetOrCreate(TCreate in_create)
        {
            T* instance = m_instance.load(std::memory_order_acquire);
            if (nullptr != instance)
            {
                return instance;
            }

            CriticalSectionLock lock(m_lock);
            instance = m_instance.load(std::memory_order_acquire);
            if (nullptr == instance)
            {
                T* result = in_create();
                KELVO_ASSERT(result);
                // Release ordering: a thread that sees the pointer sees the finished object.
                m_instance.store(result, std::memory_order_release);
                instance = result;
            }
            return instance;
        }

        CriticalSection m_lock;
        std::atomic<T*> m_instance{nullptr};
    };
}
