#pragma once

#include <memory>

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFunctor.h"
#include "SQLEngine/Executor/ETree/Value/ETBinaryExprT.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"

namespace Kelvo::SQLEngine
{
    using ETInVLPredicateBase =
        ETBinaryExprT<ETBooleanExpr, ETValueExpr, ETValueList, ETValueExprPtr, std::unique_ptr<ETValueList>>;

    /// x IN (v1, v2, ...): TRUE at the first equal element; UNKNOWN when no element is equal
    /// but x or an element was NULL; FALSE otherwise, and always for an empty list.
    class ETInVLPredicate : public ETInVLPredicateBase
    {
    public:
        /// Both requests are made for the one comparison metadata (cloned); the equality
        /// functor is owned and bound to them.
        ETInVLPredicate(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_operand,
            std::unique_ptr<ETValueList> in_valueList,
            std::unique_ptr<IETComparisonFunctor> in_functor);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_IN_VL_PREDICATE;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETInVLPredicate");
        }

        /// The operand's.
        bool IsOpen() const override
        {
            return m_leftOperand->IsOpen();
        }

        ETBoolean Evaluate() override;

    private:
        ETDataRequest m_leftRequest;
        ETDataRequest m_rightRequest;
        std::unique_ptr<IETComparisonFunctor> m_functor;
    };
}
