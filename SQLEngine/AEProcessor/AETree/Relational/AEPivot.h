#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AESharedNode.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "Support/SharedPtr.h"
#include "Support/UnsafeSharedObject.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class DSIExtDerivedNameBuilder;
    class ICoercionHandler;
    class PSParseNode;

    /// The most result columns a PIVOT may produce (grouping columns and generated ones).
    inline constexpr std::uint32_t AE_MAX_PIVOT_COLUMN_COUNT = 65534;

    using AEPivotColumnBase = AEUnaryExprT<AESharedNode, AEValueList, AEValueListPtr>;

    /// One entry of a PIVOT's IN list: its values and an optional alias.
    class AEPivotColumn : public AEPivotColumnBase
    {
    public:
        /// SEInvalidArgumentException for a null list.
        explicit AEPivotColumn(AEValueListPtr in_values);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_PIVOT_COLUMN)

        /// "AEPivotColumn: " and the alias, or "AEPivotColumn" without one.
        Support::kelvo_wstring GetLogString() const override;

        /// SEInvalidArgumentException for a NULL or empty name.
        void SetName(const Support::kelvo_wstring& in_name);

        /// NULL without an alias.
        const Support::kelvo_wstring& GetName() const
        {
            return m_name;
        }

    private:
        AEPivotColumn(const AEPivotColumn& in_other) = default;

        Support::kelvo_wstring m_name;
    };

    /// The IN list of a PIVOT.
    class AEPivotColumnList : public AENodeListT<AENode, AEPivotColumn, Support::SharedPtr<AEPivotColumn>>
    {
    public:
        AEPivotColumnList() = default;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_PIVOT_COLUMN_LIST)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(PivotColumnList)

    private:
        AEPivotColumnList(const AEPivotColumnList& in_other) = default;
    };

    /// One group of an UNPIVOT's IN list: operand columns, one per value column, and
    /// optionally one alias value per name column.
    class AEUnpivotGroupDefinition : public AESharedNode
    {
    public:
        /// Takes both lists over; the alias list may be null. SEInvalidArgumentException
        /// for a null column list.
        AEUnpivotGroupDefinition(std::unique_ptr<AEValueList> in_columns, std::unique_ptr<AEValueList> in_aliases);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_UNPIVOT_GROUP_DEF)

        Support::kelvo_wstring GetLogString() const override;

        /// 0 the columns, 1 the aliases when there are.
        std::uint32_t GetChildCount() const override;
        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        AE_OVERRIDE_CAST(UnpivotGroupDefinition)

        bool HasAliases() const
        {
            return static_cast<bool>(m_aliases);
        }

        AEValueList* GetColumns() const
        {
            return m_columns.get();
        }

        /// Null without aliases.
        AEValueList* GetAliases() const
        {
            return m_aliases.get();
        }

    private:
        AEUnpivotGroupDefinition(const AEUnpivotGroupDefinition& in_other);

        std::unique_ptr<AEValueList> m_columns;
        std::unique_ptr<AEValueList> m_aliases;
    };

    /// The groups of an UNPIVOT.
    class AEUnpivotGroupDefinitionList
        : public AENodeListT<AENode, AEUnpivotGroupDefinition, Support::SharedPtr<AEUnpivotGroupDefinition>>
    {
    public:
        AEUnpivotGroupDefinitionList() = default;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_UNPIVOT_GROUP_DEF_LIST)

        Support::kelvo_wstring GetLogString() const override;

    private:
        AEUnpivotGroupDefinitionList(const AEUnpivotGroupDefinitionList& in_other) = default;
    };

    using AEPivotedRelationBase = AEUnaryExprT<AENamedRelationalExpr, AENamedRelationalExpr, AENamedRelationalExprPtr>;

    /// A relation that reshapes its one operand under a correlation name of its own (PIVOT,
    /// UNPIVOT): no catalog or schema, the correlation name as table name.
    class AEPivotedRelation : public AEPivotedRelationBase
    {
    public:
        using AEPivotedRelationBase::AEPivotedRelationBase;

        void GetCatalogName(Support::kelvo_wstring& out_name) const override;
        void GetSchemaName(Support::kelvo_wstring& out_name) const override;
        void GetTableName(Support::kelvo_wstring& out_name) const override;

    protected:
        AEPivotedRelation(const AEPivotedRelation& in_other) = default;
    };

    using AEPivotBase = AEPivotedRelation;

    /// A PIVOT table reference: one row per group of the operand's remaining columns, with
    /// one generated column per aggregate and IN entry. The result columns, their names and
    /// types are fixed at construction.
    class AEPivot : public AEPivotBase
    {
    public:
        /// in_entries holds the parse node of each IN entry, in IN-list order; they are read
        /// only here. Fails with MaxColumnsInSelectExceeded before any column exists when the
        /// result would be too wide, AggrFunctionAliasInPivot for a second aggregate without
        /// alias, DuplicatedColumnName for a repeated name or one an operand column has.
        AEPivot(
            const Support::SharedPtr<AEQueryScope>& in_scope,
            AENamedRelationalExprPtr in_operand,
            std::unique_ptr<AEValueList> in_aggregates,
            std::unique_ptr<AEValueList> in_forColumns,
            std::unique_ptr<AEPivotColumnList> in_entries,
            const std::vector<const PSParseNode*>& in_entryParseNodes,
            const Support::kelvo_wstring& in_correlationName);

        ~AEPivot() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_PIVOT)

        /// "AEPivot: " and the correlation name.
        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(Pivot)

        /// 0 the operand, 1 the aggregates, 2 the FOR columns, 3 the IN list.
        std::uint32_t GetChildCount() const override;
        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        std::uint16_t GetColumnCount() const override;
        DSI::IColumn* GetBaseColumn(std::uint16_t in_column) const override;

        /// A grouping column asks the operand for its column; a generated one needs the
        /// aggregated and FOR columns.
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

        /// Refused (assertion): ReplaceNode keeps the grouping columns in step.
        void SetOperand(AENamedRelationalExprPtr in_operand) override;

        AENamedRelationalExprPtr ReplaceOperand(AENamedRelationalExprPtr in_operand) override;

        /// Installs a new operand with the same columns and returns the old one.
        AENamedRelationalExprPtr ReplaceNode(AENamedRelationalExprPtr in_operand);

        AEValueList* GetAggregateList() const
        {
            return m_aggregates.get();
        }

        AEValueList* GetForList() const
        {
            return m_forColumns.get();
        }

        AEPivotColumnList* GetPivotColumnList() const
        {
            return m_entries.get();
        }

        const std::vector<std::uint16_t>& GetGroupByColumns() const
        {
            return m_groupByColumns;
        }

        const Support::SharedPtr<AEQueryScope>& GetQueryScope() const
        {
            return m_scope;
        }

    private:
        AEPivot(const AEPivot& in_other);

        void InitializeColumns(const std::vector<const PSParseNode*>& in_entryParseNodes);

        void GenerateResultColumns(const AEValueExpr& in_aggregate, const std::vector<const PSParseNode*>& in_entryParseNodes);

        /// The operand columns the aggregates and the FOR list read, ascending.
        std::vector<std::uint16_t> GetBaseColumnsInPivot() const;

        void RebuildGroupingView();

        Support::kelvo_wstring ClauseName() const;

        Support::SharedPtr<AEQueryScope> m_scope;
        std::unique_ptr<AEValueList> m_aggregates;
        std::unique_ptr<AEValueList> m_forColumns;
        std::unique_ptr<AEPivotColumnList> m_entries;
        std::vector<std::uint16_t> m_groupByColumns;
        std::vector<std::uint16_t> m_baseColumns;
        std::vector<DSI::IColumn*> m_groupingView;
        std::vector<std::unique_ptr<DSI::IColumn>> m_pivotMeasureColumns;
        DSIExtDerivedNameBuilder* m_nameBuilder = nullptr;
    };

    /// The kinds of an UNPIVOT's result columns.
    enum AEUnpivotColumnKind : std::int32_t
    {
        AE_UNPIVOT_CARRIED = 0,
        AE_UNPIVOT_VALUE = 1,
        AE_UNPIVOT_NAME = 2
    };

    using AEUnpivotBase = AEPivotedRelation;

    /// An UNPIVOT table reference: groups of operand columns become value columns, and name
    /// columns tell which group a row came from.
    class AEUnpivot : public AEUnpivotBase
    {
    public:
        /// SEInvalidArgumentException without groups or without value columns, or for a
        /// group with fewer columns (aliases) than value (name) columns;
        /// IncompatibleColumnTypes for types that cannot be united.
        AEUnpivot(
            AENamedRelationalExprPtr in_operand,
            const std::vector<Support::kelvo_wstring>& in_valueColumnNames,
            const std::vector<Support::kelvo_wstring>& in_nameColumnNames,
            std::unique_ptr<AEUnpivotGroupDefinitionList> in_groups,
            ICoercionHandler* in_coercionHandler,
            bool in_includeNulls,
            const Support::kelvo_wstring& in_correlationName);

        ~AEUnpivot() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_UNPIVOT)

        /// AEUnpivot: Alias="u" MeasureCols={"a","b"} UnpivotCols={"n"}
        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(Unpivot)

        /// 0 the operand, 1 the groups.
        std::uint32_t GetChildCount() const override;
        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        std::uint16_t GetColumnCount() const override;
        DSI::IColumn* GetBaseColumn(std::uint16_t in_column) const override;

        /// The operand reads every column of the groups and the carried columns asked for.
        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

        AEUnpivotGroupDefinitionList* GetGroups() const
        {
            return m_groups.get();
        }

        bool IncludesNulls() const
        {
            return m_includeNulls;
        }

        const std::vector<std::int32_t>& GetColumnKinds() const
        {
            return m_columnKinds;
        }

        const std::vector<std::uint16_t>& GetColumnSources() const
        {
            return m_columnSources;
        }

        const std::vector<std::uint16_t>& GetCarriedColumns() const
        {
            return m_carriedColumns;
        }

    private:
        AEUnpivot(const AEUnpivot& in_other);

        void AddColumn(std::unique_ptr<DSI::IColumn> in_column, AEUnpivotColumnKind in_kind, std::uint16_t in_source);
        void AddCarriedColumns();
        void AddValueColumns();
        void AddNameColumns();

        /// Types the column from its inputs and names it.
        std::unique_ptr<DSI::IColumn> UnitedColumn(const std::vector<const DSI::IColumn*>& in_inputs, const Support::kelvo_wstring& in_name);

        std::vector<std::int32_t> m_columnKinds;
        std::vector<Support::kelvo_wstring> m_valueColumnNames;
        std::vector<Support::kelvo_wstring> m_nameColumnNames;
        std::unique_ptr<AEUnpivotGroupDefinitionList> m_groups;
        ICoercionHandler* m_coercionHandler;
        std::vector<std::unique_ptr<DSI::IColumn>> m_columns;
        std::vector<std::uint16_t> m_carriedColumns;
        std::vector<std::uint16_t> m_columnSources;
        bool m_includeNulls;
    };
}
