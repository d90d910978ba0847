/*
 * Supplies the shared parts of the string caches: the clock, the locks handed out per key, and the
 * masking of keys and values for messages. Storing and expiring values is left to derived classes.
 */
#include "shared-driversupport/Source/GeneralUtils/DSStringCache.h"

#include "Support/KelvoLogging.h"
#include "Support/PlatformAbstraction/SettingSecrets.h"
#include "shared-driversupport/Source/DataConversion/DSConversionUtils.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

namespace Kelvo::DriverSupport
{
    std::uint64_t DSSystemClockSeconds()
    {
        return DSConversionUtils::GetCurrTimeAsUnixTimestamp(nullptr);
    }

    DSStringCache::DSStringCache(Support::ILogger* in_logger, bool in_hideKeys, bool in_hideValues, bool in_logDestruction) :
        m_logger(in_logger),
        m_hideKeys(in_hideKeys),
        m_hideValues(in_hideValues),
        m_logDestruction(in_logDestruction)
    {
    }

    DSStringCache::~DSStringCache()
    {
        // With this flag set the logger is used during destruction, so it must outlive the cache.
        if (m_logDestruction)
        {
            KELVO_LOG_FUNCTION_ENTRANCE(m_logger, DS_NAMESPACE, "DSStringCache");
        }
    }

    Support::CriticalSection& DSStringCache::GetCriticalSection(const kelvo_string& in_key)
    {
        // Guards just the map and is released on return; the caller then locks the returned object
        // itself.
        Support::CriticalSectionLock guard(m_lock);
        // A new key gets a null pointer here, filled in below. The lock lives on the heap, so its
        // address stays the same as the map grows.
        std::unique_ptr<Support::CriticalSection>& lock = m_keyLocks[in_key];
        if (!lock)
        {
            lock = std::make_unique<Support::CriticalSection>();
        }
        return *lock;
    }

    kelvo_string DSStringCache::GetKeyStrForLoggingOrErrMsg(const kelvo_string& in_key) const
    {
        return m_hideKeys ? kelvo_string(Support::SettingSecrets::MASK) : in_key;
    }

    kelvo_string DSStringCache::GetValStrForLoggingOrErrMsg(const kelvo_string&) const
    {
        return Support::SettingSecrets::MASK;
    }
}
