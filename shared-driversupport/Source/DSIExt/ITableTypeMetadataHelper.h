#pragma once

#include "Support/KelvoStringUtils.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DriverSupport
{
    /// The table types the server reports, for SQLTables (implemented by the connection's
    /// metadata cache).
    class ITableTypeMetadataHelper
    {
    public:
        virtual ~ITableTypeMetadataHelper() = default;

        /// The table's type text as the server reports it ("TABLE", "VIEW", ...).
        virtual kelvo_string GetTableType(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName) = 0;
    };
}
