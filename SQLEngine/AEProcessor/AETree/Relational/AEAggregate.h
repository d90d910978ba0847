#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnaryRelationalExpr.h"

namespace Kelvo::SQLEngine
{
    /// The builder's record of which grouping expression each output stands for; the tree
    /// only keeps and copies it.
    using AEGroupingMap = std::map<std::uint32_t, std::uint32_t>;

    /// GROUP BY over the operand. The aggregate list holds every output column of the
    /// grouped query (grouping expressions and aggregate functions alike); the grouping list
    /// the GROUP BY expressions. Children: 0 the operand, 1 the aggregate list, 2 the
    /// grouping list when it has expressions.
    class AEAggregate : public AEUnaryRelationalExpr
    {
    public:
        /// SEInvalidArgumentException for a null operand or aggregate list; DynParamNotAllowed
        /// ("GROUP BY") for a parameter standing alone in the aggregate list. The scope must
        /// be present (assertion).
        AEAggregate(
            AERelationalExprPtr in_operand,
            std::unique_ptr<AEValueList> in_groupingList,
            const AEGroupingMap& in_groupingMap,
            std::unique_ptr<AEValueList> in_aggregateList,
            const Support::SharedPtr<AEQueryScope>& in_queryScope);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_RX_AGGREGATE)

        Support::kelvo_wstring GetLogString() const override;

        std::uint32_t GetChildCount() const override
        {
            return HasGroupingList() ? 3 : 2;
        }

        const AENode* GetChild(std::uint32_t in_index) const override;
        AENode* GetChild(std::uint32_t in_index) override;

        AE_OVERRIDE_CAST(Aggregate)

        AEValueList* GetGroupingList() const
        {
            return m_groupingList.get();
        }

        AEValueList* GetAggregateList() const
        {
            return m_aggregateList.get();
        }

        const AEGroupingMap& GetGroupingMap() const
        {
            return m_groupingMap;
        }

        Support::SharedPtr<AEQueryScope> GetQueryScope() const
        {
            return m_queryScope;
        }

        bool HasGroupingList() const;

        /// The aggregate list's size; the numeric-conversion error past 65535.
        std::uint16_t GetColumnCount() const override;

        DSI::IColumn* GetColumn(std::uint16_t in_column) const override;

        /// The operand, then the aggregate list.
        void GetDependencies(std::vector<AENode*>& io_dependencies) override;

        void SetDataNeeded(std::uint16_t in_column, bool in_isNeeded) override;

    private:
        AEAggregate(const AEAggregate& in_other);

        void Initialize();

        std::unique_ptr<AEValueList> m_groupingList;
        AEGroupingMap m_groupingMap;
        std::unique_ptr<AEValueList> m_aggregateList;
        Support::SharedPtr<AEQueryScope> m_queryScope;
    };
}
