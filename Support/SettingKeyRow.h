#pragma once

// The row type of the connection key tables: each library that reads connection keys keeps
// the rows of its keys in an X-macro list beside its reader (the row columns below, in the
// order of KELVO_SETTING_KEY_CONSTANT), and the driver's table
// (DriverCommon/TolvaSettingKeys.h) joins them with its own, so that every key has one row.

#include <cstddef>
#include <cstdint>
#include <span>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    /// How the connect flow reads a key's text.
    enum class SettingType : std::uint8_t
    {
        FLAG,
        SIGNED_32,
        UNSIGNED_16,
        UNSIGNED_32,
        UNSIGNED_64,
        NATIVE_SIZE,
        REAL,
        TEXT
    };

    /// Where the key negotiation (SQLBrowseConnect, the connection prompt) offers a key.
    enum class SettingOffer : std::uint8_t
    {
        /// Never offered.
        NONE,
        /// Optional for every connection, in the first list.
        FIRST,
        /// Optional for every second-generation connection, after the transport keys.
        LATE,
        /// In both lists.
        FIRST_AND_LATE,
        /// Optional with the Kerberos mechanism.
        KERBEROS,
        /// Required or optional as the other keys given decide (host, port, discovery,
        /// transport, credentials).
        BY_CHOICE
    };

    /// Who reads a key's value.
    enum class SettingReader : std::uint8_t
    {
        /// The driver's own readers: the connect flow (through `TolvaConnectKeyReader`) or
        /// the key negotiation.
        DRIVER,
        /// Only a support library (driver support, transports, OAuth): through the key sets
        /// the driver hands it (credentials, TLS, proxy), by its own rows, or as a secret it
        /// masks.
        SUPPORT,
        /// Only the DSN model (written into a new data source, never read at connect).
        DSN
    };

    /// How the connection's log shows a key's value.
    enum class SettingLog : std::uint8_t
    {
        PLAIN,
        /// A secret: the value prints as "*****".
        MASKED,
        /// No secret, but its name reads as one to the log (it holds "Token", say), which
        /// prints its value as "*****" too.
        MASKED_BY_NAME
    };

    /// Whether the value goes to the server with the session request.
    enum class SettingSent : std::uint8_t
    {
        LOCAL,
        SENT
    };

    /// One connection key.
    struct SettingKey
    {
        /// The spelling the readers look the key up by (case-blind, as the settings map is).
        const char16_t* m_name;
        SettingType m_type;
        /// The value the DSN model writes for a new data source; null when it writes none.
        const char16_t* m_dsnDefault;
        /// Other names the connection reads for the key when the key itself is not given.
        std::span<const char16_t* const> m_aliases;
        /// Other names read for it by the OAuth client-credentials flow only.
        std::span<const char16_t* const> m_clientCredentialsAliases;
        /// The values it may take; empty when any text of its type is read.
        std::span<const char16_t* const> m_allowedValues;
        SettingOffer m_offer;
        SettingReader m_reader;
        SettingLog m_log;
        /// The key a data source keeps the secret under encrypted; null for a key kept as
        /// given (every key that is not a secret, and the secrets only the connection reads).
        const char16_t* m_encryptedKey;
        SettingSent m_sent;

        kelvo_wstring Name() const
        {
            return kelvo_wstring(m_name);
        }

        /// The spelling as UTF-8 (the keys are ASCII).
        kelvo_string Utf8Name() const
        {
            return Name().GetAsUTF8();
        }

        constexpr bool IsSecret() const
        {
            return SettingLog::MASKED == m_log;
        }

        constexpr bool IsOffered() const
        {
            return SettingOffer::NONE != m_offer;
        }
    };

    namespace SettingKeyNames
    {
        inline constexpr std::span<const char16_t* const> NO_NAMES{};
    }
}

/// One row of an X-macro key list as a constant named as the key is spelled: id, spelling,
/// type, DSN default, aliases, client-credentials aliases, allowed values (the three lists
/// named in the expanding namespace's SettingKeyNames), reader, offer, log, encrypted key,
/// sent.
#define KELVO_SETTING_KEY_CONSTANT(in_id, in_name, in_type, in_default, in_aliases, in_flowAliases, in_values,          \
                                   in_reader, in_offer, in_log, in_encrypted, in_sent)                                 \
    inline constexpr ::Kelvo::Support::SettingKey in_id{in_name,                                                       \
                                                        ::Kelvo::Support::SettingType::in_type,                        \
                                                        in_default,                                                    \
                                                        SettingKeyNames::in_aliases,                                   \
                                                        SettingKeyNames::in_flowAliases,                               \
                                                        SettingKeyNames::in_values,                                    \
                                                        ::Kelvo::Support::SettingOffer::in_offer,                      \
                                                        ::Kelvo::Support::SettingReader::in_reader,                    \
                                                        ::Kelvo::Support::SettingLog::in_log,                          \
                                                        in_encrypted,                                                  \
                                                        ::Kelvo::Support::SettingSent::in_sent};

/// One row of an X-macro key list as the address of its constant (in the expanding
/// namespace's Keys), for the list of a library's rows.
#define KELVO_SETTING_KEY_ADDRESS(in_id, ...) &Keys::in_id,
