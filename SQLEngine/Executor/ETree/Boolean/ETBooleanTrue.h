/*
 * Supplies a boolean leaf that yields TRUE on each evaluation and holds neither operands nor
 * state, which is why opening it does nothing.
 */
#pragma once

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"

namespace Kelvo::SQLEngine
{
    /// The constant TRUE (the condition of an outer join without one).
    class ETBooleanTrue : public ETBooleanExpr
    {
    public:
        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_BOOLEAN_TRUE;
        }

        // Zero keeps a walk bounded by this count from reaching GetChild, which throws.
        std::size_t GetChildCount() const override
        {
            return 0;
        }

        /// A leaf: SEInvalidOperationException ("GetChild").
        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETBooleanTrue");
        }

        void Open() override
        {
        }

        ETBoolean Evaluate() override
        {
            return ET_TRUE;
        }
    };
}
