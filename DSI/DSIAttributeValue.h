#pragma once

#include <cstdint>

#include "Support/AttributeData.h"

namespace Kelvo::DSI
{
    /// The integer of a property value read as int32 whatever its integer type (the typed
    /// getters refuse some widths); a value that holds no integer throws
    /// InvalidOperationException.
    inline std::int32_t ReadAttributeAsInt32(const Support::AttributeData& in_value)
    {
        switch (in_value.GetAttributeType())
        {
            case Support::ATTR_UINT32:
                return static_cast<std::int32_t>(in_value.GetUInt32Value());
            case Support::ATTR_INT_NATIVE:
                return static_cast<std::int32_t>(in_value.GetIntNativeValue());
            case Support::ATTR_UINT_NATIVE:
                return static_cast<std::int32_t>(in_value.GetUIntNativeValue());
            default:
                return in_value.GetInt32Value();
        }
    }
}
