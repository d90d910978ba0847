#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "DSI/DSIColumn.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEColumnNameIndex.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEKeptColumnName.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* RELATIONAL_UNIT = "AERelationalExpr";

        /// The registry's first array: room for the references of a typical select list.
        constexpr std::size_t FIRST_REGISTRY_ROOM = 32;
    }

    const kelvo_wstring* AEKeptColumnName(const DSI::IColumn* in_column)
    {
        if (typeid(*in_column) == typeid(AEColumnHolder))
        {
            in_column = static_cast<const AEColumnHolder*>(in_column)->GetWrappedColumn();
        }
        const std::type_info& type = typeid(*in_column);
        if ((type != typeid(DSI::DSIResultSetColumn)) && (type != typeid(DSI::DSIColumn)))
        {
            return nullptr;
        }
        return &static_cast<const DSI::DSIColumn*>(in_column)->GetColumnMetadata()->m_name;
    }

    std::uint16_t AESumColumnCounts(std::uint32_t in_left, std::uint32_t in_right)
    {
        const std::uint64_t total = static_cast<std::uint64_t>(in_left) + in_right;
        if (total > AE_MAX_COLUMN_COUNT)
        {
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_MAX_COLUMNS_IN_SELECT_EXCEEDED),
                AEMakeTextParams({kelvo_wstring(std::to_string(AE_MAX_COLUMN_COUNT))}));
        }
        return static_cast<std::uint16_t>(total);
    }

    // AEColumnHolder ------------------------------------------------------------------------

    AEColumnHolder::AEColumnHolder(DSI::IColumn* in_column) : m_column(in_column)
    {
        KELVO_ASSERT(in_column);
    }

    void AEColumnHolder::Reset(DSI::IColumn* in_column)
    {
        KELVO_ASSERT(in_column);
        m_column = in_column;
    }

    std::int32_t AEColumnHolder::GetSearchable() const
    {
        return m_column->GetSearchable();
    }

    kelvo_wstring AEColumnHolder::GetLabel() const
    {
        return m_column->GetLabel();
    }

    kelvo_wstring AEColumnHolder::GetBaseColumnName() const
    {
        return m_column->GetBaseColumnName();
    }

    kelvo_wstring AEColumnHolder::GetName() const
    {
        return m_column->GetName();
    }

    kelvo_wstring AEColumnHolder::GetBaseTableName() const
    {
        return m_column->GetBaseTableName();
    }

    kelvo_wstring AEColumnHolder::GetTableName() const
    {
        return m_column->GetTableName();
    }

    kelvo_wstring AEColumnHolder::GetCatalogName() const
    {
        return m_column->GetCatalogName();
    }

    kelvo_wstring AEColumnHolder::GetSchemaName() const
    {
        return m_column->GetSchemaName();
    }

    Support::SqlTypeMetadata* AEColumnHolder::GetMetadata() const
    {
        return m_column->GetMetadata();
    }

    DSI::DSIColumnMetadata* AEColumnHolder::GetColumnMetadata() const
    {
        return m_column->GetColumnMetadata();
    }

    std::int32_t AEColumnHolder::GetUpdatable() const
    {
        return m_column->GetUpdatable();
    }

    void AEColumnHolder::LogColumn(Support::ILogger* in_log) const
    {
        m_column->LogColumn(in_log);
    }

    bool AEColumnHolder::IsAutoUnique() const
    {
        return m_column->IsAutoUnique();
    }

    bool AEColumnHolder::IsCaseSensitive() const
    {
        return m_column->IsCaseSensitive();
    }

    std::int32_t AEColumnHolder::IsNullable() const
    {
        return m_column->IsNullable();
    }

    bool AEColumnHolder::IsUnnamed() const
    {
        return m_column->IsUnnamed();
    }

    bool AEColumnHolder::IsSortable() const
    {
        return m_column->IsSortable();
    }

    std::int32_t AEColumnHolder::GetCollatingCoercibility() const
    {
        return m_column->GetCollatingCoercibility();
    }

    Support::SharedPtr<DSI::ICollation> AEColumnHolder::GetCollation() const
    {
        return m_column->GetCollation();
    }

    // AEQueryOperation ----------------------------------------------------------------------

    AE_DEFINE_THROWING_CAST(AEQueryOperation, Sort, RELATIONAL_UNIT)
    AE_DEFINE_THROWING_CAST(AEQueryOperation, TopNSort, RELATIONAL_UNIT)

    bool AEQueryOperation::FindColumn(const kelvo_wstring& in_name, std::uint16_t& out_column, bool in_caseSensitive) const
    {
        if (0 == in_name.GetLength())
        {
            PS_THROW_INVALID_ARG(RELATIONAL_UNIT);
        }
        if (const AEColumnNameIndex* const index = GetColumnNameIndex())
        {
            return index->Find(in_name, out_column, in_caseSensitive);
        }
        bool found = false;
        const std::uint16_t count = GetColumnCount();
        for (std::uint16_t index = 0; index < count; ++index)
        {
            const DSI::IColumn* const column = GetColumn(index);
            const kelvo_wstring* const kept = AEKeptColumnName(column);
            // Two branches: one conditional expression would copy the kept name.
            const bool isNamed = (nullptr != kept) ? AEUtils::NamesEqual(in_name, *kept, in_caseSensitive)
                                                   : AEUtils::NamesEqual(in_name, column->GetName(), in_caseSensitive);
            if (!isNamed)
            {
                continue;
            }
            out_column = index;
            if (found)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_NON_UNIQUE_COL_REF), AEMakeTextParams({column->GetName()}));
            }
            found = true;
        }
        return found;
    }

    std::unique_ptr<DSI::DSIResultSetColumns> AEQueryOperation::CreateResultColumns() const
    {
        auto columns = std::make_unique<DSI::DSIResultSetColumns>(true);
        const std::uint16_t count = GetColumnCount();
        for (std::uint16_t index = 0; index < count; ++index)
        {
            columns->AddColumn(std::make_unique<AEColumnHolder>(GetColumn(index)));
        }
        return columns;
    }

    std::unique_ptr<DSI::DSIResultSetColumns> AEQueryOperation::CreateResultColumns(const std::vector<std::uint16_t>& in_columns) const
    {
        auto columns = std::make_unique<DSI::DSIResultSetColumns>(true);
        for (std::uint16_t index : in_columns)
        {
            columns->AddColumn(std::make_unique<AEColumnHolder>(GetColumn(index)));
        }
        return columns;
    }

    // AERelationalExpr ----------------------------------------------------------------------

    AERelationalExpr::AERelationalExpr(const AERelationalExpr& in_other)
        : AEQueryOperation(in_other),
          m_isRescanned(in_other.m_isRescanned),
          m_origin(const_cast<AERelationalExpr*>(&in_other)),
          m_isOuterJoinOperand(in_other.m_isOuterJoinOperand)
    {
    }

    void AEColumn::NotifyNamedRelationDestroyed(AERelationalExpr* in_relation)
    {
        KELVO_ASSERT(m_hasNamedRelation);
        if (static_cast<AERelationalExpr*>(m_colInfo.GetNamedRelationalExpr()) == in_relation)
        {
            m_hasNamedRelation = false;
        }
    }

    void AERelationalExpr::NotifyRegisteredColumns() noexcept
    {
        // The registry is moved out first: a column told here must not find it again.
        const std::vector<AEColumn*> columns = std::move(m_registeredColumns);
        m_registeredColumns.clear();
        for (AEColumn* column : columns)
        {
            column->NotifyNamedRelationDestroyed(this);
        }
    }

    AE_DEFINE_THROWING_CAST(AERelationalExpr, BinaryRelationalExpr, RELATIONAL_UNIT)
    AE_DEFINE_THROWING_CAST(AERelationalExpr, UnaryRelationalExpr, RELATIONAL_UNIT)
    AE_DEFINE_THROWING_CAST(AERelationalExpr, NamedRelationalExpr, RELATIONAL_UNIT)

