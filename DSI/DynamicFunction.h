#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    /// The kind of SQL statement that produced a result, as the diagnostics header reports
    /// it (SQL_DIAG_DYNAMIC_FUNCTION and its code).
    struct DynamicFunction
    {
        std::int16_t m_code = 0;
        Support::kelvo_wstring m_text;

        /// The empty record: code 0, NULL text. Never destroyed.
        static const DynamicFunction& GetEmpty();
    };
}
