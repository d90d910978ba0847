#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"

#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESetClause.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEBinaryValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEUnaryValueExpr.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* MANIPULATOR_UNIT = "AETreeManipulator";

        [[noreturn]] void RefuseReplaceParent()
        {
            PS_THROW_INVALID_OPR("ReplaceValueExpr", MANIPULATOR_UNIT);
        }

        /// Takes the value out of a two-slot node's left or right slot (the one holding
        /// in_old) and puts in_new there.
        template <typename TNode>
        AEValueExprPtr SwapLeftOrRight(TNode& io_node, const AEValueExpr* in_old, AEValueExprPtr in_new)
        {
            if (io_node.GetLeftOperand() == in_old)
            {
                AEValueExprPtr old = io_node.TakeLeftOperand();
                io_node.SetLeftOperand(std::move(in_new));
                return old;
            }
            AEValueExprPtr old = io_node.TakeRightOperand();
            io_node.SetRightOperand(std::move(in_new));
            return old;
        }

        AEValueExprPtr ReplaceInValueParent(AEValueExpr& io_parent, AEValueExpr* in_toReplace, AEValueExprPtr in_with)
        {
            if (io_parent.IsBinaryValueExpr())
            {
                AEBinaryValueExpr& parent = *io_parent.GetAsBinaryValueExpr();
                KELVO_ASSERT((parent.GetLeftOperand() == in_toReplace) || (parent.GetRightOperand() == in_toReplace));
                return SwapLeftOrRight(parent, in_toReplace, std::move(in_with));
            }
            if (io_parent.IsUnaryValueExpr())
            {
                AEUnaryValueExpr& parent = *io_parent.GetAsUnaryValueExpr();
                KELVO_ASSERT(parent.GetOperand() == in_toReplace);
                AEValueExprPtr old = parent.TakeOperand();
                parent.SetOperand(std::move(in_with));
                return old;
            }
            switch (io_parent.GetNodeType())
            {
                case AE_NT_VX_SEARCHED_CASE:
                {
                    // Only the ELSE is a value slot of the CASE itself; the WHEN results belong
                    // to their clauses.
                    AESearchedCase& parent = *io_parent.GetAsSearchedCase();
                    KELVO_ASSERT(parent.HasElseClause());
                    KELVO_ASSERT(parent.GetElseClause() == in_toReplace);
                    AEValueExprPtr old = parent.TakeElseClause();
                    parent.SetElseClause(std::move(in_with));
                    return old;
                }
                case AE_NT_VX_SEARCHED_WHEN_CLAUSE:
                {
                    AESearchedWhenClause& parent = *io_parent.GetAsSearchedWhenClause();
                    KELVO_ASSERT(parent.GetRightOperand() == in_toReplace);
                    AEValueExprPtr old = parent.TakeRightOperand();
                    parent.SetRightOperand(std::move(in_with));
                    return old;
                }
                case AE_NT_VX_SIMPLE_CASE:
                {
                    AESimpleCase& parent = *io_parent.GetAsSimpleCase();
                    if (parent.HasCaseOperand() && (parent.GetCaseOperand() == in_toReplace))
                    {
                        AEValueExprPtr old = parent.TakeCaseOperand();
                        parent.SetCaseOperand(std::move(in_with));
                        return old;
                    }
                    KELVO_ASSERT(parent.HasElseClause() && (parent.GetElseClause() == in_toReplace));
                    AEValueExprPtr old = parent.TakeElseClause();
                    parent.SetElseClause(std::move(in_with));
                    return old;
                }
                case AE_NT_VX_SIMPLE_WHEN_CLAUSE:
                {
                    AESimpleWhenClause& parent = *io_parent.GetAsSimpleWhenClause();
                    KELVO_ASSERT((parent.GetLeftOperand() == in_toReplace) || (parent.GetRightOperand() == in_toReplace));
                    return SwapLeftOrRight(parent, in_toReplace, std::move(in_with));
                }
                default:
                    RefuseReplaceParent();
            }
        }
    }

    AEValueExprPtr AETreeManipulator::ReplaceValueExpr(AEValueExpr* in_toReplace, AEValueExprPtr in_toReplaceWith)
    {
        KELVO_ASSERT(in_toReplace);
        KELVO_ASSERT(!in_toReplaceWith.IsNull());
        AENode* toReplaceParent = in_toReplace->GetParent();
        KELVO_ASSERT(toReplaceParent);

        if (AE_NT_VALUELIST == toReplaceParent->GetNodeType())
        {
            // By identity: an equivalent element before it (SELECT p, p) is another slot.
            AEValueList& list = *toReplaceParent->GetAsValueList();
            std::size_t position = 0;
            while ((position < list.GetSize()) && (list.GetElement(position) != in_toReplace))
            {
                ++position;
            }
            const bool found = position < list.GetSize();
            KELVO_ASSERT(found);
            return list.ReplaceNode(position, std::move(in_toReplaceWith));
        }
        if (toReplaceParent->IsValueExpr())
        {
            return ReplaceInValueParent(*toReplaceParent->GetAsValueExpr(), in_toReplace, std::move(in_toReplaceWith));
        }
        if (toReplaceParent->IsBooleanExpr())
        {
            if (AE_NT_BX_LIKE != toReplaceParent->GetNodeType())
            {
                RefuseReplaceParent();
            }
            AELikePredicate& like = *toReplaceParent->GetAsBooleanExpr()->GetAsLikePredicate();
            if ((like.GetLeftOperand() == in_toReplace) || (like.GetRightOperand() == in_toReplace))
            {
                return SwapLeftOrRight(like, in_toReplace, std::move(in_toReplaceWith));
            }
            KELVO_ASSERT(like.HasEscapeCharacter() && (like.GetEscapeCharacter() == in_toReplace));
            AEValueExprPtr old = like.TakeEscapeCharacter();
            like.SetEscapeCharacter(std::move(in_toReplaceWith));
            return old;
        }
        if (toReplaceParent->IsRelationalExpr())
        {
            if (AE_NT_RX_TOP != toReplaceParent->GetNodeType())
            {
                RefuseReplaceParent();
            }
            AETop& top = *toReplaceParent->GetAsRelationalExpr()->GetAsTop();
            KELVO_ASSERT((top.GetRowCountExpr() == in_toReplace) || (top.GetSkipExpr() == in_toReplace));
            // The row count first: a TOP whose skip is the same node has it replaced there.
            return (top.GetRowCountExpr() == in_toReplace) ? top.ReplaceTopValueExpr(std::move(in_toReplaceWith))
                                                           : top.ReplaceSkipValueExpr(std::move(in_toReplaceWith));
        }
        if (AE_NT_SET_CLAUSE != toReplaceParent->GetNodeType())
        {
            RefuseReplaceParent();
        }
        AESetClause& setClause = *toReplaceParent->GetAsSetClause();
        KELVO_ASSERT(setClause.GetRightOperand() == in_toReplace);
        AEValueExprPtr old = setClause.TakeRightOperand();
        setClause.SetRightOperand(std::move(in_toReplaceWith));
        return old;
    }

    void AETreeManipulator::SetValueExprReferencedColumnsNeeded(AEValueExpr* in_expr)
    {
        KELVO_ASSERT(in_expr);
        AETreeWalker walker(in_expr);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            const AENodeType type = node->GetNodeType();
            if (AE_NT_VX_COLUMN == type)
            {
                AEColumn& column = *node->GetAsValueExpr()->GetAsColumn();
                KELVO_ASSERT_MSG(column.HasNamedRelation() && column.GetNamedRelationalExpr(), "Column NamedRelationalExpr is null");
                column.GetNamedRelationalExpr()->SetDataNeeded(column.GetColumnInfo().GetColumnNumberInNamedRelationalExpr(), true);
            }
            else if (AE_NT_VX_PROXY_COLUMN == type)
            {
                AEProxyColumn& proxy = *node->GetAsValueExpr()->GetAsProxyColumn();
                KELVO_ASSERT_MSG(proxy.GetRelationalExpr(), "ProxyColumn RelationalExpr is null");
                proxy.GetRelationalExpr()->SetDataNeeded(proxy.GetColumnNum(), true);
            }
        }
    }

    void AETreeManipulator::UpdateProxyColumns(AENode* in_root, AERelationalExpr* in_relation, const Support::SharedPtr<AEQueryScope>& in_scope)
    {
        KELVO_ASSERT(in_relation);
        KELVO_ASSERT(in_root);
        AETreeWalker walker(in_root);
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            if (AE_NT_VX_PROXY_COLUMN != node->GetNodeType())
            {
                continue;
            }
            AEProxyColumn& proxy = *node->GetAsValueExpr()->GetAsProxyColumn();
            if (proxy.GetQueryScopeResolved() != in_scope)
            {
                continue;
            }
            KELVO_ASSERT(SE_INVALID_COLUMN_NUMBER != proxy.GetColumnNum());
            proxy.SetRelationalExpr(in_relation);
        }
    }
}
