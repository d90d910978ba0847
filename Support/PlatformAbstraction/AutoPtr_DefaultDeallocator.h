#pragma once

namespace Kelvo::Support
{
    /// Deleter that deletes the object it is handed (a null pointer is fine).
    template <typename T>
    struct AutoPtr_DefaultDeallocator
    {
        void operator()(T* in_object) const noexcept
        {
            delete in_object;
        }
    };
}
