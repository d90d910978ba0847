#pragma once

namespace Kelvo::Support
{
    /// Deleter that leaves the object alive: for an object whose holder hands it out but
    /// whose end is decided elsewhere.
    template <typename T>
    struct NonDeleter
    {
        void operator()(T* /* in_object */) const noexcept
        {
        }
    };
}
