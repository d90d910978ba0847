#include "Support/PlatformAbstraction/RegistryConfigurationReader.h"

#include <stdexcept>
#include <vector>

#include "Support/PlatformAbstraction/Registry/Registry.h"
#include "Support/PlatformAbstraction/Registry/RegistryKey.h"
#include "Support/PlatformAbstraction/SettingSecrets.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        template <typename T>
        T ReadLittleEndian(const std::vector<std::uint8_t>& in_data)
        {
            T number = 0;
            for (std::size_t i = 0; i < sizeof(T); ++i)
            {
                number |= static_cast<T>(in_data[i]) << (8 * i);
            }
            return number;
        }

        /// The text of a string value: its UTF-16 code units without one final U+0000.
        kelvo_wstring StringData(const RegistryValue& in_value)
        {
            std::u16string units = in_value.GetUnits();
            if (units.empty())
            {
                return kelvo_wstring::GetEmptyString();
            }
            if (u'\0' == units.back())
            {
                units.pop_back();
            }
            return kelvo_wstring(units);
        }

        /// Converts a value and stores it; false when its kind is not handled.
        bool StoreValue(ConfigurationMap& io_map, const kelvo_wstring& in_name, const RegistryValue& in_value)
        {
            const kelvo_string name = in_name.GetAsUTF8();
            switch (in_value.m_type)
            {
                case REGTYPE_SZ:
                {
                    const kelvo_wstring text = StringData(in_value);
                    KELVO_TRACE(2, "\"%s\" -> \"%s\"", name.c_str(), SettingSecrets::Printable(in_name, text.GetAsUTF8()));
                    io_map[in_name] = Variant(text);
                    return true;
                }
                case REGTYPE_DWORD:
                {
                    if (in_value.m_data.size() < sizeof(std::uint32_t))
                    {
                        return false;
                    }
                    const auto number = ReadLittleEndian<std::uint32_t>(in_value.m_data);
                    KELVO_TRACE(2, "\"%s\" -> %u", name.c_str(), number);
                    io_map[in_name] = Variant(number);
                    return true;
                }
                case REGTYPE_QWORD:
                {
                    if (in_value.m_data.size() < sizeof(std::uint64_t))
                    {
                        return false;
                    }
                    const auto number = ReadLittleEndian<std::uint64_t>(in_value.m_data);
                    KELVO_TRACE(2, "\"%s\" -> %llu", name.c_str(), static_cast<unsigned long long>(number));
                    io_map[in_name] = Variant(number);
                    return true;
                }
                default:
                    return false;
            }
        }
    }

    RegistryConfigurationReader::RegistryConfigurationReader(bool in_keepKeyCase) : m_keepKeyCase(in_keepKeyCase)
    {
    }

    RegistryConfigurationReader::~RegistryConfigurationReader() = default;

    void RegistryConfigurationReader::LoadConfiguration(
        ConfigurationMap& io_map,
        const kelvo_wstring& in_root,
        const kelvo_wstring& in_key,
        const kelvo_wstring* in_section,
        bool in_includeDriverValue)
    {
        kelvo_wstring path = in_key;
        if (nullptr != in_section)
        {
            path += kelvo_wstring(u"\\") + *in_section;
        }

        std::vector<RegistryHive> hives;
        if (in_root == kelvo_wstring(u"HKEY_LOCAL_MACHINE"))
        {
            hives = {HIVE_LOCAL_MACHINE};
        }
        else if ((0 == in_root.GetLength()) || (in_root == kelvo_wstring(u"HKEY_CURRENT_USER")))
        {
            hives = {HIVE_CURRENT_USER, HIVE_LOCAL_MACHINE};
        }
        else
        {
            KELVO_TRACE(1, "Unhandled root: \"%s\"", in_root.GetAsUTF8().c_str());
            KELVO_THROW(std::runtime_error("Invalid root passed to RegistryConfigurationReader::LoadConfiguration()."));
        }

        RegistryKey key;
        for (const RegistryHive hive : hives)
        {
            const RegistryResult result = key.Open(hive, path);
            if (result.IsSuccess())
            {
                break;
            }
            KELVO_TRACE(1, "RegOpenKeyExW(\"%s\\%s\") failed: %s", Registry::GetHiveName(hive),
                        path.GetAsUTF8().c_str(), result.m_message.c_str());
        }
        if (!key.IsOpen())
        {
            return;
        }

        RegistryValue value;
        for (std::uint32_t index = 0; RegistryStatus::SUCCESS == key.EnumValue(index, value); ++index)
        {
            kelvo_wstring name = value.m_name;
            if (!in_includeDriverValue && EqualsNoCase(name.GetAsUTF8(), "DRIVER"))
            {
                KELVO_TRACE(2, "Skipping \"%s\"", name.GetAsUTF8().c_str());
                continue;
            }
            if (!m_keepKeyCase)
            {
                name.ToUpper();
            }
            if (!StoreValue(io_map, name, value))
            {
                KELVO_TRACE(1, "\"%s\" has type %u, not handled currently, skipping.", name.GetAsUTF8().c_str(),
                            static_cast<unsigned>(value.m_type));
            }
        }
    }
}
