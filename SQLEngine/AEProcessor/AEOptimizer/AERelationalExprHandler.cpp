/*
 * Walks a relational tree from the bottom up and replaces what the data engine accepts by tables
 * over its result sets. Passdown sends the visitor to a node; the visit method first passes down
 * the operands, then offers the node itself if they became tables, and leaves a replacement in
 * m_result. An empty m_result means that the node stays, though its operands may have been
 * replaced. Children get handlers of their own that share one copy budget. PassdownSubQueries does
 * the same for queries inside expressions, which lead back here through AEPassdownSubQuery.
 */
#include "SQLEngine/AEProcessor/AEOptimizer/AERelationalExprHandler.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "SQLEngine/AEProcessor/AEOptimizer/AEOptimizerUtils.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEPassdownFilter.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEPassdownJoin.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEPassdownSetOperations.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEPassdownSubQuery.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PassdownHandlerFactory.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExprScope.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDistinct.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEExcept.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEInsertionTable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEIntersect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEPivot.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETableConstructor.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETopNSort.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEUnion.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEWithClause.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "Support/Assertions.h"
#include "Support/NumericCast.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        bool IsTable(const AENode* in_node)
        {
            return AE_NT_RX_TABLE == in_node->GetNodeType();
        }

        bool IsDummyTable(const AENode* in_node)
        {
            return AE_NT_RX_DUMMYTABLE == in_node->GetNodeType();
        }

        /// The nodes a copy of the subtree would hold.
        std::size_t CountNodes(AENode* in_root)
        {
            // The walk includes the root, so a single node without children counts as 1.
            std::size_t count = 0;
            AETreeWalker walker(in_root);
            while (walker.HasMore())
            {
                walker.GetNext();
                ++count;
            }
            return count;
        }

        /// The data engine's table for the node, or null when there is no handler or it
        /// declines; the handler is gone when this returns.
        Support::SharedPtr<DSIExtResultSet> Offer(std::unique_ptr<PassdownRelationalHandler> in_handler, AERelationalExpr* in_node)
        {
            // The handler is a by-value parameter, so it is destroyed with this call and callers
            // can change the tree without a live handler.
            return in_handler ? in_handler->Passdown(in_node) : Support::SharedPtr<DSIExtResultSet>();
        }

        AENamedRelationalExprPtr ToNamed(AERelationalExprPtr in_expr)
        {
            // Ownership moves from the general pointer to the named one. The named pointer is
            // fetched before the release, so exactly one owner remains; the expression must be a
            // named one.
            KELVO_ASSERT(in_expr);
            AENamedRelationalExpr* named = in_expr->GetAsNamedRelationalExpr();
            in_expr.release();
            return AENamedRelationalExprPtr(named);
        }
    }

    // A handler made this way starts a new count of copied nodes. The one below borrows its
    // parent's count, so a nested query cannot start again at zero and the parent must outlive the
    // child.
    AERelationalExprHandler::AERelationalExprHandler(PassdownHandlerFactory* in_factory)
        : m_factory(in_factory), m_budget(&m_ownBudget)
    {
    }

    AERelationalExprHandler::AERelationalExprHandler(PassdownHandlerFactory* in_factory, CopyBudget* in_budget)
        : m_factory(in_factory), m_budget(in_budget)
    {
    }

    AERelationalExprHandler::~AERelationalExprHandler() = default;

    // The result is moved out, which leaves m_result empty, so the assertion holds again on a
    // further call. Callers have to treat null as "keep the node", not as a failure.
    AERelationalExprPtr AERelationalExprHandler::Passdown(AERelationalExpr* io_queryOp)
    {
        KELVO_ASSERT(io_queryOp);
        KELVO_ASSERT(!m_result);
        io_queryOp->AcceptVisitor(*this);
        return std::move(m_result);
    }

    // The child has its own m_result, so its replacement cannot be mistaken for that of the node
    // being visited. The factory is a parameter because a caller may pass null to switch off
    // offers for this subtree.
    AERelationalExprPtr AERelationalExprHandler::PassdownChild(AERelationalExpr* in_node, PassdownHandlerFactory* in_factory)
    {
        AERelationalExprHandler handler(in_factory, m_budget);
        return handler.Passdown(in_node);
    }

    // True means that the operand is now something the node can be offered over. A table or dummy
    // table that was there from the start gives true at once, while a replacement gives true just
    // when it is a table. Callers that cannot work on a dummy table must therefore test for it
    // themselves.
    template <typename TNode>
    bool AERelationalExprHandler::PassdownOperand(TNode* in_node, PassdownHandlerFactory* in_factory)
    {
        KELVO_ASSERT(in_node);
        KELVO_ASSERT(in_node->GetOperand());
        if (IsTable(in_node->GetOperand()) || IsDummyTable(in_node->GetOperand()))
        {
            return true;
        }
        AERelationalExprPtr replacement = PassdownChild(in_node->GetOperand(), in_factory);
        if (!replacement)
        {
            // No replacement for an operand that is not a table: the node above cannot be offered,
            // though work done deeper in the operand is kept.
            return false;
        }
        // The old operand goes when the replaced one is in; a pivot keeps its grouping
        // columns in step through its own replacement.
        if constexpr (std::is_same_v<decltype(in_node->TakeOperand()), AENamedRelationalExprPtr>)
        {
            // Which branch is compiled depends on the pointer type the node's TakeOperand returns:
            // nodes that hold a named relation need the replacement converted first.
            in_node->ReplaceOperand(ToNamed(std::move(replacement)));
        }
        else
        {
            in_node->ReplaceOperand(std::move(replacement));
        }
        return IsTable(in_node->GetOperand());
    }

    // Both sides are passed down even if the left one does not become a table, because the right
    // one can still gain from it. The result is true when both are tables, which is what the join
    // and set operation classes assert.
    bool AERelationalExprHandler::PassdownOperands(AERelationalExpr* io_node)
    {
        KELVO_ASSERT(io_node);
        AEBinaryRelationalExpr* node = io_node->GetAsBinaryRelationalExpr();
        KELVO_ASSERT(node->GetLeftOperand());
        KELVO_ASSERT(node->GetRightOperand());
        if (!IsTable(node->GetLeftOperand()))
        {
            if (AERelationalExprPtr replacement = PassdownChild(node->GetLeftOperand(), m_factory))
            {
                AERelationalExprPtr old = node->TakeLeftOperand();
                node->SetLeftOperand(std::move(replacement));
            }
        }
        if (!IsTable(node->GetRightOperand()))
        {
            // The new operand is in its slot before the old one is deleted at the end of this
            // block.
            if (AERelationalExprPtr replacement = PassdownChild(node->GetRightOperand(), m_factory))
            {
                AERelationalExprPtr old = node->TakeRightOperand();
                node->SetRightOperand(std::move(replacement));
            }
        }
        return IsTable(node->GetLeftOperand()) && IsTable(node->GetRightOperand());
    }

    void AERelationalExprHandler::VisitAggregate(AEAggregate* io_node)
    {
        // PassdownOperand also accepts a dummy table, over which there is no result set to
        // aggregate.
        if (!PassdownOperand(io_node, m_factory) || IsDummyTable(io_node->GetOperand()))
        {
            return;
        }
        KELVO_ASSERT(AE_NT_RX_TABLE == io_node->GetOperand()->GetNodeType());
        if (nullptr == m_factory)
        {
            return;
        }
        const Support::SharedPtr<DSIExtResultSet> result =
            Offer(m_factory->MakeAggregationHandler(AEGetAsTable(io_node->GetOperand())->GetTable()), io_node);
        if (result.IsNull())
        {
            return;
        }
        KELVO_ASSERT(!m_result);
        // The table must exist before AEReplaceProxyColumns can be given it as the new target. The
        // aggregate node itself is still alive at that point, but its operand is already gone.
        CreateAggregateTable(io_node, result);
        AEReplaceProxyColumns(io_node, m_result->GetAsNamedRelationalExpr());
    }

    // Takes the operand out of the aggregate and deletes it on return, so this may run only once
    // the data engine has accepted the aggregation.
    void AERelationalExprHandler::CreateAggregateTable(AEAggregate* io_node, const Support::SharedPtr<DSIExtResultSet>& in_table)
    {
        std::unique_ptr<AETable> table = std::make_unique<AETable>(in_table);
        AERelationalExprPtr oldTable = io_node->TakeOperand();
        KELVO_ASSERT(oldTable->IsNamedRelationalExpr());
        const AEValueList* groupingList = io_node->GetGroupingList();
        // The result set carries the data engine's own column names. If the operand was renamed,
        // the grouping columns have to keep the names the query uses for them.
        if (oldTable->GetAsNamedRelationalExpr()->HasOverridingColumnNames() && (nullptr != groupingList) &&
            (0 < groupingList->GetSize()))
        {
            const std::uint16_t groupingCount =
                Support::NumericCast<std::uint16_t>(groupingList->GetSize(), __func__, __FILE__, __LINE__);
            std::vector<Support::kelvo_wstring> names(table->GetColumnCount());
            for (std::uint16_t position = 0; position < names.size(); ++position)
            {
                // Grouping columns come first in the result. With 2 grouping columns and 3 result
                // columns, positions 0 and 1 are named from the grouping list and position 2 keeps
                // the result set's name.
                names[position] = (position < groupingCount) ? groupingList->GetElement(position)->GetName()
                                                             : table->GetColumn(position)->GetName();
            }
            table->OverrideColumnNames(names);
        }
        m_result = std::move(table);
    }

    void AERelationalExprHandler::VisitCommonTableExpr(AECommonTableExpr* io_node)
    {
        KELVO_ASSERT(io_node);
        AENamedRelationalExpr* definition = io_node->GetReference().GetDefinition();
        KELVO_ASSERT(definition);
        // Every reference copies its definition, and a definition may read earlier ones more
        // than once: the copies of a chain grow exponentially with its length.
        const std::size_t copyNodes = CountNodes(definition);
        // The first test keeps the subtraction in the second from wrapping below zero. With a
        // limit of 100 and 70 nodes already copied, a definition of 30 nodes passes (70 > 70 is
        // false) and one of 31 is refused (70 > 69). The check comes before the copy, so a refused
        // one is not even built.
        if ((copyNodes > AE_MAX_CTE_COPY_NODES) || (m_budget->m_nodesCopied > AE_MAX_CTE_COPY_NODES - copyNodes))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_MAX_TABLES_IN_SELECT_EXCEEDED),
                std::vector<Support::LocalizableString>{Support::LocalizableString(
                    Support::kelvo_wstring(std::to_string(AE_MAX_CTE_COPY_NODES)))});
        }
        AERelationalExprPtr copy = AETreeManipulator::CloneCommonTableExpr(io_node);
        // The count goes up through the shared pointer, so copies made in other handlers of the
        // same tree add to the same total.
        m_budget->m_nodesCopied += copyNodes;
        AENamedRelationalExpr* named = copy->GetAsNamedRelationalExpr();
        // The copy takes over the correlation of this reference, not of the definition: two
        // references to one definition can have different names in the query.
        named->OverrideCorrelationSpec(io_node);
        AEUpdateColumns(io_node, named);
        // A reference is replaced whether or not there is a factory, so no data engine is needed
        // for this step.
        m_result = std::move(copy);
    }

    void AERelationalExprHandler::VisitCommonTableExprScope(AECommonTableExprScope* io_node)
    {
        KELVO_ASSERT(io_node);
        AEWithClause* clause = io_node->GetLeftOperand();
        KELVO_ASSERT(clause);
        // Definitions first, in order: a later reference copies the passed-down definition.
        for (std::size_t index = 0; index < clause->GetSize(); ++index)
        {
            // The definition is replaced inside the clause under its old correlation, so that the
            // references which copy it later get the passed-down form.
            AENamedRelationalExpr* definition = clause->GetElement(index);
            AERelationalExprPtr replacement = PassdownChild(definition, m_factory);
            if (!replacement)
            {
                continue;
            }
            AENamedRelationalExprPtr named = ToNamed(std::move(replacement));
            named->OverrideCorrelationSpec(definition);
            // The old definition is held until the end of this pass of the loop, since its
            // correlation is read just before.
            AENamedRelationalExprPtr old = clause->ReplaceNode(index, std::move(named));
        }

        AERelationalExpr* query = io_node->GetRightOperand();
        KELVO_ASSERT(query);
        if (!IsTable(query) && !IsDummyTable(query))
        {
            AERelationalExprPtr replacement = PassdownChild(query, m_factory);
            if (!replacement)
            {
                return;
            }
            AERelationalExprPtr old = io_node->TakeRightOperand();
            io_node->SetRightOperand(std::move(replacement));
            old.reset();
            // A query that was replaced but is not a table stays under the scope, which remains in
            // the tree with its new right operand.
            if (!IsTable(io_node->GetRightOperand()))
            {
                return;
            }
        }
        // The query is a table or dummy table now and reads no definition any more, so it takes
        // the place of the whole scope.
        m_result = io_node->TakeRightOperand();
    }

    void AERelationalExprHandler::VisitCrossJoin(AECrossJoin* io_node)
    {
        // The operands are passed down first even without a factory, because sub-queries and
        // common table references below still have to be rewritten.
        if (!PassdownOperands(io_node) || (nullptr == m_factory))
        {
            return;
        }
        m_result = AEPassdownJoin(m_factory).Passdown(io_node);
    }

    void AERelationalExprHandler::VisitDistinct(AEDistinct* io_node)
    {
        // The second test is not redundant: PassdownOperand also returns true for a dummy table,
        // which cannot be read as a table below.
        if (!PassdownOperand(io_node, m_factory) || !IsTable(io_node->GetOperand()) || (nullptr == m_factory))
        {
            return;
        }
        AETable* operand = AEGetAsTable(io_node->GetOperand());
        const Support::SharedPtr<DSIExtResultSet> result = Offer(m_factory->MakeDistinctHandler(), io_node);
        if (!result.IsNull())
        {
            // The operand is passed along so that the new table can carry on its names; it still
            // belongs to the node, which the caller deletes later.
            m_result = std::make_unique<AETable>(result, operand, AEPassdownDescriptor{});
        }
    }

    void AERelationalExprHandler::VisitExcept(AEExcept* io_node)
    {
        if (!PassdownOperands(io_node) || (nullptr == m_factory))
        {
            return;
        }
        m_result = AEPassdownExcept(m_factory).Passdown(io_node);
    }

    void AERelationalExprHandler::VisitIntersect(AEIntersect* io_node)
    {
        if (!PassdownOperands(io_node) || (nullptr == m_factory))
        {
            return;
        }
        m_result = AEPassdownIntersect(m_factory).Passdown(io_node);
    }

    void AERelationalExprHandler::VisitJoin(AEJoin* io_node)
    {
        // Sub-queries in the condition are rewritten before the join is offered, so the join
        // handler sees the condition in its final form. This happens even if the operands do not
        // become tables.
        if (nullptr != io_node->GetJoinCond())
        {
            PassdownSubQueries(io_node->GetJoinCond(), m_factory);
        }
        if (!PassdownOperands(io_node) || (nullptr == m_factory))
        {
            return;
        }
        m_result = AEPassdownJoin(m_factory).Passdown(io_node);
    }

    void AERelationalExprHandler::VisitPivot(AEPivot* io_node)
    {
        if (PassdownOperand(io_node, m_factory) && IsTable(io_node->GetOperand()) && (nullptr != m_factory))
        {
            const Support::SharedPtr<DSIExtResultSet> result =
                Offer(m_factory->MakePivotHandler(AEGetAsTable(io_node->GetOperand())->GetTable()), io_node);
            if (!result.IsNull())
            {
                KELVO_ASSERT(!m_result);
                std::unique_ptr<AETable> table = std::make_unique<AETable>(result);
                // The pivot is still alive here, so the references to it can be moved to the table
                // before the caller deletes it.
                AEUpdateColumns(io_node, table.get());
                m_result = std::move(table);
                return;
            }
        }
        // Otherwise the pivot becomes an aggregation of CASE expressions in a derived table,
        // which takes its place (deleting it) and is offered in turn.
        std::unique_ptr<AESubQuery> derived = AETreeManipulator::BuildPivotAggregate(io_node);
        // The pivot node is gone by now and must not be used. The derived table is offered like
        // any other sub-query; if nothing replaces it, it becomes the result itself, so visiting a
        // pivot ends with a replacement either way.
        AERelationalExprPtr replacement = PassdownChild(derived.get(), m_factory);
        m_result = replacement ? std::move(replacement) : AERelationalExprPtr(std::move(derived));
    }

    void AERelationalExprHandler::VisitProject(AEProject* io_node)
    {
        PassdownSubQueries(io_node->GetProjectionList(), m_factory);
        if (!PassdownOperand(io_node, m_factory) || (nullptr == m_factory))
        {
            return;
        }
        // The operand is a table or a dummy table here, as PassdownOperand returned true. A
        // projection over a dummy table, as in SELECT 1 without FROM, reads no rows from a table
        // and has a handler of its own.
        AERelationalExpr* operand = io_node->GetOperand();
        std::unique_ptr<PassdownProjectionHandler> handler;
        if (IsTable(operand))
        {
            handler = m_factory->MakeProjectionHandler(AEGetAsTable(operand)->GetTable());
        }
        else
        {
            KELVO_ASSERT_MSG(IsDummyTable(operand), "Invalid enum value %lld", static_cast<long long>(operand->GetNodeType()));
            handler = m_factory->MakeConstantProjectionHandler();
        }
        if (handler)
        {
            // Unlike the other handlers, this one returns the replacement expression itself and
            // not a result set, so no table is built here.
            m_result = handler->Passdown(io_node);
        }
    }

    void AERelationalExprHandler::VisitSelect(AESelect* io_node)
    {
        if (nullptr != io_node->GetSelectCond())
        {
            PassdownSubQueries(io_node->GetSelectCond(), m_factory);
        }
        // A selection over no table (a query without FROM) has nothing to offer.
        if (!PassdownOperand(io_node, m_factory) || !IsTable(io_node->GetOperand()) || (nullptr == m_factory))
        {
            return;
        }
        AETable* operand = AEGetAsTable(io_node->GetOperand());
        std::unique_ptr<PassdownConditionHandler> handler = m_factory->MakeFilterHandler(operand->GetTable());
        if (!handler)
        {
            return;
        }
        // The condition is taken off the node so that the filter can consume the clauses it passes
        // down. Each way out below must either put the rest back or replace the selection.
        AEBooleanExprPtr condition = io_node->TakeSelectCond();
        Support::SharedPtr<DSIExtResultSet> result;
        try
        {
            result = AEPassdownFilter(handler.get()).Passdown(condition);
        }
        catch (...)
        {
            // The selection keeps what is left of its condition; the statement fails anyway,
            // but the tree stays whole for whoever deletes it.
            if (condition)
            {
                io_node->SetSelectCond(std::move(condition));
            }
            throw;
        }
        handler.reset();
        if (!result.IsNull())
        {
            // The operand keeps its node and changes its result set, so the columns that name it
            // stay valid.
            operand->SetTable(result);
        }
        // If a = 1 is accepted from a = 1 AND b = 2, the selection stays in the tree with b = 2
        // over the filtered table. If both are accepted, the selection has no purpose left and its
        // operand replaces it.
        if (condition)
        {
            io_node->SetSelectCond(std::move(condition));
            return;
        }
        KELVO_ASSERT(!m_result);
        m_result = io_node->TakeOperand();
    }

    void AERelationalExprHandler::VisitSubQuery(AESubQuery* io_node)
    {
        // Only derived tables of the kinds the data engine may see are offered; the rest are
        // walked for the rewrites that need no data engine.
        const bool offered = !io_node->IsCorrelated() &&
                             (io_node->IsScopeKindOne() || io_node->IsScopeKindTwo() || io_node->IsInPivotClause());
        // Without an offer the factory is withheld from the operand. A sub-query whose operand is
        // a table anyway still goes on and is replaced by that table.
        if (!PassdownOperand(io_node, offered ? m_factory : nullptr) || !IsTable(io_node->GetOperand()))
        {
            return;
        }
        AETable* table = AEGetAsTable(io_node->GetOperand());
        // The table takes the sub-query's correlation, because the enclosing query knows these
        // rows by that name.
        table->OverrideCorrelationSpec(io_node);
        AERelationalExprPtr taken = io_node->TakeOperand();
        // The table is owned by the local pointer now and the sub-query still exists, so the
        // references can be moved from one to the other.
        AEUpdateColumns(io_node, table);
        m_result = std::move(taken);
    }

    // A table is the form the other visits work towards; with no result set here, it stays as it
    // is.
    void AERelationalExprHandler::VisitTable(AETable* /* io_node */)
    {
    }

    void AERelationalExprHandler::VisitTableConstructor(AETableConstructor* io_node)
    {
        for (std::uint32_t index = 0; index < io_node->GetChildCount(); ++index)
        {
            // Child slots may be empty, and PassdownSubQueries asserts a node, so null is skipped.
            if (AENode* row = io_node->GetChild(index))
            {
                PassdownSubQueries(row, m_factory);
            }
        }
    }

    void AERelationalExprHandler::VisitTop(AETop* io_node)
    {
        if (!PassdownOperand(io_node, m_factory) || !IsTable(io_node->GetOperand()) || (nullptr == m_factory))
        {
            return;
        }
        AETable* operand = AEGetAsTable(io_node->GetOperand());
        const Support::SharedPtr<DSIExtResultSet> result = Offer(m_factory->MakeTopHandler(operand->GetTable()), io_node);
        if (!result.IsNull())
        {
            m_result = std::make_unique<AETable>(result, operand, AEPassdownDescriptor{});
        }
    }

    void AERelationalExprHandler::VisitTopNSort(AETopNSort* io_node)
    {
        // Splits the node into a sort and a row limit and offers them one after the other, so the
        // data engine can take the sort even if it declines the limit.
        if (!PassdownOperand(io_node, m_factory) || !IsTable(io_node->GetOperand()))
        {
            return;
        }
        // The operand is a table already, so the second PassdownOperand inside VisitSort returns
        // at once. If the sort is declined, the combined node stays as it was.
        VisitSort(io_node);
        if (!m_result)
        {
            return;
        }
        // The sorted table has to leave m_result before VisitTop runs; otherwise the test after
        // that call would take the sort's result for the limit's.
        AERelationalExprPtr sorted = std::move(m_result);
        std::unique_ptr<AETop> top = io_node->GetSkipExpr().IsNull()
                                         ? std::make_unique<AETop>(std::move(sorted), io_node->GetRowCountExpr(), io_node->IsPercent())
                                         : std::make_unique<AETop>(std::move(sorted), io_node->GetSkipExpr(), io_node->GetRowCountExpr());
        VisitTop(top.get());
        if (!m_result)
        {
            // The sort was taken but the limit was not: the limit remains as a node over the
            // sorted table. If the limit is taken too, the temporary node is deleted on return.
            m_result = std::move(top);
        }
    }

    void AERelationalExprHandler::VisitUnion(AEUnion* io_node)
    {
        if (!PassdownOperands(io_node) || (nullptr == m_factory))
        {
            return;
        }
        m_result = AEPassdownUnion(m_factory).Passdown(io_node);
    }

    void AERelationalExprHandler::VisitNativeRelationalExpr(AENativeRelationalExpr* io_node)
    {
        if (nullptr == m_factory)
        {
            return;
        }
        // Parameter values cannot be read while operations are passed down.
        if (0 < io_node->GetChildCount())
        {
            // The parameter list is read just for a node that has children. One parameter anywhere
            // in it is enough to leave the whole expression in the tree.
            const AEValueList* parameters = io_node->GetParamList();
            for (std::size_t index = 0; index < parameters->GetSize(); ++index)
            {
                if (parameters->GetElement(index)->ContainsParameter())
                {
                    return;
                }
            }
        }
        Support::SharedPtr<DSIExtResultSet> result;
        {
            std::unique_ptr<PassdownNativeHandler> handler = m_factory->MakeNativeRelationalHandler();
            if (!handler)
            {
                return;
            }
            result = handler->Passdown(io_node);
        }
        if (!result.IsNull())
        {
            m_result = std::make_unique<AETable>(result);
        }
    }

    void AERelationalExprHandler::VisitSort(AESort* io_node)
    {
        if (!PassdownOperand(io_node, m_factory) || !IsTable(io_node->GetOperand()) || (nullptr == m_factory))
        {
            return;
        }
        AETable* operand = AEGetAsTable(io_node->GetOperand());
        Support::SharedPtr<DSIExtResultSet> result;
        // The handler reports through this variable how the rows come back. The value is stored in
        // the table's descriptor further down, unless it is 1, which counts as a refusal.
        std::int32_t status = -1;
        {
            std::unique_ptr<PassdownSortHandler> handler = m_factory->MakeSortHandler(operand->GetTable());
            if (!handler)
            {
                return;
            }
            const std::uint16_t honoured = handler->Passdown(io_node, status);
            // Honouring some keys is not enough: with two sort keys and one honoured, rows equal
            // in the first key could come in the wrong order, and nothing above would sort them
            // again.
            if ((honoured != io_node->GetSortSpecs().size()) || (1 == status))
            {
                return;
            }
            result = handler->TakeResult();
        }
        if (result.IsNull())
        {
            return;
        }
        // The table records the order its rows come in: the status, then each key as its
        // column and direction.
        AEPassdownDescriptor descriptor;
        descriptor.m_kind = status;
        for (const AESortSpec& spec : io_node->GetSortSpecs())
        {
            // Each key adds two entries, so column 2 ascending followed by column 0 descending is
            // recorded as 2, 1, 0, 0.
            descriptor.m_entries.push_back(spec.m_columnNumber);
            descriptor.m_entries.push_back(spec.m_isAscending ? 1 : 0);
        }
        std::unique_ptr<AETable> table = std::make_unique<AETable>(result);
        table->SetPassdownDescriptor(descriptor);
        // This table is built from the result set alone, so the operand's correlation name and
        // column names have to be copied by hand for the query to find its columns.
        table->SetCorrelationName(operand->GetCorrelationName());
        if (operand->HasOverridingColumnNames())
        {
            std::vector<Support::kelvo_wstring> names;
            operand->GetOverridingColumnNames(names);
            // The list of names is made exactly as long as the new table has columns: surplus
            // names are cut off at the end, and missing ones are filled up with default strings.
            names.resize(table->GetColumnCount());
            table->OverrideColumnNames(names);
        }
        m_result = std::move(table);
    }

    void AERelationalExprHandler::VisitInsertionTable(AEInsertionTable* io_node)
    {
        for (std::uint32_t index = 0; index < io_node->GetChildCount(); ++index)
        {
            AENode* child = io_node->GetChild(index);
            // Sub-queries can be replaced in the value lists; children of other types are not
            // searched.
            if ((nullptr != child) && (AE_NT_VALUELIST == child->GetNodeType()))
            {
                PassdownSubQueries(child, m_factory);
            }
        }
    }

    void AERelationalExprHandler::VisitUnpivot(AEUnpivot* io_node)
    {
        if (!PassdownOperand(io_node, m_factory) || !IsTable(io_node->GetOperand()) || (nullptr == m_factory))
        {
            return;
        }
        const Support::SharedPtr<DSIExtResultSet> result =
            Offer(m_factory->MakeUnpivotHandler(AEGetAsTable(io_node->GetOperand())->GetTable()), io_node);
        if (!result.IsNull())
        {
            std::unique_ptr<AETable> table = std::make_unique<AETable>(result);
            // The references move to the new table while the unpivot node is still there to be
            // compared with.
            AEUpdateColumns(io_node, table.get());
            m_result = std::move(table);
        }
    }

    // Passes down the sub-queries of an expression tree in place. The factory may be null, in
    // which case the sub-queries are still walked for the rewrites that need no data engine.
    void PassdownSubQueries(AENode* in_node, PassdownHandlerFactory* in_factory)
    {
        KELVO_ASSERT(in_node);
        // Found first and offered afterwards: an offer replaces the sub-query in its parent,
        // which a walk in progress must not see.
        std::vector<AENode*> subQueries;
        AETreeWalker walker(in_node);
        while (walker.HasMore())
        {
            AENode* next = walker.GetNext();
            KELVO_ASSERT(next);
            if (IsSubQuery(next))
            {
                // Sub-queries nested inside this one are not collected. In x IN (SELECT ... WHERE
                // EXISTS (...)) the list holds just the outer one; the inner is reached when the
                // handler visits the outer query's selection. Collecting both could leave a
                // pointer in the list to a node that the first replacement had deleted.
                walker.SkipCurSubTree();
                subQueries.push_back(next);
            }
        }
        for (AENode* node : subQueries)
        {
            // The two kinds have no common entry point: one is a relational node standing in a
            // predicate, the other a value expression that wraps a query.
            if (AE_NT_RX_SUBQUERY == node->GetNodeType())
            {
                AEPassdownSubQuery(in_factory).Passdown(node->GetAsRelationalExpr()->GetAsSubQuery());
            }
            else
            {
                AEPassdownSubQuery(in_factory).Passdown(static_cast<AEValueSubQuery*>(node->GetAsValueExpr()));
            }
        }
    }
}
