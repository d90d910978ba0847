/*
 * Creates one shared object lazily with double-checked locking and can drop it again. GetInstance
 * first reads an atomic pointer and takes the holder's lock just when that is null; Reset empties
 * the same pointer under the same lock, so the next call builds afresh.
 */
#include "Support/DMCharacteristicsSingleton.h"

#include <atomic>
#include <memory>

#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::Support
{
    namespace
    {
        /// The holder: its lock and the published object. Never destroyed, so that neither
        /// load nor unload order matters.
        struct Holder
        {
            CriticalSection m_lock;
            std::atomic<DMCharacteristics*> m_instance{nullptr};
        };

        Holder& GetHolder()
        {
            static Holder* const s_holder = new Holder();
            return *s_holder;
        }
    }

    DMCharacteristics* DMCharacteristicsSingleton::GetInstance()
    {
        Holder& holder = GetHolder();
        DMCharacteristics* result = holder.m_instance.load(std::memory_order_acquire);
        if (nullptr != result)
        {
            return result;
        }
        CriticalSectionLock lock(holder.m_lock);
        // Another thread may have built the object while this one waited for the lock, so look
        // again.
        result = holder.m_instance.load(std::memory_order_acquire);
        if (nullptr == result)
        {
            result = new DMCharacteristics();
            KELVO_ASSERT(result);
            // Published after construction is complete: the release store pairs with the acquire
            // load in the unlocked path.
            holder.m_instance.store(result, std::memory_order_release);
        }
        return result;
    }

    void DMCharacteristicsSingleton::Reset()
    {
        Holder& holder = GetHolder();
        std::unique_ptr<DMCharacteristics> old;
        {
            CriticalSectionLock lock(holder.m_lock);
            old.reset(holder.m_instance.exchange(nullptr, std::memory_order_acq_rel));
        }
        // Deleted after the lock is left.
    }
}
