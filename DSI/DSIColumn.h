#pragma once

#include <memory>

#include "DSI/IColumn.h"

namespace Kelvo::DSI
{
    /// The standard column: an SQL type description and a column metadata record, both
    /// owned. Names come from the record; a base column or base table name that was never
    /// set falls back to the name or the table name.
    class DSIColumn : public IColumn
    {
    public:
        /// Takes ownership of both. The column metadata must be present and carry a
        /// collation: otherwise InvalidArgumentException (KV_ERR_INVALID_ARG, source file and
        /// line).
        DSIColumn(
            std::unique_ptr<Support::SqlTypeMetadata> in_metadata,
            std::unique_ptr<DSIColumnMetadata> in_columnMetadata);

        DSIColumn(const DSIColumn&) = delete;
        DSIColumn& operator=(const DSIColumn&) = delete;

        ~DSIColumn() override;

        std::int32_t GetSearchable() const override;
        Support::kelvo_wstring GetLabel() const override;
        Support::kelvo_wstring GetBaseColumnName() const override;
        /// The record's name (final, with GetColumnMetadata: the SQL engine reads the name
        /// from the record in place while it resolves references).
        Support::kelvo_wstring GetName() const final;
        Support::kelvo_wstring GetBaseTableName() const override;
        Support::kelvo_wstring GetTableName() const override;
        Support::kelvo_wstring GetCatalogName() const override;
        Support::kelvo_wstring GetSchemaName() const override;
        Support::SqlTypeMetadata* GetMetadata() const override;
        DSIColumnMetadata* GetColumnMetadata() const final;
        std::int32_t GetUpdatable() const override;

        /// A function-entrance record, then two TRACE lines: a tab, "Name: " and the name; a
        /// tab, "Type: " and the type name. A null logger fails the assertion "in_log".
        void LogColumn(Support::ILogger* in_log) const override;

        bool IsAutoUnique() const override;
        bool IsCaseSensitive() const override;
        std::int32_t IsNullable() const override;
        bool IsUnnamed() const override;
        bool IsSortable() const override;
        std::int32_t GetCollatingCoercibility() const override;
        Support::SharedPtr<ICollation> GetCollation() const override;

        /// The records as they stand, read without a virtual call: for a caller that knows the
        /// column is of a kind that answers from them (overriding none of the answers above).
        const Support::SqlTypeMetadata* GetTypeRecord() const
        {
            return m_metadata.get();
        }

        const DSIColumnMetadata& GetNamesRecord() const
        {
            return *m_dsiColumnMetadata;
        }

    protected:
        std::unique_ptr<Support::SqlTypeMetadata> m_metadata;
        std::unique_ptr<DSIColumnMetadata> m_dsiColumnMetadata;
    };
}
