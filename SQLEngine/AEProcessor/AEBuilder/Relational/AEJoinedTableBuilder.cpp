/*
 * Turns the join nodes of a FROM clause into relational join trees. Build checks the node, unwraps
 * an outer-join escape through BuildVSOuterJoin, or walks down the left operands, builds the
 * innermost one and then wraps it link by link. A right operand that is itself a joined table gets
 * a fresh builder over the same scope and condition builder. That shared scope ties the steps
 * together: operands must be built in it before the ON condition that refers to them, and during
 * the condition it also points at the join being built.
 */
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEJoinedTableBuilder.h"

#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"

// The search-condition builder and this builder are written side by side; until both are in
// one tree, ON conditions are refused as an operation the driver does not have yet.
#include "SQLEngine/AEProcessor/AEBuilder/Boolean/AEBooleanExprBuilder.h"

namespace Kelvo::SQLEngine
{
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* JOINED_TABLE_UNIT = "AEJoinedTableBuilder.cpp";

        /// CROSS, INNER, LEFT, RIGHT or FULL: a join with two operands (not the escape).
        bool IsJoinNode(const PSParseNode* in_node)
        {
            // The data type is tested before the kind is read, so a null or a node that is no
            // parent simply counts as "not a join".
            if ((nullptr == in_node) || (PS_DT_PARENT != in_node->GetDataType()))
            {
                return false;
            }
            switch (in_node->GetNonTerminalType())
            {
                // The escape is left out on purpose: it has one child instead of two operands, so
                // it must end the walk down the left side and be unwrapped as an operand.
                case PS_NT_CROSS_JOIN:
                case PS_NT_INNER_JOIN:
                case PS_NT_LEFT_OUTER_JOIN:
                case PS_NT_OUTER_JOIN:
                case PS_NT_FULL_OUTER_JOIN:
                    return true;
                default:
                    return false;
            }
        }

        /// Two operands for CROSS JOIN, two operands and the ON condition otherwise, none of
        /// them absent.
        void CheckJoinShape(const PSParseNode& in_node)
        {
            // CROSS JOIN has children 0 and 1, its operands; the other kinds add the ON condition
            // as child 2.
            const std::uint32_t expected = (PS_NT_CROSS_JOIN == in_node.GetNonTerminalType()) ? 2 : 3;
            if (expected != in_node.GetChildCount())
            {
                PS_THROW_INVALID_PT(JOINED_TABLE_UNIT);
            }
            for (std::uint32_t i = 0; i < expected; ++i)
            {
                const PSParseNode* child = in_node.GetChild(i);
                // An absent part can be a null pointer or a placeholder node, and both are
                // refused. Because this runs on each link before it is built, BuildCrossJoin and
                // BuildJoin dereference children 1 and 2 without testing them again.
                if ((nullptr == child) || IsNull(child))
                {
                    PS_THROW_INVALID_PT(JOINED_TABLE_UNIT);
                }
            }
        }

        /// The scope's current join while an ON condition is built, however the build ends:
        /// the condition sees the operands of its own join only.
        class CurrentJoinSetting
        {
        public:
            CurrentJoinSetting(AEQueryScope& io_scope, AEJoin* in_join) : m_scope(io_scope)
            {
                m_scope.SetCurrentJoin(in_join);
            }

            // Clears the join and does not restore an earlier one. The operands, which may contain
            // joins with settings of their own, are finished before BuildJoin creates its setting,
            // so those settings do not overlap with this one.
            ~CurrentJoinSetting()
            {
                m_scope.SetCurrentJoin(nullptr);
            }

            // A copy would clear the scope's current join a second time, possibly while a
            // condition is still being built.
            CurrentJoinSetting(const CurrentJoinSetting&) = delete;
            CurrentJoinSetting& operator=(const CurrentJoinSetting&) = delete;