#define AE_RELATIONAL_THROWING_CAST(in_name) AE_DEFINE_THROWING_CAST(AERelationalExpr, in_name, RELATIONAL_UNIT)
    AE_RELATIONAL_CASTS(AE_RELATIONAL_THROWING_CAST)
#undef AE_RELATIONAL_THROWING_CAST

    void AERelationalExpr::MarkRescannedOperands()
    {
    }

    bool AERelationalExpr::FindQColumn(const AEQColumnName&, bool, bool, AEColumnInfo&) const
    {
        PS_THROW_INVALID_OPR("FindQColumn", RELATIONAL_UNIT);
    }

    DSI::IIndexMetadataList& AERelationalExpr::GetIndexes()
    {
        if (!m_indexes)
        {
            m_indexes = std::make_unique<DSIExtIndexMetadataList>();
        }
        return *m_indexes;
    }

    void AERelationalExpr::RegisterFirstColumn(AEColumn* in_column)
    {
        KELVO_ASSERT(in_column);
        if (0 == m_registeredColumns.capacity())
        {
            // A relation a statement reads is referred to about once per column it lists:
            // growing from one slot by doubling freed an array at nearly every step.
            m_registeredColumns.reserve(FIRST_REGISTRY_ROOM);
        }
        m_registeredColumns.push_back(in_column);
    }

    std::vector<AEColumn*>& AERelationalExpr::GetRegisteredColumns()
    {
        return m_registeredColumns;
    }

    void AERelationalExpr::UnregisterColumn(AEColumn* in_column)
    {
        // The registry is a multiset, its order means nothing: the entry found takes the last
        // one's place. References mostly go in the order they came (a tree freed) or the
        // reverse: the last entry is looked at first, then the search starts where the last
        // one found stood, which in the first order is the next one's place. Erased in place
        // and searched from the front, freeing n references to a relation cost n * n.
        std::vector<AEColumn*>& registry = m_registeredColumns;
        const std::size_t size = registry.size();
        if (0 == size)
        {
            return;
        }
        if (registry.back() == in_column)
        {
            registry.pop_back();
            return;
        }
        const std::size_t start = std::min(m_lastUnregistered, size - 1);
        for (std::size_t step = 0; step < size; ++step)
        {
            const std::size_t index = (start + step < size) ? (start + step) : (start + step - size);
            if (registry[index] == in_column)
            {
                registry[index] = registry.back();
                registry.pop_back();
                m_lastUnregistered = index;
                return;
            }
        }
    }

    void AERelationalExpr::SetColumnsMaterializedRelation(AEMaterializedRelation* in_relation)
    {
        // Iterative over the relational subtree: deep trees run on small threads.
        std::vector<AERelationalExpr*> pending{this};
        while (!pending.empty())
        {
            AERelationalExpr* relation = pending.back();
            pending.pop_back();
            for (AEColumn* column : relation->m_registeredColumns)
            {
                column->SetMaterializedRelation(in_relation);
            }
            const std::uint32_t count = relation->GetChildCount();
            // Children in index order: pushed in reverse.
            for (std::uint32_t index = count; index > 0; --index)
            {
                AENode* child = relation->GetChild(index - 1);
                if ((nullptr != child) && child->IsRelationalExpr())
                {
                    pending.push_back(child->GetAsRelationalExpr());
                }
            }
        }
    }

    void AERelationalExpr::SetIsRescanned(bool in_isRescanned)
    {
        std::vector<AERelationalExpr*> pending{this};
        while (!pending.empty())
        {
            AERelationalExpr* relation = pending.back();
            pending.pop_back();
            relation->m_isRescanned = in_isRescanned;
            const std::uint32_t count = relation->GetChildCount();
            for (std::uint32_t index = 0; index < count; ++index)
            {
                AENode* child = relation->GetChild(index);
                if ((nullptr != child) && child->IsRelationalExpr())
                {
                    pending.push_back(child->GetAsRelationalExpr());
                }
            }
        }
    }
}
