#include "Support/PlatformAbstraction/EventTrace/EventProviderGuid.h"

#include <cstdio>

namespace Kelvo::Support
{
    namespace
    {
        int HexValue(char in_digit) noexcept
        {
            if (('0' <= in_digit) && (in_digit <= '9'))
            {
                return in_digit - '0';
            }
            if (('A' <= in_digit) && (in_digit <= 'F'))
            {
                return in_digit - 'A' + 10;
            }
            if (('a' <= in_digit) && (in_digit <= 'f'))
            {
                return in_digit - 'a' + 10;
            }
            return -1;
        }

        // Reads in_digits hexadecimal digits from in_text at io_position.
        bool ReadHex(std::string_view in_text, std::size_t& io_position, int in_digits, std::uint64_t& out_value) noexcept
        {
            out_value = 0;
            for (int i = 0; i < in_digits; ++i, ++io_position)
            {
                const int value = (io_position < in_text.size()) ? HexValue(in_text[io_position]) : -1;
                if (value < 0)
                {
                    return false;
                }
                out_value = (out_value << 4) | static_cast<std::uint64_t>(value);
            }
            return true;
        }

        bool ReadHyphen(std::string_view in_text, std::size_t& io_position) noexcept
        {
            if ((io_position < in_text.size()) && ('-' == in_text[io_position]))
            {
                ++io_position;
                return true;
            }
            return false;
        }
    }

    bool EventProviderGuid::IsNull() const noexcept
    {
        return *this == EventProviderGuid();
    }

    std::string EventProviderGuid::ToString() const
    {
        char text[40];
        std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                      static_cast<unsigned>(m_data1), static_cast<unsigned>(m_data2), static_cast<unsigned>(m_data3),
                      m_data4[0], m_data4[1], m_data4[2], m_data4[3], m_data4[4], m_data4[5], m_data4[6], m_data4[7]);
        return text;
    }

    bool EventProviderGuid::Parse(std::string_view in_text, EventProviderGuid& out_guid) noexcept
    {
        if ((in_text.size() == 38) && ('{' == in_text.front()) && ('}' == in_text.back()))
        {
            in_text = in_text.substr(1, 36);
        }
        if (in_text.size() != 36)
        {
            return false;
        }
        EventProviderGuid guid;
        std::size_t position = 0;
        std::uint64_t value = 0;
        if (!ReadHex(in_text, position, 8, value))
        {
            return false;
        }
        guid.m_data1 = static_cast<std::uint32_t>(value);
        if (!ReadHyphen(in_text, position) || !ReadHex(in_text, position, 4, value))
        {
            return false;
        }
        guid.m_data2 = static_cast<std::uint16_t>(value);
        if (!ReadHyphen(in_text, position) || !ReadHex(in_text, position, 4, value))
        {
            return false;
        }
        guid.m_data3 = static_cast<std::uint16_t>(value);
        if (!ReadHyphen(in_text, position))
        {
            return false;
        }
        for (int i = 0; i < 8; ++i)
        {
            if ((2 == i) && !ReadHyphen(in_text, position))
            {
                return false;
            }
            if (!ReadHex(in_text, position, 2, value))
            {
                return false;
            }
            guid.m_data4[i] = static_cast<std::uint8_t>(value);
        }
        out_guid = guid;
        return true;
    }
}
