/*
 * Counts the handles held on a cache of pushed parameter values and puts off clearing while one is
 * live. Handles raise the count when made or copied and lower it when destroyed or pointed
 * elsewhere. A clear asked for meanwhile is remembered and carried out by the release that brings
 * the count to zero.
 */
#include "SQLEngine/DSIExt/DSIExtParameterCacheManager.h"

#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::CriticalSectionLock;

    DSIExtParameterCacheManager::Handle::Handle(DSIExtParameterCacheManager* in_manager) : m_manager(in_manager)
    {
        if (nullptr != m_manager)
        {
            m_manager->IncrementRefCount();
        }
    }

    DSIExtParameterCacheManager::Handle::Handle(const Handle& in_other) : Handle(in_other.m_manager)
    {
    }

    DSIExtParameterCacheManager::Handle& DSIExtParameterCacheManager::Handle::operator=(const Handle& in_other)
    {
        // Handles on the same manager, self-assignment included, already hold a reference each, so
        // the count stays as it is.
        if (m_manager != in_other.m_manager)
        {
            if (nullptr != in_other.m_manager)
            {
                in_other.m_manager->IncrementRefCount();
            }
            DSIExtParameterCacheManager* previous = m_manager;
            m_manager = in_other.m_manager;
            if (nullptr != previous)
            {
                // Released last, once this handle points at its new manager; it may run the
                // previous manager's pending clear.
                previous->DecrementRefCount();
            }
        }
        return *this;
    }

    DSIExtParameterCacheManager::Handle::~Handle()
    {
        if (nullptr != m_manager)
        {
            m_manager->DecrementRefCount();
        }
    }

    DSIExtParameterCacheManager::Cache& DSIExtParameterCacheManager::Handle::GetCache() const
    {
        KELVO_ASSERT(m_manager);
        return m_manager->m_cache;
    }

    DSIExtParameterCacheManager::DSIExtParameterCacheManager() = default;

    DSIExtParameterCacheManager::~DSIExtParameterCacheManager()
    {
        // Handles keep a plain pointer to the manager, so none may outlive it.
        KELVO_ABORT_ASSERT(!m_referenceCount);
        CriticalSectionLock lock(m_lock);
        ClearNow();
    }

    DSIExtParameterCacheManager::Handle DSIExtParameterCacheManager::CreateHandle()
    {
        return Handle(this);
    }

    void DSIExtParameterCacheManager::ClearCache()
    {
        CriticalSectionLock lock(m_lock);
        if (0 != m_referenceCount)
        {
            // Handles can still be made while the clear is pending, and they put it off further.
            m_isClearPending = true;
            return;
        }
        ClearNow();
    }

    void DSIExtParameterCacheManager::IncrementRefCount()
    {
        CriticalSectionLock lock(m_lock);
        ++m_referenceCount;
    }

    void DSIExtParameterCacheManager::DecrementRefCount()
    {
        CriticalSectionLock lock(m_lock);
        KELVO_ABORT_ASSERT(m_referenceCount);
        --m_referenceCount;
        // With two live handles, the first release leaves 1 and keeps the map; the second leaves 0
        // and clears it.
        if (m_isClearPending && (0 == m_referenceCount))
        {
            ClearNow();
        }
    }

    std::uint32_t DSIExtParameterCacheManager::GetReferenceCount()
    {
        CriticalSectionLock lock(m_lock);
        return m_referenceCount;
    }

    void DSIExtParameterCacheManager::ClearNow()
    {
        m_cache.clear();
        // Left set, the flag would make a later release drop values pushed since.
        m_isClearPending = false;
    }
}
