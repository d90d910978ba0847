#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    /// Compares character values of one encoding under a collation. A collator holds work
    /// buffers, so it serves one thread at a time.
    class ICollator
    {
    public:
        virtual ~ICollator();

        /// A negative value, 0 or a positive value as the first string orders before, equal
        /// to or after the second. Lengths are in bytes.
        virtual std::int32_t Compare(
            const void* in_string1,
            std::uint32_t in_length1,
            const void* in_string2,
            std::uint32_t in_length2) = 0;

        /// True when the order is decided by the first code unit at which two values
        /// differ, a proper prefix ordering first: two long values may then be compared
        /// piece by piece, in pieces that end on the same code unit boundary.
        virtual bool OrdersByFirstDifference() const
        {
            return false;
        }
    };
}
