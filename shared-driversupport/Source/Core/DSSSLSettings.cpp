/*
 * Sets up TLS configuration: one CRL cache and one lock for the whole process, the starting values
 * of a connection's settings, and the check of a key set. The cache and its lock are separate
 * objects, so a caller fetches both and must hold the lock while it touches the map.
 */
#include "shared-driversupport/Source/Core/DSSSLSettings.h"

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/GeneralUtils/Uri.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"

namespace Kelvo::DriverSupport
{
    DSCrlMemoryCache& DSGetCrlCache()
    {
        // The language runs this initialisation once even when threads race here. Only the pointer
        // is static, so no destructor frees the map at exit and late users still find it.
        static DSCrlMemoryCache* const s_cache = new DSCrlMemoryCache();
        return *s_cache;
    }

    Support::CriticalSection& DSGetCrlCacheLock()
    {
        // Built like the cache, so the lock also outlives code that runs during shutdown.
        static Support::CriticalSection* const s_lock = new Support::CriticalSection();
        return *s_lock;
    }

    // Product settings decide these two flags; the other members take the initialisers in the
    // class. The cache and lock pointers therefore start null, and a new object is not yet tied to
    // the process-wide cache.
    DSSSLSettings::DSSSLSettings() :
        m_useSystemTrustStore(DSProductSettings::UseSystemTrustStore()),
        m_checkCertRevocation(DSProductSettings::IsCheckCertRevocationEnabled())
    {
    }

    // The key prefix is copied, but the alias prefix and client-key keys are kept as the caller's
    // pointers.
    DSSSLSettingKeys::DSSSLSettingKeys(
        const kelvo_wstring& in_keyPrefix,
        const kelvo_wstring* in_aliasPrefix,
        bool in_twoWayAllowed,
        const DSUidPwdSettingKeys* in_clientKeyKeys,
        bool in_sslForced,
        bool in_defaultAllowDetailedSslErrorMessages,
        bool in_defaultSsl,
        bool in_defaultUseWincrypt) :
        m_clientKeyKeys(in_clientKeyKeys),
        m_keyPrefix(in_keyPrefix),
        m_aliasPrefix(in_aliasPrefix),
        m_twoWayAllowed(in_twoWayAllowed),
        m_sslForced(in_sslForced),
        m_defaultAllowDetailedSslErrorMessages(in_defaultAllowDetailedSslErrorMessages),
        m_defaultSsl(in_defaultSsl),
        m_defaultUseWincrypt(in_defaultUseWincrypt)
    {
        // Null client-key keys are accepted as long as two-way TLS is not allowed, so readers must
        // test m_twoWayAllowed or the pointer before using it.
        if (m_twoWayAllowed && (nullptr == m_clientKeyKeys))
        {
            ThrowDSError(kelvo_wstring(u"DSClientPrivateKeyPropsNeededError"));
        }
    }
}
