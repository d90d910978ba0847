/*
 * Answers the column questions of a value expression by passing them to another column, so nothing
 * is stored here. A derived class must supply ValueColumn and may override NamingColumn when the
 * names come from elsewhere. Type, nullability, collation and the base names follow the value's
 * column; label, name, table, schema, catalog and the unnamed flag follow the naming column. Both
 * columns are looked up again on each call and used without a null check, so a derived class must
 * have them ready before any question is asked.
 */
#pragma once

#include "DSI/IColumn.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEKeptColumnName.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    /// A value expression that stands for a column kept elsewhere (a column reference, a
    /// proxy column): every column question goes to that column; the names may come from
    /// another one (the relation's renamed column).
    template <typename TBase>
    class AEForwardingColumnT : public TBase
    {
    public:
        using TBase::TBase;

        std::int32_t GetSearchable() const override
        {
            return ValueColumn()->GetSearchable();
        }

        Support::kelvo_wstring GetLabel() const override
        {
            return NamingColumn()->GetLabel();
        }

        Support::kelvo_wstring GetBaseColumnName() const override
        {
            // Base names stay with the value's column: if the naming column renames A to B,
            // GetName gives B while this still asks the column of A.
            return ValueColumn()->GetBaseColumnName();
        }

        Support::kelvo_wstring GetName() const override
        {
            return NamingColumn()->GetName();
        }

        const Support::kelvo_wstring* GetKeptName() const override
        {
            return AEKeptColumnName(NamingColumn());
        }

        Support::kelvo_wstring GetBaseTableName() const override
        {
            return ValueColumn()->GetBaseTableName();
        }

        Support::kelvo_wstring GetTableName() const override
        {
            return NamingColumn()->GetTableName();
        }

        Support::kelvo_wstring GetCatalogName() const override
        {
            return NamingColumn()->GetCatalogName();
        }

        Support::kelvo_wstring GetSchemaName() const override
        {
            return NamingColumn()->GetSchemaName();
        }

        Support::SqlTypeMetadata* GetMetadata() const override
        {
            // Hands on the pointer the column returns, without a copy made here.
            return ValueColumn()->GetMetadata();
        }

        DSI::DSIColumnMetadata* GetColumnMetadata() const override
        {
            return ValueColumn()->GetColumnMetadata();
        }

        std::int32_t GetUpdatable() const override
        {
            return ValueColumn()->GetUpdatable();
        }

        bool IsAutoUnique() const override
        {
            return ValueColumn()->IsAutoUnique();
        }

        bool IsCaseSensitive() const override
        {
            return ValueColumn()->IsCaseSensitive();
        }

        std::int32_t IsNullable() const override
        {
            return ValueColumn()->IsNullable();
        }

        bool IsUnnamed() const override
        {
            // Has to ask the same column as GetName, or a renamed column could report a name and
            // still count as unnamed.
            return NamingColumn()->IsUnnamed();
        }

        bool IsSortable() const override
        {
            return ValueColumn()->IsSortable();
        }

        std::int32_t GetCollatingCoercibility() const override
        {
            return ValueColumn()->GetCollatingCoercibility();
        }

        Support::SharedPtr<DSI::ICollation> GetCollation() const override
        {
            return ValueColumn()->GetCollation();
        }

    protected:
        /// The column the value and its attributes come from (not owned).
        virtual DSI::IColumn* ValueColumn() const = 0;

        /// The column the names come from; the value's column here.
        virtual DSI::IColumn* NamingColumn() const
        {
            return ValueColumn();
        }
    };
}
