#include "SQLEngine/AEProcessor/AEBuilder/Boolean/AEBooleanExprBuilder.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/Boolean/AEPredicateBuilders.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENot.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEOr.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/ShortStack.h"

namespace Kelvo::SQLEngine
{
    using Support::SharedPtr;
    using Support::ShortStack;

    namespace
    {
        constexpr const char* BOOLEAN_UNIT = "AEBooleanExprBuilder.cpp";

        // The connectives other than a plain AND are made out of the condition loop's lines:
        // most conditions are ANDs over comparisons, and the loop ran over the others' code.

        [[gnu::noinline]] AEBooleanExprPtr MadeNot(AEBooleanExprPtr in_operand)
        {
            return std::make_unique<AENot>(std::move(in_operand));
        }

        [[gnu::noinline]] AEBooleanExprPtr MadeOr(AEBooleanExprPtr in_first, AEBooleanExprPtr in_second)
        {
            return std::make_unique<AEOr>(std::move(in_first), std::move(in_second));
        }

        /// (a AND b) AND (c AND d): the right run's last conjunct leads, then the rest of it
        /// over the left run, so the chain stays right-deep. in_first is the right run.
        [[gnu::noinline]] AEBooleanExprPtr MadeAndOfRuns(AEBooleanExprPtr in_first, AEBooleanExprPtr in_second)
        {
            auto& rightRun = static_cast<AEAnd&>(*in_first);
            AEBooleanExprPtr lead = rightRun.TakeRightOperand();
            AEBooleanExprPtr rest = std::make_unique<AEAnd>(rightRun.TakeLeftOperand(), std::move(in_second));
            return std::make_unique<AEAnd>(std::move(lead), std::move(rest));
        }

        /// A leaf (a literal, a name or a marker) standing as an operand of a connective: a
        /// truth value, or a text cast to one.
        [[gnu::noinline]] AEBooleanExprPtr BuiltLeafCondition(PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
        {
            return AEValueConditionBuilder::Build(in_node, in_scope, AEConditionValue::TEXT_CAST);
        }
    }

    AEBooleanExprBuilder::AEBooleanExprBuilder(const SharedPtr<AEQueryScope>& in_scope) : m_queryScope(CheckedBuilderScope(in_scope))
    {
    }

    AEBooleanExprPtr AEBooleanExprBuilder::Build(PSParseNode* in_node)
    {
        if ((nullptr != in_node) && in_node->IsInterior())
        {
            // A condition is a non-terminal: built without the visit, which would only tell
            // that.
            return BuildNonTerminal(*static_cast<PSNonTerminalParseNode*>(in_node));
        }
        if (nullptr != in_node)
        {
            // A literal, a name or a marker alone: a truth value standing as the condition.
            return AEValueConditionBuilder::Build(*in_node, m_queryScope);
        }
        return VisitForResult(in_node, *this, m_nodePtr);
    }

    AEBooleanExprPtr AEBooleanExprBuilder::BuildHavingCondition(PSParseNode* in_node)
    {
        if ((nullptr != in_node) && !in_node->IsInterior())
        {
            return AEValueConditionBuilder::Build(*in_node, m_queryScope, AEConditionValue::TEXT_OR_NUMBER_CAST);
        }
        if (nullptr == in_node)
        {
            return Build(in_node);
        }
        PSNonTerminalParseNode& node = *static_cast<PSNonTerminalParseNode*>(in_node);
        const std::int32_t kind = node.GetNonTerminalType();
        if ((PS_NT_AND == kind) || (PS_NT_OR == kind) || (PS_NT_NOT == kind))
        {
            return BuildConnectives(&node);
        }
        std::optional<AEValueExprBuilder> values;
        return BuildPredicate(node, kind, values, AEConditionValue::TEXT_OR_NUMBER_CAST);
    }

    void AEBooleanExprBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        m_nodePtr = BuildNonTerminal(*in_node);
    }

    AEBooleanExprPtr AEBooleanExprBuilder::BuildNonTerminal(PSNonTerminalParseNode& in_node)
    {
        const std::int32_t kind = in_node.GetNonTerminalType();
        switch (kind)
        {
            case PS_NT_AND:
            case PS_NT_OR:
            case PS_NT_NOT:
                return BuildConnectives(&in_node);
            default:
            {
                std::optional<AEValueExprBuilder> values;
                return BuildPredicate(in_node, kind, values);
            }
        }
    }

