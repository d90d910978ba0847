/*
 * Gives a relation the names a query knows it by and resolves column references against them. A
 * reference first has its qualifier compared with the table, schema and catalog names, then its
 * column looked up by name. Renamed columns are wrappers over the base columns; while there are
 * any, they answer GetColumn in place of the base columns. The name index is built lazily from the
 * current columns, so each change of names has to drop it. A copied relation must rebase its
 * wrappers before use, since they still point at the source's columns.
 */
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"

#include <string>

#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* NAMED_UNIT = "AENamedRelationalExpr";

        bool PartEquals(const kelvo_wstring& in_written, bool in_isDelimited, const kelvo_wstring& in_actual, bool in_plain, bool in_quoted)
        {
            // Whether the written part was delimited picks the case rule: with in_plain false and
            // in_quoted true, a delimited part is compared case-sensitively and a plain one is
            // not.
            return AEUtils::NamesEqual(in_written, in_actual, in_isDelimited ? in_quoted : in_plain);
        }
    }

    // AEOverridingColumn --------------------------------------------------------------------

    AEOverridingColumn::AEOverridingColumn(DSI::IColumn* in_column, const kelvo_wstring& in_name) : AEColumnHolder(in_column)
    {
        // The rename is written into a clone, so the column below keeps its own name and label.
        // Both the column and its metadata must be non-null, as they are dereferenced unchecked.
        m_metadata = in_column->GetColumnMetadata()->Clone();
        m_metadata->m_name = in_name;
        m_metadata->m_label = in_name;
        m_metadata->m_unnamed = false;
    }

    // Keeps the new name while changing the column below, which is what RebaseOverridingColumns
    // needs.
    AEOverridingColumn::AEOverridingColumn(DSI::IColumn* in_column, const AEOverridingColumn& in_other)
        : AEColumnHolder(in_column), m_metadata(in_other.m_metadata->Clone())
    {
    }

    kelvo_wstring AEOverridingColumn::GetLabel() const
    {
        return m_metadata->m_label;
    }

    kelvo_wstring AEOverridingColumn::GetName() const
    {
        return m_metadata->m_name;
    }

    DSI::DSIColumnMetadata* AEOverridingColumn::GetColumnMetadata() const
    {
        return m_metadata.get();
    }

    bool AEOverridingColumn::IsUnnamed() const
    {
        return false;
    }

    // AENamedRelationalExpr -----------------------------------------------------------------

    AENamedRelationalExpr::AENamedRelationalExpr(const AENamedRelationalExpr& in_other)
        : AERelationalExpr(in_other), m_correlationName(in_other.m_correlationName)
    {
        // The copies sit over the source's columns until the copy's own exist; the copy's
        // constructor points them at its base columns (RebaseOverridingColumns).
        for (const std::unique_ptr<AEOverridingColumn>& column : in_other.m_overridingColumns)
        {
            m_overridingColumns.push_back(std::make_unique<AEOverridingColumn>(column->GetWrappedColumn(), *column));
        }
    }

    DSI::IColumn* AENamedRelationalExpr::GetNamedColumn(std::uint16_t in_column) const
    {
        return GetColumn(in_column);
    }

    DSI::IColumn* AENamedRelationalExpr::GetColumn(std::uint16_t in_column) const
    {
        if (m_overridingColumns.empty())
        {
            // With a block of 4, column 2 is read at m_baseBlock + 2, while column 4 goes to
            // GetBaseColumn. Without a block the count is 0, so every request goes there.
            return (in_column < m_baseBlockCount) ? (m_baseBlock + in_column) : GetBaseColumn(in_column);
        }
        if (in_column >= m_overridingColumns.size())
        {
            PS_THROW_INVALID_ARG(NAMED_UNIT);
        }
        return m_overridingColumns[in_column].get();
    }

    const AEColumnNameIndex* AENamedRelationalExpr::GetColumnNameIndex() const
    {
        // Only a changed column count is noticed here. Names that change while the count stays the
        // same need ForgetColumnNames, or look-ups would go on using the old ones. A rebuild frees
        // the former index, so callers should not keep the pointer.
        if (!m_nameIndex || (m_nameIndex->GetColumnCount() != GetColumnCount()))
        {
            m_nameIndex = std::make_unique<AEColumnNameIndex>(*this);
        }
        return m_nameIndex.get();
    }

    std::optional<std::uint16_t> AENamedRelationalExpr::GetFirstUnnamedColumn() const
    {
        // An index whose count no longer matches is passed over, not rebuilt; the names are then
        // read directly.
        if (m_nameIndex && (m_nameIndex->GetColumnCount() == GetColumnCount()))
        {
            return m_nameIndex->GetFirstUnnamedColumn();
        }
        return AEColumnNameIndex::FindFirstUnnamedColumn(*this);
    }

    void AENamedRelationalExpr::RebaseOverridingColumns()
    {
        for (std::size_t index = 0; index < m_overridingColumns.size(); ++index)
        {
            const AEOverridingColumn& old = *m_overridingColumns[index];
            // The new wrapper is complete before the assignment destroys the old one, so the
            // reference to the old one stays valid while its metadata is cloned.
            m_overridingColumns[index] =
                std::make_unique<AEOverridingColumn>(GetBaseColumn(static_cast<std::uint16_t>(index)), old);
        }
    }

    bool AENamedRelationalExpr::MatchName(const AEQColumnName& in_name, bool in_plain, bool in_quoted) const
    {
        if (0 == in_name.m_table.GetLength())
        {
            PS_THROW_INVALID_ARG(NAMED_UNIT);
        }
        kelvo_wstring actual;
        GetTableName(actual);
        if (!PartEquals(in_name.m_table, in_name.m_isTableDelimited, actual, in_plain, in_quoted))
        {
            return false;
        }
        // Schema and catalog count only when written: t.c matches on the table name alone, while
        // s.t.c must match the schema s as well.
        if (0 < in_name.m_schema.GetLength())
        {
            GetSchemaName(actual);
            if (!PartEquals(in_name.m_schema, in_name.m_isSchemaDelimited, actual, in_plain, in_quoted))
            {
                return false;
            }
        }
        if (0 < in_name.m_catalog.GetLength())
        {
            GetCatalogName(actual);
            if (!PartEquals(in_name.m_catalog, in_name.m_isCatalogDelimited, actual, in_plain, in_quoted))
            {
                return false;
            }
        }
        return true;
    }

    bool AENamedRelationalExpr::FindQColumn(
        const AEQColumnName& in_name,
        bool in_plain,
        bool in_quoted,
        AEColumnInfo& io_columnInfo) const
    {
        if (0 == in_name.m_column.GetLength())
        {
            PS_THROW_INVALID_ARG(NAMED_UNIT);
        }
        const bool isQualified = 0 < in_name.m_table.GetLength();
        // The qualifier is tested before the column, so a reference to another relation ends here
        // with false and does not reach the error for a missing column.
        if (isQualified && !MatchName(in_name, in_plain, in_quoted))
        {
            return false;
        }
        std::uint16_t position = 0;
        if (FindColumn(in_name.m_column, position, in_name.m_isColumnDelimited ? in_quoted : in_plain))
        {
            // The result is filled in only on success; on false the caller's io_columnInfo is left
            // as it was.
            io_columnInfo.SetColumnNumberInNamedRelationalExpr(position);
            io_columnInfo.SetNamedRelationalExpr(const_cast<AENamedRelationalExpr*>(this));
            return true;
        }
        if (isQualified)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_COLUMN_NOT_FOUND), AEMakeTextParams({AEUtils::GetQColString(in_name)}));
        }
        return false;
    }

    void AENamedRelationalExpr::OverrideColumnNames(const std::vector<kelvo_wstring>& in_names)
    {
        const std::uint16_t count = GetColumnCount();
        // Checked before anything is cleared, so a wrong count leaves the former names in place.
        // For 3 columns and 2 names the error carries the correlation name, "3" and "2".
        if (in_names.size() != count)
        {
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_COR_SPEC_INVALID_NUM_COLUMNS),
                AEMakeTextParams(
                    {m_correlationName, kelvo_wstring(std::to_string(count)), kelvo_wstring(std::to_string(in_names.size()))}));
        }
        m_overridingColumns.clear();
        // Renaming keeps the column count, so the count test in GetColumnNameIndex would not
        // notice it; the index has to be dropped explicitly.
        ForgetColumnNames();
        for (std::uint16_t index = 0; index < count; ++index)
        {
            // Wraps the base column, not GetColumn's answer, so renaming twice does not stack one
            // wrapper on another.
            m_overridingColumns.push_back(std::make_unique<AEOverridingColumn>(GetBaseColumn(index), in_names[index]));
        }
    }

    void AENamedRelationalExpr::OverrideCorrelationSpec(const AENamedRelationalExpr* in_source, const std::vector<std::uint16_t>& in_positions)
    {
        if (nullptr == in_source)
        {
            PS_THROW_INVALID_ARG(NAMED_UNIT);
        }
        // A source without a correlation name leaves this relation's own name standing.
        if (0 < in_source->m_correlationName.GetLength())
        {
            m_correlationName = in_source->m_correlationName;
        }
        // Without renamed columns in the source, this relation's columns keep their present names
        // and the positions are not looked at.
        if (in_source->m_overridingColumns.empty())
        {
            return;
        }
        if (GetColumnCount() != in_positions.size())
        {
            PS_THROW_INVALID_ARG(NAMED_UNIT);
        }
        m_overridingColumns.clear();
        ForgetColumnNames();
        for (std::size_t index = 0; index < in_positions.size(); ++index)
        {
            // Positions {2, 0} name column 0 after the source's column 2 and column 1 after the
            // source's column 0. Only the name is taken over; the rest of the metadata comes from
            // this relation's base column.
            const std::uint16_t source = in_positions[index];
            if (source >= in_source->m_overridingColumns.size())
            {
                PS_THROW_INVALID_ARG(NAMED_UNIT);
            }
            m_overridingColumns.push_back(std::make_unique<AEOverridingColumn>(
                GetBaseColumn(static_cast<std::uint16_t>(index)), in_source->m_overridingColumns[source]->GetName()));
        }
    }

    void AENamedRelationalExpr::OverrideCorrelationSpec(const AENamedRelationalExpr* in_source)
    {
        // Pairs the columns one to one: 3 columns give {0, 1, 2}. If the source has renamed
        // columns, it needs at least as many as this relation has; further ones are ignored.
        std::vector<std::uint16_t> positions(GetColumnCount());
        for (std::size_t index = 0; index < positions.size(); ++index)
        {
            positions[index] = static_cast<std::uint16_t>(index);
        }
        OverrideCorrelationSpec(in_source, positions);
    }

    void AENamedRelationalExpr::GetOverridingColumnNames(std::vector<kelvo_wstring>& out_names) const
    {
        // The caller's list is emptied first, so a relation without renamed columns returns an
        // empty list.
        out_names.clear();
        for (const std::unique_ptr<AEOverridingColumn>& column : m_overridingColumns)
        {
            out_names.push_back(column->GetName());
        }
    }
}
