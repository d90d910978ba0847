#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::Support
{
    /// The holder of a fixed-size value kept inline: integers, floating-point numbers, exact
    /// numerics, dates, times, timestamps, GUIDs and intervals. The length is the size of T
    /// and never changes; SetLength is ignored; AttachBuffer raises InvalidOperationException.
    /// A new holder holds T's default value (zero for numbers, 1900-01-01 for dates, ...).
    template <typename T>
    class SqlFixedLengthType : public SqlData
    {
    public:
        explicit SqlFixedLengthType(SqlTypeMetadata* in_metadata) :
            SqlData(in_metadata, static_cast<std::uint32_t>(sizeof(T))),
            m_value()
        {
        }

        void* GetBuffer() override
        {
            return &m_value;
        }

        T& GetValue()
        {
            return m_value;
        }

        const T& GetValue() const
        {
            return m_value;
        }

    private:
        T m_value;
    };
}
