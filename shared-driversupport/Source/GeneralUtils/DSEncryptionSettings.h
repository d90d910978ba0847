#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    using Support::kelvo_string;

    /// How a stored secret is protected (DSCryptoUtils). A plain record, copied by value;
    /// key and salt are not owned: their creator keeps the bytes alive.
    struct DSEncryptionSettings
    {
        /// Protection by the data protection layer, for the current user or the machine.
        static constexpr std::int32_t MODE_DATA_PROTECTION = 1;
        /// AES-256 under a key derived from m_key, with the optional AES prefix.
        static constexpr std::int32_t MODE_AES = 0;

        DSEncryptionSettings() = default;

        /// The key length is stored as 0 when the key is null, whatever was given.
        DSEncryptionSettings(
            const std::uint8_t* in_key,
            const std::uint8_t* in_salt,
            std::int32_t in_encryptionMode,
            const kelvo_string& in_dpapiPrefix,
            const kelvo_string& in_machineScopeSuffix,
            bool in_useAesPrefix,
            const kelvo_string& in_aesPrefix,
            std::uint16_t in_keyLength,
            bool in_saltRequired) :
            m_dpapiPrefix(in_dpapiPrefix),
            m_machineScopeSuffix(in_machineScopeSuffix),
            m_aesPrefix(in_aesPrefix),
            m_key(in_key),
            m_salt(in_salt),
            m_keyLength((nullptr == in_key) ? 0 : in_keyLength),
            m_encryptionMode(in_encryptionMode),
            m_useAesPrefix(in_useAesPrefix),
            m_saltRequired(in_saltRequired)
        {
        }

        /// The record of stored passwords of DSNs and connection settings: data protection,
        /// marked "DPAPI_" and, for the machine, suffixed "_".
        static DSEncryptionSettings ForStoredPasswords()
        {
            return DSEncryptionSettings(nullptr, nullptr, MODE_DATA_PROTECTION, "DPAPI_", "_", false, "_", 0, true);
        }

        /// Marker before protected values; may be empty.
        kelvo_string m_dpapiPrefix;
        /// Marker after values protected for the whole machine; may be empty.
        kelvo_string m_machineScopeSuffix;
        /// Marker before AES values when m_useAesPrefix is set.
        kelvo_string m_aesPrefix;
        /// Pass phrase of the AES key; may be null.
        const std::uint8_t* m_key = nullptr;
        /// 8 bytes of salt for the AES key; may be null.
        const std::uint8_t* m_salt = nullptr;
        std::uint16_t m_keyLength = 0;
        /// MODE_DATA_PROTECTION, MODE_AES, or any other value: AES without prefix.
        std::int32_t m_encryptionMode = MODE_DATA_PROTECTION;
        bool m_useAesPrefix = false;
        /// A null salt is an error for AES.
        bool m_saltRequired = false;
    };
}
