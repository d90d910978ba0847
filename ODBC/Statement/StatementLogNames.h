#pragma once

#include <cstdint>

namespace Kelvo::ODBC
{
    /// The names of the statement attributes and SQLColAttribute field identifiers that
    /// the statement's INFO lines show; constant tables built at load.
    class StatementLogNames
    {
    public:
        StatementLogNames() = delete;

        /// "Unknown FieldIdentifier" for a number not in the table.
        static const char* GetFieldIdentifierName(std::int32_t in_fieldIdentifier);

        /// "Unknown Attribute" for a number not in the table.
        static const char* GetAttributeName(std::int32_t in_attribute);
    };
}
