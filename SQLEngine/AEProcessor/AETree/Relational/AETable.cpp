#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"

#include "DSI/BadColumnException.h"
#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/MessageKeys.h"
#include "Support/TypedDataWrapper/NumberConverter.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* TABLE_UNIT = "AETable";

        const Support::SharedPtr<DSIExtResultSet>& RequireTable(const Support::SharedPtr<DSIExtResultSet>& in_table)
        {
            if (in_table.IsNull())
            {
                PS_THROW_INVALID_ARG(TABLE_UNIT);
            }
            return in_table;
        }

        Support::SharedPtr<DSIExtResultSet> DuplicateOf(const Support::SharedPtr<DSIExtResultSet>& in_table)
        {
            Support::SharedPtr<DSIExtResultSet> copy = in_table->Duplicate();
            if (copy.IsNull())
            {
                PS_THROW_INVALID_OPR("AETable", TABLE_UNIT);
            }
            return copy;
        }
    }

    AETable::AETable(const Support::SharedPtr<DSIExtResultSet>& in_table) : m_table(RequireTable(in_table))
    {
        InitializeColumns();
    }

    AETable::AETable(
        const Support::SharedPtr<DSIExtResultSet>& in_table,
        const AENamedRelationalExpr* in_source,
        const AEPassdownDescriptor& in_descriptor)
        : m_table(RequireTable(in_table)), m_descriptor(in_descriptor)
    {
        InitializeColumns();
        OverrideCorrelationSpec(in_source);
    }

    AETable::AETable(const AETable& in_other)
        : AETerminalExprT<AENamedRelationalExpr>(in_other),
          m_table(DuplicateOf(in_other.m_table)),
          m_updatedColumns(in_other.m_updatedColumns),
          m_mode(in_other.m_mode),
          m_descriptor(in_other.m_descriptor)
    {
        InitializeColumns();
        RebaseOverridingColumns();
    }

    AETable::~AETable()
    {
        // The holders go before the relation's own parts.
        SetBaseColumnBlock(nullptr, 0);
    }

    void AETable::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitTable(this);
    }

    AENode* AETable::Clone() const
    {
        return new AETable(*this);
    }

    kelvo_wstring AETable::GetLogString() const
    {
        kelvo_wstring catalog;
        kelvo_wstring schema;
        kelvo_wstring table;
        GetCatalogName(catalog);
        GetSchemaName(schema);
        GetTableName(table);
        KELVO_ASSERT(table.GetLength() > 0);
        std::u16string text;
        if (0 < catalog.GetLength())
        {
            text += catalog.GetAsPlatformWString() + u".";
        }
        if (0 < schema.GetLength())
        {
            text += schema.GetAsPlatformWString() + u".";
        }
        text += table.GetAsPlatformWString();
        return kelvo_wstring(AEGetNodeLogText(AE_NT_RX_TABLE)) + kelvo_wstring(text);
    }

    bool AETable::IsEqual(const AENode* in_another) const
    {
        KELVO_ASSERT(in_another);
        if (AE_NT_RX_TABLE != in_another->GetNodeType())
        {
            return false;
        }
        const AETable& other = *in_another->GetAsRelationalExpr()->GetAsTable();
        kelvo_wstring mine;
        kelvo_wstring theirs;
        GetTableName(mine);
        other.GetTableName(theirs);
        if (mine != theirs)
        {
            return false;
        }
        GetSchemaName(mine);
        other.GetSchemaName(theirs);
        if (mine != theirs)
        {
            return false;
        }
        GetCatalogName(mine);
        other.GetCatalogName(theirs);
        return mine == theirs;
    }

    std::uint16_t AETable::GetColumnCount() const
    {
        // Made from a column count: it fits.
        return m_holders.size();
    }

    DSI::IColumn* AETable::GetBaseColumn(std::uint16_t in_column) const
    {
        if (in_column >= m_holders.size())
        {
            // As a result set's column list refuses a position past its columns.
            KELVO_THROW(DSI::BadColumnException(
                kelvo_wstring(Support::MessageKeys::InvalidColumnNum), {Support::NumberConverter::ConvertInt32ToWString(in_column)}));
        }
        // The holders are the table's own, never const: only this look-up is.
        return &m_holders[in_column];
    }

    const AEColumnNameIndex* AETable::GetColumnNameIndex() const
    {
        // The data engine makes a new table object per statement over columns it keeps
        // between statements: their names are read once for all of them.
        if (!HasOverridingColumnNames())
        {
            const AEColumnNameIndex* const kept = m_table->GetColumnNameIndex();
            if ((nullptr != kept) && (kept->GetColumnCount() == GetColumnCount()))
            {
                return kept;
            }
        }
        return AENamedRelationalExpr::GetColumnNameIndex();
    }

    std::optional<std::uint16_t> AETable::GetFirstUnnamedColumn() const
    {
        // A repeated statement finds the index of the kept columns made; the first statement
        // over a table (or a star query, which looks no name up) reads the names instead.
        if (!HasOverridingColumnNames())
        {
            const AEColumnNameIndex* const kept = m_table->GetMadeColumnNameIndex();
            if ((nullptr != kept) && (kept->GetColumnCount() == GetColumnCount()))
            {
                return kept->GetFirstUnnamedColumn();
            }
        }
        return AENamedRelationalExpr::GetFirstUnnamedColumn();
    }

    DSI::IIndexMetadataList& AETable::GetIndexes()
    {
        KELVO_ASSERT(!m_table.IsNull());
        DSI::IIndexMetadataList* indexes = m_table->GetIndexMetadataList();
        KELVO_ASSERT(indexes);
        return *indexes;
    }

    void AETable::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        m_table->SetDataNeeded(in_column, in_isNeeded);
    }

    bool AETable::EmptiedWhenAliased(kelvo_wstring& out_name) const
    {
        if (0 < GetCorrelationName().GetLength())
        {
            out_name = kelvo_wstring(u"");
            return true;
        }
        return false;
    }

    void AETable::GetCatalogName(kelvo_wstring& out_name) const
    {
        if (!EmptiedWhenAliased(out_name))
        {
            m_table->GetCatalogName(out_name);
        }
    }

    void AETable::GetSchemaName(kelvo_wstring& out_name) const
    {
        if (!EmptiedWhenAliased(out_name))
        {
            m_table->GetSchemaName(out_name);
        }
    }

    void AETable::GetTableName(kelvo_wstring& out_name) const
    {
        if (0 < GetCorrelationName().GetLength())
        {
            out_name = GetCorrelationName();
            return;
        }
        m_table->GetTableName(out_name);
    }

    void AETable::InitializeColumns()
    {
        if (m_table.IsNull())
        {
            PS_THROW_INVALID_ARG(TABLE_UNIT);
        }
        DSI::IColumns* columns = m_table->GetSelectColumns();
        if (nullptr == columns)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(TABLE_UNIT, __LINE__)));
        }
        // One block of holders rather than one allocation each: a statement opens every
        // column of its tables. The block never grows, so the holders' addresses stay; it is
        // the list of the table's columns too (a list of their addresses grew by steps, an
        // allocation per step, for every table of every statement). Only a constructor calls
        // this, with no holders yet: they are made in place.
        const std::uint16_t count = columns->GetColumnCount();
        m_holders.Make(*columns, count);
        SetBaseColumnBlock(m_holders.data(), count);
        ForgetColumnNames();
    }

    void AETable::SetTable(const Support::SharedPtr<DSIExtResultSet>& in_table)
    {
        RequireTable(in_table);
        DSI::IColumns* columns = in_table->GetSelectColumns();
        KELVO_ASSERT(columns);
        if (!m_table.IsNull() && (columns->GetColumnCount() != GetColumnCount()))
        {
            PS_THROW_INVALID_ARG(TABLE_UNIT);
        }
        m_table = in_table;
        for (std::uint16_t index = 0; index < GetColumnCount(); ++index)
        {
            m_holders[index].Reset(columns->GetColumn(index));
        }
        ForgetColumnNames();
    }

    void AETable::SetUpdatedColumnIndexes(const std::set<std::uint16_t>& in_columns)
    {
        if ((AE_DML_UPDATE != m_mode) && (AE_DML_UPSERT != m_mode))
        {
            PS_THROW_INVALID_ARG(TABLE_UNIT);
        }
        m_updatedColumns = in_columns;
    }
}
