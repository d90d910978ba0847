/*
 * Replaces a join of two data-engine tables by one table over the result set the data engine
 * produced for it. Both Passdown overloads ask the factory for a join handler, offer it the
 * condition and, on success, build the joined table and call ResolveColumns once for each operand,
 * so that references to either old table name the new one. A null return means the join was
 * declined and the caller keeps its node. The operands must be tables already, so they have to be
 * passed down before this class is called.
 */
#include "SQLEngine/AEProcessor/AEOptimizer/AEPassdownJoin.h"

#include <set>
#include <vector>

#include "SQLEngine/AEProcessor/AEOptimizer/AEOptimizerUtils.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEPassdownFilter.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PassdownHandlerFactory.h"
#include "SQLEngine/AEProcessor/AETree/AETreeWalker.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESelect.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/Common/SELogicErrorException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The names a join operand shows: its own when renamed, else its columns'.
        void AppendColumnNames(const AETable* in_table, std::vector<Support::kelvo_wstring>& io_names)
        {
            if (in_table->HasOverridingColumnNames())
            {
                // Read into a vector of its own and then appended, so that the left operand's
                // names already in io_names stay in front.
                std::vector<Support::kelvo_wstring> names;
                in_table->GetOverridingColumnNames(names);
                io_names.insert(io_names.end(), names.begin(), names.end());
                return;
            }
            for (std::uint16_t column = 0; column < in_table->GetColumnCount(); ++column)
            {
                io_names.push_back(in_table->GetColumn(column)->GetName());
            }
        }

        /// The table over the data engine's join; it shows the operands' names when either
        /// was renamed, else the data engine's.
        std::unique_ptr<AETable> CreateJoinTable(AETable* in_left, AETable* in_right, const Support::SharedPtr<DSIExtResultSet>& in_result)
        {
            std::unique_ptr<AETable> table = std::make_unique<AETable>(in_result);
            if (in_left->HasOverridingColumnNames() || in_right->HasOverridingColumnNames())
            {
                // One renamed operand is enough to list the names of both, left before right: a
                // left table renamed to (a, b) beside an unrenamed right one with the column id
                // gives a, b, id. This relies on the joined result set having the left columns
                // first.
                std::vector<Support::kelvo_wstring> names;
                AppendColumnNames(in_left, names);
                AppendColumnNames(in_right, names);
                table->OverrideColumnNames(names);
            }
            return table;
        }

        // Checks what both Passdown overloads rely on before they read the operands as tables:
        // children 0 and 1 of the node are its left and right operand.
        void RequireTableOperands(const AERelationalExpr* in_node)
        {
            KELVO_ASSERT(in_node->GetChild(0));
            KELVO_ASSERT(in_node->GetChild(1));
            KELVO_ASSERT(AE_NT_RX_TABLE == in_node->GetChild(0)->GetNodeType());
            KELVO_ASSERT(AE_NT_RX_TABLE == in_node->GetChild(1)->GetNodeType());
        }
    }

    AEPassdownJoin::AEPassdownJoin(PassdownHandlerFactory* in_factory) : m_factory(in_factory)
    {
        KELVO_ASSERT(in_factory);
    }

    AERelationalExprPtr AEPassdownJoin::Passdown(AECrossJoin* io_node)
    {
        KELVO_ASSERT(io_node);
        KELVO_ASSERT(io_node->GetNodeType() == AE_NT_RX_CROSSJOIN);
        RequireTableOperands(io_node);
        AETable* left = AEGetLeftOperandAsTable(io_node);
        AETable* right = AEGetRightOperandAsTable(io_node);
        Support::SharedPtr<DSIExtResultSet> result;
        {
            // A cross join is an inner join on TRUE, so it uses the same kind of handler and the
            // same filter as an inner join.
            std::unique_ptr<PassdownConditionHandler> handler = m_factory->MakeJoinHandler(left->GetTable(), right->GetTable(), AE_INNER_JOIN);
            if (!handler)
            {
                return nullptr;
            }
            // The filter may leave its condition behind. Whatever stays here is dropped at the end
            // of the block, which loses nothing, since TRUE removes no row.
            AEBooleanExprPtr always(new AEBooleanTrue());
            result = AEPassdownFilter(handler.get()).Passdown(always);
        }
        if (result.IsNull())
        {
            return nullptr;
        }
        std::unique_ptr<AETable> joinTable = CreateJoinTable(left, right, result);
        // References are told apart by the table node they name, so in a join of a table with
        // itself each operand still moves its own columns.
        ResolveColumns(left, joinTable.get());
        ResolveColumns(right, joinTable.get());
        return joinTable;
    }

    AERelationalExprPtr AEPassdownJoin::Passdown(AEJoin* io_node)
    {
        KELVO_ASSERT(io_node);
        RequireTableOperands(io_node);
        AETable* left = AEGetLeftOperandAsTable(io_node);
        AETable* right = AEGetRightOperandAsTable(io_node);
        Support::SharedPtr<DSIExtResultSet> result;
        {
            std::unique_ptr<PassdownConditionHandler> handler =
                m_factory->MakeJoinHandler(left->GetTable(), right->GetTable(), io_node->GetJoinType());
            if (!handler)
            {
                return nullptr;
            }
            // Either helper leaves the condition on the node when it returns null, so a declined
            // join can still be run from the tree as it stands.
            result = (AE_INNER_JOIN == io_node->GetJoinType()) ? PassdownInnerJoin(io_node, handler.get())
                                                                : PassdownOuterJoin(io_node, handler.get());
        }
        if (result.IsNull())
        {
            return nullptr;
        }
        std::unique_ptr<AETable> joinTable = CreateJoinTable(left, right, result);
        ResolveColumns(left, joinTable.get());
        ResolveColumns(right, joinTable.get());
        // PassdownOuterJoin removes the condition whenever it returns a result, so a condition
        // still present here belongs to an inner join. There, filtering the joined rows afterwards
        // keeps the same rows as testing them during the join.
        if (nullptr != io_node->GetJoinCond())
        {
            return PassdownJoinCond(io_node, std::move(joinTable));
        }
        return joinTable;
    }

    // The condition is taken off the node so that the filter can consume the clauses the handler
    // accepts. If only the first clause of a.x = b.x AND a.y = 1 is accepted, a.y = 1 goes back to
    // the node and is then offered over the joined table.
    Support::SharedPtr<DSIExtResultSet> AEPassdownJoin::PassdownInnerJoin(AEJoin* io_node, PassdownConditionHandler* in_joinHandler)
    {
        KELVO_ASSERT(AE_INNER_JOIN == io_node->GetJoinType());
        AEBooleanExprPtr condition = io_node->TakeJoinCond();
        Support::SharedPtr<DSIExtResultSet> result;
        try
        {
            result = AEPassdownFilter(in_joinHandler).Passdown(condition);
        }
        catch (...)
        {
            // A failure may come after some clauses were consumed, so the node gets back what is
            // left, if anything, before the exception goes on.
            if (condition)
            {
                io_node->SetJoinCond(std::move(condition));
            }
            throw;
        }
        // Without a result the condition must still be here, or the join would go on without it.
        KELVO_ASSERT(!result.IsNull() || condition);
        if (condition)
        {
            io_node->SetJoinCond(std::move(condition));
        }
        return result;
    }

    Support::SharedPtr<DSIExtResultSet> AEPassdownJoin::PassdownOuterJoin(AEJoin* io_node, PassdownConditionHandler* in_joinHandler)
    {
        KELVO_ASSERT(IsOuterJoin(io_node));
        // An outer join's condition decides which rows are padded with nulls, not which are
        // dropped: it is offered whole or not at all.
        if (!in_joinHandler->PassdownCondition(io_node->GetJoinCond()))
        {
            return Support::SharedPtr<DSIExtResultSet>();
        }
        Support::SharedPtr<DSIExtResultSet> result = in_joinHandler->TakeResult();
        if (!result.IsNull())
        {
            // Taking the condition off the node tells the caller that nothing is left to filter;
            // the expression is deleted at the end of this block. When the handler has no result,
            // the condition stays where it was.
            AEBooleanExprPtr taken = io_node->TakeJoinCond();
        }
        return result;
    }

    AERelationalExprPtr AEPassdownJoin::PassdownJoinCond(AEJoin* io_node, std::unique_ptr<AETable> in_table)
    {
        KELVO_ASSERT(io_node->GetJoinCond());
        KELVO_ASSERT(in_table);
        KELVO_ASSERT(!in_table->GetTable().IsNull());
        // The columns in the condition must name the joined table by now, so ResolveColumns has to
        // run for both operands before this method is called.
        std::unique_ptr<PassdownConditionHandler> filterHandler = m_factory->MakeFilterHandler(in_table->GetTable());
        AEBooleanExprPtr condition = io_node->TakeJoinCond();
        if (filterHandler)
        {
            Support::SharedPtr<DSIExtResultSet> result = AEPassdownFilter(filterHandler.get()).Passdown(condition);
            if (!result.IsNull())
            {
                // The table node stays the same and gets the filtered result set, so the column
                // references just moved to it remain valid.
                in_table->SetTable(result);
            }
        }
        if (condition)
        {
            return std::make_unique<AESelect>(std::move(in_table), std::move(condition));
        }
        return in_table;
    }

    void AEPassdownJoin::ResolveColumns(AETable* in_oldTable, AETable* in_newTable)
    {
        KELVO_ASSERT(in_oldTable);
        KELVO_ASSERT(in_newTable);
        const Support::SharedPtr<DSIExtResultSet> oldDsiTable = in_oldTable->GetTable();
        const Support::SharedPtr<DSIExtResultSet> newDsiTable = in_newTable->GetTable();
        KELVO_ASSERT(!oldDsiTable.IsNull());
        KELVO_ASSERT(!newDsiTable.IsNull());

        // Every reference first, then the moves: a move changes the old table's registry.
        std::vector<AEColumn*> columns;
        std::set<AEColumn*> seen;
        // The walk starts at the query root, not at the join, because expressions above the join
        // can name the old table too.
        AETreeWalker walker(AEFindQueryRoot(in_oldTable));
        while (walker.HasMore())
        {
            AENode* node = walker.GetNext();
            KELVO_ASSERT(node);
            if (AE_NT_VX_COLUMN != node->GetNodeType())
            {
                continue;
            }
            AEColumn* column = node->GetAsValueExpr()->GetAsColumn();
            KELVO_ASSERT(column);
            if ((column->GetNamedRelationalExpr() == in_oldTable) && seen.insert(column).second)
            {
                columns.push_back(column);
            }
        }
        // The registry may hold columns the walk has met already; the set lets each in once, so no
        // column is moved twice.
        for (AEColumn* column : in_oldTable->GetRegisteredColumns())
        {
            if (seen.insert(column).second)
            {
                columns.push_back(column);
            }
        }
        // All positions are checked before any column moves, so a refusal leaves them as
        // they were.
        std::vector<std::uint16_t> positions;
        positions.reserve(columns.size());
        for (AEColumn* column : columns)
        {
            // In a result set that puts the left operand's 3 columns first, column 1 of the right
            // operand would be reported as 4. The position is kept at the same index as its
            // column, which the moving loop depends on.
            const std::uint16_t position =
                newDsiTable->ResolveColumn(oldDsiTable, column->GetColumnInfo().GetColumnNumberInNamedRelationalExpr());
            if (SE_INVALID_COLUMN_NUMBER == position)
            {
                SETHROW_LOGIC_ERROR();
            }
            positions.push_back(position);
        }
        // Every column of the old table moves (its registry holds no other): the registry is
        // emptied at once rather than searched and shifted for each column's move, which was
        // quadratic in the references to the table. The new table's registry is grown first,
        // so that no move can fail once the old registry is gone.
        std::vector<AEColumn*>& newRegistry = in_newTable->GetRegisteredColumns();
        // With 2 columns registered and 3 to move, room is made for 5, so adding the moved ones
        // does not reallocate.
        newRegistry.reserve(newRegistry.size() + columns.size());
        in_oldTable->GetRegisteredColumns().clear();
        for (std::size_t index = 0; index < columns.size(); ++index)
        {
            columns[index]->SetNamedRelationalExpr(in_newTable);
            columns[index]->SetColumnNum(positions[index]);
        }
    }
}