    AEBooleanExprPtr AEBooleanExprBuilder::BuildPredicate(
        PSParseNode& in_node,
        std::int32_t in_kind,
        std::optional<AEValueExprBuilder>& io_values,
        AEConditionValue in_takes)
    {
        switch (in_kind)
        {
            case PS_NT_BETWEEN:
                return AEBetweenPredicateBuilder::Build(in_node, m_queryScope);
            case PS_NT_EQUALS_OP:
            case PS_NT_NOT_EQUALS_OP:
            case PS_NT_GREATER_THAN_OP:
            case PS_NT_GREATER_THAN_OR_EQUALS_OP:
            case PS_NT_LESS_THAN_OP:
            case PS_NT_LESS_THAN_OR_EQUALS_OP:
                if (!io_values)
                {
                    io_values.emplace(m_queryScope);
                }
                return AEComparisonPredicateBuilder::Build(in_node, m_queryScope, *io_values);
            case PS_NT_EXISTS:
                return AEExistsPredicateBuilder::Build(in_node, m_queryScope);
            case PS_NT_IN:
                return AEInPredicateBuilder::Build(in_node, m_queryScope);
            case PS_NT_LIKE:
                return AELikePredicateBuilder::Build(in_node, m_queryScope);
            case PS_NT_NULL:
                return AENullPredicateBuilder::Build(in_node, m_queryScope);
            case PS_NT_QUANTIFIED_COMPARISON_PREDICATE:
                return AEQuantifiedComparisonPredicateBuilder::Build(in_node, m_queryScope);
            default:
                // Any other value expression (a column, a function, a CASE): its truth value.
                return AEValueConditionBuilder::Build(in_node, m_queryScope, in_takes);
        }
    }

    namespace
    {
        /// The most conjuncts a plain run of ANDs is built with apart from the stacks.
        constexpr std::size_t AND_RUN_ROOM = 8;

        /// The predicate where a run of ANDs may have one: a non-terminal other than a
        /// connective.
        bool IsPredicateNode(const PSParseNode& in_node)
        {
            if (!in_node.IsInterior())
            {
                return false;
            }
            const std::int32_t kind = static_cast<const PSNonTerminalParseNode&>(in_node).GetNonTerminalType();
            return (PS_NT_AND != kind) && (PS_NT_OR != kind) && (PS_NT_NOT != kind);
        }

        /// The conjuncts of ((p1 AND p2) AND p3) ... AND pn, the usual condition, in the order
        /// the stacks build them (pn, ..., p3, then p1 and p2) into out_conjuncts; 0 for any
        /// other condition (another connective, a malformed one, a longer run), which the
        /// stacks build and refuse as before.
        std::size_t ReadAndRun(PSParseNode& in_root, PSParseNode* (&out_conjuncts)[AND_RUN_ROOM])
        {
            std::size_t count = 0;
            PSParseNode* node = &in_root;
            while (true)
            {
                if (!IsParentOfKind(*node, PS_NT_AND))
                {
                    return 0;
                }
                const auto& connective = static_cast<const PSNonTerminalParseNode&>(*node);
                PSParseNode* const* const operands = connective.GetChildren();
                if ((2 != connective.GetChildCount()) || (nullptr == operands[0]) || (nullptr == operands[1]) ||
                    !IsPredicateNode(*operands[1]) || (count + 2 > AND_RUN_ROOM))
                {
                    return 0;
                }
                if (!IsParentOfKind(*operands[0], PS_NT_AND))
                {
                    if (!IsPredicateNode(*operands[0]))
                    {
                        return 0;
                    }
                    out_conjuncts[count++] = operands[0];
                    out_conjuncts[count++] = operands[1];
                    return count;
                }
                out_conjuncts[count++] = operands[1];
                node = operands[0];
            }
        }
    }

    AEBooleanExprPtr AEBooleanExprBuilder::BuildAndRun(PSParseNode* const* in_conjuncts, std::size_t in_count)
    {
        // Built in the stacks' order, combined as they combine: AND(p1, p2) at the bottom,
        // each later conjunct leading the ANDs below it.
        std::optional<AEValueExprBuilder> values;
        AEBooleanExprPtr built[AND_RUN_ROOM];
        for (std::size_t i = 0; i < in_count; ++i)
        {
            PSParseNode& node = *in_conjuncts[i];
            const std::int32_t kind = static_cast<const PSNonTerminalParseNode&>(node).GetNonTerminalType();
            built[i] = BuildPredicate(node, kind, values, AEConditionValue::TEXT_CAST);
        }
        AEBooleanExprPtr result = std::make_unique<AEAnd>(std::move(built[in_count - 2]), std::move(built[in_count - 1]));
        for (std::size_t i = in_count - 2; 0 < i--;)
        {
            result = std::make_unique<AEAnd>(std::move(built[i]), std::move(result));
        }
        return result;
    }

    AEBooleanExprPtr AEBooleanExprBuilder::BuildConnectives(PSParseNode* in_root)
    {
        PSParseNode* conjuncts[AND_RUN_ROOM];
        if (const std::size_t count = ReadAndRun(*in_root, conjuncts); 0 != count)
        {
            return BuildAndRun(conjuncts, count);
        }
        return BuildConnectivesOnStacks(in_root);
    }

