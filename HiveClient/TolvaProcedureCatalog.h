#pragma once
// The procedures a procedure catalog query listed, gathered row by row: catalog, schema and
// procedure name lead to each procedure's entry; the order in which procedures were first
// seen is kept beside. Plain data, alive for one catalog call.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::Tolva
{
    /// One parameter of a procedure, from columns 3 to 15 of the procedure-columns query.
    struct TolvaProcedureParameter
    {
        std::string m_name;
        std::string m_mode;
        std::string m_isResult;
        std::string m_dataType;
        std::string m_fullDataType;
        std::int32_t m_numericPrecision = 0;
        std::int32_t m_numericPrecisionRadix = 0;
        std::int32_t m_numericScale = 0;
        std::int64_t m_characterMaximumLength = 0;
        std::int64_t m_characterOctetLength = 0;
        std::int32_t m_ordinalPosition = 0;
        /// Stored only when the server sent a non-empty text.
        std::optional<Support::kelvo_wstring> m_default;
        std::optional<Support::kelvo_wstring> m_comment;
    };

    struct TolvaProcedureEntry
    {
        std::string m_name;
        std::optional<Support::kelvo_wstring> m_remarks;
        std::vector<TolvaProcedureParameter> m_parameters;
    };

    struct TolvaProcedureCatalog
    {
        /// Catalog, schema and procedure names compared exactly, as bytes.
        std::map<std::string, std::map<std::string, std::map<std::string, TolvaProcedureEntry>>> m_procedures;

        struct Key
        {
            Support::kelvo_wstring m_catalog;
            Support::kelvo_wstring m_schema;
            Support::kelvo_wstring m_procedure;
        };
        /// One key per procedure, in the order the rows first named it.
        std::vector<Key> m_order;
    };
}
