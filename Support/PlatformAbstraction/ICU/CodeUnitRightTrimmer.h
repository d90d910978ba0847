#pragma once

#include <cstdint>
#include <cstring>

#include "Support/PlatformAbstraction/ICU/RightTrimmer.h"

namespace Kelvo::Support
{
    /// The in-place trimmer of an encoding whose space and tab are single code units of
    /// Width bytes: the single-byte encodings, UTF-16 and UTF-32 in either byte order.
    /// The length is first rounded down to whole code units. Keeps no state, so threads may
    /// share it.
    template <std::uint32_t Width, bool BigEndian>
    class CodeUnitRightTrimmer : public RightTrimmer
    {
        static_assert((1 == Width) || (2 == Width) || (4 == Width), "code units of 1, 2 or 4 bytes");

    public:
        Result RightTrim(const void* in_data, std::uint32_t in_byteLength) override
        {
            if (nullptr == in_data)
            {
                return Result(nullptr, 0);
            }
            const auto* bytes = static_cast<const unsigned char*>(in_data);
            std::uint32_t length = in_byteLength - (in_byteLength % Width);
            while ((length > 0) && IsBlank(bytes + length - Width))
            {
                length -= Width;
            }
            return Result(in_data, length);
        }

    private:
        static bool IsBlank(const unsigned char* in_unit)
        {
            // The character byte is the lowest-order byte; every other byte must be zero.
            const std::uint32_t characterByte = BigEndian ? (Width - 1) : 0;
            for (std::uint32_t i = 0; i < Width; ++i)
            {
                if ((i != characterByte) && (0 != in_unit[i]))
                {
                    return false;
                }
            }
            return (0x20 == in_unit[characterByte]) || (0x09 == in_unit[characterByte]);
        }
    };

    using SingleByteRightTrimmer = CodeUnitRightTrimmer<1, false>;
    using UTF16LERightTrimmer = CodeUnitRightTrimmer<2, false>;
    using UTF16BERightTrimmer = CodeUnitRightTrimmer<2, true>;
    using UTF32LERightTrimmer = CodeUnitRightTrimmer<4, false>;
    using UTF32BERightTrimmer = CodeUnitRightTrimmer<4, true>;
}
