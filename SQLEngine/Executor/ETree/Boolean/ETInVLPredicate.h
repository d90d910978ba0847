#pragma once

#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFunctor.h"
#include "SQLEngine/Executor/ETree/Value/ETBinaryExprT.h"
#include "SQLEngine/Executor/ETree/Value/ETNull.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"

namespace Kelvo::SQLEngine
{
    using ETInVLPredicateBase =
        ETBinaryExprT<ETBooleanExpr, ETValueExpr, ETValueList, ETValueExprPtr, std::unique_ptr<ETValueList>>;

    /// x IN (v1, v2, ...): TRUE at the first equal element; UNKNOWN when no element is equal
    /// but x or an element was NULL; FALSE otherwise, and always for an empty list. x is
    /// computed once per evaluation, whatever it holds (a subquery included).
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

        /// Without a functor: the equality nodes x = v1, x = v2, ... (one per element of the
        /// list, in its order) read the one operand through its cache, which each evaluation
        /// fills anew. The list names the elements the equalities compare with; the
        /// equalities open, read and close them. SEInvalidArgumentException for a null
        /// operand or an equality count other than the list's.
        ETInVLPredicate(
            Support::SqlTypeMetadata* in_metadata,
            Support::SharedPtr<ETCachedValueExpr> in_operand,
            std::unique_ptr<ETValueList> in_valueList,
            std::vector<ETBooleanExprPtr> in_equalities);

        void Open() override;
        void Close() override;
        bool IsOpen() const override;
        void Reset() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_IN_VL_PREDICATE;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETInVLPredicate");
        }

        ETBoolean Evaluate() override;

    private:
        ETBoolean EvaluateEqualities();

        ETDataRequest m_leftRequest;
        ETDataRequest m_rightRequest;
        std::unique_ptr<IETComparisonFunctor> m_functor;
        /// Without a functor: the cached operand and the equalities that read it.
        Support::SharedPtr<ETCachedValueExpr> m_cachedOperand;
        std::vector<ETBooleanExprPtr> m_equalities;
    };
}
