#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/Relational/ETUnaryRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETNodeListT.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"
#include "Support/UnsafeSharedObject.h"

namespace Kelvo::SQLEngine
{
    /// One unpivot group: the operand columns its value columns take, and its name (explicit
    /// name values, or the column names joined with "_").
    class ETUnpivotGroupDefinition : public ETNode, public Support::UnsafeSharedObject
    {
    public:
        /// in_columnNames name the group's columns (for the default name); in_names (may be
        /// null) are the explicit names.
        ETUnpivotGroupDefinition(std::vector<std::uint16_t> in_childColumns,
                                 const std::vector<Support::kelvo_wstring>& in_columnNames,
                                 std::unique_ptr<ETValueList> in_names);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_UNPIVOT_GROUP_DEFINITION;
        }

        std::size_t GetChildCount() const override
        {
            return m_names ? 1 : 0;
        }

        /// An element of the name list; SEInvalidArgumentException without one.
        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETUnpivotGroupDefinition");
        }

        /// The operand column of value entry in_index (SEInvalidArgumentException past the
        /// last).
        std::uint16_t GetChildColumn(std::uint16_t in_index) const;

        /// The name value in_index into the caller's request.
        bool RetrieveName(std::uint16_t in_index, ETDataRequest& io_request);

        const Support::kelvo_wstring& GetDefaultName() const
        {
            return m_defaultName;
        }

        void Open();
        void Close();

    private:
        std::vector<std::uint16_t> m_childColumns;
        std::unique_ptr<ETValueList> m_names;
        Support::kelvo_wstring m_defaultName;
    };

    /// The groups of an unpivot, in order.
    class ETUnpivotGroupDefinitionList : public ETNodeListT<ETNode, ETUnpivotGroupDefinition>
    {
    public:
        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_UNPIVOT_GROUP_DEFINITION_LIST;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETUnpivotGroupDefinitionList");
        }

        ETUnpivotGroupDefinition& GetGroup(std::size_t in_index)
        {
            return *static_cast<ETUnpivotGroupDefinition*>(GetChild(in_index));
        }

        void Open();
        void Close();
    };

    /// UNPIVOT: one output row per operand row and group. Column kinds: 0 passes an operand
    /// column on, 1 takes the current group's operand column, 2 the current group's name.
    class ETUnpivot : public ETUnaryRelationalExpr
    {
    public:
        enum ColumnKind : std::int32_t
        {
            PASS_THROUGH = 0,
            VALUE = 1,
            NAME = 2
        };

        /// Takes the operand and the groups (null or empty: SEInvalidArgumentException). One
        /// kind and one mapping entry per output column, described by in_columns (not
        /// owned).
        ETUnpivot(std::unique_ptr<ETRelationalExpr> in_operand,
                  std::unique_ptr<ETUnpivotGroupDefinitionList> in_groups,
                  std::vector<std::int32_t> in_columnTypes,
                  std::vector<std::uint16_t> in_retrievalColumnMapping,
                  DSI::IColumns* in_columns);

        ~ETUnpivot() override;

        /// Keeps the column list the node was made with alive as long as the node; another
        /// list is an assertion failure.
        void KeepColumns(std::unique_ptr<DSI::IColumns> in_columns);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_UNPIVOT;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETUnpivot");
        }

        void Open(const Context& in_context) override;

        void Close() override;
        void Reset() override;

        /// The unpivot's own output columns.
        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        DSI::IColumns* GetColumns() const override
        {
            return m_columns;
        }

        std::uint16_t GetColumnCount() const override;

        /// A pass-through column asks the operand; value and name columns are needed.
        bool GetDataNeeded(std::uint16_t in_column) const override;

        bool GetRowCount(std::uint64_t& out_count) override;

        bool IsOffsetSupported() const override
        {
            return false;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

        bool MarkCell(std::uint16_t /*in_column*/) override
        {
            return false;
        }

    protected:
        bool DoMove(const ETMoveRequest& in_request) override;

        /// The output column from the operand or the current group.
        bool RetrieveOutput(std::uint16_t in_column, ETDataRequest& io_request);

        std::unique_ptr<ETUnpivotGroupDefinitionList> m_groups;
        std::vector<std::int32_t> m_columnTypes;
        std::vector<std::uint16_t> m_retrievalColumnMapping;
        std::unique_ptr<DSI::IColumns> m_ownedColumns;
        DSI::IColumns* m_columns;
        std::uint16_t m_groupCount;
        std::int32_t m_currentGroup = -1;
    };

    /// UNPIVOT excluding NULLs: output rows whose value column is NULL are skipped. The
    /// values of a row are fetched whole once, for the test, and served from that copy.
    class ETUnpivotNoNull : public ETUnpivot
    {
    public:
        ETUnpivotNoNull(std::unique_ptr<ETRelationalExpr> in_operand,
                        std::unique_ptr<ETUnpivotGroupDefinitionList> in_groups,
                        std::vector<std::int32_t> in_columnTypes,
                        std::vector<std::uint16_t> in_retrievalColumnMapping,
                        DSI::IColumns* in_columns);

        bool GetRowCount(std::uint64_t& /*out_count*/) override
        {
            return false;
        }

        bool RetrieveData(std::uint16_t in_column, ETDataRequest& io_request) override;

    protected:
        bool DoMove(const ETMoveRequest& in_request) override;

    private:
        std::vector<ETDataRequest> m_cachedRow;
        std::vector<bool> m_isCellCachedFlags;
    };
}
