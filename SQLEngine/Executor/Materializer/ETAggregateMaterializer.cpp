/*
 * Turns a logical aggregate node into its execution node by one of three plans. Without grouping
 * keys the input feeds an ETAggregation directly. With keys, a projection is put under the node
 * and the aggregate list is rewritten to read it through proxy columns; the rows then go to an
 * ETHashAggregation, or through a sort and a distinct step to a grouped ETAggregation. The logical
 * node is changed in place, so the order of steps matters: the projection is inserted first, and
 * the proxies are pointed at their source before the aggregate list is materialized.
 */
#include "SQLEngine/Executor/Materializer/ETAggregateMaterializer.h"

#include <sqlext.h>

#include <vector>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/IColumns.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtExecutorContext.h"
#include "SQLEngine/Executor/ETree/Relational/ETAggregation.h"
#include "SQLEngine/Executor/ETree/Relational/ETDistinctMove.h"
#include "SQLEngine/Executor/Materializer/ETMaterializer.h"
#include "SQLEngine/Executor/Materializer/ETMaterializerUtils.h"
#include "SQLEngine/Executor/Materializer/ETPushDownContainer.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* AGGREGATE_NAMESPACE = "Kelvo::SQLEngine";
        constexpr const char* AGGREGATE_CLASS = "ETAggregateMaterializer";

        /// Appends the expression to the projection list and gives a proxy column that reads
        /// it there; the relation is set once the projection is in place.
        AEValueExprPtr CreateProxyExpr(AEValueList& io_projList, const AEValueExprPtr& in_valueExpr, const Support::SharedPtr<AEQueryScope>& in_scope)
        {
            KELVO_ASSERT_MSG(!in_valueExpr.IsNull(), "!in_valueExpr.IsNull()");
            // The position in the projection list is also the column number the proxy reads, and
            // it is narrowed to 16 bits below, hence the assertion on its range.
            const std::size_t index = io_projList.AddValue(in_valueExpr);
            KELVO_ASSERT_MSG(index <= SE_MAX_COLUMN_NUMBER, "index <= SE_MAX_COLUMN_NUMBER");
            return AEValueExprPtr(new AEProxyColumn(in_valueExpr, in_scope, nullptr, static_cast<std::uint16_t>(index)));
        }

        /// The projection under the grouping: the operand of every aggregate function that
        /// reads columns and every other entry of the list (the grouping expressions first),
        /// each replaced in the list by a proxy column. An aggregate over constants and
        /// COUNT(*) keep what they have.
        std::unique_ptr<AEValueList> CreateProjListFromAggrList(AEValueList& io_aggrList, const Support::SharedPtr<AEQueryScope>& in_groupQs)
        {
            // Entries are added in list order, so the grouping expressions take the first
            // projection columns, which MaterializeAggrInput relies on for its key positions. For
            // the list a, SUM(b), COUNT(*) the projection is a, b, and the list becomes proxy of
            // a, SUM(proxy of b), COUNT(*).
            auto projList = std::make_unique<AEValueList>();
            for (std::size_t i = 0; i < io_aggrList.GetSize(); ++i)
            {
                AEValueExpr* expr = io_aggrList.GetElement(i);
                KELVO_ASSERT_MSG(nullptr != expr, "expr");
                switch (expr->GetNodeType())
                {
                    case AE_NT_VX_AGGR_FN:
                    {
                        Support::SharedPtr<AEQueryScope> scope;
                        AESemantics::FindUniqueQueryScope(scope, expr, true);
                        if (scope.IsNull())
                        {
                            break;
                        }
                        AEAggrFunction* aggrFn = expr->GetAsAggrFunction();
                        KELVO_ASSERT_MSG(nullptr != aggrFn, "aggrFn");
                        // The function node stays in the aggregate list and only its operand moves
                        // down, so the aggregate is still computed above the projection while its
                        // argument is computed inside it.
                        AEValueExprPtr operand = aggrFn->TakeOperand();
                        aggrFn->SetOperand(CreateProxyExpr(*projList, operand, in_groupQs));
                        break;
                    }
                    case AE_NT_VX_COUNTSTAR:
                        break;
                    default:
                    {
                        Support::SharedPtr<AEQueryScope> scope;
                        AESemantics::FindUniqueQueryScope(scope, expr, true);
                        // A grouping expression over constants alone belongs to no scope.
                        KELVO_ASSERT_MSG(scope.IsNull() || (scope.Get() == in_groupQs.Get()),
                                         "AESemantics::FindUniqueQueryScope(*expr, true).Get() == &in_groupQs");
                        // The holder is taken while the list still has the expression. ReplaceNode
                        // then fills the same slot with the proxy, so the entries keep their
                        // positions.
                        const AEValueExprPtr whole(expr);
                        io_aggrList.ReplaceNode(i, CreateProxyExpr(*projList, whole, in_groupQs));
                        break;
                    }
                }
            }
            return projList;
        }

        /// Takes the node's operand and puts the projection over it in its place.
        void InsertProjection(AEAggregate& io_node, std::unique_ptr<AEValueList> in_projList)
        {
            // The old operand is taken out first because the new projection becomes its owner, and
            // the node in turn owns the projection.
            AERelationalExprPtr operand = io_node.TakeOperand();
            io_node.SetOperand(std::make_unique<AEProject>(std::move(operand), std::move(in_projList)));
        }

        /// True when no grouping key can carry long data.
        bool NoKeyIsLongData(AEAggregate& in_node)
        {
            // The list is used without a null check; Materialize takes the sorted path only after
            // it has found at least one key.
            AEValueList* keys = in_node.GetGroupingList();
            for (std::size_t i = 0; i < keys->GetSize(); ++i)
            {
                if (keys->GetElement(i)->GetMetadata()->IsLOBType())
                {
                    return false;
                }
            }
            return true;
        }

        /// The data engine's own checks of a hashed grouping key: the value type, then the
        /// key column.
        bool TypeMayBeHashed(std::int16_t in_sqlType)
        {
            // SQL_REAL passes here and is left to the approximate numeric test in
            // KeyColumnMayBeHashed.
            return (SQL_FLOAT != in_sqlType) && (SQL_DOUBLE != in_sqlType);
        }

        bool KeyColumnMayBeHashed(const AEValueExpr& in_key)
        {
            const Support::SqlTypeMetadata* type = in_key.GetMetadata();
            if ((0 != type->GetCustomTypeFlag()) || type->IsApproximateNumericType())
            {
                return false;
            }
            if (type->IsAnyCharacterType())
            {
                // Equal keys must hash alike: the collation has to give sort keys for them.
                const DSI::DSIColumnMetadata* column = in_key.GetColumnMetadata();
                Support::SharedPtr<DSI::ICollation> collation =
                    (nullptr != column) ? column->GetCollation() : Support::SharedPtr<DSI::ICollation>();
                // A character key without column metadata or without a collation is accepted; only
                // a collation that cannot create a sort key getter rules hashing out.
                return collation.IsNull() || collation->CanCreateSortKeyGetter(0, &in_key);
            }
            return true;
        }
    }

    ETAggregateMaterializer::ETAggregateMaterializer(ETMaterializer* in_materializer, IPushDownContainer* in_container) :
        m_materializer(in_materializer),
        m_container(in_container)
    {
        // Only the materializer is asserted; the container is handed on unchecked by
        // MaterializeOperand.
        KELVO_ASSERT_MSG(nullptr != in_materializer, "in_materializer");
    }

    std::unique_ptr<ETRelationalExpr> ETAggregateMaterializer::Materialize(AEAggregate* in_node)
    {
        KELVO_ASSERT_MSG(nullptr != in_node, "in_node");
        AEValueList* grouping = in_node->GetGroupingList();
        // Runs before the node is rewritten, so the error leaves the tree as it was. The 16-bit
        // key positions and group count used further down depend on this limit.
        if ((nullptr != grouping) && (grouping->GetSize() > SE_MAX_COLUMN_NUMBER))
        {
            // A tree made elsewhere than the builder may carry more keys than a row holds.
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_MAX_COLUMNS_IN_GROUP_BY_EXCEEDED));
        }
        std::unique_ptr<ETRelationalExpr> result;
        if ((nullptr == grouping) || (0 == grouping->GetSize()))
        {
            // With no keys there is nothing to sort or hash: no projection is inserted, and the
            // aggregate list is materialized as it stands, over the original operand.
            std::unique_ptr<ETRelationalExpr> input = MaterializeOperand(in_node->GetOperand());
            ETValueListPtr functions = m_materializer->MaterializeValueList(in_node->GetAggregateList());
            result = std::make_unique<ETAggregation>(
                std::move(input), std::move(functions), in_node->GetAggregateList(),
                &m_materializer->GetExecutorContext()->GetCancelFlag(), false);
        }
        else if (HasDistinctAggregation(in_node) || !GroupKeysAllowHashAggregation(in_node))
        {
            // The sorted plan serves both cases hashing is not used for: COUNT(DISTINCT x) under
            // any key, and a key such as a DOUBLE column under any aggregate.
            result = CreateETAggregation(in_node);
        }
        else
        {
            result = CreateETHashAggregation(in_node);
        }
        KELVO_ASSERT_MSG(nullptr != result, "!etAggr.IsNull()");
        // The logical node gets a plain pointer while ownership goes to the caller, so the pointer
        // is good only as long as the caller keeps the result alive.
        in_node->SetExecutionNode(result.get());
        return result;
    }

    bool ETAggregateMaterializer::HasDistinctAggregation(AEAggregate* in_node)
    {
        AEValueList* aggrList = in_node->GetAggregateList();
        KELVO_ASSERT_MSG(nullptr != aggrList, "aggrList");
        for (std::size_t i = 0; i < aggrList->GetSize(); ++i)
        {
            AEValueExpr* child = aggrList->GetElement(i);
            KELVO_ASSERT_MSG(nullptr != child, "child");
            // The node type is tested first because the list also holds grouping expressions and
            // COUNT(*), which must not be read as aggregate functions. One DISTINCT aggregate is
            // enough to send the whole node to the sorted plan.
            if ((AE_NT_VX_AGGR_FN == child->GetNodeType()) && (SE_SQ_DISTINCT == child->GetAsAggrFunction()->GetSetQuantifier()))
            {
                return true;
            }
        }
        return false;
    }

    bool ETAggregateMaterializer::GroupKeysAllowHashAggregation(AEAggregate* in_node)
    {
        AEValueList* keys = in_node->GetGroupingList();
        KELVO_ASSERT_MSG(nullptr != keys, "groupingList");
        for (std::size_t i = 0; i < keys->GetSize(); ++i)
        {
            AEValueExpr* key = keys->GetElement(i);
            // A single unsuitable key rules out hashing for the node. A key refused here is not
            // logged, unlike one refused by the column check below.
            if (!TypeMayBeHashed(key->GetMetadata()->GetSqlType()))
            {
                return false;
            }
            if (!KeyColumnMayBeHashed(*key))
            {
                Support::ILogger* log = m_materializer->GetLog();
                KELVO_LOG_INFO(log, AGGREGATE_NAMESPACE, AGGREGATE_CLASS, "%s",
                               "Hash Aggregation disabled due to sort key not meeting requirements on the column");
                if (nullptr != log)
                {
                    key->LogColumn(log);
                }
                return false;
            }
        }
        return true;
    }

    std::unique_ptr<ETRelationalExpr> ETAggregateMaterializer::MaterializeOperand(AERelationalExpr* in_operand)
    {
        // Each operand gets a container of its own, built over the one given to the constructor
        // and living only for this call.
        ETPushDownContainer container(m_container);
        return m_materializer->MaterializeRelationalExpr(in_operand, &container);
    }

    // Builds the input of the sorted plan. The logical operand becomes a sort over the projection
    // over the old operand, and its execution form is wrapped in a distinct step on the key
    // columns. Sorting puts rows with equal keys next to each other, so the rows of one group
    // arrive together.
    std::unique_ptr<ETRelationalExpr> ETAggregateMaterializer::MaterializeAggrInput(AEAggregate* in_node)
    {
        AEValueList* aeAggrList = in_node->GetAggregateList();
        KELVO_ASSERT_MSG(nullptr != aeAggrList, "aeAggrList");
        const Support::SharedPtr<AEQueryScope> scope = in_node->GetQueryScope();
        // No pass-down handler exists for this engine: the sorted projection stays here.
        const bool noLongData = NoKeyIsLongData(*in_node);
        // Has to precede the sort, whose column numbers refer to this projection and not to the
        // original operand.
        InsertProjection(*in_node, CreateProjListFromAggrList(*aeAggrList, scope));

        const std::size_t groupCount = in_node->GetGroupingList()->GetChildCount();
        KELVO_ASSERT_MSG(groupCount <= SE_MAX_COLUMN_NUMBER, "in_node.GetGroupingList()->GetChildCount() <= SE_MAX_COLUMN_NUMBER");
        std::vector<std::uint16_t> keyPositions;
        std::vector<AESortSpec> sortSpecs;
        // The keys are the leading projection columns, so two keys give positions 0 and 1 and a
        // sort on those two columns. The aggregate operands behind them take no part in the
        // ordering.
        for (std::uint16_t i = 0; i < groupCount; ++i)
        {
            keyPositions.push_back(i);
            sortSpecs.push_back(AESortSpec{i, true});
        }
        // The projection passes from the node to the sort, and the sort becomes the node's
        // operand. The pointer to the operand is fetched only after that, so that it refers to the
        // sort.
        AERelationalExprPtr project = in_node->TakeOperand();
        in_node->SetOperand(std::make_unique<AESort>(std::move(project), std::move(sortSpecs), 0));
        AERelationalExpr* aeOperand = in_node->GetOperand();
        KELVO_ASSERT_MSG(nullptr != aeOperand, "aeOperand");

        std::unique_ptr<ETRelationalExpr> input = MaterializeOperand(aeOperand);
        // Points the proxies at the sort for now; CreateETAggregation points them at the distinct
        // step before the aggregate list is materialized.
        ETMaterializerUtils::UpdateProxyColRefs(aeAggrList, aeOperand, *scope);

        std::unique_ptr<ETDistinctMove> groups =
            ETMaterializerUtils::MakeDistinctMove(*m_materializer, std::move(input), *aeOperand, std::move(keyPositions), noLongData);
        return groups;
    }

    std::unique_ptr<ETRelationalExpr> ETAggregateMaterializer::CreateETAggregation(AEAggregate* in_node)
    {
        std::unique_ptr<ETRelationalExpr> input = MaterializeAggrInput(in_node);
        KELVO_ASSERT_MSG(nullptr != input, "!dmNode.IsNull()");
        // MaterializeAggrInput always ends in the distinct step.
        auto* groups = static_cast<ETDistinctMove*>(input.get());
        AEValueList* aeAggrList = in_node->GetAggregateList();
        KELVO_ASSERT_MSG(nullptr != aeAggrList, "aeAggrList");
        // The aggregates read each row of a group through the distinct step, which keeps its
        // input on that row while it reports it.
        ETMaterializerUtils::UpdateProxyColRefs(aeAggrList, *in_node->GetOperand(), groups, *in_node->GetQueryScope());
        // Must follow the update of the proxies, so that the execution functions are built from
        // references to the distinct step.
        ETValueListPtr functions = m_materializer->MaterializeValueList(aeAggrList);
        auto aggregation = std::make_unique<ETAggregation>(
            std::move(input), std::move(functions), aeAggrList, &m_materializer->GetExecutorContext()->GetCancelFlag(), true);
        // The listener belongs to the aggregation, so it can be connected only once that exists.
        // The distinct step is now owned through the aggregation's input, and moving the owning
        // pointer did not move the object, so this plain pointer still holds.
        groups->SetRowListener(aggregation->GetRowListener());
        return aggregation;
    }

    // Builds the hashed plan, which needs no sort and no distinct step: the projected rows go
    // straight to the hash aggregation in the order they come.
    std::unique_ptr<ETRelationalExpr> ETAggregateMaterializer::CreateETHashAggregation(AEAggregate* in_node)
    {
        AEValueList* aeAggrList = in_node->GetAggregateList();
        KELVO_ASSERT_MSG(nullptr != aeAggrList, "aeAggrList");
        const Support::SharedPtr<AEQueryScope> scope = in_node->GetQueryScope();
        KELVO_ASSERT_MSG(!scope.IsNull(), "!queryScope.IsNull()");
        InsertProjection(*in_node, CreateProjListFromAggrList(*aeAggrList, scope));
        const std::size_t groupCount = in_node->GetGroupingList()->GetChildCount();
        AERelationalExpr* aeRelExpr = in_node->GetOperand();
        KELVO_ASSERT_MSG(nullptr != aeRelExpr, "aeRelExpr");

        // The proxies refer to the projection itself here, and they are set before the aggregate
        // list is materialized from them.
        ETMaterializerUtils::UpdateProxyColRefs(aeAggrList, aeRelExpr, *scope);
        std::unique_ptr<ETRelationalExpr> input = MaterializeOperand(aeRelExpr);
        ETValueListPtr functions = m_materializer->MaterializeValueList(aeAggrList);
        // The rows the table keeps: the grouping values, then the aggregates' results.
        std::unique_ptr<DSI::IColumns> stored = ETMaterializerUtils::MakeColumnList(*in_node);
        const Support::SharedPtr<DSIExtExecutorContext>& context = m_materializer->GetExecutorContext();
        // The group count tells how many leading columns are keys, matching the order of the
        // stored row. The node receives the address of the context's cancel flag, so the executor
        // context has to stay alive while the node uses it.
        return std::make_unique<ETHashAggregation>(
            std::move(input),
            std::move(functions),
            aeAggrList,
            std::move(stored),
            &context->GetCancelFlag(),
            context.Get(),
            static_cast<std::uint16_t>(groupCount));
    }
}
