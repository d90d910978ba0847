#include "shared-driversupport/Source/GeneralUtils/DSStringMemoryCache.h"

#include <algorithm>

#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* MEMORY_CACHE_CLASS = "DSStringMemoryCache";
    }

    DSStringMemoryCache::DSStringMemoryCache(
        Support::ILogger* in_logger,
        bool in_hideKeys,
        bool in_hideValues,
        bool in_logDestruction) :
        DSStringCache(in_logger, in_hideKeys, in_hideValues, in_logDestruction),
        m_updated(false),
        m_clock(&DSSystemClockSeconds)
    {
    }

    DSStringMemoryCache::~DSStringMemoryCache() = default;

    void DSStringMemoryCache::SetClock(DSCacheClock in_clock)
    {
        Support::CriticalSectionLock guard(m_cacheLock);
        m_clock = std::move(in_clock);
    }

    std::uint64_t DSStringMemoryCache::Now() const
    {
        return m_clock();
    }

    bool DSStringMemoryCache::AddToCache(const kelvo_string& in_key, const kelvo_string& in_value, std::uint64_t in_expiry)
    {
        Support::ILogger* const log = GetLogger();
        const kelvo_string key = GetKeyStrForLoggingOrErrMsg(in_key);
        const kelvo_string value = GetValStrForLoggingOrErrMsg(in_value);
        try
        {
            const std::uint64_t now = Now();
            if (in_expiry <= now)
            {
                KELVO_LOG_TRACE(log, DS_NAMESPACE, MEMORY_CACHE_CLASS,
                                "Attempting to add the value %s with key %s and expiry time %llu but the current time is %llu "
                                "and the value had already expired. The value is not being added.",
                                value.c_str(), key.c_str(), static_cast<unsigned long long>(in_expiry),
                                static_cast<unsigned long long>(now));
                return false;
            }
            KELVO_LOG_TRACE(log, DS_NAMESPACE, MEMORY_CACHE_CLASS,
                            "Caching the value %s with key %s and expiry time %llu. Current time is %llu.", value.c_str(),
                            key.c_str(), static_cast<unsigned long long>(in_expiry), static_cast<unsigned long long>(now));
            const auto found = m_entries.find(in_key);
            if (m_entries.end() != found)
            {
                DSStringCacheEntry* const stored = found->second.get();
                if (stored->m_expiry >= in_expiry)
                {
                    KELVO_LOG_TRACE(log, DS_NAMESPACE, MEMORY_CACHE_CLASS,
                                    "The value %s with key %s and expiry time %llu already exists in the cache and it has a "
                                    "longer expiry than the value %s being added to the cache. The value with the shorter "
                                    "expiry is not being added.",
                                    GetValStrForLoggingOrErrMsg(stored->m_value).c_str(), key.c_str(),
                                    static_cast<unsigned long long>(stored->m_expiry), value.c_str());
                    return false;
                }
                KELVO_LOG_TRACE(log, DS_NAMESPACE, MEMORY_CACHE_CLASS,
                                "The value %s with key %s and expiry time %llu already exists in the cache. Overwriting it with "
                                "the new value %s.",
                                GetValStrForLoggingOrErrMsg(stored->m_value).c_str(), key.c_str(),
                                static_cast<unsigned long long>(stored->m_expiry), value.c_str());
                m_byExpiry.erase(std::find(m_byExpiry.begin(), m_byExpiry.end(), stored));
                m_entries.erase(found);
            }
            auto entry = std::make_unique<DSStringCacheEntry>(DSStringCacheEntry{in_key, in_value, in_expiry});
            m_byExpiry.push_back(entry.get());
            m_entries[in_key] = std::move(entry);
            m_updated = true;
            return true;
        }
        catch (const Support::ErrorException& error)
        {
            KELVO_LOG_TRACE(log, DS_NAMESPACE, MEMORY_CACHE_CLASS,
                            "An error had occurred while attempting to add the value %s with key %s and expiry %llu to the "
                            "cache. Error detail: %s",
                            value.c_str(), key.c_str(), static_cast<unsigned long long>(in_expiry),
                            GetErrorExceptionLogText(error).c_str());
        }
        catch (...)
        {
            // The cache is best-effort: an entry that cannot be stored is only logged.
            KELVO_LOG_TRACE(log, DS_NAMESPACE, MEMORY_CACHE_CLASS,
                            "An unknown error had occurred while attempting to add the value %s with key %s and expiry %llu to "
                            "the cache.",
                            value.c_str(), key.c_str(), static_cast<unsigned long long>(in_expiry));
        }
        return false;
    }

    void DSStringMemoryCache::SortCacheEntries()
    {
        std::stable_sort(m_byExpiry.begin(), m_byExpiry.end(), [](const DSStringCacheEntry* in_left, const DSStringCacheEntry* in_right) {
            return in_left->m_expiry > in_right->m_expiry;
        });
    }

    void DSStringMemoryCache::EvictExpiredEntries()
    {
        while (!m_byExpiry.empty())
        {
            const std::uint64_t now = Now();
            DSStringCacheEntry* const last = m_byExpiry.back();
            if (last->m_expiry > now)
            {
                return;
            }
            KELVO_LOG_TRACE(GetLogger(), DS_NAMESPACE, MEMORY_CACHE_CLASS,
                            "Evicting cached value %s with key %s as the current time is %llu and the expiry time is %llu.",
                            GetValStrForLoggingOrErrMsg(last->m_value).c_str(), GetKeyStrForLoggingOrErrMsg(last->m_key).c_str(),
                            static_cast<unsigned long long>(now), static_cast<unsigned long long>(last->m_expiry));
            m_byExpiry.pop_back();
            m_updated = true;
            const kelvo_string key = last->m_key;
            m_entries.erase(key);
        }
    }

    bool DSStringMemoryCache::GetValue(const kelvo_string& in_key, kelvo_string& out_value, std::uint64_t& out_expiry)
    {
        Support::CriticalSectionLock guard(m_cacheLock);
        try
        {
            EvictExpiredEntries();
            const auto found = m_entries.find(in_key);
            if (m_entries.end() == found)
            {
                KELVO_LOG_TRACE(GetLogger(), DS_NAMESPACE, MEMORY_CACHE_CLASS, "Unable to find the value with key %s.",
                                GetKeyStrForLoggingOrErrMsg(in_key).c_str());
                return false;
            }
            KELVO_LOG_TRACE(GetLogger(), DS_NAMESPACE, MEMORY_CACHE_CLASS, "Found the value %s with key %s and expiry time %llu.",
                            GetValStrForLoggingOrErrMsg(found->second->m_value).c_str(),
                            GetKeyStrForLoggingOrErrMsg(in_key).c_str(), static_cast<unsigned long long>(found->second->m_expiry));
            out_value = found->second->m_value;
            out_expiry = found->second->m_expiry;
            return true;
        }
        catch (...)
        {
            // The cache is best-effort: an entry that cannot be read counts as a miss.
            KELVO_LOG_TRACE(GetLogger(), DS_NAMESPACE, MEMORY_CACHE_CLASS,
                            "An unknown error had occurred while attempting to get the value with key %s from the cache.",
                            GetKeyStrForLoggingOrErrMsg(in_key).c_str());
            return false;
        }
    }

    bool DSStringMemoryCache::GetValues(std::vector<DSStringCacheEntry>& out_entries)
    {
        Support::CriticalSectionLock guard(m_cacheLock);
        try
        {
            EvictExpiredEntries();
            for (const DSStringCacheEntry* entry : m_byExpiry)
            {
                out_entries.push_back(*entry);
            }
            return true;
        }
        catch (const Support::ErrorException& error)
        {
            KELVO_LOG_TRACE(GetLogger(), DS_NAMESPACE, MEMORY_CACHE_CLASS,
                            "An error occurred while retrieving the cached values. Error detail: %s.",
                            GetErrorExceptionLogText(error).c_str());
        }
        catch (...)
        {
            // The cache is best-effort: the caller gets false, as for an empty cache.
            KELVO_LOG_TRACE(GetLogger(), DS_NAMESPACE, MEMORY_CACHE_CLASS,
                            "An unknown error occurred while retrieving the cached values.");
        }
        return false;
    }

    bool DSStringMemoryCache::SetValue(const kelvo_string& in_key, const kelvo_string& in_value, std::uint64_t in_expiry)
    {
        Support::CriticalSectionLock guard(m_cacheLock);
        try
        {
            const bool added = AddToCache(in_key, in_value, in_expiry);
            if (added)
            {
                SortCacheEntries();
            }
            EvictExpiredEntries();
            return added;
        }
        catch (...)
        {
            // The cache is best-effort: an entry that cannot be stored is only logged.
            KELVO_LOG_TRACE(GetLogger(), DS_NAMESPACE, MEMORY_CACHE_CLASS,
                            "An unknown error had occurred while attempting to set the value %s with key %s and expiry %llu to "
                            "the cache.",
                            GetValStrForLoggingOrErrMsg(in_value).c_str(), GetKeyStrForLoggingOrErrMsg(in_key).c_str(),
                            static_cast<unsigned long long>(in_expiry));
            return false;
        }
    }

    bool DSStringMemoryCache::SetValues(const std::vector<DSStringCacheEntry>& in_entries)
    {
        Support::CriticalSectionLock guard(m_cacheLock);
        try
        {
            bool all = true;
            for (const DSStringCacheEntry& entry : in_entries)
            {
                all = AddToCache(entry.m_key, entry.m_value, entry.m_expiry) && all;
            }
            SortCacheEntries();
            EvictExpiredEntries();
            return all;
        }
        catch (...)
        {
            // The cache is best-effort: the caller gets false, as for entries not stored.
            KELVO_LOG_TRACE(GetLogger(), DS_NAMESPACE, MEMORY_CACHE_CLASS, "An unknown error occurred while setting values to the cache.");
            return false;
        }
    }

    bool DSStringMemoryCache::ReadAndClearCacheUpdatedFlag()
    {
        Support::CriticalSectionLock guard(m_cacheLock);
        const bool updated = m_updated;
        m_updated = false;
        return updated;
    }
}
