#pragma once

#include <cstdint>

namespace Kelvo::Support
{
    /// Component ids under which the layers' message files are registered with the message
    /// source. Other components (the driver's own files) use their registration ids.
    inline constexpr std::int32_t ODBC_ERROR = 1;
    inline constexpr std::int32_t DSI_ERROR = 2;
    inline constexpr std::int32_t SUPPORT_ERROR = 3;
    inline constexpr std::int32_t SQL_ENGINE_ERROR = 4;
}
