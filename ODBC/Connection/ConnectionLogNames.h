#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Support/Variant.h"

namespace Kelvo::ODBC
{
    /// The names a connection's log lines give attributes, information types and catalog
    /// functions, and the rendering of a catalog function's arguments.
    class ConnectionLogNames
    {
    public:
        ConnectionLogNames() = delete;

        /// "Unknown Attribute" for a number without a name.
        static const char* GetAttributeName(std::int32_t in_attribute);

        /// "Unknown InfoType" for a number without a name.
        static const char* GetInfoTypeName(std::uint16_t in_infoType);

        static const char* GetCatalogFunctionName(std::int32_t in_functionId);

        /// The arguments joined by ", ": NULL, quoted text, or bare numbers; a NUL
        /// character as "\0".
        static std::string RenderArguments(const std::vector<Support::Variant>& in_arguments);
    };
}
