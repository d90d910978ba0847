#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    /// The statement kinds a result can report, one record each.
    enum DynamicFunctionKind : std::int32_t
    {
        DF_EMPTY = 0,             ///< no text, code 0 (SQL_DIAG_UNKNOWN_STATEMENT)
        DF_ALTER_DOMAIN,
        DF_ALTER_TABLE,
        DF_CALL,
        DF_CREATE_ASSERTION,
        DF_CREATE_CHARACTER_SET,
        DF_CREATE_COLLATION,
        DF_CREATE_DOMAIN,
        DF_CREATE_INDEX,
        DF_CREATE_SCHEMA,
        DF_CREATE_TABLE,
        DF_CREATE_TRANSLATION,
        DF_CREATE_VIEW,
        DF_DELETE_WHERE,
        DF_DROP_ASSERTION,
        DF_DROP_CHARACTER_SET,
        DF_DROP_COLLATION,
        DF_DROP_DOMAIN,
        DF_DROP_INDEX,
        DF_DROP_SCHEMA,
        DF_DROP_TABLE,
        DF_DROP_TRANSLATION,
        DF_DROP_VIEW,
        DF_DYNAMIC_DELETE_CURSOR,
        DF_DYNAMIC_UPDATE_CURSOR,
        DF_GRANT,
        DF_INSERT,
        DF_REVOKE,
        DF_SELECT_CURSOR,
        DF_UPDATE_WHERE,
        DF_UPSERT,                ///< carries the code of DF_UPDATE_WHERE
        DF_KIND_COUNT
    };

    /// The kind of SQL statement that produced a result, as the diagnostics header reports
    /// it (SQL_DIAG_DYNAMIC_FUNCTION and SQL_DIAG_DYNAMIC_FUNCTION_CODE).
    ///
    /// The records are process-wide constants: built once, never changed or destroyed, and
    /// shared by reference between threads. Results hand them out; nobody copies or changes
    /// them.
    struct DynamicFunction
    {
        std::int16_t m_code = 0;
        Support::kelvo_wstring m_text;

        /// The record of a kind. A kind outside the enumeration is an assertion failure.
        static const DynamicFunction& Get(DynamicFunctionKind in_kind);

        /// The empty record: code 0, NULL text.
        static const DynamicFunction& GetEmpty();
    };
}
