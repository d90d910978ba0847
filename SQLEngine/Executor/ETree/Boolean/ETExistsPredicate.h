#pragma once

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETUnaryExprT.h"

namespace Kelvo::SQLEngine
{
    using ETExistsPredicateBase = ETUnaryExprT<ETBooleanExpr, ETRelationalExpr, std::unique_ptr<ETRelationalExpr>>;

    /// EXISTS (subquery): TRUE when the subquery has a row; never UNKNOWN.
    class ETExistsPredicate : public ETExistsPredicateBase
    {
    public:
        /// Owns the subquery; SEInvalidArgumentException for null. With in_answeredOnce (a
        /// subquery that reads no enclosing row) the answer is read as the predicate opens
        /// and kept until it opens again.
        explicit ETExistsPredicate(std::unique_ptr<ETRelationalExpr> in_subquery, bool in_answeredOnce = false);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_EXISTS_PREDICATE;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETExistsPredicate");
        }

        /// Opens the subquery forward-only with a row limit of 1: one row answers.
        void Open() override;

        ETBoolean Evaluate() override;

    private:
        const bool m_answeredOnce;
        ETBoolean m_answer = ET_FALSE;
    };
}
