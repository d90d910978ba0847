/*
 * Negates a three-valued boolean child: each evaluation asks the operand once and keeps no result.
 */
#pragma once

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETUnaryExprT.h"

namespace Kelvo::SQLEngine
{
    using ETNotBase = ETUnaryExprT<ETBooleanExpr, ETBooleanExpr, ETBooleanExprPtr>;

    /// NOT: TRUE and FALSE swap, UNKNOWN stays.
    class ETNot : public ETNotBase
    {
    public:
        /// SEInvalidArgumentException for a null operand.
        explicit ETNot(ETBooleanExprPtr in_operand);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_NOT;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETNot");
        }

        ETBoolean Evaluate() override
        {
            // Relies on an operator! for ETBoolean that maps UNKNOWN to itself; a plain bool
            // negation has no third value to keep.
            return !m_operand->Evaluate();
        }
    };
}
