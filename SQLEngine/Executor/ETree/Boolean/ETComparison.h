#pragma once

#include <memory>

#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFunctor.h"
#include "SQLEngine/Executor/ETree/Value/ETBinaryExprT.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::SQLEngine
{
    using ETComparisonBase = ETBinaryExprT<ETBooleanExpr, ETValueExpr, ETValueExpr, ETValueExprPtr, ETValueExprPtr>;

    /// left op right, both sides delivered in the one comparison type; the functor (or a typed
    /// subclass) compares.
    class ETComparison : public ETComparisonBase
    {
    public:
        ETComparison(
            SEComparisonType in_kind,
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_left,
            ETValueExprPtr in_right,
            std::unique_ptr<IETComparisonFunctor> in_functor);

        ~ETComparison() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_COMPARISON;
        }

        /// "ETComparison: " and the kind ("EQ", "NE", "GT", "GE", "LT", "LE").
        Support::kelvo_wstring GetLogString() const override;

        /// Assertion failure "!m_functor.IsNull()" without functor.
        ETBoolean Evaluate() override;

        SEComparisonType GetComparisonType() const
        {
            return m_kind;
        }

    protected:
        void FetchOperands();

        ETDataRequest m_leftRequest;
        ETDataRequest m_rightRequest;
        SEComparisonType m_kind;
        std::unique_ptr<IETComparisonFunctor> m_functor;
    };
}
