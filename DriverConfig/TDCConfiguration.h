#pragma once

#include <cstdint>
#include <set>

#include "Setup/TolvaConfiguration.h"
#include "Support/PlatformAbstraction/ConfigurationMap.h"
#include "shared-driversupport/Source/Resources/Dialogs/DSCustomPropertiesConfiguration.h"

namespace Kelvo::DriverConfig
{
    using Support::kelvo_wstring;

    /// The driver-wide key (HKEY_LOCAL_MACHINE\SOFTWARE\vendor\driver\Driver) for deletions.
    class TDCRegistryKey
    {
    public:
        /// Deletes one value; a missing value is no error. A key that cannot be opened throws.
        void DeleteValue(const kelvo_wstring& in_name);

        /// The built-in defaults a value is compared with when the key does not hold it.
        void SetDefaults(const DriverSupport::DSNPropertyList& in_defaults);

        /// Writes the value (SetDriverWideRegistryValue) unless it is unchanged
        /// (IsUnchangedDriverWideValue against the key as it stands and the defaults set).
        void WriteIfChanged(const kelvo_wstring& in_name, const kelvo_wstring& in_value);

    private:
        DriverSupport::DSNPropertyList m_defaults;
    };

    /// Whether writing the value would change nothing a user sees: the key holds this very
    /// value, or does not hold the name and the value is its built-in default (empty without
    /// one), which is left to the default so that a later change of it still reaches every
    /// user.
    bool IsUnchangedDriverWideValue(const Support::ConfigurationMap& in_stored,
                                    const DriverSupport::DSNPropertyList& in_defaults, const kelvo_wstring& in_name,
                                    const kelvo_wstring& in_value);

    /// Writes one value under the driver-wide key; throws on failure.
    void SetDriverWideRegistryValue(const kelvo_wstring& in_name, const kelvo_wstring& in_value);

    /// Sets the property named by the rest of each driver-wide key that begins with the prefix
    /// (exact case) in the target.
    void LoadPrefixedRegistryValues(const kelvo_wstring& in_prefix, std::size_t in_prefixLength,
                                    DriverSupport::DSCustomPropertyMap& io_target);

    /// One property list of the driver-wide key (server-side properties or HTTP headers): read
    /// from, written to and removed from that key. Made for the two lists below.
    template <typename TBase>
    class TDCDriverWideProperties : public TBase
    {
    public:
        explicit TDCDriverWideProperties(TDCRegistryKey* in_key) : m_key(in_key)
        {
        }

        void RemoveFromOdbcIni(const kelvo_wstring& in_key) override;
        void WriteToOdbcIni(const kelvo_wstring& in_key, const kelvo_wstring& in_value) override;

    protected:
        Support::ConnectionSettingMap ReadOdbcIniSection() const override;

    private:
        TDCRegistryKey* m_key;
    };

    /// The server-side properties of the driver-wide key.
    using TDCServerSidePropertiesConfiguration = TDCDriverWideProperties<DriverSupport::DSServerSidePropertiesConfiguration>;

    /// The HTTP headers of the driver-wide key.
    using TDCHTTPPropertiesConfiguration = TDCDriverWideProperties<DriverSupport::DSHTTPPropertiesConfiguration>;

    /// The driver-wide settings as one configuration: loaded from the driver-wide key over
    /// the built-in defaults, saved back to it. Only values that differ from what the key
    /// holds, or (for a key it does not hold) from the built-in default, are written, so that
    /// a later change of a default still reaches every user.
    class TDCConfiguration : public Tolva::TolvaConfiguration
    {
    public:
        TDCConfiguration(TDCRegistryKey* in_key, TDCServerSidePropertiesConfiguration* in_serverSideProperties,
                         TDCHTTPPropertiesConfiguration* in_httpProperties, Support::ILogger* in_logger);

        void Load();
        void Save();

        /// Whether a key belongs in the driver-wide key: never the logging keys, the DSN's own
        /// keys, user names or secrets (driver-wide values fill every user's connection).
        static bool IsDriverWideKey(const kelvo_wstring& in_key, const std::set<kelvo_wstring, Support::WStringCaseInsensitiveLess>& in_excluded,
                                    bool in_turkish);

    protected:
        /// Never: an encrypted value would serve one user, and every user reads the key.
        bool StoresPropertySecretsEncrypted() override
        {
            return false;
        }

    private:
        TDCRegistryKey* m_key;
        Support::ILogger* m_tdcLogger;
        TDCServerSidePropertiesConfiguration* m_tdcServerSide;
        TDCHTTPPropertiesConfiguration* m_tdcHttp;
    };
}
