#include "SQLizer/SQLizerAETreeAnalyzer.h"

#include <algorithm>
#include <iterator>

#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLizer/SQLizerQueryScope.h"
#include "SQLizer/SQLizerQueryScopeManager.h"

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;

    namespace
    {
        const AENode* JoinedRelationOf(const AENode* in_node)
        {
            if ((nullptr == in_node) || (AE_NT_VX_COLUMN != in_node->GetNodeType()))
            {
                return nullptr;
            }
            const AENode* relation = static_cast<const AEColumn*>(in_node)->GetNamedRelationalExpr();
            return SQLizerAETreeAnalyzer::IsJoinOperand(relation) ? relation : nullptr;
        }
    }

    SQLizerAETreeAnalyzer::~SQLizerAETreeAnalyzer() = default;

    void SQLizerAETreeAnalyzer::SetAnalyzedKinds(std::initializer_list<AENodeType> in_kinds)
    {
        // At most four kinds, as the hooks were written for; more, or a kind without a bit,
        // and every kind is asked about, which is always right.
        constexpr std::size_t MAX_KINDS = 4;
        std::fill(std::begin(m_kindBits), std::end(m_kindBits), 0);
        m_hasKindList = in_kinds.size() <= MAX_KINDS;
        for (const AENodeType kind : in_kinds)
        {
            const auto number = static_cast<std::uint32_t>(kind);
            m_hasKindList = m_hasKindList && (number < KIND_BITS);
            if (number < KIND_BITS)
            {
                m_kindBits[number / 64] |= std::uint64_t{1} << (number % 64);
            }
        }
    }

    void SQLizerAETreeAnalyzer::AnalyzeNode(AENode* /* in_node */)
    {
    }

    void SQLizerAETreeAnalyzer::AnalyzeNodeInScope(AENode* /* in_node */, SQLizerQueryScope* /* in_scope */)
    {
    }

    void SQLizerAETreeAnalyzer::AnalyzeScope(SQLizerQueryScope* /* in_scope */)
    {
    }

    bool SQLizerAETreeAnalyzer::IsColumnOfJoinedRelation(const AENode* in_node) const
    {
        return nullptr != JoinedRelationOf(in_node);
    }

    bool SQLizerAETreeAnalyzer::IsColumnOfSyntheticJoinedRelation(const AENode* in_node) const
    {
        const AENode* relation = JoinedRelationOf(in_node);
        if (nullptr == relation)
        {
            return false;
        }
        const SQLizerQueryScope* scope = m_scopeManager->GetScope(relation);
        return (nullptr != scope) && scope->IsSynthetic();
    }
}
