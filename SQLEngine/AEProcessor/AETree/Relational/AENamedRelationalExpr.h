#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "DSI/DSIColumnMetadata.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEColumnNameIndex.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// A result column under a new name (a correlation specification's column list): name,
    /// label and column metadata from its own copy, everything else from the column below
    /// (not owned).
    class AEOverridingColumn : public AEColumnHolder
    {
    public:
        AEOverridingColumn(DSI::IColumn* in_column, const Support::kelvo_wstring& in_name);

        /// The same column below with a copy of in_other's renamed metadata.
        AEOverridingColumn(DSI::IColumn* in_column, const AEOverridingColumn& in_other);

        Support::kelvo_wstring GetLabel() const override;
        Support::kelvo_wstring GetName() const override;
        DSI::DSIColumnMetadata* GetColumnMetadata() const override;
        bool IsUnnamed() const override;

    private:
        std::unique_ptr<DSI::DSIColumnMetadata> m_metadata;
    };

    /// A relation a query refers to by name (table, derived table, common table expression,
    /// dummy table): its correlation name, the column names a correlation specification gave
    /// it, and the matching of qualified references.
    class AENamedRelationalExpr : public AERelationalExpr
    {
    public:
        // In line: a relation's class folds it into its own deleting destructor.
        ~AENamedRelationalExpr() override = default;

        bool IsNamedRelationalExpr() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(NamedRelationalExpr)

        virtual void GetCatalogName(Support::kelvo_wstring& out_name) const = 0;

        /// The column as named (after renaming); the same as GetColumn.
        virtual DSI::IColumn* GetNamedColumn(std::uint16_t in_column) const;

        virtual void GetSchemaName(Support::kelvo_wstring& out_name) const = 0;

        /// The name the relation is referred to by.
        virtual void GetTableName(Support::kelvo_wstring& out_name) const = 0;

        /// The relation's own column, before any renaming.
        virtual DSI::IColumn* GetBaseColumn(std::uint16_t in_column) const = 0;

        /// The renamed column when renamed (SEInvalidArgumentException past them), otherwise
        /// the base column.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        /// GetColumn's answer, read in place while the column stands in the block of base
        /// columns and none is renamed: only a table has the block, and its GetColumn is
        /// this class's. Every question of a column reference passes here.
        DSI::IColumn* ReadColumn(std::uint16_t in_column) const
        {
            // Likely: the block's answer is then the one that falls through, on the lines
            // the reference's question is read on.
            if ((in_column < m_baseBlockCount) && m_overridingColumns.empty()) [[likely]]
            {
                return m_baseBlock + in_column;
            }
            return GetColumn(in_column);
        }

        /// Resolves the reference among this relation's columns: false when its qualifier
        /// names another relation or, unqualified, no column has the name; ColumnNotFound
        /// for a qualified reference to this relation without the column.
        bool FindQColumn(
            const AEQColumnName& in_name,
            bool in_plainCaseSensitive,
            bool in_quotedCaseSensitive,
            AEColumnInfo& io_columnInfo) const override;

        void SetCorrelationName(const Support::kelvo_wstring& in_name)
        {
            m_correlationName = in_name;
        }

        const Support::kelvo_wstring& GetCorrelationName() const
        {
            return m_correlationName;
        }

        /// Whether the qualifier of the reference names this relation;
        /// SEInvalidArgumentException for an empty table part.
        bool MatchName(const AEQColumnName& in_name, bool in_plainCaseSensitive, bool in_quotedCaseSensitive) const;

        /// Renames every result column; CorrelationSpecInvalidNumColumns (correlation name,
        /// column count, names given) when the counts differ.
        void OverrideColumnNames(const std::vector<Support::kelvo_wstring>& in_names);

        /// Takes over the other relation's correlation name and, picked by position, its
        /// column names.
        void OverrideCorrelationSpec(const AENamedRelationalExpr* in_source, const std::vector<std::uint16_t>& in_positions);

        void OverrideCorrelationSpec(const AENamedRelationalExpr* in_source);

        void GetOverridingColumnNames(std::vector<Support::kelvo_wstring>& out_names) const;

        bool HasOverridingColumnNames() const
        {
            return !m_overridingColumns.empty();
        }

        /// Read from the columns at the first look-up, and again when their number changed
        /// or the relation renamed them. A relation that replaces its columns by other
        /// means calls ForgetColumnNames.
        const AEColumnNameIndex* GetColumnNameIndex() const override;

        /// The first column whose name is empty or NULL, as the name index has it; none when
        /// every column is named. Asks the index when it is made already, else reads the names
        /// in place without making it, which a query that never looks a name up in the
        /// relation would make for nothing.
        virtual std::optional<std::uint16_t> GetFirstUnnamedColumn() const;

    protected:
        AENamedRelationalExpr() = default;

        /// Copies the correlation name and the renamed columns; the copy's class calls
        /// RebaseOverridingColumns once its own base columns exist, so that no renamed
        /// column of the copy reads the source's.
        AENamedRelationalExpr(const AENamedRelationalExpr& in_other);

        void RebaseOverridingColumns();

        /// The columns changed: the next look-up reads their names again.
        void ForgetColumnNames()
        {
            m_nameIndex.reset();
        }

        /// The base columns stand in one block of holders (valid until set again), read there
        /// without asking GetBaseColumn; null (0 columns) when they do not.
        void SetBaseColumnBlock(AEColumnHolder* in_block, std::uint16_t in_count)
        {
            m_baseBlock = in_block;
            m_baseBlockCount = in_count;
        }

    private:
        Support::kelvo_wstring m_correlationName;
        std::vector<std::unique_ptr<AEOverridingColumn>> m_overridingColumns;
        // Built by the first look-up (a const operation); never copied with the relation.
        mutable std::unique_ptr<AEColumnNameIndex> m_nameIndex;
        // Read at every column reference's question: never copied with the relation either.
        AEColumnHolder* m_baseBlock = nullptr;
        std::uint16_t m_baseBlockCount = 0;
    };

    using AENamedRelationalExprPtr = std::unique_ptr<AENamedRelationalExpr>;
}
