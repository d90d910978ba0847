#pragma once

#include <cstdint>

namespace Kelvo
{
    /// A value exchanged with the storage tools: its bytes and their count; a NULL is
    /// {null, -1} (any negative length given to an encoder also means NULL).
    struct ValRef
    {
        const std::uint8_t* data;
        std::intptr_t leng;
    };
    static_assert(sizeof(ValRef) == 16, "ValRef is a pointer and a pointer-sized length");

    /// in_value rounded up to a multiple of in_step, a power of two.
    constexpr std::uint64_t AlignUp(std::uint64_t in_value, std::uint64_t in_step)
    {
        return (in_value + in_step - 1) & ~(in_step - 1);
    }
}
