#pragma once

#include <sql.h>

#include <cstring>

namespace Kelvo::ODBC
{
    /// Writes a field value at its own width (unaligned buffers allowed) and its length in
    /// bytes; a null pointer is skipped.
    template <typename T>
    void WriteDescriptorValue(T in_value, SQLPOINTER out_value, SQLINTEGER* out_length)
    {
        if (nullptr != out_value)
        {
            std::memcpy(out_value, &in_value, sizeof(T));
        }
        if (nullptr != out_length)
        {
            *out_length = static_cast<SQLINTEGER>(sizeof(T));
        }
    }

    /// Reads the typed value a field write points at.
    template <typename T>
    T ReadDescriptorValue(SQLPOINTER in_value)
    {
        T value;
        std::memcpy(&value, in_value, sizeof(T));
        return value;
    }
}