        private:
            AEQueryScope& m_scope;
        };
    }

    AEBooleanExprPtr BuildJoinCondition(PSParseNode& in_condition, const SharedPtr<AEQueryScope>& in_scope)
    {
        return AEBooleanExprBuilder(in_scope).Build(&in_condition);
    }

    bool IsJoinedTableNode(const PSParseNode& in_node)
    {
        return IsJoinNode(&in_node) ||
               ((PS_DT_PARENT == in_node.GetDataType()) && (PS_NT_OUTER_JOIN_VT == in_node.GetNonTerminalType()));
    }

    AEJoinedTableBuilder::AEJoinedTableBuilder(SharedPtr<AEQueryScope> in_scope, AEJoinConditionBuilder in_conditionBuilder)
        : m_scope(std::move(in_scope)), m_conditionBuilder(std::move(in_conditionBuilder))
    {
        // The member is tested, not the parameter, which has already been moved from.
        if (m_scope.IsNull())
        {
            PS_THROW_INVALID_ARG(JOINED_TABLE_UNIT);
        }
        // An empty std::function would throw std::bad_function_call when invoked, so the default
        // is put in place before any join is built.
        if (!m_conditionBuilder)
        {
            m_conditionBuilder = &BuildJoinCondition;
        }
    }

    AEJoinType AEJoinedTableBuilder::TranslateJoinType(std::int32_t in_joinKind)
    {
        switch (in_joinKind)
        {
            case PS_NT_INNER_JOIN:
                return AE_INNER_JOIN;
            case PS_NT_LEFT_OUTER_JOIN:
                return AE_LEFT_OUTER_JOIN;
            // PS_NT_OUTER_JOIN is the right outer join here, although its name gives no side; left
            // and full have kinds of their own.
            case PS_NT_OUTER_JOIN:
                return AE_RIGHT_OUTER_JOIN;
            case PS_NT_FULL_OUTER_JOIN:
                return AE_FULL_OUTER_JOIN;
            // CROSS JOIN ends here too: it has no AEJoinType in this mapping, and Build sends it
            // to BuildCrossJoin instead.
            default:
                PS_THROW_INVALID_ARG(JOINED_TABLE_UNIT);
        }
    }

    AERelationalExprPtr AEJoinedTableBuilder::Build(const PSParseNode& in_node)
    {
        if (!IsJoinedTableNode(in_node))
        {
            PS_THROW_INVALID_PT(JOINED_TABLE_UNIT);
        }
        if (PS_NT_OUTER_JOIN_VT == in_node.GetNonTerminalType())
        {
            return BuildVSOuterJoin(in_node);
        }
        // a JOIN b ON .. JOIN c ON .. nests down the left operands: walk that spine first,
        // build its innermost operand, then each link over the result, so a long chain of
        // joins costs no stack.
        std::vector<const PSParseNode*> links;
        const PSParseNode* innermost = &in_node;
        // For a JOIN b ON .. JOIN c ON .. the links become [join with c, join with b] and the walk
        // stops at a. The shape check comes before GetChild(0), so the next node is never null.
        while (IsJoinNode(innermost))
        {
            CheckJoinShape(*innermost);
            links.push_back(innermost);
            innermost = innermost->GetChild(0);
        }
        // This is the first operand registered in the scope. It is either a plain FROM item or an
        // escape, and the escape is handled by a nested builder.
        AERelationalExprPtr result = BuildOperand(*innermost);
        // Reverse order starts at the deepest link: first a with b, then that result with c. It
        // also keeps the scope's registration order equal to the written order a, b, c.
        for (auto link = links.rbegin(); link != links.rend(); ++link)
        {
            const std::int32_t kind = (*link)->GetNonTerminalType();
            result = (PS_NT_CROSS_JOIN == kind) ? BuildCrossJoin(**link, std::move(result))
                                                : BuildJoin(kind, **link, std::move(result));
        }
        return result;
    }

    AERelationalExprPtr AEJoinedTableBuilder::BuildCrossJoin(const PSParseNode& in_node, AERelationalExprPtr in_left)
    {
        AERelationalExprPtr right = BuildOperand(*in_node.GetChild(1));
        return std::make_unique<AECrossJoin>(std::move(in_left), std::move(right));
    }

    AERelationalExprPtr AEJoinedTableBuilder::BuildJoin(
        std::int32_t in_joinKind,
        const PSParseNode& in_node,
        AERelationalExprPtr in_left)
    {
        const AEJoinType type = TranslateJoinType(in_joinKind);
        const bool isOuter = (PS_NT_INNER_JOIN != in_joinKind);
        // Both operands are marked for LEFT, RIGHT and FULL alike, whichever side is preserved;
        // INNER sets the mark to false. It has to happen here, before the operand is moved into
        // the join. In a chain the left operand is the join built by the previous link.
        in_left->SetIsOuterJoinOperand(isOuter);
        AERelationalExprPtr right = BuildOperand(*in_node.GetChild(1));
        right->SetIsOuterJoinOperand(isOuter);
        // The join exists before its condition, because the scope must be able to point at it
        // while the condition's column references are resolved.
        auto join = std::make_unique<AEJoin>(type, std::move(in_left), std::move(right));
        AEBooleanExprPtr condition;
        {
            // The scope gets a bare pointer to the join. The inner block ends the setting before
            // the join is returned, and if the condition throws, the setting is undone before the
            // join is destroyed, so the scope keeps no dangling pointer.
            CurrentJoinSetting setting(*m_scope, join.get());
            condition = m_conditionBuilder(*in_node.GetChild(2), m_scope);
        }
        // A condition builder supplied by the caller may return nothing, and a join of these kinds
        // must have a condition.
        if (!condition)
        {
            PS_THROW_INVALID_PT(JOINED_TABLE_UNIT);
        }
        join->SetJoinCond(std::move(condition));
        return join;
    }

    AERelationalExprPtr AEJoinedTableBuilder::BuildVSOuterJoin(const PSParseNode& in_node)
    {
        const PSParseNode* joined = (1 == in_node.GetChildCount()) ? in_node.GetChild(0) : nullptr;
        // IsJoinNode does not accept the escape itself, so an escape directly inside another
        // escape is an invalid parse tree.
        if ((nullptr == joined) || IsNull(joined) || !IsJoinNode(joined))
        {
            // The escape wraps a join and adds nothing of its own.
            PS_THROW_INVALID_PT(JOINED_TABLE_UNIT);
        }
        return AEJoinedTableBuilder(m_scope, m_conditionBuilder).Build(*joined);
    }

    AERelationalExprPtr AEJoinedTableBuilder::BuildOperand(const PSParseNode& in_node)
    {
        // Recursion happens only for right operands and escapes, so stack depth follows that
        // nesting and not the length of a left-hand chain.
        if (IsJoinedTableNode(in_node))
        {
            return AEJoinedTableBuilder(m_scope, m_conditionBuilder).Build(in_node);
        }
        return AETableRefBuilder::Build(in_node, m_scope);
    }
}
