#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEBooleanExpr;
    class AENativeRelationalExpr;
    class AEProject;
    class AESort;

    /// A data engine's answer to one offered operation (aggregation, DISTINCT, PIVOT, UNPIVOT,
    /// TOP or a set operation whose operands are already its tables): the table that computes
    /// the node, or null to decline.
    class PassdownRelationalHandler
    {
    public:
        virtual ~PassdownRelationalHandler() = default;

        virtual Support::SharedPtr<DSIExtResultSet> Passdown(AERelationalExpr* in_node) = 0;
    };

    /// A projection offered to the data engine: a relational expression that replaces it (any
    /// kind, not only a table), or null.
    class PassdownProjectionHandler
    {
    public:
        virtual ~PassdownProjectionHandler() = default;

        virtual AERelationalExprPtr Passdown(AEProject* in_node) = 0;
    };

    /// A native relational expression offered to the data engine: its table or null.
    class PassdownNativeHandler
    {
    public:
        virtual Support::SharedPtr<DSIExtResultSet> Passdown(AENativeRelationalExpr* in_node) = 0;

        virtual ~PassdownNativeHandler() = default;
    };

    /// A sort offered to the data engine. Passdown answers how many of the node's sort keys
    /// (from the first) the data engine honours and may set the status (-1 on entry; 1 keeps
    /// the sort local whatever the count); TakeResult gives the sorted table.
    class PassdownSortHandler
    {
    public:
        virtual ~PassdownSortHandler() = default;

        virtual std::uint16_t Passdown(AESort* in_node, std::int32_t& io_status) = 0;

        virtual Support::SharedPtr<DSIExtResultSet> TakeResult() = 0;
    };

    /// Conditions offered one at a time, for a filter over a table or for the condition of a
    /// join of two tables. After every single clause AcceptsMoreConditions is asked; false
    /// stops the offers. TakeResult gives the table that applies every condition taken so
    /// far, or null.
    class PassdownConditionHandler
    {
    public:
        virtual ~PassdownConditionHandler() = default;

        virtual bool AcceptsMoreConditions() = 0;

        /// True when the data engine takes the condition (it does not keep the node).
        virtual bool PassdownCondition(AEBooleanExpr* in_condition) = 0;

        virtual Support::SharedPtr<DSIExtResultSet> TakeResult() = 0;
    };

    /// A data engine's maker of pass-down handlers, one operation per kind of relational
    /// operation. Each returns a new handler the caller owns and deletes when its offer is
    /// over, or null when the data engine does not take that kind of operation. A table
    /// argument is the data-engine table of the operand. The driver's own data engine makes
    /// none; the optimizer then performs only the rewrites that need no data engine.
    class PassdownHandlerFactory
    {
    public:
        virtual ~PassdownHandlerFactory() = default;

        /// Called once by the optimizer when it is built, with the number of parameter sets
        /// the statement runs for.
        virtual void SetParameterSetCount(std::int64_t in_parameterSetCount) = 0;

        virtual std::unique_ptr<PassdownRelationalHandler> MakeAggregationHandler(Support::SharedPtr<DSIExtResultSet> in_table) = 0;

        virtual std::unique_ptr<PassdownConditionHandler> MakeFilterHandler(Support::SharedPtr<DSIExtResultSet> in_table) = 0;

        virtual std::unique_ptr<PassdownConditionHandler> MakeJoinHandler(
            Support::SharedPtr<DSIExtResultSet> in_leftTable,
            Support::SharedPtr<DSIExtResultSet> in_rightTable,
            AEJoinType in_joinType) = 0;

        /// The set operations read their operand tables from the offered node.
        virtual std::unique_ptr<PassdownRelationalHandler> MakeUnionHandler() = 0;

        virtual std::unique_ptr<PassdownRelationalHandler> MakeUnpivotHandler(Support::SharedPtr<DSIExtResultSet> in_table) = 0;

        virtual std::unique_ptr<PassdownRelationalHandler> MakeExceptHandler() = 0;

        virtual std::unique_ptr<PassdownRelationalHandler> MakeIntersectHandler() = 0;

        /// A projection over no table (SELECT without FROM).
        virtual std::unique_ptr<PassdownProjectionHandler> MakeConstantProjectionHandler() = 0;

        virtual std::unique_ptr<PassdownProjectionHandler> MakeProjectionHandler(Support::SharedPtr<DSIExtResultSet> in_table) = 0;

        virtual std::unique_ptr<PassdownRelationalHandler> MakePivotHandler(Support::SharedPtr<DSIExtResultSet> in_table) = 0;

        virtual std::unique_ptr<PassdownRelationalHandler> MakeDistinctHandler() = 0;

        virtual std::unique_ptr<PassdownNativeHandler> MakeNativeRelationalHandler() = 0;

        virtual std::unique_ptr<PassdownRelationalHandler> MakeTopHandler(Support::SharedPtr<DSIExtResultSet> in_table) = 0;

        virtual std::unique_ptr<PassdownSortHandler> MakeSortHandler(Support::SharedPtr<DSIExtResultSet> in_table) = 0;
    };
}
