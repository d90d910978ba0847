#pragma once

// The one comparison of keys, keywords and names that ignores letter case: only the 26
// ASCII letters are folded, whatever locale the application set (the C library's
// tolower and strcasecmp fold 'I' to a dotless i under a Turkish locale). Other bytes
// compare as unsigned values.

#include <cstddef>

namespace Kelvo
{
    // <0, 0 or >0 as the left bytes order before, with or after the right ones.
    int CompareAsciiNoCase(const char* in_left, std::size_t in_leftLength, const char* in_right,
                           std::size_t in_rightLength) noexcept;

    // True when both texts are NUL-terminated and equal ignoring ASCII case.
    bool EqualsAsciiNoCase(const char* in_left, const char* in_right) noexcept;
}
