#pragma once

#include <cstdint>
#include <memory>

#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEUnaryValueExpr.h"
// The custom aggregate is handed out by value here, which needs its whole class.
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"

namespace Kelvo::SQLEngine
{
    class DSIExtCustomAggregateFunction;
    class ICoercionHandler;

    /// A set function (AVG, COUNT, MAX, MIN, STDDEV, STDDEV_POP, SUM, VAR, VAR_POP) over one
    /// value, with ALL or DISTINCT. It refuses operand types the function does not take and
    /// derives its result type by fixed rules unless the data engine's handler answers.
    class AEAggrFunction : public AEUnaryValueExpr
    {
    public:
        /// The handler may be null. A missing operand raises SEInvalidOperationException
        /// ("InitializeMetadata"); a refused operand type InvalidOperandTypeForSetFn; an id
        /// outside the set functions (COUNT(*) included) InvalidAET.
        AEAggrFunction(std::int32_t in_aggrFnId, SESetQuantifier in_setQuantifier, AEValueExprPtr in_operand, ICoercionHandler* in_coercionHandler);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// The operand is cloned; the metadata is copied, not recomputed.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_AGGR_FN)

        /// "AEAggrFunction: ", the name, a space and ALL or DISTINCT.
        Support::kelvo_wstring GetLogString() const override;

        /// The same function and quantifier; the operands are compared by IsEquivalent.
        bool IsEqual(const AENode* in_another) const override;

        /// Checks the operand's type only (not its subtree).
        void Validate() override;

        AE_OVERRIDE_CAST(AggrFunction)

        // The result has a type of its own, not the operand's.
        Support::SqlTypeMetadata* GetMetadata() const override;
        DSI::DSIColumnMetadata* GetColumnMetadata() const override;

        std::int32_t GetAggrFnId() const
        {
            return m_aggrFnId;
        }

        const Support::kelvo_wstring& GetFunctionName() const
        {
            return m_functionStr;
        }

        SESetQuantifier GetSetQuantifier() const
        {
            return m_setQuantifier;
        }

    private:
        AEAggrFunction(const AEAggrFunction& in_other) = default;

        void InitializeMetadata();

        [[noreturn]] void ThrowRefusedOperand() const;

        std::int32_t m_aggrFnId;
        Support::kelvo_wstring m_functionStr;
        SESetQuantifier m_setQuantifier;
        ICoercionHandler* m_coercionHandler;
    };

    using AECustomAggregateFnBase = AEUnaryExprT<AEValueExpr, AEValueExpr, AEValueExprPtr>;

    /// A call of an aggregate function the data engine supplies, over one argument.
    class AECustomAggregateFn : public AECustomAggregateFnBase
    {
    public:
        /// SEInvalidArgumentException for a null function or argument.
        AECustomAggregateFn(const Support::SharedPtr<DSIExtCustomAggregateFunction>& in_function, AEValueExprPtr in_argument);

        ~AECustomAggregateFn() override;

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_CUSTOM_AGGR_FN)

        /// "AECustomAggregateFn: ", the name, a space and ALL or DISTINCT.
        Support::kelvo_wstring GetLogString() const override;

        /// The same name, exactly, and the same set quantifier.
        bool IsEqual(const AENode* in_another) const override;

        /// Gives the function the argument's type; a changed result type is taken.
        void UpdateMetadata(AEMetadataContext* in_context) override;

        AE_OVERRIDE_CAST(CustomAggregateFn)

        const Support::kelvo_wstring& GetFunctionName() const
        {
            return m_functionName;
        }

        Support::SharedPtr<DSIExtCustomAggregateFunction> GetCustomAggregate() const
        {
            return m_function;
        }

    private:
        AECustomAggregateFn(const AECustomAggregateFn& in_other);

        Support::kelvo_wstring m_functionName;
        Support::SharedPtr<DSIExtCustomAggregateFunction> m_function;
    };

    using AEValueSubQueryBase = AEUnaryExprT<AEValueExpr, AERelationalExpr, AERelationalExprPtr>;

    /// A subquery used as one value; its type is that of the subquery's first column.
    class AEValueSubQuery : public AEValueSubQueryBase
    {
    public:
        /// SEInvalidArgumentException for a null subquery. in_hasCommonTableExprScope: the
        /// subquery opened a WITH scope of its own.
        AEValueSubQuery(AERelationalExprPtr in_subquery, bool in_hasCommonTableExprScope);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_VX_VALUE_SUBQUERY)

        Support::kelvo_wstring GetLogString() const override;

        bool HasCommonTableExprScope() const
        {
            return m_hasCommonTableExprScope;
        }

    private:
        AEValueSubQuery(const AEValueSubQuery& in_other) = default;

        bool m_hasCommonTableExprScope;
    };
}
