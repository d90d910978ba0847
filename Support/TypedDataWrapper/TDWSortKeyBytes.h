#pragma once

#include <concepts>

namespace Kelvo::Support
{
    /// The first argument of the value classes' sort-key constructors: the key's bytes.
    /// Only a pointer to unsigned char converts to it; a literal 0 (or nullptr) does not, so
    /// TDWYearMonthInterval(0, 11, false) names the fields and never competes with the key
    /// constructor.
    class TDWSortKeyBytes
    {
    public:
        template <typename Byte>
            requires std::same_as<Byte, unsigned char>
        TDWSortKeyBytes(const Byte* in_bytes) : m_bytes(in_bytes)
        {
        }

        operator const unsigned char*() const
        {
            return m_bytes;
        }

    private:
        const unsigned char* m_bytes;
    };
}
