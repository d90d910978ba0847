#pragma once

#include <cstdint>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    /// The remarks (comments) the server keeps on tables and columns (implemented by the
    /// connection's metadata cache).
    class IRemarksMetadataHelper
    {
    public:
        virtual ~IRemarksMetadataHelper() = default;

        /// The column's remarks; NULL when it has none.
        virtual Support::kelvo_wstring GetColumnRemarks(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName,
            const Support::kelvo_wstring& in_columnName,
            std::uint32_t in_columnPosition) = 0;

        virtual Support::kelvo_wstring GetTableRemarks(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName) = 0;
    };
}
