#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    /// The fixed texts of the parse tree as shared strings, made from the constant tables on
    /// first use and never destroyed, so nodes hand out references to them from any thread.
    /// Kinds and values outside their tables are the caller's error (assertion).
    const Support::kelvo_wstring& PSGetNonTerminalLogName(std::int32_t in_kind);
    const Support::kelvo_wstring& PSGetNonTerminalSqlText(std::int32_t in_kind);

    /// The SQL text of a flag value; a NULL string for the flags that have none.
    const Support::kelvo_wstring& PSGetFlagSqlText(std::int32_t in_flag);

    /// The name of a flag value ("PS_FLAG_CASCADE"); a NULL string for 20 and 27.
    const Support::kelvo_wstring& PSGetFlagName(std::int32_t in_flag);

    const Support::kelvo_wstring& PSGetDataTypeName(std::int32_t in_dataType);
    const Support::kelvo_wstring& PSGetNullText();
    const Support::kelvo_wstring& PSGetParameterText();
}
