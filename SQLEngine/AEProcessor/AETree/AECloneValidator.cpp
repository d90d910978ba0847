/*
 * Redirects the references inside a copied tree from source nodes to the matching nodes of the
 * copy. Validate gathers the nodes once, fills two maps from source to copy (relations and WITH
 * clauses), then has FixReferences look each target up in them. The maps belong to the validator
 * and are not cleared between calls, so GetClone can still answer after Validate. The strict flag
 * matters when a target is missing from the maps, and for a proxy column with no relation yet.
 */
#include "SQLEngine/AEProcessor/AETree/AECloneValidator.h"

#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEInvalidAetException.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEWithClause.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* VALIDATOR_UNIT = "AECloneValidator";
    }

    AECloneValidator::AECloneValidator(bool in_isStrict) : m_isStrict(in_isStrict)
    {
    }

    void AECloneValidator::Validate(AENode* io_node)
    {
        if (nullptr == io_node)
        {
            PS_THROW_INVALID_ARG(VALIDATOR_UNIT);
        }
        const std::vector<AENode*> nodes = AECollectNodesWithHeldExprs(io_node);
        for (AENode* node : nodes)
        {
            if (node->IsRelationalExpr())
            {
                CacheClone(*node->GetAsRelationalExpr());
            }
            else if (AE_NT_WITH_CLAUSE == node->GetNodeType())
            {
                CacheClone(*node->GetAsWithClause());
            }
        }
        // This has to be a separate pass: a column that comes before its relation in the list
        // would otherwise find no entry yet, and would throw in strict mode or keep pointing at
        // the source in lenient mode.
        for (AENode* node : nodes)
        {
            FixReferences(*node);
        }
    }

    AERelationalExpr* AECloneValidator::GetClone(const AERelationalExpr& in_original) const
    {
        const auto found = m_cloneMap.find(&in_original);
        if (m_cloneMap.end() == found)
        {
            return nullptr;
        }
        KELVO_ASSERT(found->second && (found->second->GetOrigin() == &in_original));
        return found->second;
    }

    // Having an origin is not enough, because the source may itself be a copy of an earlier tree.
    // If S was copied from R and C from S, the map holds S -> C: for S the lookup of R finds
    // nothing, so the result is false; for C the lookup of S gives C itself, so it is true.
    bool AECloneValidator::IsCopy(const AERelationalExpr& in_relation) const
    {
        const AERelationalExpr* origin = in_relation.GetOrigin();
        if (nullptr == origin)
        {
            return false;
        }
        const auto found = m_cloneMap.find(origin);
        return (m_cloneMap.end() != found) && (found->second == &in_relation);
    }

    void AECloneValidator::CacheClone(AERelationalExpr& in_copy)
    {
        const AERelationalExpr* origin = in_copy.GetOrigin();
        // A relation with no origin was not produced by copying, so the caller passed a tree that
        // is not a copy.
        if (nullptr == origin)
        {
            PS_THROW_INVALID_ARG(VALIDATOR_UNIT);
        }
        // One source relation may have one copy only. emplace keeps the first entry on a duplicate
        // key, so without this check later references would silently go to the first copy.
        KELVO_ASSERT(m_cloneMap.end() == m_cloneMap.find(origin));
        m_cloneMap.emplace(origin, &in_copy);
    }

    void AECloneValidator::CacheClone(AEWithClause& in_copy)
    {
        const AEWithClause* origin = in_copy.GetClonedFrom();
        if (nullptr == origin)
        {
            PS_THROW_INVALID_ARG(VALIDATOR_UNIT);
        }
        KELVO_ASSERT(m_withClauseCloneMap.end() == m_withClauseCloneMap.find(origin));
        m_withClauseCloneMap.emplace(origin, &in_copy);
    }

    // The caller passes its own line so the error names the place where the lookup failed. In
    // lenient mode this returns normally, so the code after each call must cope with the missing
    // target.
    void AECloneValidator::Outside(int in_line) const
    {
        if (m_isStrict)
        {
            AEThrowLogicError(SELogicErrorException(SEMakeSourceParams(VALIDATOR_UNIT, in_line)));
        }
    }

    AERelationalExpr* AECloneValidator::CopyOfTarget(AERelationalExpr* in_target) const
    {
        if (nullptr == in_target)
        {
            AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(VALIDATOR_UNIT, __LINE__)));
        }
        // IsCopy comes first because the map is keyed by source: looking up a relation that
        // already belongs to the copy would miss and be taken for a target outside it.
        AERelationalExpr* copy = IsCopy(*in_target) ? in_target : GetClone(*in_target);
        if (nullptr == copy)
        {
            Outside(__LINE__);
        }
        return copy;
    }

    void AECloneValidator::FixReferences(AENode& io_node) const
    {
        switch (io_node.GetNodeType())
        {
            case AE_NT_VX_COLUMN:
            {
                AEColumn& column = *io_node.GetAsValueExpr()->GetAsColumn();
                AERelationalExpr* copy = CopyOfTarget(column.GetNamedRelationalExpr());
                if (nullptr != copy)
                {
                    KELVO_ASSERT_MSG(copy->IsNamedRelationalExpr(), "newRef->IsNamed()");
                    if (copy != column.GetNamedRelationalExpr())
                    {
                        column.SetNamedRelationalExpr(copy->GetAsNamedRelationalExpr());
                    }
                }
                return;
            }
            case AE_NT_VX_PROXY_COLUMN:
            {
                AEProxyColumn& proxy = *io_node.GetAsValueExpr()->GetAsProxyColumn();
                // In strict mode a null relation goes on to CopyOfTarget, which throws
                // AEInvalidAetException.
                if ((nullptr == proxy.GetRelationalExpr()) && !m_isStrict)
                {
                    // An aggregation not made yet: its scope gives the proxy its relation.
                    return;
                }
                AERelationalExpr* copy = CopyOfTarget(proxy.GetRelationalExpr());
                if (nullptr != copy)
                {
                    proxy.SetRelationalExpr(copy);
                    // Runs after the relation is set and fills only an empty proxied expression;
                    // one already present is kept.
                    if ((nullptr == proxy.GetProxiedExpr()) && (AE_NT_RX_AGGREGATE == copy->GetNodeType()))
                    {
                        // A column of an aggregation stands for the entry of its list: the
                        // copy's own, which the text written from the copy names.
                        proxy.SetProxiedExpr(AEValueExprPtr(dynamic_cast<AEValueExpr*>(copy->GetColumn(proxy.GetColumnNum()))));
                    }
                }
                return;
            }
            case AE_NT_RX_COMMON_TABLE_EXPR:
            {
                AECommonTableExpr& reference = static_cast<AECommonTableExpr&>(*io_node.GetAsRelationalExpr());
                AEWithClause* clause = reference.GetReference().m_clause;
                if (nullptr == clause)
                {
                    AEThrowInvalidAet(AEInvalidAetException(SEMakeSourceParams(VALIDATOR_UNIT, __LINE__)));
                }
                // A copy may already have moved the reference itself.
                const AEWithClause* origin = clause->GetClonedFrom();
                // The same test as IsCopy, made on the WITH clause map.
                if (nullptr != origin)
                {
                    const auto already = m_withClauseCloneMap.find(origin);
                    if ((m_withClauseCloneMap.end() != already) && (already->second == clause))
                    {
                        return;
                    }
                }
                const auto found = m_withClauseCloneMap.find(clause);
                if (m_withClauseCloneMap.end() == found)
                {
                    // Throws in strict mode; in lenient mode the return below leaves the reference
                    // on its present clause.
                    Outside(__LINE__);
                    return;
                }
                KELVO_ASSERT(found->second && (found->second->GetClonedFrom() == clause));
                reference.SetReferencedClause(found->second);
                return;
            }
            default:
                return;
        }
    }
}
