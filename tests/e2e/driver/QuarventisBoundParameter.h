#pragma once

// One parameter as an application binds it through SQLBindParameter, shared by the tables of
// bound values the driver tests run.

#include <string>

#include <sql.h>
#include <sqlext.h>

namespace KelvoE2ETest
{
    /// A binding: its C and SQL types, column size and digits, and the bytes of its buffer.
    struct BoundParameter
    {
        const char* m_name;
        SQLSMALLINT m_cType;
        SQLSMALLINT m_sqlType;
        SQLULEN m_columnSize;
        SQLSMALLINT m_digits;
        std::string m_bytes;
    };

    /// The bytes of a value as an application's buffer holds them.
    template <typename T>
    std::string BytesOf(const T& in_value)
    {
        return std::string(reinterpret_cast<const char*>(&in_value), sizeof(in_value));
    }
}
