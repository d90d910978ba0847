#pragma once

#include <sql.h>

#include <cstdint>

#include "Support/AttributeData.h"

namespace Kelvo::ODBC
{
    /// Which statement attributes exist, their value kinds and their classes: kept by the
    /// attribute set itself, inherited from the connection (DSI statement properties), read
    /// only, descriptor header fields, descriptor handles, and those the DSI statement may
    /// replace by a nearest value. A constant table shared by every thread.
    class StatementAttributesInfo
    {
    public:
        StatementAttributesInfo() = delete;

        static bool IsKnown(SQLINTEGER in_attribute);

        /// The value kind; an unknown number is HY000 "UnknownAttribute".
        static Support::AttributeType GetAttributeType(SQLINTEGER in_attribute);

        static bool IsKept(SQLINTEGER in_attribute);
        static bool IsInherited(SQLINTEGER in_attribute);
        static bool IsReadOnly(SQLINTEGER in_attribute);
        static bool IsDescriptorHeader(SQLINTEGER in_attribute);
        static bool IsDescriptorHandle(SQLINTEGER in_attribute);
        static bool IsNearestValue(SQLINTEGER in_attribute);

        /// Whether the layer accepts the value of an attribute it keeps or inherits: the
        /// cursor settings only as forward-only, read-only, non-scrollable, insensitive and
        /// without bookmarks; switches 0 or 1.
        static bool IsSupportedValue(SQLINTEGER in_attribute, const Support::AttributeData& in_value);
    };
}