    AEBooleanExprPtr AEBooleanExprBuilder::BuildConnectivesOnStacks(PSParseNode* in_root)
    {
        // A connective is combined once the conditions of its operands are on the result
        // stack; which operand is built first decides the shape (see the class comment).
        struct Pending
        {
            PSParseNode* m_node;
            bool m_operandsBuilt;
            bool m_bothAnd;
        };
        // Room for a few connectives on this call's stack: blocks made and freed for the
        // stacks of every condition cost as much as combining its connectives; a deeper
        // condition grows past the room into the heap.
        constexpr std::size_t EXPECTED_DEPTH = 8;
        ShortStack<Pending, EXPECTED_DEPTH> pending;
        pending.push_back({in_root, false, false});
        ShortStack<AEBooleanExprPtr, EXPECTED_DEPTH> results;
        std::optional<AEValueExprBuilder> values;
        while (!pending.empty())
        {
            const Pending current = pending.back();
            pending.pop_back();
            PSParseNode& node = *current.m_node;
            // A non-terminal's kind and parts are read from it in place.
            const std::int32_t kind = node.IsInterior() ? static_cast<const PSNonTerminalParseNode&>(node).GetNonTerminalType() : -1;
            const bool isAnd = (PS_NT_AND == kind);
            const bool isOr = (PS_NT_OR == kind);
            const bool isNot = (PS_NT_NOT == kind);
            if (!isAnd && !isOr && !isNot)
            {
                // A predicate is built by this builder, as a visit of the node would have it
                // built; a node no condition may be is refused by the visit (DefaultVisit).
                // An operand of a connective may be a text, cast to a truth value.
                results.push_back((-1 != kind) ? BuildPredicate(node, kind, values, AEConditionValue::TEXT_CAST)
                                               : BuiltLeafCondition(node, m_queryScope));
                continue;
            }
            if (!current.m_operandsBuilt)
            {
                if (isNot) [[unlikely]]
                {
                    CheckChildren(node, 1, 1);
                    pending.push_back({&node, true, false});
                    pending.push_back({node.GetChild(0), false, false});
                    continue;
                }
                const auto& connective = static_cast<const PSNonTerminalParseNode&>(node);
                PSParseNode* const* const operands = connective.GetChildren();
                if ((2 != connective.GetChildCount()) || IsNullLeaf(operands[0]) || IsNullLeaf(operands[1])) [[unlikely]]
                {
                    CheckChildren(node, 2, 2);
                }
                PSParseNode* left = operands[0];
                PSParseNode* right = operands[1];
                const bool leftAnd = IsParentOfKind(*left, PS_NT_AND);
                const bool rightAnd = IsParentOfKind(*right, PS_NT_AND);
                // Beside an AND on the left, the right operand is built first and leads.
                PSParseNode* first = leftAnd ? right : left;
                PSParseNode* second = leftAnd ? left : right;
                pending.push_back({&node, true, leftAnd && rightAnd});
                pending.push_back({second, false, false});
                pending.push_back({first, false, false});
                continue;
            }
            if (isNot) [[unlikely]]
            {
                KELVO_ASSERT(!results.empty());
                results.back() = MadeNot(std::move(results.back()));
                continue;
            }
            KELVO_ASSERT(results.size() >= 2);
            AEBooleanExprPtr second = std::move(results.back());
            results.pop_back();
            AEBooleanExprPtr first = std::move(results.back());
            results.pop_back();
            if (!isAnd) [[unlikely]]
            {
                results.push_back(MadeOr(std::move(first), std::move(second)));
            }
            else if (current.m_bothAnd) [[unlikely]]
            {
                results.push_back(MadeAndOfRuns(std::move(first), std::move(second)));
            }
            else
            {
                results.push_back(std::make_unique<AEAnd>(std::move(first), std::move(second)));
            }
        }
        KELVO_ASSERT(1 == results.size());
        return std::move(results.back());
    }

    AEWhereSearchCondBuilder::AEWhereSearchCondBuilder(const SharedPtr<AEQueryScope>& in_scope) : m_queryScope(CheckedBuilderScope(in_scope))
    {
    }

    AEBooleanExprPtr AEWhereSearchCondBuilder::Build(PSParseNode* in_node)
    {
        if ((nullptr != in_node) && in_node->IsInterior())
        {
            // The clause is a non-terminal: built without the visit, which would only tell that.
            return BuildClause(*static_cast<const PSNonTerminalParseNode*>(in_node), m_queryScope);
        }
        return VisitForResult(in_node, *this, m_nodePtr);
    }

    void AEWhereSearchCondBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        m_nodePtr = BuildClause(*in_node, m_queryScope);
    }

    AEBooleanExprPtr AEWhereSearchCondBuilder::BuildClause(const PSNonTerminalParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if (PS_NT_WHERE_CLAUSE != in_node.GetNonTerminalType())
        {
            PS_THROW_INVALID_PT(BOOLEAN_UNIT);
        }
        // The clause's one condition is read in place; any other shape is refused as the
        // check of its children refuses it.
        PSParseNode* const* const children = in_node.GetChildren();
        if ((1 != in_node.GetChildCount()) || IsNullLeaf(children[0]))
        {
            CheckChildren(in_node, 1, 1);
        }
        return AEBooleanExprBuilder(in_scope).Build(children[0]);
    }
}
