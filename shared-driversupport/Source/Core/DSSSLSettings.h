#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include <openssl/types.h>

#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/GeneralUtils/DSEncryptionSettings.h"

namespace Kelvo::Support
{
    class CriticalSection;
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;
    using Support::kelvo_wstring;

    class Proxy;

    /// The process-wide memory cache of certificate revocation lists, by distribution-point
    /// URL; the TLS layer fills and reads it under DSGetCrlCacheLock and hands out references
    /// taken under the lock, never the cached object.
    using DSCrlMemoryCache = std::map<kelvo_string, std::shared_ptr<X509_CRL>>;

    /// The process-wide CRL cache and its lock: made on first use, never destroyed.
    DSCrlMemoryCache& DSGetCrlCache();
    Support::CriticalSection& DSGetCrlCacheLock();

    /// The TLS settings of one connection (copies share the proxies and the CRL cache).
    struct DSSSLSettings
    {
        DSSSLSettings();

        kelvo_wstring m_probeHost;
        std::shared_ptr<Proxy> m_probeProxy;
        bool m_isProbeEnabled = false;
        /// Trusted CA certificates (PEM file); empty: the system CA bundle (OpenSSL's default
        /// verify paths).
        kelvo_string m_trustedCaCertsPemFile;
        kelvo_string m_clientCertFile;
        kelvo_string m_clientPrivateKeyFile;
        /// A secret: never logged.
        kelvo_string m_clientPrivateKeyPassword;
        /// 0 TLS 1.0, 1 TLS 1.1, 2 TLS 1.2, 3 TLS 1.3, 4 unrestricted.
        std::int32_t m_minTlsVersion = 2;
        std::shared_ptr<Proxy> m_proxy;
        Support::ILogger* m_log = nullptr;
        bool m_enableCrlCache = true;
        bool m_enableSSL = false;
        bool m_twoWaySsl = false;
        bool m_allowInvalidCaCert = false;
        bool m_allowSelfSigned = false;
        bool m_systemTrustStoreAlwaysAllowSelfSigned = false;
        bool m_allowHostNameCnMismatch = false;
        /// The system CA bundle instead of m_trustedCaCertsPemFile.
        bool m_useSystemTrustStore;
        /// Read and logged; it has no meaning here and changes nothing.
        bool m_useWincrypt = true;
        bool m_checkCertRevocation;
        bool m_acceptUndeterminedRevocation = false;
        bool m_allowMissingCrlDistributionPoints = false;
        bool m_enableErrorMessageStandardization = true;
        bool m_allowDetailedSslErrorMessages = false;
        /// The OpenSSL verification result the TLS layer records.
        std::uint32_t m_verifyStatus = 0;
        /// The subject of the server certificate whose check recorded m_verifyStatus.
        kelvo_string m_verifySubject;
        /// Seconds that all attempts of one CRL download may take together; the connection
        /// puts its login timeout here when it has one.
        std::uint32_t m_crlDownloadTimeLimit = 300;
        bool m_allowSslNewErrorMessage = false;
        Support::CriticalSection* m_crlCacheLock = nullptr;
        DSCrlMemoryCache* m_crlCache = nullptr;
    };

    /// The keys of a user name and a password that may be stored encrypted.
    struct DSUidPwdSettingKeys
    {
        DSEncryptionSettings m_encryptionSettings;
        kelvo_wstring m_uidKey;
        kelvo_wstring m_pwdKey;
        kelvo_wstring m_encryptedPwdKey;
        kelvo_wstring m_keyPrefix;
        /// Its keys serve as aliases and fallbacks; not owned.
        const DSUidPwdSettingKeys* m_alternateKeys = nullptr;
        bool m_uidRequired = false;
        bool m_pwdRequired = false;
    };

    /// The keys of the HTTP proxy: its credentials and the proxy keys.
    struct DSProxySettingKeys
    {
        DSUidPwdSettingKeys m_credentialKeys;
        kelvo_wstring m_useProxyKey;
        kelvo_wstring m_proxyHostKey;
        kelvo_wstring m_proxyPortKey;
        kelvo_wstring m_nonProxyHostsKey;
        kelvo_wstring m_proxyAuthTypeKey;
        kelvo_wstring m_krbRealmKey;
        kelvo_wstring m_krbServiceNameKey;
        kelvo_wstring m_krbHostFqdnKey;
        bool m_useProxyDefault = false;
        /// Whether the setup dialog offers the ignore list and the authentication type.
        bool m_ignoreListOffered = true;
        bool m_authTypeOffered = true;
    };

    /// The keys of a TLS endpoint. Pointers are not owned and must outlive the key set.
    class DSSSLSettingKeys
    {
    public:
        /// Two-way TLS allowed without client-key keys raises
        /// "DSClientPrivateKeyPropsNeededError".
        DSSSLSettingKeys(
            const kelvo_wstring& in_keyPrefix,
            const kelvo_wstring* in_aliasPrefix,
            bool in_twoWayAllowed,
            const DSUidPwdSettingKeys* in_clientKeyKeys,
            bool in_sslForced,
            bool in_defaultAllowDetailedSslErrorMessages,
            bool in_defaultSsl,
            bool in_defaultUseWincrypt);

        const DSUidPwdSettingKeys* m_clientKeyKeys;
        kelvo_wstring m_keyPrefix;
        const kelvo_wstring* m_aliasPrefix;
        bool m_twoWayAllowed;
        bool m_sslForced;
        bool m_defaultAllowDetailedSslErrorMessages;
        bool m_defaultSsl;
        bool m_defaultUseWincrypt;
    };

    /// A user name and a password read by ReadUidPwdConnectionSettings (UTF-8).
    struct DSUidPwdSettings
    {
        kelvo_string m_uid;
        kelvo_string m_pwd;
    };

    /// One secret that may be given plainly or encrypted.
    struct DSEncryptedConfigSetting
    {
        DSEncryptedConfigSetting(
            const DSEncryptionSettings& in_encryptionSettings,
            const kelvo_wstring& in_plainKey,
            const kelvo_wstring& in_encryptedKey,
            bool in_required) :
            m_encryptionSettings(in_encryptionSettings),
            m_plainKey(in_plainKey),
            m_encryptedKey(in_encryptedKey),
            m_required(in_required)
        {
        }

        DSEncryptionSettings m_encryptionSettings;
        kelvo_wstring m_plainKey;
        kelvo_wstring m_thirdKey;
        kelvo_wstring m_encryptedKey;
        kelvo_string m_value;
        bool m_required;
    };
}
