/*
 * Walks into a statement by its kind and replaces the parts that a data engine can run. Relations
 * are given to AERelationalExprHandler and swapped for what it returns, while expressions are
 * searched for sub-queries by PassdownSubQueries. Searched DELETE, UPDATE and UPSERT go through
 * DoPassdown, which takes the search condition off the statement, offers it as a filter over the
 * target table and puts the rest back. The statement is changed in place, and a part that gets no
 * replacement stays in its slot.
 */
#include "SQLEngine/AEProcessor/AEOptimizer/AEPassdownOpOptimizer.h"

#include <utility>

#include "SQLEngine/AEProcessor/AEOptimizer/AEPassdownFilter.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AERelationalExprHandler.h"
#include "SQLEngine/AEProcessor/AEOptimizer/PassdownHandlerFactory.h"
#include "SQLEngine/AEProcessor/AETree/AENodeType.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEBooleanTrue.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProcedure.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AECreateTableAsSelect.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEInsert.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEMerge.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEQuery.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AESearchedStatements.h"
#include "SQLEngine/AEProcessor/AETree/Statement/AEWrappingStatements.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        /// The statement kind number that names no statement the engine passes down.
        constexpr int AE_NT_STMT_NO_PASSDOWN = 72;

        /// The replacement the handler gives for in_operand, or null.
        AERelationalExprPtr PassdownRelation(AERelationalExpr* in_operand, PassdownHandlerFactory* in_factory)
        {
            // Each relation gets a new handler, which starts with an empty result and its own
            // budget for copies of common table expressions.
            return AERelationalExprHandler(in_factory).Passdown(in_operand);
        }

        /// Passes down the relation in a statement's slot and puts a replacement in its place
        /// (the old relation is deleted).
        template <typename TTake, typename TSet>
        void ReplaceRelation(AERelationalExpr* in_relation, PassdownHandlerFactory* in_factory, TTake in_take, TSet in_set)
        {
            // A null replacement leaves the slot alone, though nodes inside the relation may have
            // been rewritten. Otherwise the old relation lives until the end of this block, when
            // the new one is in its slot; its operand may have been moved out to become the
            // replacement.
            if (AERelationalExprPtr replacement = PassdownRelation(in_relation, in_factory))
            {
                auto old = in_take();
                in_set(std::move(replacement));
            }
        }

        AESearchedSetStatement* AsSetStatement(AEStatement* in_statement)
        {
            return static_cast<AESearchedSetStatement*>(in_statement);
        }
    }

    AEPassdownOpOptimizer::AEPassdownOpOptimizer(PassdownHandlerFactory* in_factory) : m_factory(in_factory)
    {
    }

    void AEPassdownOpOptimizer::Optimize(AEStatement* io_node)
    {
        KELVO_ASSERT(io_node);
        const int type = io_node->GetNodeType();
        // Statement kinds run from 68 to 88, so 67 or 89 fails here. A kind in the range without a
        // case of its own reaches the default branch and is left unchanged.
        KELVO_ASSERT_MSG((68 <= type) && (type <= 88), "Invalid enum value %lld", static_cast<long long>(type));
        switch (type)
        {
            case AE_NT_STMT_QUERY:
            {
                AEQuery* query = static_cast<AEQuery*>(io_node);
                AEQueryOperation* operand = query->GetOperand();
                // The operand of a query may be missing or not relational; there is nothing to
                // hand to the handler then.
                if ((nullptr == operand) || !operand->IsRelationalExpr())
                {
                    return;
                }
                ReplaceRelation(operand->GetAsRelationalExpr(), m_factory, [query] { return query->TakeOperand(); },
                    [query](AERelationalExprPtr in_new) { query->SetOperand(std::move(in_new)); });
                return;
            }
            case AE_NT_STMT_CREATETABLEASSELECT:
            {
                AECreateTableAsSelect* create = static_cast<AECreateTableAsSelect*>(io_node);
                ReplaceRelation(create->GetOperand(), m_factory, [create] { return create->TakeOperand(); },
                    [create](AERelationalExprPtr in_new) { create->SetOperand(std::move(in_new)); });
                return;
            }
            case AE_NT_STMT_INSERT:
            {
                AEInsert* insert = static_cast<AEInsert*>(io_node);
                ReplaceRelation(insert->GetRightOperand(), m_factory, [insert] { return insert->TakeRightOperand(); },
                    [insert](AERelationalExprPtr in_new) { insert->SetRightOperand(std::move(in_new)); });
                return;
            }
            case AE_NT_STMT_MERGE:
            {
                // The source is a relation and is replaced as a whole; the condition, the SET
                // clauses and the inserted values are expressions, in which only sub-queries are
                // replaced.
                AEMerge* merge = static_cast<AEMerge*>(io_node);
                ReplaceRelation(merge->GetSource(), m_factory, [merge] { return merge->TakeSecondOperand(); },
                    [merge](AERelationalExprPtr in_new) { merge->SetSecondOperand(std::move(in_new)); });
                PassdownSubQueries(merge->GetCondition(), m_factory);
                PassdownSubQueries(merge->GetSetClauses(), m_factory);
                PassdownSubQueries(merge->GetInsertValues(), m_factory);
                return;
            }
            case AE_NT_STMT_MODIFIEDROWS:
                // This kind wraps another statement, so the same pass runs on the wrapped one.
                Optimize(static_cast<AEModifiedRows*>(io_node)->GetRightOperand());
                return;
            case AE_NT_STMT_PROCEDURECALL:
            {
                AEProcedure* procedure = static_cast<AEProcedureCall*>(io_node)->GetOperand();
                if ((nullptr != procedure) && procedure->HasArguments())
                {
                    PassdownSubQueries(procedure->GetArguments(), m_factory);
                }
                return;
            }
            case AE_NT_STMT_SEARCHEDDELETE:
                // The condition is child 1 of a DELETE but child 2 of an UPDATE or UPSERT. Its
                // type is read here, while the statement still holds it.
                DoPassdown(io_node, io_node->GetChild(1)->GetNodeType(), type);
                return;
            case AE_NT_STMT_SEARCHEDUPDATE:
            case AE_NT_STMT_SEARCHEDUPSERT:
                DoPassdown(io_node, io_node->GetChild(2)->GetNodeType(), type);
                return;
            case AE_NT_STMT_NO_PASSDOWN:
                SETHROW_INVALID_OPR("Optimize");
            default:
                return;
        }
    }

    void AEPassdownOpOptimizer::DoPassdown(AEStatement* io_statement, int in_conditionType, int in_statementType)
    {
        // No WHERE clause: nothing to offer.
        if (AE_NT_BX_BOOLEAN_TRUE == in_conditionType)
        {
            return;
        }
        AETable* target = static_cast<AETable*>(io_statement->GetChild(0));
        const bool isDelete = (AE_NT_STMT_SEARCHEDDELETE == in_statementType);
        KELVO_ASSERT(isDelete || (AE_NT_STMT_SEARCHEDUPDATE == in_statementType) || (AE_NT_STMT_SEARCHEDUPSERT == in_statementType));
        // The condition belongs to this method from here until putBack, because the filter
        // consumes it through the owning pointer.
        AEBooleanExprPtr searchCond = isDelete ? static_cast<AESearchedDelete*>(io_statement)->TakeRightOperand()
                                               : AsSetStatement(io_statement)->TakeThirdOperand();
        KELVO_ASSERT(searchCond);

        // Whatever happens below, the statement gets its condition back (or TRUE when the data
        // engine took all of it), so the tree stays whole.
        auto putBack = [&]() {
            if (!searchCond)
            {
                searchCond.reset(new AEBooleanTrue());
            }
            if (isDelete)
            {
                static_cast<AESearchedDelete*>(io_statement)->SetRightOperand(std::move(searchCond));
            }
            else
            {
                AsSetStatement(io_statement)->SetThirdOperand(std::move(searchCond));
            }
        };
        try
        {
            // Sub-queries come first, so the data engine is offered a condition in which they are
            // already rewritten. This can throw, for instance when common table expressions exceed
            // their copy limit, so it has to stand inside the try.
            PassdownSubQueries(searchCond.get(), m_factory);
            if (nullptr != m_factory)
            {
                if (std::unique_ptr<PassdownConditionHandler> handler = m_factory->MakeFilterHandler(target->GetTable()))
                {
                    Support::SharedPtr<DSIExtResultSet> result = AEPassdownFilter(handler.get()).Passdown(searchCond);
                    handler.reset();
                    // If only a = 1 is accepted from WHERE a = 1 AND b = 2, the target reads the
                    // filtered rows and searchCond keeps b = 2. If both are accepted, searchCond
                    // is null and putBack stores TRUE.
                    if (!result.IsNull())
                    {
                        // The statement now works on the rows the data engine filtered.
                        target->SetTable(result);
                    }
                    else
                    {
                        // A refusal must leave a condition behind: putBack would otherwise store
                        // TRUE, and the statement would apply to all rows of the target.
                        KELVO_ASSERT(searchCond);
                    }
                }
            }
        }
        catch (...)
        {
            putBack();
            throw;
        }
        putBack();
        // A DELETE has no SET clauses. The condition is back on the statement by now, so a failure
        // in here needs no repair.
        if (!isDelete)
        {
            PassdownSubQueries(AsSetStatement(io_statement)->GetSetClauses(), m_factory);
        }
    }
}
