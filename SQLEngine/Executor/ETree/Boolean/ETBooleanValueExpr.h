#pragma once

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETUnaryExprT.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::SQLEngine
{
    using ETBooleanValueExprBase = ETUnaryExprT<ETValueExpr, ETBooleanExpr, ETBooleanExprPtr>;

    /// A boolean as a BIT value: 1 for TRUE, 0 for FALSE, NULL for UNKNOWN.
    class ETBooleanValueExpr : public ETBooleanValueExprBase
    {
    public:
        explicit ETBooleanValueExpr(ETBooleanExprPtr in_operand);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_BOOLEAN_VALUE_EXPR;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETBooleanValueExpr: ");
        }

        /// Nothing to rewind.
        void Reset() override
        {
        }

        /// A request of another type than BIT is an assertion failure.
        bool RetrieveData(ETDataRequest& io_request) override;
    };
}
