#pragma once

#include <cstdint>
#include <memory>

#include "Support/kelvo_wstring.h"
#include "shared-driversupport/Source/GeneralUtils/DSEncryptionSettings.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DriverSupport
{
    class DSEncryptedStringCache;
    class DSLogger;
    class DSStringCache;
}

namespace Kelvo::ThriftExtension
{
    using Support::kelvo_string;

    class TESettings;

    /// A connection's handle on one driver-wide sign-in store: reads and writes the entry of
    /// its key, the value protected for the current user (DSCryptoUtils in data-protection
    /// mode) on its way into the store. Neither operation throws; failures read as "nothing
    /// cached" and are logged without the value.
    class TECredentialCache
    {
    public:
        virtual ~TECredentialCache();

        TECredentialCache(const TECredentialCache&) = delete;
        TECredentialCache& operator=(const TECredentialCache&) = delete;

        /// True with the value and its expiry (seconds since 1970) for a live entry.
        virtual bool GetValue(kelvo_string& out_value, std::uint64_t& out_expiry);

        /// Stores the value under the handle's key, replacing an earlier one.
        bool SetValue(const kelvo_string& in_value, std::uint64_t in_expiry);

        /// Creates a file store and its own logger (replacing what the pointers held). The path
        /// is the driver-wide setting in_pathSetting when it is an absolute path without ".."
        /// segments, else the default file: $XDG_CACHE_HOME (or ~/.cache) / driver name /
        /// driver name + in_fileNameSuffix, in a folder of mode 0700. Open and lock are tried
        /// "CredentialFileCacheMaxRetries" times (20 by default).
        static void CreateDriverWideCredentialFileCache(
            Support::ILogger* in_log,
            const kelvo_string& in_logNamePrefix,
            const kelvo_string& in_fileNameSuffix,
            const kelvo_string& in_pathSetting,
            std::unique_ptr<DriverSupport::DSStringCache>& out_cache,
            std::unique_ptr<DriverSupport::DSLogger>& out_cacheLogger);

        /// The default folder of the sign-in files: $XDG_CACHE_HOME when absolute, else
        /// ~/.cache, then the driver name without spaces; no final '/'.
        static kelvo_string GetDefaultCacheFolder();

        /// The driver name without spaces.
        static kelvo_string GetDriverNameWithoutSpaces();

    protected:
        TECredentialCache(Support::ILogger* in_log, const TESettings& in_settings);

        /// Wraps the store in the value encryption; called once by the kinds' constructors.
        void AttachStore(DriverSupport::DSStringCache* in_store);

        kelvo_string m_key;
        std::unique_ptr<DriverSupport::DSEncryptedStringCache> m_cache;
        DriverSupport::DSEncryptionSettings m_valueEncryption;
        Support::ILogger* m_log;
        const TESettings* m_settings;
    };
}
