#include "DataEngine/SQLizer/TolvaAETreeAnalyzer.h"

#include <vector>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/SQLizer/TolvaDialectForms.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEOr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnion.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScope.h"
#include "SQLizer/SQLizerQueryScopeManager.h"

namespace Kelvo::Tolva
{
    using namespace Kelvo::SQLEngine;
    using namespace Kelvo::SQLizer;

    namespace
    {
        /// An equality, or an AND or OR of equality conditions. Walked with a list of its
        /// own so that a long chain of conditions cannot exhaust the stack.
        bool IsEqualityCondition(const AENode* in_condition)
        {
            std::vector<const AENode*> pending{in_condition};
            while (!pending.empty())
            {
                const AENode* node = pending.back();
                pending.pop_back();
                if (nullptr == node)
                {
                    return false;
                }
                switch (node->GetNodeType())
                {
                    case AE_NT_BX_COMPARISON:
                        if (SE_COMP_EQ != static_cast<const AEComparison*>(node)->GetComparisonType())
                        {
                            return false;
                        }
                        break;
                    case AE_NT_BX_AND:
                    case AE_NT_BX_OR:
                        pending.push_back(node->GetChild(0));
                        pending.push_back(node->GetChild(1));
                        break;
                    default:
                        return false;
                }
            }
            return true;
        }
    }

    TolvaAETreeAnalyzer::TolvaAETreeAnalyzer(const TolvaSettings& in_settings) : m_settings(&in_settings)
    {
        // The node hooks look at unions and joins only.
        SetAnalyzedKinds({AE_NT_RX_UNION, AE_NT_RX_JOIN});
    }

    TolvaAETreeAnalyzer::~TolvaAETreeAnalyzer() = default;

    void TolvaAETreeAnalyzer::AnalyzeNode(AENode* in_node)
    {
        const AENodeType kind = in_node->GetNodeType();
        if ((AE_NT_RX_UNION != kind) && (AE_NT_RX_JOIN != kind))
        {
            // Every node of the tree comes here; only these two kinds ask for anything.
            return;
        }
        const AENode* parent = in_node->GetParent();
        const AENodeType parentKind = (nullptr == parent) ? AE_NT_VALUELIST : parent->GetNodeType();
        switch (kind)
        {
            case AE_NT_RX_UNION:
            {
                const bool isTopLevel = (AE_NT_STMT_QUERY == parentKind) || (AE_NT_STMT_INSERT == parentKind);
                const bool hasUnionDistinct = IsHiveVersionAbove(*m_settings, 1, 1);
                const bool canStay = static_cast<AEUnion*>(in_node)->IsAllOptPresent() || hasUnionDistinct;
                // Hive 0.12 and older take UNION ALL only inside a derived table.
                const bool needsDerivedTable = !IsHiveVersionAbove(*m_settings, 0, 12);
                if (!canStay || (isTopLevel && needsDerivedTable))
                {
                    m_scopeManager->RequestSyntheticScope(in_node);
                }
                return;
            }
            case AE_NT_RX_JOIN:
                if ((AE_NT_RX_JOIN == parentKind) && NeedsDerivedTable(*static_cast<const AEJoin*>(in_node)))
                {
                    m_scopeManager->RequestSyntheticScope(in_node);
                }
                return;
            default:
                return;
        }
    }

    void TolvaAETreeAnalyzer::AnalyzeNodeInScope(AENode* in_node, SQLizerQueryScope* in_scope)
    {
        if ((AE_NT_RX_JOIN != in_node->GetNodeType()) || (nullptr == in_scope))
        {
            return;
        }
        if (IsRestrictedJoin(*static_cast<const AEJoin*>(in_node)))
        {
            in_scope->AddRestrictedJoin(in_node);
        }
    }

    void TolvaAETreeAnalyzer::AnalyzeScope(SQLizerQueryScope* in_scope)
    {
        if (nullptr == in_scope)
        {
            return;
        }
        if (in_scope->GetHasDistinct() && in_scope->GetHasGroupBy() && (nullptr != m_options))
        {
            m_options->EnableInCurrentScope(SQLIZER_OPT_NO_DISTINCT_TOP_MERGE);
        }
        if (!in_scope->IsSynthetic())
        {
            return;
        }
        auto* synthetic = static_cast<SQLizerSyntheticQueryScope*>(in_scope);
        const AENode* wrapped = synthetic->GetWrappedNode();
        if ((nullptr != wrapped) && (AE_NT_RX_UNION == wrapped->GetNodeType()) &&
            !static_cast<const AEUnion*>(wrapped)->IsAllOptPresent())
        {
            // SELECT DISTINCT over UNION ALL means UNION. Only the scope records it: the
            // union itself keeps its missing ALL for the next generation's analysis.
            synthetic->SetApplyDistinct(true);
        }
    }

    bool TolvaAETreeAnalyzer::IsRestrictedJoin(const AEJoin& in_join)
    {
        return (AE_INNER_JOIN == in_join.GetJoinType()) && !IsEqualityCondition(in_join.GetJoinCond());
    }

    bool TolvaAETreeAnalyzer::NeedsDerivedTable(const AEJoin& in_join)
    {
        const auto* parent = static_cast<const AEJoin*>(in_join.GetParent());
        if (&in_join != parent->GetChild(0))
        {
            return true;
        }
        const AEJoinType parentType = parent->GetJoinType();
        return ((AE_RIGHT_OUTER_JOIN == parentType) || (AE_FULL_OUTER_JOIN == parentType)) && HoldsRestrictedJoin(in_join);
    }

    void TolvaAETreeAnalyzer::ForgetJoins()
    {
        m_holdsRestrictedJoin.reset();
    }

    bool TolvaAETreeAnalyzer::HoldsRestrictedJoin(const AEJoin& in_join)
    {
        // Down the left operands to the first join already known, then the answers back up:
        // each join of a chain is walked once, however often the chain is asked about.
        if (!m_holdsRestrictedJoin)
        {
            m_holdsRestrictedJoin = std::make_unique<std::unordered_map<const AENode*, bool>>();
        }
        std::unordered_map<const AENode*, bool>& known = *m_holdsRestrictedJoin;
        std::vector<const AEJoin*> spine;
        bool holds = false;
        for (const AENode* node = &in_join; AE_NT_RX_JOIN == node->GetNodeType(); node = node->GetChild(0))
        {
            const auto found = known.find(node);
            if (known.end() != found)
            {
                holds = found->second;
                break;
            }
            spine.push_back(static_cast<const AEJoin*>(node));
        }
        for (auto join = spine.rbegin(); join != spine.rend(); ++join)
        {
            // Below a right or full outer join the left operand's restricted joins have a
            // derived table of their own, and outer joins are never restricted themselves.
            const AEJoinType type = (*join)->GetJoinType();
            holds = ((AE_RIGHT_OUTER_JOIN != type) && (AE_FULL_OUTER_JOIN != type)) && (holds || IsRestrictedJoin(**join));
            known[*join] = holds;
        }
        return holds;
    }

    bool TolvaAETreeAnalyzer::IsUnionWrittenWithAll(const AEUnion& in_union, const SQLizerQueryScopeManager& in_scopes)
    {
        if (in_union.IsAllOptPresent())
        {
            return true;
        }
        const SQLizerQueryScope* scope = in_scopes.GetOpenedScope(&in_union);
        return (nullptr != scope) && scope->IsSynthetic() &&
               static_cast<const SQLizerSyntheticQueryScope*>(scope)->GetApplyDistinct();
    }
}
