#include "SQLEngine/AEProcessor/AEOptimizer/AEDisjunctionFactorer.h"

#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AEOptimizer/AECNFWalker.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEOr.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// A comparison that reads no sub-query: evaluating it once in place of once per
        /// operand of the OR changes nothing but the cost.
        bool CanFactor(AEBooleanExpr* in_condition)
        {
            return (AE_NT_BX_COMPARISON == in_condition->GetNodeType()) &&
                   (nullptr == AEUtils::FindFirstNodeOfType(in_condition, AE_NT_VX_VALUE_SUBQUERY)) &&
                   (nullptr == AEUtils::FindFirstNodeOfType(in_condition, AE_NT_RX_SUBQUERY));
        }

        AEBooleanExprPtr CloneCondition(const AEBooleanExpr* in_condition)
        {
            return AEBooleanExprPtr(static_cast<AEBooleanExpr*>(in_condition->Clone()));
        }

        /// The conditions joined by in_connective, left-deep, in their order (not empty).
        AEBooleanExprPtr Chain(std::vector<AEBooleanExprPtr> in_conditions, AENodeType in_connective)
        {
            KELVO_ASSERT(!in_conditions.empty());
            AEBooleanExprPtr chain = std::move(in_conditions.front());
            for (std::size_t i = 1; i < in_conditions.size(); ++i)
            {
                if (AE_NT_BX_AND == in_connective)
                {
                    chain = std::make_unique<AEAnd>(std::move(chain), std::move(in_conditions[i]));
                }
                else
                {
                    chain = std::make_unique<AEOr>(std::move(chain), std::move(in_conditions[i]));
                }
            }
            return chain;
        }

        /// The index in in_conditions of a condition equivalent to in_wanted and not yet
        /// taken, or in_conditions.size().
        std::size_t FindEquivalent(const std::vector<AEBooleanExpr*>& in_conditions, const std::vector<bool>& in_taken,
                                   const AEBooleanExpr* in_wanted)
        {
            for (std::size_t i = 0; i < in_conditions.size(); ++i)
            {
                if (!in_taken[i] && in_wanted->IsEquivalent(in_conditions[i]))
                {
                    return i;
                }
            }
            return in_conditions.size();
        }

        /// Rewrites one OR chain (its top node) when its operands share comparisons.
        void Factor(AEBooleanExpr* in_or)
        {
            std::vector<std::vector<AEBooleanExpr*>> conjuncts;
            for (AEBooleanExpr* disjunct : AEGetChainOperands(in_or, AE_NT_BX_OR))
            {
                conjuncts.push_back(AEGetChainOperands(disjunct, AE_NT_BX_AND));
            }
            std::vector<std::vector<bool>> taken;
            for (const std::vector<AEBooleanExpr*>& operands : conjuncts)
            {
                taken.emplace_back(operands.size(), false);
            }
            std::vector<AEBooleanExprPtr> common;
            for (std::size_t first = 0; first < conjuncts[0].size(); ++first)
            {
                AEBooleanExpr* candidate = conjuncts[0][first];
                if (taken[0][first] || !CanFactor(candidate))
                {
                    continue;
                }
                std::vector<std::size_t> matches{first};
                for (std::size_t d = 1; (d < conjuncts.size()) && (matches.size() == d); ++d)
                {
                    const std::size_t at = FindEquivalent(conjuncts[d], taken[d], candidate);
                    if (at < conjuncts[d].size())
                    {
                        matches.push_back(at);
                    }
                }
                if (matches.size() != conjuncts.size())
                {
                    continue;
                }
                for (std::size_t d = 0; d < conjuncts.size(); ++d)
                {
                    taken[d][matches[d]] = true;
                }
                common.push_back(CloneCondition(candidate));
            }
            if (common.empty())
            {
                return;
            }
            // What each operand still requires; an operand left with nothing makes the OR true.
            std::vector<AEBooleanExprPtr> rests;
            bool alwaysTrue = false;
            for (std::size_t d = 0; (d < conjuncts.size()) && !alwaysTrue; ++d)
            {
                std::vector<AEBooleanExprPtr> rest;
                for (std::size_t i = 0; i < conjuncts[d].size(); ++i)
                {
                    if (!taken[d][i])
                    {
                        rest.push_back(CloneCondition(conjuncts[d][i]));
                    }
                }
                alwaysTrue = rest.empty();
                if (!alwaysTrue)
                {
                    rests.push_back(Chain(std::move(rest), AE_NT_BX_AND));
                }
            }
            if (!alwaysTrue)
            {
                common.push_back(Chain(std::move(rests), AE_NT_BX_OR));
            }
            AETreeManipulator::FindAndReplaceFilter(in_or, Chain(std::move(common), AE_NT_BX_AND));
        }
    }

    void AEDisjunctionFactorer::Process(AEStatement* in_statement)
    {
        KELVO_ASSERT(in_statement);
        // The tops of the OR chains, outer ones first; rewritten innermost first, so that a
        // rewrite replaces only nodes below the chains still to do.
        std::vector<AEBooleanExpr*> tops;
        AETreeWalker walker(in_statement);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if ((AE_NT_BX_OR == node->GetNodeType()) &&
                ((nullptr == node->GetParent()) || (AE_NT_BX_OR != node->GetParent()->GetNodeType())))
            {
                tops.push_back(node->GetAsBooleanExpr());
            }
        }
        for (auto top = tops.rbegin(); top != tops.rend(); ++top)
        {
            Factor(*top);
        }
    }
}
