#pragma once

#include <cstdint>
#include <map>

#include "SQLEngine/DSIExt/DSIExtParameterChunk.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"

namespace Kelvo::SQLEngine
{
    /// The data-at-execution values the application pushed before an execution, by
    /// parameter set and parameter. Executions hold a handle while they read the cache; a
    /// ClearCache asked for meanwhile waits until the last handle goes.
    ///
    /// The count, the pending flag and the clearing are guarded by the manager's lock: the
    /// executor may ask for clearing (cancel) on another thread while an execution releases
    /// its handle. The map itself is read and filled by the statement's thread.
    class DSIExtParameterCacheManager
    {
    public:
        using Cache = std::map<std::uint32_t, DSIExtParameterChunks>;

        /// A counted reference to the manager's cache.
        class Handle
        {
        public:
            Handle() = default;
            explicit Handle(DSIExtParameterCacheManager* in_manager);
            Handle(const Handle& in_other);
            Handle& operator=(const Handle& in_other);
            ~Handle();

            bool IsNull() const
            {
                return nullptr == m_manager;
            }

            /// The cache; the handle must not be null.
            Cache& GetCache() const;

        private:
            DSIExtParameterCacheManager* m_manager = nullptr;
        };

        DSIExtParameterCacheManager();
        DSIExtParameterCacheManager(const DSIExtParameterCacheManager&) = delete;
        DSIExtParameterCacheManager& operator=(const DSIExtParameterCacheManager&) = delete;

        /// A live handle is an assertion failure ("!m_referenceCount").
        ~DSIExtParameterCacheManager();

        Handle CreateHandle();

        /// Clears now, or when the last live handle goes.
        void ClearCache();

        /// Releases a handle's reference; without one an assertion failure ("m_referenceCount").
        void DecrementRefCount();

        std::uint32_t GetReferenceCount();

    private:
        friend class Handle;

        void IncrementRefCount();

        /// Under the lock.
        void ClearNow();

        Support::CriticalSection m_lock;
        std::uint32_t m_referenceCount = 0;
        bool m_isClearPending = false;
        Cache m_cache;
    };
}
