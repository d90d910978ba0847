#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "DSI/IColumn.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AEOptimizerUtils.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEPivot.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECase.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEProxyColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* PIVOT_REWRITE_UNIT = "AETreeManipulatorPivot";

        /// The kind of a derived table that stands where a PIVOT stood.
        constexpr std::int32_t PIVOT_SUBQUERY_SCOPE_KIND = 6;

        /// The aggregate an element of the pivot's aggregate list computes (an alias stands
        /// for its operand).
        const AEValueExpr* UnwrapAggregate(const AEValueExpr* in_element)
        {
            KELVO_ASSERT(in_element);
            if (AE_NT_VX_RENAME == in_element->GetNodeType())
            {
                const AEValueExpr* operand = static_cast<const AERename*>(in_element)->GetOperand();
                KELVO_ASSERT(operand);
                return operand;
            }
            return in_element;
        }

        const AEValueExpr* AggregateArgument(const AEValueExpr& in_aggregate)
        {
            KELVO_ASSERT(0 < in_aggregate.GetChildCount());
            const AENode* argument = in_aggregate.GetChild(0);
            KELVO_ASSERT(argument && argument->IsValueExpr());
            return argument->GetAsValueExpr();
        }

        /// Everything a statement can bring that the rewrite cannot carry out, refused before
        /// anything changes: an aggregate other than a set function over one value or a
        /// custom aggregate (COUNT(*) counts rows, and no value of a CASE can stand for a
        /// row) as FeatureNotSupported; an IN entry whose values do not pair with the FOR
        /// columns, a pivot without operand, a scope holding outputs already, a place the derived
        /// table cannot take as SEInvalidOperationException.
        void CheckPivotCanBeRewritten(const AEPivot& in_pivot, bool in_isPlacedHere)
        {
            if ((nullptr == in_pivot.GetOperand()) || (in_isPlacedHere && !AETreeManipulator::CanReplaceNodeIn(in_pivot.GetParent())))
            {
                PS_THROW_INVALID_OPR("ConvertPivotToAggregate", PIVOT_REWRITE_UNIT);
            }
            const AEValueList& aggregates = *in_pivot.GetAggregateList();
            for (std::size_t e = 0; e < aggregates.GetSize(); ++e)
            {
                const AENodeType kind = UnwrapAggregate(aggregates.GetElement(e))->GetNodeType();
                if ((AE_NT_VX_AGGR_FN != kind) && (AE_NT_VX_CUSTOM_AGGR_FN != kind))
                {
                    SETHROW_SQL_ERROR(SESqlError(SE_ERR_OPT_FEAT_NOT_IMPL));
                }
            }
            const std::size_t forCount = in_pivot.GetForList()->GetSize();
            const AEPivotColumnList& entries = *in_pivot.GetPivotColumnList();
            for (std::size_t h = 0; h < entries.GetSize(); ++h)
            {
                const AEValueList* values = entries.GetElement(h)->GetOperand();
                if ((nullptr == values) || (values->GetSize() != forCount))
                {
                    // The parser pairs them; a tree that does not would be read past its end.
                    PS_THROW_INVALID_OPR("ConvertPivotToAggregate", PIVOT_REWRITE_UNIT);
                }
            }
            const SharedPtr<AEQueryScope>& scope = in_pivot.GetQueryScope();
            KELVO_ASSERT_MSG(!scope.IsNull() && (nullptr != scope->GetDataEngineContext()), "queryScope");
            if (0 != scope->GetQuerySpecInfo().GetAggrListSize())
            {
                // The grouping of this scope is the one the rewrite builds: outputs registered
                // before it would shift every column.
                PS_THROW_INVALID_OPR("ConvertPivotToAggregate", PIVOT_REWRITE_UNIT);
            }
        }

        /// The operand's columns the pivot groups by, registered as the scope's grouping
        /// expressions; the list holds the proxy columns that stand for them.
        void ConstructGroupingList(AEValueList& io_groupingList, const AEPivot& in_pivot)
        {
            const SharedPtr<AEQueryScope>& scope = in_pivot.GetQueryScope();
            // A copy of the statement shares the pivot's scope, and an earlier rewrite left
            // its grouping count behind: the pivot's scope groups only what is built here, so
            // it starts afresh.
            scope->GetQuerySpecInfo() = AEQuerySpecInfo();
            scope->SetCurrentClause(AE_QS_PIVOT);
            for (std::uint16_t column : in_pivot.GetGroupByColumns())
            {
                SharedPtr<AEValueExpr> grouping(new AEColumn(in_pivot.GetOperand(), column, scope));
                SharedPtr<AEProxyColumn> proxy = scope->AddGroupingExpr(grouping);
                if (proxy.IsNull())
                {
                    PS_THROW_INVALID_ARG(PIVOT_REWRITE_UNIT);
                }
                io_groupingList.AddValue(AEValueExprPtr(proxy.Get()));
            }
        }

        /// FOR column in_position = value in_position.
        AEBooleanExprPtr ConstructPivotValueComparison(
            const AEValueList& in_values,
            std::size_t in_position,
            const AEValueList& in_forColumns,
            DSIExtDataEngineContext* in_context)
        {
            auto left = std::make_unique<AEValueList>();
            left->AddValue(AEValueExprPtr(static_cast<AEValueExpr*>(in_forColumns.GetElement(in_position)->Clone())));
            auto right = std::make_unique<AEValueList>();
            right->AddValue(AEValueExprPtr(static_cast<AEValueExpr*>(in_values.GetElement(in_position)->Clone())));
            return std::make_unique<AEComparison>(in_context, SE_COMP_EQ, std::move(left), std::move(right));
        }

        /// The comparisons of every FOR column with its value, joined left-deep by AND in
        /// FOR-column order; null for no values.
        AEBooleanExprPtr ConstructPivotValueCondition(
            const AEValueList& in_values,
            const AEValueList& in_forColumns,
            DSIExtDataEngineContext* in_context)
        {
            AEBooleanExprPtr condition;
            // Counted in size_t: a 16-bit counter would never reach the end of 65,536 values.
            for (std::size_t i = 0; i < in_values.GetSize(); ++i)
            {
                AEBooleanExprPtr comparison = ConstructPivotValueComparison(in_values, i, in_forColumns, in_context);
                condition = condition ? std::make_unique<AEAnd>(std::move(condition), std::move(comparison)) : std::move(comparison);
            }
            return condition;
        }

        /// A new aggregate of the pivot aggregate's kind over in_argument.
        AEValueExprPtr NewAggregateLike(const AEValueExpr& in_aggregate, AEValueExprPtr in_argument, DSIExtDataEngineContext* in_context)
        {
            if (AE_NT_VX_AGGR_FN == in_aggregate.GetNodeType())
            {
                const AEAggrFunction& function = static_cast<const AEAggrFunction&>(in_aggregate);
                return AEValueExprPtr(new AEAggrFunction(function.GetAggrFnId(), function.GetSetQuantifier(), std::move(in_argument),
                    in_context->GetCustomBehaviorProvider()->GetCoercionHandler()));
            }
            // The kinds were checked before the tree changed.
            KELVO_ASSERT_MSG(AE_NT_VX_CUSTOM_AGGR_FN == in_aggregate.GetNodeType(), "Invalid enum value %lld",
                static_cast<long long>(in_aggregate.GetNodeType()));
            const AECustomAggregateFn& custom = static_cast<const AECustomAggregateFn&>(in_aggregate);
            return AEValueExprPtr(new AECustomAggregateFn(custom.GetCustomAggregate(), std::move(in_argument)));
        }

        /// For every aggregate (outer) and IN entry (inner): the aggregate of CASE WHEN the
        /// FOR columns equal the entry's values THEN the aggregate's argument END, named after
        /// the pivot's result column it stands for. Rows of other entries give NULL, which the
        /// aggregate passes over.
        std::vector<AEValueExprPtr> ConstructAggregationList(const AEPivot& in_pivot, DSIExtDataEngineContext* in_context)
        {
            const AEValueList& aggregates = *in_pivot.GetAggregateList();
            const AEValueList& forColumns = *in_pivot.GetForList();
            const AEPivotColumnList& entries = *in_pivot.GetPivotColumnList();
            const std::size_t groupingCount = in_pivot.GetGroupByColumns().size();
            std::vector<AEValueExprPtr> result;
            result.reserve(aggregates.GetSize() * entries.GetSize());
            for (std::size_t e = 0; e < aggregates.GetSize(); ++e)
            {
                const AEValueExpr& aggregate = *UnwrapAggregate(aggregates.GetElement(e));
                for (std::size_t h = 0; h < entries.GetSize(); ++h)
                {
                    AEBooleanExprPtr condition = ConstructPivotValueCondition(*entries.GetElement(h)->GetOperand(), forColumns, in_context);
                    AEValueExprPtr value(static_cast<AEValueExpr*>(AggregateArgument(aggregate)->Clone()));
                    auto whenList = std::make_unique<AEValueList>();
                    whenList->AddValue(AEValueExprPtr(new AESearchedWhenClause(std::move(condition), std::move(value))));
                    AEValueExprPtr caseExpr(new AESearchedCase(
                        std::move(whenList), AEValueExprPtr(), in_context->GetCustomBehaviorProvider()->GetCoercionHandler()));
                    const std::size_t column = groupingCount + e * entries.GetSize() + h;
                    KELVO_ASSERT(column < in_pivot.GetColumnCount());
                    const kelvo_wstring name = in_pivot.GetColumn(static_cast<std::uint16_t>(column))->GetName();
                    AEValueExprPtr renamed(new AERename(std::move(caseExpr), name));
                    AEValueExprPtr pivoted = NewAggregateLike(aggregate, std::move(renamed), in_context);
                    pivoted->SetName(name);
                    result.push_back(std::move(pivoted));
                }
            }
            return result;
        }
    }

    AESubQuery* AETreeManipulator::ConvertPivotToAggregate(AEPivot* in_pivot)
    {
        KELVO_ASSERT(in_pivot);
        CheckPivotCanBeRewritten(*in_pivot, true);
        std::unique_ptr<AESubQuery> subQuery = BuildPivotAggregate(in_pivot);
        AESubQuery* result = subQuery.get();
        // The parent's kind was checked before anything changed: this cannot refuse.
        ReplaceNodeWithExpression(in_pivot, std::move(subQuery));
        return result;
    }

    std::unique_ptr<AESubQuery> AETreeManipulator::BuildPivotAggregate(AEPivot* in_pivot)
    {
        KELVO_ASSERT(in_pivot);
        CheckPivotCanBeRewritten(*in_pivot, false);
        const SharedPtr<AEQueryScope> scope = in_pivot->GetQueryScope();
        DSIExtDataEngineContext* context = scope->GetDataEngineContext();

        // The CASE aggregates first: their comparisons may refuse the types of a FOR column
        // and its value, and the scope is still untouched then.
        std::vector<AEValueExprPtr> pivoted = ConstructAggregationList(*in_pivot, context);
        auto groupingList = std::make_unique<AEValueList>();
        ConstructGroupingList(*groupingList, *in_pivot);
        // The aggregation's output: the grouping expressions the scope collected, then one
        // aggregate per result column, appended as they are so that two entries with equal
        // values (IN (1 AS a, 1 AS b)) keep a column each.
        std::unique_ptr<AEValueList> outputs = scope->TakeAggrList();
        for (AEValueExprPtr& aggregate : pivoted)
        {
            outputs->AddValue(std::move(aggregate));
        }
        KELVO_ASSERT(outputs->GetSize() == in_pivot->GetColumnCount());

        AEValueList* groupingView = groupingList.get();
        // Nothing the aggregation's construction refuses (a null operand or list, a parameter
        // standing alone in the output) can occur here, so the operand is not lost with it.
        auto aggregate = std::make_unique<AEAggregate>(
            AERelationalExprPtr(in_pivot->TakeOperand()), std::move(groupingList), AEGroupingMap(), std::move(outputs), scope);
        AEAggregate* built = aggregate.get();
        std::unique_ptr<AESubQuery> subQuery;
        try
        {
            // The grouping columns read the new aggregation, at the numbers they have.
            UpdateProxyColumns(groupingView, built, scope);
            subQuery = std::make_unique<AESubQuery>(std::move(aggregate), in_pivot->GetCorrelationName(), false, PIVOT_SUBQUERY_SCOPE_KIND);
            if (in_pivot->HasOverridingColumnNames())
            {
                std::vector<kelvo_wstring> names;
                in_pivot->GetOverridingColumnNames(names);
                subQuery->OverrideColumnNames(names);
            }
            AEUpdateColumns(in_pivot, subQuery.get());
        }
        catch (...)
        {
            // The operand goes back under the pivot. It is the relation the pivot's grouping
            // columns were taken from, so the pivot's own operand setter (which refuses, as a
            // new operand would put them out of step) is passed by.
            AENamedRelationalExprPtr operand(static_cast<AENamedRelationalExpr*>(built->TakeOperand().release()));
            in_pivot->AEPivotedRelation::SetOperand(std::move(operand));
            throw;
        }
        return subQuery;
    }
}
