#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class DSIExtResultSet;

    /// What a table is the target of.
    enum AEDmlTargetMode : std::int32_t
    {
        AE_DML_NONE = 0,
        AE_DML_UPDATE = 1,
        AE_DML_DELETE = 2,
        AE_DML_UPSERT = 3
    };

    /// What the optimizer records of the operation a table produced for it stands for; the
    /// tree only keeps and copies it.
    struct AEPassdownDescriptor
    {
        std::int32_t m_kind = -1;
        std::vector<std::int32_t> m_entries;
    };

    /// A table of the data engine as a leaf of the tree. Its columns are holders over the
    /// table's own, so a column handed out stays valid when the table is replaced.
    class AETable : public AETerminalExprT<AENamedRelationalExpr>
    {
    public:
        /// SEInvalidArgumentException for a null table; InvalidAET for a table without a
        /// column list.
        explicit AETable(const Support::SharedPtr<DSIExtResultSet>& in_table);

        /// A table the data engine made for a passed-down operation, taking over the source
        /// relation's names.
        AETable(
            const Support::SharedPtr<DSIExtResultSet>& in_table,
            const AENamedRelationalExpr* in_source,
            const AEPassdownDescriptor& in_descriptor);

        ~AETable() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// Reads a duplicate of the table; SEInvalidOperationException ("AETable") when the
        /// table gives none.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_TABLE)

        /// "AETable: " and the catalog, schema and table names as referred to.
        Support::kelvo_wstring GetLogString() const override;

        /// The same catalog, schema and table names, exactly.
        bool IsEqual(const AENode* in_another) const override;

        AE_OVERRIDE_CAST(Table)

        std::uint16_t GetColumnCount() const override;
        DSI::IColumn* GetBaseColumn(std::uint16_t in_column) const override;

        /// The table's kept index when its columns are not renamed and it keeps one of their
        /// number; otherwise the relation's own.
        const AEColumnNameIndex* GetColumnNameIndex() const override;
        std::optional<std::uint16_t> GetFirstUnnamedColumn() const override;
        DSI::IIndexMetadataList& GetIndexes() override;
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

        /// Empty when aliased.
        void GetCatalogName(Support::kelvo_wstring& out_name) const override;
        void GetSchemaName(Support::kelvo_wstring& out_name) const override;

        /// The alias when aliased.
        void GetTableName(Support::kelvo_wstring& out_name) const override;

        /// Makes the holders over the table's columns (a constructor, with none made yet);
        /// InvalidAET when the table has no column list.
        void InitializeColumns();

        /// Puts another table under the existing holders; SEInvalidArgumentException for
        /// null or for a table of another column count (the old one stays).
        void SetTable(const Support::SharedPtr<DSIExtResultSet>& in_table);

        /// The holder itself: a caller that only reads the table takes no reference of its
        /// own (one that keeps it past a SetTable copies the holder).
        const Support::SharedPtr<DSIExtResultSet>& GetTable() const
        {
            return m_table;
        }

        /// Only for an UPDATE or UPSERT target (SEInvalidArgumentException otherwise).
        void SetUpdatedColumnIndexes(const std::set<std::uint16_t>& in_columns);

        const std::set<std::uint16_t>& GetUpdatedColumnIndexes() const
        {
            return m_updatedColumns;
        }

        void SetUpdateTarget()
        {
            m_mode = AE_DML_UPDATE;
        }

        void SetDeleteTarget()
        {
            m_mode = AE_DML_DELETE;
        }

        void SetUpsertTarget()
        {
            m_mode = AE_DML_UPSERT;
        }

        bool IsUpdateTarget() const
        {
            return AE_DML_UPDATE == m_mode;
        }

        bool IsDeleteTarget() const
        {
            return AE_DML_DELETE == m_mode;
        }

        bool IsUpsertTarget() const
        {
            return AE_DML_UPSERT == m_mode;
        }

        const AEPassdownDescriptor& GetPassdownDescriptor() const
        {
            return m_descriptor;
        }

        void SetPassdownDescriptor(const AEPassdownDescriptor& in_descriptor)
        {
            m_descriptor = in_descriptor;
        }

    private:
        /// The holders over the table's columns, by position, in one block made once and
        /// never resized (their addresses stay). A plain block rather than a vector: made
        /// at its full size at once, it runs no growth, no move of holders and no second
        /// look at its room.
        class HolderBlock
        {
        public:
            HolderBlock() = default;
            HolderBlock(const HolderBlock&) = delete;
            HolderBlock& operator=(const HolderBlock&) = delete;

            // A holder owns nothing (it never deletes its column) and its interface's
            // destructor does nothing: the block is freed without a destructor call per
            // column of the table.
            ~HolderBlock()
            {
                ::operator delete(m_holders);
            }

            /// Makes a holder over each of the in_count columns; only on an empty block. The
            /// holders made stay counted if a column cannot be read.
            void Make(const DSI::IColumns& in_columns, std::uint16_t in_count)
            {
                if (0 == in_count)
                {
                    return;
                }
                m_holders = static_cast<AEColumnHolder*>(::operator new(std::size_t{in_count} * sizeof(AEColumnHolder)));
                for (; m_count < in_count; ++m_count)
                {
                    ::new (&m_holders[m_count]) AEColumnHolder(in_columns.GetColumn(m_count));
                }
            }

            std::uint16_t size() const
            {
                return m_count;
            }

            AEColumnHolder* data() const
            {
                return m_holders;
            }

            AEColumnHolder& operator[](std::uint16_t in_index) const
            {
                return m_holders[in_index];
            }

        private:
            AEColumnHolder* m_holders = nullptr;
            std::uint16_t m_count = 0;
        };

        AETable(const AETable& in_other);

        /// An aliased table's catalog and schema are empty: writes the empty name and says so
        /// when aliased. Out of line: both questions run the one copy.
        [[gnu::noinline]] bool EmptiedWhenAliased(Support::kelvo_wstring& out_name) const;

        Support::SharedPtr<DSIExtResultSet> m_table;
        // Made once per table: the table's columns, by position.
        HolderBlock m_holders;
        std::set<std::uint16_t> m_updatedColumns;
        std::int32_t m_mode = AE_DML_NONE;
        AEPassdownDescriptor m_descriptor;
    };
}
