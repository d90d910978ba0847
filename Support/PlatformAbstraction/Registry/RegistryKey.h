#pragma once

#include <cstdint>
#include <vector>

#include "Support/PlatformAbstraction/Registry/RegistryTypes.h"

namespace Kelvo::Support
{
    /// One key of the registry opened for reading: a snapshot of its values taken when it
    /// is opened, so enumerations are never disturbed by a writer.
    class RegistryKey
    {
    public:
        RegistryKey() = default;

        /// Opens the key of a hive. NOT_FOUND when the hive's file or the key does not
        /// exist (a key that only has keys below it exists, without values); FAILED when the
        /// file cannot be read or is malformed. The message names the cause.
        RegistryResult Open(RegistryHive in_hive, const kelvo_wstring& in_path);

        bool IsOpen() const
        {
            return m_isOpen;
        }

        /// Drops the snapshot.
        void Close();

        std::uint32_t GetValueCount() const;

        /// The longest value name, in UTF-16 code units.
        std::uint32_t GetMaxValueNameLength() const;

        /// The longest value data, in bytes.
        std::uint32_t GetMaxValueDataLength() const;

        /// The value at the index, in the order of the file: SUCCESS, or NO_MORE_ITEMS past
        /// the last one (and for a closed key).
        RegistryStatus EnumValue(std::uint32_t in_index, RegistryValue& out_value) const;

        /// The value of that name (letter case ignored): SUCCESS or NOT_FOUND.
        RegistryStatus QueryValue(const kelvo_wstring& in_name, RegistryValue& out_value) const;

    private:
        std::vector<RegistryValue> m_values;
        bool m_isOpen = false;
    };
}
