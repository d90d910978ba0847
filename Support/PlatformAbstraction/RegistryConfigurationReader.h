#pragma once

#include "Support/PlatformAbstraction/ConfigurationMap.h"

namespace Kelvo::Support
{
    /// Reads the values of one registry key into a setting map: string values as text,
    /// 32-bit and 64-bit numbers as their decimal text; values of other kinds are skipped.
    /// Entries are added or replaced, never removed. The trace never shows the value of a
    /// secret name (SettingSecrets).
    class RegistryConfigurationReader
    {
    public:
        explicit RegistryConfigurationReader(bool in_keepKeyCase);

        virtual ~RegistryConfigurationReader();

        /// Adds the values of in_key (with "\" and the section appended when one is given).
        /// in_root chooses the hives: "HKEY_LOCAL_MACHINE" that hive alone; "" or
        /// "HKEY_CURRENT_USER" the current user's hive and, when the key does not open there,
        /// the machine's. Names are upper-cased unless the reader keeps key case; a value
        /// named DRIVER (any case) is left out unless in_includeDriverValue. A key that opens
        /// in no hive adds nothing. Another root throws std::runtime_error.
        void LoadConfiguration(
            ConfigurationMap& io_map,
            const kelvo_wstring& in_root,
            const kelvo_wstring& in_key,
            const kelvo_wstring* in_section,
            bool in_includeDriverValue);

    private:
        const bool m_keepKeyCase;
    };
}
