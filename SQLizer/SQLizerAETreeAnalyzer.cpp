#include "SQLizer/SQLizerAETreeAnalyzer.h"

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
            if ((nullptr == relation) || (nullptr == relation->GetParent()) ||
                (AE_NT_RX_JOIN != relation->GetParent()->GetNodeType()))
            {
                return nullptr;
            }
            return relation;
        }
    }

    SQLizerAETreeAnalyzer::~SQLizerAETreeAnalyzer() = default;

    void SQLizerAETreeAnalyzer::SetAnalyzedKinds(std::initializer_list<AENodeType> in_kinds)
    {
        m_hasKindList = true;
        m_kindCount = 0;
        for (const AENodeType kind : in_kinds)
        {
            if (m_kindCount == std::size(m_kinds))
            {
                // More kinds than the list holds: every kind is asked about, which is always right.
                m_hasKindList = false;
                return;
            }
            m_kinds[m_kindCount++] = kind;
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

    bool SQLizerAETreeAnalyzer::IsColumnOfJoinedSyntheticScope(const AENode* in_node) const
    {
        // Asked for every column written: without an invented level no column can be one.
        if ((nullptr != m_scopeManager) && !m_scopeManager->HasSyntheticScope())
        {
            return false;
        }
        const AENode* relation = JoinedRelationOf(in_node);
        if ((nullptr == relation) || (nullptr == m_scopeManager))
        {
            return false;
        }
        const SQLizerQueryScope* scope = m_scopeManager->GetScope(relation);
        return (nullptr != scope) && scope->IsSynthetic();
    }
}
