#pragma once

#include <cstdint>

#include "DSI/ICollation.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class DSIColumnMetadata;

    /// A column a data source reports: a result-set column, a catalog output column, or a
    /// value the SQL engine computes. Its SQL type description and its names and attributes
    /// are what the implementation row descriptor reports. Names are returned as copies.
    class IColumn
    {
    public:
        virtual ~IColumn();

        /// SQL_DESC_SEARCHABLE.
        virtual std::int32_t GetSearchable() const = 0;

        virtual Support::kelvo_wstring GetLabel() const = 0;

        /// The name of the column in its base table. Default: GetName.
        virtual Support::kelvo_wstring GetBaseColumnName() const;

        virtual Support::kelvo_wstring GetName() const = 0;

        /// The name of the base table. Default: GetTableName.
        virtual Support::kelvo_wstring GetBaseTableName() const;

        virtual Support::kelvo_wstring GetTableName() const = 0;

        virtual Support::kelvo_wstring GetCatalogName() const = 0;

        virtual Support::kelvo_wstring GetSchemaName() const = 0;

        /// The SQL type description; the column keeps it.
        virtual Support::SqlTypeMetadata* GetMetadata() const = 0;

        /// The names and attributes; the column keeps them.
        virtual DSIColumnMetadata* GetColumnMetadata() const = 0;

        /// SQL_DESC_UPDATABLE.
        virtual std::int32_t GetUpdatable() const = 0;

        /// Writes the column's name and type to the log at TRACE.
        virtual void LogColumn(Support::ILogger* in_log) const = 0;

        virtual bool IsAutoUnique() const = 0;

        virtual bool IsCaseSensitive() const = 0;

        /// The nullability code: 0 no nulls, 1 nullable, 2 unknown.
        virtual std::int32_t IsNullable() const = 0;

        virtual bool IsUnnamed() const = 0;

        /// Whether the column may serve as a sort key.
        virtual bool IsSortable() const = 0;

        virtual std::int32_t GetCollatingCoercibility() const = 0;

        /// The collation with one more reference for the caller.
        virtual Support::SharedPtr<ICollation> GetCollation() const = 0;
    };
}
