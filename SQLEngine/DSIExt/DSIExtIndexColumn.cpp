/*
 * Presents a table column as an index column by forwarding the column queries to it and adding
 * just a sort order. The table column is borrowed, so it must outlive this object and its copies.
 */
#include "SQLEngine/DSIExt/DSIExtIndexColumn.h"

#include "DSI/ICollation.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    DSIExtIndexColumn::DSIExtIndexColumn(DSI::IColumn* in_column, std::int32_t in_sortOrder) :
        m_column(in_column),
        m_sortOrder(in_sortOrder)
    {
        // The one null check for the pointer: the forwarding methods below dereference it without
        // asking again.
        KELVO_ASSERT(in_column);
    }

    // The copy points at the same table column; only the pointer and the sort order are
    // duplicated.
    DSIExtIndexColumn::DSIExtIndexColumn(const DSIExtIndexColumn& in_other) = default;

    DSIExtIndexColumn::~DSIExtIndexColumn() = default;

    // Nothing is cached here or in the queries below, so a change in the table column shows at the
    // next call.
    std::int32_t DSIExtIndexColumn::GetSearchable() const { return m_column->GetSearchable(); }
    Support::kelvo_wstring DSIExtIndexColumn::GetLabel() const { return m_column->GetLabel(); }
    Support::kelvo_wstring DSIExtIndexColumn::GetBaseColumnName() const { return m_column->GetBaseColumnName(); }
    Support::kelvo_wstring DSIExtIndexColumn::GetName() const { return m_column->GetName(); }
    Support::kelvo_wstring DSIExtIndexColumn::GetBaseTableName() const { return m_column->GetBaseTableName(); }
    Support::kelvo_wstring DSIExtIndexColumn::GetTableName() const { return m_column->GetTableName(); }
    Support::kelvo_wstring DSIExtIndexColumn::GetCatalogName() const { return m_column->GetCatalogName(); }
    Support::kelvo_wstring DSIExtIndexColumn::GetSchemaName() const { return m_column->GetSchemaName(); }
    // Handed on as the table column returns it, with no copy made here.
    Support::SqlTypeMetadata* DSIExtIndexColumn::GetMetadata() const { return m_column->GetMetadata(); }
    DSI::DSIColumnMetadata* DSIExtIndexColumn::GetColumnMetadata() const { return m_column->GetColumnMetadata(); }
    std::int32_t DSIExtIndexColumn::GetUpdatable() const { return m_column->GetUpdatable(); }

    void DSIExtIndexColumn::LogColumn(Support::ILogger* in_log) const
    {
        KELVO_ASSERT(in_log);
        m_column->LogColumn(in_log);
    }

    bool DSIExtIndexColumn::IsAutoUnique() const { return m_column->IsAutoUnique(); }
    bool DSIExtIndexColumn::IsCaseSensitive() const { return m_column->IsCaseSensitive(); }
    std::int32_t DSIExtIndexColumn::IsNullable() const { return m_column->IsNullable(); }
    bool DSIExtIndexColumn::IsUnnamed() const { return m_column->IsUnnamed(); }
    // Speaks for the table column alone; m_sortOrder plays no part, whether it is ascending,
    // descending or none.
    bool DSIExtIndexColumn::IsSortable() const { return m_column->IsSortable(); }
    std::int32_t DSIExtIndexColumn::GetCollatingCoercibility() const { return m_column->GetCollatingCoercibility(); }
    Support::SharedPtr<DSI::ICollation> DSIExtIndexColumn::GetCollation() const { return m_column->GetCollation(); }
}
