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
        return VisitForResult(in_node, *this, m_nodePtr);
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

    AEBooleanExprPtr AEBooleanExprBuilder::BuildPredicate(PSParseNode& in_node, std::int32_t in_kind, std::optional<AEValueExprBuilder>& io_values)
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
                PS_THROW_INVALID_PT(BOOLEAN_UNIT);
        }
    }

    AEBooleanExprPtr AEBooleanExprBuilder::BuildConnectives(PSParseNode* in_root)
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
                results.push_back((-1 != kind) ? BuildPredicate(node, kind, values) : AEBooleanExprBuilder(m_queryScope).Build(&node));
                continue;
            }
            if (!current.m_operandsBuilt)
            {
                if (isNot)
                {
                    CheckChildren(node, 1, 1);
                    pending.push_back({&node, true, false});
                    pending.push_back({node.GetChild(0), false, false});
                    continue;
                }
                const auto& connective = static_cast<const PSNonTerminalParseNode&>(node);
                PSParseNode* const* const operands = connective.GetChildren();
                if ((2 != connective.GetChildCount()) || IsNullLeaf(operands[0]) || IsNullLeaf(operands[1]))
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
            if (isNot)
            {
                KELVO_ASSERT(!results.empty());
                results.back() = std::make_unique<AENot>(std::move(results.back()));
                continue;
            }
            KELVO_ASSERT(results.size() >= 2);
            AEBooleanExprPtr second = std::move(results.back());
            results.pop_back();
            AEBooleanExprPtr first = std::move(results.back());
            results.pop_back();
            if (isAnd && current.m_bothAnd)
            {
                // (a AND b) AND (c AND d): the right run's last conjunct leads, then the rest
                // of it over the left run, so the chain stays right-deep.
                auto& rightRun = static_cast<AEAnd&>(*first);
                AEBooleanExprPtr lead = rightRun.TakeRightOperand();
                AEBooleanExprPtr rest = std::make_unique<AEAnd>(rightRun.TakeLeftOperand(), std::move(second));
                results.push_back(std::make_unique<AEAnd>(std::move(lead), std::move(rest)));
                continue;
            }
            if (isAnd)
            {
                results.push_back(std::make_unique<AEAnd>(std::move(first), std::move(second)));
            }
            else
            {
                results.push_back(std::make_unique<AEOr>(std::move(first), std::move(second)));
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
