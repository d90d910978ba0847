#pragma once

#include "SQLEngine/Executor/ETree/Boolean/ETComparison.h"
#include "SQLEngine/Executor/ETree/Boolean/ETQuantifiedComparison.h"
#include "SQLEngine/Executor/ETree/Boolean/ETInSQPredicate.h"
#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETTypedComparisonFunctorsT.h"
#include "Support/TypedDataWrapper/SqlData.h"

namespace Kelvo::SQLEngine
{
    /// left op right over one value type: the functor is part of the node, so a row costs two
    /// retrievals and one inline comparison. A NULL left value is UNKNOWN without reading the
    /// right operand.
    template <typename Functor>
    class ETComparisonT final : public ETComparison
    {
    public:
        ETComparisonT(
            SEComparisonType in_kind,
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_left,
            ETValueExprPtr in_right) :
            ETComparison(in_kind, in_metadata, std::move(in_left), std::move(in_right), nullptr),
            m_test(m_leftRequest, m_rightRequest)
        {
        }

        /// The holders are fixed-size (their length never changes), so a reset is clearing
        /// their NULL marks.
        ETBoolean Evaluate() override
        {
            m_leftData->SetNull(false);
            m_rightData->SetNull(false);
            m_leftOperand->RetrieveData(m_leftRequest);
            if (m_leftData->IsNull())
            {
                return ET_UNKNOWN;
            }
            m_rightOperand->RetrieveData(m_rightRequest);
            if (m_rightData->IsNull())
            {
                return ET_UNKNOWN;
            }
            return ToETBoolean(m_test());
        }

    private:
        Functor m_test;
        Support::SqlData* const m_leftData = m_leftRequest.GetSqlData();
        Support::SqlData* const m_rightData = m_rightRequest.GetSqlData();
    };

    /// value op ALL|ANY (subquery) over one value type. ALL ends FALSE at the first row where
    /// the test fails, ANY TRUE at the first where it holds; a NULL value reads one row.
    template <ETQuantifier Quantifier, typename Functor>
    class ETQuantifiedComparisonT final : public ETQuantifiedComparison
    {
    public:
        ETQuantifiedComparisonT(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_left,
            std::unique_ptr<ETRelationalExpr> in_subquery,
            const std::atomic<bool>* in_cancelFlag) :
            ETQuantifiedComparison(Quantifier, in_metadata, std::move(in_left), std::move(in_subquery), nullptr, in_cancelFlag),
            m_test(m_leftRequest, m_rightRequest)
        {
        }

        ETBoolean Evaluate() override
        {
            return EvaluateRows([this] { return m_test() ? ET_TRUE : ET_FALSE; });
        }

    private:
        Functor m_test;
    };

    /// value IN (subquery) with an equality functor of the node's own: TRUE at the first equal
    /// row. Standard NULL handling: a NULL value reads one row (UNKNOWN over rows, FALSE over
    /// none), NULL rows make an unsettled answer UNKNOWN. With a NULL-as-empty functor NULL is
    /// a zero-length value and every row is compared.
    template <typename Functor>
    class ETInSQPredicateT final : public ETInSQPredicate
    {
    public:
        ETInSQPredicateT(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_left,
            std::unique_ptr<ETRelationalExpr> in_subquery,
            const std::atomic<bool>* in_cancelFlag) :
            ETInSQPredicate(in_metadata, std::move(in_left), std::move(in_subquery), nullptr, in_cancelFlag),
            m_test(m_leftRequest, m_rightRequest)
        {
        }

        /// The character form, which owns its collator.
        template <typename Collator>
        ETInSQPredicateT(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_left,
            std::unique_ptr<ETRelationalExpr> in_subquery,
            Collator in_collator,
            const std::atomic<bool>* in_cancelFlag) :
            ETInSQPredicate(in_metadata, std::move(in_left), std::move(in_subquery), nullptr, in_cancelFlag),
            m_test(m_leftRequest, m_rightRequest, std::move(in_collator))
        {
        }

        ETBoolean Evaluate() override
        {
            ResetOperandRequests();
            m_rightOperand->Reset();
            const bool valueIsNull = FetchValue();
            if constexpr (Functor::NULL_AS_EMPTY)
            {
                (void)valueIsNull;
                while (MoveSubquery())
                {
                    FetchSubqueryValue();
                    if (ET_TRUE == ToETBoolean(m_test()))
                    {
                        return ET_TRUE;
                    }
                }
                return ET_FALSE;
            }
            else
            {
                if (valueIsNull)
                {
                    return MoveSubquery() ? ET_UNKNOWN : ET_FALSE;
                }
                bool nullSeen = false;
                while (MoveSubquery())
                {
                    if (FetchSubqueryValue())
                    {
                        nullSeen = true;
                        continue;
                    }
                    if (ET_TRUE == ToETBoolean(m_test()))
                    {
                        return ET_TRUE;
                    }
                }
                return nullSeen ? ET_UNKNOWN : ET_FALSE;
            }
        }

    private:
        Functor m_test;
    };
}
