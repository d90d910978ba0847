#include "Support/PlatformAbstraction/Registry/RegistryKey.h"

#include <algorithm>

#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "Support/PlatformAbstraction/Registry/RegistryHiveFile.h"

namespace Kelvo::Support
{
    RegistryResult RegistryKey::Open(RegistryHive in_hive, const kelvo_wstring& in_path)
    {
        Close();
        RegistryHiveFile contents;
        RegistryResult result = contents.Load(Registry::GetHiveFilePath(in_hive));
        if (!result.IsSuccess())
        {
            return result;
        }
        if (!contents.HasKey(in_path))
        {
            return RegistryResult::Make(RegistryStatus::NOT_FOUND, "The key does not exist");
        }
        const RegistryHiveFile::Key* key = contents.FindKey(in_path);
        if (nullptr != key)
        {
            m_values = key->m_values;
        }
        m_isOpen = true;
        return result;
    }

    void RegistryKey::Close()
    {
        m_values.clear();
        m_isOpen = false;
    }

    std::uint32_t RegistryKey::GetValueCount() const
    {
        return static_cast<std::uint32_t>(m_values.size());
    }

    std::uint32_t RegistryKey::GetMaxValueNameLength() const
    {
        std::uint32_t longest = 0;
        for (const RegistryValue& value : m_values)
        {
            longest = std::max(longest, static_cast<std::uint32_t>(value.m_name.GetLength()));
        }
        return longest;
    }

    std::uint32_t RegistryKey::GetMaxValueDataLength() const
    {
        std::uint32_t longest = 0;
        for (const RegistryValue& value : m_values)
        {
            longest = std::max(longest, static_cast<std::uint32_t>(value.m_data.size()));
        }
        return longest;
    }

    RegistryStatus RegistryKey::EnumValue(std::uint32_t in_index, RegistryValue& out_value) const
    {
        if (in_index >= m_values.size())
        {
            return RegistryStatus::NO_MORE_ITEMS;
        }
        out_value = m_values[in_index];
        return RegistryStatus::SUCCESS;
    }

    RegistryStatus RegistryKey::QueryValue(const kelvo_wstring& in_name, RegistryValue& out_value) const
    {
        for (const RegistryValue& value : m_values)
        {
            if (0 == value.m_name.CaseInsensitiveCompare(in_name.IsNull() ? kelvo_wstring::GetEmptyString() : in_name,
                                                          CASE_COMPARE_FOLDED))
            {
                out_value = value;
                return RegistryStatus::SUCCESS;
            }
        }
        return RegistryStatus::NOT_FOUND;
    }
}
