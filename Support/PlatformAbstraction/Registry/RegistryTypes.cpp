#include "Support/PlatformAbstraction/Registry/RegistryTypes.h"

#include <cerrno>

namespace Kelvo::Support
{
    namespace
    {
        template <typename T>
        std::vector<std::uint8_t> LittleEndianBytes(T in_number)
        {
            std::vector<std::uint8_t> bytes(sizeof(T));
            for (std::size_t i = 0; i < sizeof(T); ++i)
            {
                bytes[i] = static_cast<std::uint8_t>(in_number >> (8 * i));
            }
            return bytes;
        }
    }

    RegistryValue RegistryValue::MakeString(const kelvo_wstring& in_name, const kelvo_wstring& in_text)
    {
        RegistryValue value;
        value.m_name = in_name;
        value.m_type = REGTYPE_SZ;
        const std::int32_t count = in_text.GetLength();
        const char16_t* units = in_text.GetConstBuffer();
        value.m_data.reserve(2 * (static_cast<std::size_t>(count) + 1));
        for (std::int32_t i = 0; i < count; ++i)
        {
            value.m_data.push_back(static_cast<std::uint8_t>(units[i] & 0xFF));
            value.m_data.push_back(static_cast<std::uint8_t>(units[i] >> 8));
        }
        value.m_data.push_back(0);
        value.m_data.push_back(0);
        return value;
    }

    RegistryValue RegistryValue::MakeDWord(const kelvo_wstring& in_name, std::uint32_t in_number)
    {
        RegistryValue value;
        value.m_name = in_name;
        value.m_type = REGTYPE_DWORD;
        value.m_data = LittleEndianBytes(in_number);
        return value;
    }

    RegistryValue RegistryValue::MakeQWord(const kelvo_wstring& in_name, std::uint64_t in_number)
    {
        RegistryValue value;
        value.m_name = in_name;
        value.m_type = REGTYPE_QWORD;
        value.m_data = LittleEndianBytes(in_number);
        return value;
    }

    std::u16string RegistryValue::GetUnits() const
    {
        std::u16string units;
        units.reserve(m_data.size() / 2);
        for (std::size_t i = 0; i + 1 < m_data.size(); i += 2)
        {
            units.push_back(static_cast<char16_t>(m_data[i] | (m_data[i + 1] << 8)));
        }
        return units;
    }

    RegistryStatus GetRegistryStatusOfError(int in_error)
    {
        switch (in_error)
        {
            case ENOENT:
                return RegistryStatus::NOT_FOUND;
            case EACCES:
            case EPERM:
            case EROFS:
                return RegistryStatus::ACCESS_DENIED;
            default:
                return RegistryStatus::FAILED;
        }
    }
}
