#pragma once

#include <memory>

#include "SQLEngine/DSIExt/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFunctor.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComplexBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    /// ALL (0) and ANY (1).
    enum ETQuantifier : std::int32_t
    {
        ET_QUANTIFIER_ALL = 0,
        ET_QUANTIFIER_ANY = 1
    };

    /// value op ALL|ANY (subquery). A NULL value is UNKNOWN over a non-empty subquery (TRUE
    /// for ALL, FALSE for ANY over an empty one); NULL rows make a result that is not settled
    /// otherwise UNKNOWN. ALL stops at the first failing row, ANY at the first holding one.
    class ETQuantifiedComparison : public ETComplexBooleanExpr
    {
    public:
        /// The functor (owned, may be null when a typed subclass supplies Evaluate) compares
        /// value op row and is bound to the two requests.
        ETQuantifiedComparison(
            ETQuantifier in_quantifier,
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_value,
            std::unique_ptr<ETRelationalExpr> in_subquery,
            std::unique_ptr<IETComparisonFunctor> in_functor = nullptr,
            const std::atomic<bool>* in_cancelFlag = nullptr);

        ~ETQuantifiedComparison() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_QUANTIFIED_COMPARISON;
        }

        /// "ETQuantifiedComparison ALL" or "... ANY"; SEInvalidArgumentException for another
        /// quantifier.
        Support::kelvo_wstring GetLogString() const override;

        /// Assertion failure "!m_functor.IsNull()" without functor.
        ETBoolean Evaluate() override;

        ETQuantifier GetQuantifier() const
        {
            return m_quantifier;
        }

    protected:
        /// The quantifier's name, or SEInvalidArgumentException.
        Support::kelvo_wstring GetQuantifierName() const;

        ETQuantifier m_quantifier;
    };

    /// The character form, whose comparisons go through a collation.
    class ETCharQuantifiedComparison : public ETQuantifiedComparison
    {
    public:
        using ETQuantifiedComparison::ETQuantifiedComparison;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_CHAR_QUANTIFIED_COMPARISON;
        }

        Support::kelvo_wstring GetLogString() const override;
    };
}
