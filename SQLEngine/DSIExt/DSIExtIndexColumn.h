#pragma once

#include <cstdint>

#include "DSI/IColumn.h"

namespace Kelvo::SQLEngine
{
    /// The sort orders of an index column.
    enum DSIExtSortOrder : std::int32_t
    {
        DSIEXT_SORT_ASCENDING = 0,
        DSIEXT_SORT_DESCENDING = 1,
        /// CREATE INDEX named neither ASC nor DESC.
        DSIEXT_SORT_NONE = 2
    };

    /// One column of an index: the table column (not owned) and its sort order. Every column
    /// query is the table column's.
    class DSIExtIndexColumn : public DSI::IColumn
    {
    public:
        /// A null column fails the assertion "in_column".
        DSIExtIndexColumn(DSI::IColumn* in_column, std::int32_t in_sortOrder);

        DSIExtIndexColumn(const DSIExtIndexColumn& in_other);

        ~DSIExtIndexColumn() override;

        std::int32_t GetSortOrder() const
        {
            return m_sortOrder;
        }

        std::int32_t GetSearchable() const override;
        Support::kelvo_wstring GetLabel() const override;
        Support::kelvo_wstring GetBaseColumnName() const override;
        Support::kelvo_wstring GetName() const override;
        Support::kelvo_wstring GetBaseTableName() const override;
        Support::kelvo_wstring GetTableName() const override;
        Support::kelvo_wstring GetCatalogName() const override;
        Support::kelvo_wstring GetSchemaName() const override;
        Support::SqlTypeMetadata* GetMetadata() const override;
        DSI::DSIColumnMetadata* GetColumnMetadata() const override;
        std::int32_t GetUpdatable() const override;

        /// A null log fails the assertion "in_log".
        void LogColumn(Support::ILogger* in_log) const override;

        bool IsAutoUnique() const override;
        bool IsCaseSensitive() const override;
        std::int32_t IsNullable() const override;
        bool IsUnnamed() const override;
        bool IsSortable() const override;
        std::int32_t GetCollatingCoercibility() const override;
        Support::SharedPtr<DSI::ICollation> GetCollation() const override;

    private:
        DSI::IColumn* m_column;
        std::int32_t m_sortOrder;
    };
}
