#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Kelvo::Support
{
    /// The 16-byte id of an event provider in the usual GUID layout: a 32-bit number, two
    /// 16-bit numbers and eight bytes.
    struct EventProviderGuid
    {
        std::uint32_t m_data1 = 0;
        std::uint16_t m_data2 = 0;
        std::uint16_t m_data3 = 0;
        std::uint8_t m_data4[8] = {};

        bool operator==(const EventProviderGuid& in_other) const = default;

        /// True for the all-zero id, which names no provider.
        bool IsNull() const noexcept;

        /// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal: the three numbers,
        /// then the eight bytes as 4 and 12 digits.
        std::string ToString() const;

        /// Reads the form ToString writes, with or without the braces, digits in either case.
        /// False (out_guid unchanged) for anything else.
        static bool Parse(std::string_view in_text, EventProviderGuid& out_guid) noexcept;
    };
}
