#pragma once

#include <map>
#include <memory>
#include <vector>

#include "shared-driversupport/Source/GeneralUtils/DSStringCache.h"

namespace Kelvo::DriverSupport
{
    /// The in-memory expiring cache. A key set twice keeps the value that expires later (the
    /// stored one on a tie); expired entries are evicted at every access; the updated flag
    /// records every insertion, replacement and eviction. Every operation holds the cache
    /// lock, so one cache may serve every connection of the process. No operation throws.
    class DSStringMemoryCache : public DSStringCache
    {
    public:
        DSStringMemoryCache(Support::ILogger* in_logger, bool in_hideKeys, bool in_hideValues, bool in_logDestruction);
        ~DSStringMemoryCache() override;

        bool GetValue(const kelvo_string& in_key, kelvo_string& out_value, std::uint64_t& out_expiry) override;
        bool SetValue(const kelvo_string& in_key, const kelvo_string& in_value, std::uint64_t in_expiry) override;

        /// Appends a copy of every unexpired entry, latest expiry first.
        bool GetValues(std::vector<DSStringCacheEntry>& out_entries);

        /// True only when every entry was stored.
        bool SetValues(const std::vector<DSStringCacheEntry>& in_entries);

        /// The updated flag, cleared.
        bool ReadAndClearCacheUpdatedFlag();

        /// Replaces the clock (the system clock by default).
        void SetClock(DSCacheClock in_clock);

    private:
        bool AddToCache(const kelvo_string& in_key, const kelvo_string& in_value, std::uint64_t in_expiry);
        void EvictExpiredEntries();
        void SortCacheEntries();
        std::uint64_t Now() const;

        std::map<kelvo_string, std::unique_ptr<DSStringCacheEntry>> m_entries;
        /// The same entries, the one that expires first last.
        std::vector<DSStringCacheEntry*> m_byExpiry;
        Support::CriticalSection m_cacheLock;
        bool m_updated;
        DSCacheClock m_clock;
    };
}
