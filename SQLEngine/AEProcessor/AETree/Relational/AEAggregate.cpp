/*
 * Implements a grouping node that owns an operand relation, the list of its output columns and an
 * optional list of grouping expressions. Both constructors end in the same validation and parent
 * linking, so the other methods use the operand and the aggregate list without null checks. Column
 * count, column lookup and data-needed marking all work on the aggregate list alone. The grouping
 * list shows up only as a third child, and only when it has elements.
 */
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "Support/Assertions.h"
#include "Support/NumericCast.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* AGGREGATE_UNIT = "AEAggregate";
    }

    AEAggregate::AEAggregate(
        AERelationalExprPtr in_operand,
        std::unique_ptr<AEValueList> in_groupingList,
        const AEGroupingMap& in_groupingMap,
        std::unique_ptr<AEValueList> in_aggregateList,
        const Support::SharedPtr<AEQueryScope>& in_queryScope)
        : AEUnaryRelationalExpr(std::move(in_operand)),
          m_groupingList(std::move(in_groupingList)),
          m_groupingMap(in_groupingMap),
          m_aggregateList(std::move(in_aggregateList)),
          m_queryScope(in_queryScope)
    {
        Initialize();
        // Has to follow Initialize, which rejects a null aggregate list. The copy constructor
        // leaves this check out, since its source node already went through it.
        AESemantics::CanDynParamInferType(this);
        if (m_groupingList)
        {
            // Linked here because the list may be null and Initialize does not touch it.
            m_groupingList->SetParent(this);
        }
    }

    // The operand and both lists are cloned for the new node, but the query scope stays shared
    // with the source.
    AEAggregate::AEAggregate(const AEAggregate& in_other)
        : AEUnaryRelationalExpr(in_other),
          m_groupingList(AETemplateDetail::CloneChild(in_other.m_groupingList, this)),
          m_groupingMap(in_other.m_groupingMap),
          m_aggregateList(AETemplateDetail::CloneChild(in_other.m_aggregateList, this)),
          m_queryScope(in_other.m_queryScope)
    {
        Initialize();
    }

    void AEAggregate::Initialize()
    {
        KELVO_ASSERT(!m_queryScope.IsNull());
        // Tested before the list is dereferenced below.
        if (!m_aggregateList)
        {
            PS_THROW_INVALID_ARG(AGGREGATE_UNIT);
        }
        m_operand->SetParent(this);
        m_aggregateList->SetParent(this);
    }

    void AEAggregate::AcceptVisitor(AENodeVisitor& in_visitor)
    {
        in_visitor.VisitAggregate(this);
    }

    AENode* AEAggregate::Clone() const
    {
        return new AEAggregate(*this);
    }

    Support::kelvo_wstring AEAggregate::GetLogString() const
    {
        return Support::kelvo_wstring(AEGetNodeLogText(AE_NT_RX_AGGREGATE));
    }

    // A null list and an empty one both count as no grouping, which keeps GetChildCount and
    // GetChild in step.
    bool AEAggregate::HasGroupingList() const
    {
        return m_groupingList && (0 < m_groupingList->GetSize());
    }

    const AENode* AEAggregate::GetChild(std::uint32_t in_index) const
    {
        switch (in_index)
        {
            case 0:
                return m_operand.get();
            case 1:
                return m_aggregateList.get();
            case 2:
                if (HasGroupingList())
                {
                    return m_groupingList.get();
                }
                // Without grouping expressions there are two children, so index 2 is rejected like
                // 3 or above.
                [[fallthrough]];
            default:
                PS_THROW_INVALID_ARG(AGGREGATE_UNIT);
        }
    }

    AENode* AEAggregate::GetChild(std::uint32_t in_index)
    {
        return const_cast<AENode*>(static_cast<const AEAggregate*>(this)->GetChild(in_index));
    }

    std::uint16_t AEAggregate::GetColumnCount() const
    {
        return Support::NumericCast<std::uint16_t>(m_aggregateList->GetSize(), __func__, AGGREGATE_UNIT, __LINE__);
    }

    DSI::IColumn* AEAggregate::GetColumn(std::uint16_t in_column) const
    {
        // Columns count from zero: a list of three accepts 0 to 2.
        if (in_column >= m_aggregateList->GetSize())
        {
            PS_THROW_INVALID_ARG(AGGREGATE_UNIT);
        }
        return m_aggregateList->GetElement(in_column);
    }

    // Appends without clearing what the caller collected; the grouping list is not reported,
    // although GetChild can return it.
    void AEAggregate::GetDependencies(std::vector<AENode*>& io_dependencies)
    {
        io_dependencies.push_back(m_operand.get());
        io_dependencies.push_back(m_aggregateList.get());
    }

    void AEAggregate::SetDataNeeded(std::uint16_t in_column, bool in_isNeeded)
    {
        AESetListColumnNeeded(*m_aggregateList, in_column, in_isNeeded, AGGREGATE_UNIT);
    }
}
