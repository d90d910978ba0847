#pragma once

#include "SQLEngine/Executor/ETree/Boolean/ComparisonAlgorithms/ETCharFunctorT.h"
#include "SQLEngine/Executor/ETree/Boolean/ETCharQuantifiedComparison.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparison.h"

namespace Kelvo::SQLEngine
{
    /// left op right over character data under the node's collator. Both operands are always
    /// retrieved; the functor decides what NULL means.
    template <typename Functor>
    class ETCharComparisonT final : public ETComparison
    {
    public:
        ETCharComparisonT(
            SEComparisonType in_kind,
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_left,
            ETValueExprPtr in_right,
            std::unique_ptr<DSI::ICollator> in_collator) :
            ETComparison(in_kind, in_metadata, std::move(in_left), std::move(in_right), nullptr),
            m_test(m_leftRequest, m_rightRequest, std::move(in_collator))
        {
        }

        ETBoolean Evaluate() override
        {
            m_leftData->SetNull(false);
            m_leftData->SetLength(0);
            m_rightData->SetNull(false);
            m_rightData->SetLength(0);
            m_leftOperand->RetrieveData(m_leftRequest);
            m_rightOperand->RetrieveData(m_rightRequest);
            return m_test();
        }

    private:
        Functor m_test;
        Support::SqlData* const m_leftData = m_leftRequest.GetSqlData();
        Support::SqlData* const m_rightData = m_rightRequest.GetSqlData();
    };

    /// value op ALL|ANY (subquery) over character data. Every row is tested until one decides
    /// (ALL: FALSE, ANY: TRUE); an UNKNOWN test makes an unsettled answer UNKNOWN. Each row's
    /// request is reset whole (NULL mark and length), so a NULL row never shows the bytes of
    /// the row before it.
    template <ETQuantifier Quantifier, typename Functor>
    class ETCharQuantifiedComparisonT final : public ETCharQuantifiedComparison
    {
    public:
        ETCharQuantifiedComparisonT(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_left,
            std::unique_ptr<ETRelationalExpr> in_subquery,
            std::unique_ptr<DSI::ICollator> in_collator,
            const std::atomic<bool>* in_cancelFlag) :
            ETCharQuantifiedComparison(
                Quantifier, in_metadata, std::move(in_left), std::move(in_subquery), nullptr, in_cancelFlag),
            m_test(m_leftRequest, m_rightRequest, std::move(in_collator))
        {
        }

        ETBoolean Evaluate() override
        {
            return EvaluateRows<true>([this] { return m_test(); });
        }

    private:
        Functor m_test;
    };
}
