#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IColumn;

    /// Makes the columns of a CREATE TABLE statement from their definitions.
    class IColumnFactory
    {
    public:
        virtual ~IColumnFactory() = default;

        /// A new column for the definition: names, the type name with its parameters as
        /// written, and the nullability (0 no nulls, 1 nullable, 2 unknown).
        virtual std::unique_ptr<IColumn> CreateColumn(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName,
            const Support::kelvo_wstring& in_columnName,
            const Support::kelvo_wstring& in_typeName,
            const std::vector<Support::kelvo_wstring>& in_typeParameters,
            std::int32_t in_nullable) = 0;
    };
}
