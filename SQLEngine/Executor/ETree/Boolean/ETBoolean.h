#pragma once

#include <cstdint>

namespace Kelvo::SQLEngine
{
    /// The three-valued truth value every boolean node's Evaluate delivers.
    class ETBoolean
    {
    public:
        enum Value : std::int32_t
        {
            ET_TRUE = 0,
            ET_FALSE = 1,
            ET_UNKNOWN = 2
        };

        constexpr ETBoolean(Value in_value = ET_FALSE) : m_value(in_value)
        {
        }

        constexpr operator Value() const
        {
            return m_value;
        }

        /// TRUE and FALSE swap, UNKNOWN stays; any other stored value is an assertion failure
        /// "Invalid enum value %lld".
        ETBoolean operator!() const;

    private:
        Value m_value;
    };

    inline constexpr ETBoolean::Value ET_TRUE = ETBoolean::ET_TRUE;
    inline constexpr ETBoolean::Value ET_FALSE = ETBoolean::ET_FALSE;
    inline constexpr ETBoolean::Value ET_UNKNOWN = ETBoolean::ET_UNKNOWN;
}
