#pragma once

#include <memory>

#include "SQLEngine/Common/SEUtilities.h"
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

        /// The quantified answer over the subquery's rows, in_test comparing the left value
        /// with the row just fetched (ET_TRUE, ET_FALSE or ET_UNKNOWN). ALL is false at the
        /// first false row and ANY true at the first true one; where no row decides, a NULL
        /// row or an unknown comparison makes the answer unknown. A NULL left value is
        /// unknown unless the subquery is empty; an empty subquery is true for ALL, false
        /// for ANY. With TestSeesNulls the test compares NULL values too (the character
        /// comparisons that may take NULL as empty) and decides for them.
        template <bool TestSeesNulls = false, typename Test>
        ETBoolean EvaluateRows(Test&& in_test)
        {
            const bool isAll = (ET_QUANTIFIER_ALL == m_quantifier);
            ResetOperandRequests();
            m_rightOperand->Reset();
            if (FetchValue() && !TestSeesNulls)
            {
                if (MoveSubquery())
                {
                    return ET_UNKNOWN;
                }
                return isAll ? ET_TRUE : ET_FALSE;
            }
            bool unknownSeen = false;
            while (MoveSubquery())
            {
                if (FetchSubqueryValue() && !TestSeesNulls)
                {
                    unknownSeen = true;
                    continue;
                }
                const ETBoolean holds = in_test();
                if (isAll && (ET_FALSE == holds))
                {
                    return ET_FALSE;
                }
                if (!isAll && (ET_TRUE == holds))
                {
                    return ET_TRUE;
                }
                if (ET_UNKNOWN == holds)
                {
                    unknownSeen = true;
                }
            }
            if (unknownSeen)
            {
                return ET_UNKNOWN;
            }
            return isAll ? ET_TRUE : ET_FALSE;
        }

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
