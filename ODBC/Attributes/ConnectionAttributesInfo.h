#pragma once

#include <sql.h>

#include <cstdint>

#include "Support/AttributeData.h"

namespace Kelvo::ODBC
{
    /// Which connection attributes exist, their value kinds, which the connection keeps
    /// itself, which are read only, and which live in a DSI connection property. A
    /// constant table shared by every thread.
    class ConnectionAttributesInfo
    {
    public:
        /// ODBC 3.8 attributes the driver manager's headers do not name.
        static constexpr SQLINTEGER ATTR_CREDENTIALS = 122;
        static constexpr SQLINTEGER ATTR_REFRESH_CONNECTION = 123;

        ConnectionAttributesInfo() = delete;

        /// True for an attribute with a value kind.
        static bool IsKnown(SQLINTEGER in_attribute);

        /// The value kind; an unknown number is HY000 "UnknownAttribute".
        static Support::AttributeType GetAttributeType(SQLINTEGER in_attribute);

        /// SQL_ATTR_ASYNC_ENABLE, SQL_ATTR_RESET_CONNECTION,
        /// SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE and SQL_ATTR_METADATA_ID.
        static bool IsKept(SQLINTEGER in_attribute);

        /// SQL_ATTR_CONNECTION_DEAD and SQL_ATTR_AUTO_IPD.
        static bool IsReadOnly(SQLINTEGER in_attribute);

        /// True, with the DSI connection property, for an attribute a data source keeps.
        static bool FindProperty(SQLINTEGER in_attribute, std::int32_t& out_property);
    };
}
