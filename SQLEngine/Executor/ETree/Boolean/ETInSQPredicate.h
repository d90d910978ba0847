#pragma once

#include <memory>

#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFunctor.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComplexBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    /// value IN (subquery): TRUE at the first equal row (later rows are not read); UNKNOWN
    /// when no row is equal but the value or a row was NULL over a non-empty subquery; FALSE
    /// otherwise, also for a NULL value over an empty subquery.
    class ETInSQPredicate : public ETComplexBooleanExpr
    {
    public:
        /// The equality functor is owned and bound to the two requests.
        ETInSQPredicate(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_value,
            std::unique_ptr<ETRelationalExpr> in_subquery,
            std::unique_ptr<IETComparisonFunctor> in_functor,
            const std::atomic<bool>* in_cancelFlag = nullptr);

        ~ETInSQPredicate() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_IN_SQ_PREDICATE;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETInSQPredicate");
        }

        /// Assertion failure "!m_functor.IsNull()" without functor.
        ETBoolean Evaluate() override;
    };
}
