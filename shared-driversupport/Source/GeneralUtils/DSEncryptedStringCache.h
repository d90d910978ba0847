#pragma once

#include "shared-driversupport/Source/GeneralUtils/DSEncryptionSettings.h"
#include "shared-driversupport/Source/GeneralUtils/DSStringCache.h"

namespace Kelvo::DriverSupport
{
    /// A cache that stores nothing itself: values are encrypted (DSCryptoUtils, user scope)
    /// on the way into the underlying cache and decrypted on the way out. The encryption is
    /// authenticated, so an entry written under another key, user or machine, or damaged,
    /// reads as absent (logged at ERROR). No operation throws.
    class DSEncryptedStringCache : public DSStringCache
    {
    public:
        /// Neither the settings nor the underlying cache is owned.
        DSEncryptedStringCache(
            const DSEncryptionSettings* in_settings,
            DSStringCache* in_underlying,
            Support::ILogger* in_logger,
            bool in_hideKeys,
            bool in_hideValues,
            bool in_logDestruction);

        bool GetValue(const kelvo_string& in_key, kelvo_string& out_value, std::uint64_t& out_expiry) override;
        bool SetValue(const kelvo_string& in_key, const kelvo_string& in_value, std::uint64_t in_expiry) override;

    private:
        DSStringCache* m_underlying;
        const DSEncryptionSettings* m_settings;
    };
}
