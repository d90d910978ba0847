#include "tools/AsciiCase.h"

#include <algorithm>
#include <cstring>

namespace Kelvo
{
namespace
{
    unsigned char FoldAscii(char in_char)
    {
        const unsigned char byte = static_cast<unsigned char>(in_char);
        return (byte >= 'A' && byte <= 'Z') ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
    }
}

int CompareAsciiNoCase(const char* in_left, std::size_t in_leftLength, const char* in_right,
                       std::size_t in_rightLength) noexcept
{
    const std::size_t length = std::min(in_leftLength, in_rightLength);
    for (std::size_t i = 0; i < length; ++i)
    {
        const unsigned char left = FoldAscii(in_left[i]);
        const unsigned char right = FoldAscii(in_right[i]);
        if (left != right)
        {
            return left < right ? -1 : 1;
        }
    }
    if (in_leftLength == in_rightLength)
    {
        return 0;
    }
    return in_leftLength < in_rightLength ? -1 : 1;
}

bool EqualsAsciiNoCase(const char* in_left, const char* in_right) noexcept
{
    const std::size_t leftLength = std::strlen(in_left);
    const std::size_t rightLength = std::strlen(in_right);
    return leftLength == rightLength && CompareAsciiNoCase(in_left, leftLength, in_right, rightLength) == 0;
}
}
