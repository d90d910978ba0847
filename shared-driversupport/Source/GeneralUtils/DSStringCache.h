#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;

    /// One cached value with its expiry (seconds since 1970-01-01 00:00 UTC).
    struct DSStringCacheEntry
    {
        kelvo_string m_key;
        kelvo_string m_value;
        std::uint64_t m_expiry = 0;
    };

    /// The current time of a cache in seconds since 1970-01-01 00:00 UTC.
    using DSCacheClock = std::function<std::uint64_t()>;

    /// The system clock in seconds.
    std::uint64_t DSSystemClockSeconds();

    /// Base of the expiring string caches: get and set, one lock per key for callers that
    /// need a compound operation on a key, and the masking of keys and values in log lines
    /// (values always print as "*****").
    class DSStringCache
    {
    public:
        DSStringCache(Support::ILogger* in_logger, bool in_hideKeys, bool in_hideValues, bool in_logDestruction);
        virtual ~DSStringCache();

        DSStringCache(const DSStringCache&) = delete;
        DSStringCache& operator=(const DSStringCache&) = delete;

        /// True with the value and its expiry when an unexpired value exists.
        virtual bool GetValue(const kelvo_string& in_key, kelvo_string& out_value, std::uint64_t& out_expiry) = 0;

        /// True when the value was stored.
        virtual bool SetValue(const kelvo_string& in_key, const kelvo_string& in_value, std::uint64_t in_expiry) = 0;

        /// The lock of the key, made on first request, valid as long as the cache. The cache
        /// never takes it itself.
        Support::CriticalSection& GetCriticalSection(const kelvo_string& in_key);

        /// "*****" when keys are hidden, else the key.
        kelvo_string GetKeyStrForLoggingOrErrMsg(const kelvo_string& in_key) const;

        /// Always "*****": a cached value is a credential, cookie or token.
        kelvo_string GetValStrForLoggingOrErrMsg(const kelvo_string& in_value) const;

    protected:
        Support::ILogger* GetLogger() const
        {
            return m_logger;
        }

        bool HidesKeys() const
        {
            return m_hideKeys;
        }

        bool HidesValues() const
        {
            return m_hideValues;
        }

        bool LogsDestruction() const
        {
            return m_logDestruction;
        }

    private:
        Support::CriticalSection m_lock;
        std::map<kelvo_string, std::unique_ptr<Support::CriticalSection>> m_keyLocks;
        Support::ILogger* m_logger;
        bool m_hideKeys;
        bool m_hideValues;
        bool m_logDestruction;
    };
}
